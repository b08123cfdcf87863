#pragma once

#include "host/sql/Arguments.h"
#include "host/sql/Rows.h"

#include <QJsonArray>
#include <QString>

#include <sqlite3.h>

#include <expected>

namespace host::sql {

struct RunOutcome {
    qint64 rowsAffected = 0;
};

// Runs every statement of the text in order on one connection, each prepared (or taken from
// this run's cache) and stepped to its end before the next; the first failure ends the run.
// Rows of every statement go to rows, in its layout, when given.
std::expected<RunOutcome, QString> runStatements(sqlite3* db, const Utf8Text& sql, const QJsonArray& values,
                                                 Rows* rows);

} // namespace host::sql
