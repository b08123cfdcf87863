#include "documents/OrderInput.h"

#include "base/WhiteSpace.h"

#include <charconv>
#include <limits>
#include <string>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The text without white space, as ASCII; any other character outside ASCII becomes a byte
// that no number holds, so that the reading stops there.
std::string compact(const QString& text) {
    std::string out;
    out.reserve(size_t(text.size()));
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (isWhiteSpace(u))
            continue;
        out.push_back(u < 0x80 ? char(u) : '\x7f');
    }
    return out;
}

// Reads the unsigned number text[begin, end) (digits, a point, an exponent) to the nearest
// double. Out of the double's range, `tooLarge` tells an overflow (an infinity) from an
// underflow (0).
double readUnsigned(const std::string& text, size_t begin, size_t end, bool tooLarge) {
    double value = 0;
    const auto [ptr, ec] = std::from_chars(text.data() + begin, text.data() + end, value);
    if (ec == std::errc::result_out_of_range)
        return tooLarge ? std::numeric_limits<double>::infinity() : 0.0;
    return value;
}

// Steps over an optional sign at text[i]; true for a minus.
bool readSign(const std::string& text, size_t& i) {
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        return text[i++] == '-';
    return false;
}

} // namespace

double parseOrderPrice(const QString& typed) {
    const std::string s = compact(typed);
    size_t i = 0;
    const bool negative = readSign(s, i);
    const size_t begin = i;
    // Where the first non-zero digit stands: `place` digits before the point (0 and less: that
    // many zeros after it), which with the exponent tells a huge number from a tiny one.
    bool digits = false, point = false, nonZero = false;
    long long place = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (isDigit(c)) {
            digits = true;
            nonZero = nonZero || c != '0';
            if (!point && nonZero)
                ++place;
            else if (point && !nonZero)
                --place;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits)
        return 0;
    size_t end = i;
    // An exponent counts only with at least one digit: "1e" and "1e+" read as 1.
    long long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        const bool expNegative = readSign(s, j);
        if (j < s.size() && isDigit(s[j])) {
            for (; j < s.size() && isDigit(s[j]); ++j)
                if (exponent < 1'000'000'000)
                    exponent = exponent * 10 + (s[j] - '0');
            if (expNegative)
                exponent = -exponent;
            end = j;
        }
    }
    const double value = nonZero ? readUnsigned(s, begin, end, place + exponent > 0) : 0.0;
    return negative ? -value : value;
}

double parseOrderQuantity(const QString& typed) {
    const std::string s = compact(typed);
    size_t i = 0;
    const bool negative = readSign(s, i);
    const size_t begin = i;
    while (i < s.size() && isDigit(s[i]))
        ++i;
    if (i == begin)
        return 1;
    // Only an integer too large for a double is out of range: it reads as an infinity.
    const double value = readUnsigned(s, begin, i, true);
    return negative ? -value : value;
}
