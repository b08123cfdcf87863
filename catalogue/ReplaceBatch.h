#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <expected>

// The replacement of the whole catalogue as one request: its checks, its SQL text and its values.

// The execute request of a replacement, for the loaded database db: db, one SQL text and the
// list of its values, every value bound and nothing of the data in the text. The list
// `objects` of the service's kit-list resource is checked first: at the first kit or line at
// fault it is refused with a French text naming the kit (position and code) and the field.
std::expected<QJsonObject, QString> replaceArguments(const QJsonValue& db, const QJsonValue& kitList);

// The one SQL text of a replacement and its values (every value bound, nothing in the text).
struct ReplaceBatch {
    QString sql;
    QJsonArray values;
};
std::expected<ReplaceBatch, QString> replaceBatch(const QJsonValue& kitList);
