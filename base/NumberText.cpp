/*
 * Turns a double into its shortest round-trip decimal digits, then lays those digits out as a
 * script engine prints a number. shortestDigits strips the sign, point and exponent from
 * std::to_chars' scientific output. numberText picks whole, fixed, leading-zero or exponent form
 * from the digit count k and the point n.
 */
#include "base/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

using namespace Qt::StringLiterals;

ShortestDigits shortestDigits(double value) {
    ShortestDigits out;
    value = std::fabs(value);
    if (value == 0) {
        out.digits = "0";
        out.point = 1;
        return out;
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    // d.ddde[+-]XX
    const char* end = res.ptr;
    const char* e = buf;
    while (e < end && *e != 'e')
        ++e;
    QByteArray digits;
    for (const char* p = buf; p < e; ++p)
        if (*p != '.')
            digits.append(*p);
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);
    // Example: 1234.5 prints as 1.2345e+03, which gives digits 12345 and point 3 + 1 = 4.
    const int exponent = std::atoi(QByteArray(e + 1, int(end - e - 1)).constData());
    out.digits = digits;
    out.point = exponent + 1;
    return out;
}

QString numberText(double value) {
    if (std::isnan(value))
        return u"NaN"_s;
    if (std::isinf(value))
        return value > 0 ? u"Infinity"_s : u"-Infinity"_s;
    if (value == 0)
        return u"0"_s;
    const ShortestDigits sd = shortestDigits(value);
    const QString digits = QString::fromLatin1(sd.digits);
    const int k = int(digits.size());
    const int n = sd.point;
    QString out = value < 0 ? u"-"_s : QString();
    if (k <= n && n <= 21) {
        out += digits + QString(n - k, u'0');
    } else if (0 < n && n <= 21) {
        out += digits.left(n) + u'.' + digits.mid(n);
    } else if (-6 < n && n <= 0) {
        out += u"0."_s + QString(-n, u'0') + digits;
    } else {
        const int exp = n - 1;
        out += digits.left(1);
        if (k > 1)
            out += u'.' + digits.mid(1);
        out += u'e' + (exp < 0 ? u"-"_s : u"+"_s) + QString::number(std::abs(exp));
    }
    return out;
}
