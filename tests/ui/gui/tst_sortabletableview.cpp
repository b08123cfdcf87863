#include "ui/gui/SortableTableView.h"

#include "tests/ui/gui/WidgetTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

enum { CodeColumn, NameColumn, QtyColumn, ButtonColumn };

// The widgets of the Qté and button cells, which keep their own state and keys.
class WidgetDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        if (index.column() == QtyColumn)
            return new QLineEdit(parent);
        auto* button = new QToolButton(parent);
        button->setFocusPolicy(Qt::StrongFocus);
        return button;
    }
    void setEditorData(QWidget*, const QModelIndex&) const override {}
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex&) const override {
        // At the cell's right, leaving room on its left.
        const QRect cell = option.rect;
        editor->setGeometry(cell.right() - 8 - 40, cell.top() + 4, 40, cell.height() - 8);
    }
    bool eventFilter(QObject*, QEvent*) override { return false; }
};

// A table whose rows hold a box (Qté) and a button, as persistent editors: the way the
// interface's tables with inputs are built.
struct EditorTable {
    QWidget window;
    QStandardItemModel model;
    SortableTableView* view;

    EditorTable() {
        auto* layout = new QVBoxLayout(&window);
        view = new SortableTableView(&window);
        layout->addWidget(view);
        layout->addStretch();
        const QList<std::pair<QString, int>> rows = {{u"B2"_s, 2}, {u"A1"_s, 3}, {u"C3"_s, 4}};
        for (const auto& [code, qty] : rows) {
            auto* quantity = new QStandardItem;
            quantity->setData(qty, SortRole);
            model.appendRow({new QStandardItem(code), new QStandardItem(u"Article "_s + code), quantity,
                             new QStandardItem});
        }
        model.setHorizontalHeaderLabels({u"Code"_s, u"Désignation"_s, u"Qté"_s, QString()});
        view->setSourceModel(&model);
        view->setColumns({{80, true, true}, {TableColumn::Stretch, true, true}, {120, true, false}, {64}});
        auto* delegate = new WidgetDelegate(view);
        view->setItemDelegateForColumn(QtyColumn, delegate);
        view->setItemDelegateForColumn(ButtonColumn, delegate);
        window.resize(600, 400);
        window.show();
        for (int r = 0; r < 3; ++r) {
            const QModelIndex qty = view->model()->index(r, QtyColumn);
            view->openPersistentEditor(qty);
            auto* box = qobject_cast<QLineEdit*>(view->indexWidget(qty));
            box->setText(QString::number(qty.data(SortRole).toInt()));
            view->openPersistentEditor(view->model()->index(r, ButtonColumn));
        }
    }

    QStringList boxTexts() const {
        QStringList texts;
        for (int r = 0; r < model.rowCount(); ++r) {
            const QModelIndex qty = view->sortProxy()->mapFromSource(model.index(r, QtyColumn));
            auto* box = qobject_cast<QLineEdit*>(view->indexWidget(qty));
            texts.append(box ? box->text() : u"-"_s);
        }
        return texts;
    }
    bool focusInABox() const {
        QWidget* focus = QApplication::focusWidget();
        return focus && view->viewport()->isAncestorOf(focus);
    }
    QRect cellRect(int viewRow, int column) const {
        return view->visualRect(view->model()->index(viewRow, column));
    }
    void clickTitle(int column) {
        QHeaderView* header = view->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    }
};

// Types as the user does: each key goes to the widget that has the focus at that moment.
void typeKeys(const QString& text) {
    for (QChar c : text) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, c.toLatin1());
    }
}

} // namespace

