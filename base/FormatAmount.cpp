#include "base/FormatAmount.h"

#include "base/NumberText.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Adds one to a run of decimal digits; returns false when the carry runs off the front.
bool incrementDigits(QByteArray& digits) {
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != '9') {
            ++digits[i];
            return true;
        }
        digits[i] = '0';
    }
    return false;
}

} // namespace

QString formatAmount(double value, int decimals) {
    if (std::isnan(value))
        return u"NaN"_s;
    if (std::isinf(value))
        return value > 0 ? u"\u221E"_s : u"-\u221E"_s;
    decimals = std::max(decimals, 0);

    // value = 0.d1d2d3... x 10^point; `scaled` becomes the digits of |value| x 10^decimals,
    // rounded half away from zero to a whole number.
    const ShortestDigits sd = shortestDigits(value);
    const qsizetype keep = qsizetype(sd.point) + decimals;
    QByteArray scaled;
    if (keep <= 0) {
        // Below one unit of the last place: only a first digit of 5 or more rounds up to it.
        scaled = (keep == 0 && sd.digits.at(0) >= '5') ? "1" : "0";
    } else if (keep >= sd.digits.size()) {
        scaled = sd.digits;
        scaled.append(QByteArray(keep - sd.digits.size(), '0'));
    } else {
        scaled = sd.digits.left(keep);
        if (sd.digits.at(keep) >= '5' && !incrementDigits(scaled))
            scaled.prepend('1');
    }
    if (scaled.size() <= decimals)
        scaled.prepend(QByteArray(decimals + 1 - scaled.size(), '0'));

    const qsizetype intLen = scaled.size() - decimals;
    QString out;
    out.reserve(intLen + intLen / 3 + decimals + 2);
    if (std::signbit(value))
        out += u'-';
    for (qsizetype i = 0; i < intLen; ++i) {
        if (i > 0 && (intLen - i) % 3 == 0)
            out += u' ';
        out += QLatin1Char(scaled.at(i));
    }
    if (decimals > 0) {
        out += u'.';
        out += QLatin1StringView(scaled.constData() + intLen, decimals);
    }
    return out;
}
