// The main window without a catalogue (the first start), and the update-available check that
// the layout runs when it first shows; over real database files and a service on loopback.

#include "catalogue/CatalogueService.h"
#include "catalogue/CreatedAt.h"
#include "catalogue/LastUpdate.h"
#include "catalogue/gui/UpdatePage.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/TestService.h"
#include "tests/ui/gui/WidgetTestSupport.h"

#include "app/Router.h"
#include "app/gui/AppRoot.h"
#include "app/gui/MainLayout.h"
#include "app/gui/RouterView.h"
#include "ui/gui/Notifications.h"

#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;
using testsupport::kit;
using testsupport::kitCodes;
using testsupport::line;

namespace {

const QString importsPath = u"/api/v1/kitimports/"_s;

QList<NotificationCard*> cardsOf(const AppRoot& root, Notifications::Kind kind) {
    QList<NotificationCard*> out;
    for (NotificationCard* card : root.notifications().cards())
        if (card->kind() == kind)
            out.append(card);
    return out;
}

} // namespace

class TestFirstStart : public QObject {
    Q_OBJECT
    testsupport::CatalogueFixture fixture;
    std::unique_ptr<testsupport::TestService> service;

    std::unique_ptr<AppRoot> open(const QString& address) {
        auto root = std::make_unique<AppRoot>(address);
        root->resize(1000, 700);
        root->show();
        return root;
    }
    static bool loaded(AppRoot& root) {
        return QTest::qWaitFor([&] { return !root.provider().isBusy(); });
    }
    static UpdatePage* firstStartPage(const AppRoot& root) {
        QWidget* page = root.provider().firstStartPage();
        return page ? page->findChild<UpdatePage*>() : nullptr;
    }
    void fillCatalogue() {
        QCOMPARE(fixture.replace(QJsonArray{kit(u"K1"_s, u"Kit"_s, 10, {line(u"A1"_s, u"Vis"_s, 1, 4)})}),
                 QString());
    }

private Q_SLOTS:
    void initTestCase() { applyStyleSheet(); }
    void init() {
        QCOMPARE(fixture.createDatabase(), QString());
        QFile::remove(lastupdate::settingsPath());
        service = std::make_unique<testsupport::TestService>();
        catalogueservice::settings() = {};
        catalogueservice::settings().baseUrl = service->url();
        service->answerImports(u"2024-11-18T09:42:17.482Z"_s);
        service->answerKits({kit(u"007"_s, u"Kit d'équerres"_s, 12, {line(u"A1"_s, u"Équerre"_s, 1.5, 4)}),
                             kit(u"12"_s, u"Kit vis"_s, 5, {line(u"B2"_s, u"Vis"_s, 0.1, 50)})});
    }

    // Tables without rows: once the load has ended, the update page alone in place of the
    // spinner; the layout does not exist, so nothing checks for an update yet.
    void emptyCatalogueOffersTheUpdatePage() {
        auto root = open(u"/"_s);
        QVERIFY(root->provider().spinner()->isVisible());
        QVERIFY(!root->provider().firstStartPage());
        QVERIFY(loaded(*root));
        UpdatePage* page = firstStartPage(*root);
        QVERIFY(page);
        QVERIFY(page->isVisible());
        QVERIFY(!root->provider().spinner()->isVisible());
        QVERIFY(!root->routerView());
        QVERIFY(root->findChildren<MainLayout*>().isEmpty());
        QVERIFY(root->notifications().cards().isEmpty());
        QCOMPARE(&CatalogueContext::of(page), &root->provider().catalogue());
        saveScreenshot(*root, u"first-start.png"_s);
    }

    void viewerKeepsItsSpinner() {
        auto root = open(u"/pdfview?url=blob:http://lumbra.localhost/1"_s);
        QVERIFY(loaded(*root));
        QTest::qWait(20);
        QVERIFY(!root->provider().firstStartPage());
        QVERIFY(root->provider().spinner()->isVisible());
    }

    // Through the update page to the kits: the gate opens on "/kits".
    void firstStartThroughTheUpdate() {
        auto root = open(u"/"_s);
        QVERIFY(loaded(*root));
        QPointer<UpdatePage> page = firstStartPage(*root);
        QVERIFY(page);
        QTest::mouseClick(page->updateButton(), Qt::LeftButton);
        QTRY_VERIFY(root->routerView() && root->routerView()->mainLayout());
        QVERIFY(root->routerView()->mainLayout()->isVisible());
        QCOMPARE(root->router().history(), QStringList{u"/kits"_s});
        QTRY_VERIFY(!page);
        QVERIFY(!root->provider().firstStartPage());
        QCOMPARE(kitCodes(root->provider().catalogue().kits()), (QStringList{u"12"_s, u"007"_s}));
        QCOMPARE(lastupdate::text().size(), 24);
        // The layout's check (after the page's server date) compares with the update just made:
        // the service's catalogue is older.
        QTRY_COMPARE(service->requests(importsPath), 2);
        QTest::qWait(100);
        QVERIFY(cardsOf(*root, Notifications::Kind::Neutral).isEmpty());
    }

