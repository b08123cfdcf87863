/*
 * Checks that FocusRing draws a ring around a widget that took the focus from the keyboard, and
 * keeps the ring off when the focus came from a click. FocusRing::install runs once in
 * initTestCase, after the style sheet, so every test shares one installed ring. FocusRing::target
 * names the widget the ring follows. FocusRing::ring returns the drawn ring widget, or null while
 * none shows. Each test builds its own window, waits until it is active so key clicks reach it,
 * and moves the focus with QTest key and mouse clicks. Drawn colours are also checked against a
 * 3:1 contrast ratio using the sRGB luminance formula.
 */
#include "ui/gui/FocusRing.h"
#include "ui/gui/SortableTableView.h"
#include "ui/gui/Theme.h"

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

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A column of the widgets that take the focus, after a first button.
struct Fixture {
    // Owns every child widget through Qt's parent tree, so each test's Fixture frees them all when
    // it leaves scope.
    QWidget window;
    QPushButton* first;
    // Focus order after first is a push button, a small tool button, a line edit and a check box.
    // The label added after them takes no focus, so a Tab from the check box wraps back to first.
    QList<QWidget*> widgets;

    Fixture() {
        auto* layout = new QVBoxLayout(&window);
        first = new QPushButton(u"Premier"_s, &window);
        layout->addWidget(first);
        auto* button = new QPushButton(u"Bouton"_s, &window);
        auto* small = new QToolButton(&window);
        small->setText(u"x"_s);
        small->setProperty("size", u"small"_s);
        // StrongFocus lets the tool button take the focus both by Tab and by click, so it is a
        // stop in the Tab walk and also a case in the click test.
        small->setFocusPolicy(Qt::StrongFocus);
        widgets = {button, small, new QLineEdit(&window), new QCheckBox(u"Case"_s, &window)};
        for (QWidget* w : std::as_const(widgets))
            layout->addWidget(w);
        layout->addWidget(new QLabel(u"Texte"_s, &window));
        window.resize(400, 300);
        window.show();
        window.activateWindow();
    }

    // The first widget, focused by a Tab from the last one.
    void tabToFirst() {
        // MouseFocusReason puts the focus there without a ring, so any ring seen after the Tab
        // comes from the Tab alone.
        widgets.last()->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(widgets.last(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), first);
    }
};

