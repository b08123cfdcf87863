/*
 * Drives the Notifications service on a real, shown window and checks its cards by their geometry,
 * visibility, timers and focus. Each test builds a Host, which owns the window, attaches the
 * service to it and parks the pointer at the lower left, away from the cards at the top right,
 * because a pointer over a card holds its countdown. Cards are opened through info, warning, error
 * or open and are read back through cards(), newest first. The dialog tests add OverlayDialog
 * instances to the same window to check that cards stay on top while the dialog keeps the keyboard
 * focus.
 */
#include "app/gui/AppTheme.h"
#include "ui/gui/Notifications.h"
#include "ui/gui/Overlay.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QTest>

using namespace Qt::StringLiterals;

using Kind = Notifications::Kind;

// A window-sized host with its notification service.
struct Host {
    // Parent of the service and so of every card; destroying the Host deletes them all.
    QWidget window;
    // Owned by window through Qt parenting, not by Host.
    Notifications* notifications;
    explicit Host(QSize size = {1200, 800}) {
        theme::apply(&window);
        window.resize(size);
        notifications = new Notifications(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Parks the pointer 10 px from the bottom left corner, far from the cards, so no card
        // starts out held.
        QTest::mouseMove(&window, QPoint(10, size.height() - 10));
    }
    QList<NotificationCard*> cards() const { return notifications->cards(); }
    QRect cardRect(NotificationCard* card) const {
        // Maps the card's origin into window coordinates, so its position compares with the
        // window's edges whatever widgets lie between them.
        return QRect(card->mapTo(&window, QPoint(0, 0)), card->size());
    }
    // Hovering a card holds every countdown and spreads a folded pile, as fourInARowPileUp checks.
    void pointAt(NotificationCard* card) { QTest::mouseMove(&window, cardRect(card).center()); }
    void pointAway() { QTest::mouseMove(&window, QPoint(10, window.height() - 10)); }
};

class TestNotifications : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Expected widths: 300 - 2 × 24 = 252 on the narrow window, while on the wide one the card
    // stays at 384, far less than 1200 - 48.
    void placement_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("width");
        QTest::newRow("wide window") << QSize(1200, 800) << 384;
        QTest::newRow("narrow window") << QSize(300, 400) << 252;
    }
    void placement() {
        QFETCH(QSize, window);
        QFETCH(int, width);
        Host host(window);
        host.notifications->error(u"Une erreur est survenue"_s, u"no such table: kits"_s);
        NotificationCard* card = host.cards().value(0);
        QVERIFY(card && card->isVisible());
        const QRect r = host.cardRect(card);
        QCOMPARE(r.top(), 24);
        // QRect::right() is left + width - 1, hence the -1 when measuring the right margin.
        QCOMPARE(window.width() - 1 - r.right(), 24);
        QCOMPARE(r.width(), width);
        // Resizing the window keeps the corner.
        host.window.resize(window + QSize(100, 0));
        // Polled, because the card moves only after the window has handled its resize.
        QTRY_COMPARE(host.window.width() - 1 - host.cardRect(card).right(), 24);
    }

    // A seconds value of -1 becomes std::nullopt; the expected duration is in milliseconds, 4500
    // when no time is given, and 0 means the card never times out.
    void textsStandAsGiven_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("description");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("duration");
        // The tags and the ampersand must show literally, which the PlainText check below
        // enforces.
        QTest::newRow("error, default time") << int(Kind::Error) << u"Une erreur est survenue"_s
                                             << u"<b>not</b> markup & co"_s << -1.0 << 4500;
        QTest::newRow("warning, no description")
            << int(Kind::Warning) << u"Aucun article sélectionné"_s << QString() << -1.0 << 4500;
        QTest::newRow("neutral, 12 s")
            << int(Kind::Neutral) << u"Mise à jour disponible"_s << u"Veuillez"_s << 12.0 << 12000;
        QTest::newRow("until closed") << int(Kind::Neutral) << u"m"_s << QString() << 0.0 << 0;
    }
    void textsStandAsGiven() {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(QString, description);
        QFETCH(double, seconds);
        QFETCH(int, duration);
        Host host;
        host.notifications->open(Kind(kind), message, description,
                                 seconds >= 0 ? std::optional<double>(seconds) : std::nullopt);
        NotificationCard* card = host.cards().value(0);
        QVERIFY(card);
        QCOMPARE(card->kind(), Kind(kind));
        QCOMPARE(card->message(), message);
        QCOMPARE(card->description(), description);
        QCOMPARE(card->duration(), duration);
        // Only a positive duration starts a countdown; 0 keeps the card until it is closed.
        QCOMPARE(card->isCountingDown(), duration > 0);
        for (QLabel* label : card->findChildren<QLabel*>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        const auto labels = card->findChildren<QLabel*>();
        // An empty description creates no label at all, rather than an empty one.
        QCOMPARE(labels.size(), description.isEmpty() ? 1 : 2);
        // findChildren is expected to list the message label first, at 16 px, and then the
        // description at 14 px.
        QCOMPARE(labels[0]->font().pixelSize(), 16);
        if (labels.size() > 1)
            QCOMPARE(labels[1]->font().pixelSize(), 14);
    }

    // Closes the newest card with a mouse click on its cross, then the other with Enter on its
    // focused cross; once no card remains, the stack itself hides.
    void closeByCrossOrEnter() {
        Host host;
        host.notifications->info(u"one"_s);
        host.notifications->info(u"two"_s);
        QCOMPARE(host.cards().size(), 2);
        QTest::mouseClick(host.cards()[0]->closeButton(), Qt::LeftButton);
        QTRY_COMPARE(host.cards().size(), 1);
        // cards()[0] was "two", the newest, so "one" is what is left.
        QCOMPARE(host.cards()[0]->message(), u"one"_s);
        QAbstractButton* cross = host.cards()[0]->closeButton();
        // The focus mark shows when the keyboard brought the focus, not when the window gave
        // its first focusable widget the focus by itself.
        const auto marked = [cross] {
            // Scans the rendered button for any pixel with blue above 200 and red below 200, which
            // is taken as the focus mark's colour.
            const QImage image = cross->grab().toImage();
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y).blue() > 200 && image.pixelColor(x, y).red() < 200)
                        return true;
            return false;
        };
        // Clearing first makes setFocus really change the focus, so the button sees the reason
        // given.
        cross->clearFocus();
        cross->setFocus(Qt::ActiveWindowFocusReason);
        QVERIFY(cross->hasFocus());
        QVERIFY(!marked());
        cross->clearFocus();
        cross->setFocus(Qt::TabFocusReason);
        QVERIFY(marked());
        QTest::keyClick(cross, Qt::Key_Return);
        QTRY_VERIFY(host.cards().isEmpty());
        QVERIFY(!host.notifications->stack()->isVisible());
    }

    void closesAfterItsDuration() {
        Host host;
        // {} leaves the description empty; the last argument is in seconds.
        host.notifications->warning(u"short"_s, {}, 0.2);
        host.notifications->warning(u"long"_s, {}, 30);
        QCOMPARE(host.cards().size(), 2);
        // Polled within QTRY's default timeout, so the 0.2 s card must close long before the 30 s
        // one.
        QTRY_COMPARE(host.cards().size(), 1);
        QCOMPARE(host.cards()[0]->message(), u"long"_s);
    }

    // The newest on top, older ones below, 16 px apart; more than three fold into a pile that
    // spreads under the pointer and holds every card; leaving restarts each full duration.
    void fourInARowPileUp() {
        Host host;
        for (int i = 1; i <= 3; ++i)
            host.notifications->info(u"notice %1"_s.arg(i), u"description"_s, 0.6);
        // cards() lists the newest first, so cards[0] is notice 3.
        auto cards = host.cards();
        QCOMPARE(cards.size(), 3);
        QCOMPARE(cards[0]->message(), u"notice 3"_s);
        for (int i = 1; i < 3; ++i) {
            QVERIFY(cards[i]->isVisible());
            // QRect::bottom() is top + height - 1, so bottom + 1 + 16 means a gap of exactly 16
            // px.
            QCOMPARE(host.cardRect(cards[i]).top(), host.cardRect(cards[i - 1]).bottom() + 1 + 16);
        }

        host.notifications->info(u"notice 4"_s, u"description"_s, 0.6);
        cards = host.cards();
        QCOMPARE(cards.size(), 4);
        QVERIFY(cards[0]->isVisible());
        for (int i = 1; i < 4; ++i)
            QVERIFY(!cards[i]->isVisible());
        // Folded, the stack is shorter than two cards plus one gap even though it holds four.
        const int foldedHeight = host.notifications->stack()->height();
        QVERIFY(foldedHeight < 2 * cards[0]->height() + 16);

        host.pointAt(cards[0]);
        for (int i = 0; i < 4; ++i) {
            QVERIFY(cards[i]->isVisible());
            QVERIFY(!cards[i]->isCountingDown());
            if (i > 0)
                QCOMPARE(host.cardRect(cards[i]).top(), host.cardRect(cards[i - 1]).bottom() + 1 + 16);
        }
        // Moving down the spread cards, across the gaps, keeps them held.
        host.pointAt(cards[3]);
        // 800 ms is past the 0.6 s duration, so any card still counting down would already have
        // closed.
        QTest::qWait(800);
        QCOMPARE(host.cards().size(), 4);
        for (NotificationCard* card : host.cards())
            QVERIFY(!card->isCountingDown());

        host.pointAway();
        // Leaving folds the pile again at once.
        QVERIFY(!cards[1]->isVisible());
        for (NotificationCard* card : host.cards()) {
            QVERIFY(card->isCountingDown());
            // More than 450 of the 600 ms must remain, so each countdown restarted rather than
            // resuming where it paused.
            QVERIFY(card->remainingTime() > 450);
        }
        QTRY_VERIFY(host.cards().isEmpty());
    }

    // A card that arrives while the pointer holds the stack waits too, and starts counting only
    // when the pointer leaves.
    void newNoticeWhileHeldWaits() {
        Host host;
        host.notifications->info(u"first"_s);
        host.pointAt(host.cards()[0]);
        host.notifications->info(u"second"_s);
        QVERIFY(!host.cards()[0]->isCountingDown());
        host.pointAway();
        QVERIFY(host.cards()[0]->isCountingDown());
    }

    // Above an open dialog and its backdrop, whichever came first; the dialog stays open and
    // keeps the input: after a click on the ×, the keys go on to the box inside the dialog, not
    // to the page behind it, and Escape closes the dialog.
    void standsAboveDialogs_data() {
        QTest::addColumn<bool>("dialogFirst");
        QTest::newRow("dialog opened first") << true;
        QTest::newRow("dialog opened while it shows") << false;
    }
    void standsAboveDialogs() {
        QFETCH(bool, dialogFirst);
        Host host;
        // The page's own box, which has the focus before any dialog opens and must get it back
        // when the dialog goes.
        auto* behind = new QLineEdit(&host.window);
        behind->show();
        host.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        behind->setFocus(Qt::MouseFocusReason);
        auto* dialog = new OverlayDialog(&host.window);
        auto* box = new QLineEdit;
        dialog->setBody(box);
        // Counts Escape's close request; the dialog stays open until dismiss() below.
        QSignalSpy closing(dialog, &OverlayDialog::closeRequested);
        if (dialogFirst)
            dialog->open();
        host.notifications->info(u"Mise à jour disponible"_s, u"Veuillez effectuer une mise à jour"_s, 12);
        if (!dialogFirst)
            dialog->open();
        QVERIFY(dialog->isVisible());
        NotificationCard* card = host.cards().value(0);
        QVERIFY(card);
        // Hit tests at the card's centre and 4 px inside its top left corner must find the card or
        // one of its children, not the dialog or its backdrop.
        for (QPoint p : {host.cardRect(card).center(), host.cardRect(card).topLeft() + QPoint(4, 4)}) {
            QWidget* hit = host.window.childAt(p);
            QVERIFY(hit == card || card->isAncestorOf(hit));
        }
        QTest::mouseClick(box, Qt::LeftButton);
        QTRY_VERIFY(box->hasFocus());
        // The click on the cross must not take the keyboard focus out of the dialog's box.
        QTest::mouseClick(card->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(host.cards().isEmpty());
        QVERIFY(dialog->isVisible());
        QVERIFY(box->hasFocus());
        // Keys go to whatever QApplication reports as focused, the same path real typing takes.
        QTest::keyClicks(QApplication::focusWidget(), u"abc"_s);
        QCOMPARE(box->text(), u"abc"_s);
        QCOMPARE(behind->text(), QString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(closing.count(), 1);
        dialog->dismiss();
        // Dismissing restores the focus to the page box that had it before the dialog opened.
        QCOMPARE(QApplication::focusWidget(), behind);
    }

    // A focus that lands behind an open dialog (the page's next box, as when a focused widget
    // goes) comes back to where it was inside the dialog.
    void anOpenDialogKeepsTheFocus() {
        Host host;
        auto* behind = new QLineEdit(&host.window);
        behind->show();
        host.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        auto* dialog = new OverlayDialog(&host.window);
        auto* body = new QWidget;
        auto* layout = new QVBoxLayout(body);
        auto* first = new QLineEdit(body);
        auto* second = new QLineEdit(body);
        layout->addWidget(first);
        layout->addWidget(second);
        dialog->setBody(body);
        dialog->open();
        QTest::mouseClick(second, Qt::LeftButton);
        QTRY_VERIFY(second->hasFocus());
        // Forcing the focus behind the open dialog is undone at once, so second keeps it.
        behind->setFocus(Qt::TabFocusReason);
        QVERIFY(second->hasFocus());
        // A dialog opened above takes it; the one below leaves it there.
        auto* above = new OverlayDialog(&host.window);
        above->setBody(new QLineEdit);
        above->open();
        // The newer dialog moves the focus into its own body.
        QVERIFY(above->isAncestorOf(QApplication::focusWidget()));
        above->dismiss();
        // Dismissing the upper dialog hands the focus back to where it was in the lower one.
        QCOMPARE(QApplication::focusWidget(), second);
        dialog->dismiss();
    }

    // Saves two images of four cards, one folded and one spread under the pointer, into an
    // artifacts folder of the build directory; the test checks only that saving succeeds.
    void screenshotOfFourStacked() {
        Host host(QSize(900, 640));
        host.notifications->info(u"Mise à jour disponible"_s,
                                 u"Veuillez effectuer une mise à jour pour avoir les dernières données et "
                                 u"prix des Kits"_s);
        host.notifications->warning(u"Aucun article sélectionné"_s);
        host.notifications->error(u"Une erreur est survenue"_s, u"error returned from database: (code: 1) "
                                                                u"no such table: kits"_s);
        host.notifications->open(Kind::Neutral, u"Mise à jour disponible"_s, u"En gras"_s, {}, true);
        // mkpath creates the folder and any missing parents, which the saves below need.
        QDir().mkpath(QStringLiteral(LUMBRA_BUILD_DIR "/artifacts"));
        QVERIFY(
            host.window.grab().save(QStringLiteral(LUMBRA_BUILD_DIR "/artifacts/notifications-folded.png")));
        host.pointAt(host.cards()[0]);
        QVERIFY(
            host.window.grab().save(QStringLiteral(LUMBRA_BUILD_DIR "/artifacts/notifications-spread.png")));
    }
};

// Creates the QApplication the widgets need and runs each private slot, with its _data rows, as a
// test.
QTEST_MAIN(TestNotifications)
#include "tst_notifications.moc"
