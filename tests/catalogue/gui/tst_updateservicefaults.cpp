// The update page against a catalogue service that misbehaves at the transport: a raw TCP server
// on loopback that refuses, cuts, truncates, floods, trickles or redirects. Each failure ends in
// the page's error alert while the window keeps running, and leaves the stored catalogue and the
// time of the last update as they were.

#include "catalogue/CatalogueService.h"
#include "catalogue/CreatedAt.h"
#include "catalogue/LastUpdate.h"
#include "catalogue/gui/UpdatePage.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/ui/gui/WidgetTestSupport.h"

#include "app/gui/AppRoot.h"
#include "app/gui/RouterView.h"

#include <QLabel>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <sys/socket.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testsupport::kit;
using testsupport::line;

namespace {

// What the server does with a request for the kit list, once its head has arrived.
enum class Fault {
    Refused,         // nothing listens on the port
    ResetAtOnce,     // the connection is reset as soon as the request has arrived
    ResetThenSilent, // the first request for the kit list is reset at once; a request sent again
                     // is never answered
    CloseAtOnce,     // the connection is closed as soon as the request has arrived
    ResetMidBody,    // half the announced body, then the connection is reset
    TruncatedJson,   // a complete answer whose JSON stops half-way
    HtmlError500,    // a web server's error page
    TooLargeLength,  // announces a body beyond the bound
    TooLargeStream,  // no length announced, sends past the bound
    OneByteASecond,  // a valid answer, one byte a second
    RedirectLoop,    // sends the client back to the same address, again and again
};

QByteArray head(int status, const QByteArray& reason, const QList<QByteArray>& fields) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    for (const QByteArray& field : fields)
        out += field + "\r\n";
    return out + "\r\n";
}

const QByteArray kitList = R"({"objects": [{"code": "NEW", "name": "Kit neuf", "price": 5, "family": "F",)"
                           R"( "products": [{"code": "A1", "name": "Vis", "price": 1, "qty": 5}]}]})";

// A raw HTTP/1.1 server: the kit imports resource answers normally, the kit list with the fault.
class FaultyService : public QObject {
public:
    explicit FaultyService(Fault fault) : m_fault(fault) {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            qFatal("FaultyService: cannot listen on loopback");
        m_port = m_server.serverPort();
        if (fault == Fault::Refused)
            m_server.close(); // the port was free a moment ago: now nothing answers there
    }

