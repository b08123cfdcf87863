/*
 * Resolves a text's style by laying its named style, then its own values, over ResolvedStyle's
 * defaults; each property that is set replaces the one below it.
 */
#include "documents/DocumentModel.h"

namespace pdf {

namespace {

void apply(ResolvedStyle& out, const TextStyle& style) {
    if (style.fontSize)
        out.fontSize = *style.fontSize;
    if (style.bold)
        out.bold = *style.bold;
    if (style.color)
        out.color = *style.color;
    if (style.underline)
        out.underline = *style.underline;
    if (style.alignment)
        out.alignment = *style.alignment;
    // Margins merge side by side, so a style that sets only the top keeps the other sides from
    // below.
    for (int side = 0; side < 4; ++side)
        if (style.margin[side])
            out.margin[side] = *style.margin[side];
}

} // namespace

ResolvedStyle resolve(const StyleDictionary& styles, const QString& styleName, const TextStyle& own) {
    ResolvedStyle out;
    if (!styleName.isEmpty()) {
        const auto named = styles.constFind(styleName);
        if (named != styles.cend())
            apply(out, *named);
    }
    apply(out, own);
    return out;
}

} // namespace pdf