double luminance(QColor c) {
    // Converts an sRGB channel to linear light: values at or below 0.04045 are divided by 12.92,
    // and the others follow the 2.4 power curve. For example, 0.5 gives about 0.214.
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    // The weights sum to 1, so white gives 1 and black gives 0.
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The contrast ratio of two colours, 1 to 21.
double contrast(QColor a, QColor b) {
    const double la = luminance(a), lb = luminance(b);
    // Adding 0.05 to both sides bounds the ratio: white on black gives 1.05 / 0.05 = 21, and two
    // equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

class TestFocusRing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Runs once before all test slots, so the styles and the ring installed here apply to
        // every test's windows.
        applyStyleSheet();
        FocusRing::install();
    }

    // Tab shows the ring around each button, box and check box in turn, just outside it.
    void tabShowsTheRing() {
        Fixture f;
        // Key clicks need an active window, so the test stops here if the window never activates.
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.tabToFirst();
        QCOMPARE(FocusRing::target(), f.first);
        for (QWidget* w : std::as_const(f.widgets)) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), w);
            QCOMPARE(FocusRing::target(), w);
            QRect around = w->geometry();
            // The layout stretches the check box across the whole column, but the ring follows
            // only the width of its size hint.
            if (qobject_cast<QCheckBox*>(w))
                around.setWidth(w->sizeHint().width());
            // The ring sits 2 px outside the widget on each side. A 100x30 widget at (9, 40) gives
            // a 104x34 ring at (7, 38).
            QCOMPARE(FocusRing::ring()->geometry(), around.adjusted(-2, -2, 2, 2));
        }
        saveScreenshot(f.window, u"focus-ring.png"_s);
        // Backwards too.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        // Backtab from the check box, the last widget, lands on the line edit at index 2.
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
        f.tabToFirst();
        QVERIFY(FocusRing::ring());
        // The point (5, mid height) lies inside every widget in the fixture, so the click itself
        // moves the focus.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2));
        // QTRY_ retries while events are processed, since the focus change from a click may arrive
        // after this call returns.
        QTRY_COMPARE(QApplication::focusWidget(), w);
        QVERIFY(!FocusRing::ring());
        // Typing in a box that was clicked shows no ring either.
        QTest::keyClick(w, Qt::Key_A);
        QVERIFY(!FocusRing::ring());
        // The keyboard's next move shows it again.
        QTest::keyClick(w, Qt::Key_Tab);
        // The ring must return as soon as the keyboard moves the focus, even after a click hid it.
        QVERIFY(FocusRing::ring());
    }

    // The ring as drawn stands out at 3:1 or more from the page beside it and from the button
    // that it surrounds, its edge and its face.
    void theRingStandsOut_data() {
        QTest::addColumn<QString>("variant");
        QTest::newRow("default button") << QString();
        QTest::newRow("primary button") << u"primary"_s;
        QTest::newRow("danger button") << u"danger"_s;
    }
    void theRingStandsOut() {
        QFETCH(QString, variant);
        QWidget window;
        // WA_StyledBackground lets the style sheet's rule for the surface property paint the
        // window itself. Without it, a plain QWidget does not draw its background from the sheet.
        window.setAttribute(Qt::WA_StyledBackground);
        window.setProperty("surface", u"white"_s);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(24, 24, 24, 24);
        auto* before = new QPushButton(u"Avant"_s, &window);
        auto* button = new QPushButton(u"Bouton"_s, &window);
        if (!variant.isEmpty())
            button->setProperty("variant", variant);
        layout->addWidget(before);
        layout->addWidget(button);
        window.resize(300, 140);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        before->setFocus(Qt::MouseFocusReason);
        // The focus starts on the first button by mouse, so the Tab below is what shows the ring
        // on the tested button.
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(FocusRing::target(), button);
        // grab renders the window with the ring included, so the test reads the colours actually
        // drawn.
        const QImage picture = window.grab().toImage();
        const QRect g = button->geometry();
        const int y = g.center().y();
        // Samples along the button's middle row. 1 px left of its geometry is inside the 2 px
        // ring, 4 px left is the page beyond the ring, the left column is the button's edge, and 4
        // px in is its face.
        const QColor ring = picture.pixelColor(g.left() - 1, y);
        const QColor page = picture.pixelColor(g.left() - 4, y);
        const QColor edge = picture.pixelColor(g.left(), y);
        const QColor face = picture.pixelColor(g.left() + 4, y);
        // The sampled ring pixel must be exactly the theme colour, so the contrast checks below
        // are about theme::focusRing itself.
        QCOMPARE(ring, theme::focusRing);
        for (const QColor& beside : {page, edge, face})
            QVERIFY2(contrast(ring, beside) >= 3.0,
                     qPrintable(u"%1 against %2: %3"_s.arg(ring.name(), beside.name()).arg(contrast(ring, beside))));
    }

    // The focus that Qt passes on when the clicked widget goes shows no ring.
    void noRingForAFocusPassedOnAfterAClick() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QWidget* button = f.widgets[0];
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), button);
        // Hiding the focused button makes Qt move the focus to the next widget in the chain.
        // FocusRing must treat this as carrying on from the click, not as a keyboard move.
        button->hide();
        QCOMPARE(QApplication::focusWidget(), f.widgets[1]);
        QVERIFY(!FocusRing::ring());
        // A Tab from there shows it.
        QTest::keyClick(f.widgets[1], Qt::Key_Tab);
        QCOMPARE(FocusRing::target(), f.widgets[2]);
    }

    void theRingFollowsItsWidget() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QWidget* w = f.widgets[0];
        f.first->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(f.first, Qt::Key_Tab);
        QCOMPARE(FocusRing::target(), w);
        w->move(w->x() + 30, w->y());
        // The ring is checked right after the move, with no event loop turn in between, so it must
        // track geometry changes as they happen.
        QCOMPARE(FocusRing::ring()->geometry(), w->geometry().adjusted(-2, -2, 2, 2));
        w->hide();
        // A hidden widget loses the focus, and the ring must stop following it.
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
        // Allows at most three Tabs, so a walk that never reaches after still ends and then fails
        // on the comparison.
        for (int i = 0; i < 3 && QApplication::focusWidget() != after; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            walk.append(focus == view ? u"body"_s : focus == view->sortHeader() ? u"title"_s : u"after"_s);
        }
        // With sortable titles, the header takes one Tab stop per title while the focus widget
        // stays the header. With no sortable title, the header is skipped, and the body is never a
        // stop.
        QCOMPARE(walk,
                 (sortable ? QStringList{u"title"_s, u"title"_s, u"after"_s} : QStringList{u"after"_s}));
        // A click on the body still takes the focus.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        // The body is out of the Tab chain but still takes the focus from a click.
        QTRY_VERIFY(view->hasFocus());
    }
};

// Creates the QApplication that widget tests need and runs each private slot, including every data
// row.
QTEST_MAIN(TestFocusRing)
#include "tst_focusring.moc"
