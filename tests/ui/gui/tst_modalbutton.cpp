/*
 * Exercises ModalButton, which wraps a trigger and, when opened, shows an OverlayDialog over the
 * whole window. The dialog holds a centred card around content that a factory builds fresh on
 * every opening. It opens by a click on the trigger or by setOpen. It closes by the Fermer footer
 * button, Escape from anywhere in the card, a backdrop click, the close control or setOpen(false).
 * Each close drops content() at once and deletes the content on the next deferred delete. The
 * tests hit-test the window with childAt to see which layer takes the pointer, and they check that
 * the notifications layer stacks above the dialogs layer, and both above the window's own
 * children.
 */
#include "catalogue/gui/ItemsTable.h"
#include "ui/gui/ModalButton.h"
#include "ui/gui/Notifications.h"
#include "ui/gui/Theme.h"

#include "tests/ui/gui/WidgetTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace {

// A window with a button behind the dialog and a ModalButton whose content holds a field.
struct Fixture {
    QWidget window;
    QPushButton* behind;
    ModalButton* modal;
    // Counts factory runs, which shows that content is built only when the dialog opens, once per
    // opening.
    int builds = 0;

    explicit Fixture(QSize size = {1200, 800}) {
        auto* layout = new QVBoxLayout(&window);
        // Created without a parent; addWidget reparents it into window.
        behind = new QPushButton(u"Derrière"_s);
        layout->addWidget(behind);
        // The factory returns a new content widget on each call: a heading, a line edit named
        // field, and an ItemsTable with one row, which the Escape cases use.
        modal = new ModalButton(new QPushButton(u"Voir"_s), [this] {
            ++builds;
            auto* content = new QWidget;
            auto* column = new QVBoxLayout(content);
            column->setContentsMargins(0, 0, 0, 0);
            auto* heading = new QLabel(u"Articles en surplus"_s);
            theme::setTextSize(heading, theme::TextSize::ExtraLarge);
            theme::setWeight(heading, theme::Weight::Semibold);
            column->addWidget(heading);
            auto* field = new QLineEdit;
            field->setObjectName(u"field"_s);
            column->addWidget(field);
            auto* table = new ItemsTable;
            table->setRows(QList<KitLine>{KitLine{Item{u"A1"_s, u"Vis"_s, 1}, 2}});
            column->addWidget(table);
            return content;
        });
        layout->addWidget(modal);
        layout->addStretch();
        window.resize(size);
        window.show();
        window.activateWindow();
    }

    QLineEdit* field() const {
        // Looks the field up in the current content, or returns null once the dialog is closed and
        // content() is gone.
        return modal->content() ? modal->content()->findChild<QLineEdit*>(u"field"_s) : nullptr;
    }
};

// Clicks the window at `pos` where a user would: on the widget found there.
void clickWindowAt(QWidget& window, QPoint pos) {
    // childAt finds the topmost visible child at that point, so the click lands on an overlay
    // whenever one covers it, just as a real click would.
    QWidget* target = window.childAt(pos);
    // A failed QVERIFY returns only from this helper, but the test still records the failure.
    QVERIFY(target);
    // pos is in window coordinates and is mapped into the target's own coordinates for the click.
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&window, pos));
}

QWidget* widgetAt(QWidget& window, QPoint pos) {
    return window.childAt(pos);
}

QPoint centreIn(QWidget& window, QWidget* w) {
    // Gives the centre of w in window coordinates, for hit tests and clicks made through the
    // window.
    return w->mapTo(&window, w->rect().center());
}

void flushDeletes() {
    // Runs pending deleteLater deletions now rather than waiting for an event loop, so QPointers
    // to closed content read null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void clickTrigger(Fixture& f) {
    QTest::mouseClick(f.modal->trigger(), Qt::LeftButton);
}

} // namespace

