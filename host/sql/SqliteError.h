#pragma once

#include <QString>

#include <sqlite3.h>

namespace host::sql {

// The text of a connection's last SQLite error, in the form every request's failure takes:
// "error returned from database: (code: N) message".
QString sqliteError(sqlite3* db);

} // namespace host::sql
