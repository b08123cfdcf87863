/*
 * Tests the kit filter (`filterKits`, `KitSearchIndex`, `KitFilterResult`) and the family helpers
 * against a small fixed catalogue built by `catalogue()` through `makeKit`. Each `filter_data` row
 * gives a query, a set of selected families, the kit ids expected in order and the article codes
 * expected as highlights. `filter` runs a fresh catalogue through `filterKits` and checks the ids,
 * the size, the full and capped highlight lists, and `isHighlighted` for a fixed set of codes. The
 * other slots check that runs on one index stay apart, that a code shared under two names is
 * matched per name, and what the family menu lists.
 */
#include "browser/KitFilter.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// One article line for `makeKit`: article code, article name and the quantity the kit holds.
struct LineSpec {
    QString code;
    QString name;
    double qty;
};

// Every kit gets price 10, and each article gets 1 as its third field; lines are inserted keyed by
// their code.
KitPtr makeKit(const QString& id, const QString& name, const QString& family, const QList<LineSpec>& lines) {
    auto kit = std::make_shared<Kit>();
    kit->id = id;
    kit->name = name;
    kit->family = family;
    kit->price = 10;
    for (const LineSpec& l : lines)
        kit->items.insert(l.code, KitLine{Item{l.code, l.name, 1}, l.qty});
    return kit;
}

// K2 holds J12 with quantity 0 only; K3 has no family; ECO-5 holds an article whose code holds
// "eco" too.
KitList catalogue() {
    // These three lines are shared, so L1 sits in K1 and K3, and P1 in K2 and ECO-5, which the
    // highlight rows rely on.
    const LineSpec led{u"L1"_s, u"Ampoule LED"_s, 2};
    const LineSpec joint{u"J12"_s, u"Joint torique 12 mm"_s, 4};
    const LineSpec tube{u"P1"_s, u"Tube cuivre"_s, 1};
    return {
        makeKit(u"K1"_s, u"Kit éclairage LED"_s, u"Éclairage"_s, {led, joint}),
        makeKit(u"K2"_s, u"Kit plomberie"_s, u"Plomberie"_s, {{u"J12"_s, u"Joint torique 12 mm"_s, 0}, tube}),
        makeKit(u"K3"_s, u"Kit ECLAIRAGE extérieur"_s, QString(),
                {{u"L1"_s, u"Ampoule LED"_s, 1}, {u"E7"_s, u"Écrou M8"_s, 5}}),
        makeKit(u"K4"_s, u"Kit divers"_s, u"Autres"_s, {{u"X9"_s, u"Vis à bois"_s, 3}}),
        makeKit(u"ECO-5"_s, u"Kit savon"_s, u"Plomberie"_s,
                {{u"ECO-A"_s, u"Savon"_s, 1}, {u"P1"_s, u"Tube cuivre"_s, 2}}),
        makeKit(u"K6"_s, u"Kit οδός"_s, u"Ελλάδα"_s, {}),
    };
}

// Keeps the result's order, so each comparison checks the order of the kits as well as which kits
// are kept.
QStringList codes(const KitList& kits) {
    QStringList out;
    for (const KitPtr& k : kits)
        out.append(k->id);
    return out;
}

using Families = QSet<QString>;

} // namespace

// Lets the set of families be a `QTest` data column.
Q_DECLARE_METATYPE(Families)

