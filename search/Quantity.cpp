#include "search/Quantity.h"

#include "base/WhiteSpace.h"

long long parseQuantity(const QString& text) {
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (!isWhiteSpace(c.unicode()))
            s.append(c);

    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    int base = 10;
    // A 0x prefix commits to hexadecimal: "0x" with no hexadecimal digit after it reads no digit.
    if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    long long value = 0;
    bool digits = false;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            break;
        digits = true;
        // Saturate: once past the bound, further digits cannot bring the value back.
        if (value <= kMaxQuantity)
            value = value * base + d;
    }
    if (!digits)
        return 1;
    if (value > kMaxQuantity)
        value = kMaxQuantity;
    return negative ? -value : value;
}
