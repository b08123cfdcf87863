#include "base/WhiteSpace.h"

bool isWhiteSpace(char16_t c) {
    switch (c) {
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u' ':
    // Blanks that do not show on screen, hence written as escapes.
    case u'\u00A0':
    case u'\u1680':
    case u'\u2028':
    case u'\u2029':
    case u'\u202F':
    case u'\u205F':
    case u'\u3000':
    case u'\uFEFF':
        return true;
    default:
        return c >= u'\u2000' && c <= u'\u200A';
    }
}
