/*
 * Checks KitCombination, which collects kits as buckets of a kit and a unit count, sums the
 * articles they bring into items, prices the buckets through cost(), writes itself as JSON through
 * toString, and measures itself against a wanted selection into extra, missing, coverage and
 * distance. It also checks repeatedSum, walkSum and addUnits, which give the result of many
 * repeated floating-point additions at once, against plain loops. The cases cover rounding at
 * binade edges, stalls, overflow, NaN and signed zero. Most comparisons go through sameDouble, and
 * failures print numbers through numberText.
 */
#include "search/KitCombination.h"
#include "tests/search/Fixtures.h"
#include "base/NumberText.h"

#include <QJsonDocument>
#include <QTest>

#include <cmath>
#include <limits>
#include <random>

using namespace Qt::StringLiterals;
using namespace fixtures;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The plain loop that repeatedSum and walkSum stand for.
SumWalk naiveWalk(double x, double step, quint64 limit, bool stop) {
    // Reference walk: starts at x with no steps taken and adds step until limit steps are taken.
    SumWalk w{x, 0, false};
    while (w.steps < limit) {
        const double next = w.value + step;
        // A sum equal to its input means the step is absorbed (1e20 + 1) or zero, and every later
        // step would be too; NaN never compares equal, so a NaN walk runs to the limit.
        if (next == w.value) {
            w.stalled = true;
            break;
        }
        w.value = next;
        ++w.steps;
        // Checked after counting, so the step that first reaches 0 or below is included; NaN never
        // satisfies it.
        if (stop && next <= 0)
            break;
    }
    return w;
}

} // namespace