class TestSortableTableView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyStyleSheet(); }

    // Every click on a title counts: the second of a quick pair, which comes as a double click,
    // sorts descending, and a third restores the source order.
    void quickClicksOnATitleEachCount() {
        EditorTable t;
        QVERIFY(QTest::qWaitForWindowExposed(&t.window));
        SortHeader* header = t.view->sortHeader();
        const QPoint at(header->sectionViewportPosition(QtyColumn) + 10, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(header->sortSection(), int(QtyColumn));
        QCOMPARE(header->sortOrder(), Qt::DescendingOrder);
        QCOMPARE(t.boxTexts(), (QStringList{u"2"_s, u"3"_s, u"4"_s}));
        QCOMPARE(t.view->model()->index(0, CodeColumn).data().toString(), u"C3"_s);
        t.clickTitle(QtyColumn);
        QCOMPARE(header->sortSection(), -1);
    }

    // A click on a title moves the titles' focus mark there, so that Enter acts on it; it makes
    // no cell current.
    void aClickMovesTheTitlesMark() {
        EditorTable t;
        t.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&t.window));
        SortHeader* header = t.view->sortHeader();
        header->setFocus(Qt::TabFocusReason);
        QCOMPARE(header->focusedSection(), int(CodeColumn));
        t.clickTitle(QtyColumn);
        QVERIFY(header->hasFocus());
        QCOMPARE(header->focusedSection(), int(QtyColumn));
        QCOMPARE(header->sortSection(), int(QtyColumn));
        QTest::keyClick(header, Qt::Key_Return);
        QCOMPARE(header->sortSection(), int(QtyColumn));
        QCOMPARE(header->sortOrder(), Qt::DescendingOrder);
        QVERIFY(!t.view->currentIndex().isValid());
    }

    // Rows that move under the resting pointer take the hover look with them: the box under
    // the pointer is the hovered one.
    void hoverFollowsTheRows() {
        EditorTable t;
        QVERIFY(QTest::qWaitForWindowExposed(&t.window));
        const auto boxAt = [&](int viewRow) {
            return qobject_cast<QLineEdit*>(t.view->indexWidget(t.view->model()->index(viewRow, QtyColumn)));
        };
        QLineEdit* first = boxAt(0);
        QTest::mouseMove(first, first->rect().center());
        QTRY_VERIFY(first->underMouse());
        t.view->sortHeader()->setSort(QtyColumn, Qt::DescendingOrder);
        QLineEdit* now = boxAt(0);
        QVERIFY(now != first);
        QTRY_VERIFY(now->underMouse());
        QVERIFY(!first->underMouse());
    }

    // A click on a row (not on its box), a sort, then digits: no box takes them.
    void keysReachOnlyTheBoxTheUserFocused_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("sortBy");
        QTest::newRow("code cell, sort by code") << int(CodeColumn) << int(CodeColumn);
        QTest::newRow("name cell, sort by quantity") << int(NameColumn) << int(QtyColumn);
        QTest::newRow("beside the box, sort by code") << int(QtyColumn) << int(CodeColumn);
        QTest::newRow("beside the button, sort by name") << int(ButtonColumn) << int(NameColumn);
    }
    void keysReachOnlyTheBoxTheUserFocused() {
        QFETCH(int, column);
        QFETCH(int, sortBy);
        EditorTable t;
        QVERIFY(QTest::qWaitForWindowExposed(&t.window));
        const QStringList before = t.boxTexts();
        // The left edge of the cell: outside the box and the button, which sit at its right.
        const QRect cell = t.cellRect(1, column);
        QTest::mouseClick(t.view->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 3, cell.center().y()));
        QVERIFY(!t.focusInABox());
        t.clickTitle(sortBy);
        typeKeys(u"45"_s);
        QVERIFY(!t.focusInABox());
        t.clickTitle(sortBy);
        typeKeys(u"67"_s);
        QVERIFY(!t.focusInABox());
        QCOMPARE(t.boxTexts(), before);
    }

    // Typing reaches the box that the user clicked; a click on a title then leaves it, and the
    // keys after it reach no box.
    void aClickOnATitleLeavesTheBox() {
        EditorTable t;
        QVERIFY(QTest::qWaitForWindowExposed(&t.window));
        auto* box = qobject_cast<QLineEdit*>(t.view->indexWidget(t.view->model()->index(0, QtyColumn)));
        QTest::mouseClick(box, Qt::LeftButton);
        QTRY_VERIFY(box->hasFocus());
        box->end(false);
        typeKeys(u"5"_s);
        QCOMPARE(t.boxTexts(), (QStringList{u"25"_s, u"3"_s, u"4"_s}));
        t.clickTitle(QtyColumn);
        QVERIFY(!t.focusInABox());
        typeKeys(u"7"_s);
        QCOMPARE(t.boxTexts(), (QStringList{u"25"_s, u"3"_s, u"4"_s}));
    }

    // A widget of a row that goes while it holds the focus gives the focus to the table, not to
    // the next row's box.
    void aRowGoingNeverHandsTheFocusToABox_data() {
        QTest::addColumn<int>("column");
        QTest::newRow("its button") << int(ButtonColumn);
        QTest::newRow("its box") << int(QtyColumn);
    }
    void aRowGoingNeverHandsTheFocusToABox() {
        QFETCH(int, column);
        EditorTable t;
        QVERIFY(QTest::qWaitForWindowExposed(&t.window));
        QWidget* widget = t.view->indexWidget(t.view->model()->index(0, column));
        widget->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(widget->hasFocus());
        t.model.removeRow(0);
        QVERIFY(!t.focusInABox());
        QVERIFY(t.view->hasFocus());
        typeKeys(u"9"_s);
        QCOMPARE(t.boxTexts(), (QStringList{u"3"_s, u"4"_s}));
    }
};

QTEST_MAIN(TestSortableTableView)
#include "tst_sortabletableview.moc"
