#include "search/CombinationFinder.h"

#include "base/Log.h"

#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using LineEntry = CodeMap<KitLine>::Entry;

// The larger of 0 and v as a script engine's Math.max gives it: not-a-number stays so.
double atLeastZero(double v) {
    if (std::isnan(v))
        return v;
    return v > 0 ? v : 0.0;
}

// A wanted quantity once one unit of a kit line has been taken off it.
double reduced(double wanted, double line) {
    return atLeastZero(wanted - line);
}

// Takes units of one kit off the wanted map (its lines for still-wanted articles given), as many
// as one-unit-at-a-time iterations would take while the wanted articles stay the same: until an
// article leaves the map, or until no quantity goes down any more. Returns the units taken, 0
// when the first unit would neither remove an article nor lower a quantity.
quint64 excludeUnits(Selection& wanted, CombinationFinder::WantedLines lines) {
    struct Line {
        const QString* code;
        KitLine* wanted;
        double qty;
        double first; // the wanted quantity after the first unit
        bool falling; // goes on falling at the later units
    };
    QVarLengthArray<Line, 16> state;
    bool reduces = false;
    bool leaves = false;
    for (const LineEntry* e : lines) {
        KitLine* w = wanted.find(e->key);
        const double first = reduced(w->qty, e->value.qty);
        leaves = leaves || first <= 0;
        reduces = reduces || first <= 0 || first < w->qty;
        // After the first unit a quantity still wanted is above 0 or not a number; only a finite
        // one with a positive line goes down further, until it reaches 0 or stops changing.
        state.append({&e->key, w, e->value.qty, first, std::isfinite(first) && e->value.qty > 0});
    }
    if (!reduces)
        return 0;

    quint64 later = 0; // units after the first
    if (!leaves) {
        constexpr quint64 unbounded = std::numeric_limits<quint64>::max();
        quint64 firstLeave = unbounded;
        quint64 longestFall = 0;
        for (const Line& l : state) {
            if (!l.falling)
                continue;
            const SumWalk walk = walkSum(l.first, -l.qty, unbounded, true);
            if (walk.value <= 0)
                firstLeave = std::min(firstLeave, walk.steps);
            else
                longestFall = std::max(longestFall, walk.steps);
        }
        later = firstLeave != unbounded ? firstLeave : longestFall;
    }

    for (const Line& l : state) {
        double after = l.first;
        if (later > 0)
            after = atLeastZero(l.falling ? walkSum(l.first, -l.qty, later, true).value
                                          : repeatedSum(l.first, -l.qty, later));
        if (after <= 0)
            wanted.remove(*l.code);
        else
            l.wanted->qty = after;
    }
    return later + 1;
}

} // namespace

// The kits that hold a wanted article, each with its lines for wanted articles, so that an
// iteration looks at those kits only instead of walking the whole list.
struct CombinationFinder::Index {
    struct Hit {
        int kit; // position in `kits`
        const LineEntry* line;
    };
    struct Article {
        QString code;
        std::vector<Hit> hits; // the kits holding it, in list order
    };
    std::vector<Article> articles; // the wanted articles, in the wanted map's order
    std::vector<KitPtr> kits;      // in list order
    bool sharedCodes = false;      // two of the kits have the same code

    Index(const KitList& buckets, const Selection& wanted) {
        // Every line of every kit is looked up among the wanted codes: an open-addressing table
        // with a cheap hash keeps that fast.
        std::size_t size = 8;
        while (size < 4 * std::size_t(wanted.size()))
            size *= 2;
        const std::size_t mask = size - 1;
        std::vector<int> table(size, -1);
        for (const auto& e : wanted) {
            std::size_t h = cheapHash(e.key) & mask;
            while (table[h] >= 0)
                h = (h + 1) & mask;
            table[h] = int(articles.size());
            articles.push_back({e.key, {}});
        }
        for (const KitPtr& kit : buckets) {
            if (!kit)
                continue;
            int position = -1;
            for (const LineEntry& line : kit->items) {
                int article = -1;
                for (std::size_t h = cheapHash(line.key) & mask; table[h] >= 0; h = (h + 1) & mask)
                    if (articles[std::size_t(table[h])].code == line.key) {
                        article = table[h];
                        break;
                    }
                if (article < 0)
                    continue;
                if (position < 0) {
                    position = int(kits.size());
                    kits.push_back(kit);
                }
                articles[std::size_t(article)].hits.push_back({position, &line});
            }
        }
        QSet<QString> codes;
        for (const KitPtr& kit : kits) {
            if (codes.contains(kit->id)) {
                sharedCodes = true;
                break;
            }
            codes.insert(kit->id);
        }
    }

