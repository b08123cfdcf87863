#pragma once

#include <QList>
#include <QString>

#include <sqlite3.h>

#include <expected>

namespace host::sql {

// One prepared statement and where each of its parameters takes its value from.
struct Prepared {
    struct Param {
        int index;    // SQLite's parameter index
        int bare;     // ordinal among the statement's bare "?", or -1
        int position; // 1-based place in the value list for "?N" and "$N"
    };
    sqlite3_stmt* stmt = nullptr;
    QList<Param> params;
    int bareCount = 0;
    qsizetype textLength = 0; // bytes of the text it was prepared from, up to the next statement
};

// Where each placeholder of a freshly prepared statement takes its value: a bare "?" the next
// value of the run, "?N" and "$N" the N-th value of the list. Any other named placeholder fails.
std::expected<Prepared, QString> analyse(sqlite3_stmt* stmt);

} // namespace host::sql
