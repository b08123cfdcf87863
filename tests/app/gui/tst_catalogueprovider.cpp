// The catalogue gate of each window over real database files.

#include "tests/support/CatalogueFixture.h"

#include "app/Router.h"
#include "app/gui/AppRoot.h"
#include "app/gui/MainLayout.h"
#include "app/gui/RouterView.h"
#include "ui/gui/Notifications.h"

#include <QDir>
#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using testsupport::kit;
using testsupport::kitCodes;
using testsupport::line;

namespace {

// The provider's own debug lines ("#0" to "#5", "### ERR1", "### ERR2"), in order.
QStringList steps;
// The handler that was installed before recordSteps. Messages other than debug messages are passed
// on to it; debug messages stop here.
QtMessageHandler previousHandler = nullptr;

// Keeps only "lumbra" category messages that start with '#', so `steps` holds the provider's step
// lines and nothing else.
void recordSteps(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (context.category && qstrcmp(context.category, "lumbra") == 0 && message.startsWith(u'#'))
        steps.append(message);
    if (type != QtDebugMsg)
        previousHandler(type, context, message);
}

// Keeps the descriptions of error cards titled with the generic message; cards of any other kind
// or title are ignored.
QStringList descriptions(const Notifications& notifications) {
    QStringList out;
    for (NotificationCard* card : notifications.cards()) {
        if (card->kind() == Notifications::Kind::Error && card->message() == u"Une erreur est survenue"_s)
            out.prepend(card->description()); // oldest first
    }
    return out;
}

std::unique_ptr<AppRoot> openWindow(const QString& address) {
    auto root = std::make_unique<AppRoot>(address);
    root->resize(1000, 700);
    root->show();
    return root;
}

// Waits, up to qWaitFor's default timeout, for the `loads`-th "#3" and for the provider to be
// idle. `steps` is cleared only in init(), so after one refresh the count to wait for is 2.
bool loaded(AppRoot& root, int loads = 1) {
    return QTest::qWaitFor([&] { return steps.count(u"#3"_s) >= loads && !root.provider().isBusy(); });
}

} // namespace

class TestCatalogueProvider : public QObject {
    Q_OBJECT
    testsupport::CatalogueFixture fixture;

    // K2 is written before K1; opensOnceBothListsAreThere expects the kits back in that same
    // order.
    void fillCatalogue() {
        QCOMPARE(fixture.replace(QJsonArray{
                     kit(u"K2"_s, u"Kit vis"_s, 10, {line(u"A1"_s, u"Vis"_s, 1, 4)}),
                     kit(u"K1"_s, u"Kit écrous"_s, 20,
                         {line(u"A1"_s, u"Vis"_s, 1, 2), line(u"B2"_s, u"Écrou"_s, 0.5, 8)}),
                 }),
                 QString());
    }

private Q_SLOTS:
    // Installed once for the whole run; `steps` is emptied before each test in init().
    void initTestCase() { previousHandler = qInstallMessageHandler(recordSteps); }
    void init() {
        steps.clear();
        // Each test starts from a freshly created database.
        QCOMPARE(fixture.createDatabase(), QString());
    }

    void opensOnceBothListsAreThere() {
        fillCatalogue();
        auto root = openWindow(u"/"_s);
        // Nothing but the spinner until the load has ended.
        QVERIFY(root->provider().spinner()->isVisible());
        QVERIFY(!root->routerView());
        QVERIFY(loaded(*root));
        QVERIFY(root->routerView());
        QVERIFY(root->routerView()->mainLayout()->isVisible());
        QVERIFY(!root->provider().spinner()->isVisible());
        // A load in which both reads succeed logs the six steps in order, with no error line.
        QCOMPARE(steps, (QStringList{u"#0"_s, u"#1"_s, u"#2"_s, u"#3"_s, u"#4"_s, u"#5"_s}));
        const CatalogueContext& catalogue = root->provider().catalogue();
        QCOMPARE(kitCodes(catalogue.kits()), (QStringList{u"K2"_s, u"K1"_s}));
        QCOMPARE(catalogue.items().size(), 2);
        // The "/" address ends up as the single history entry "/kits" once the gate opens.
        QCOMPARE(root->router().history(), QStringList{u"/kits"_s});
        QVERIFY(descriptions(root->notifications()).isEmpty());
        // Pages find the same context from where they stand.
        QCOMPARE(&CatalogueContext::of(root->routerView()->page()), &catalogue);
    }