    static std::size_t cheapHash(const QString& code) { // FNV-1a over the UTF-16 units
        std::uint64_t h = 14695981039346656037ULL;
        for (QChar c : code)
            h = (h ^ c.unicode()) * 1099511628211ULL;
        return std::size_t(h ^ (h >> 29));
    }
};

CombinationFinder::CombinationFinder(KitList buckets) : m_buckets(std::move(buckets)) {}

KitList CombinationFinder::getFilteredBuckets(const Selection& wanted) const {
    KitList out;
    QSet<QString> taken;
    for (const KitPtr& kit : m_buckets) {
        if (!kit || taken.contains(kit->id))
            continue;
        const bool holds = std::any_of(wanted.begin(), wanted.end(),
                                       [&](const auto& e) { return kit->items.contains(e.key); });
        if (holds) {
            taken.insert(kit->id);
            out.append(kit);
        }
    }
    return out;
}

CodeMap<KitLine> CombinationFinder::getIntersection(const Selection& wanted, const KitList& kits) {
    CodeMap<KitLine> out;
    for (const KitPtr& kit : kits)
        for (const auto& e : wanted)
            if (const KitLine* line = kit->items.find(e.key))
                out.insert(e.key, *line);
    return out;
}

void CombinationFinder::exclude(Selection& wanted, const Kit& kit) {
    for (const auto& line : kit.items) {
        KitLine* w = wanted.find(line.key);
        if (!w)
            continue;
        w->qty = reduced(w->qty, line.value.qty);
        if (w->qty <= 0)
            wanted.remove(line.key);
    }
}

KitCombination CombinationFinder::getCombin(Selection& wanted, Mode mode, const ScoreFunction& score) const {
    return run(wanted, mode, score, Index(m_buckets, wanted));
}

// One iteration per choice of kit rather than per unit: a choice depends only on which articles
// are still wanted, so the chosen kit is added as many units at once as one-unit-at-a-time
// iterations would add before an article leaves the wanted map. The debug line "#selectedkit"
// is written once per such choice, not once per unit.
KitCombination CombinationFinder::run(Selection& wanted, Mode mode, const ScoreFunction& score,
                                      const Index& index) const {
    const Selection start = wanted;
    KitCombination combination;

    const std::size_t kitCount = index.kits.size();
    std::vector<int> seen(kitCount, -1), count(kitCount, 0), slot(kitCount, -1);
    std::vector<int> touched;
    std::vector<const LineEntry*> lines; // the wanted lines of every candidate, one after the other
    std::vector<int> lineArticles;       // and the position of their article in the index
    std::vector<std::size_t> offset, fill;
    std::vector<char> stillWanted(index.articles.size(), 1);
    KitList candidates;
    QSet<QString> taken;

    for (int iteration = 0; !wanted.isEmpty(); ++iteration) {
        // The candidates: the kits holding a still-wanted article, in list order, one per code.
        touched.clear();
        for (std::size_t a = 0; a < index.articles.size(); ++a) {
            if (!stillWanted[a])
                continue;
            for (const auto& hit : index.articles[a].hits) {
                if (seen[hit.kit] != iteration) {
                    seen[hit.kit] = iteration;
                    count[hit.kit] = 0;
                    touched.push_back(hit.kit);
                }
                ++count[hit.kit];
            }
        }
        if (touched.empty())
            break;
        std::sort(touched.begin(), touched.end());
        candidates.clear();
        offset.clear();
        taken.clear();
        std::size_t total = 0;
        for (int k : touched) {
            const KitPtr& kit = index.kits[k];
            if (index.sharedCodes) {
                if (taken.contains(kit->id)) {
                    slot[k] = -1;
                    continue;
                }
                taken.insert(kit->id);
            }
            slot[k] = int(candidates.size());
            candidates.append(kit);
            offset.push_back(total);
            total += std::size_t(count[k]);
        }
        offset.push_back(total);

        // Their wanted lines in the wanted map's order, and the coverable count.
        lines.assign(total, nullptr);
        lineArticles.assign(total, -1);
        fill.assign(offset.begin(), offset.end() - 1);
        qsizetype coverable = 0;
        for (std::size_t a = 0; a < index.articles.size(); ++a) {
            if (!stillWanted[a])
                continue;
            bool covered = false;
            for (const auto& hit : index.articles[a].hits) {
                const int s = slot[hit.kit];
                if (s < 0)
                    continue;
                lineArticles[fill[s]] = int(a);
                lines[fill[s]++] = hit.line;
                covered = true;
            }
            if (covered)
                ++coverable;
        }

        // The best score; among equal scores the lowest price; then the first in the list.
        qsizetype best = 0;
        double bestScore = 0;
        for (qsizetype c = 0; c < candidates.size(); ++c) {
            const Kit& kit = *candidates[c];
            const WantedLines own(lines.data() + offset[c], offset[c + 1] - offset[c]);
            const double s = score(candidates, kit, own, kit.items.size(), qsizetype(own.size()), coverable);
            const bool better = mode == Mode::Max ? s > bestScore : s < bestScore;
            if (c == 0 || better || (s == bestScore && kit.price < candidates[best]->price)) {
                best = c;
                bestScore = s;
            }
        }

        const KitPtr chosen = candidates[best];
        const WantedLines chosenLines(lines.data() + offset[best], offset[best + 1] - offset[best]);
        const quint64 units = excludeUnits(wanted, chosenLines);
        if (units == 0)
            break;
        for (std::size_t i = offset[best]; i < offset[best + 1]; ++i)
            stillWanted[std::size_t(lineArticles[i])] = wanted.contains(lines[i]->key);
        qCDebug(lumbraLog).noquote() << u"#selectedkit"_s << chosen->id;
        combination.addUnits(chosen, units);
    }
    combination.distance(start);
    return combination;
}

