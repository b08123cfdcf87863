/*
 * Tests the window's frame over an in-memory catalogue: which addresses open inside the layout and
 * which alone, that nothing routes before the catalogue is loaded, that the menu selection follows
 * clicks and not the address, focus marks after clicks, page lifetime across visits, the Tab
 * order, the French toolkit and a screenshot. Each test builds a Window, waits for the router view
 * to appear, then drives it by menu clicks or by pushing on the router. initTestCase must run
 * before any Window so the layout reads "lastUpdate" from an empty profile.
 */
#include "FrameFixture.h"

#include "app/Router.h"
#include "app/gui/AppRoot.h"
#include "app/gui/MainLayout.h"
#include "app/gui/NotFoundPage.h"
#include "app/gui/RouterView.h"
#include "ui/gui/FocusRing.h"
#include "ui/gui/Notifications.h"

#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

// A window's interface over a catalogue in memory, opened and shown.
struct Window {
    // Declared before root, so the root is destroyed first and never outlives the catalogue whose
    // loader it was given.
    MemoryCatalogue catalogue;
    std::unique_ptr<AppRoot> root;

    // With hold, the catalogue's reads wait for release(); nothingBeforeTheGateOpens releases once
    // per read, the kits then the items.
    explicit Window(const QString& address, bool hold = false) {
        catalogue.kits = sampleKits();
        catalogue.items = sampleItems();
        catalogue.holding = hold;
        // Kits, items and hold are set before the root exists, so its load sees them whenever it
        // starts.
        root = std::make_unique<AppRoot>(address, catalogue.loader());
        root->resize(1200, 800);
        root->show();
    }
    // The router view exists only once the catalogue is loaded; qWaitFor gives false when its
    // default timeout passes first.
    bool waitOpen() {
        return QTest::qWaitFor([this] { return root->routerView() != nullptr; });
    }
    // Null before the gate opens, and also for viewer addresses, which get a router view but no
    // layout.
    MainLayout* layout() const { return root->routerView() ? root->routerView()->mainLayout() : nullptr; }
    QWidget* page() const { return root->routerView() ? root->routerView()->page() : nullptr; }
    // A failing QVERIFY here returns from this helper only, so the calling test goes on.
    void click(const QString& key) {
        MenuEntry* entry = layout()->entry(key);
        QVERIFY(entry);
        QTest::mouseClick(entry, Qt::LeftButton);
    }
};

