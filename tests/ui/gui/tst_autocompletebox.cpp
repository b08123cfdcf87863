#include "ui/gui/AutoCompleteBox.h"

#include "tests/ui/gui/WidgetTestSupport.h"

#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int rowHeight = 32;

// Rows of the box's row height, as its callers' delegates draw them.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {1, rowHeight}; }
};

QStringList rows(int count) {
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(u"Article "_s + QString::number(i));
    return out;
}

// A box at `top` px in a window `height` px high, over `count` rows.
struct Fixture {
    QWidget window;
    AutoCompleteBox* box;
    QStringListModel model;

    Fixture(int top, int height, int count) {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(8, top, 8, 8);
        box = new AutoCompleteBox(&window);
        box->setRowHeight(rowHeight);
        box->setItemDelegate(new RowDelegate(box));
        layout->addWidget(box);
        layout->addStretch();
        model.setStringList(rows(count));
        box->setModel(&model);
        window.resize(800, height);
        window.show();
    }
};

} // namespace

class TestAutoCompleteBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyStyleSheet(); }

    // The list shows whole inside the window, so that its scroll handle stands for the rows
    // that show: below the box when there is room, above it when there is more room there.
    void theListStaysInsideTheWindow_data() {
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("count");
        QTest::newRow("room below") << 20 << 600 << 100;
        QTest::newRow("short window") << 20 << 220 << 100;
        QTest::newRow("box near the bottom") << 420 << 520 << 100;
        QTest::newRow("few rows, short window") << 20 << 160 << 3;
    }
    void theListStaysInsideTheWindow() {
        QFETCH(int, top);
        QFETCH(int, height);
        QFETCH(int, count);
        Fixture f(top, height, count);
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.box->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(f.box->hasFocus());
        f.box->showPopup();
        QTRY_VERIFY(f.box->isPopupVisible());
        QListView* list = f.box->listView();
        QScrollBar* bar = list->verticalScrollBar();
        const auto inWindow = [&](const QWidget* w) {
            return f.window.rect().contains(QRect(w->mapTo(&f.window, QPoint(0, 0)), w->size()));
        };
        QTRY_VERIFY(inWindow(list));
        QVERIFY(!QRect(f.box->mapTo(&f.window, QPoint(0, 0)), f.box->size())
                     .intersects(QRect(list->mapTo(&f.window, QPoint(0, 0)), list->size())));
        // The whole list shows when it fits; otherwise the handle's page is the part in view.
        const int shown = list->viewport()->height();
        QVERIFY(shown >= std::min(count, 3) * rowHeight);
        QTRY_COMPARE(bar->maximum(), std::max(0, count * rowHeight - shown));
        QCOMPARE(bar->pageStep(), shown);
        // At the end of the list, its last row shows inside the window.
        bar->setValue(bar->maximum());
        const QModelIndex last = f.model.index(count - 1);
        QVERIFY(list->viewport()->rect().contains(list->visualRect(last)));
    }
};

QTEST_MAIN(TestAutoCompleteBox)
#include "tst_autocompletebox.moc"
