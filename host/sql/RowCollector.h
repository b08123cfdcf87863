#pragma once

#include "host/sql/Rows.h"

#include <QJsonArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThreadPool>

#include <sqlite3.h>

#include <expected>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace host::sql {

// One statement's rows as records. Building the records costs more than stepping the statement,
// so the values are copied out raw as SQLite steps and turned into records on other threads
// meanwhile, a block of rows at a time: written as JSON text and read by one parse, which builds
// the records with fewer copies than inserting value by value. In the columns layout the blocks
// are kept as they are until the statement ends, then each column is built on a thread of its own.
class RowCollector {
public:
    RowCollector(sqlite3_stmt* stmt, Rows::Layout layout);
    ~RowCollector();
    RowCollector(const RowCollector&) = delete;
    RowCollector& operator=(const RowCollector&) = delete;

    // Copies the values of the row that the statement stands on.
    void add(sqlite3_stmt* stmt);

    // Waits for every block and appends the rows in row order. The columns of the rows of an
    // earlier statement must be the same.
    std::expected<void, QString> finishInto(Rows& rows);

private:
    static constexpr int kBlockRows = 1024;
    struct Cell {
        int type = SQLITE_NULL;
        int size = 0;
        union {
            qint64 integer = 0;
            double real;
            qsizetype offset;
        };
    };
    struct Block {
        QByteArray bytes;
        std::vector<Cell> cells;
        int rows = 0;
    };

    std::expected<void, QString> finishRecords(QJsonArray& rows);
    std::expected<void, QString> finishColumns(Rows& rows);
    static void append(QJsonArray& rows, const QJsonArray& more);
    static QThreadPool& pool();
    void dispatch();
    std::expected<QJsonArray, QString> convert(const Block& block) const;

    // A value by the storage class in which SQLite holds it; never fails. Answers false, with
    // nothing written, for a number that the text cannot carry.
    static bool appendValue(QByteArray& text, const Block& block, const Cell& cell);
    // The columns layout's values and index of one column, from every kept block.
    void buildColumn(int column, Rows::Column& out) const;
    // The same value, as the records' text reads back.
    static QJsonValue value(const Block& block, const Cell& cell);

    const int m_columns;
    const Rows::Layout m_layout;
    qsizetype m_bytesPerBlock = 0; // what a full block held last time
    QList<QString> m_names;
    QList<std::pair<int, QByteArray>> m_written; // the column that gives each key, and its text
    std::shared_ptr<Block> m_block;
    QMutex m_mutex;                                     // guards the four below
    std::vector<std::optional<QJsonArray>> m_converted; // by block, until merged
    size_t m_merged = 0;
    bool m_merging = false;
    QString m_failure;
    QJsonArray m_rows; // the blocks merged so far; only the merging helper touches it
    std::vector<std::shared_ptr<Block>> m_kept; // columns: every block, in row order
};

} // namespace host::sql
