// The update page in the main window, over a real database file and a catalogue service on
// loopback.

#include "catalogue/CatalogueService.h"
#include "catalogue/CreatedAt.h"
#include "catalogue/LastUpdate.h"
#include "catalogue/gui/UpdatePage.h"
#include "tests/support/AppWindow.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/TestService.h"
#include "tests/ui/gui/WidgetTestSupport.h"

#include "app/Router.h"
#include "app/gui/AppRoot.h"
#include "app/gui/MainLayout.h"
#include "app/gui/RouterView.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <ctime>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testsupport::kit;
using testsupport::kitCodes;
using testsupport::line;

namespace {

// Path of the kit list resource, used both to hold or script the service's answer and to count the
// requests it received.
const QString kitsPath = u"/api/v1/kits/"_s;
// Progress texts are compared exactly: downloading shows while the kit list is fetched, applying
// while it is written to the database, and succeeded at the end.
const QString downloading = u"Téléchargement des données ..."_s;
const QString applying = u"Application de la mise à jour ..."_s;
const QString succeeded = u"Mise à jour réussie"_s;

// Every row of the three tables, as text, in storage order.
QStringList storedRows(const QString& path) {
    // A database that cannot be opened yields the single row "cannot open", so it never compares
    // equal to a stored snapshot or to the empty list that emptyListIsASuccess expects.
    QStringList rows;
    sqlite3* db = nullptr;
    // Opened read-only so that taking a snapshot never takes a write lock on the file the
    // application is using; the handle is still closed on failure because sqlite3_open_v2 can
    // allocate one even when it fails.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {u"cannot open"_s};
    }
    // Ordering by rowid keeps two snapshots of an unchanged file identical, so QCOMPARE can detect
    // any insert, delete or rewrite.
    for (const char* sql :
         {"SELECT 'kit', * FROM kits ORDER BY rowid", "SELECT 'item', * FROM items ORDER BY rowid",
          "SELECT 'line', * FROM kits_items ORDER BY rowid"}) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        // If a statement fails to prepare, it is null and that table simply adds no rows.
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            QStringList cells;
            for (int c = 0; c < sqlite3_column_count(statement); ++c)
                cells.append(
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, c))));
            // Each row becomes one string whose first cell is the literal table tag, so the rows
            // of the three tables stay distinct in a single list.
            rows.append(cells.join(u'|'));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

// The two kits the service returns. They exercise a code with leading zeros, quotes and accents in
// a name, and an item shared by both kits. K2 is given QJsonValue::Undefined, and successfulUpdate
// expects that kit's family to arrive as "Autres".
const QJsonArray serviceKits{
    kit(u"007"_s, u"Kit d'équerres « renforcées »"_s, 12.5, {line(u"A1"_s, u"Équerre"_s, 1.5, 4)}),
    kit(u"K2"_s, u"Kit vis"_s, 10, {line(u"A1"_s, u"Équerre"_s, 1.5, 2), line(u"B2"_s, u"Vis"_s, 0.1, 50)},
        QJsonValue::Undefined),
};

} // namespace

class TestUpdatePage : public QObject {
    Q_OBJECT
    testsupport::CatalogueFixture fixture;
    std::unique_ptr<testsupport::TestService> service;
    std::unique_ptr<AppRoot> root;

