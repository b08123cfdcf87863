/*
 * Copies each stepped row's cells into blocks of 1024 rows: integers and reals stay in the cell,
 * while texts and blobs go by offset into one byte buffer per block. In the records layout each
 * full block goes at once to the shared helper pool, becomes records there, and is merged into
 * m_rows in block order under m_mutex. In the columns layout the blocks wait for finishColumns,
 * which builds every column in parallel and finds repeated values by storage class and content.
 * finishInto ends a statement: it handles the last, partial block and waits for the helpers.
 */
#include "host/sql/RowCollector.h"

#include "base/JsonText.h"
#include "host/sql/HelperThreads.h"
#include "host/sql/Utf8.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace host::sql {

// Only the last column of each name is written, in name order, and each key text is built once
// here. For example, columns a, b, a give written columns 2 then 1, with keys "a": and ,"b":.
RowCollector::RowCollector(sqlite3_stmt* stmt, Rows::Layout layout)
    : m_columns(sqlite3_column_count(stmt)), m_layout(layout) {
    for (int c = 0; c < m_columns; ++c)
        m_names.append(QString::fromUtf8(sqlite3_column_name(stmt, c)));
    // A name given twice holds the later column's value, as inserting in column order would.
    // The keys are written in the records' own order, which the parser then finds sorted.
    QList<int> written;
    for (int c = 0; c < m_columns; ++c)
        if (m_names.lastIndexOf(m_names.at(c)) == c)
            written.append(c);
    std::sort(written.begin(), written.end(), [this](int a, int b) { return m_names.at(a) < m_names.at(b); });
    for (int c : written) {
        QByteArray key = m_written.isEmpty() ? "" : ",";
        json::appendString(key, m_names.at(c));
        key += ':';
        m_written.append({c, key});
    }
}

RowCollector::~RowCollector() {
    // Helper tasks use this object's members and mutex, so none may outlive it; this waits for
    // every task of the shared pool, other collectors' too.
    pool().waitForDone();
}

void RowCollector::add(sqlite3_stmt* stmt) {
    // A new block reserves as many bytes as the largest full block so far, so a result of similar
    // rows rarely regrows its buffer.
    if (!m_block) {
        m_block = std::make_shared<Block>();
        m_block->cells.reserve(size_t(kBlockRows * m_columns));
        m_block->bytes.reserve(m_bytesPerBlock);
    }
    for (int c = 0; c < m_columns; ++c) {
        Cell cell;
        cell.type = sqlite3_column_type(stmt, c);
        switch (cell.type) {
        case SQLITE_INTEGER:
            cell.integer = sqlite3_column_int64(stmt, c);
            break;
        case SQLITE_FLOAT:
            cell.real = sqlite3_column_double(stmt, c);
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const void* data = cell.type == SQLITE_TEXT
                                   ? static_cast<const void*>(sqlite3_column_text(stmt, c))
                                   : sqlite3_column_blob(stmt, c);
            // The bytes are copied because SQLite's pointer lasts only until the next step. The
            // size is read after the pointer.
            cell.size = sqlite3_column_bytes(stmt, c);
            cell.offset = m_block->bytes.size();
            // With no pointer from SQLite, as for a zero-length blob, the cell keeps size 0.
            if (data)
                m_block->bytes.append(static_cast<const char*>(data), cell.size);
            else
                cell.size = 0;
            break;
        }
        default:
            break;
        }
        m_block->cells.push_back(cell);
    }
    // Converting a full block right away lets the records take shape while SQLite still steps; the
    // columns layout must see every row first.
    if (++m_block->rows == kBlockRows) {
        m_bytesPerBlock = std::max(m_bytesPerBlock, m_block->bytes.size());
        if (m_layout == Rows::Layout::Columns)
            m_kept.push_back(std::move(m_block));
        else
            dispatch();
    }
}

std::expected<void, QString> RowCollector::finishInto(Rows& rows) {
    return m_layout == Rows::Layout::Columns ? finishColumns(rows) : finishRecords(rows.records);
}

