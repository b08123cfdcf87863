/*
 * Tests CodeMap, a map from text codes to values with its own listing order. Integer-like codes
 * list first by numeric value and the rest by insertion. A reassigned key keeps its place, while a
 * removed and reinserted one moves to the end of its group. Copies keep and then edit their own
 * order independently. Further tests check lookups as the map grows and shrinks across the size at
 * which its lookup changes, editing through iteration and operator[], and sortKeys, which returns
 * a reordered map sharing the source's values.
 */
#include "base/CodeMap.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestCodeMap : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A code is integer-like only as a canonical decimal up to 4294967294: no leading zero ("01",
    // "00", "007"), sign, blank, point, exponent or non-ASCII digit, not empty and not too large.
    // Such codes sort numerically, so "9" precedes "10". The others keep insertion order, so "K2"
    // stays before "b" and "01" comes last.
    void listingOrder_data() {
        QTest::addColumn<QStringList>("inserted");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("integer-like first") << QStringList{u"K2"_s, u"10"_s, u"b"_s, u"9"_s, u"01"_s}
                                            << QStringList{u"9"_s, u"10"_s, u"K2"_s, u"b"_s, u"01"_s};
        // 4294967294 is 2^32 - 2, the largest integer-like code, so it moves to the front.
        // 4294967295 is one past it and lists after K1 by insertion.
        QTest::newRow("2^32-2 is integer-like, 2^32-1 is not")
            << QStringList{u"K1"_s, u"4294967295"_s, u"4294967294"_s}
            << QStringList{u"4294967294"_s, u"K1"_s, u"4294967295"_s};
        QTest::newRow("not integer-like")
            << QStringList{u"00"_s, u"007"_s,         u"-1"_s,     u"+1"_s, u"1.0"_s, u"1e3"_s,
                           u" 1"_s, u"10000000000"_s, u"\uFF11"_s, u""_s,   u"0"_s}
            << QStringList{u"0"_s,   u"00"_s, u"007"_s,         u"-1"_s,     u"+1"_s, u"1.0"_s,
                           u"1e3"_s, u" 1"_s, u"10000000000"_s, u"\uFF11"_s, u""_s};
    }
    void listingOrder() {
        QFETCH(QStringList, inserted);
        QFETCH(QStringList, listed);
        CodeMap<int> map;
        for (const QString& k : inserted)
            map.insert(k, 1);
        QCOMPARE(map.keys(), listed);
        // The copy must show the same listing as its source.
        CodeMap<int> copy = map;
        QCOMPARE(copy.keys(), listed);
    }

    // Reassigning K2 changes only its value. Removing and reinserting it moves it after b, the
    // latest non-integer key. "9" removed and reinserted returns to the front, because
    // integer-like keys order by value, not by insertion time.
    void reassignRemoveReinsert() {
        CodeMap<int> map;
        for (const QString& k : {u"K2"_s, u"10"_s, u"b"_s, u"9"_s})
            map.insert(k, 1);
        map.insert(u"K2"_s, 5);
        QCOMPARE(map.keys(), (QStringList{u"9"_s, u"10"_s, u"K2"_s, u"b"_s}));
        QCOMPARE(map.value(u"K2"_s), 5);
        map.remove(u"K2"_s);
        map.insert(u"K2"_s, 6);
        QCOMPARE(map.keys(), (QStringList{u"9"_s, u"10"_s, u"b"_s, u"K2"_s}));
        map.remove(u"9"_s);
        map.insert(u"9"_s, 7);
        QCOMPARE(map.keys(), (QStringList{u"9"_s, u"10"_s, u"b"_s, u"K2"_s}));
    }

    // Small maps find keys by walking, large ones through an index: every key stays found while
    // a map grows past that size, shrinks below it and grows again.
    void findAcrossSizes() {
        CodeMap<int> map;
        QHash<QString, int> expected;
        // Each check compares size, every expected value through value() with -1 as the fallback,
        // and three absent codes, two of them shaped like real codes.
        auto check = [&](const char* step) {
            QVERIFY2(map.size() == expected.size(), step);
            for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
                QVERIFY2(map.contains(it.key()), qPrintable(it.key()));
                QCOMPARE(map.value(it.key(), -1), it.value());
            }
            for (const QString& absent : {u"absent"_s, u"999"_s, u"K-1"_s})
                QVERIFY2(!map.contains(absent), step);
        };
        // Every third number gives an integer-like code and the rest "K<n>" codes, so both groups
        // are crossed. Codes 100 to 129 never clash with codes 0 to 39.
        auto code = [](int i) { return i % 3 == 0 ? QString::number(i) : u"K%1"_s.arg(i); };
        for (int i = 0; i < 40; ++i) {
            map.insert(code(i), i);
            expected.insert(code(i), i);
            check("growing");
        }
        // 36 removals leave 4 entries (codes 36 to 39). The next 30 go in through operator[],
        // which has to create each missing entry before it is assigned.
        for (int i = 0; i < 36; ++i) {
            QVERIFY(map.remove(code(i)));
            expected.remove(code(i));
            check("shrinking");
        }
        for (int i = 100; i < 130; ++i) {
            map[code(i)] = i;
            expected.insert(code(i), i);
            check("growing again");
        }
        CodeMap<int> copy = map;
        QCOMPARE(copy.keys(), map.keys());
        QCOMPARE(copy.value(code(129)), 129);
    }

    // Edits after the copy stay on their own side. In map, the reinserted b moves to the end. In
    // copy, "1" goes to the front as integer-like below "3", and c goes to the end.
    void copiesKeepTheirOrder() {
        CodeMap<int> map;
        for (const QString& k : {u"b"_s, u"3"_s, u"a"_s})
            map.insert(k, 1);
        CodeMap<int> copy = map;
        map.remove(u"b"_s);
        map.insert(u"b"_s, 2);
        copy.insert(u"c"_s, 3);
        copy.insert(u"1"_s, 4);
        QCOMPARE(map.keys(), (QStringList{u"3"_s, u"a"_s, u"b"_s}));
        QCOMPARE(copy.keys(), (QStringList{u"1"_s, u"3"_s, u"b"_s, u"a"_s, u"c"_s}));
        QCOMPARE(copy.values(), (QList<int>{4, 1, 1, 1, 3}));

        CodeMap<int> rebuilt;
        // Iteration yields entries with key and value fields in listing order, so inserting them
        // afresh reproduces the same keys.
        for (const auto& e : copy)
            rebuilt.insert(e.key, e.value);
        QCOMPARE(rebuilt.keys(), copy.keys());
    }

    // operator[] creates "2" and returns the existing "x" for +=. A by-reference walk changes
    // e.value in place. A missing key gives nullptr from find and false from remove, and the size
    // stays at 2.
    void walkEditsInPlace() {
        CodeMap<int> map;
        map.insert(u"x"_s, 1);
        map[u"2"_s] = 5;
        map[u"x"_s] += 1;
        for (auto& e : map)
            e.value *= 10;
        QCOMPARE(map.keys(), (QStringList{u"2"_s, u"x"_s}));
        QCOMPARE(map.values(), (QList<int>{50, 20}));
        QVERIFY(map.find(u"y"_s) == nullptr);
        QVERIFY(!map.remove(u"y"_s));
        QCOMPARE(map.size(), 2);
    }

    // Integer-like codes come first by value, then the rest by character code, so capitals precede
    // small letters and é comes last.
    void sortKeysOrder() {
        CodeMap<int> map;
        for (const QString& k : {u"b"_s, u"10"_s, u"a"_s, u"9"_s, u"B"_s, u"é"_s, u"Z"_s})
            map.insert(k, 1);
        QCOMPARE(sortKeys(map).keys(),
                 (QStringList{u"9"_s, u"10"_s, u"B"_s, u"Z"_s, u"a"_s, u"b"_s, u"é"_s}));
    }

    // With shared_ptr values, both maps hold the same int, so sortKeys copies the pointers, not
    // the pointed-to records. The source map keeps its order b, a.
    void sortKeysSharesTheRecords() {
        CodeMap<std::shared_ptr<int>> map;
        map.insert(u"b"_s, std::make_shared<int>(1));
        map.insert(u"a"_s, std::make_shared<int>(2));
        const auto sorted = sortKeys(map);
        QCOMPARE(sorted.keys(), (QStringList{u"a"_s, u"b"_s}));
        QCOMPARE(sorted.value(u"a"_s).get(), map.value(u"a"_s).get());
        QCOMPARE(map.keys(), (QStringList{u"b"_s, u"a"_s}));
    }
};

QTEST_GUILESS_MAIN(TestCodeMap)
#include "tst_codemap.moc"
