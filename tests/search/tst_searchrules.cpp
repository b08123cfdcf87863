/*
 * Unit tests that pin the search rules: how a query matches an item's code and name, how typed
 * quantity text becomes a number, which kit the quantitative search picks for each selected
 * article, and that pricedKits drops zero-priced kits before a search. Each *_data function fills
 * a table that QTest runs through the function of the same name, once per row. Two local helpers
 * build kits and selections whose article names follow one pattern, so both describe the same
 * articles.
 */
#include "search/Matching.h"
#include "search/QuantitativeSearch.h"
#include "search/Quantity.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The family is fixed to "F", so in these tests kits differ only by id, price and lines. Each pair
// of lines becomes a kit line keyed by its article code.
KitPtr makeKit(const QString& id, double price, QList<std::pair<QString, double>> lines) {
    auto kit = std::make_shared<Kit>();
    kit->id = id;
    kit->name = u"Kit "_s + id;
    kit->family = u"F"_s;
    kit->price = price;
    for (const auto& [code, qty] : lines)
        kit->items.insert(code, KitLine{Item{code, u"Article "_s + code, 1}, qty});
    return kit;
}

// Every selected article gets quantity 1, and its name is built the same way makeKit builds it.
Selection selectionOf(const QStringList& codes) {
    Selection s;
    for (const QString& c : codes)
        s.insert(c, KitLine{Item{c, u"Article "_s + c, 1}, 1});
    return s;
}

} // namespace

class TestSearchRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void matching_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        // The rows expect that an empty or blank-only query matches anything, and that the code is
        // searched case-insensitively for the query as a whole, inner and trailing blanks
        // included. The name is instead searched word by word, with any run of blanks splitting
        // words.
        QTest::newRow("empty query") << u""_s << u"A1"_s << u"Vis"_s << true;
        QTest::newRow("white space only") << u" \t\u00A0"_s << u"A1"_s << u"Vis"_s << true;
        QTest::newRow("code piece other case") << u"bc"_s << u"ABC12"_s << u"Vis"_s << true;
        QTest::newRow("blank inside needs blank in code") << u"a b"_s << u"a b1"_s << u"Zzz"_s << true;
        QTest::newRow("blank inside, code without blank") << u"a b"_s << u"ab1"_s << u"Zzz"_s << false;
        QTest::newRow("two words, two blanks") << u"vis  bois"_s << u"X"_s << u"Vis à bois"_s << true;
        QTest::newRow("two words, one missing") << u"vis  metal"_s << u"X"_s << u"Vis à bois"_s << false;
        QTest::newRow("leading blank, name") << u" bois"_s << u"X"_s << u"Vis à bois"_s << true;
        QTest::newRow("trailing blank keeps code from matching") << u"ab "_s << u"ab"_s << u"Zzz"_s << false;
        // Accents are folded in names only: "é" and "e" meet in a name, but "é" does not find the
        // code "E1".
        QTest::newRow("é matches e in name") << u"écrou"_s << u"X"_s << u"Ecrou M8"_s << true;
        QTest::newRow("é matches é in name") << u"ecrou"_s << u"X"_s << u"Écrou M8"_s << true;
        QTest::newRow("codes are not folded") << u"é"_s << u"E1"_s << u"Zzz"_s << false;
        QTest::newRow("code with é, query é") << u"é"_s << u"É1"_s << u"Zzz"_s << true;
        QTest::newRow("ideographic space splits") << u"vis\u3000bois"_s << u"X"_s << u"Vis à bois"_s << true;
        // A capital final sigma in the query is expected to reach ς in the name, while a plain σ
        // does not reach Σ.
        QTest::newRow("final capital sigma finds ς") << u"ΟΔΟΣ"_s << u"X"_s << u"οδος"_s << true;
        QTest::newRow("σ does not find a final capital sigma") << u"σ"_s << u"X"_s << u"ΟΔΟΣ"_s << false;
        QTest::newRow("final sigma in a code") << u"ος"_s << u"ΟΔΟΣ"_s << u"Zzz"_s << true;
    }
    void matching() {
        QFETCH(QString, query);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(bool, matches);
        QCOMPARE(matchesItem(query, Item{code, name, 1}), matches);
    }

    void quantityCommit_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<long long>("qty");
        // The rows expect that blanks, no-break space included, are skipped; reading stops at the
        // first non-digit, so "2,5" gives 2; text with no digits gives 1; and 0x or 0X reads hex.
        QTest::newRow("1 000") << u"1 000"_s << 1000LL;
        QTest::newRow("no-break space") << u"1\u00A0000"_s << 1000LL;
        QTest::newRow("2,5") << u"2,5"_s << 2LL;
        QTest::newRow("12abc") << u"12abc"_s << 12LL;
        QTest::newRow("abc") << u"abc"_s << 1LL;
        QTest::newRow("empty") << u""_s << 1LL;
        QTest::newRow("-3") << u"-3"_s << -3LL;
        QTest::newRow("+4") << u"+4"_s << 4LL;
        QTest::newRow("0") << u"0"_s << 0LL;
        QTest::newRow("0x1A") << u"0x1A"_s << 26LL;
        QTest::newRow("0X1a") << u"0X1a"_s << 26LL;
        QTest::newRow("-0x10") << u"-0x10"_s << -16LL;
        QTest::newRow("0x without digits") << u"0xg"_s << 1LL;
        QTest::newRow("sign alone") << u"-"_s << 1LL;
        QTest::newRow("a million and one") << u"1000001"_s << 1000001LL;
        QTest::newRow("the bound") << u"2147483647"_s << 2147483647LL;
        // The clamp is symmetric, so -2147483648 gives -2147483647 and not the int minimum. Much
        // longer overflows are expected to give ±kMaxQuantity.
        QTest::newRow("just above the bound") << u"2147483648"_s << 2147483647LL;
        QTest::newRow("just below the bound") << u"-2147483648"_s << -2147483647LL;
        QTest::newRow("hex bound") << u"0x7FFFFFFF"_s << 2147483647LL;
        QTest::newRow("hex above the bound") << u"0x80000000"_s << 2147483647LL;
        QTest::newRow("above the bound") << u"99999999999999999999999999"_s << kMaxQuantity;
        QTest::newRow("below the bound") << u"-99999999999999999999999999"_s << -kMaxQuantity;
        QTest::newRow("long hex") << u"0xffffffffffffffffffffffff"_s << kMaxQuantity;
        // A full-width digit is not read as a digit, so the text counts as unreadable and gives 1.
        QTest::newRow("full-width digits read nothing") << u"\uFF11"_s << 1LL;
    }
    void quantityCommit() {
        QFETCH(QString, text);
        QFETCH(long long, qty);
        QCOMPARE(parseQuantity(text), qty);
    }

    void quantitativeTies_data() {
        QTest::addColumn<KitList>("kits");
        QTest::addColumn<QString>("expected"); // kit chosen for article "a", or empty for none
        // The ranking these rows pin: more units of the article first, then the lower price, then
        // the earlier kit in the list. A line of quantity 0 still counts as holding the article,
        // and a negative quantity ranks below it.
        QTest::newRow("equal qty: lower price wins")
            << KitList{makeKit(u"K1"_s, 20, {{u"a"_s, 4}}), makeKit(u"K2"_s, 10, {{u"a"_s, 4}})} << u"K2"_s;
        QTest::newRow("equal qty and price: first in order")
            << KitList{makeKit(u"K1"_s, 10, {{u"a"_s, 4}}), makeKit(u"K2"_s, 10, {{u"a"_s, 4}})} << u"K1"_s;
        QTest::newRow("more units beat price")
            << KitList{makeKit(u"K1"_s, 10, {{u"a"_s, 4}}), makeKit(u"K2"_s, 99, {{u"a"_s, 5}})} << u"K2"_s;
        QTest::newRow("only line of qty 0")
            << KitList{makeKit(u"K1"_s, 10, {{u"b"_s, 3}}), makeKit(u"K2"_s, 10, {{u"a"_s, 0}})} << u"K2"_s;
        QTest::newRow("negative loses to later 0")
            << KitList{makeKit(u"K1"_s, 1, {{u"a"_s, -2}}), makeKit(u"K2"_s, 10, {{u"a"_s, 0}})} << u"K2"_s;
        QTest::newRow("no kit holds it") << KitList{makeKit(u"K1"_s, 10, {{u"b"_s, 3}})} << QString();
    }
    void quantitativeTies() {
        QFETCH(KitList, kits);
        QFETCH(QString, expected);
        // The selection holds only "a", so the map can have at most one key.
        const BestKitMap best = quantitativeSearch(selectionOf({u"a"_s}), kits);
        if (expected.isEmpty()) {
            QVERIFY(best.isEmpty());
            return;
        }
        QCOMPARE(best.size(), 1);
        QCOMPARE(best.find(u"a"_s)->kit->id, expected);
    }

    void zeroPricedKitsAreIgnored() {
        const KitList kits{makeKit(u"K0"_s, 0, {{u"a"_s, 50}}), makeKit(u"K1"_s, 10, {{u"a"_s, 1}}),
                           makeKit(u"K2"_s, 0, {{u"b"_s, 1}})};
        // Without this filter K0, with 50 units, would beat K1. Article "b" is held only by the
        // zero-priced K2, so it drops out of the result.
        const KitList priced = pricedKits(kits);
        QCOMPARE(priced.size(), 1);
        const BestKitMap best = quantitativeSearch(selectionOf({u"b"_s, u"a"_s}), priced);
        QCOMPARE(best.keys(), QStringList{u"a"_s});
        QCOMPARE(best.find(u"a"_s)->kit->id, u"K1"_s);
    }

    void bestKitMapFollowsSelectionOrder() {
        const KitList kits{makeKit(u"K1"_s, 10, {{u"A7"_s, 1}, {u"12"_s, 1}})};
        const BestKitMap best = quantitativeSearch(selectionOf({u"A7"_s, u"12"_s}), kits);
        // selectionOf got "A7" first, yet the keys are expected as "12" then "A7". The single kit
        // holding both articles must be chosen for each.
        QCOMPARE(best.keys(), (QStringList{u"12"_s, u"A7"_s}));
        QCOMPARE(best.find(u"12"_s)->kit, best.find(u"A7"_s)->kit);
    }
};

// TestSearchRules is declared in this .cpp, so the moc output for its Q_OBJECT is included right
// after this line.
QTEST_GUILESS_MAIN(TestSearchRules)
#include "tst_searchrules.moc"