    QString url() const { return u"http://127.0.0.1:%1"_s.arg(m_port); }
    int kitListRequests() const { return m_kitListRequests; }

private:
    void serve(QTcpSocket* socket) {
        socket->setParent(this);

        auto request = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            request->append(socket->readAll());
            if (!request->contains("\r\n\r\n"))
                return;
            const QByteArray target = request->split(' ').value(1);
            request->clear();
            if (target.startsWith("/api/v1/kits/")) {
                ++m_kitListRequests;
                misbehave(socket);
            } else {
                const QByteArray body = R"({"objects": [{"created_at": "2024-11-18T09:42:17.482Z"}]})";
                socket->write(head(200, "OK",
                                   {"Content-Type: application/json",
                                    "Content-Length: " + QByteArray::number(body.size())}) +
                              body);
            }
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    // A zero linger makes the close a reset rather than an orderly end.
    static void reset(QTcpSocket* socket) {
        const linger zero{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &zero, sizeof zero);
        socket->abort();
    }

    void misbehave(QTcpSocket* socket) {
        switch (m_fault) {
        case Fault::Refused:
            break;
        case Fault::ResetAtOnce:
            reset(socket);
            break;
        case Fault::ResetThenSilent:
            if (m_kitListRequests == 1)
                reset(socket);
            break;
        case Fault::CloseAtOnce:
            socket->disconnectFromHost();
            break;
        case Fault::ResetMidBody:
            socket->write(head(200, "OK", {"Content-Type: application/json", "Content-Length: 100000"}) +
                          kitList.left(kitList.size() / 2));
            socket->flush();
            QTimer::singleShot(50, socket, [socket] { reset(socket); });
            break;
        case Fault::TruncatedJson: {
            const QByteArray body = kitList.left(kitList.size() / 2);
            socket->write(head(200, "OK",
                               {"Content-Type: application/json",
                                "Content-Length: " + QByteArray::number(body.size())}) +
                          body);
            break;
        }
        case Fault::HtmlError500: {
            const QByteArray body =
                "<!DOCTYPE html><html><head><title>500 Internal Server Error</title></head>"
                "<body><h1>Internal Server Error</h1></body></html>";
            socket->write(
                head(500, "Internal Server Error",
                     {"Content-Type: text/html", "Content-Length: " + QByteArray::number(body.size())}) +
                body);
            break;
        }
        case Fault::TooLargeLength:
        case Fault::TooLargeStream: {
            // Twice the bound that the test sets, sent in blocks as the client reads them.
            socket->write(m_fault == Fault::TooLargeLength
                              ? head(200, "OK",
                                     {"Content-Type: application/json",
                                      "Content-Length: " + QByteArray::number(2 * boundBytes)})
                              : head(200, "OK", {"Content-Type: application/json", "Connection: close"}));
            auto sent = std::make_shared<qint64>(0);
            auto more = [socket, sent] {
                while (*sent < 2 * boundBytes && socket->bytesToWrite() < 256 * 1024) {
                    const QByteArray block(64 * 1024, ' ');
                    socket->write(block);
                    *sent += block.size();
                }
            };
            connect(socket, &QTcpSocket::bytesWritten, socket, more);
            more();
            break;
        }
        case Fault::OneByteASecond: {
            const QByteArray answer = head(200, "OK",
                                           {"Content-Type: application/json",
                                            "Content-Length: " + QByteArray::number(kitList.size())}) +
                                      kitList;
            auto next = std::make_shared<qsizetype>(0);
            auto* timer = new QTimer(socket);
            connect(timer, &QTimer::timeout, socket, [socket, answer, next] {
                if (*next < answer.size())
                    socket->write(answer.mid((*next)++, 1));
            });
            timer->start(1000);
            break;
        }
        case Fault::RedirectLoop:
            socket->write(
                head(302, "Found",
                     {"Location: " + url().toUtf8() + "/api/v1/kits/?limit=9999", "Content-Length: 0"}));
            break;
        }
    }

public:
    static constexpr qint64 boundBytes = 1024 * 1024;

private:
    Fault m_fault;
    QTcpServer m_server;
    quint16 m_port = 0;
    int m_kitListRequests = 0;
};

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestUpdateServiceFaults : public QObject {
    Q_OBJECT
    testsupport::CatalogueFixture fixture;

    // Every row of the catalogue file, as text.
    QStringList storedRows() {
        QStringList rows;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(fixture.databasePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                            nullptr) == SQLITE_OK) {
            for (const char* sql : {"SELECT 'kit', * FROM kits", "SELECT 'item', * FROM items",
                                    "SELECT 'line', * FROM kits_items"}) {
                sqlite3_stmt* statement = nullptr;
                sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
                while (statement && sqlite3_step(statement) == SQLITE_ROW) {
                    QStringList cells;
                    for (int c = 0; c < sqlite3_column_count(statement); ++c)
                        cells.append(QString::fromUtf8(
                            reinterpret_cast<const char*>(sqlite3_column_text(statement, c))));
                    rows.append(cells.join(u'|'));
                }
                sqlite3_finalize(statement);
            }
        }
        sqlite3_close(db);
        return rows;
    }

private Q_SLOTS:
    void initTestCase() { applyStyleSheet(); }