class TestModalButton : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyStyleSheet(); }

    void placement_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("expected");
        // The card width is the caller's width, or 900, capped at the window width less 32. A 600
        // window gives 568, and a 400 window with 500 asked gives 368.
        QTest::newRow("default width") << 1200 << 0 << 900;
        QTest::newRow("narrow window") << 600 << 0 << 568;
        QTest::newRow("caller's width") << 1200 << 500 << 500;
        QTest::newRow("caller's width, narrow window") << 400 << 500 << 368;
    }
    void placement() {
        QFETCH(int, windowWidth);
        QFETCH(int, width);
        QFETCH(int, expected);
        Fixture f({windowWidth, 700});
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        if (width)
            f.modal->setDialogWidth(width);
        // The modal is closed and nothing has been built before the first click.
        QVERIFY(!f.modal->isOpen());
        QCOMPARE(f.builds, 0);
        clickTrigger(f);
        QVERIFY(f.modal->isOpen());
        QCOMPARE(f.builds, 1);
        QWidget* card = f.modal->dialog()->card();
        const QRect inWindow(card->mapTo(&f.window, QPoint(0, 0)), card->size());
        QCOMPARE(inWindow.width(), expected);
        // The card top sits 100 px below the window top, and the card is centred horizontally:
        // (1200 - 900) / 2 = 150.
        QCOMPARE(inWindow.top(), 100);
        QCOMPARE(inWindow.left(), (windowWidth - expected) / 2);
        // The backdrop covers the window.
        QCOMPARE(f.modal->dialog()->mapTo(&f.window, QPoint(0, 0)), QPoint(0, 0));
        QCOMPARE(f.modal->dialog()->size(), f.window.size());
        // It follows the window.
        f.window.resize(windowWidth + 100, 700);
        // Resizing reapplies the cap. A 600 window grown to 700 gives min(900, 700 - 32) = 668.
        QCOMPARE(card->width(), std::min(width ? width : 900, windowWidth + 100 - 32));
    }

    void closes_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Fermer") << u"fermer"_s;
        QTest::newRow("Escape") << u"escape"_s;
        QTest::newRow("Escape in a field") << u"escape-field"_s;
        QTest::newRow("Escape in a table") << u"escape-table"_s;
        QTest::newRow("Escape on a table title") << u"escape-title"_s;
        QTest::newRow("backdrop") << u"backdrop"_s;
        QTest::newRow("close control") << u"cross"_s;
        QTest::newRow("setOpen") << u"setOpen"_s;
    }
    void closes() {
        QFETCH(QString, how);
        Fixture f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        // Expects two openChanged emissions, one on open and one on close, with the second
        // carrying false.
        QSignalSpy changes(f.modal, &ModalButton::openChanged);
        clickTrigger(f);
        // The QPointer detects when the content object is actually destroyed, which happens later
        // than content() going null.
        QPointer<QWidget> content = f.modal->content();
        QVERIFY(content);
        OverlayDialog* dialog = f.modal->dialog();
        // By default the footer holds a single push button, the Fermer one.
        QCOMPARE(dialog->footer()->findChildren<QPushButton*>().size(), 1);
        QPushButton* fermer = dialog->findChild<QPushButton*>(u"dialogClose"_s);
        QVERIFY(fermer);
        QCOMPARE(fermer->text(), u"Fermer"_s);
        // "Fermer" sits at the right of the card.
        QVERIFY(fermer->mapTo(dialog->card(), QPoint(fermer->width(), 0)).x() > dialog->card()->width() - 30);

        if (how == u"fermer"_s) {
            clickWindowAt(f.window, centreIn(f.window, fermer));
        } else if (how == u"escape"_s) {
            QVERIFY(QApplication::focusWidget());
            QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
            // Escape is sent to the focus the dialog set on opening, which must already be inside
            // the dialog.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else if (how == u"escape-field"_s) {
            f.field()->setFocus();
            // Text is typed first, so the line edit holds content, and Escape must still close the
            // dialog.
            QTest::keyClicks(f.field(), u"abc"_s);
            QTest::keyClick(f.field(), Qt::Key_Escape);
        } else if (how == u"escape-table"_s) {
            auto* table = f.modal->content()->findChild<ItemsTable*>();
            // The table view and then the sort header each receive Escape, and neither may keep it
            // for itself.
            table->view()->setFocus();
            QTest::keyClick(table->view(), Qt::Key_Escape);
        } else if (how == u"escape-title"_s) {
            SortHeader* header = f.modal->content()->findChild<ItemsTable*>()->view()->sortHeader();
            header->setFocus(Qt::TabFocusReason);
            QTest::keyClick(header, Qt::Key_Escape);
        } else if (how == u"backdrop"_s) {
            // (20, 20) lies outside the card, whose top is 100 px down, so this click hits the
            // backdrop.
            clickWindowAt(f.window, QPoint(20, 20));
        } else if (how == u"cross"_s) {
            // The close control sits 17 px in from the card's top and right edges, and it is 22 px
            // wide.
            QCOMPARE(dialog->closeButton()->mapTo(dialog->card(), QPoint(0, 0)),
                     QPoint(dialog->card()->width() - 17 - 22, 17));
            clickWindowAt(f.window, centreIn(f.window, dialog->closeButton()));
        } else {
            f.modal->setOpen(false);
        }
        QVERIFY(!f.modal->isOpen());
        // content() is null right after closing, while the object itself lives on until deferred
        // deletes run.
        QVERIFY(!f.modal->content());
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(1).at(0).toBool(), false);
        flushDeletes();
        QVERIFY(!content);
        // The window takes clicks again.
        QCOMPARE(widgetAt(f.window, centreIn(f.window, f.behind)), f.behind);
    }

    void clickOnTheCardKeepsItOpen() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        clickTrigger(f);
        QWidget* card = f.modal->dialog()->card();
        // Clicks a point near the card's bottom edge and then the field. Both are inside the card,
        // so neither may close it.
        clickWindowAt(f.window, card->mapTo(&f.window, QPoint(card->width() / 2, card->height() - 5)));
        clickWindowAt(f.window, centreIn(f.window, f.field()));
        QVERIFY(f.modal->isOpen());
    }

    void freshContentOnReopening() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        clickTrigger(f);
        QTest::keyClicks(f.field(), u"typed"_s);
        QCOMPARE(f.field()->text(), u"typed"_s);
        // Escape closes the dialog and discards the typed text along with the content. Reopening
        // runs the factory again, so the field starts empty.
        QTest::keyClick(f.field(), Qt::Key_Escape);
        flushDeletes();
        clickTrigger(f);
        QCOMPARE(f.builds, 2);
        QVERIFY(f.field());
        QCOMPARE(f.field()->text(), QString());
    }

    void holdsTheInput() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        // The trigger holds the focus before opening, so the test can see the focus return to it
        // after the dialog closes.
        f.modal->trigger()->setFocus();
        clickTrigger(f);
        OverlayDialog* dialog = f.modal->dialog();
        // The window beneath is out of reach of the pointer...
        QVERIFY(widgetAt(f.window, centreIn(f.window, f.behind)) != f.behind);
        QSignalSpy behindClicks(f.behind, &QPushButton::clicked);
        clickWindowAt(f.window, centreIn(f.window, f.behind));
        QCOMPARE(behindClicks.size(), 0);
        QVERIFY(!f.modal->isOpen()); // that click fell on the backdrop
        flushDeletes();
        // ...and the focus goes back to the trigger.
        QCOMPARE(QApplication::focusWidget(), f.modal->trigger());

        // ...and of the keyboard: Tab and Shift+Tab stay inside.
        clickTrigger(f);
        dialog = f.modal->dialog();
        // Six Tabs and then six Backtabs; after each one, the focus must still be inside the
        // dialog.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
        }
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
        }
    }

    void callersFooter() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        int footers = 0;
        // The footer factory gets a SetOpen callback, and its row replaces the default Fermer
        // button. Here PDF calls setOpen(true) and the other button calls setOpen(false).
        f.modal->setFooter([&footers](const ModalButton::SetOpen& setOpen) {
            ++footers;
            auto* row = new QWidget;
            auto* layout = new QHBoxLayout(row);
            auto* stay = new QPushButton(u"PDF"_s);
            stay->setObjectName(u"stay"_s);
            auto* close = new QPushButton(u"Fermer"_s);
            close->setObjectName(u"mine"_s);
            layout->addWidget(stay);
            layout->addWidget(close);
            QObject::connect(stay, &QPushButton::clicked, stay, [setOpen] { setOpen(true); });
            QObject::connect(close, &QPushButton::clicked, close, [setOpen] { setOpen(false); });
            return row;
        });
        clickTrigger(f);
        OverlayDialog* dialog = f.modal->dialog();
        // The footer is built once for this opening, alongside the content.
        QCOMPARE(footers, 1);
        QVERIFY(!dialog->findChild<QPushButton*>(u"dialogClose"_s));
        clickWindowAt(f.window, centreIn(f.window, dialog->findChild<QPushButton*>(u"stay"_s)));
        QVERIFY(f.modal->isOpen());
        // setOpen(true) while the dialog is already open changes nothing: it neither closes the
        // dialog nor rebuilds the content.
        QCOMPARE(f.builds, 1);
        clickWindowAt(f.window, centreIn(f.window, dialog->findChild<QPushButton*>(u"mine"_s)));
        QVERIFY(!f.modal->isOpen());
        flushDeletes();
    }

    void eachButtonItsOwnFlag() {
        Fixture f;
        int otherBuilds = 0;
        // A QLabel, which has no clicked signal, serves as trigger to show that a widget other
        // than a button can open the dialog.
        auto* icon = new QLabel(u"☰"_s);
        auto* other = new ModalButton(icon, [&otherBuilds] {
            ++otherBuilds;
            return new QLabel(u"autre"_s);
        });
        f.window.layout()->addWidget(other);
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QVERIFY(!other->isOpen());
        // A click on a trigger that is no button opens too.
        QTest::mouseClick(icon, Qt::LeftButton);
        QVERIFY(other->isOpen());
        QVERIFY(!f.modal->isOpen());
        QCOMPARE(otherBuilds, 1);
        QCOMPARE(f.builds, 0);
        other->setOpen(false);
        // Opening the fixture's modal leaves the other one closed and does not run its factory
        // again.
        f.modal->setOpen(true);
        QVERIFY(!other->isOpen());
        QCOMPARE(otherBuilds, 1);
    }

    void nestedDialogs() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QPointer<ModalButton> inner;
        // The outer content is itself a ModalButton, held in a QPointer so its destruction with
        // the outer content can be checked.
        auto* outer = new ModalButton(new QPushButton(u"Extérieur"_s), [&inner] {
            inner = new ModalButton(new QPushButton(u"Intérieur"_s), [] { return new QLineEdit; });
            return inner.data();
        });
        f.window.layout()->addWidget(outer);
        outer->setOpen(true);
        QTest::mouseClick(inner->trigger(), Qt::LeftButton);
        QVERIFY(inner->isOpen());
        // The inner dialog stands above the outer one.
        QCOMPARE(widgetAt(f.window, QPoint(10, 10)), inner->dialog()->scrollArea()->widget());
        // Escape closes only the innermost dialog. The focus stays within the outer dialog, so the
        // next Escape reaches it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!inner->isOpen());
        QVERIFY(outer->isOpen());
        flushDeletes();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!outer->isOpen());
        flushDeletes();
        // The inner ModalButton was part of the outer content, so deleting that content destroyed
        // it too.
        QVERIFY(!inner);
    }

    void tallContentScrolls() {
        // A 500 px tall window with 1500 px of content forces scrolling inside the dialog.
        Fixture f({900, 500});
        auto* tall = new ModalButton(new QPushButton(u"Long"_s), [] {
            auto* w = new QWidget;
            w->setFixedHeight(1500);
            return w;
        });
        f.window.layout()->addWidget(tall);
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        tall->setOpen(true);
        QScrollBar* bar = tall->dialog()->scrollArea()->verticalScrollBar();
        QVERIFY(bar->maximum() > 1000);
        QWidget* card = tall->dialog()->card();
        const int top = card->mapTo(&f.window, QPoint(0, 0)).y();
        bar->setValue(bar->maximum());
        // The card moves up by exactly the scrolled distance, so it scrolls inside the dialog's
        // scroll area.
        QCOMPARE(card->mapTo(&f.window, QPoint(0, 0)).y(), top - bar->maximum());
        // The backdrop keeps covering the window whatever the scroll.
        QCOMPARE(tall->dialog()->size(), f.window.size());
    }

    // The wheel over the content scrolls a dialog taller than the window, wherever the pointer
    // is: over a text, a box, a table that shows all its rows.
    void wheelOverTheContentScrolls_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("text") << u"text"_s;
        QTest::newRow("box") << u"box"_s;
        QTest::newRow("table") << u"table"_s;
    }
    void wheelOverTheContentScrolls() {
        QFETCH(QString, target);
        Fixture f({900, 500});
        auto* tall = new ModalButton(new QPushButton(u"Long"_s), [] {
            auto* w = new QWidget;
            auto* column = new QVBoxLayout(w);
            auto* text = new QLabel(u"Bon de commande"_s);
            text->setObjectName(u"text"_s);
            column->addWidget(text);
            auto* box = new QLineEdit(u"12"_s);
            box->setObjectName(u"box"_s);
            column->addWidget(box);
            auto* table = new ItemsTable;
            QList<KitLine> rows;
            // 27 rows make the content taller than the 500 px window.
            for (int i = 0; i < 27; ++i)
                rows.append(KitLine{Item{u"A"_s + QString::number(i), u"Vis"_s, 1}, 2});
            table->setRows(rows);
            table->view()->setMaxBodyHeight(0);
            // The viewport gets the name that the target column looks up, since wheel events over
            // a table's body arrive at its viewport.
            table->view()->viewport()->setObjectName(u"table"_s);
            column->addWidget(table);
            return w;
        });
        f.window.layout()->addWidget(tall);
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        tall->setOpen(true);
        QScrollBar* bar = tall->dialog()->scrollArea()->verticalScrollBar();
        // QTRY_ waits for the layout to settle, because the scroll range only exists after that.
        QTRY_VERIFY(bar->maximum() > 0);
        QWidget* over = tall->content()->findChild<QWidget*>(target);
        QVERIFY(over);
        // A user's wheel event travels up from the widget under the pointer while each ignores
        // it, up to one that stops mouse events (Qt does not pass on a synthesized one itself).
        for (QWidget* w = over; w; w = w->parentWidget()) {
            // The same global point, (5, 5) inside over, is mapped into each ancestor's
            // coordinates as the event climbs.
            const QPointF at = w->mapFromGlobal(over->mapToGlobal(QPoint(5, 5)));
            // An angle delta of -120 is one standard notch toward the user, which scrolls down and
            // raises the bar's value.
            QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, true);
            // Starting ignored means a widget that does not use the wheel leaves it unaccepted, so
            // the loop passes it on to the parent.
            wheel.ignore();
            const bool handled = QApplication::sendEvent(w, &wheel);
            if ((handled && wheel.isAccepted()) || w->isWindow() ||
                w->testAttribute(Qt::WA_NoMousePropagation))
                break;
        }
        QVERIFY(bar->value() > 0);
    }

    void destroyedWhileOpen() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.modal->setOpen(true);
        QPointer<OverlayDialog> dialog = f.modal->dialog();
        // Deleting the ModalButton while it is open takes the dialog with it at once, without
        // waiting for deferred deletes.
        delete f.modal;
        QVERIFY(!dialog);
        // The dialogs layer hides once it has no dialog left, so it stops catching clicks.
        QVERIFY(!Overlay::of(&f.window, Overlay::Dialogs)->isVisible());
        QCOMPARE(widgetAt(f.window, centreIn(f.window, f.behind)), f.behind);
    }

    void notificationsStandAboveDialogs() {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        Overlay* notifications = Overlay::of(&f.window, Overlay::Notifications);
        QCOMPARE(notifications->layer(), Overlay::Notifications);
        // Overlay::of gives one layer per window, reached from the window or from any widget
        // inside it.
        QCOMPARE(Overlay::of(f.modal, Overlay::Notifications), notifications);
        // An empty layer stays hidden, so it takes no clicks.
        QVERIFY(!notifications->isVisible());

        auto* note = new QLabel(u"Mise à jour disponible"_s, notifications);
        // Places the note in the top-right corner with a 24 px margin. At width 1200 it spans x
        // from 792 to 1176.
        note->setGeometry(f.window.width() - 24 - 384, 24, 384, 60);
        note->show();
        QVERIFY(notifications->isVisible());
        // Beside the notification, clicks still reach the window.
        QCOMPARE(widgetAt(f.window, centreIn(f.window, f.behind)), f.behind);
        QCOMPARE(widgetAt(f.window, centreIn(f.window, note)), note);

        // A widget added to the window later stays beneath the layers.
        auto* late = new QPushButton(u"tard"_s, &f.window);
        late->setGeometry(note->geometry());
        late->show();
        // A later sibling would normally stack on top, but the layer stays raised above it.
        QCOMPARE(widgetAt(f.window, centreIn(f.window, note)), note);

        f.modal->setOpen(true);
        QCOMPARE(widgetAt(f.window, centreIn(f.window, note)), note);
        // A point far from the note hits the dialog, so the notifications layer passes the clicks
        // it does not cover through to the dialog.
        QWidget* under = widgetAt(f.window, QPoint(20, f.window.height() - 20));
        QVERIFY(f.modal->dialog()->isAncestorOf(under));

        note->hide();
        QVERIFY(!notifications->isVisible());
        // With the note hidden, its former spot falls through to the dialog.
        QVERIFY(f.modal->dialog()->isAncestorOf(widgetAt(f.window, centreIn(f.window, note))));
    }

    // The frame's notification stack lives on the interface root; it must stay above a dialog.
    void frameNotificationsStandAboveDialogs() {
        QWidget window;
        auto* outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        auto* root = new QWidget;
        root->setObjectName(u"root"_s);
        outer->addWidget(root);
        // Notifications is parented to root rather than the window, so its stack lives inside
        // root.
        auto* notes = new Notifications(root);
        auto* column = new QVBoxLayout(root);
        auto* modal = new ModalButton(new QPushButton(u"Voir"_s), [] { return new QLabel(u"contenu"_s); });
        column->addWidget(modal);
        column->addStretch();
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        notes->info(u"Mise à jour disponible"_s, {}, 12);
        modal->setOpen(true);
        // The dialog's overlay is created on root, the same widget that holds the notifications,
        // so the two stack against each other.
        QCOMPARE(modal->dialog()->parentWidget()->parentWidget(), root);
        // Lets the notification card be created and laid out before the hit test.
        QApplication::processEvents();
        // value(0) yields null when no card exists, which the QVERIFY below catches.
        NotificationCard* card = notes->cards().value(0);
        QVERIFY(card);
        QWidget* hit = widgetAt(window, centreIn(window, card));
        QVERIFY(hit == card || card->isAncestorOf(hit));
        // A notification opened while the dialog shows stands above it too.
        notes->warning(u"Aucun article sélectionné"_s);
        QApplication::processEvents();
        card = notes->cards().value(0);
        hit = widgetAt(window, centreIn(window, card));
        QVERIFY(hit == card || card->isAncestorOf(hit));
        // Away from the card, (20, 600) still hits the dialog.
        QVERIFY(modal->dialog()->isAncestorOf(widgetAt(window, QPoint(20, 600))));
    }

    void screenshot() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* modal = new ModalButton(new QPushButton(u"Voir les 3 articles en surplus"_s), [] {
            auto* content = new QWidget;
            auto* column = new QVBoxLayout(content);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(16);
            auto* heading = new QLabel(u"K12: Kit de fixation murale"_s);
            theme::setTextSize(heading, theme::TextSize::ExtraLarge);
            theme::setWeight(heading, theme::Weight::Semibold);
            column->addWidget(heading);
            auto* table = new ItemsTable;
            Selection query;
            query.insert(u"A1"_s, KitLine{Item{u"A1"_s, u"Vis 4x40"_s, 1}, 12});
            table->setRows(QList<KitLine>{KitLine{Item{u"A1"_s, u"Vis 4x40"_s, 1}, 1200},
                                          KitLine{Item{u"B2"_s, u"Cheville nylon"_s, 1}, 2.5},
                                          KitLine{Item{u"C3"_s, u"Rondelle"_s, 1}, 4}});
            table->setQuery(query);
            table->setRowHighlight([](const KitLine& row, int) { return row.item.id == u"A1"_s; });
            column->addWidget(table);
            return content;
        });
        // The trigger is the push button passed in, so the cast succeeds.
        auto* primary = qobject_cast<QPushButton*>(modal->trigger());
        primary->setProperty("variant", u"primary"_s);
        // A property set after construction does not by itself reapply style sheet rules that
        // select on it, hence the restyle call.
        theme::restyle(primary);
        layout->addWidget(modal, 0, Qt::AlignRight);
        layout->addStretch();
        window.resize(1100, 620);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        modal->setOpen(true);
        // Lets the dialog and the table finish their layout before the capture.
        QApplication::processEvents();
        saveScreenshot(window, u"modalbutton.png"_s);
    }
};

// Creates the QApplication and runs every private slot of TestModalButton.
QTEST_MAIN(TestModalButton)
#include "tst_modalbutton.moc"
