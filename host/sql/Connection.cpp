#include "host/sql/Connection.h"

#include "host/sql/SqliteError.h"

namespace host::sql {

namespace {

// How long a statement waits for another connection's lock before it fails with "database is
// locked": long enough for another program's commit, short enough never to look hung.
constexpr int kBusyTimeoutMs = 2000;

} // namespace

std::expected<sqlite3*, QString> openConnection(const QString& path) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    // SQLite takes file names as UTF-8 everywhere (QFile::encodeName is the ANSI code page
    // on Windows, which would miss a Documents folder such as C:\Users\Zoé\Documents).
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
        const QString error = sqliteError(db);
        sqlite3_close(db);
        return std::unexpected(error);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const QString error = sqliteError(db);
        sqlite3_close(db);
        return std::unexpected(error);
    }
    return db;
}

void closeConnection(sqlite3*& db) {
    if (!db)
        return;
    sqlite3_close_v2(db);
    db = nullptr;
}

} // namespace host::sql
