#pragma once

#include <QDateTime>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

#include <chrono>
#include <expected>
#include <optional>

// The catalogue service: two read-only JSON resources under one base address, asked with plain
// GET requests (no headers of our own, TLS verified, redirects as Qt follows them by default).
// The body is read as JSON whatever the status. Requests are made from the GUI thread; their
// results come back on a worker thread, so attach continuations with host::whenReady.
namespace catalogueservice {

// How the service is reached; one set for the whole process.
struct Settings {
    // Scheme and host, without a trailing slash: the build's LUMBRA_CATALOGUE_SERVICE_URL.
    QString baseUrl = QStringLiteral(LUMBRA_CATALOGUE_SERVICE_URL);
    // A transfer that receives nothing for this long fails (a server that accepts and never
    // answers, or stops half-way).
    std::chrono::milliseconds transferTimeout{60000};
    // A transfer still unfinished after this long fails too: a server that trickles its answer
    // a byte at a time never trips the limit above.
    std::chrono::milliseconds totalTimeout{std::chrono::minutes(10)};
    // A body beyond this fails with a clear text instead of filling memory.
    qint64 maxBodyBytes = qint64(256) * 1024 * 1024;
};
Settings& settings();

// The setting `catalogueServiceUrl`.
inline QString catalogueServiceUrl() {
    return settings().baseUrl;
}

inline constexpr QStringView kitListPath = u"/api/v1/kits/?limit=9999";
inline constexpr QStringView kitImportsPath = u"/api/v1/kitimports/";

// An answer: its HTTP status and its body read as JSON.
struct JsonAnswer {
    int status = 0;
    QJsonDocument body;
};

// GET of the base address followed by `path`, the body read as JSON. Fails with a text for the
// error alert: the transport's error, the time limit, the size bound, or the JSON reader's error.
QFuture<std::expected<JsonAnswer, QString>> getJson(QStringView path);

// The kit list resource's `objects`, as replaceCatalogue takes it. An answer that is not an
// object holding an `objects` list fails.
QFuture<std::expected<QJsonArray, QString>> fetchKitList();

// The `created_at` of the first catalogue import (the latest), read by the created_at rule;
// none on any failure, for an empty list, and for a missing or unreadable `created_at`.
QFuture<std::optional<QDateTime>> fetchLatestImport();

} // namespace catalogueservice