QList<KitCombination> CombinationFinder::optimize2(const Selection& wanted) const {
    const Index index(m_buckets, wanted);
    QList<KitCombination> runs;
    for (const Strategy& strategy : strategies()) {
        Selection copy = wanted;
        runs.append(run(copy, strategy.mode, strategy.score, index));
    }
    return rank(std::move(runs));
}

QList<KitCombination> CombinationFinder::rank(QList<KitCombination> runs) {
    QList<double> keys;
    for (const KitCombination& c : runs)
        keys.append(std::floor(c.cost() * 100));
    // A stable insertion sort: equal keys (and keys that do not compare) keep their order.
    std::vector<qsizetype> order(std::size_t(runs.size()));
    std::iota(order.begin(), order.end(), 0);
    for (std::size_t i = 1; i < order.size(); ++i)
        for (std::size_t j = i; j > 0 && keys[order[j - 1]] > keys[order[j]]; --j)
            std::swap(order[j - 1], order[j]);
    QList<KitCombination> out;
    QSet<QString> texts;
    for (qsizetype i : order) {
        const QString text = runs[i].toString();
        if (texts.contains(text))
            continue;
        texts.insert(text);
        out.append(std::move(runs[i]));
    }
    return out;
}

const std::array<CombinationFinder::Strategy, 6>& CombinationFinder::strategies() {
    // Kit value and wanted value: line qty x article price, summed in line order from 0.
    static const auto value = [](auto&& lines, auto&& line) {
        double sum = 0;
        for (auto&& e : lines)
            sum += line(e).qty * line(e).item.price;
        return sum;
    };
    static const std::array<Strategy, 6> all{{
        {Mode::Max,
         [](const KitList&, const Kit&, WantedLines, qsizetype lineCount, qsizetype wantedLineCount,
            qsizetype) { return lineCount == 0 ? 0.0 : double(wantedLineCount) / double(lineCount); }},
        {Mode::Max,
         [](const KitList&, const Kit&, WantedLines, qsizetype, qsizetype wantedLineCount,
            qsizetype coverableCount) { return double(wantedLineCount) / double(coverableCount); }},
        {Mode::Max, [](const KitList&, const Kit&, WantedLines, qsizetype, qsizetype wantedLineCount,
                       qsizetype) { return double(wantedLineCount); }},
        {Mode::Min, [](const KitList&, const Kit&, WantedLines, qsizetype lineCount, qsizetype,
                       qsizetype) { return double(lineCount); }},
        {Mode::Max,
         [](const KitList&, const Kit& kit, WantedLines wantedLines, qsizetype, qsizetype, qsizetype) {
             const double kitValue =
                 value(kit.items, [](const LineEntry& e) -> const KitLine& { return e.value; });
             const double wantedValue =
                 value(wantedLines, [](const LineEntry* e) -> const KitLine& { return e->value; });
             return kitValue > 0 ? wantedValue / kitValue : 0.0;
         }},
        {Mode::Min, [](const KitList&, const Kit& kit, WantedLines, qsizetype, qsizetype,
                       qsizetype) { return kit.price; }},
    }};
    return all;
}
