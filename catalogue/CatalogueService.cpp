/*
 * Fetches JSON from the catalogue service over one shared network manager and turns every outcome
 * into a future holding either the answer with its HTTP status or a French error text. getJson
 * arms three shared flags, for the total time limit, the body size and a resent request; the
 * finished handler reads them first, so the cause of an abort is reported instead of a bare
 * cancel. The body is then parsed on a pool thread. fetchKitList and fetchLatestImport chain
 * synchronous continuations that pick the objects array out of the answer.
 */
#include "catalogue/CatalogueService.h"

#include "base/JsonText.h"
#include "catalogue/CreatedAt.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace catalogueservice {

namespace {

using JsonResult = std::expected<JsonAnswer, QString>;

// One manager for every request of the process, on the GUI thread.
QNetworkAccessManager& network() {
    // The QPointer lets a manager destroyed with the application be made again rather than used
    // dangling.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

QString seconds(std::chrono::milliseconds limit) {
    // Converts milliseconds to seconds with a French decimal comma: 2500 ms gives 2,5.
    return QLocale(QLocale::French).toString(double(limit.count()) / 1000, 'g', 6);
}

// Errors of the transport itself (connection, TLS, proxy, time limit): no answer to read. Other
// errors stand for an HTTP status, whose body is read like any other.
bool isTransportError(QNetworkReply::NetworkError error) {
    // Relies on the order of Qt's error codes: the codes below ContentAccessDenied cover
    // connection, TLS and proxy failures, and ContentAccessDenied and above cover content,
    // protocol and server errors.
    return error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

QString statusNote(int status) {
    // 0, which is what toInt gives when the reply has no status, and any 2xx code add nothing; 404
    // gives " (statut HTTP 404)".
    return status == 0 || (status >= 200 && status < 300) ? QString() : u" (statut HTTP %1)"_s.arg(status);
}

} // namespace

Settings& settings() {
    static Settings current;
    return current;
}

QFuture<JsonResult> getJson(QStringView path) {
    // The manager and the reply's signals belong to the GUI thread, so the call must come from it.
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    const Settings config = settings();
    // Shared so that settle, copied into the finished handler and on into the pool task, keeps the
    // promise alive until it is finished.
    auto promise = std::make_shared<QPromise<JsonResult>>();
    promise->start();
    auto settle = [promise](JsonResult result) {
        promise->addResult(std::move(result));
        promise->finish();
    };

    QNetworkRequest request(QUrl(config.baseUrl + path.toString()));
    // The transfer timeout fires only after that long with no data; the limit on the whole answer
    // is the separate timer below.
    request.setTransferTimeout(int(config.transferTimeout.count()));
    QNetworkReply* reply = network().get(request);

    auto tooLarge = std::make_shared<bool>(false);
    auto tooLong = std::make_shared<bool>(false);
    // Qt sends a request again, unasked, when its connection closes before any answer; a service
    // that drops the connection would then be waited on until a time limit ends it.
    auto cut = std::make_shared<bool>(false);
    auto unanswered = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [reply, cut, unanswered] {
        // A second requestSent with no sign of an answer in between means Qt is resending after a
        // dropped connection; cut records why the abort happened.
        if (std::exchange(*unanswered, true)) {
            *cut = true;
            reply->abort();
        }
    });
    auto answered = [unanswered] { *unanswered = false; };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, answered);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, answered);
    QObject::connect(reply, &QNetworkReply::redirected, reply, answered);
    // The reply is the timer's context, so the timer's call is dropped once the reply is deleted.
    QTimer::singleShot(config.totalTimeout, reply, [reply, tooLong] {
        *tooLong = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, tooLarge, max = config.maxBodyBytes](qint64 received, qint64 total) {
                         // total is -1 when no length is known, and only received counts then; the
                         // flag makes the abort happen once.
                         if (!*tooLarge && (received > max || total > max)) {
                             *tooLarge = true;
                             reply->abort();
                         }
                     });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, tooLarge, tooLong, cut, settle, config] {
        reply->deleteLater();
        const QNetworkReply::NetworkError error = reply->error();
        // Each of these aborts ends in OperationCanceledError, which the later test would report
        // as a silent transfer, so the flags are checked first.
        if (*cut) {
            settle(std::unexpected(
                u"Service de catalogue injoignable : Connexion fermée avant toute réponse"_s));
            return;
        }
        if (*tooLarge) {
            settle(std::unexpected(u"Réponse du service de catalogue trop grande : plus de %1 Mo"_s.arg(
                config.maxBodyBytes / (1024 * 1024))));
            return;
        }
        if (*tooLong) {
            settle(std::unexpected(
                u"Le service de catalogue n'a pas envoyé sa réponse entière en %1 s : délai dépassé"_s.arg(
                    seconds(config.totalTimeout))));
            return;
        }
        if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
            // Nothing else cancels a request: the limit on a silent transfer ran out.
            settle(
                std::unexpected(u"Le service de catalogue n'a rien envoyé pendant %1 s : délai dépassé"_s.arg(
                    seconds(config.transferTimeout))));
            return;
        }
        if (error == QNetworkReply::TooManyRedirectsError) {
            // Qt has no French text for this one.
            settle(std::unexpected(
                u"Service de catalogue injoignable : il renvoie sans fin vers une autre adresse"_s));
            return;
        }
        if (isTransportError(error)) {
            settle(std::unexpected(u"Service de catalogue injoignable : "_s + reply->errorString()));
            return;
        }
        // Non-transport errors reach this point, so the body of a 404 or 500 is still read and
        // parsed, and its status goes with it.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Read on a worker thread: a large body would hold the window up while it is parsed.
        QThreadPool::globalInstance()->start([body = reply->readAll(), status, settle]() mutable {
            QJsonParseError parse;
            QJsonDocument document = host::json::readJson(std::move(body), &parse);
            if (parse.error != QJsonParseError::NoError)
                settle(std::unexpected(u"Réponse du service de catalogue illisible"_s + statusNote(status) +
                                       u" : "_s + parse.errorString() +
                                       u" (position %1)"_s.arg(parse.offset)));
            else
                settle(JsonAnswer{status, std::move(document)});
        });
    });
    return promise->future();
}

QFuture<std::expected<QJsonArray, QString>> fetchKitList() {
    return getJson(kitListPath)
        .then(QtFuture::Launch::Sync, [](JsonResult answer) -> std::expected<QJsonArray, QString> {
            if (!answer)
                return std::unexpected(answer.error());
            // object() is empty for a body that is not an object, so value gives undefined and the
            // check below fails either way.
            const QJsonValue objects = answer->body.object().value("objects"_L1);
            if (!answer->body.isObject() || !objects.isArray())
                return std::unexpected(u"Réponse du service de catalogue sans liste de kits"_s +
                                       statusNote(answer->status) + u" : elle n'a pas de liste objects"_s);
            return objects.toArray();
        });
}

QFuture<std::optional<QDateTime>> fetchLatestImport() {
    return getJson(kitImportsPath)
        .then(QtFuture::Launch::Sync, [](JsonResult answer) -> std::optional<QDateTime> {
            // Any failure, or an answer without objects, yields no date rather than an error.
            if (!answer)
                return std::nullopt;
            const QJsonArray objects = answer->body.object().value("objects"_L1).toArray();
            if (objects.isEmpty())
                return std::nullopt;
            return readCreatedAt(objects.first().toObject().value("created_at"_L1));
        });
}

} // namespace catalogueservice
