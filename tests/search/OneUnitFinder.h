#pragma once

#include "search/CombinationFinder.h"

#include <vector>

// The finder's runs as plain loops: one kit unit per iteration, the candidates found by walking
// the whole kit list. The finder's own runs, which add several units at once and look only at
// the kits that hold a wanted article, must match them to the last bit.
namespace oneunit {

inline KitCombination getCombin(const CombinationFinder& finder, Selection& wanted,
                                CombinationFinder::Mode mode, const CombinationFinder::ScoreFunction& score) {
    const Selection start = wanted;
    KitCombination combination;
    while (!wanted.isEmpty()) {
        const KitList candidates = finder.getFilteredBuckets(wanted);
        if (candidates.isEmpty())
            break;
        const qsizetype coverable = CombinationFinder::getIntersection(wanted, candidates).size();
        KitPtr best;
        double bestScore = 0;
        for (const KitPtr& kit : candidates) {
            const CodeMap<KitLine> own = CombinationFinder::getIntersection(wanted, {kit});
            std::vector<const CodeMap<KitLine>::Entry*> lines;
            for (const auto& e : own)
                lines.push_back(&e);
            const double s = score(candidates, *kit, lines, kit->items.size(), own.size(), coverable);
            const bool better = mode == CombinationFinder::Mode::Max ? s > bestScore : s < bestScore;
            if (!best || better || (s == bestScore && kit->price < best->price)) {
                best = kit;
                bestScore = s;
            }
        }
        Selection after = wanted;
        CombinationFinder::exclude(after, *best);
        bool reduces = after.size() < wanted.size();
        for (const auto& e : after)
            reduces = reduces || e.value.qty < wanted.find(e.key)->qty;
        if (!reduces)
            break;
        combination.add(best, 1);
        wanted = std::move(after);
    }
    combination.distance(start);
    return combination;
}

inline QList<KitCombination> optimize2(const CombinationFinder& finder, const Selection& wanted) {
    QList<KitCombination> runs;
    for (const auto& strategy : CombinationFinder::strategies()) {
        Selection copy = wanted;
        runs.append(getCombin(finder, copy, strategy.mode, strategy.score));
    }
    return CombinationFinder::rank(std::move(runs));
}

} // namespace oneunit
