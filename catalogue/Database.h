#pragma once

#include "catalogue/Records.h"

#include <QFuture>
#include <QJsonValue>
#include <QString>

#include <expected>

// The three operations on the catalogue database, through the host's SQL bridge. Each returns
// at once and completes later, on a worker thread (take the result with host::whenReady); a
// failure carries the text to show word for word. Operations of every window run one after
// another, so no operation's close can fall between another one's load and its statement.

// Every kit with its lines (one join query), prices times 1.19, in the kit map's listing order.
QFuture<std::expected<KitList, QString>> loadKits();

// Every row of the items table, prices as stored, in the order in which SQLite gives them.
QFuture<std::expected<ItemList, QString>> loadItems();

// What the bridge's execute answers; no caller needs it.
struct ExecuteResult {
    double rowsAffected = 0;
    double lastInsertId = 0;
};

// Replaces the whole catalogue, in one transaction, with the list `objects` of the service's
// kit-list resource. A list in the wrong form fails before any statement, with a French text
// naming the kit (position and code) and the field at fault.
QFuture<std::expected<ExecuteResult, QString>> replaceCatalogue(const QJsonValue& kitList);

// The catalogue database: the Documents folder text (ending with its separator) followed by
// "velqo-ouest/velqo.db", with no separator added.
QString catalogueDatabasePath(const QString& documentFolder);