class TestKitCombination : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The same pointer added twice merges into one bucket of 2 that keeps the record itself, and
    // K2 stays before K1, in the order first added. X is 3 + 1 + 3 = 7, Y 0.5 × 2 = 1, and cost 5
    // × 2 + 7 = 17.
    void addSameKitTwice() {
        const KitPtr a = kit(u"K2"_s, 5, {{u"X"_s, 3, 1}, {u"Y"_s, 0.5, 2}});
        const KitPtr b = kit(u"K1"_s, 7, {{u"X"_s, 1, 1}});
        KitCombination c;
        c.add(a, 1);
        c.add(b, 1);
        c.add(a, 1);
        QCOMPARE(c.buckets.keys(), (QStringList{u"K2"_s, u"K1"_s}));
        QCOMPARE(c.buckets.find(u"K2"_s)->qty, 2.0);
        QVERIFY(c.buckets.find(u"K2"_s)->kit == a); // the record itself, not a copy
        QCOMPARE(c.items.keys(), (QStringList{u"X"_s, u"Y"_s}));
        QCOMPARE(c.items.find(u"X"_s)->qty, 7.0);
        QCOMPARE(c.items.find(u"Y"_s)->qty, 1.0);
        QCOMPARE(c.cost(), 17.0);
        // Built from a map of buckets, the articles follow.
        const KitCombination rebuilt(c.buckets);
        QVERIFY(sameLines(rebuilt.items, c.items));
        QCOMPARE(rebuilt.toString(), c.toString());
    }

    // A quantity-0 line still enters items with 0, and a kit without lines still gets its bucket:
    // cost 4 × 1 + 3 × 2 = 10.
    void lineOfQuantityZeroAndKitWithoutLines() {
        KitCombination c;
        c.add(kit(u"A"_s, 4, {{u"X"_s, 0, 1}}), 1);
        c.add(kit(u"B"_s, 3, {}), 2);
        QCOMPARE(c.items.keys(), QStringList{u"X"_s});
        QCOMPARE(c.items.find(u"X"_s)->qty, 0.0);
        QCOMPARE(c.buckets.keys(), (QStringList{u"A"_s, u"B"_s}));
        QCOMPARE(c.cost(), 10.0);
    }

    // cost() is worked out from the buckets on each call: raising the bucket to 3 in place gives
    // 10 * 1.19 * 3, clearing gives 0. The 17 digits show that 10 * 1.19 is not 11.9.
    void costFollowsReplacedBuckets() {
        KitCombination c;
        c.add(kit(u"A"_s, 10 * 1.19, {{u"X"_s, 1, 1}}), 1);
        QCOMPARE(numberText(c.cost()), u"11.899999999999999"_s);
        c.buckets.find(u"A"_s)->qty = 3;
        QCOMPARE(c.cost(), 10 * 1.19 * 3);
        c.buckets.clear();
        QCOMPARE(c.cost(), 0.0);
    }

    // Every product is rounded before it is added: a fused multiply-add would keep the 2^-60 of
    // (1 + 2^-30)^2 and give 2^-29 + 2^-60.
    void productsRoundedBeforeAdding() {
        const double q = 1 + std::ldexp(1.0, -30);
        KitCombination c;
        // Cost is −1 × 1 + round(q × q) = −1 + (1 + 2^-29) = 2^-29; X sums the same way, −1 from P
        // and q × q from Q's q units.
        c.add(kit(u"P"_s, -1, {{u"X"_s, -1, 1}}), 1);
        c.add(kit(u"Q"_s, q, {{u"X"_s, q, 1}}), q);
        const double expected = std::ldexp(1.0, -29);
        QVERIFY2(sameDouble(c.cost(), expected), qPrintable(numberText(c.cost())));
        QVERIFY2(sameDouble(c.items.find(u"X"_s)->qty, expected),
                 qPrintable(numberText(c.items.find(u"X"_s)->qty)));
    }

    // Before any measurement distance() returns 99999999999. Measured against X 2 at 3 and Y 1 at
    // 4, every wanted article is missing, coverage is 0 and distance is 2 × 3 + 1 × 4 = 10.
    void emptyCombination() {
        KitCombination c;
        QCOMPARE(c.cost(), 0.0);
        QCOMPARE(c.toString(), u"{}"_s);
        QCOMPARE(c.distance(), 99999999999.0);
        c.distance(wanted({{u"X"_s, 2, 3}, {u"Y"_s, 1, 4}}));
        QCOMPARE(c.missing.keys(), (QStringList{u"X"_s, u"Y"_s}));
        QCOMPARE(c.missing.find(u"X"_s)->qty, 2.0);
        QVERIFY(c.extra.isEmpty());
        QCOMPARE(c.coverage, 0.0);
        QCOMPARE(c.distance(), 10.0);
        // Measuring against nothing divides by zero.
        c.distance(Selection());
        QVERIFY(std::isnan(c.coverage));
    }

    // buckets.keys() puts the numeric code 12 before K7 though K7 was added first. In toString, 9
    // precedes 10 (numeric, not text order), 007 sorts among the text codes, and K10 precedes K7
    // in text order; indexOf finding each at rising places proves that order.
    void toStringIgnoresOrderOfAdding() {
        const KitPtr k7 = kit(u"K7"_s, 1, {});
        const KitPtr k12 = kit(u"12"_s, 1, {});
        KitCombination first, second;
        first.add(k7, 1);
        first.add(k12, 1);
        second.add(k12, 1);
        second.add(k7, 1);
        QCOMPARE(first.buckets.keys(), (QStringList{u"12"_s, u"K7"_s}));
        QCOMPARE(first.toString(), second.toString());

        KitCombination codes;
        for (const QString& code : {u"K7"_s, u"007"_s, u"10"_s, u"9"_s, u"K10"_s, u"A"_s})
            codes.add(kit(code, 1, {}), 1);
        QList<qsizetype> places;
        const QString text = codes.toString();
        for (const QString& code : {u"9"_s, u"10"_s, u"007"_s, u"A"_s, u"K10"_s, u"K7"_s})
            places.append(text.indexOf(u"{\"id\":\""_s + code + u'"'));
        QVERIFY(!places.contains(-1));
        QVERIFY(std::is_sorted(places.begin(), places.end()));
    }

    void toStringText_data() {
        QTest::addColumn<KitPtr>("kit");
        QTest::addColumn<QString>("text");
        auto k = std::make_shared<Kit>();
        k->id = u"K\"1"_s;
        k->name = u"a\\b\b\t\n\f\r\x01\x1fé€/"_s;
        k->price = 10 * 1.19;
        k->is_new = true;
        k->items.insert(u"X"_s, KitLine{Item{u"X"_s, QString(), kNaN}, 2.5});
        k->items.insert(u"7"_s, KitLine{Item{u"7"_s, u""_s, -0.0}, -kInf});
        QTest::newRow("escapes and numbers")
            << KitPtr(k)
            << QStringLiteral(
                   "{\"K\\\"1\":{\"kit\":{\"id\":\"K\\\"1\",\"name\":"
                   "\"a\\\\b\\b\\t\\n\\f\\r\\u0001\\u001fé€/\","
                   "\"family\":null,\"price\":11.899999999999999,\"is_new\":true,\"items\":{"
                   "\"7\":{\"item\":{\"id\":\"7\",\"name\":\"\",\"price\":0},\"qty\":null},"
                   "\"X\":{\"item\":{\"id\":\"X\",\"name\":null,\"price\":null},\"qty\":2.5}}},\"qty\":3}}");
        // A code without a value is null as a field, and a member name is always a text.
        auto blank = std::make_shared<Kit>();
        // A default Item under a null code: the id fields print null, but the member names print
        // "".
        blank->items.insert(QString(), KitLine{Item{}, 1});
        QTest::newRow("codes without a value")
            << KitPtr(blank)
            << QStringLiteral(
                   "{\"\":{\"kit\":{\"id\":null,\"name\":null,\"family\":null,\"price\":0,\"is_new\":false,"
                   "\"items\":{\"\":{\"item\":{\"id\":null,\"name\":null,\"price\":0},\"qty\":1}}},"
                   "\"qty\":3}}");
    }
    // Adds 3 units, then also parses the text with QJsonDocument, so the escapes above must form
    // valid JSON.
    void toStringText() {
        QFETCH(KitPtr, kit);
        QFETCH(QString, text);
        KitCombination c;
        c.add(kit, 3);
        QCOMPARE(c.toString(), text);
        QJsonParseError error;
        QJsonDocument::fromJson(c.toString().toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
    }

    // One article X held and/or wanted, beside an article Y wanted 1 and held 1 (price 2).
    void distance_data() {
        QTest::addColumn<double>("held");   // NaN: no entry in items
        QTest::addColumn<double>("wanted"); // NaN: not wanted
        QTest::addColumn<double>("price");  // of the kit line when held, else of the wanted entry
        QTest::addColumn<double>("extra");  // NaN: no entry
        QTest::addColumn<double>("missing");
        QTest::addColumn<double>("coverage");
        QTest::addColumn<double>("distance");
        // Held 3 of 5 covers 0.6 of X and all of Y, averaged; 2 missing × price 4 = 8.
        QTest::newRow("short") << 3.0 << 5.0 << 4.0 << kNaN << 2.0 << (0.6 + 1) / 2 << 8.0;
        QTest::newRow("surplus") << 12.0 << 10.0 << 4.0 << 2.0 << kNaN << 1.0 << 8.0;
        // Held but not wanted counts wholly as extra: 3 × 4 = 12, and coverage stays 1.
        QTest::newRow("held, not wanted") << 3.0 << kNaN << 4.0 << 3.0 << kNaN << 1.0 << 12.0;
        QTest::newRow("wanted, not held") << kNaN << 5.0 << 4.0 << kNaN << 5.0 << 0.5 << 20.0;
        // A held price-0 line gives distance 1 although nothing is extra or missing, while a
        // quantity-0 line at price 4 gives 0.
        QTest::newRow("price 0, exact") << 2.0 << 2.0 << 0.0 << kNaN << kNaN << 1.0 << 1.0;
        QTest::newRow("line of 0, not wanted") << 0.0 << kNaN << 4.0 << kNaN << kNaN << 1.0 << 0.0;
        QTest::newRow("line of 0 at price 0") << 0.0 << kNaN << 0.0 << kNaN << kNaN << 1.0 << 1.0;
        // Wanted 0 counts X as uncovered (coverage 0.5) and all 3 held as extra; a wanted −2 not
        // held becomes 2 extra.
        QTest::newRow("wanted 0") << 3.0 << 0.0 << 4.0 << 3.0 << kNaN << 0.5 << 12.0;
        QTest::newRow("wanted -2, not held") << kNaN << -2.0 << 4.0 << 2.0 << kNaN << 0.5 << 8.0;
    }
    // distance(want) stores its result, which distance() then returns. The wanted X gets price 999
    // when held, so a price of 4 in extra or missing shows the record came from the kit line; Y is
    // held and wanted 1 exactly, so it never appears in either.
    void distance() {
        QFETCH(double, held);
        QFETCH(double, wanted);
        QFETCH(double, price);
        QFETCH(double, extra);
        QFETCH(double, missing);
        QFETCH(double, coverage);
        QFETCH(double, distance);
        KitCombination c;
        if (!std::isnan(held))
            c.add(kit(u"A"_s, 1, {{u"X"_s, held, price}}), 1);
        c.add(kit(u"B"_s, 1, {{u"Y"_s, 1, 2}}), 1);
        Selection want;
        if (!std::isnan(wanted))
            want.insert(u"X"_s, KitLine{item(u"X"_s, std::isnan(held) ? price : 999), wanted});
        want.insert(u"Y"_s, KitLine{item(u"Y"_s, 999), 1});
        QCOMPARE(c.distance(want), distance);
        QCOMPARE(c.distance(), distance);
        QCOMPARE(c.coverage, coverage);
        QCOMPARE(c.extra.contains(u"X"_s), !std::isnan(extra));
        QCOMPARE(c.missing.contains(u"X"_s), !std::isnan(missing));
        QVERIFY(!c.extra.contains(u"Y"_s) && !c.missing.contains(u"Y"_s));
        if (const KitLine* e = c.extra.find(u"X"_s))
            QCOMPARE(e->qty, extra);
        if (const KitLine* m = c.missing.find(u"X"_s))
            QCOMPARE(m->qty, missing);
        // The record is the kit line's when held, the wanted entry's otherwise.
        for (const CodeMap<KitLine>* map : {&c.extra, &c.missing})
            if (const KitLine* e = map->find(u"X"_s))
                QCOMPARE(e->item.price, price);
    }

    void measuredOrder() {
        // Held Q 1, 5 1 and P 4 against wanted M 2, 3 1, P 1 and Q 3: extra gets 5 (unwanted) and
        // P (3 over), missing gets 3, Q (2 short) and M.
        KitCombination c;
        c.add(kit(u"A"_s, 1, {{u"Q"_s, 1, 1}, {u"5"_s, 1, 1}, {u"P"_s, 4, 1}}), 1);
        c.distance(wanted({{u"M"_s, 2, 1}, {u"3"_s, 1, 1}, {u"P"_s, 1, 1}, {u"Q"_s, 3, 1}}));
        // items first (5, Q, P), then the wanted articles that items lacks (3, M); integer codes first.
        QCOMPARE(c.extra.keys(), (QStringList{u"5"_s, u"P"_s}));
        QCOMPARE(c.missing.keys(), (QStringList{u"3"_s, u"Q"_s, u"M"_s}));
    }

    // Near 2^53 the spacing of doubles is 2, so steps of 1 stall at 2^53 and steps of 3 round;
    // near 2^54 it is 4. The 0.5 row starts below 2^52, where the spacing turns from 0.5 to 1 and
    // each sum becomes a tie. Other rows cover absorption, subnormals, overflow to infinity, NaN
    // and infinite steps, −0 + 0 giving +0, and zero additions keeping −0.
    void repeatedSum_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("step");
        QTest::addColumn<quint64>("times");
        QTest::newRow("tenths") << 0.0 << 0.1 << quint64(12345);
        QTest::newRow("thirds down") << 100.0 << -1.0 / 3 << quint64(1000);
        QTest::newRow("through 2^53 by 1") << 9007199254740990.0 << 1.0 << quint64(10);
        QTest::newRow("through 2^53 by 3") << 9007199254740000.0 << 3.0 << quint64(5000);
        QTest::newRow("through 2^54 by 3") << 18014398509481000.0 << 3.0 << quint64(5000);
        QTest::newRow("down through 2^53 by 3") << 9007199254742000.0 << -3.0 << quint64(2000);
        QTest::newRow("down through 2^53 by 1.5") << 9007199254742000.0 << -1.5 << quint64(2000);
        QTest::newRow("ties at 2^53 + 0.5") << 4503599627370000.0 << 0.5 << quint64(20000);
        QTest::newRow("across zero") << 5.05 << -0.1 << quint64(200);
        QTest::newRow("negative up") << -1e6 << 0.7 << quint64(3000);
        QTest::newRow("absorbed") << 1e20 << 1.0 << quint64(1000000);
        QTest::newRow("subnormal") << 5e-324 << 3e-323 << quint64(1000);
        QTest::newRow("to overflow") << 1.7e308 << 1e292 << quint64(100);
        QTest::newRow("not a number") << 1.0 << kNaN << quint64(3);
        QTest::newRow("infinite step") << 1.0 << kInf << quint64(3);
        QTest::newRow("zero step on -0") << -0.0 << 0.0 << quint64(2);
        QTest::newRow("no addition") << -0.0 << 1.0 << quint64(0);
    }
    // Expects the loop's result, by sameDouble; :: is needed because this slot shares the name
    // repeatedSum.
    void repeatedSum() {
        QFETCH(double, start);
        QFETCH(double, step);
        QFETCH(quint64, times);
        double naive = start;
        for (quint64 i = 0; i < times; ++i)
            naive = naive + step;
        QVERIFY2(sameDouble(::repeatedSum(start, step, times), naive),
                 qPrintable(numberText(::repeatedSum(start, step, times)) + u" != "_s + numberText(naive)));
    }

    void repeatedSumLarge() {
        // Far more additions than a loop could make; whole steps stay exact up to 2^53, then stall.
        QCOMPARE(::repeatedSum(0, 1, 1000000000000000ULL), 1e15);
        // Past 2^53 each added 1 is a tie rounding back to 2^53, so 2^60 additions stall there.
        QCOMPARE(::repeatedSum(0, 1, 1ULL << 60), 9007199254740992.0);
        // 0.25 steps from 0.5 stay exact below 2^53, so one multiplication predicts the sum.
        QCOMPARE(::repeatedSum(0.5, 0.25, 1ULL << 40), 0.5 + 0.25 * double(1ULL << 40));
        // From 1e15 by −3 with stop: 333333333333333 steps leave 1, and the next reaches −2, the
        // first value at or below 0.
        const SumWalk down = walkSum(1e15, -3, std::numeric_limits<quint64>::max(), true);
        QCOMPARE(down.steps, 333333333333334ULL);
        QCOMPARE(down.value, -2.0);
        QVERIFY(!down.stalled);
    }

    // Against the plain loop, on values of every size and steps that round in every way.
    void randomWalks() {
        // Fixed seed, so every run draws the same walks.
        std::mt19937_64 random(20261215);
        const double steps[] = {1, 3, 0.1, 0.3, 0.5, 0.25, 1.0 / 3, 7.7, 1e-3, 2.5, 1e-17, 4096, 0.75, 1.5};
        for (int i = 0; i < 4000; ++i) {
            // Exponents −10 to 59, so starts range from fractions to beyond 2^53.
            const int magnitude = int(random() % 70) - 10;
            double start = std::ldexp(1.0 + double(random() % 1000000) / 1000000.0, magnitude);
            if (random() % 4 == 0)
                start = std::nearbyint(start);
            if (random() % 5 == 0)
                start = std::ldexp(1.0, magnitude) - double(random() % 8); // just below a binade
            double step = steps[random() % std::size(steps)];
            // A third of the steps are scaled by 2^0 to 2^39, large enough to round at big starts.
            if (random() % 3 == 0)
                step = std::ldexp(step, int(random() % 40));
            const bool down = random() % 2 == 0;
            if (down)
                step = -step;
            // Up to 19999 steps, 0 included.
            const quint64 limit = random() % 20000;
            // Stop only for downward walks from positive starts, the case where reaching 0 is
            // possible.
            const bool stop = down && start > 0 && random() % 2 == 0;
            const SumWalk naive = naiveWalk(start, step, limit, stop);
            const SumWalk fast = walkSum(start, step, limit, stop);
            QVERIFY2(sameDouble(naive.value, fast.value) && naive.steps == fast.steps,
                     qPrintable(u"start %1 step %2 limit %3 stop %4: %5 after %6, expected %7 after %8"_s.arg(
                         numberText(start), numberText(step), QString::number(limit), QString::number(stop),
                         numberText(fast.value), QString::number(fast.steps), numberText(naive.value),
                         QString::number(naive.steps))));
            QCOMPARE(fast.stalled, naive.stalled);
            // Without stop, repeatedSum must equal the walk's value, stalls included.
            if (!stop)
                QVERIFY(sameDouble(::repeatedSum(start, step, limit), naive.value));
        }
    }

    // Both start with 0.7 units so the bucket quantity is fractional; 777 single adds must match
    // one addUnits(777), with fractional and negative line quantities whose rounding at each add
    // must be reproduced.
    void addUnitsAsRepeatedAdds() {
        const KitPtr k = kit(u"K"_s, 1.1, {{u"X"_s, 0.1, 1}, {u"Y"_s, -0.3, 1}, {u"Z"_s, 2, 1}});
        KitCombination once, batched;
        once.add(k, 0.7);
        batched.add(k, 0.7);
        for (int i = 0; i < 777; ++i)
            once.add(k, 1);
        batched.addUnits(k, 777);
        QVERIFY(sameCombination(once, batched));
    }
};

// Generates main for this slot class without a GUI application.
QTEST_GUILESS_MAIN(TestKitCombination)
#include "tst_kitcombination.moc"
