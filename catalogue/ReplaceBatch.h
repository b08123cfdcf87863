#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <expected>
#include <string_view>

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

namespace replacement {

// The statements of a replacement; the kit statement is repeated for every kit and the pair of
// line statements for every line. The text has no line breaks: it travels as one JSON string,
// which is read fastest without escapes.
inline constexpr std::string_view kBeginAndDeletes =
    "BEGIN IMMEDIATE;DELETE FROM kits_items;DELETE FROM items;DELETE FROM kits;";
inline constexpr std::string_view kKitUpsert =
    "INSERT INTO kits(id,name,price,is_new,family)VALUES(?,?,?,?,?)ON CONFLICT(id)DO UPDATE SET "
    "name=excluded.name,price=excluded.price,is_new=excluded.is_new,family=excluded.family;";
inline constexpr std::string_view kLineUpserts =
    "INSERT INTO items(id,name,price)VALUES(?,?,?)ON CONFLICT(id)DO UPDATE SET "
    "name=excluded.name,price=excluded.price;"
    "INSERT INTO kits_items(kitId,itemId,qty)VALUES(?,?,?)ON CONFLICT(kitId,itemId)DO UPDATE SET "
    "qty=excluded.qty;";
inline constexpr std::string_view kCommit = "COMMIT;";

} // namespace replacement