    // Null until the router shows an UpdatePage, which is why openAt polls it.
    UpdatePage* page() const { return testsupport::routedPage<UpdatePage>(root.get()); }
    // Replaces any previous window with a new one routed to address. Returns false if the page
    // never appears or the provider stays busy, so callers wrap it in QVERIFY.
    bool openAt(const QString& address) {
        root = std::make_unique<AppRoot>(address);
        root->resize(1100, 700);
        root->show();
        return QTest::qWaitFor([this] { return page() && !root->provider().isBusy(); });
    }
    void click() { QTest::mouseClick(page()->updateButton(), Qt::LeftButton); }
    // Reading only visible alerts gives an empty string instead of stale text left in a hidden
    // alert. The same holds for progress().
    QString error() const {
        return page()->errorAlert()->isVisible() ? page()->errorAlert()->text() : QString();
    }
    QString progress() const {
        return page()->progressAlert()->isVisible() ? page()->progressAlert()->text() : QString();
    }
    // One kit with one line of one item, so a snapshot of the three tables is exactly three rows,
    // as the failure tests check.
    void fillCatalogue() {
        QCOMPARE(fixture.replace(
                     QJsonArray{kit(u"OLD"_s, u"Kit d'avant"_s, 3, {line(u"Z9"_s, u"Clou"_s, 0.01, 9)})}),
                 QString());
    }

private Q_SLOTS:
    void initTestCase() {
        // With Paris time, the service's 09:42 UTC in November is shown as 10:42 (UTC+1). tzset
        // makes the C library reread TZ before any time is formatted.
        qputenv("TZ", "Europe/Paris");
        tzset();
        applyStyleSheet();
    }
    // Each test starts from a fresh database holding the OLD kit, no recorded last update, a new
    // loopback service and default settings pointing at it.
    void init() {
        QCOMPARE(fixture.createDatabase(), QString());
        fillCatalogue();
        // Without this file no update is recorded, so the last-update line shows "-".
        QFile::remove(lastupdate::settingsPath());
        service = std::make_unique<testsupport::TestService>();
        // Resetting first keeps a value such as serverThatNeverAnswers' 500 ms transferTimeout
        // from leaking into later tests.
        catalogueservice::settings() = {};
        catalogueservice::settings().baseUrl = service->url();
        service->answerImports(u"2024-11-18T09:42:17.482Z"_s);
        service->answerKits(serviceKits);
    }
    // The window is destroyed before the next init replaces the service and database it uses.
    void cleanup() { root.reset(); }

    void arrival() {
        // Holding the imports answer lets the page's initial state, with both dates shown as "-",
        // be checked before the server date arrives.
        service->hold(u"/api/v1/kitimports/"_s);
        QVERIFY(openAt(u"/update"_s));
        UpdatePage* p = page();
        QCOMPARE(p->lastUpdateLine()->text(), u"Dernière mise à jour effectuée: <b>-</b>"_s);
        QCOMPARE(p->serverDateLine()->text(), u"Dernière mise à jour disponible sur serveur: <b>-</b>"_s);
        QVERIFY(p->progressAlert()->isVisible());
        QCOMPARE(p->progressAlert()->kind(), Alert::Kind::Neutral);
        QCOMPARE(p->progressAlert()->text(), u"Vérifiez que vous êtes bien connecte à internet et appuyez "
                                             u"sur le bouton ci-dessous pour effectuer "
                                             u"une mise à jour."_s);
        QCOMPARE(p->updateButton()->text(), u"Mettre à jour"_s);
        QVERIFY(!p->updateButton()->isLoading());
        QVERIFY(!p->errorAlert()->isVisible());
        // The server date, asked once for this showing, in local time.
        QTRY_COMPARE(service->heldAnswers(), 1);
        service->release();
        QTRY_COMPARE(p->serverDateLine()->text(),
                     u"Dernière mise à jour disponible sur serveur: <b>18/11/2024 10:42</b>"_s);
        // The page asked; the layout's check had no recorded update to compare.
        QCOMPARE(service->requests(u"/api/v1/kitimports/"_s), 1);
        saveScreenshot(*root, u"update-page.png"_s);
    }