std::expected<void, QString> RowCollector::finishColumns(Rows& rows) {
    if (m_block)
        m_kept.push_back(std::move(m_block));
    qsizetype count = 0;
    for (const auto& block : m_kept)
        count += block->rows;
    // The written columns in name order, each built from every block on a helper thread.
    QList<Rows::Column> columns(m_written.size());
    for (qsizetype i = 0; i < m_written.size(); ++i) {
        columns[i].name = m_names.at(m_written.at(i).first);
        // Each task writes only its own Column through a pointer; columns is never resized while
        // they run, and the wait below outlives them all.
        pool().start(
            [this, column = m_written.at(i).first, out = &columns[i]] { buildColumn(column, *out); });
    }
    pool().waitForDone();
    m_kept.clear();
    // The first statement's columns become the result; a later statement's must have the same
    // names in the same order.
    if (rows.count == 0 && rows.byColumn.isEmpty()) {
        rows.count = count;
        rows.byColumn = std::move(columns);
        return {};
    }
    bool same = rows.byColumn.size() == columns.size();
    for (qsizetype i = 0; same && i < columns.size(); ++i)
        same = rows.byColumn.at(i).name == columns.at(i).name;
    if (!same)
        return std::unexpected(u"the statements of the query give rows of different columns"_s);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        Rows::Column& into = rows.byColumn[i];
        // A later statement's values are not matched against earlier ones: its index entries shift
        // past the earlier values, so with 3 values before, its index 0 becomes 3.
        const qsizetype offset = into.values.size();
        for (const QJsonValue& v : std::as_const(columns[i].values))
            into.values.append(v);
        for (const QJsonValue& at : std::as_const(columns[i].index))
            into.index.append(offset + at.toInteger());
    }
    rows.count += count;
    return {};
}

namespace {

// A cell's value by its storage class and content, for finding the values given before.
struct CellKey {
    int type;
    qint64 bits; // an integer, or a real number's bits
    QByteArrayView bytes;
    bool operator==(const CellKey&) const = default;
};

size_t qHash(const CellKey& key, size_t seed) {
    return qHashMulti(seed, key.type, key.bits, key.bytes);
}

} // namespace

// Maps each key to the place of its first value, so a repeated value only adds an index entry.
// Reals are keyed by their bits, so 0.0 and -0.0 stay distinct, as do integer 1 and real 1.0 by
// type. Key bytes point into the kept blocks, which live until finishColumns clears them.
void RowCollector::buildColumn(int column, Rows::Column& out) const {
    QHash<CellKey, qint64> seen;
    for (const auto& block : m_kept) {
        const Cell* cells = block->cells.data();
        for (int r = 0; r < block->rows; ++r, cells += m_columns) {
            const Cell& cell = cells[column];
            CellKey key{cell.type, 0, {}};
            if (cell.type == SQLITE_INTEGER)
                key.bits = cell.integer;
            else if (cell.type == SQLITE_FLOAT)
                std::memcpy(&key.bits, &cell.real, sizeof key.bits);
            else if (cell.type == SQLITE_TEXT || cell.type == SQLITE_BLOB)
                key.bytes = QByteArrayView(block->bytes.constData() + cell.offset, cell.size);
            auto it = seen.constFind(key);
            if (it == seen.cend()) {
                it = seen.insert(key, out.values.size());
                out.values.append(value(*block, cell));
            }
            out.index.append(*it);
        }
    }
}

std::expected<void, QString> RowCollector::finishRecords(QJsonArray& rows) {
    if (m_converted.empty()) { // a small result: converted here, no thread needed
        if (m_block) {
            auto converted = convert(*m_block);
            if (!converted)
                return std::unexpected(converted.error());
            append(rows, *converted);
        }
        m_block.reset();
        return {};
    }
    // The partial last block goes to a helper too; once the pool is done, every block has been
    // merged into m_rows in order.
    if (m_block)
        dispatch();
    pool().waitForDone();
    // A failed block stored an empty array so that merging went on past it; its error fails the
    // whole statement.
    if (!m_failure.isEmpty())
        return std::unexpected(m_failure);
    append(rows, m_rows);
    return {};
}

void RowCollector::append(QJsonArray& rows, const QJsonArray& more) {
    // An empty target takes the array whole, sharing its data instead of appending row by row.
    if (rows.isEmpty()) {
        rows = more;
        return;
    }
    for (const QJsonValue& row : more)
        rows.append(row);
}

QThreadPool& RowCollector::pool() {
    return helperThreads();
}

