/*
 * Picks, for each selected article, the priced kit whose line holds the most of it, logs the picks
 * as one debug line, and narrows a kit list down to its priced kits.
 */
#include "search/QuantitativeSearch.h"

#include "base/Log.h"
#include "base/NumberText.h"

using namespace Qt::StringLiterals;

BestKitMap quantitativeSearch(const Selection& selection, const KitList& pricedKits) {
    BestKitMap best;
    for (const auto& entry : selection) {
        const KitLine* bestLine = nullptr;
        KitPtr bestKit;
        for (const KitPtr& kit : pricedKits) {
            // The line is looked up by the article's code; a kit without that article is skipped.
            const KitLine* line = kit->items.find(entry.key);
            if (!line)
                continue;
            // The strict comparisons keep the earlier kit on a full tie: lines of 3 at prices 10
            // and 8 pick the price-8 kit, while two kits with 3 units at price 8 keep the first
            // one met.
            if (!bestLine || line->qty > bestLine->qty ||
                (line->qty == bestLine->qty && kit->price < bestKit->price)) {
                bestLine = line;
                bestKit = kit;
            }
        }
        if (bestLine)
            best.insert(entry.key, BestKit{entry.value.item, bestKit});
    }
    QStringList parts;
    for (const auto& e : best)
        parts.append(e.key + u": "_s + e.value.kit->id);
    qCDebug(lumbraLog).noquote() << u"quantitative search {%1}"_s.arg(parts.join(u", "_s));
    return best;
}

KitList pricedKits(const KitList& kits) {
    KitList out;
    for (const KitPtr& kit : kits)
        if (kit->price > 0)
            out.append(kit);
    return out;
}