    void faults_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("expected");
        QTest::newRow("connection refused") << Fault::Refused << u"Service de catalogue injoignable : "_s;
        // At once, not after the request was sent again unasked and waited on.
        const QString beforeAnswer =
            u"Service de catalogue injoignable : Connexion fermée avant toute réponse"_s;
        QTest::newRow("reset before any answer") << Fault::ResetAtOnce << beforeAnswer;
        QTest::newRow("reset before any answer, then silent") << Fault::ResetThenSilent << beforeAnswer;
        QTest::newRow("closed before any answer") << Fault::CloseAtOnce << beforeAnswer;
        QTest::newRow("reset in the middle of the body")
            << Fault::ResetMidBody << u"Service de catalogue injoignable : "_s;
        QTest::newRow("truncated JSON body")
            << Fault::TruncatedJson << u"Réponse du service de catalogue illisible : "_s;
        QTest::newRow("HTML error page, status 500")
            << Fault::HtmlError500 << u"Réponse du service de catalogue illisible (statut HTTP 500) : "_s;
        QTest::newRow("announced length beyond the bound")
            << Fault::TooLargeLength << u"Réponse du service de catalogue trop grande : plus de 1 Mo"_s;
        QTest::newRow("streamed body beyond the bound")
            << Fault::TooLargeStream << u"Réponse du service de catalogue trop grande : plus de 1 Mo"_s;
        QTest::newRow("one byte a second")
            << Fault::OneByteASecond
            << u"Le service de catalogue n'a pas envoyé sa réponse entière en 1,5 s : délai dépassé"_s;
        QTest::newRow("redirect loop")
            << Fault::RedirectLoop
            << u"Service de catalogue injoignable : il renvoie sans fin vers une autre adresse"_s;
    }
    void faults() {
        QFETCH(Fault, fault);
        QFETCH(QString, expected);

        QCOMPARE(fixture.createDatabase(), QString());
        QCOMPARE(fixture.replace(
                     QJsonArray{kit(u"OLD"_s, u"Kit d'avant"_s, 3, {line(u"Z9"_s, u"Clou"_s, 0.01, 9)})}),
                 QString());
        lastupdate::record(*readCreatedAt(u"2024-01-02T03:04:05.006Z"_s));
        const QStringList stored = storedRows();
        QCOMPARE(stored.size(), 3);

        FaultyService service(fault);
        catalogueservice::settings() = {};
        catalogueservice::settings().baseUrl = service.url();
        catalogueservice::settings().maxBodyBytes = FaultyService::boundBytes;
        // The limit on the whole transfer, short enough for a test; the one on a silent
        // transfer stays as it is, which a byte a second never reaches.
        catalogueservice::settings().totalTimeout = 1500ms;

        AppRoot root(u"/update"_s);
        root.resize(1000, 700);
        root.show();
        UpdatePage* page = nullptr;
        QTRY_VERIFY(
            (page = qobject_cast<UpdatePage*>(root.routerView() ? root.routerView()->page() : nullptr)) &&
            !root.provider().isBusy());
        const QString lastLine = page->lastUpdateLine()->text();

        // The window keeps handling events while the request fails.
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
        tick.start(20);

        QTest::mouseClick(page->updateButton(), Qt::LeftButton);
        QVERIFY(page->updateButton()->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!page->updateButton()->isLoading(), 20000);
        QVERIFY(ticks > 0);
        QVERIFY(page->errorAlert()->isVisible());
        QVERIFY(!page->progressAlert()->isVisible());
        const QString error = page->errorAlert()->text();
        QVERIFY2(error.startsWith(expected), qPrintable(error));
        QVERIFY2(error.size() > expected.size() || !expected.endsWith(u' '), qPrintable(error));
        if (fault != Fault::Refused)
            QVERIFY(service.kitListRequests() >= 1);
        if (fault == Fault::RedirectLoop)
            QVERIFY(service.kitListRequests() > 1);
        saveScreenshot(root, u"update-fault-%1.png"_s.arg(int(fault)));

        // Nothing stored, nothing recorded; the catalogue is read again and still the old one.
        QCOMPARE(storedRows(), stored);
        QCOMPARE(lastupdate::text(), u"2024-01-02T03:04:05.006Z"_s);
        QCOMPARE(page->lastUpdateLine()->text(), lastLine);
        QTRY_VERIFY(!root.provider().isBusy());
        QCOMPARE(testsupport::kitCodes(root.provider().catalogue().kits()), QStringList{u"OLD"_s});
        QVERIFY(page->updateButton()->isEnabled());
    }
};

QTEST_MAIN(TestUpdateServiceFaults)
#include "tst_updateservicefaults.moc"
