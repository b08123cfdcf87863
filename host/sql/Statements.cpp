#include "host/sql/Statements.h"

#include "host/sql/BoundValues.h"
#include "host/sql/Placeholders.h"
#include "host/sql/RowCollector.h"
#include "host/sql/SqliteError.h"
#include "host/sql/StatementCache.h"

#include <cstring>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace host::sql {

namespace {

constexpr unsigned kPrepareFlags = SQLITE_PREPARE_PERSISTENT;

// Prepares the first statement of [p, end). SQLite parses a text in place only when a NUL
// follows it, and otherwise copies all of it first: a statement of a long text that has none
// is prepared from a short copy of what lies ahead when it ends inside that copy (its ending
// semicolon read there settles it), from the whole rest otherwise.
int prepare(sqlite3* db, const char* p, const char* end, bool nulTerminated, sqlite3_stmt** stmt,
            const char** tail) {
    if (nulTerminated)
        return sqlite3_prepare_v3(db, p, int(end - p) + 1, kPrepareFlags, stmt, tail);
    constexpr qsizetype kAhead = 4096;
    if (end - p > kAhead) {
        const QByteArray ahead(p, kAhead); // a NUL follows its bytes
        const char* aheadTail = nullptr;
        if (sqlite3_prepare_v3(db, ahead.constData(), int(kAhead) + 1, kPrepareFlags, stmt, &aheadTail) ==
                SQLITE_OK &&
            *stmt && aheadTail < ahead.constData() + kAhead) {
            *tail = p + (aheadTail - ahead.constData());
            return SQLITE_OK;
        }
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    return sqlite3_prepare_v3(db, p, int(end - p), kPrepareFlags, stmt, tail);
}

} // namespace

std::expected<RunOutcome, QString> runStatements(sqlite3* db, const Utf8Text& sql, const QJsonArray& values,
                                                 Rows* rows) {
    if (std::memchr(sql.data(), 0, size_t(sql.size())))
        return std::unexpected(u"the query holds a NUL character"_s);
    const char* p = sql.data();
    const char* const end = p + sql.size();
    StatementCache cache;
    const BoundValues bound(values);
    RunOutcome outcome;
    qsizetype offset = 0; // values taken by the bare placeholders so far
    while (p < end) {
        Prepared* st = cache.find(p, end - p);
        if (!st) {
            const char* tail = nullptr;
            sqlite3_stmt* stmt = nullptr;
            if (prepare(db, p, end, sql.nulTerminated, &stmt, &tail) != SQLITE_OK)
                return std::unexpected(sqliteError(db));
            if (!stmt) { // only blanks or comments left
                if (tail <= p)
                    break;
                p = tail;
                continue;
            }
            auto analysed = analyse(stmt);
            if (!analysed) {
                sqlite3_finalize(stmt);
                return std::unexpected(analysed.error());
            }
            st = cache.add(p, tail - p, std::move(*analysed));
        }
        sqlite3_stmt* stmt = st->stmt;
        sqlite3_reset(stmt);
        // Every parameter is bound anew each time (NULL for no value), so nothing of an earlier
        // run of the statement stays; parameters that no placeholder holds are never bound.
        for (const Prepared::Param& param : st->params) {
            const qsizetype at = param.bare >= 0 ? offset + param.bare : qsizetype(param.position) - 1;
            const std::optional<QByteArrayView> text =
                at >= 0 && at < values.size() ? bound.text(at) : std::optional<QByteArrayView>();
            const int rc = text
                               ? sqlite3_bind_text64(stmt, param.index, text->data(),
                                                     sqlite3_uint64(text->size()), SQLITE_STATIC, SQLITE_UTF8)
                               : sqlite3_bind_null(stmt, param.index);
            if (rc != SQLITE_OK)
                return std::unexpected(sqliteError(db));
        }
        offset += st->bareCount;

        const sqlite3_int64 before = sqlite3_total_changes64(db);
        std::optional<RowCollector> collector;
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW) {
                if (rows) {
                    if (!collector)
                        collector.emplace(stmt, rows->layout);
                    collector->add(stmt);
                }
                continue;
            }
            if (rc == SQLITE_DONE)
                break;
            const QString error = sqliteError(db);
            sqlite3_reset(stmt);
            return std::unexpected(error);
        }
        if (collector) {
            if (const auto gathered = collector->finishInto(*rows); !gathered)
                return std::unexpected(gathered.error());
        }
        if (sqlite3_total_changes64(db) != before)
            outcome.rowsAffected += sqlite3_changes64(db);
        p += st->textLength;
    }
    return outcome;
}

} // namespace host::sql