class TestFrame : public QObject {
    Q_OBJECT
    QTemporaryDir profile;

private Q_SLOTS:
    // The layout's update check reads "lastUpdate": from an empty profile, never the machine's.
    void initTestCase() {
        QVERIFY(profile.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(profile.path()));
    }
    // Paths match without regard to case or a final slash, yet history keeps the address as typed;
    // only "/" is redirected, its query dropped. "/kits/K1" matches no route and shows the 404
    // page inside the layout.
    void routes_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("inLayout");
        QTest::addColumn<bool>("notFound");
        QTest::addColumn<QStringList>("history");
        QTest::newRow("root goes on to the kits") << u"/"_s << true << false << QStringList{u"/kits"_s};
        QTest::newRow("root with a query") << u"/?a=1"_s << true << false << QStringList{u"/kits"_s};
        QTest::newRow("kits") << u"/kits"_s << true << false << QStringList{u"/kits"_s};
        QTest::newRow("kits in capitals") << u"/KITS"_s << true << false << QStringList{u"/KITS"_s};
        QTest::newRow("kits, final slash") << u"/kits/"_s << true << false << QStringList{u"/kits/"_s};
        QTest::newRow("kits, further segment") << u"/kits/K1"_s << true << true << QStringList{u"/kits/K1"_s};
        QTest::newRow("search") << u"/search"_s << true << false << QStringList{u"/search"_s};
        QTest::newRow("update") << u"/Update/"_s << true << false << QStringList{u"/Update/"_s};
        QTest::newRow("unknown") << u"/nowhere"_s << true << true << QStringList{u"/nowhere"_s};
        QTest::newRow("viewer") << u"/pdfview?url=blob:http://lumbra.localhost/1"_s << false << false
                                << QStringList{u"/pdfview?url=blob:http://lumbra.localhost/1"_s};
        QTest::newRow("viewer in capitals")
            << u"/PDFVIEW/"_s << false << false << QStringList{u"/PDFVIEW/"_s};
    }
    void routes() {
        QFETCH(QString, address);
        QFETCH(bool, inLayout);
        QFETCH(bool, notFound);
        QFETCH(QStringList, history);
        Window w(address);
        QVERIFY(w.waitOpen());
        QCOMPARE(w.layout() != nullptr, inLayout);
        QVERIFY(w.page());
        QVERIFY(w.page()->isVisible());
        auto* missing = qobject_cast<NotFoundPage*>(w.page());
        QCOMPARE(missing != nullptr, notFound);
        if (missing) {
            auto* text = missing->findChild<QLabel*>();
            QCOMPARE(text->text(), u"404"_s);
            QVERIFY(!text->font().bold());
        }
        if (inLayout) {
            QVERIFY(w.layout()->isVisible());
            // Opening at an address selects no entry, even on "/kits": the selection only follows
            // clicks.
            QCOMPARE(w.layout()->selectedKey(), QString());
            QVERIFY(w.layout()->contentPanel()->isAncestorOf(w.page()));
        }
        QCOMPARE(w.root->router().history(), history);
        // The window's services are found from the page.
        QCOMPARE(Router::of(w.page()), &w.root->router());
        QCOMPARE(Notifications::of(w.page()), &w.root->notifications());
        QCOMPARE(&CatalogueContext::of(w.page()), &w.root->provider().catalogue());
    }

    // No route, layout or page exists before the catalogue is there, nor the redirect of "/".
    void nothingBeforeTheGateOpens_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("after");
        QTest::newRow("main window") << u"/"_s << u"/kits"_s;
        QTest::newRow("viewer window") << u"/pdfview?url=x"_s << u"/pdfview?url=x"_s;
    }
    void nothingBeforeTheGateOpens() {
        QFETCH(QString, address);
        QFETCH(QString, after);
        // Held, so the load stops on its first read and the gate stays shut.
        Window w(address, true);
        // A short turn of the event loop, so anything shown too early would already be there.
        QTest::qWait(20);
        QVERIFY(!w.root->routerView());
        QVERIFY(w.root->findChildren<MainLayout*>().isEmpty());
        QVERIFY(w.root->provider().spinner()->isVisible());
        // The address is kept as given; "/" becomes "/kits" only after the gate opens.
        QCOMPARE(w.root->router().address(), address);
        w.catalogue.release(); // the kits
        // After the kits, the items read is the one held, so the view is still absent.
        QTRY_COMPARE(w.catalogue.heldReads(), 1);
        QVERIFY(!w.root->routerView());
        w.catalogue.release(); // the items
        QVERIFY(w.waitOpen());
        QVERIFY(!w.root->provider().spinner()->isVisible());
        QCOMPARE(w.root->router().history(), QStringList{after});
    }

    void menuSelectionFollowsClicksOnly() {
        Window w(u"/"_s);
        QVERIFY(w.waitOpen());
        MainLayout* layout = w.layout();
        QCOMPARE(layout->entry(u"menu-kits"_s)->label(), u"Kits"_s);
        QCOMPARE(layout->entry(u"menu-search"_s)->label(), u"Recherche"_s);
        QCOMPARE(layout->entry(u"menu-update"_s)->label(), u"Mise a jour"_s);
        QCOMPARE(layout->selectedKey(), QString());
        // The narrow width leaves only the icon, hence the label as a hint.
        QCOMPARE(layout->entry(u"menu-kits"_s)->width(), 72);

        // The label shows as a hint to the right of the icon.
        MenuEntry* search = layout->entry(u"menu-search"_s);
        // A ToolTip event sent by hand, as hovering would, at a point inside the entry.
        QHelpEvent hint(QEvent::ToolTip, QPoint(10, 10), search->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(search, &hint);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), u"Recherche"_s);
        QToolTip::hideText();

        w.click(u"menu-search"_s);
        QCOMPARE(w.root->router().path(), u"/search"_s);
        QCOMPARE(layout->selectedKey(), u"menu-search"_s);
        QVERIFY(layout->entry(u"menu-search"_s)->isSelected());
        QVERIFY(!layout->entry(u"menu-kits"_s)->isSelected());

        // Going elsewhere by the address leaves the selection where the click put it.
        w.root->router().push(u"/kits"_s);
        QCOMPARE(layout->selectedKey(), u"menu-search"_s);
        w.root->router().push(u"/nowhere"_s);
        QVERIFY(qobject_cast<NotFoundPage*>(w.page()));
        QCOMPARE(layout->selectedKey(), u"menu-search"_s);

        w.click(u"menu-update"_s);
        QCOMPARE(w.root->router().path(), u"/update"_s);
        QCOMPARE(layout->selectedKey(), u"menu-update"_s);
        QVERIFY(!layout->entry(u"menu-search"_s)->isSelected());
        // The layout lasted through every page.
        QCOMPARE(w.layout(), layout);
        // From "/": the redirect to "/kits", the click on search, two pushes and the click on
        // update make five entries.
        QCOMPARE(w.root->router().history(),
                 (QStringList{u"/kits"_s, u"/search"_s, u"/kits"_s, u"/nowhere"_s, u"/update"_s}));
    }

    // A click on an entry leaves no focus mark on any entry, whatever had the focus before: a
    // box of the page, or an entry reached by Tab. A click on the page's free space takes the
    // focus from a box too.
    void aClickLeavesNoFocusMark_data() {
        QTest::addColumn<bool>("tabbed");
        QTest::newRow("focus in the page's box") << false;
        QTest::newRow("focus on an entry by Tab") << true;
    }
    void aClickLeavesNoFocusMark() {
        QFETCH(bool, tabbed);
        Window w(u"/"_s);
        QVERIFY(w.waitOpen());
        // Focus and key events reach widgets only in the active window.
        QApplication::setActiveWindow(w.root.get());
        QVERIFY(QTest::qWaitForWindowActive(w.root.get()));
        auto* box = w.page()->findChild<QLineEdit*>();
        QVERIFY(box);
        QTest::mouseClick(box, Qt::LeftButton);
        QTRY_VERIFY(box->hasFocus());
        if (tabbed) {
            MenuEntry* kits = w.layout()->entry(u"menu-kits"_s);
            // Focus given by mouse reason shows no ring; the Tab that follows moves to the search
            // entry and gives the ring a target.
            kits->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(kits, Qt::Key_Tab);
            QCOMPARE(FocusRing::target(), w.layout()->entry(u"menu-search"_s));
        }
        w.click(u"menu-update"_s);
        QCOMPARE(w.root->router().path(), u"/update"_s);
        QCOMPARE(FocusRing::target(), nullptr);
        // After the click, neither the ring nor the keyboard focus rests on any entry.
        QVERIFY(!qobject_cast<MenuEntry*>(QApplication::focusWidget()));

        // Back on the kits, a click on the page's free space takes the focus from its box.
        w.click(u"menu-kits"_s);
        // The kits page is new after the click, so its box is looked up again.
        box = w.page()->findChild<QLineEdit*>();
        QTest::mouseClick(box, Qt::LeftButton);
        QTRY_VERIFY(box->hasFocus());
        // The point (5, 5) of the content panel is taken as free space outside any control.
        QTest::mouseClick(w.layout()->contentPanel(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!box->hasFocus());
        QCOMPARE(FocusRing::target(), nullptr);
    }

    void pagesAreFreshOnEachVisit() {
        Window w(u"/"_s);
        QVERIFY(w.waitOpen());
        w.click(u"menu-search"_s);
        QPointer<QWidget> search = w.page();
        QVERIFY(search);

        // Its own entry, or its path in other letters, keeps the page with its state.
        w.click(u"menu-search"_s);
        // Clicking the current entry pushes the path again but keeps the same page object.
        QCOMPARE(w.page(), search.data());
        w.root->router().push(u"/SEARCH/"_s);
        QCOMPARE(w.page(), search.data());

        w.click(u"menu-kits"_s);
        QVERIFY(w.page() != search.data());
        // The old page is deleted later, not at once, hence the wait until the guarded pointer
        // clears.
        QTRY_VERIFY(!search);
        w.click(u"menu-search"_s);
        QVERIFY(w.page());
        // Six entries: "/kits", "/search", "/search", "/SEARCH/", "/kits", "/search"; each click
        // pushes even when the page is kept.
        QCOMPARE(w.root->router().history().size(), 6);
    }

    // Tab goes round the page's own controls: the area that scrolls the page is never a stop, as it
    // shows no mark of the focus.
    void theScrollAreaIsNoTabStop_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("kits") << u"/kits"_s;
        QTest::newRow("search") << u"/search"_s;
        QTest::newRow("update") << u"/update"_s;
    }
    void theScrollAreaIsNoTabStop() {
        QFETCH(QString, address);
        Window w(address);
        QVERIFY(w.waitOpen());
        QApplication::setActiveWindow(w.root.get());
        QVERIFY(QTest::qWaitForWindowActive(w.root.get()));
        auto* scroll = w.root->findChild<QScrollArea*>(u"layoutScroll"_s);
        QVERIFY(scroll);
        // The page itself is the start of the round, with Tab reason as keyboard navigation gives.
        w.page()->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 40; ++i) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            // The press number in the message tells which Tab landed on the scroll area.
            QVERIFY2(focus != scroll && focus != scroll->viewport(), qPrintable(QString::number(i)));
            QTest::keyClick(focus, Qt::Key_Tab);
        }
    }

    // The interface speaks French: the locale, and the toolkit's own texts (an input's menu).
    void frenchToolkit() {
        Window w(u"/"_s);
        QVERIFY(w.waitOpen());
        QCOMPARE(QLocale().language(), QLocale::French);
        QCOMPARE(w.page()->locale().language(), QLocale::French);
        // The toolkit's own strings are translated too, not just the locale set.
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Undo"), u"&Annuler"_s);
        QCOMPARE(w.page()->font().pixelSize(), 14);
    }

    void screenshotOfTheMainWindow() {
        Window w(u"/"_s);
        QVERIFY(w.waitOpen());
        QCOMPARE(w.root->router().path(), u"/kits"_s);
        QTest::mouseMove(w.root.get(), QPoint(600, 400));
        // Lets the repaint after the pointer move land before the grab.
        QTest::qWait(50);
        // The artifacts folder may not exist yet; save fails without it.
        QDir().mkpath(QStringLiteral(LUMBRA_BUILD_DIR "/artifacts"));
        QVERIFY(w.root->grab().save(QStringLiteral(LUMBRA_BUILD_DIR "/artifacts/frame-main-window.png")));
    }
};

QTEST_MAIN(TestFrame)
#include "tst_frame.moc"
