#include "base/FoldAccents.h"

#include <algorithm>

QString foldAccents(const QString& text) {
    // No code point below U+00C0 decomposes canonically, and the marks start at U+0300, so
    // such a text comes back as it is, without a copy (names are folded on every keystroke).
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x00C0; }))
        return text;
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.unicode() < 0x0300 || c.unicode() > 0x036F)
            out += c;
    return out;
}
