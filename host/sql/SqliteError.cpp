/*
 * Formats a connection's last error with its extended code; a null connection, which
 * sqlite3_open_v2 leaves when it cannot allocate one, is reported as code 7.
 */
#include "host/sql/SqliteError.h"

using namespace Qt::StringLiterals;

namespace host::sql {

QString sqliteError(sqlite3* db) {
    if (!db)
        return u"error returned from database: (code: 7) out of memory"_s;
    return u"error returned from database: (code: %1) %2"_s.arg(QString::number(sqlite3_extended_errcode(db)),
                                                                QString::fromUtf8(sqlite3_errmsg(db)));
}

} // namespace host::sql
