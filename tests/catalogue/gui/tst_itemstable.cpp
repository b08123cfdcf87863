/*
 * Widget tests for `ItemsTable`, its `ItemsTableModel` and its sortable view and header. Rows go
 * in with `setRows`. An optional `Selection` set with `setQuery` adds a fourth "Cmdée" column, and
 * `clearQuery` or `nullopt` removes it. Every read goes through `view()->model()`, the proxy the
 * table shows, so results reflect the sort rather than the order given. The slots cover model
 * consistency under `QAbstractItemModelTester`, the title count, column titles and widths,
 * quantity formatting and wrapping, the three-step sort cycle by mouse and keyboard, sort
 * stability and collation, row highlighting, the capped body height, painting only the visible
 * rows, and `PriceCell`.
 */
#include "catalogue/gui/ItemsTable.h"
#include "tests/ui/gui/TableChecks.h"
#include "ui/gui/PriceCell.h"
#include "ui/gui/Theme.h"

#include "tests/ui/gui/WidgetTestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Builds a kit line whose item carries 1.0 as its third field; only code, name and quantity matter
// to these tests.
KitLine line(const QString& id, const QString& name, double qty) {
    return KitLine{Item{id, name, 1.0}, qty};
}

// The codes in the order the table shows them.
QStringList shownCodes(const ItemsTable& table) {
    QStringList out;
    // Reads the view's model, not the source, so the list follows the current sort.
    const auto* proxy = table.view()->model();
    for (int r = 0; r < proxy->rowCount(); ++r)
        out << proxy->index(r, 0).data().toString();
    return out;
}

// Same as `shownCodes` for any column, as the view shows it.
QStringList shownColumn(const ItemsTable& table, int column) {
    QStringList out;
    const auto* proxy = table.view()->model();
    for (int r = 0; r < proxy->rowCount(); ++r)
        out << proxy->index(r, column).data().toString();
    return out;
}

void clickTitle(const ItemsTable& table, int section) {
    QHeaderView* header = table.view()->horizontalHeader();
    // Clicks the middle of the section in viewport coordinates; `sectionViewportPosition` already
    // subtracts any horizontal scroll.
    const QPoint centre(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
}

// Counts the cells painted, to see that only the rows in view are drawn.
class CountingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Mutable because `paint` is const; a set, so a row painted more than once counts once.
    mutable QSet<int> rows;
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        rows.insert(i.row());
        QStyledItemDelegate::paint(p, o, i);
    }
};

// Codes are out of order and the quantities are 2, 1, 2, 1, giving ties for the stability tests.
const QList<KitLine> fourRows = {line(u"K2"_s, u"Vis"_s, 2), line(u"A1"_s, u"Écrou"_s, 1),
                                 line(u"B7"_s, u"Rondelle"_s, 2), line(u"C3"_s, u"Joint"_s, 1)};

} // namespace

class TestItemsTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Applied once before every slot, so the stated widths and heights hold in each test.
    void initTestCase() { applyStyleSheet(); }

    // Drives the model through row changes, a column added by an empty query, a highlight, a
    // non-empty query and its removal, then does the same through the proxy with a sort active.
    void modelPassesTheTester() {
        ItemsTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(fourRows);
        model.setQuery(Selection{});
        model.setRowHighlight([](const KitLine&, int i) { return i == 1; });
        Selection query;
        query.insert(u"A1"_s, line(u"A1"_s, u"x"_s, 3));
        model.setQuery(query);
        // `nullopt` takes the ordered column away again, unlike the empty `Selection` above, which
        // adds it.
        model.setQuery(std::nullopt);
        model.setRows({});

        ItemsTable table;
        QAbstractItemModelTester proxyTester(table.view()->model(),
                                             QAbstractItemModelTester::FailureReportingMode::QtTest);
        table.setRows(fourRows);
        table.setQuery(query);
        // Sorting by quantity before rows shrink makes the proxy re-sort under the tester.
        table.view()->sortHeader()->setSort(2, Qt::DescendingOrder);
        table.setRows(fourRows.mid(1));
        table.clearQuery();
    }

    void emptyTable() {
        ItemsTable table;
        table.resize(600, 300);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QCOMPARE(table.titleLabel()->text(), u"0 article(s)"_s);
        QVERIFY(table.view()->isEmptyStateShown());
        QCOMPARE(SortableTableView::emptyText(), u"Aucune donnée"_s);
        // With no rows the body keeps a fixed empty height, and the "Aucune donnée" state is
        // shown.
        QCOMPARE(table.view()->bodyHeight(), SortableTableView::EmptyBodyHeight);
        saveScreenshot(table, u"itemstable-empty.png"_s);

        table.setRows(fourRows);
        QCOMPARE(table.titleLabel()->text(), u"4 article(s)"_s);
        QVERIFY(!table.view()->isEmptyStateShown());
        table.setRows(QList<KitLine>{});
        QCOMPARE(table.titleLabel()->text(), u"0 article(s)"_s);
    }

    void titleCountsEveryRowWithoutGrouping() {
        QList<KitLine> rows;
        for (int i = 0; i < 1234; ++i)
            rows << line(QString::number(i), u"n"_s, 1);
        ItemsTable table;
        table.setRows(rows);
        // The title shows the count without the group blank that quantities get, so 1234 stays
        // "1234".
        QCOMPARE(table.titleLabel()->text(), u"1234 article(s)"_s);
    }

    void columns_data() {
        QTest::addColumn<bool>("withQuery");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("no query") << false << QStringList{u"Code"_s, u"Désignation"_s, u"Qté"_s};
        // Even an empty selection adds the ordered column.
        QTest::newRow("empty query") << true
                                     << QStringList{u"Code"_s, u"Désignation"_s, u"Qté"_s, u"Cmdée"_s};
    }
    void columns() {
        QFETCH(bool, withQuery);
        QFETCH(QStringList, titles);
        ItemsTable table;
        table.setRows(fourRows);
        if (withQuery)
            table.setQuery(Selection{});
        table.resize(700, 400);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        const QAbstractItemModel* model = table.view()->model();
        QStringList shown;
        for (int c = 0; c < model->columnCount(); ++c)
            shown << model->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(shown, titles);
        QHeaderView* header = table.view()->horizontalHeader();
        QCOMPARE(header->sectionSize(0), 138);
        QCOMPARE(header->sectionSize(2), 64);
        int fixed = 138 + 64;
        if (withQuery) {
            QCOMPARE(header->sectionSize(3), 64);
            fixed += 64;
        }
        // Code and quantity columns are fixed at 138 and 64 px, and the name takes the rest: a
        // viewport W px wide leaves W − 202 for the name, or W − 266 with the ordered column.
        QCOMPARE(header->sectionSize(1), table.view()->viewport()->width() - fixed);
        // Amounts right, texts left.
        QCOMPARE(model->index(0, 2).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
                 int(Qt::AlignRight));
        QCOMPARE(model->index(0, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
                 int(Qt::AlignLeft));
        // The whole name in the tooltip.
        QCOMPARE(model->index(1, 1).data(Qt::ToolTipRole).toString(), u"Écrou"_s);
    }

    void quantities_data() {
        QTest::addColumn<double>("qty");
        QTest::addColumn<QString>("text");
        // Quantities are grouped with a blank, rounded half up to whole numbers, and zero shows as
        // "0".
        QTest::newRow("grouped") << 1200.0 << u"1 200"_s;
        QTest::newRow("rounded half up") << 2.5 << u"3"_s;
        QTest::newRow("zero") << 0.0 << u"0"_s;
    }
    void quantities() {
        QFETCH(double, qty);
        QFETCH(QString, text);
        ItemsTable table;
        Selection query;
        // The selection holds the same quantity, so the ordered column must format like "Qté".
        query.insert(u"A"_s, line(u"A"_s, u"a"_s, qty));
        table.setRows(QList<KitLine>{line(u"A"_s, u"a"_s, qty)});
        table.setQuery(query);
        QCOMPARE(table.view()->model()->index(0, 2).data().toString(), text);
        QCOMPARE(table.view()->model()->index(0, 3).data().toString(), text);
    }

    // A quantity too wide for its 64 px column wraps at its group blanks rather than losing
    // digits; the columns keep their stated widths.
    void wideAmountsShowWhole() {
        Selection query;
        query.insert(u"A1"_s, line(u"A1"_s, u"Écrou"_s, 1000000));
        ItemsTable table;
        // 120000000 is too wide for 64 px, so that cell wraps, while row 1 keeps the standard
        // height: heights are set per row.
        table.setRows(QList<KitLine>{line(u"A1"_s, u"Écrou"_s, 120000000), line(u"B2"_s, u"Vis"_s, 2)});
        table.setQuery(query);
        table.setRowHighlight([](const KitLine& row, int) { return row.item.id == u"A1"_s; });
        table.resize(600, 300);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        SortableTableView* view = table.view();
        QCOMPARE(tablechecks::sectionWidths(view),
                 (QList<int>{138, view->viewport()->width() - 138 - 64 - 64, 64, 64}));
        QCOMPARE(tablechecks::hiddenTexts(view), QStringList());
        QVERIFY(view->cellLines(view->model()->index(0, ItemsTableModel::QtyColumn)) > 1);
        QCOMPARE(view->rowHeight(1), SortableTableView::RowHeight);
        // Short amounts again: one line.
        table.setRows(QList<KitLine>{line(u"B2"_s, u"Vis"_s, 2)});
        QCOMPARE(view->rowHeight(0), SortableTableView::RowHeight);
        QCOMPARE(view->columnWidth(ItemsTableModel::QtyColumn), 64);
    }

    void sortCycle() {
        ItemsTable table;
        table.setRows(fourRows);
        table.resize(600, 400);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        SortHeader* header = table.view()->sortHeader();
        const QStringList source{u"K2"_s, u"A1"_s, u"B7"_s, u"C3"_s};
        // Before any click the rows follow the order given, and the tooltip names the next step.
        QCOMPARE(shownCodes(table), source);
        QCOMPARE(header->sortToolTip(0), u"Trier par ordre croissant"_s);

        // Each click on a title steps ascending, then descending, then no sort; sort section -1
        // brings back the order given.
        clickTitle(table, 0);
        QCOMPARE(shownCodes(table), (QStringList{u"A1"_s, u"B7"_s, u"C3"_s, u"K2"_s}));
        QCOMPARE(header->sortToolTip(0), u"Trier par ordre décroissant"_s);
        QCOMPARE(header->sortToolTip(1), u"Trier par ordre croissant"_s);

        clickTitle(table, 0);
        QCOMPARE(shownCodes(table), (QStringList{u"K2"_s, u"C3"_s, u"B7"_s, u"A1"_s}));
        QCOMPARE(header->sortToolTip(0), u"Annuler le tri"_s);

        clickTitle(table, 0);
        QCOMPARE(shownCodes(table), source);
        QCOMPARE(header->sortSection(), -1);
        QCOMPARE(header->sortToolTip(0), u"Trier par ordre croissant"_s);

        // One column at a time: sorting the names drops the sort of the codes.
        clickTitle(table, 0);
        clickTitle(table, 1);
        QCOMPARE(header->sortSection(), 1);
        QCOMPARE(header->sortOrder(), Qt::AscendingOrder);
        QCOMPARE(shownColumn(table, 1), (QStringList{u"Écrou"_s, u"Joint"_s, u"Rondelle"_s, u"Vis"_s}));
        QCOMPARE(header->sortToolTip(0), u"Trier par ordre croissant"_s);
        // The rows given are never touched.
        QCOMPARE(table.model()->rows(), fourRows);
    }

    void enterOnFocusedTitleSorts() {
        QWidget window;
        auto* before = new QLineEdit(&window);
        auto* table = new ItemsTable(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(table);
        table->setRows(fourRows);
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SortHeader* header = table->view()->sortHeader();
        // Focus enters the header on the first title; Tab then moves one title at a time.
        header->setFocus(Qt::TabFocusReason);
        QCOMPARE(header->focusedSection(), 0);
        QTest::keyClick(header, Qt::Key_Tab);
        QTest::keyClick(header, Qt::Key_Tab);
        QCOMPARE(header->focusedSection(), 2);
        // Return and Enter both step the same cycle as a mouse click: ascending, descending, none.
        QTest::keyClick(header, Qt::Key_Return);
        QCOMPARE(header->sortSection(), 2);
        QCOMPARE(header->sortOrder(), Qt::AscendingOrder);
        QTest::keyClick(header, Qt::Key_Enter);
        QCOMPARE(header->sortOrder(), Qt::DescendingOrder);
        QTest::keyClick(header, Qt::Key_Return);
        QCOMPARE(header->sortSection(), -1);
        // Other keys on a title leave the rows alone: no cell is marked.
        for (Qt::Key key : {Qt::Key_V, Qt::Key_Down, Qt::Key_End, Qt::Key_Space})
            QTest::keyClick(header, key);
        QVERIFY(!table->view()->selectionModel()->hasSelection());
        QCOMPARE(header->focusedSection(), 2);
        // Past the last title the focus leaves the header.
        QTest::keyClick(header, Qt::Key_Tab);
        QVERIFY(!header->hasFocus());
    }

    void stableInBothDirections_data() {
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::addColumn<QStringList>("codes");
        // Quantity 1 rows A1 and C3, and quantity 2 rows K2 and B7, keep their given order within
        // each tie in both directions rather than being reversed.
        QTest::newRow("ascending") << Qt::AscendingOrder << QStringList{u"A1"_s, u"C3"_s, u"K2"_s, u"B7"_s};
        QTest::newRow("descending") << Qt::DescendingOrder << QStringList{u"K2"_s, u"B7"_s, u"A1"_s, u"C3"_s};
    }
    void stableInBothDirections() {
        QFETCH(Qt::SortOrder, order);
        QFETCH(QStringList, codes);
        ItemsTable table;
        table.setRows(fourRows);
        table.view()->sortHeader()->setSort(ItemsTableModel::QtyColumn, order);
        QCOMPARE(shownCodes(table), codes);
        // Rows that change keep the sort, and equal rows still keep their given order.
        QList<KitLine> changed = fourRows;
        changed.append(line(u"Z9"_s, u"z"_s, 1));
        changed.prepend(line(u"Y8"_s, u"y"_s, 2));
        table.setRows(changed);
        QStringList expected = codes;
        if (order == Qt::AscendingOrder) {
            expected.insert(2, u"Z9"_s);
            expected.insert(3, u"Y8"_s);
        } else {
            expected.prepend(u"Y8"_s);
            expected.append(u"Z9"_s);
        }
        QCOMPARE(shownCodes(table), expected);
    }

    void orderedColumnCountsAbsentAsZero() {
        Selection query;
        query.insert(u"A1"_s, line(u"A1"_s, u"Écrou"_s, 5));
        query.insert(u"C3"_s, line(u"C3"_s, u"Joint"_s, 1));
        ItemsTable table;
        table.setRows(fourRows);
        table.setQuery(query);
        // Codes missing from the selection read as 0: K2 0, A1 5, B7 0, C3 1.
        QCOMPARE(shownColumn(table, 3), (QStringList{u"0"_s, u"5"_s, u"0"_s, u"1"_s}));
        table.view()->sortHeader()->setSort(ItemsTableModel::OrderedColumn, Qt::AscendingOrder);
        // Sorting the ordered column treats those zeros as numbers, so K2 and B7 tie at 0 in their
        // given order, then C3 at 1, then A1 at 5.
        QCOMPARE(shownCodes(table), (QStringList{u"K2"_s, u"B7"_s, u"C3"_s, u"A1"_s}));
        // Taking the column away drops its sort.
        table.clearQuery();
        QCOMPARE(table.view()->model()->columnCount(), 3);
        QCOMPARE(table.view()->sortHeader()->sortSection(), -1);
        QCOMPARE(shownCodes(table), (QStringList{u"K2"_s, u"A1"_s, u"B7"_s, u"C3"_s}));
    }

    void missingCodesAndNamesSort() {
        ItemsTable table;
        table.setRows(
            QList<KitLine>{line(u"B"_s, QString(), 1), line(QString(), u"n"_s, 1), line(u"A"_s, u""_s, 1)});
        table.view()->sortHeader()->setSort(0, Qt::AscendingOrder);
        // The null code sorts first when ascending.
        QCOMPARE(shownCodes(table), (QStringList{QString(), u"A"_s, u"B"_s}));
        table.view()->sortHeader()->setSort(1, Qt::DescendingOrder);
        // Descending by name, "n" leads; the null name of B and the empty name of A tie at the end
        // and keep their given order.
        QCOMPARE(shownCodes(table), (QStringList{QString(), u"B"_s, u"A"_s}));
    }

    void textSortUsesTheCollation() {
        ItemsTable table;
        table.setRows(QList<KitLine>{line(u"K9"_s, u"b"_s, 1), line(u"K10"_s, u"B"_s, 1),
                                     line(u"k1"_s, u"é"_s, 1), line(u"K1"_s, u"f"_s, 1)});
        table.view()->sortHeader()->setSort(0, Qt::AscendingOrder);
        // Case only breaks ties, with lower case first (k1 before K1), and digits compare one by
        // one, so K10 precedes K9.
        QCOMPARE(shownCodes(table), (QStringList{u"k1"_s, u"K1"_s, u"K10"_s, u"K9"_s}));
        table.view()->sortHeader()->setSort(1, Qt::AscendingOrder);
        // "é" sorts with e, after b and B and before f.
        QCOMPARE(shownColumn(table, 1), (QStringList{u"b"_s, u"B"_s, u"é"_s, u"f"_s}));
    }

    void highlight() {
        ItemsTable table;
        table.setRows(fourRows);
        QSet<QString> wanted{u"B7"_s};
        table.setRowHighlight([&wanted](const KitLine& row, int) { return wanted.contains(row.item.id); });
        const QAbstractItemModel* model = table.view()->model();
        // A highlighted row gets a light green background and a demi-bold font. The others return
        // no value for those roles, so the style's defaults apply.
        QCOMPARE(model->index(2, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(220, 252, 231));
        QCOMPARE(model->index(2, 2).data(Qt::FontRole).value<QFont>().weight(), QFont::DemiBold);
        QVERIFY(!model->index(0, 0).data(Qt::BackgroundRole).isValid());
        QVERIFY(!model->index(0, 1).data(Qt::FontRole).isValid());

        // The predicate reads `wanted` by reference; after `refreshHighlight` the table reports K2
        // instead of B7.
        wanted = {u"K2"_s};
        table.refreshHighlight();
        QVERIFY(model->index(0, 0).data(Qt::BackgroundRole).isValid());
        QVERIFY(!model->index(2, 0).data(Qt::BackgroundRole).isValid());

        // The index is the row's place among the rows given, whatever the sort.
        QList<int> seen;
        // The index the predicate gets is the row's place among the rows given: C3 is 3 in
        // `fourRows`.
        table.setRowHighlight([&seen](const KitLine& row, int index) {
            if (row.item.id == u"C3"_s)
                seen << index;
            return false;
        });
        table.view()->sortHeader()->setSort(0, Qt::AscendingOrder);
        // Sorted ascending, C3 is shown at row 2, yet the predicate must still receive 3.
        model->index(2, 0).data(Qt::BackgroundRole);
        QVERIFY(!seen.isEmpty());
        QVERIFY(std::all_of(seen.cbegin(), seen.cend(), [](int i) { return i == 3; }));
    }

    void bodyHeight_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("body");
        // The body grows by `RowHeight` per row up to a 500 px cap, beyond which a vertical scroll
        // bar appears.
        QTest::newRow("few rows") << 3 << 3 * SortableTableView::RowHeight;
        QTest::newRow("capped") << 200 << 500;
    }
    void bodyHeight() {
        QFETCH(int, rows);
        QFETCH(int, body);
        QList<KitLine> lines;
        for (int i = 0; i < rows; ++i)
            lines << line(QString::number(i), u"name"_s, i);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* table = new ItemsTable(&window);
        layout->addWidget(table);
        // The stretch takes the spare height, so the table is only as tall as its capped body.
        layout->addStretch();
        table->setRows(lines);
        window.resize(600, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(table->view()->viewport()->height(), body);
        QCOMPARE(table->view()->verticalScrollBar()->isVisible(), rows * SortableTableView::RowHeight > 500);
    }

    void drawsOnlyTheRowsInView() {
        QList<KitLine> lines;
        for (int i = 0; i < 100000; ++i)
            lines << line(QString::number(i), u"name"_s, i);
        ItemsTable table;
        auto* counting = new CountingDelegate(table.view());
        table.view()->setItemDelegate(counting);
        table.setRows(lines);
        table.resize(600, 700);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        // Grabbing forces a full paint of the visible area.
        table.grab();
        QVERIFY(!counting->rows.isEmpty());
        // At most the rows fitting in 500 px plus two partly visible rows, out of 100000, may be
        // painted.
        QVERIFY2(counting->rows.size() <= 500 / SortableTableView::RowHeight + 2,
                 qPrintable(QString::number(counting->rows.size())));
        QCOMPARE(table.titleLabel()->text(), u"100000 article(s)"_s);
    }

    void priceCell() {
        PriceCell cell(1234.5);
        // Prices show two decimals with blank-separated thousands.
        QCOMPARE(cell.text(), u"1 234.50"_s);
        // One line where there is room for it.
        QCOMPARE(cell.heightForWidth(cell.sizeHint().width()), cell.heightForWidth(10000));
        QCOMPARE(cell.alignment(), Qt::AlignRight | Qt::AlignVCenter);
        cell.setPrice(-0.001);
        // The text rounds to "-0.00", while `price()` keeps the exact value.
        QCOMPARE(cell.text(), u"-0.00"_s);
        QCOMPARE(cell.price(), -0.001);
        // A product carrying binary floating error still formats as "11.90".
        QCOMPARE(PriceCell::format(10 * 1.19), u"11.90"_s);
    }

    void screenshot() {
        Selection query;
        query.insert(u"A1"_s, line(u"A1"_s, u"Écrou"_s, 1200));
        QList<KitLine> rows = fourRows;
        // A very long name, to show the name cell cut at its edge.
        rows << line(u"D12"_s, u"Désignation très longue d'un article qu'on coupe au bord de sa cellule"_s,
                     2.5);
        ItemsTable table;
        table.setRows(rows);
        table.setQuery(query);
        table.setRowHighlight([](const KitLine& row, int) { return row.item.id == u"B7"_s; });
        table.view()->sortHeader()->setSort(2, Qt::DescendingOrder);
        table.resize(560, 320);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        saveScreenshot(table, u"itemstable.png"_s);
    }
};

QTEST_MAIN(TestItemsTable)
#include "tst_itemstable.moc"