void RowCollector::dispatch() {
    size_t index;
    {
        QMutexLocker lock(&m_mutex);
        // The slot is taken in dispatch order on the stepping thread, so the blocks merge in row
        // order however the helpers finish.
        index = m_converted.size();
        m_converted.emplace_back();
    }
    auto block = std::move(m_block);
    pool().start([this, index, block] {
        auto converted = convert(*block);
        QMutexLocker lock(&m_mutex);
        if (!converted)
            m_failure = converted.error();
        m_converted[index] = converted.value_or(QJsonArray());
        // The records join the result in row order, meanwhile too: whichever helper finds the
        // next block ready appends it and those ready after it, one helper at a time.
        if (m_merging)
            return;
        m_merging = true;
        // The lock is dropped while appending so that other helpers can store their results; the
        // loop's check then merges those too, so no ready block is left once merging stops.
        while (m_merged < m_converted.size() && m_converted[m_merged]) {
            const QJsonArray next = *std::exchange(m_converted[m_merged++], std::nullopt);
            lock.unlock();
            append(m_rows, next);
            lock.relock();
        }
        m_merging = false;
    });
}

std::expected<QJsonArray, QString> RowCollector::convert(const Block& block) const {
    QByteArray text;
    // Twice the raw bytes plus 24 per cell: 1024 rows of 3 columns with 10000 text bytes reserve
    // 20000 + 73728 + 2 bytes.
    text.reserve(block.bytes.size() * 2 + qsizetype(block.cells.size()) * 24 + 2);
    struct Later {
        int row;
        int column;
        double value;
    };
    QList<Later> later; // numbers that the text cannot carry
    text += '[';
    const Cell* cells = block.cells.data();
    for (int r = 0; r < block.rows; ++r, cells += m_columns) {
        text += r ? ",{" : "{";
        for (const auto& [column, key] : m_written) {
            text += key;
            if (!appendValue(text, block, cells[column])) {
                text += "null";
                // Only a real that appendValue refuses lands here: null keeps the text parsable,
                // and the value is set on the parsed record by its column's name.
                later.append({r, column, cells[column].real});
            }
        }
        text += '}';
    }
    text += ']';
    QJsonParseError error;
    QJsonArray out = QJsonDocument::fromJson(text, &error).array();
    if (error.error != QJsonParseError::NoError || out.size() != block.rows) // never expected
        return std::unexpected(u"the rows could not be gathered: "_s + error.errorString());
    for (const Later& l : later) {
        QJsonObject row = out.at(l.row).toObject();
        row.insert(m_names.at(l.column), l.value);
        out.replace(l.row, row);
    }
    return out;
}

// A blob becomes an array of its byte values, so bytes 01 FF give [1,255]; text that is not valid
// UTF-8 is written as null.
bool RowCollector::appendValue(QByteArray& text, const Block& block, const Cell& cell) {
    switch (cell.type) {
    case SQLITE_INTEGER:
        json::appendInteger(text, cell.integer);
        return true;
    case SQLITE_FLOAT:
        return json::appendNumber(text, cell.real);
    case SQLITE_TEXT: {
        const char* bytes = block.bytes.constData() + cell.offset;
        if (isValidUtf8(reinterpret_cast<const unsigned char*>(bytes), cell.size))
            json::appendUtf8String(text, bytes, cell.size);
        else
            text += "null";
        return true;
    }
    case SQLITE_BLOB:
        text += '[';
        for (int i = 0; i < cell.size; ++i) {
            if (i)
                text += ',';
            json::appendInteger(text, static_cast<unsigned char>(block.bytes.at(cell.offset + i)));
        }
        text += ']';
        return true;
    default:
        text += "null";
        return true;
    }
}

// Gives what the records layout yields for the same cell, so both layouts agree: null for invalid
// UTF-8 text, and a blob as its bytes.
QJsonValue RowCollector::value(const Block& block, const Cell& cell) {
    switch (cell.type) {
    case SQLITE_INTEGER:
        return QJsonValue(qint64(cell.integer));
    case SQLITE_FLOAT:
        // whole numbers up to 2^53 read back from the records' text as integers
        if (std::isfinite(cell.real) && cell.real == std::trunc(cell.real) &&
            std::fabs(cell.real) <= 9007199254740992.0)
            return QJsonValue(qint64(cell.real));
        return QJsonValue(cell.real);
    case SQLITE_TEXT: {
        const char* bytes = block.bytes.constData() + cell.offset;
        if (!isValidUtf8(reinterpret_cast<const unsigned char*>(bytes), cell.size))
            return QJsonValue(QJsonValue::Null);
        return QJsonValue(utf8Text(bytes, cell.size));
    }
    case SQLITE_BLOB: {
        QJsonArray out;
        for (int i = 0; i < cell.size; ++i)
            out.append(static_cast<unsigned char>(block.bytes.at(cell.offset + i)));
        return out;
    }
    default:
        return QJsonValue(QJsonValue::Null);
    }
}

} // namespace host::sql
