/*
 * Checks that bytes form well-formed UTF-8 by decoding each multibyte sequence and bounding its
 * value, and turns UTF-8 into text while keeping a leading U+FEFF.
 */
#include "host/sql/Utf8.h"

namespace host::sql {

bool isValidUtf8(const unsigned char* s, qsizetype n) {
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        unsigned min;
        unsigned cp;
        if ((c & 0xE0) == 0xC0) {
            extra = 1, min = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, min = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        // The sequence's last byte sits at i + extra, which must be before n: a three-byte lead at
        // n - 2 fails.
        if (i + extra >= n)
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char d = s[i + k];
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms decode below their minimum: C0 80 gives 0, under 0x80.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

QString utf8Text(const char* s, qsizetype n) {
    if (n >= 3 && s[0] == '\xEF' && s[1] == '\xBB' && s[2] == '\xBF')
        return QChar(0xFEFF) + utf8Text(s + 3, n - 3);
    return QString::fromUtf8(s, n);
}

} // namespace host::sql
