#pragma once

// Test support: a catalogue service on loopback whose answers the test writes, path by path:
// any status and body (JSON or not), an answer held back until release(), or none at all
// (the connection is accepted and left waiting). Real HTTP/1.1 over TCP; counts the requests.
//
//     testsupport::TestService service;                 // listens on 127.0.0.1, a free port
//     service.answer(u"/api/v1/kits/"_s, 200, R"({"objects": []})");
//     catalogueservice::settings().baseUrl = service.url();

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>

namespace testsupport {

class TestService : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        bool hold = false;  // sent on release()
        bool never = false; // never sent
    };

    TestService() {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            qFatal("TestService: cannot listen on loopback");
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

    // The answer for a path (the path without its query), for every later request.
    void answer(const QString& path, int status, const QByteArray& body) { m_answers[path] = {status, body}; }
    void answer(const QString& path, const Answer& answer) { m_answers[path] = answer; }
    void answerJson(const QString& path, const QJsonObject& body, int status = 200) {
        answer(path, status, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    // A kit list resource, {"objects": kits}.
    void answerKits(const QJsonArray& kits, int status = 200) {
        answerJson(QStringLiteral("/api/v1/kits/"), QJsonObject{{QStringLiteral("objects"), kits}}, status);
    }
    // A kit imports resource whose first entry was created at `createdAt`.
    void answerImports(const QJsonValue& createdAt) {
        answerJson(QStringLiteral("/api/v1/kitimports/"),
                   QJsonObject{{QStringLiteral("objects"),
                                QJsonArray{QJsonObject{{QStringLiteral("created_at"), createdAt}},
                                           QJsonObject{{QStringLiteral("created_at"),
                                                        QStringLiteral("2000-01-01T00:00:00Z")}}}}});
    }
    void hold(const QString& path) { m_answers[path].hold = true; }
    void neverAnswer(const QString& path) { m_answers[path].never = true; }

    // Sends the answers held back so far.
    void release() {
        const auto held = std::exchange(m_held, {});
        for (const auto& send : held)
            send();
    }
    qsizetype heldAnswers() const { return m_held.size(); }

    // The requests received for a path, and their full targets ("/api/v1/kits/?limit=9999").
    int requests(const QString& path) const { return m_requests.value(path); }
    int totalRequests() const {
        int n = 0;
        for (int count : m_requests)
            n += count;
        return n;
    }
    QStringList targets() const { return m_targets; }
    QList<QByteArray> requestHeads() const { return m_heads; }

private:
    void serve(QTcpSocket* socket) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer->left(end);
            buffer->remove(0, end + 4);
            const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
            const QString target = QString::fromUtf8(requestLine.value(1));
            const QString path = QUrl(target).path();
            m_targets.append(target);
            m_heads.append(head);
            ++m_requests[path];
            const Answer answer = m_answers.value(path, Answer{404, QByteArrayLiteral("{}")});
            if (answer.never)
                return;
            QPointer<QTcpSocket> alive(socket);
            auto send = [alive, answer] {
                if (!alive)
                    return;
                QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\n" +
                                   "Content-Type: application/json\r\nContent-Length: " +
                                   QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n" +
                                   answer.body;
                alive->write(reply);
                alive->disconnectFromHost();
            };
            if (answer.hold)
                m_held.append(send);
            else
                send();
        });
    }

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QHash<QString, int> m_requests;
    QStringList m_targets;
    QList<QByteArray> m_heads;
    QList<std::function<void()>> m_held;
};

} // namespace testsupport