    // Each row gives: SQL that damages the stored catalogue, whether to remove the database
    // folder, the prefixes of the expected step lines, and text that each error description must
    // contain, in order. When both reads fail, the steps stop at the second error line, with no
    // "#4" or "#5".
    void failingReadsAtStart_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("removeFolder");
        QTest::addColumn<QStringList>("expectedSteps");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("kit read fails")
            << u"DROP TABLE kits_items;"_s << false
            << QStringList{u"#0"_s, u"### ERR1"_s, u"#3"_s, u"#4"_s, u"#5"_s} << QStringList{u"kits_items"_s};
        QTest::newRow("both fail, kits' first")
            << u"DROP TABLE kits_items; DROP TABLE kits; DROP TABLE items;"_s << false
            << QStringList{u"#0"_s, u"### ERR1"_s, u"#3"_s, u"### ERR2"_s}
            << QStringList{u"kits"_s, u"no such table: items"_s};
        QTest::newRow("no database folder")
            << QString() << true << QStringList{u"#0"_s, u"### ERR1"_s, u"#3"_s, u"### ERR2"_s}
            << QStringList{u"(code: 14)"_s, u"(code: 14)"_s};
        // Emptying kits_items raises no error, and all six steps run. The checks below still
        // expect the gate to stay closed.
        QTest::newRow("no kit with a line: no message")
            << u"DELETE FROM kits_items;"_s << false
            << QStringList{u"#0"_s, u"#1"_s, u"#2"_s, u"#3"_s, u"#4"_s, u"#5"_s} << QStringList{};
    }
    void failingReadsAtStart() {
        QFETCH(QString, sql);
        QFETCH(bool, removeFolder);
        QFETCH(QStringList, expectedSteps);
        QFETCH(QStringList, errors);
        fillCatalogue();
        if (!sql.isEmpty())
            QCOMPARE(fixture.exec(sql), QString());
        if (removeFolder)
            fixture.removeDatabaseFolder();
        auto root = openWindow(u"/"_s);
        QVERIFY(loaded(*root));
        // loaded() returns as soon as "#3" is logged and the provider is idle. The short wait lets
        // any later step line or notification arrive before the counts are compared.
        QTest::qWait(20);
        QCOMPARE(steps.size(), expectedSteps.size());
        for (qsizetype i = 0; i < steps.size(); ++i)
            QVERIFY2(steps[i].startsWith(expectedSteps[i]), qPrintable(steps[i]));
        const QStringList shown = descriptions(root->notifications());
        QCOMPARE(shown.size(), errors.size());
        for (qsizetype i = 0; i < errors.size(); ++i) {
            QVERIFY2(shown[i].contains(errors[i]), qPrintable(shown[i]));
            // The debug line carries the same text.
            QVERIFY(steps.filter(u"### ERR"_s).value(i).endsWith(shown[i]));
        }
        // The gate stays closed: the update page stands in place of the spinner, the
        // notifications over it.
        QVERIFY(!root->routerView());
        QVERIFY(!root->provider().spinner()->isVisible());
        QVERIFY(root->provider().firstStartPage() && root->provider().firstStartPage()->isVisible());
        for (NotificationCard* card : root->notifications().cards())
            QVERIFY(card->isVisible());
        QVERIFY(root->findChildren<MainLayout*>().isEmpty());
        // Only the "both fail, kits' first" row has two errors with the folder kept, so only that
        // row saves a screenshot.
        if (errors.size() == 2 && !removeFolder) {
            QDir().mkpath(QStringLiteral(LUMBRA_BUILD_DIR "/artifacts"));
            QVERIFY(root->grab().save(QStringLiteral(LUMBRA_BUILD_DIR "/artifacts/gate-two-failures.png")));
        }
    }

    // The lists in place stay while a reload runs; a failed read keeps its list.
    void reloadWhoseKitReadFails() {
        fillCatalogue();
        auto root = openWindow(u"/search"_s);
        QVERIFY(loaded(*root));
        const CatalogueContext& catalogue = root->provider().catalogue();
        const KitList before = catalogue.kits();
        QPointer<QWidget> page = root->routerView()->page();
        // The renamed table makes the next kit read fail while the items still read.
        QCOMPARE(fixture.exec(u"ALTER TABLE kits_items RENAME TO lines;"_s), QString());
        catalogue.refresh();
        QVERIFY(loaded(*root, 2));
        // The same storage pointer shows that the kit list from before the refresh is still in
        // place, not a reloaded one.
        QCOMPARE(catalogue.kits().constData(), before.constData());
        QCOMPARE(descriptions(root->notifications()).size(), 1);
        QVERIFY(page && page->isVisible());
        // The page shown before the failed reload is the same object after it.
        QCOMPARE(root->routerView()->page(), page.data());
    }

    void reloadBringsNewLists() {
        fillCatalogue();
        auto root = openWindow(u"/search"_s);
        QVERIFY(loaded(*root));
        const CatalogueContext& catalogue = root->provider().catalogue();
        QPointer<QWidget> page = root->routerView()->page();
        QStringList seen;
        // Connected before the refresh, so every `changed` emission of the reload is recorded with
        // the sizes at that moment.
        connect(&catalogue, &CatalogueContext::changed, this, [&] {
            seen.append(u"%1 kits, %2 items"_s.arg(catalogue.kits().size()).arg(catalogue.items().size()));
        });
        QCOMPARE(fixture.replace(QJsonArray{kit(u"K9"_s, u"Kit"_s, 1, {line(u"C3"_s, u"Clou"_s, 1, 1)})}),
                 QString());
        catalogue.refresh();
        QVERIFY(loaded(*root, 2));
        // The new kits first, for a moment with the previous items.
        QCOMPARE(seen, (QStringList{u"1 kits, 2 items"_s, u"1 kits, 1 items"_s}));
        QCOMPARE(kitCodes(catalogue.kits()), QStringList{u"K9"_s});
        QCOMPARE(root->routerView()->page(), page.data());
    }

    void refreshDuringALoadIsDropped() {
        fillCatalogue();
        auto root = openWindow(u"/"_s);
        QVERIFY(root->provider().isBusy());
        // Both refreshes come while the first load is busy. The counts below show that neither
        // started a read.
        root->provider().catalogue().refresh();
        root->provider().catalogue().refresh();
        QVERIFY(loaded(*root));
        // Leaves time for a refresh that was not dropped to log its own steps.
        QTest::qWait(50);
        QCOMPARE(steps.count(u"#0"_s), 1);
        QCOMPARE(steps.count(u"#3"_s), 1);
        // Once the load has ended, a refresh reads again.
        root->provider().catalogue().refresh();
        // The refresh starts a load at once: the provider is busy before control returns to the
        // event loop.
        QVERIFY(root->provider().isBusy());
        root->provider().catalogue().refresh();
        QVERIFY(loaded(*root, 2));
        QTest::qWait(50);
        QCOMPARE(steps.count(u"#0"_s), 2);
    }

    void reloadWithoutKitsClosesTheGate() {
        fillCatalogue();
        auto root = openWindow(u"/search"_s);
        QVERIFY(loaded(*root));
        // The QPointers turn null when their widgets are deleted, which shows the router view and
        // the page being torn down.
        QPointer<QWidget> view = root->routerView();
        QPointer<QWidget> page = root->routerView()->page();
        QCOMPARE(fixture.exec(u"DELETE FROM kits_items;"_s), QString());
        root->provider().catalogue().refresh();
        // Down as soon as the empty kit list is in place, whatever the items then give.
        QVERIFY(QTest::qWaitFor([&] { return !view; }));
        QVERIFY(!page);
        QVERIFY(root->provider().isBusy());
        QVERIFY(root->provider().spinner()->isVisible());
        QVERIFY(loaded(*root, 2));
        QVERIFY(!root->routerView());
        // An empty kit list closes the gate without any error notification.
        QVERIFY(descriptions(root->notifications()).isEmpty());
        // Once the load has ended, the update page in its place.
        QVERIFY(root->provider().firstStartPage() && root->provider().firstStartPage()->isVisible());
    }

    // A window that goes while its load runs (the viewer given a new document) leaves the
    // load's answers without a receiver, and nothing else.
    void windowGoneDuringItsLoad() {
        fillCatalogue();
        auto root = openWindow(u"/pdfview?url=1"_s);
        QVERIFY(root->provider().isBusy());
        // The window is destroyed while its load is still busy.
        root.reset();
        auto next = openWindow(u"/pdfview?url=2"_s);
        // The next window still gets its router view, and its own address, with no trace of the
        // destroyed one.
        QVERIFY(QTest::qWaitFor([&] { return next->routerView() != nullptr; }));
        QCOMPARE(next->router().queryParameter(u"url"_s), u"2"_s);
    }

    void twoWindowsLoadEachTheirOwn() {
        fillCatalogue();
        auto main = openWindow(u"/"_s);
        auto viewer = openWindow(u"/pdfview?url=blob:http://lumbra.localhost/1"_s);
        QVERIFY(loaded(*main));
        QVERIFY(QTest::qWaitFor([&] { return viewer->routerView() != nullptr; }));
        QVERIFY(QTest::qWaitFor([&] { return !viewer->provider().isBusy(); }));
        // Each window ran a full load of its own: two "#0" lines and two "#5" lines.
        QCOMPARE(steps.count(u"#0"_s), 2);
        QCOMPARE(steps.count(u"#5"_s), 2);
        const CatalogueContext& a = main->provider().catalogue();
        const CatalogueContext& b = viewer->provider().catalogue();
        QVERIFY(&a != &b);
        QCOMPARE(kitCodes(a.kits()), kitCodes(b.kits()));
        // Same codes, but separate list storage for each window.
        QVERIFY(a.kits().constData() != b.kits().constData());
        QVERIFY(main->routerView()->mainLayout());
        // The viewer address opens a router view without the main layout.
        QVERIFY(!viewer->routerView()->mainLayout());
        // A reload of one window leaves the other alone.
        a.refresh();
        QVERIFY(main->provider().isBusy());
        QVERIFY(!viewer->provider().isBusy());
    }
};

QTEST_MAIN(TestCatalogueProvider)
#include "tst_catalogueprovider.moc"
