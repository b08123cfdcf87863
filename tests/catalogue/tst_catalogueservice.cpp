// The catalogue service client, the update-available check and the update run, over real HTTP
// on loopback, with the real database behind the update.

#include "catalogue/CatalogueService.h"
#include "catalogue/CatalogueUpdate.h"
#include "catalogue/CreatedAt.h"
#include "catalogue/LastUpdate.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/TestService.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testsupport::kit;
using testsupport::line;
using testsupport::TestService;

namespace {

// The kit-list and import-list paths, as the test service is told to answer them.
const QString kits = u"/api/v1/kits/"_s;
const QString imports = u"/api/v1/kitimports/"_s;

// Gives empty text on success, so QVERIFY2 messages show an error only when there is one.
template <typename T> QString errorOf(const std::expected<T, QString>& result) {
    return result ? QString() : result.error();
}

// Runs one kit-list fetch to its end and returns its result.
std::expected<QJsonArray, QString> kitList() {
    return testsupport::wait(catalogueservice::fetchKitList());
}

// One run of the check, counting its notices.
struct CheckRun {
    // Counts how many times the check called back. The callback is bound to context, so it lives
    // only as long as this run.
    int notices = 0;
    QObject context;
    void start() {
        checkCatalogueUpdate(&context, [this] { ++notices; });
    }
};

} // namespace

// One database fixture serves all tests, while a fresh test service is made before each test.
class TestCatalogueService : public QObject {
    Q_OBJECT
    testsupport::CatalogueFixture fixture;
    std::unique_ptr<TestService> service;

private Q_SLOTS:
    // Each test gets its own service, default settings pointed at it, and no recorded last update,
    // so checks and updates start from nothing.
    void init() {
        service = std::make_unique<TestService>();
        catalogueservice::settings() = {};
        catalogueservice::settings().baseUrl = service->url();
        QFile::remove(lastupdate::settingsPath());
    }

    void kitListAskedAsAPlainGet() {
        const QJsonArray list{kit(u"007"_s, u"Kit d'équerres"_s, 12, {line(u"A1"_s, u"Vis"_s, 0.5, 4)})};
        service->answerKits(list);
        const auto got = kitList();
        QVERIFY2(got, qPrintable(errorOf(got)));
        QCOMPARE(*got, list);
        // The list is asked for with only limit=9999 in the query.
        QCOMPARE(service->targets(), QStringList{u"/api/v1/kits/?limit=9999"_s});
        // No headers of the system's own: only what the HTTP client sends by itself.
        const QByteArray head = service->requestHeads().value(0);
        QVERIFY2(head.startsWith("GET /api/v1/kits/?limit=9999 HTTP/1.1\r\n"), head.constData());
        // Every header after the request line must be one the HTTP client adds on its own.
        for (const QByteArray& header : head.split('\n').mid(1)) {
            const QByteArray name = header.left(header.indexOf(':')).trimmed().toLower();
            QVERIFY2(
                QList<QByteArray>({"host", "connection", "accept-encoding", "accept-language", "user-agent"})
                    .contains(name),
                header.constData());
        }
    }

    // The status is not looked at: a body holding a kit list is a kit list.
    void errorStatusWithAKitListIsAKitList() {
        const QJsonArray list{kit(u"K1"_s, u"Kit"_s, 1, {line(u"A1"_s, u"Vis"_s, 1, 1)})};
        service->answerKits(list, 500);
        const auto got = kitList();
        QVERIFY2(got, qPrintable(errorOf(got)));
        QCOMPARE(*got, list);
    }

