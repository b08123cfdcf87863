/*
 * Checks CodeMap's key listing order and the plain text that numberText gives for doubles. A key
 * is integer-like when it is a plain decimal from 0 to 2^32 - 2, with no sign, leading zero,
 * space, point, exponent or non-ASCII digit. Such keys list first by value and all others in
 * insertion order, while sortKeys orders the others by character code, so upper case comes before
 * lower case and é comes after b.
 */
#include "ui/CodeMap.h"
#include "ui/NumberText.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

class TestCodeMap : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listingOrder_data() {
        QTest::addColumn<QStringList>("inserted");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("integer-like first") << QStringList{u"K2"_s, u"10"_s, u"b"_s, u"9"_s, u"01"_s}
                                            << QStringList{u"9"_s, u"10"_s, u"K2"_s, u"b"_s, u"01"_s};
        // 4294967294 is 2^32 - 2, the largest integer-like key; one more lists among the texts.
        QTest::newRow("2^32-2 is integer-like, 2^32-1 is not")
            << QStringList{u"K1"_s, u"4294967295"_s, u"4294967294"_s}
            << QStringList{u"4294967294"_s, u"K1"_s, u"4294967295"_s};
        QTest::newRow("not integer-like")
            << QStringList{u"00"_s, u"007"_s, u"-1"_s, u"+1"_s, u"1.0"_s, u"1e3"_s, u" 1"_s,
                           u"10000000000"_s, u"\uFF11"_s, u""_s, u"0"_s}
            << QStringList{u"0"_s, u"00"_s, u"007"_s, u"-1"_s, u"+1"_s, u"1.0"_s, u"1e3"_s, u" 1"_s,
                           u"10000000000"_s, u"\uFF11"_s, u""_s};
    }
    void listingOrder() {
        QFETCH(QStringList, inserted);
        QFETCH(QStringList, listed);
        CodeMap<int> map;
        for (const QString& k : inserted)
            map.insert(k, 1);
        QCOMPARE(map.keys(), listed);
        // A copy keeps the same order.
        CodeMap<int> copy = map;
        QCOMPARE(copy.keys(), listed);
    }

    void reassignRemoveReinsert() {
        CodeMap<int> map;
        for (const QString& k : {u"K2"_s, u"10"_s, u"b"_s, u"9"_s})
            map.insert(k, 1);
        // Inserting an existing key updates its value and keeps its place.
        map.insert(u"K2"_s, 5);
        QCOMPARE(map.keys(), (QStringList{u"9"_s, u"10"_s, u"K2"_s, u"b"_s}));
        QCOMPARE(map.value(u"K2"_s), 5);
        map.remove(u"K2"_s);
        // A text key that is removed and inserted again moves to the end.
        map.insert(u"K2"_s, 6);
        QCOMPARE(map.keys(), (QStringList{u"9"_s, u"10"_s, u"b"_s, u"K2"_s}));
        map.remove(u"9"_s);
        // An integer-like key returns to its place by value, whatever the insertion order.
        map.insert(u"9"_s, 7);
        QCOMPARE(map.keys(), (QStringList{u"9"_s, u"10"_s, u"b"_s, u"K2"_s}));
    }

    void sortKeysOrder() {
        CodeMap<int> map;
        for (const QString& k : {u"b"_s, u"10"_s, u"a"_s, u"9"_s, u"B"_s, u"\u00e9"_s, u"Z"_s})
            map.insert(k, 1);
        QCOMPARE(sortKeys(map).keys(),
                 (QStringList{u"9"_s, u"10"_s, u"B"_s, u"Z"_s, u"a"_s, u"b"_s, u"\u00e9"_s}));
    }

    void plainNumberText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 12.0 << u"12"_s;
        // Gives the shortest digits that read back as the same double, not a rounded 11.9.
        QTest::newRow("10*1.19") << 10 * 1.19 << u"11.899999999999999"_s;
        QTest::newRow("30*1.19") << 30 * 1.19 << u"35.699999999999996"_s;
        QTest::newRow("half") << 12.5 << u"12.5"_s;
        // Exponent form from 1e21 upward and below 1e-6, plain digits in between.
        QTest::newRow("1e21") << 1e21 << u"1e+21"_s;
        QTest::newRow("below 1e21") << 123456789012345680000.0 << u"123456789012345680000"_s;
        QTest::newRow("1e-7") << 1e-7 << u"1e-7"_s;
        QTest::newRow("1e-6") << 1e-6 << u"0.000001"_s;
        QTest::newRow("1.5e-7") << 1.5e-7 << u"1.5e-7"_s;
        QTest::newRow("negative") << -0.5 << u"-0.5"_s;
        // Negative zero prints as 0, with no sign.
        QTest::newRow("negative zero") << -0.0 << u"0"_s;
        QTest::newRow("NaN") << std::nan("") << u"NaN"_s;
        QTest::newRow("inf") << std::numeric_limits<double>::infinity() << u"Infinity"_s;
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << u"-Infinity"_s;
        QTest::newRow("max") << std::numeric_limits<double>::max() << u"1.7976931348623157e+308"_s;
        QTest::newRow("tiny") << 5e-324 << u"5e-324"_s;
    }
    void plainNumberText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(numberText(value), text);
    }
};

// A QCoreApplication is enough, since these tests create no widgets.
QTEST_GUILESS_MAIN(TestCodeMap)
#include "tst_codemap.moc"
