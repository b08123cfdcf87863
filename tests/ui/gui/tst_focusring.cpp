#include "ui/gui/FocusRing.h"
#include "ui/gui/SortableTableView.h"

#include "tests/ui/gui/WidgetTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A column of the widgets that take the focus, after a first button.
struct Fixture {
    QWidget window;
    QPushButton* first;
    QList<QWidget*> widgets;

    Fixture() {
        auto* layout = new QVBoxLayout(&window);
        first = new QPushButton(u"Premier"_s, &window);
        layout->addWidget(first);
        auto* button = new QPushButton(u"Bouton"_s, &window);
        auto* small = new QToolButton(&window);
        small->setText(u"x"_s);
        small->setProperty("size", u"small"_s);
        small->setFocusPolicy(Qt::StrongFocus);
        widgets = {button, small, new QLineEdit(&window), new QCheckBox(u"Case"_s, &window)};
        for (QWidget* w : std::as_const(widgets))
            layout->addWidget(w);
        layout->addWidget(new QLabel(u"Texte"_s, &window));
        window.resize(400, 300);
        window.show();
        window.activateWindow();
    }
};

} // namespace

class TestFocusRing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        applyStyleSheet();
        FocusRing::install();
    }

    // Tab shows the ring around each button, box and check box in turn, just outside it.
    void tabShowsTheRing() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.widgets.last()->setFocus(Qt::MouseFocusReason);
        f.first->setFocus(Qt::TabFocusReason);
        QCOMPARE(FocusRing::target(), f.first);
        for (QWidget* w : std::as_const(f.widgets)) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), w);
            QCOMPARE(FocusRing::target(), w);
            QRect around = w->geometry();
            if (qobject_cast<QCheckBox*>(w))
                around.setWidth(w->sizeHint().width());
            QCOMPARE(FocusRing::ring()->geometry(), around.adjusted(-2, -2, 2, 2));
        }
        saveScreenshot(f.window, u"focus-ring.png"_s);
        // Backwards too.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(FocusRing::target(), f.widgets[2]);
    }

    // A click never shows it, and hides one shown by the keyboard.
    void aClickNeverShowsTheRing_data() {
        QTest::addColumn<int>("index");
        QTest::newRow("button") << 0;
        QTest::newRow("small button") << 1;
        QTest::newRow("box") << 2;
        QTest::newRow("check box") << 3;
    }
    void aClickNeverShowsTheRing() {
        QFETCH(int, index);
        Fixture f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QWidget* w = f.widgets[index];
        f.widgets.last()->setFocus(Qt::MouseFocusReason);
        f.first->setFocus(Qt::TabFocusReason);
        QVERIFY(FocusRing::ring());
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2));
        QTRY_COMPARE(QApplication::focusWidget(), w);
        QVERIFY(!FocusRing::ring());
        // Typing in a box that was clicked shows no ring either.
        QTest::keyClick(w, Qt::Key_A);
        QVERIFY(!FocusRing::ring());
        // The keyboard's next move shows it again.
        QTest::keyClick(w, Qt::Key_Tab);
        QVERIFY(FocusRing::ring());
    }

    void theRingFollowsItsWidget() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QWidget* w = f.widgets[0];
        w->setFocus(Qt::TabFocusReason);
        w->move(w->x() + 30, w->y());
        QCOMPARE(FocusRing::ring()->geometry(), w->geometry().adjusted(-2, -2, 2, 2));
        w->hide();
        QVERIFY(FocusRing::target() != w);
    }

    // No Tab stop without a visible mark: a table's body is none, and its titles are one only
    // while one of them sorts.
    void tablesHaveNoInvisibleTabStops_data() {
        QTest::addColumn<bool>("sortable");
        QTest::newRow("sortable titles") << true;
        QTest::newRow("no sortable title") << false;
    }
    void tablesHaveNoInvisibleTabStops() {
        QFETCH(bool, sortable);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* before = new QPushButton(u"Avant"_s, &window);
        auto* view = new SortableTableView(&window);
        auto* after = new QPushButton(u"Après"_s, &window);
        layout->addWidget(before);
        layout->addWidget(view);
        layout->addWidget(after);
        QStandardItemModel model(2, 2);
        model.setHorizontalHeaderLabels({u"Code"_s, u"Désignation"_s});
        view->setSourceModel(&model);
        view->setColumns({{80, sortable, false}, {TableColumn::Stretch, sortable, true}});
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        before->setFocus(Qt::TabFocusReason);
        QStringList walk;
        for (int i = 0; i < 3 && QApplication::focusWidget() != after; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            walk.append(focus == view ? u"body"_s : focus == view->sortHeader() ? u"title"_s : u"after"_s);
        }
        QCOMPARE(walk,
                 (sortable ? QStringList{u"title"_s, u"title"_s, u"after"_s} : QStringList{u"after"_s}));
        // A click on the body still takes the focus.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_VERIFY(view->hasFocus());
    }
};

QTEST_MAIN(TestFocusRing)
#include "tst_focusring.moc"