    // A page left on "/update" whose update emptied the catalogue comes back on the kits too.
    void backFromAnEmptiedCatalogue() {
        fillCatalogue();
        service->answerKits({});
        auto root = open(u"/update"_s);
        QTRY_VERIFY(root->routerView() && root->routerView()->page());
        auto* page = qobject_cast<UpdatePage*>(root->routerView()->page());
        QVERIFY(page);
        QTest::mouseClick(page->updateButton(), Qt::LeftButton);
        QTRY_VERIFY(firstStartPage(*root));
        service->answerKits({kit(u"K5"_s, u"Kit"_s, 1, {line(u"A1"_s, u"Vis"_s, 1, 1)})});
        QTest::mouseClick(firstStartPage(*root)->updateButton(), Qt::LeftButton);
        QTRY_VERIFY(root->routerView());
        QCOMPARE(root->router().path(), u"/kits"_s);
    }

    // No database folder: the load's two notifications, then the page; an update fails with the
    // folder's text and creates nothing.
    void noDatabaseFolder() {
        fixture.removeDatabaseFolder();
        auto root = open(u"/"_s);
        QVERIFY(loaded(*root));
        QTRY_COMPARE(cardsOf(*root, Notifications::Kind::Error).size(), 2);
        UpdatePage* page = firstStartPage(*root);
        QVERIFY(page && page->isVisible());
        QTest::mouseClick(page->updateButton(), Qt::LeftButton);
        QTRY_VERIFY(page->errorAlert()->isVisible());
        QCOMPARE(page->errorAlert()->text(),
                 u"error returned from database: (code: 14) unable to open database file"_s);
        QVERIFY(!QDir(fixture.databaseFolder()).exists());
        QVERIFY(lastupdate::text().isEmpty());
        QTRY_VERIFY(!root->provider().isBusy());
        QCOMPARE(firstStartPage(*root), page);
        saveScreenshot(*root, u"first-start-no-folder.png"_s);
    }

    // With a catalogue and no update recorded, the notice shows as soon as the layout shows,
    // and the service is not asked.
    void noticeWithoutRecordedUpdate() {
        fillCatalogue();
        auto root = open(u"/"_s);
        QTRY_VERIFY(root->routerView());
        const QList<NotificationCard*> notices = cardsOf(*root, Notifications::Kind::Neutral);
        QCOMPARE(notices.size(), 1);
        NotificationCard* notice = notices.first();
        QCOMPARE(notice->message(), u"Mise à jour disponible"_s);
        QCOMPARE(notice->description(),
                 u"Veuillez effectuer une mise à jour pour avoir les dernières données et prix des Kits"_s);
        QCOMPARE(notice->duration(), 12000);
        QVERIFY(notice->isVisible());
        // Once per layout: moving between pages asks nothing and shows nothing more.
        root->router().push(u"/search"_s);
        root->router().push(u"/update"_s);
        QTRY_COMPARE(service->requests(importsPath), 1); // the update page's server date
        QCOMPARE(cardsOf(*root, Notifications::Kind::Neutral).size(), 1);
    }

    void noticeByTheServiceDate_data() {
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<bool>("notice");
        QTest::newRow("equal instants") << u"2024-11-18T09:42:17.482Z"_s << false;
        QTest::newRow("one millisecond earlier") << u"2024-11-18T09:42:17.481Z"_s << true;
    }
    void noticeByTheServiceDate() {
        QFETCH(QString, recorded);
        QFETCH(bool, notice);
        fillCatalogue();
        lastupdate::record(*readCreatedAt(recorded));
        auto root = open(u"/"_s);
        QTRY_VERIFY(root->routerView());
        QTRY_COMPARE(service->requests(importsPath), 1);
        if (notice) {
            QTRY_COMPARE(cardsOf(*root, Notifications::Kind::Neutral).size(), 1);
        } else {
            QTest::qWait(100);
            QVERIFY(cardsOf(*root, Notifications::Kind::Neutral).isEmpty());
        }
    }

    void viewerNeverChecks() {
        fillCatalogue();
        auto root = open(u"/pdfview?url=blob:http://lumbra.localhost/1"_s);
        QTRY_VERIFY(root->routerView());
        QTest::qWait(50);
        QVERIFY(root->notifications().cards().isEmpty());
        QCOMPARE(service->totalRequests(), 0);
    }
};

QTEST_MAIN(TestFirstStart)
#include "tst_firststart.moc"
