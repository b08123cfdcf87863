#include "base/LowerCase.h"

#include <unicode/uchar.h>

namespace {

constexpr char16_t capitalSigma = u'Σ';

char32_t codePointBefore(const QString& text, qsizetype& i) {
    const char16_t low = text.at(--i).unicode();
    if (QChar::isLowSurrogate(low) && i > 0 && QChar::isHighSurrogate(text.at(i - 1).unicode()))
        return QChar::surrogateToUcs4(text.at(--i).unicode(), low);
    return low;
}

char32_t codePointAt(const QString& text, qsizetype& i) {
    const char16_t high = text.at(i++).unicode();
    if (QChar::isHighSurrogate(high) && i < text.size() && QChar::isLowSurrogate(text.at(i).unicode()))
        return QChar::surrogateToUcs4(high, text.at(i++).unicode());
    return high;
}

bool isCased(char32_t c) {
    return u_hasBinaryProperty(UChar32(c), UCHAR_CASED);
}

bool isCaseIgnorable(char32_t c) {
    return u_hasBinaryProperty(UChar32(c), UCHAR_CASE_IGNORABLE);
}

// The Final_Sigma condition for the sigma at `at`. A character both cased and case-ignorable
// (a modifier letter such as ʰ) counts as the cased letter it is.
bool isFinalSigma(const QString& text, qsizetype at) {
    bool casedBefore = false;
    for (qsizetype i = at; i > 0;) {
        const char32_t c = codePointBefore(text, i);
        if (isCased(c)) {
            casedBefore = true;
            break;
        }
        if (!isCaseIgnorable(c))
            break;
    }
    if (!casedBefore)
        return false;
    for (qsizetype i = at + 1; i < text.size();) {
        const char32_t c = codePointAt(text, i);
        if (isCased(c))
            return false;
        if (!isCaseIgnorable(c))
            break;
    }
    return true;
}

} // namespace

QString lowerCase(const QString& text) {
    qsizetype sigma = text.indexOf(QChar(capitalSigma));
    if (sigma < 0)
        return text.toLower();
    // toLower() maps no character by its neighbours, so the pieces between the sigmas lower-case
    // alone; each sigma's context is read in the original text.
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    while (sigma >= 0) {
        out += text.mid(from, sigma - from).toLower();
        out += isFinalSigma(text, sigma) ? u'ς' : u'σ';
        from = sigma + 1;
        sigma = text.indexOf(QChar(capitalSigma), from);
    }
    out += text.mid(from).toLower();
    return out;
}
