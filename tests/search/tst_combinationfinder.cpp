/*
 * Checks CombinationFinder, which picks kits from a catalogue to cover a wanted selection of
 * articles. It covers bucket filtering, the intersection of wanted articles with kit lines,
 * removal of a kit's lines from a wanted map, each entry of strategies() through getCombin, and
 * optimize2 with rank. Small helpers turn results into lists of codes or texts, run a strategy by
 * its index, and capture debug messages. RandomCatalogue draws small seeded catalogues, on which
 * the last slot compares the finder with the one-unit-at-a-time versions in oneunit. getCombin
 * consumes the selection it is given, so slots copy it before each call.
 */
#include "search/CombinationFinder.h"
#include "tests/search/Fixtures.h"
#include "tests/search/OneUnitFinder.h"

#include <QLoggingCategory>
#include <QSet>
#include <QTest>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace Qt::StringLiterals;
using namespace fixtures;
using Mode = CombinationFinder::Mode;

namespace {

// NaN and infinity, fed to the random catalogue as wanted and line quantities so the finder meets
// non-finite input.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Kit ids in list order, repeats kept, so a comparison also catches a kit found twice or in
// another order.
QStringList codes(const KitList& kits) {
    QStringList out;
    for (const KitPtr& k : kits)
        out.append(k->id);
    return out;
}

// Indexes strategies() by position with no bounds check, so strategy must lie within the table;
// the slots use 0 to 5. wanted is a by-value copy, so the caller's selection survives even though
// getCombin consumes the one it receives.
KitCombination runStrategy(const KitList& kits, Selection wanted, int strategy) {
    const auto& s = CombinationFinder::strategies()[std::size_t(strategy)];
    return CombinationFinder(kits).getCombin(wanted, s.mode, s.score);
}

// The toString text of each combination, used to check that optimize2 returns no two identical
// results.
QStringList texts(const QList<KitCombination>& combinations) {
    QStringList out;
    for (const KitCombination& c : combinations)
        out.append(c.toString());
    return out;
}

// Global and filled only while collectDebug is installed, so debugLinePerChoice clears it first to
// drop lines from an earlier run.
QStringList debugLines;
// Keeps the text of debug messages only; warnings and other types are dropped, and the context is
// ignored.
void collectDebug(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtDebugMsg)
        debugLines.append(text);
}

// Small random catalogues whose codes, prices and quantities collide often.
class RandomCatalogue {
public:
    // mt19937_64 is deterministic, so a seed always yields the same catalogue; kits() and wanted()
    // draw from one generator, so calling them in another order changes both results.
    explicit RandomCatalogue(quint64 seed) : m_random(seed) {}

    // Builds 1 to 7 entries; an entry after the first is, one time in ten, a repeat of an earlier
    // shared pointer, so the list can hold the same record twice.
    KitList kits() {
        static const QString kitCodes[] = {u"1"_s,  u"2"_s,   u"12"_s, u"K7"_s,
                                           u"K1"_s, u"007"_s, u"Z"_s,  u"9"_s};
        // 10 * 1.19 and 11.9 are different doubles (1189 and 1190 whole cents, as rankByWholeCents
        // shows), and 8 appears twice, so prices tie or nearly tie.
        static const double kitPrices[] = {1, 5, 8, 10 * 1.19, 11.9, 12.5, 8, 3};
        // Zero, negative zero, negatives, fractions, NaN and both infinities, so lines that add
        // nothing, remove quantity or poison sums all occur.
        static const double lineQtys[] = {1,    2,  3,    0, -0.0, 0.1, 0.3,  0.7,  1.5,
                                          2.25, -1, -0.5, 5, 0.2,  4,   kNaN, kInf, -kInf};
        static const double linePrices[] = {0, 2.5 * 1.19, 10 * 1.19, 1, 7.3, 0.1};
        KitList out;
        QSet<QString> used;
        const int count = 1 + int(below(7));
        for (int i = 0; i < count; ++i) {
            // The isEmpty check comes first, so below never receives a size of 0.
            if (!out.isEmpty() && below(10) == 0) { // the same record listed twice
                out.append(out[qsizetype(below(quint64(out.size())))]);
                continue;
            }
            auto kit = std::make_shared<Kit>();
            // Redraws a code already used, but one time in eight keeps the duplicate, and once all
            // eight codes are taken the loop exits instead of drawing forever.
            do
                kit->id = pick(kitCodes);
            while (used.contains(kit->id) && below(8) != 0 && used.size() < qsizetype(std::size(kitCodes)));
            used.insert(kit->id);
            kit->name = u"Kit "_s + kit->id;
            kit->price = pick(kitPrices);
            // 0 to 4 lines, so kits without lines occur; an article code drawn twice goes to
            // insert a second time.
            const int lines = int(below(5));
            for (int l = 0; l < lines; ++l) {
                const QString code = pick(m_articles);
                kit->items.insert(code, KitLine{item(code, pick(linePrices)), pick(lineQtys)});
            }
            out.append(kit);
        }
        return out;
    }

