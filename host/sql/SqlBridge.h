#pragma once

#include "host/Channel.h"

#include <QString>

#include <expected>

namespace host {

// The SQL bridge: the requests "plugin:sql|load", "plugin:sql|execute", "plugin:sql|select" and
// "plugin:sql|close" over SQLite databases, for every window of the process.
//
// Every request runs on the bridge's own thread, one at a time, in the order in which the
// requests arrive; the channel's caller gets its answer later, never inside request().
//   load    {db: "sqlite:" + path}              -> db (the key of the later requests)
//   execute {db, query, values: [..]}           -> {rowsAffected, lastInsertId}
//   select  {db, query, values: [..]}           -> [{column: value, ..}, ..]
//           {.., layout: "columns"}             -> {rows: n, columns: {column: {values, index}, ..}}
//                                                  (the same values, by column: see Rows.h)
//   close   {db?}                               -> true (without db: every loaded database)
void registerSqlBridge(Channel& channel);

// The folder named after the application's identifier in the user's roaming application data, where
// relative database paths are taken.
QString applicationDataFolder();

// The bridge's start step: creates the application's data folder when it is missing. An error
// text makes the start fail.
std::expected<void, QString> startSqlBridge();

} // namespace host