    void kitListFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        // Each error is checked by its start only. Rows with status 200 expect no status in the
        // message; the other rows expect it in brackets.
        QTest::newRow("not JSON") << 200 << QByteArray("<html>Bad gateway</html>")
                                  << u"Réponse du service de catalogue illisible : "_s;
        QTest::newRow("not JSON, error status")
            << 502 << QByteArray("Bad gateway")
            << u"Réponse du service de catalogue illisible (statut HTTP 502) : "_s;
        QTest::newRow("empty body") << 200 << QByteArray()
                                    << u"Réponse du service de catalogue illisible : "_s;
        QTest::newRow("no objects") << 200 << QByteArray(R"({"kits": []})")
                                    << u"Réponse du service de catalogue sans liste de kits : "
                                       u"elle n'a pas de liste objects"_s;
        QTest::newRow("error object")
            << 404 << QByteArray(R"({"error": "not found"})")
            << u"Réponse du service de catalogue sans liste de kits (statut HTTP 404) : "
               u"elle n'a pas de liste objects"_s;
        // An "objects" that is not a list, and a top-level list, fail with the same start; the
        // detail after it is not checked.
        QTest::newRow("objects not a list") << 200 << QByteArray(R"({"objects": {"code": "K1"}})")
                                            << u"Réponse du service de catalogue sans liste de kits : "_s;
        QTest::newRow("a list, not an object") << 200 << QByteArray(R"([{"objects": []}])")
                                               << u"Réponse du service de catalogue sans liste de kits : "_s;
    }
    void kitListFailures() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        service->answer(kits, status, body);
        const auto got = kitList();
        QVERIFY(!got);
        QVERIFY2(got.error().startsWith(error), qPrintable(errorOf(got)));
    }

    void noServiceThere() {
        // Listening and then closing yields a local port with nothing behind it, so the connection
        // is refused at once rather than timing out.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        catalogueservice::settings().baseUrl = u"http://127.0.0.1:%1"_s.arg(port);
        const auto got = kitList();
        QVERIFY(!got);
        QCOMPARE(got.error(), u"Service de catalogue injoignable : Connection refused"_s);
    }

    // A server that accepts and never answers: the time limit ends the request, and the event
    // loop runs all along.
    void timeLimit() {
        service->neverAnswer(kits);
        // The 400 ms limit appears in the message as "0,4 s", with a decimal comma.
        catalogueservice::settings().transferTimeout = 400ms;
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
        // A 20 ms timer that must tick at least five times during the wait shows that the wait
        // keeps the event loop running.
        tick.start(20);
        QElapsedTimer clock;
        clock.start();
        const auto got = kitList();
        QVERIFY(!got);
        QCOMPARE(got.error(), u"Le service de catalogue n'a rien envoyé pendant 0,4 s : délai dépassé"_s);
        QVERIFY(clock.elapsed() >= 350); // a coarse timer may fire a little early
        QVERIFY(ticks >= 5);
    }

    void bodyBeyondTheBound() {
        // 400 kits with 4000-character names make a body well past the 1024 * 1024-byte bound,
        // which the message shows as "1 Mo".
        catalogueservice::settings().maxBodyBytes = 1024 * 1024;
        QJsonArray list;
        for (int i = 0; i < 400; ++i)
            list.append(
                kit(u"K%1"_s.arg(i), u"Kit "_s + QString(4000, u'x'), 1, {line(u"A1"_s, u"Vis"_s, 1, 1)}));
        service->answerKits(list);
        const auto got = kitList();
        QVERIFY(!got);
        QCOMPARE(got.error(), u"Réponse du service de catalogue trop grande : plus de 1 Mo"_s);
    }

    void latestImport_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // empty: none
        // Only the first entry counts, and its instant comes back in UTC: 10:42:17.482+01:00
        // formats as 09:42:17.482Z.
        QTest::newRow("first entry")
            << 200 << QByteArray(R"({"objects": [{"created_at": "2024-11-18T10:42:17.482+01:00", "id": 2},
                                                   {"created_at": "2025-01-01T00:00:00Z"}]})")
            << u"2024-11-18T09:42:17.482Z"_s;
        QTest::newRow("error status, same body")
            << 503 << QByteArray(R"({"objects": [{"created_at": "2024-11-18T09:42:17.482Z"}]})")
            << u"2024-11-18T09:42:17.482Z"_s;
        // An empty list, a missing or unreadable created_at, and a body that is not JSON each give
        // no instant rather than an error message.
        QTest::newRow("empty list") << 200 << QByteArray(R"({"objects": []})") << QString();
        QTest::newRow("no created_at") << 200 << QByteArray(R"({"objects": [{"id": 1}]})") << QString();
        QTest::newRow("unreadable created_at")
            << 200 << QByteArray(R"({"objects": [{"created_at": "hier"}]})") << QString();
        QTest::newRow("not JSON") << 200 << QByteArray("oops") << QString();
    }
    void latestImport() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        service->answer(imports, status, body);
        const auto got = testsupport::wait(catalogueservice::fetchLatestImport());
        // Exactly one request, to the import path with no query.
        QCOMPARE(service->targets(), QStringList{imports});
        if (expected.isEmpty()) {
            QVERIFY(!got);
        } else {
            QVERIFY(got);
            QCOMPARE(lastupdate::format(*got), expected);
        }
    }

    void checkWithoutLastUpdateAsksNothing_data() {
        QTest::addColumn<QString>("stored"); // null: absent
        QTest::newRow("absent") << QString();
        QTest::newRow("empty") << u""_s;
        QTest::newRow("unreadable") << u"jamais"_s;
    }
    void checkWithoutLastUpdateAsksNothing() {
        QFETCH(QString, stored);
        // The null row leaves the settings file absent, as init removed it. The other rows write
        // an empty or an unreadable value.
        if (!stored.isNull()) {
            QSettings settings(lastupdate::settingsPath(), QSettings::IniFormat);
            settings.setValue(u"lastUpdate"_s, stored);
        }
        service->answerImports(u"2024-11-18T09:42:17.482Z"_s);
        CheckRun check;
        check.start();
        // At once, without asking the service.
        QCOMPARE(check.notices, 1);
        // Waiting a little then shows that no request was made and no second notice came.
        QTest::qWait(50);
        QCOMPARE(service->totalRequests(), 0);
        QCOMPARE(check.notices, 1);
    }

    void checkComparesToTheMillisecond_data() {
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<QJsonValue>("createdAt");
        QTest::addColumn<bool>("notice");
        // A notice comes only when the import is later than the recorded update, compared to the
        // millisecond. 482999 microseconds reads as 482 ms and counts as equal. An older import,
        // or an unreadable created_at, gives no notice.
        QTest::newRow("equal instants")
            << u"2024-11-18T09:42:17.482Z"_s << QJsonValue(u"2024-11-18T09:42:17.482Z"_s) << false;
        QTest::newRow("equal, written in another zone")
            << u"2024-11-18T09:42:17.482Z"_s << QJsonValue(u"2024-11-18T10:42:17.482+01:00"_s) << false;
        QTest::newRow("equal to the millisecond, microseconds more")
            << u"2024-11-18T09:42:17.482Z"_s << QJsonValue(u"2024-11-18T09:42:17.482999Z"_s) << false;
        QTest::newRow("one millisecond earlier")
            << u"2024-11-18T09:42:17.481Z"_s << QJsonValue(u"2024-11-18T09:42:17.482Z"_s) << true;
        QTest::newRow("later update")
            << u"2024-11-18T09:42:17.483Z"_s << QJsonValue(u"2024-11-18T09:42:17.482Z"_s) << false;
        QTest::newRow("unreadable created_at")
            << u"2024-11-18T09:42:17.481Z"_s << QJsonValue(u"hier"_s) << false;
    }
    void checkComparesToTheMillisecond() {
        QFETCH(QString, recorded);
        QFETCH(QJsonValue, createdAt);
        QFETCH(bool, notice);
        // The recorded instant is parsed with the same reader as created_at.
        lastupdate::record(*readCreatedAt(recorded));
        service->answerImports(createdAt);
        CheckRun check;
        check.start();
        // Unlike the case with no last update, this notice never comes synchronously; it waits for
        // the reply.
        QCOMPARE(check.notices, 0);
        QTRY_COMPARE(service->requests(imports), 1);
        if (notice) {
            QTRY_COMPARE(check.notices, 1);
        } else {
            // Only a fixed wait can show that no notice follows the reply.
            QTest::qWait(100);
            QCOMPARE(check.notices, 0);
        }
    }

    void checkFailureShowsNothing() {
        lastupdate::record(*readCreatedAt(u"2020-01-01T00:00:00Z"_s));
        // A 500 status with a non-JSON body, so the check finds no instant.
        service->answer(imports, 500, "Internal error");
        CheckRun check;
        check.start();
        QTRY_COMPARE(service->requests(imports), 1);
        QTest::qWait(100);
        QCOMPARE(check.notices, 0);
    }

    // The reload is asked for before the time is recorded, and after the page heard the end.
    void updateRunOrder() {
        // Empty text means the database was created.
        QCOMPARE(fixture.createDatabase(), QString());
        service->answerKits({kit(u"K1"_s, u"Kit"_s, 10, {line(u"A1"_s, u"Vis"_s, 1, 2)})});
        QStringList order;
        CatalogueUpdate* update = CatalogueUpdate::start(
            [&] { order.append(lastupdate::text().isEmpty() ? u"refresh"_s : u"refresh after record"_s); });
        connect(update, &CatalogueUpdate::applying, this, [&] { order.append(u"applying"_s); });
        connect(update, &CatalogueUpdate::finished, this,
                [&](const QString& error) { order.append(u"finished:"_s + error); });
        QPointer<CatalogueUpdate> alive(update);
        // The update deletes itself when done, so waiting for the pointer to clear waits for the
        // whole run.
        QTRY_VERIFY(!alive);
        QCOMPARE(order, (QStringList{u"applying"_s, u"finished:"_s, u"refresh"_s}));
        // After the run a time is recorded, 24 characters long like "2024-11-18T09:42:17.482Z".
        QCOMPARE(lastupdate::text().size(), 24);
        const auto stored = testsupport::wait(loadKits());
        QVERIFY(stored);
        QCOMPARE(testsupport::kitCodes(*stored), QStringList{u"K1"_s});
    }

    // A U+FEFF written raw at the start of a code or a name is part of it, from the answer to
    // the stored catalogue and back: "\uFEFFK1" stays a kit of its own beside "K1".
    void byteOrderMarkOpeningAText() {
        QCOMPARE(fixture.createDatabase(), QString());
        // The byte order mark's UTF-8 bytes, placed raw inside the JSON strings rather than as an
        // escape.
        const QByteArray bom = "\xEF\xBB\xBF";
        service->answer(
            kits, 200,
            R"({"objects": [{"code": ")" + bom + R"(K1", "name": ")" + bom +
                R"(Kit marqué",)"
                R"( "price": 1, "products": [{"product": {"code": ")" +
                bom + R"(A1", "name": ")" + bom +
                R"(Vis", "price": 1}, "qty": 2}]},)"
                R"( {"code": "K1", "name": "Kit", "price": 2,)"
                R"( "products": [{"product": {"code": "A1", "name": "Vis", "price": 1}, "qty": 3}]}]})");
        const QString mark(QChar(0xFEFF));
        const auto got = kitList();
        QVERIFY2(got, qPrintable(errorOf(got)));
        QCOMPARE(got->at(0).toObject().value("code"_L1).toString(), mark + u"K1"_s);

        // Starts the update with no refresh callback.
        QPointer<CatalogueUpdate> update = CatalogueUpdate::start({});
        QString error = u"unfinished"_s;
        connect(update, &CatalogueUpdate::finished, this, [&](const QString& e) { error = e; });
        QTRY_VERIFY(!update);
        QCOMPARE(error, QString());
        const auto stored = testsupport::wait(loadKits());
        QVERIFY2(stored, qPrintable(errorOf(stored)));
        // Two kits are stored: the marked one listed first, then the plain K1.
        QCOMPARE(testsupport::kitCodes(*stored), (QStringList{mark + u"K1"_s, u"K1"_s}));
        const Kit& marked = *stored->at(0);
        QCOMPARE(marked.name, mark + u"Kit marqué"_s);
        QCOMPARE(marked.items.keys(), QStringList{mark + u"A1"_s});
        QCOMPARE(marked.items.value(mark + u"A1"_s).item.name, mark + u"Vis"_s);
        const auto items = testsupport::wait(loadItems());
        QVERIFY2(items, qPrintable(errorOf(items)));
        QStringList itemCodes;
        for (const Item& item : *items)
            itemCodes.append(item.id);
        // Sorted so the comparison does not depend on the order loadItems returns.
        itemCodes.sort();
        QCOMPARE(itemCodes, (QStringList{u"A1"_s, mark + u"A1"_s}));
    }

    void failedUpdateRecordsNothing() {
        QCOMPARE(fixture.createDatabase(), QString());
        lastupdate::record(*readCreatedAt(u"2024-01-01T00:00:00.000Z"_s));
        // "{" is unreadable JSON, so the run fails before applying anything.
        service->answer(kits, 200, "{");
        QStringList order;
        CatalogueUpdate* update = CatalogueUpdate::start([&] { order.append(u"refresh"_s); });
        connect(update, &CatalogueUpdate::applying, this, [&] { order.append(u"applying"_s); });
        connect(update, &CatalogueUpdate::finished, this, [&](const QString& error) {
            order.append(error.startsWith(u"Réponse du service de catalogue illisible"_s) ? u"failed"_s
                                                                                          : error);
        });
        QPointer<CatalogueUpdate> alive(update);
        QTRY_VERIFY(!alive);
        // No "applying" comes on failure, yet refresh still runs after finished, and the time
        // recorded earlier stays unchanged.
        QCOMPARE(order, (QStringList{u"failed"_s, u"refresh"_s}));
        QCOMPARE(lastupdate::text(), u"2024-01-01T00:00:00.000Z"_s);
    }
};

QTEST_GUILESS_MAIN(TestCatalogueService)
#include "tst_catalogueservice.moc"
