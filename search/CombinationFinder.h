#pragma once

#include "catalogue/Records.h"
#include "search/KitCombination.h"
#include "catalogue/Selection.h"

#include <QList>

#include <array>
#include <functional>
#include <span>

// The qualitative search: six greedy strategies build kit combinations that cover the wanted
// articles, ranked by cost.
class CombinationFinder {
public:
    enum class Mode { Max, Min };

    // The lines of one kit for the still-wanted articles, in the wanted map's order: the entries
    // of getIntersection(wanted, {kit}).
    using WantedLines = std::span<const CodeMap<KitLine>::Entry* const>;

    // A score depends on its arguments only: a run relies on that to add a kit several units
    // at once while the wanted articles stay the same.
    using ScoreFunction =
        std::function<double(const KitList& candidates, const Kit& kit, WantedLines wantedLines,
                             qsizetype lineCount, qsizetype wantedLineCount, qsizetype coverableCount)>;

    struct Strategy {
        Mode mode;
        ScoreFunction score;
    };

    explicit CombinationFinder(KitList buckets);

    const KitList& buckets() const { return m_buckets; }

    // The kits that hold a line for a still-wanted article, in list order, one per kit code.
    KitList getFilteredBuckets(const Selection& wanted) const;
    // Article code to kit line, for the wanted articles that the kits hold; a later kit's line
    // replaces an earlier one's.
    static CodeMap<KitLine> getIntersection(const Selection& wanted, const KitList& kits);
    // Takes the kit's line quantities off the wanted map; articles at 0 or below leave it.
    static void exclude(Selection& wanted, const Kit& kit);

    // One greedy run; reduces `wanted` and returns the combination measured against the wanted
    // map as it came in. A chosen kit is added as many units at once as it would be chosen in a
    // row; the debug line "#selectedkit <code>" is written once per such choice, not per unit.
    KitCombination getCombin(Selection& wanted, Mode mode, const ScoreFunction& score) const;

    // The six runs, ranked and without duplicates: 1 to 5 combinations. `wanted` is not changed.
    QList<KitCombination> optimize2(const Selection& wanted) const;

    // The six strategies in run order.
    static const std::array<Strategy, 6>& strategies();
    // The ranking of optimize2: stable by floor(cost x 100), keeping the first of each text.
    static QList<KitCombination> rank(QList<KitCombination> runs);

private:
    struct Index;
    KitCombination run(Selection& wanted, Mode mode, const ScoreFunction& score, const Index& index) const;

    KitList m_buckets;
};
