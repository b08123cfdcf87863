#pragma once

#include <QString>

#include <sqlite3.h>

#include <expected>

namespace host::sql {

// Opens (creating when missing) the database file at path, set up as every request expects:
// extended result codes, a bounded wait for other connections' locks, foreign keys enforced, and
// changes kept in memory until the commit (no cache spill).
std::expected<sqlite3*, QString> openConnection(const QString& path);

// Closes a connection, which rolls back what it left uncommitted, and clears the pointer.
void closeConnection(sqlite3*& db);

} // namespace host::sql