    void successfulUpdate_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("ok") << 200;
        // A 500 status whose body is a valid kit list must still count as a success.
        QTest::newRow("error status, body a kit list") << 500;
    }
    void successfulUpdate() {
        QFETCH(int, status);
        service->answerKits(serviceKits, status);
        service->hold(kitsPath);
        QVERIFY(openAt(u"/update"_s));
        UpdatePage* p = page();
        QSignalSpy reloads(&root->provider(), &CatalogueProvider::loadFinished);
        // Lower bound for the recorded instant, taken before the click starts the update.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        click();
        QCOMPARE(progress(), downloading);
        QCOMPARE(p->progressAlert()->kind(), Alert::Kind::Neutral);
        QVERIFY(p->updateButton()->isLoading());
        QTest::qWait(100);
        saveScreenshot(*root, u"update-page-busy.png"_s);
        // The busy button ignores clicks: one download only.
        QTRY_COMPARE(service->heldAnswers(), 1);
        // While the button is loading, neither a mouse click nor the space key may start a second
        // download, so the kit list is requested only once.
        click();
        QTest::keyClick(p->updateButton(), Qt::Key_Space);
        QTest::qWait(50);
        QCOMPARE(service->requests(kitsPath), 1);
        service->release();
        QTRY_COMPARE(progress(), succeeded);
        QCOMPARE(p->progressAlert()->kind(), Alert::Kind::Success);
        QVERIFY(!p->updateButton()->isLoading());
        QVERIFY(!p->errorAlert()->isVisible());
        // Recorded at the end, and shown at once.
        const std::optional<QDateTime> recorded = lastupdate::instant();
        // The recorded instant must fall between the click and now. The one-millisecond slack
        // allows the start time to be compared against a recorded value of millisecond precision.
        QVERIFY(recorded && *recorded >= before.addMSecs(-1) && *recorded <= QDateTime::currentDateTimeUtc());
        // A recorded text such as 2024-11-18T09:42:17.482Z has 24 characters.
        QCOMPARE(lastupdate::text().size(), 24);
        QCOMPARE(p->lastUpdateLine()->text(),
                 u"Dernière mise à jour effectuée: <b>"_s + localTimeText(recorded) + u"</b>"_s);
        // The window's catalogue follows.
        QTRY_COMPARE(reloads.size(), 1);
        // The provider reloads from the database once and now holds the service's kits in their
        // given order, with OLD gone.
        QCOMPARE(kitCodes(root->provider().catalogue().kits()), (QStringList{u"007"_s, u"K2"_s}));
        QCOMPARE(root->provider().catalogue().kits().last()->family, u"Autres"_s);
        // The same page object is still routed, so the update did not rebuild it.
        QCOMPARE(page(), p);
        saveScreenshot(*root, u"update-page-success.png"_s);
    }

    void failures_data() {
        // Each row pairs a body served with status 200 with the start of the error it must
        // produce. A trailing space in expected marks a message that continues with detail.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("not JSON") << QByteArray("<html>502 Bad Gateway</html>")
                                  << u"Réponse du service de catalogue illisible : "_s;
        QTest::newRow("no objects") << QByteArray(R"({"meta": {}, "kits": []})")
                                    << u"Réponse du service de catalogue sans liste de kits : "
                                       u"elle n'a pas de liste objects"_s;
        QTest::newRow("code not a text")
            << QByteArray(R"({"objects": [{"code": 7, "name": "Kit", "price": 1, "products": []}]})")
            << u"Liste de kits invalide : le kit n° 1 n'a pas de code texte"_s;
        QTest::newRow("kit without products")
            << QByteArray(R"({"objects": [{"code": "K1", "name": "Kit", "price": 1, "family": "F"}]})")
            << u"Liste de kits invalide : le kit n° 1 (K1) n'a pas de liste de produits"_s;
    }
    void failures() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // An earlier recorded update, so the test can prove a failure leaves it unchanged.
        lastupdate::record(*readCreatedAt(u"2024-01-02T03:04:05.006Z"_s));
        service->answer(kitsPath, 200, body);
        const QStringList stored = storedRows(fixture.databasePath());
        QCOMPARE(stored.size(), 3);
        QVERIFY(openAt(u"/update"_s));
        UpdatePage* p = page();
        // Captured after opening, to show the failure does not rewrite this line.
        const QString lastLine = p->lastUpdateLine()->text();
        QSignalSpy reloads(&root->provider(), &CatalogueProvider::loadFinished);
        click();
        QTRY_VERIFY(!p->updateButton()->isLoading());
        // Prefix match, because messages may carry parser detail. QVERIFY2 prints the actual text
        // on mismatch.
        QVERIFY2(error().startsWith(expected), qPrintable(error()));
        QVERIFY(!p->progressAlert()->isVisible());
        // Untouched: the stored catalogue, "lastUpdate" and its line; the catalogue is reloaded all the same.
        QCOMPARE(storedRows(fixture.databasePath()), stored);
        QCOMPARE(lastupdate::text(), u"2024-01-02T03:04:05.006Z"_s);
        QCOMPARE(p->lastUpdateLine()->text(), lastLine);
        // Even after a failure the provider reloads once, and it still finds only OLD.
        QTRY_COMPARE(reloads.size(), 1);
        QCOMPARE(kitCodes(root->provider().catalogue().kits()), QStringList{u"OLD"_s});
        // Only one data row saves the error screenshot, so the file is written once.
        if (qstrcmp(QTest::currentDataTag(), "kit without products") == 0)
            saveScreenshot(*root, u"update-page-error.png"_s);

        // A click after a failure clears the error and starts again.
        service->answerKits(serviceKits);
        // Held so the cleared error and the downloading state can be observed before the answer
        // arrives.
        service->hold(kitsPath);
        click();
        QVERIFY(!p->errorAlert()->isVisible());
        QCOMPARE(progress(), downloading);
        QCOMPARE(p->progressAlert()->kind(), Alert::Kind::Neutral);
        QTRY_COMPARE(service->heldAnswers(), 1);
        service->release();
        QTRY_COMPARE(progress(), succeeded);
    }

    // Another program holds the database's write lock: the replace waits, then fails with the
    // bridge's text; nothing of it is stored.
    void lockedDatabase() {
        QVERIFY(openAt(u"/update"_s));
        UpdatePage* p = page();
        const QStringList stored = storedRows(fixture.databasePath());
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(fixture.databasePath().toUtf8().constData(), &other), SQLITE_OK);
        // BEGIN IMMEDIATE takes SQLite's reserved lock, so the application's write waits and then
        // fails with SQLITE_BUSY, reported as code 5.
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        click();
        // Reaching applying shows the download finished and the page is now waiting on the locked
        // write.
        QTRY_COMPARE(progress(), applying);
        QVERIFY(p->updateButton()->isLoading());
        // A long timeout, because the write keeps retrying against the lock before it gives up.
        QTRY_VERIFY_WITH_TIMEOUT(!p->updateButton()->isLoading(), 20000);
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QVERIFY2(error().startsWith(u"error returned from database: (code: 5) "_s), qPrintable(error()));
        // init removed the last-update file and the failed write records nothing, so the text
        // stays empty.
        QVERIFY(lastupdate::text().isEmpty());
        QTRY_VERIFY(!root->provider().isBusy());
        // The failed replace left every row as before.
        QCOMPARE(storedRows(fixture.databasePath()), stored);
    }

    // A server that accepts and never answers: the time limit ends the update, the window lives on.
    void serverThatNeverAnswers() {
        service->neverAnswer(kitsPath);
        // With a 500 ms limit, the error message shows the limit as "0,5 s".
        catalogueservice::settings().transferTimeout = 500ms;
        QVERIFY(openAt(u"/update"_s));
        UpdatePage* p = page();
        // A 20 ms timer counts event-loop turns. At least 10 ticks prove the window kept
        // processing events while the request hung.
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
        tick.start(20);
        click();
        QTRY_VERIFY(!p->updateButton()->isLoading());
        QVERIFY(ticks >= 10);
        QCOMPARE(error(), u"Le service de catalogue n'a rien envoyé pendant 0,5 s : délai dépassé"_s);
        QVERIFY(lastupdate::text().isEmpty());
    }

    // Leaving the page during an update: the update still stores the catalogue and its time.
    void leavingMidUpdate() {
        service->hold(kitsPath);
        QVERIFY(openAt(u"/update"_s));
        // QPointer becomes null when the router destroys the page, which the wait below relies on.
        QPointer<UpdatePage> p = page();
        QSignalSpy reloads(&root->provider(), &CatalogueProvider::loadFinished);
        click();
        QTRY_COMPARE(service->heldAnswers(), 1);
        // Navigating away destroys the page while its kit list answer is still held.
        root->router().push(u"/search"_s);
        QTRY_VERIFY(!p);
        service->release();
        // The update still finishes after its page is gone: it records a 24-character instant and
        // triggers a reload.
        QTRY_COMPARE(lastupdate::text().size(), 24);
        QTRY_COMPARE(reloads.size(), 1);
        QCOMPARE(kitCodes(root->provider().catalogue().kits()), (QStringList{u"007"_s, u"K2"_s}));
        // Shown again: a fresh page, ready at once, with the time of that update.
        root->router().push(u"/update"_s);
        // The new page shows the recorded time and a neutral alert, not the earlier update's
        // success.
        QTRY_VERIFY(page());
        QVERIFY(!page()->updateButton()->isLoading());
        QCOMPARE(page()->progressAlert()->kind(), Alert::Kind::Neutral);
        QVERIFY(page()->lastUpdateLine()->text().contains(localTimeText(lastupdate::instant())));
    }

    // An empty list empties the catalogue: the window drops to its first-start update page.
    void emptyListIsASuccess() {
        // An empty kit list is a successful update that leaves the database without rows.
        service->answerKits({});
        QVERIFY(openAt(u"/update"_s));
        // The router view is deleted when the window switches to its first-start page, which
        // QPointer detects.
        QPointer<QWidget> view = root->routerView();
        click();
        QTRY_VERIFY(!view);
        QTRY_VERIFY(root->provider().firstStartPage() && root->provider().firstStartPage()->isVisible());
        QVERIFY(!root->provider().spinner()->isVisible());
        // Every row of all three tables is gone.
        QCOMPARE(storedRows(fixture.databasePath()), QStringList());
        QCOMPARE(lastupdate::text().size(), 24);
        auto* first = root->provider().firstStartPage()->findChild<UpdatePage*>();
        QVERIFY(first);
        QVERIFY(first->lastUpdateLine()->text().contains(localTimeText(lastupdate::instant())));
        // In the spinner's place, what the update gave, not a fresh page.
        QVERIFY(first->progressAlert()->isVisible());
        QCOMPARE(first->progressAlert()->kind(), Alert::Kind::Success);
        QCOMPARE(first->progressAlert()->text(), succeeded);
        QVERIFY(!first->errorAlert()->isVisible());
        saveScreenshot(*root, u"update-emptied.png"_s);

        // The next update brings the layout back; the window's check does not run again (it
        // would ask the service now that an update is recorded): the service was asked once by
        // each of the two update pages.
        service->answerKits(serviceKits);
        // Clicked on the first-start page's own UpdatePage, since no routed page exists now.
        QTest::mouseClick(first->updateButton(), Qt::LeftButton);
        QTRY_VERIFY(root->routerView() && !root->provider().isBusy());
        QTRY_COMPARE(root->router().path(), u"/kits"_s);
        // Waits so that any late, unexpected imports request would be counted before the check.
        QTest::qWait(200);
        // One request from each of the two update pages, none from the window's check.
        QCOMPARE(service->requests(u"/api/v1/kitimports/"_s), 2);
    }

    // A failed update's reload that leaves the window without a catalogue: the first-start page
    // shows the failure.
    void failureThatEmptiesTheWindow() {
        QVERIFY(openAt(u"/update"_s));
        QPointer<QWidget> view = root->routerView();
        // "{" cannot be parsed, so the update fails.
        service->answer(kitsPath, 200, "{");
        // The stored catalogue goes meanwhile (as another program could take it).
        QCOMPARE(testsupport::execSql(fixture.databasePath(), u"DELETE FROM kits_items; DELETE FROM kits;"_s),
                 QString());
        click();
        QTRY_VERIFY(!view);
        QTRY_VERIFY(root->provider().firstStartPage() && root->provider().firstStartPage()->isVisible());
        auto* first = root->provider().firstStartPage()->findChild<UpdatePage*>();
        QVERIFY(first);
        QVERIFY(first->errorAlert()->isVisible());
        QVERIFY2(first->errorAlert()->text().startsWith(u"Réponse du service de catalogue illisible"_s),
                 qPrintable(first->errorAlert()->text()));
        QVERIFY(!first->progressAlert()->isVisible());
    }

    // A first start shows a fresh page, whatever another window's update gave.
    void firstStartWithoutUpdateIsFresh() {
        // An empty catalogue makes the window open on its first-start page. The window is built
        // directly because openAt waits for a routed UpdatePage that never appears here.
        QCOMPARE(testsupport::execSql(fixture.databasePath(), u"DELETE FROM kits_items; DELETE FROM kits;"_s),
                 QString());
        root = std::make_unique<AppRoot>(u"/"_s);
        root->show();
        QTRY_VERIFY(root->provider().firstStartPage());
        auto* first = root->provider().firstStartPage()->findChild<UpdatePage*>();
        QVERIFY(first);
        // A neutral alert with the instructions shows the embedded page started fresh.
        QCOMPARE(first->progressAlert()->kind(), Alert::Kind::Neutral);
        QVERIFY(first->progressAlert()->text().startsWith(u"Vérifiez"_s));
    }
};

QTEST_MAIN(TestUpdatePage)
#include "tst_updatepage.moc"
