/*
 * Checks StableSortProxy directly on a one-column QStandardItemModel wrapped by Column, which
 * appends rows whose display text names them and whose SortRole holds the sort value. shown()
 * reads the proxy's rows back as their names, so each test compares orders as lists of names. In
 * the model tests, a QAbstractItemModelTester watches the proxy and fails the test on any
 * inconsistent signal or index. The tests cover ordering across mixed value types, re-sorting
 * after source rows or values change, the row filter, and the static compareValues, which must
 * agree with the sort.
 */
#include "ui/gui/SortableTableView.h"

#include <QAbstractItemModelTester>
#include <QStandardItemModel>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// One column whose rows sort by SortRole; each row's text names it.
struct Column {
    // Declared before proxy, so it is destroyed after the proxy that reads it.
    QStandardItemModel model;
    StableSortProxy proxy;
    Column() { proxy.setSourceModel(&model); }

    // Appends at the end of the source, so the source order is the call order, which ties then
    // keep.
    void add(const QString& name, const QVariant& value) {
        auto* item = new QStandardItem(name);
        item->setData(value, SortRole);
        model.appendRow(item);
    }
    QStringList shown() const {
        QStringList out;
        for (int r = 0; r < proxy.rowCount(); ++r)
            out.append(proxy.index(r, 0).data().toString());
        return out;
    }
    // Looks up by display text, so names must be unique; an unknown name gives nullptr.
    QStandardItem* item(const QString& name) const { return model.findItems(name).value(0); }
};

} // namespace