class TestKitFilter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void filter_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<Families>("families");
        QTest::addColumn<QStringList>("kits");
        QTest::addColumn<QStringList>("highlights");
        // The whole catalogue in its own order: an empty or blank query with no family keeps every
        // kit as given.
        const QStringList all{u"K1"_s, u"K2"_s, u"K3"_s, u"K4"_s, u"ECO-5"_s, u"K6"_s};
        QTest::newRow("empty query") << u""_s << Families{} << all << QStringList{};
        // The blank holds a space, a tab and an ideographic space, all of which count as no query.
        QTest::newRow("blank query") << u" \t\u3000"_s << Families{} << all << QStringList{};
        QTest::newRow("unaccented query, accented name")
            << u"eclairage"_s << Families{} << QStringList{u"K1"_s, u"K3"_s} << QStringList{};
        QTest::newRow("accented query, unaccented name")
            << u"Éclairage"_s << Families{} << QStringList{u"K1"_s, u"K3"_s} << QStringList{};
        // Accents fold for names in the rows above, yet an accented query does not find the code
        // ECO-5.
        QTest::newRow("accented query, unaccented code")
            << u"éco"_s << Families{} << QStringList{} << QStringList{};
        // ECO-5 is kept through its id, and its article ECO-A is then not highlighted.
        QTest::newRow("code match leaves its lines unexamined")
            << u"eco"_s << Families{} << QStringList{u"ECO-5"_s} << QStringList{};
        // Both words must be found, in any order; K2 holds J12 with quantity 0, so that line is
        // skipped and K2 drops out.
        QTest::newRow("two words in any order, a line of quantity 0 skipped")
            << u"12 joint"_s << Families{} << QStringList{u"K1"_s} << QStringList{u"J12"_s};
        QTest::newRow("trailing blank finds the word in names")
            << u"joint "_s << Families{} << QStringList{u"K1"_s} << QStringList{u"J12"_s};
        // With the blank, "k1" is taken only as a word in names, so the code K1 no longer matches.
        QTest::newRow("trailing blank keeps a code from matching")
            << u"k1 "_s << Families{} << QStringList{} << QStringList{};
        QTest::newRow("code without the blank")
            << u"k1"_s << Families{} << QStringList{u"K1"_s} << QStringList{};
        // P1 sits in two kits but appears only once among the highlights.
        QTest::newRow("article code, highlighted once over two kits")
            << u"p1"_s << Families{} << QStringList{u"K2"_s, u"ECO-5"_s} << QStringList{u"P1"_s};
        QTest::newRow("same article found in two kits")
            << u"led"_s << Families{} << QStringList{u"K1"_s, u"K3"_s} << QStringList{u"L1"_s};
        // The upper-case query ends in capital sigma, and it still finds the final sigma of
        // "οδός".
        QTest::newRow("final sigma") << u"ΟΔΟΣ"_s << Families{} << QStringList{u"K6"_s} << QStringList{};
        QTest::newRow("small sigma does not find final sigma")
            << u"σ"_s << Families{} << QStringList{} << QStringList{};
        // Family "Autres" selects K3, which has no family, as well as K4, whose family is the text
        // "Autres".
        QTest::newRow("Autres: no family and the text Autres")
            << u""_s << Families{u"Autres"_s} << QStringList{u"K3"_s, u"K4"_s} << QStringList{};
        QTest::newRow("the text Autres is no name")
            << u"autres"_s << Families{} << QStringList{} << QStringList{};
        // Kits of several families come back in catalogue order, not grouped by family.
        QTest::newRow("two families") << u""_s << Families{u"Éclairage"_s, u"Plomberie"_s}
                                      << QStringList{u"K1"_s, u"K2"_s, u"ECO-5"_s} << QStringList{};
        QTest::newRow("two families and a query") << u"tube"_s << Families{u"Éclairage"_s, u"Plomberie"_s}
                                                  << QStringList{u"K2"_s, u"ECO-5"_s} << QStringList{u"P1"_s};
        // A blank query with a family highlights the articles of the kept kits in kit order: L1
        // and E7 from K3, then X9 from K4.
        QTest::newRow("blank query with a family highlights every article of its kits")
            << u" "_s << Families{u"Autres"_s} << QStringList{u"K3"_s, u"K4"_s}
            << QStringList{u"L1"_s, u"E7"_s, u"X9"_s};
        QTest::newRow("family outside the list")
            << u""_s << Families{u"Chauffage"_s} << QStringList{} << QStringList{};
        // An unknown family beside a known one is ignored, and the result is the same as for
        // "Autres" alone.
        QTest::newRow("family outside the list beside one inside")
            << u""_s << Families{u"Chauffage"_s, u"Autres"_s} << QStringList{u"K3"_s, u"K4"_s}
            << QStringList{};
        // Every other kit matches "k" through its id or its name "Kit …", but the family test
        // removes them first, leaving only K6.
        QTest::newRow("family test before the code test")
            << u"k"_s << Families{u"Ελλάδα"_s} << QStringList{u"K6"_s} << QStringList{};
    }
    void filter() {
        QFETCH(QString, query);
        QFETCH(Families, families);
        QFETCH(QStringList, kits);
        QFETCH(QStringList, highlights);
        // A new catalogue per row, so no row sees kits left by another.
        const KitFilterResult result = filterKits(catalogue(), query, families);
        QCOMPARE(codes(result.kits()), kits);
        QCOMPARE(result.size(), kits.size());
        QCOMPARE(result.highlights(), highlights);
        // `highlights(1)` is expected to give at most the first highlight, or an empty list when
        // there is none.
        QCOMPARE(result.highlights(1), highlights.mid(0, 1));
        // Z is in no kit and must never be highlighted.
        for (const QString& code : {u"L1"_s, u"J12"_s, u"P1"_s, u"E7"_s, u"X9"_s, u"ECO-A"_s, u"Z"_s})
            QCOMPARE(result.isHighlighted(code), highlights.contains(code));
    }

    // One index serves every run: a run leaves nothing behind for the next.
    void runsOnOneIndexAreIndependent() {
        const KitList kits = catalogue();
        const KitSearchIndex index(kits);
        const KitFilterResult first = index.filter(u"led"_s, {});
        QCOMPARE(first.highlights(), QStringList{u"L1"_s});
        const KitFilterResult second = index.filter(u"tube"_s, {});
        QCOMPARE(second.highlights(), QStringList{u"P1"_s});
        QVERIFY(!second.isHighlighted(u"L1"_s));
        QVERIFY(first.isHighlighted(u"L1"_s));
        QCOMPARE(index.filter(u""_s, {}).kits(), kits);
        // An index built with no kits finds nothing even for a known family, and a default result
        // is empty with nothing highlighted.
        QCOMPARE(KitSearchIndex().filter(u"x"_s, {u"Autres"_s}).kits(), KitList{});
        QVERIFY(KitFilterResult().isEmpty());
        QVERIFY(!KitFilterResult().isHighlighted(u"L1"_s));
    }

    // The same article code under two names: each name is tested on its own.
    void articleUnderTwoNames() {
        // Both kits hold X1, one named "Vis" and one "Écrou"; only the second folds to "ecrou", so
        // only kit B is kept.
        const KitList kits{makeKit(u"A"_s, u"Kit a"_s, u"F"_s, {{u"X1"_s, u"Vis"_s, 1}}),
                           makeKit(u"B"_s, u"Kit b"_s, u"F"_s, {{u"X1"_s, u"Écrou"_s, 1}})};
        const KitFilterResult result = filterKits(kits, u"ecrou"_s, {});
        QCOMPARE(codes(result.kits()), QStringList{u"B"_s});
        QCOMPARE(result.highlights(), QStringList{u"X1"_s});
    }

    void familyMenu() {
        // Eight kits that mix numeric names, text names, "Autres", a null family and an empty
        // family, with "Plomberie" given twice.
        const KitList kits{
            makeKit(u"1"_s, u"a"_s, u"Plomberie"_s, {}), makeKit(u"2"_s, u"b"_s, QString(), {}),
            makeKit(u"3"_s, u"c"_s, u"12"_s, {}),        makeKit(u"4"_s, u"d"_s, u"Autres"_s, {}),
            makeKit(u"5"_s, u"e"_s, u"3"_s, {}),         makeKit(u"6"_s, u"f"_s, u""_s, {}),
            makeKit(u"7"_s, u"g"_s, u"Plomberie"_s, {}), makeKit(u"8"_s, u"h"_s, u"007"_s, {})};
        // Each name appears once; "3" comes before "12", and "Autres" appears once although it
        // comes from kit 4 and from kit 2's null family.
        QCOMPARE(familyMenuNames(kits),
                 (QStringList{u"3"_s, u"12"_s, u"Plomberie"_s, u"Autres"_s, u""_s, u"007"_s}));
        // A null family reads as "Autres", while an empty string stays an empty name.
        QCOMPARE(familyName(*kits[1]), u"Autres"_s);
        QCOMPARE(familyName(*kits[5]), u""_s);
        QVERIFY(familyMenuNames({}).isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestKitFilter)
#include "tst_kitfilter.moc"