    // 1 to 4 draws from the same article codes the kit lines use, so wanted articles and kit lines
    // overlap often.
    Selection wanted() {
        static const double qtys[] = {1, 2, 5, 10, 37, 100, 0, -2, 2.5, 0.3, 64, 250, kNaN, kInf, -kInf};
        static const double prices[] = {0, 2.5, 10, 4};
        Selection out;
        const int count = 1 + int(below(4));
        for (int i = 0; i < count; ++i) {
            const QString code = pick(m_articles);
            out.insert(code, KitLine{item(code, pick(prices)), pick(qtys)});
        }
        return out;
    }

private:
    // Remainder of the next 64-bit draw; n must be non-zero.
    quint64 below(quint64 n) { return m_random() % n; }
    // Deduces N from the array type, so each static table is drawn from over its full length.
    template <typename T, std::size_t N> const T& pick(const T (&values)[N]) { return values[below(N)]; }

    // Numeric-looking codes such as 10 and 007 sit beside text codes, so both kinds meet in one
    // catalogue.
    const QString m_articles[8] = {u"1"_s, u"2"_s, u"10"_s, u"007"_s, u"A"_s, u"B"_s, u"X9"_s, u"3"_s};
    std::mt19937_64 m_random;
};

} // namespace

// Qt Test runs the private slots in declaration order after initTestCase; a slot stops at its
// first failing QCOMPARE or QVERIFY.
class TestCombinationFinder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Turns the debug category off for every slot; debugLinePerChoice switches it on only around
    // its own run.
    void initTestCase() { QLoggingCategory::setFilterRules(u"lumbra.debug=false"_s); }

    // Seven kits with codes A and E repeated: the expected result keeps only kits holding X or Y,
    // one per code, sorted by code. C stays though its X line holds 0. For E the kit holding X
    // (kits[5]) is kept, not the earlier E holding only Z.
    void filteredBuckets() {
        const KitList kits{kit(u"E"_s, 1, {{u"Z"_s, 1, 1}}), kit(u"A"_s, 1, {{u"X"_s, 1, 1}}),
                           kit(u"B"_s, 1, {{u"Y"_s, 1, 1}}), kit(u"C"_s, 1, {{u"X"_s, 0, 1}}),
                           kit(u"A"_s, 1, {{u"Y"_s, 1, 1}}), kit(u"E"_s, 1, {{u"X"_s, 1, 1}}),
                           kit(u"D"_s, 1, {{u"Z"_s, 1, 1}})};
        const CombinationFinder finder(kits);
        const KitList found = finder.getFilteredBuckets(wanted({{u"X"_s, 1, 1}, {u"Y"_s, 1, 1}}));
        QCOMPARE(codes(found), (QStringList{u"A"_s, u"B"_s, u"C"_s, u"E"_s}));
        QVERIFY(found[3] == kits[5]);
        // buckets() still lists all seven kits, repeats included; the filter only shapes what
        // getFilteredBuckets returns.
        QCOMPARE(finder.buckets().size(), 7);
    }

    // Wanted order is Y, X, W: keys come back in that order and W drops out because no kit holds
    // it. Quantities are the kits', not the wanted 1: X is 5, B's line, not A's 1 nor their sum 6.
    void intersection() {
        const KitList kits{kit(u"A"_s, 1, {{u"X"_s, 1, 1}, {u"Y"_s, 2, 1}}),
                           kit(u"B"_s, 1, {{u"X"_s, 5, 1}})};
        const CodeMap<KitLine> both = CombinationFinder::getIntersection(
            wanted({{u"Y"_s, 1, 1}, {u"X"_s, 1, 1}, {u"W"_s, 1, 1}}), kits);
        QCOMPARE(both.keys(), (QStringList{u"Y"_s, u"X"_s}));
        QCOMPARE(both.find(u"X"_s)->qty, 5.0);
        QCOMPARE(both.find(u"Y"_s)->qty, 2.0);
    }

    // after is wanted minus line, and the article is removed once that is 0 or below: 5 − 3 = 2
    // stays, 2 − 5 = −3 goes, 2 − (−1) = 3 grows.
    void exclude_data() {
        QTest::addColumn<double>("wanted");
        QTest::addColumn<double>("line");
        QTest::addColumn<double>("after"); // 0: the article leaves the map
        QTest::newRow("lowered") << 5.0 << 3.0 << 2.0;
        QTest::newRow("exactly") << 3.0 << 3.0 << 0.0;
        QTest::newRow("beyond") << 2.0 << 5.0 << 0.0;
        QTest::newRow("wanted 0, line 0") << 0.0 << 0.0 << 0.0;
        QTest::newRow("line 0") << 1.0 << 0.0 << 1.0;
        QTest::newRow("negative line") << 2.0 << -1.0 << 3.0;
        QTest::newRow("negative wanted, negative line") << -2.0 << -5.0 << 3.0;
        QTest::newRow("fraction") << 1.0 << 0.1 << 0.9;
    }
    void exclude() {
        QFETCH(double, wanted);
        QFETCH(double, line);
        QFETCH(double, after);
        Selection w = fixtures::wanted({{u"X"_s, wanted, 1}, {u"Y"_s, 4, 1}});
        // The kit also holds Z, which is not wanted; exclude must not add it, and the untouched Y
        // must keep 4.
        CombinationFinder::exclude(w, *kit(u"A"_s, 1, {{u"Z"_s, 2, 1}, {u"X"_s, line, 1}}));
        QCOMPARE(w.contains(u"X"_s), after != 0);
        if (after != 0)
            QCOMPARE(w.find(u"X"_s)->qty, after);
        QCOMPARE(w.find(u"Y"_s)->qty, 4.0);
        QVERIFY(!w.contains(u"Z"_s));
    }

    // Kits A and B, each one line of 3 X, 1 X wanted.
    void priceTies_data() {
        QTest::addColumn<double>("priceA");
        QTest::addColumn<double>("priceB");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("B cheaper") << 10.0 << 8.0 << u"B"_s;
        QTest::newRow("equal prices") << 8.0 << 8.0 << u"A"_s;
    }
    // Both kits hold 3 X for 1 wanted: each of the six strategies takes exactly one unit of the
    // cheaper kit, and on a price tie the first listed, A. optimize2 returns a single result with
    // 3 − 1 = 2 X extra.
    void priceTies() {
        QFETCH(double, priceA);
        QFETCH(double, priceB);
        QFETCH(QString, chosen);
        const KitList kits{kit(u"A"_s, priceA, {{u"X"_s, 3, 1}}), kit(u"B"_s, priceB, {{u"X"_s, 3, 1}})};
        const Selection want = wanted({{u"X"_s, 1, 1}});
        for (int s = 0; s < 6; ++s) {
            const KitCombination c = runStrategy(kits, want, s);
            QCOMPARE(c.buckets.keys(), QStringList{chosen});
            QCOMPARE(c.buckets.find(chosen)->qty, 1.0);
        }
        const QList<KitCombination> results = CombinationFinder(kits).optimize2(want);
        QCOMPARE(results.size(), 1);
        QCOMPARE(results[0].extra.find(u"X"_s)->qty, 2.0);
    }

    // Strategy 5 scores X wanted: wanted value / kit value, each a sum of rounded products.
    void strategyFiveScore_data() {
        // 1 + 2^-30, whose square 1 + 2^-29 + 2^-60 is not a double and rounds to 1 + 2^-29.
        const double q = 1 + std::ldexp(1.0, -30);
        QTest::addColumn<KitPtr>("kit");
        QTest::addColumn<double>("score");
        // The numerator is the kit's own value for wanted articles, not the wanted line's: in the
        // B row 2 × 10 = 20 over kit value 20 gives 1.0, where the wanted 1 × 10 would give 0.5.
        QTest::newRow("10 / 40") << kit(u"A"_s, 1, {{u"X"_s, 1, 10}, {u"Y"_s, 1, 30}}) << 0.25;
        QTest::newRow("20 / 20") << kit(u"B"_s, 1, {{u"X"_s, 2, 10}}) << 1.0;
        // A kit value of 0 or below (D: 10 − 30 = −20) yields 0 rather than a quotient.
        QTest::newRow("kit value 0") << kit(u"C"_s, 1, {{u"X"_s, 0, 10}, {u"Y"_s, 3, 0}}) << 0.0;
        QTest::newRow("kit value below 0") << kit(u"D"_s, 1, {{u"X"_s, 1, 10}, {u"Y"_s, -1, 30}}) << 0.0;
        // Kit value -1 + (1 + 2^-29), not the fused 2^-29 + 2^-60.
        QTest::newRow("rounded products")
            << kit(u"E"_s, 1, {{u"Y"_s, -1, 1}, {u"X"_s, q, q}}) << std::ldexp(1.0, 29) + 1;
    }
    // Calls the score of strategy index 4 directly; lines points into own, the wanted articles the
    // kit holds, so own must outlive the call. In the rounded row the numerator round(q·q) = 1 +
    // 2^-29 over kit value 2^-29 gives 2^29 + 1; on failure the score prints with 17 significant
    // digits.
    void strategyFiveScore() {
        QFETCH(KitPtr, kit);
        QFETCH(double, score);
        const Selection want = wanted({{u"X"_s, 1, 10}});
        const auto& five = CombinationFinder::strategies()[4];
        QCOMPARE(five.mode, Mode::Max);
        const CodeMap<KitLine> own = CombinationFinder::getIntersection(want, {kit});
        std::vector<const CodeMap<KitLine>::Entry*> lines;
        for (const auto& e : own)
            lines.push_back(&e);
        const double s = five.score({kit}, *kit, lines, kit->items.size(), own.size(), 1);
        QVERIFY2(sameDouble(s, score), qPrintable(QString::number(s, 'g', 17)));
    }

    // The first two score rows as one catalogue: B scores 1.0 against A's 0.25, and strategy index
    // 4 runs in Max mode, so it picks B.
    void strategyFiveChoice() {
        const KitList kits{kit(u"A"_s, 1, {{u"X"_s, 1, 10}, {u"Y"_s, 1, 30}}),
                           kit(u"B"_s, 1, {{u"X"_s, 2, 10}})};
        QCOMPARE(runStrategy(kits, wanted({{u"X"_s, 1, 10}}), 4).buckets.keys(), QStringList{u"B"_s});
    }

    // 3 X per unit for 10 wanted: each strategy takes 4 units of A (3 would hold only 9), holding
    // 12 with 2 extra and nothing missing, and empties want.
    void wholeUnitsWithSurplus() {
        const KitList kits{kit(u"A"_s, 5, {{u"X"_s, 3, 1}})};
        const CombinationFinder finder(kits);
        for (const auto& strategy : CombinationFinder::strategies()) {
            // Rebuilt on every pass because the previous getCombin emptied it.
            Selection want = wanted({{u"X"_s, 10, 1}});
            const KitCombination c = finder.getCombin(want, strategy.mode, strategy.score);
            QVERIFY(want.isEmpty());
            QCOMPARE(c.buckets.find(u"A"_s)->qty, 4.0);
            QCOMPARE(c.items.find(u"X"_s)->qty, 12.0);
            QCOMPARE(c.extra.find(u"X"_s)->qty, 2.0);
            QVERIFY(c.missing.isEmpty());
            QCOMPARE(c.coverage, 1.0);
        }
        // All strategies agree, so optimize2 returns their common result once.
        QCOMPARE(finder.optimize2(wanted({{u"X"_s, 10, 1}})).size(), 1);
    }

    // No kit holds X: getCombin removes Y and leaves X in want. optimize2 still picks A and
    // reports X missing 1; coverage is 0.5, Y fully held and X not at all.
    void articleThatNoKitHolds() {
        const CombinationFinder finder({kit(u"A"_s, 5, {{u"Y"_s, 1, 1}})});
        Selection want = wanted({{u"X"_s, 1, 3}, {u"Y"_s, 1, 3}});
        const auto& s = CombinationFinder::strategies()[0];
        finder.getCombin(want, s.mode, s.score);
        QCOMPARE(want.keys(), QStringList{u"X"_s});
        const QList<KitCombination> results = finder.optimize2(wanted({{u"X"_s, 1, 3}, {u"Y"_s, 1, 3}}));
        QCOMPARE(results.size(), 1);
        QCOMPARE(results[0].buckets.keys(), QStringList{u"A"_s});
        QCOMPARE(results[0].missing.keys(), QStringList{u"X"_s});
        QCOMPARE(results[0].missing.find(u"X"_s)->qty, 1.0);
        QCOMPARE(results[0].coverage, 0.5);
    }

    void noKitHoldsAnything_data() {
        QTest::addColumn<KitList>("kits");
        QTest::newRow("no kit") << KitList{};
        QTest::newRow("other articles") << KitList{kit(u"A"_s, 5, {{u"Z"_s, 1, 1}}), kit(u"B"_s, 5, {})};
    }
    // The expected result is the empty combination: cost 0, text {}, X missing 2 and distance 2 ×
    // 3 = 6, the missing quantity times its price.
    void noKitHoldsAnything() {
        QFETCH(KitList, kits);
        const QList<KitCombination> results = CombinationFinder(kits).optimize2(wanted({{u"X"_s, 2, 3}}));
        QCOMPARE(results.size(), 1);
        QCOMPARE(results[0].cost(), 0.0);
        QCOMPARE(results[0].toString(), u"{}"_s);
        QCOMPARE(results[0].missing.find(u"X"_s)->qty, 2.0);
        QCOMPARE(results[0].distance(), 6.0);
    }

    // Z is cheaper but its X line holds 0, so it reduces nothing: only strategy index 4 picks A,
    // the others pick no kit at all. optimize2 gives two results, the empty one first.
    void kitThatReducesNothing() {
        const KitList kits{kit(u"Z"_s, 5, {{u"X"_s, 0, 1}}), kit(u"A"_s, 10, {{u"X"_s, 1, 1}})};
        const Selection want = wanted({{u"X"_s, 1, 1}});
        for (int s = 0; s < 6; ++s)
            QCOMPARE(runStrategy(kits, want, s).buckets.keys(), s == 4 ? QStringList{u"A"_s} : QStringList{});
        const QList<KitCombination> results = CombinationFinder(kits).optimize2(want);
        QCOMPARE(results.size(), 2);
        QCOMPARE(results[0].toString(), u"{}"_s);
        QCOMPARE(results[1].buckets.keys(), QStringList{u"A"_s});
    }

    // X is wanted 0 and Y 1: strategy index 5 takes B for Y, then still takes A, leaving 2 X extra
    // and want empty; coverage is 0.5 though both articles are held.
    void wantedQuantityZero() {
        const KitList kits{kit(u"A"_s, 3, {{u"X"_s, 2, 1}}), kit(u"B"_s, 2, {{u"Y"_s, 1, 1}})};
        Selection want = wanted({{u"X"_s, 0, 1}, {u"Y"_s, 1, 1}});
        const auto& cheapest = CombinationFinder::strategies()[5];
        const KitCombination c = CombinationFinder(kits).getCombin(want, cheapest.mode, cheapest.score);
        QVERIFY(want.isEmpty());
        QCOMPARE(c.buckets.keys(), (QStringList{u"B"_s, u"A"_s}));
        QCOMPARE(c.extra.find(u"X"_s)->qty, 2.0);
        QCOMPARE(c.coverage, 0.5);
    }

    // rank orders by cost in whole cents: 10 * 1.19 and 11.895 both floor to 1189, 11.9 to 1190. B
    // stays ahead of C although C's exact cost is lower, so sub-cent differences do not reorder;
    // the second B disappears, leaving four results from five.
    void rankByWholeCents() {
        auto costing = [](const QString& code, double price) {
            KitCombination c;
            c.add(kit(code, price, {}), 1);
            return c;
        };
        const QList<KitCombination> ranked = CombinationFinder::rank(
            {costing(u"A"_s, 11.9), costing(u"B"_s, 10 * 1.19), costing(u"C"_s, 11.895),
             costing(u"B"_s, 10 * 1.19), costing(u"D"_s, 0.5)});
        // The floor values the expected order rests on, checked here so a change in them shows
        // directly rather than as a puzzling order.
        QCOMPARE(std::floor(10 * 1.19 * 100), 1189.0);
        QCOMPARE(std::floor(11.895 * 100), 1189.0);
        QCOMPARE(std::floor(11.9 * 100), 1190.0);
        QStringList order;
        for (const KitCombination& c : ranked)
            order.append(c.buckets.keys());
        QCOMPARE(order, (QStringList{u"D"_s, u"B"_s, u"C"_s, u"A"_s}));
    }

    // optimize2 is compared against a copy taken beforehand, so it must not consume the selection
    // as getCombin does.
    void optimize2LeavesItsArgument() {
        const KitList kits{kit(u"A"_s, 5, {{u"X"_s, 3, 1}, {u"Y"_s, 1, 1}}),
                           kit(u"B"_s, 2, {{u"Y"_s, 2, 1}})};
        const Selection want = wanted({{u"X"_s, 7, 1}, {u"Y"_s, 4, 1}});
        const Selection before = want;
        const QList<KitCombination> results = CombinationFinder(kits).optimize2(want);
        QVERIFY(sameLines(want, before));
        QVERIFY(!results.isEmpty());
    }

    // One line per choice of kit, however many units it brings.
    void debugLinePerChoice() {
        // Debug output is on only between here and the restore below; the previous handler is kept
        // so it can be reinstated.
        QLoggingCategory::setFilterRules(u"lumbra.debug=true"_s);
        debugLines.clear();
        const auto previous = qInstallMessageHandler(collectDebug);
        // A needs 4 units for 10 X and B 2 units for 2 Y, yet only one line per kit is expected.
        runStrategy({kit(u"A"_s, 5, {{u"X"_s, 3, 1}}), kit(u"B"_s, 5, {{u"Y"_s, 1, 1}})},
                    wanted({{u"X"_s, 10, 1}, {u"Y"_s, 2, 1}}), 0);
        // Restored before QCOMPARE, since a failing compare returns from the slot and would leave
        // collectDebug installed for later slots.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(u"lumbra.debug=false"_s);
        QCOMPARE(debugLines, (QStringList{u"#selectedkit A"_s, u"#selectedkit B"_s}));
    }

    // Far more units than one-at-a-time runs could add, in bounded time.
    void largeQuantities_data() {
        QTest::addColumn<KitList>("kits");
        QTest::addColumn<Selection>("wanted");
        QTest::addColumn<double>("units"); // of kit A, in every result
        QTest::addColumn<double>("held");  // of article X
        // X needs 1e15 units of A at 1 each; those units also bring 0.1 × 1e15 Y, far above the
        // 1e6 wanted, so B is never needed.
        QTest::newRow("whole units") << KitList{kit(u"A"_s, 5, {{u"X"_s, 1, 1}, {u"Y"_s, 0.1, 1}}),
                                                kit(u"B"_s, 7, {{u"Y"_s, 3, 1}})}
                                     << wanted({{u"X"_s, 1e15, 1}, {u"Y"_s, 1e6, 1}}) << 1e15 << 1e15;
        // 1e6 less 0.001 at a time reaches 0 after 999,999,982 units; their sum is rounded each time.
        QTest::newRow("a thousandth at a time")
            << KitList{kit(u"A"_s, 5, {{u"X"_s, 0.001, 1}})} << wanted({{u"X"_s, 1e6, 1}}) << 999999982.0
            << 1000000.0005291341;
    }
    // Every optimize2 result must hold the expected units of A and of X, with extra X equal to
    // held minus wanted.
    void largeQuantities() {
        QFETCH(KitList, kits);
        QFETCH(Selection, wanted);
        QFETCH(double, units);
        QFETCH(double, held);
        const QList<KitCombination> results = CombinationFinder(kits).optimize2(wanted);
        QVERIFY(!results.isEmpty());
        for (const KitCombination& c : results) {
            QVERIFY(c.buckets.contains(u"A"_s));
            QVERIFY(sameDouble(c.buckets.find(u"A"_s)->qty, units));
            QVERIFY(sameDouble(c.items.find(u"X"_s)->qty, held));
            QVERIFY(sameDouble(c.extra.value(u"X"_s).qty, held - wanted.find(u"X"_s)->qty));
        }
    }

    // The several-units-at-once runs against plain one-unit loops, on random small catalogues.
    void sameAsOneUnitAtATime() {
        // Counts buckets of more than one unit, to show the random catalogues reach the
        // several-at-once path.
        int severalUnits = 0;
        // 400 fixed seeds, so any failure repeats, with its seed printed in the message.
        for (quint64 seed = 1; seed <= 400; ++seed) {
            RandomCatalogue random(seed);
            const KitList kits = random.kits();
            const Selection want = random.wanted();
            const CombinationFinder finder(kits);
            for (const auto& strategy : CombinationFinder::strategies()) {
                // Separate copies, because each getCombin consumes its own; the leftovers are then
                // compared too.
                Selection fastWanted = want, plainWanted = want;
                const KitCombination fast = finder.getCombin(fastWanted, strategy.mode, strategy.score);
                const KitCombination plain =
                    oneunit::getCombin(finder, plainWanted, strategy.mode, strategy.score);
                QVERIFY2(sameCombination(fast, plain),
                         qPrintable(u"seed %1: %2 != %3"_s.arg(seed).arg(fast.toString(), plain.toString())));
                QVERIFY2(sameLines(fastWanted, plainWanted), qPrintable(u"seed %1"_s.arg(seed)));
                for (const auto& b : fast.buckets)
                    severalUnits += b.value.qty > 1;
            }
            const QList<KitCombination> results = finder.optimize2(want);
            const QList<KitCombination> plain = oneunit::optimize2(finder, want);
            QCOMPARE(results.size(), plain.size());
            for (qsizetype i = 0; i < results.size(); ++i)
                QVERIFY2(sameCombination(results[i], plain[i]), qPrintable(u"seed %1"_s.arg(seed)));
            // optimize2 returns between one and five results, and their texts are pairwise
            // distinct.
            QVERIFY(results.size() >= 1 && results.size() <= 5);
            const QStringList resultTexts = texts(results);
            QCOMPARE(QSet<QString>(resultTexts.begin(), resultTexts.end()).size(), results.size());
        }
        QVERIFY(severalUnits > 100); // the catalogues do make runs that add units several at a time
    }
};

// Generates main without a GUI application; the moc include that follows is needed because the
// Q_OBJECT class lives in this .cpp file.
QTEST_GUILESS_MAIN(TestCombinationFinder)
#include "tst_combinationfinder.moc"
