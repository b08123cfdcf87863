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
    // Without spilling, a transaction larger than the page cache keeps its changes in memory
    // until its commit. A spill needs the exclusive lock, which any reader of the file blocks:
    // each page past the cache would wait out the busy timeout in turn, and a large replacement
    // would hang for many minutes instead of failing at its commit. The rollback journal is
    // written before the file either way, so a commit cut short still leaves the file whole.
    if (sqlite3_exec(db, "PRAGMA foreign_keys = ON; PRAGMA cache_spill = OFF", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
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
