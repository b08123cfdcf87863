// optimize2 on the generated catalogue: 50 wanted articles in quantities up to 1,000,000, and,
// on quantities small enough for it to finish, against the one-unit-at-a-time loop.

#include "bench/CatalogueGenerator.h"
#include "search/CombinationFinder.h"
#include "tests/search/Fixtures.h"
#include "tests/search/OneUnitFinder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Wall time of one call of f, in seconds, taken from the timer's nanoseconds.
template <typename F> double seconds(F&& f) {
    QElapsedTimer timer;
    timer.start();
    f();
    return double(timer.nsecsElapsed()) / 1e9;
}

// The best of a few runs, and the results of the last.
double bestOf(int runs, const CombinationFinder& finder, const Selection& wanted,
              QList<KitCombination>& results) {
    // Starts far above any real run, so the first run always replaces it; with zero runs it stays
    // 1e9 and results are left as they were.
    double best = 1e9;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, seconds([&] { results = finder.optimize2(wanted); }));
    return best;
}

// For each combination, sums the bucket quantities into a unit count and prints it beside the
// cost, kit count, coverage, and the sizes of missing and extra.
void describe(const QList<KitCombination>& results) {
    for (const KitCombination& c : results) {
        double units = 0;
        for (const auto& b : c.buckets)
            units += b.value.qty;
        std::printf("    cost %.2f, %lld kits, %.0f units, coverage %.4f, %lld short, %lld in surplus\n",
                    c.cost(), qlonglong(c.buckets.size()), units, c.coverage, qlonglong(c.missing.size()),
                    qlonglong(c.extra.size()));
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Printing the debug lines would dominate the figures.
    QLoggingCategory::setFilterRules(u"lumbra.debug=false"_s);

    bench::GeneratedCatalogue catalogue;
    const double generated = seconds([&] { catalogue = bench::generateCatalogue(); });
    qsizetype lines = 0;
    for (const KitPtr& k : catalogue.kits)
        lines += k->items.size();
    std::printf("catalogue: %lld kits, %lld lines, %lld articles (generated in %.3f s)\n",
                qlonglong(catalogue.kits.size()), qlonglong(lines), qlonglong(catalogue.items.size()),
                generated);

    // Only kits with a price above zero reach the finder; kits priced at zero or less are left out
    // of every search.
    KitList priced;
    for (const KitPtr& k : catalogue.kits)
        if (k->price > 0)
            priced.append(k);
    const CombinationFinder finder(priced);

    const Selection large = bench::generateSelection(catalogue, 50, 1000000);
    QList<KitCombination> results;
    const double largeTime = bestOf(5, finder, large, results);
    std::printf(
        "optimize2, 50 articles, quantities up to 1,000,000: %.4f s (target below 0.1 s), %lld results\n",
        largeTime, qlonglong(results.size()));
    describe(results);

    const Selection small = bench::generateSelection(catalogue, 50, 10, 11);
    // Reuses results: bestOf overwrites it, so the comparison below uses the last fast run's
    // combinations.
    const double fast = bestOf(3, finder, small, results);
    QList<KitCombination> plain;
    // The one-unit loop is timed once, not best of several, so its figure includes any noise of
    // that single run.
    const double reference = seconds([&] { plain = oneunit::optimize2(finder, small); });
    // Results count as the same only if both lists have equal length and every pair matches in
    // order; the loop stops at the first mismatch.
    bool same = plain.size() == results.size();
    for (qsizetype i = 0; same && i < results.size(); ++i)
        same = fixtures::sameCombination(results[i], plain[i]);
    std::printf(
        "optimize2, 50 articles, quantities up to 10: %.4f s; one unit at a time: %.3f s; ratio %.0f x; "
        "results %s\n",
        fast, reference, reference / fast, same ? "identical" : "DIFFERENT");
    // Exits with 1 when the results differ, so a caller can see the mismatch without reading the
    // output.
    return same ? 0 : 1;
}