class TestSortProxy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Numbers by value, then not-a-number, then texts by the collation; equal values keep the
    // source order in both directions.
    void order_data() {
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::addColumn<QStringList>("shown");
        // 2a and 2b share the value 2.0 and keep source order, 2a first, in both directions; the
        // int 10 and the double 2.0 sort together as numbers.
        QTest::newRow("ascending") << Qt::AscendingOrder
                                   << QStringList{u"-1"_s,   u"2a"_s,    u"2b"_s,  u"10"_s, u"nan"_s,
                                                  u"côte"_s, u"coter"_s, u"K10"_s, u"K9"_s};
        // Descending is the exact reverse of ascending except for that tie.
        QTest::newRow("descending") << Qt::DescendingOrder
                                    << QStringList{u"K9"_s, u"K10"_s, u"coter"_s, u"côte"_s, u"nan"_s,
                                                   u"10"_s, u"2a"_s,  u"2b"_s,    u"-1"_s};
    }
    void order() {
        QFETCH(Qt::SortOrder, order);
        QFETCH(QStringList, shown);
        Column c;
        QAbstractItemModelTester tester(&c.proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The source order is scrambled so that no expected list matches it.
        c.add(u"K9"_s, u"K9"_s);
        c.add(u"10"_s, 10);
        c.add(u"coter"_s, u"coter"_s);
        c.add(u"2a"_s, 2.0);
        // std::nan gives a quiet NaN, which sorts after every number and before every text.
        c.add(u"nan"_s, std::nan(""));
        c.add(u"K10"_s, u"K10"_s);
        c.add(u"-1"_s, -1);
        c.add(u"côte"_s, u"côte"_s);
        c.add(u"2b"_s, 2.0);
        c.proxy.sort(0, order);
        QCOMPARE(c.shown(), shown);
    }

    // The values read for a sort are read again once the rows change, before they sort again.
    void followsChangedRows() {
        Column c;
        QAbstractItemModelTester tester(&c.proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (const auto& [name, value] : {std::pair{u"a"_s, 3}, {u"b"_s, 1}, {u"c"_s, 2}})
            c.add(name, value);
        c.proxy.sort(0, Qt::AscendingOrder);
        // a=3, b=1, c=2 gives b, c, a.
        QCOMPARE(c.shown(), (QStringList{u"b"_s, u"c"_s, u"a"_s}));

        c.item(u"a"_s)->setData(0, SortRole);
        QCOMPARE(c.shown(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
        // c's text now sorts after the numbers 0 and 1, and c was already last.
        c.item(u"c"_s)->setData(u"texte"_s, SortRole);
        QCOMPARE(c.shown(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
        c.item(u"b"_s)->setData(u"autre"_s, SortRole);
        QCOMPARE(c.shown(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
        // Texts by collation: autre (b), texte (c), zzz (a).
        c.item(u"a"_s)->setData(u"zzz"_s, SortRole);
        QCOMPARE(c.shown(), (QStringList{u"b"_s, u"c"_s, u"a"_s}));
        // A change of look only keeps the order.
        c.item(u"a"_s)->setData(QBrush(Qt::green), Qt::BackgroundRole);
        QCOMPARE(c.shown(), (QStringList{u"b"_s, u"c"_s, u"a"_s}));

        // d is inserted with no SortRole and given one just after; with m, it falls between autre
        // and texte.
        c.model.insertRow(0, new QStandardItem(u"d"_s));
        c.item(u"d"_s)->setData(u"m"_s, SortRole);
        QCOMPARE(c.shown(), (QStringList{u"b"_s, u"d"_s, u"c"_s, u"a"_s}));
        c.add(u"e"_s, -5);
        QCOMPARE(c.shown(), (QStringList{u"e"_s, u"b"_s, u"d"_s, u"c"_s, u"a"_s}));
        // The source order is now a, b, c, e; e's new text zzzz sorts after zzz.
        c.model.removeRow(0); // d
        c.item(u"e"_s)->setData(u"zzzz"_s, SortRole);
        QCOMPARE(c.shown(), (QStringList{u"b"_s, u"c"_s, u"a"_s, u"e"_s}));

        // Another column's values, and a source replaced.
        c.model.setColumnCount(2);
        // Column 1 gets 10, 9, 8, 7 for a, b, c, e; with no SortRole, the resulting order is that
        // of their display texts.
        for (int r = 0; r < c.model.rowCount(); ++r)
            c.model.setItem(r, 1, new QStandardItem(QString::number(10 - r)));
        c.proxy.sort(1, Qt::AscendingOrder); // texts, digits one at a time: 10, 7, 8, 9
        QCOMPARE(c.shown(), (QStringList{u"a"_s, u"e"_s, u"c"_s, u"b"_s}));
        QStandardItemModel other;
        other.appendRow(new QStandardItem(u"y"_s));
        other.appendRow(new QStandardItem(u"x"_s));
        // After the switch, no value read from the old source may affect the order.
        c.proxy.setSourceModel(&other);
        c.proxy.sort(0, Qt::AscendingOrder);
        QCOMPARE(c.shown(), (QStringList{u"x"_s, u"y"_s}));
    }

    // A row filter shows the rows it names in the sort's order, and every row again once the
    // source rows change under it.
    void rowFilter() {
        Column c;
        QAbstractItemModelTester tester(&c.proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (const auto& [name, value] : {std::pair{u"a"_s, 3}, {u"b"_s, 1}, {u"c"_s, 2}, {u"d"_s, 1}})
            c.add(name, value);
        c.proxy.setRowFilter({0, 2, 3, 7, -1}); // numbers past the rows are ignored
        QVERIFY(c.proxy.hasRowFilter());
        // Filtered rows keep source order until a sort is set.
        QCOMPARE(c.shown(), (QStringList{u"a"_s, u"c"_s, u"d"_s}));
        c.proxy.sort(0, Qt::AscendingOrder);
        // Values 1, 2, 3 for d, c, a.
        QCOMPARE(c.shown(), (QStringList{u"d"_s, u"c"_s, u"a"_s}));
        c.proxy.setRowFilter({0, 1, 3});
        // b and d both hold 1, so source order puts b first.
        QCOMPARE(c.shown(), (QStringList{u"b"_s, u"d"_s, u"a"_s}));
        c.proxy.sort(0, Qt::DescendingOrder);
        // Descending reverses the values, but b still comes before d.
        QCOMPARE(c.shown(), (QStringList{u"a"_s, u"b"_s, u"d"_s}));
        c.proxy.setRowFilter({});
        // An empty filter shows no row; only clearRowFilter shows every row again.
        QVERIFY(c.shown().isEmpty());
        c.proxy.clearRowFilter();
        QCOMPARE(c.shown(), (QStringList{u"a"_s, u"c"_s, u"b"_s, u"d"_s}));

        // A value changed under the filter sorts anew; a row added or removed shows them all.
        c.proxy.setRowFilter({0, 1});
        c.item(u"b"_s)->setData(5, SortRole);
        QCOMPARE(c.shown(), (QStringList{u"b"_s, u"a"_s}));
        c.item(u"c"_s)->setData(9, SortRole);
        // c is outside the filter, so its change shows nothing new.
        QCOMPARE(c.shown(), (QStringList{u"b"_s, u"a"_s}));
        // Adding a row drops the filter, so all five show in descending order: c 9, b 5, e 4, a 3,
        // d 1.
        c.add(u"e"_s, 4);
        QVERIFY(!c.proxy.hasRowFilter());
        QCOMPARE(c.shown(), (QStringList{u"c"_s, u"b"_s, u"e"_s, u"a"_s, u"d"_s}));
        c.proxy.setRowFilter({4});
        // Removing a row, here a, drops the filter as well.
        c.model.removeRow(0);
        QCOMPARE(c.shown(), (QStringList{u"c"_s, u"b"_s, u"e"_s, u"d"_s}));
        c.proxy.setRowFilter({0});
        // clear() drops it too, and the next row added shows alone.
        c.model.clear();
        QVERIFY(!c.proxy.hasRowFilter());
        c.add(u"f"_s, 1);
        QCOMPARE(c.shown(), QStringList{u"f"_s});
    }

    void compareValuesAgreesWithTheSort() {
        QVERIFY(StableSortProxy::compareValues(1, 2) < 0);
        // NaN ranks above even 1e300 but below any text.
        QVERIFY(StableSortProxy::compareValues(std::nan(""), 1e300) > 0);
        QVERIFY(StableSortProxy::compareValues(std::nan(""), u"a"_s) < 0);
        QCOMPARE(StableSortProxy::compareValues(std::nan(""), std::nan("")), 0);
        QVERIFY(StableSortProxy::compareValues(u"K10"_s, u"K9"_s) < 0);
        QVERIFY(StableSortProxy::compareValues(u"côte"_s, u"coter"_s) < 0);
        QCOMPARE(StableSortProxy::compareValues(u"a"_s, u"a"_s), 0);
        // A null QVariant compares equal to an empty string.
        QCOMPARE(StableSortProxy::compareValues(QVariant(), u""_s), 0);
    }
};

// Runs each private slot, with its _data rows, under a QApplication.
QTEST_MAIN(TestSortProxy)
#include "tst_sortproxy.moc"
