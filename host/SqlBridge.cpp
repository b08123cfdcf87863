#include "host/SqlBridge.h"

#include "host/Config.h"
#include "base/JsonText.h"
#include "base/NumberText.h"

#include <QCborMap>
#include <QCborValue>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace host {

namespace {

// How long a statement waits for another connection's lock before it fails with "database is
// locked": long enough for another program's commit, short enough never to look hung.
constexpr int kBusyTimeoutMs = 2000;

QString sqliteError(sqlite3* db) {
    if (!db)
        return u"error returned from database: (code: 7) out of memory"_s;
    return u"error returned from database: (code: %1) %2"_s.arg(QString::number(sqlite3_extended_errcode(db)),
                                                                QString::fromUtf8(sqlite3_errmsg(db)));
}

QString missingArgument(QStringView key, QStringView command) {
    return u"invalid args `%1` for command `%2`: command %2 missing required key %1"_s.arg(key, command);
}

QString wrongArgument(QStringView key, QStringView command, QStringView expected) {
    return u"invalid args `%1` for command `%2`: expected %3"_s.arg(key, command, expected);
}

std::expected<QString, QString> textArgument(const QJsonObject& args, QStringView key, QStringView command) {
    const QJsonValue value = args.value(key);
    if (value.isUndefined() || value.isNull())
        return std::unexpected(missingArgument(key, command));
    if (!value.isString())
        return std::unexpected(wrongArgument(key, command, u"a string"));
    return value.toString();
}

// A text argument as UTF-8, NUL-terminated. A long SQL text is not made a QString on its way:
// the CBOR form of a text value is its UTF-8 bytes behind a short header, written in one pass.
struct Utf8Text {
    QByteArray buffer; // ends with the text
    qsizetype offset = 0;
    const char* data() const { return buffer.constData() + offset; }
    qsizetype size() const { return buffer.size() - offset; }
};

std::expected<Utf8Text, QString> utf8Argument(const QJsonObject& args, const QString& key,
                                              QStringView command) {
    const QJsonValue value = args.value(key);
    if (value.isUndefined() || value.isNull())
        return std::unexpected(missingArgument(key, command));
    if (!value.isString())
        return std::unexpected(wrongArgument(key, command, u"a string"));
    Utf8Text out{QCborMap::fromJsonObject(args).value(key).toCbor()};
    // A text string: major type 3, its length in the low bits or in the 1, 2, 4 or 8 bytes after.
    const auto* b = reinterpret_cast<const unsigned char*>(out.buffer.constData());
    const qsizetype n = out.buffer.size();
    qsizetype header = 0;
    quint64 length = 0;
    if (n >= 1 && (b[0] & 0xE0) == 0x60) {
        const unsigned info = b[0] & 0x1F;
        if (info < 24) {
            header = 1;
            length = info;
        } else if (info <= 27 && n >= 1 + (qsizetype(1) << (info - 24))) {
            header = 1 + (qsizetype(1) << (info - 24));
            for (qsizetype i = 1; i < header; ++i)
                length = length << 8 | b[i];
        }
    }
    if (header > 0 && quint64(n - header) == length)
        out.offset = header;
    else
        out = Utf8Text{value.toString().toUtf8()};
    return out;
}

std::expected<QJsonArray, QString> valuesArgument(const QJsonObject& args, QStringView command) {
    const QJsonValue value = args.value(u"values");
    if (value.isUndefined() || value.isNull())
        return QJsonArray();
    if (!value.isArray())
        return std::unexpected(wrongArgument(u"values", command, u"a list"));
    return value.toArray();
}

// Whether bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(const unsigned char* s, qsizetype n) {
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        unsigned min;
        unsigned cp;
        if ((c & 0xE0) == 0xC0) {
            extra = 1, min = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, min = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= n)
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char d = s[i + k];
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// Threads that help the bridge's one thread with the work around SQLite: turning values into
// the texts that bind, and rows into records.
QThreadPool& helperThreads() {
    static QThreadPool* threads = [] {
        auto* pool = new QThreadPool;
        pool->setObjectName(u"sql helpers"_s);
        return pool;
    }();
    return *threads;
}

// Every value of one run in the form in which it binds: null as NULL, a text as TEXT, anything
// else as TEXT holding its JSON text (numbers as their plain number text). A long list is
// turned into texts on helper threads, ahead of the statements that bind them; the texts stay
// put until the run ends, so SQLite binds them in place instead of copying each.
class BoundValues {
public:
    explicit BoundValues(const QJsonArray& values) : m_values(values) {
        const qsizetype count = (values.size() + kBlock - 1) / kBlock;
        m_blocks = std::vector<Block>(size_t(count));
        if (count <= 1) {
            if (count == 1)
                convert(m_blocks[0], 0);
            return;
        }
        for (qsizetype b = 0; b < count; ++b) {
            m_blocks[size_t(b)].ready = m_blocks[size_t(b)].done.get_future().share();
            helperThreads().start([this, b] {
                convert(m_blocks[size_t(b)], b * kBlock);
                m_blocks[size_t(b)].done.set_value();
            });
        }
    }
    ~BoundValues() {
        for (Block& block : m_blocks)
            if (block.ready.valid())
                block.ready.wait();
    }

    // The text that value i binds as, or none for NULL.
    std::optional<QByteArrayView> text(qsizetype i) const {
        const Block& block = m_blocks[size_t(i / kBlock)];
        if (block.ready.valid())
            block.ready.wait();
        const Span span = block.spans[size_t(i % kBlock)];
        if (span.size < 0)
            return std::nullopt;
        return QByteArrayView(block.bytes.constData() + span.offset, span.size);
    }

private:
    static constexpr qsizetype kBlock = 8192;
    struct Span {
        qsizetype offset = 0;
        qsizetype size = -1; // -1: NULL
    };
    struct Block {
        QByteArray bytes;
        std::vector<Span> spans;
        std::promise<void> done;
        std::shared_future<void> ready;
    };

    void convert(Block& block, qsizetype first) const {
        QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
        const qsizetype end = std::min(m_values.size(), first + kBlock);
        block.spans.reserve(size_t(end - first));
        auto appendUtf8 = [&](const QString& text) {
            const qsizetype start = block.bytes.size();
            block.bytes.resize(start + encoder.requiredSpace(text.size()));
            char* stop = encoder.appendToBuffer(block.bytes.data() + start, text);
            block.bytes.resize(stop - block.bytes.constData());
        };
        for (auto it = m_values.constBegin() + first; it != m_values.constBegin() + end; ++it) {
            const QJsonValueConstRef value = *it;
            const qsizetype start = block.bytes.size();
            switch (value.type()) {
            case QJsonValue::Null:
            case QJsonValue::Undefined:
                block.spans.push_back({});
                continue;
            case QJsonValue::String:
                appendUtf8(value.toString());
                break;
            case QJsonValue::Double:
                appendUtf8(numberText(value.toDouble()));
                break;
            case QJsonValue::Bool:
                block.bytes.append(value.toBool() ? "true" : "false");
                break;
            case QJsonValue::Array:
                block.bytes.append(QJsonDocument(QJsonValue(value).toArray()).toJson(QJsonDocument::Compact));
                break;
            case QJsonValue::Object:
                block.bytes.append(
                    QJsonDocument(QJsonValue(value).toObject()).toJson(QJsonDocument::Compact));
                break;
            }
            block.spans.push_back({start, block.bytes.size() - start});
        }
    }

    const QJsonArray m_values;
    std::vector<Block> m_blocks;
};

bool isIdChar(unsigned char c) {
    return c >= 0x80 || std::isalnum(c) || c == '_' || c == '$';
}

// The parameter indices that SQLite gave to the bare "?" placeholders of one statement. Only
// needed when the statement mixes them with "?N", which can leave indices that no placeholder
// holds or give a bare "?" the index of a later "?N"; the text is scanned the way SQLite
// numbers its placeholders.
QList<int> bareIndices(sqlite3_stmt* stmt) {
    QList<int> out;
    const char* p = sqlite3_sql(stmt);
    int max = 0;
    auto skipQuoted = [&p](char close) {
        ++p;
        while (*p) {
            if (*p == close) {
                if (close != ']' && p[1] == close) {
                    p += 2;
                    continue;
                }
                ++p;
                return;
            }
            ++p;
        }
    };
    while (p && *p) {
        const char c = *p;
        if (c == '\'' || c == '"' || c == '`') {
            skipQuoted(c);
        } else if (c == '[') {
            skipQuoted(']');
        } else if (c == '-' && p[1] == '-') {
            while (*p && *p != '\n')
                ++p;
        } else if (c == '/' && p[1] == '*') {
            p += 2;
            while (*p && !(p[0] == '*' && p[1] == '/'))
                ++p;
            if (*p)
                p += 2;
        } else if (c == '?') {
            ++p;
            if (std::isdigit(static_cast<unsigned char>(*p))) {
                int n = 0;
                while (std::isdigit(static_cast<unsigned char>(*p)))
                    n = std::min(n * 10 + (*p++ - '0'), 1 << 20);
                max = std::max(max, n);
            } else {
                out.append(++max);
            }
        } else if (c == '$' || c == ':' || c == '@' || c == '#') {
            const char* start = p++;
            while (isIdChar(static_cast<unsigned char>(*p)))
                ++p;
            if (p - start > 1) {
                const QByteArray name(start, p - start);
                max = std::max(max, sqlite3_bind_parameter_index(stmt, name.constData()));
            }
        } else if (isIdChar(static_cast<unsigned char>(c))) {
            while (isIdChar(static_cast<unsigned char>(*p)))
                ++p;
        } else {
            ++p;
        }
    }
    return out;
}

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

std::expected<Prepared, QString> analyse(sqlite3_stmt* stmt) {
    Prepared out;
    out.stmt = stmt;
    const int count = sqlite3_bind_parameter_count(stmt);
    QList<int> anonymous;
    bool numbered = false;
    for (int i = 1; i <= count; ++i) {
        const char* name = sqlite3_bind_parameter_name(stmt, i);
        if (!name) {
            anonymous.append(i);
            continue;
        }
        const char* digits = name + 1;
        const bool allDigits = *digits && std::strspn(digits, "0123456789") == std::strlen(digits);
        if ((name[0] == '?' || name[0] == '$') && allDigits) {
            numbered = numbered || name[0] == '?';
            out.params.append({i, -1, int(std::min<long long>(std::atoll(digits), 1 << 30))});
        } else {
            return std::unexpected(
                u"unsupported SQL parameter %1: use ?, ?N or $N"_s.arg(QString::fromUtf8(name)));
        }
    }
    // Without "?N" every unnamed index is a bare placeholder. With it, some may be gaps, and a
    // bare "?" written before "?N" can share N's index: it still takes a value of its own from
    // the bare count, while the slot binds the value that "?N" names (bound last).
    const QList<int> bare = numbered ? bareIndices(stmt) : anonymous;
    QList<Prepared::Param> params;
    params.reserve(bare.size() + out.params.size());
    for (int index : bare)
        params.append({index, out.bareCount++, 0});
    params.append(out.params);
    out.params = std::move(params);
    return out;
}

// The statements prepared in one run, by their text, so that a statement written again later in
// the same text is bound and stepped again instead of parsed again. A cached statement is only
// taken when the rest of the text begins with its exact text, which then parses to the very same
// statement: its text ends with the semicolon that ended it (or the text itself ended there).
class StatementCache {
public:
    ~StatementCache() {
        for (const auto& e : m_entries)
            sqlite3_finalize(e->prepared.stmt);
        sqlite3_finalize(m_spare.stmt);
    }

    // The statement that followed the previous one last time is tried first: a long text
    // mostly repeats a few statements in a fixed pattern.
    Prepared* find(const char* text, qsizetype available) {
        if (m_last && m_last->next && matches(*m_last->next, text, available)) {
            m_last = m_last->next;
            return &m_last->prepared;
        }
        Entry* e = lookup(text, available);
        if (!e)
            return nullptr;
        follow(e);
        return &e->prepared;
    }

    // Takes ownership of the statement. Only a bounded number of statements is kept, and only a
    // few that begin alike, so that a lookup stays cheap: a text of many different statements
    // costs what preparing each in turn costs. A statement not kept lives until the next add.
    Prepared* add(const char* text, qsizetype length, Prepared prepared) {
        prepared.textLength = length;
        QList<Entry*>* similar = nullptr;
        if (m_entries.size() < kMaxEntries) {
            similar = length >= kPrefix ? &m_byPrefix[QByteArray(text, kPrefix)] : &m_short;
            if (similar->size() >= kMaxSimilar)
                similar = nullptr;
        }
        if (!similar) {
            sqlite3_finalize(m_spare.stmt); // the previous one has run to its end
            m_spare = std::move(prepared);
            m_last = nullptr;
            return &m_spare;
        }
        auto entry = std::make_unique<Entry>(Entry{QByteArray(text, length), std::move(prepared)});
        Entry* e = entry.get();
        m_entries.push_back(std::move(entry));
        similar->append(e);
        follow(e);
        return &e->prepared;
    }

private:
    static constexpr qsizetype kPrefix = 24;
    static constexpr size_t kMaxEntries = 256;
    static constexpr qsizetype kMaxSimilar = 8; // by prefix, and among the short ones
    struct Entry {
        QByteArray text;
        Prepared prepared;
        Entry* next = nullptr; // the statement that came after this one last time
    };
    static bool matches(const Entry& e, const char* text, qsizetype available) {
        return e.text.size() <= available &&
               std::memcmp(e.text.constData(), text, size_t(e.text.size())) == 0;
    }
    Entry* lookup(const char* text, qsizetype available) const {
        if (available >= kPrefix) {
            auto it = m_byPrefix.constFind(QByteArray::fromRawData(text, kPrefix));
            if (it != m_byPrefix.cend())
                for (Entry* e : *it)
                    if (matches(*e, text, available))
                        return e;
        }
        for (Entry* e : m_short)
            if (matches(*e, text, available))
                return e;
        return nullptr;
    }
    void follow(Entry* e) {
        if (m_last)
            m_last->next = e;
        m_last = e;
    }

    std::vector<std::unique_ptr<Entry>> m_entries;
    QHash<QByteArray, QList<Entry*>> m_byPrefix;
    QList<Entry*> m_short;
    Entry* m_last = nullptr;
    Prepared m_spare; // the last statement that was not kept
};

// One statement's rows as records. Building the records costs more than stepping the statement,
// so the values are copied out raw as SQLite steps and turned into records on other threads
// meanwhile, a block of rows at a time: written as JSON text and read by one parse, which builds
// the records with fewer copies than inserting value by value.
class RowCollector {
public:
    explicit RowCollector(sqlite3_stmt* stmt) : m_columns(sqlite3_column_count(stmt)) {
        for (int c = 0; c < m_columns; ++c)
            m_names.append(QString::fromUtf8(sqlite3_column_name(stmt, c)));
        // A name given twice holds the later column's value, as inserting in column order would.
        // The keys are written in the records' own order, which the parser then finds sorted.
        QList<int> written;
        for (int c = 0; c < m_columns; ++c)
            if (m_names.lastIndexOf(m_names.at(c)) == c)
                written.append(c);
        std::sort(written.begin(), written.end(),
                  [this](int a, int b) { return m_names.at(a) < m_names.at(b); });
        for (int c : written) {
            QByteArray key = m_written.isEmpty() ? "" : ",";
            json::appendString(key, m_names.at(c));
            key += ':';
            m_written.append({c, key});
        }
    }
    ~RowCollector() { pool().waitForDone(); }

    void add(sqlite3_stmt* stmt) {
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
                cell.size = sqlite3_column_bytes(stmt, c);
                cell.offset = m_block->bytes.size();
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
        if (++m_block->rows == kBlockRows) {
            m_bytesPerBlock = std::max(m_bytesPerBlock, m_block->bytes.size());
            dispatch();
        }
    }

    // Waits for every block and appends the records in row order.
    std::expected<void, QString> finishInto(QJsonArray& rows) {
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
        if (m_block)
            dispatch();
        pool().waitForDone();
        if (!m_failure.isEmpty())
            return std::unexpected(m_failure);
        append(rows, m_rows);
        return {};
    }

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

    static void append(QJsonArray& rows, const QJsonArray& more) {
        if (rows.isEmpty()) {
            rows = more;
            return;
        }
        for (const QJsonValue& row : more)
            rows.append(row);
    }

    static QThreadPool& pool() { return helperThreads(); }

    void dispatch() {
        size_t index;
        {
            QMutexLocker lock(&m_mutex);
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
            while (m_merged < m_converted.size() && m_converted[m_merged]) {
                const QJsonArray next = *std::exchange(m_converted[m_merged++], std::nullopt);
                lock.unlock();
                append(m_rows, next);
                lock.relock();
            }
            m_merging = false;
        });
    }

    std::expected<QJsonArray, QString> convert(const Block& block) const {
        QByteArray text;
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

    // A value by the storage class in which SQLite holds it; never fails. Answers false, with
    // nothing written, for a number that the text cannot carry.
    static bool appendValue(QByteArray& text, const Block& block, const Cell& cell) {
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

    const int m_columns;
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
};

struct RunOutcome {
    qint64 rowsAffected = 0;
};

// Runs every statement of the text in order on one connection, each prepared (or taken from
// this run's cache) and stepped to its end before the next; the first failure ends the run.
// Rows of every statement go to rows when given.
std::expected<RunOutcome, QString> runStatements(sqlite3* db, const Utf8Text& sql, const QJsonArray& values,
                                                 QJsonArray* rows) {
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
            // The length includes the terminating NUL, so SQLite parses in place without a copy.
            if (sqlite3_prepare_v3(db, p, int(end - p) + 1, SQLITE_PREPARE_PERSISTENT, &stmt, &tail) !=
                SQLITE_OK)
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
                        collector.emplace(stmt);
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

// Runs queued tasks one at a time, in the order in which they were posted.
class SerialWorker : public QThread {
public:
    void post(std::function<void()> task) {
        QMutexLocker lock(&m_mutex);
        m_tasks.push_back(std::move(task));
        m_wake.wakeOne();
    }
    // Runs what is queued, then ends the thread.
    void finish() {
        {
            QMutexLocker lock(&m_mutex);
            m_finishing = true;
            m_wake.wakeOne();
        }
        wait();
    }

protected:
    void run() override {
        for (;;) {
            std::function<void()> task;
            {
                QMutexLocker lock(&m_mutex);
                while (m_tasks.empty() && !m_finishing)
                    m_wake.wait(&m_mutex);
                if (m_tasks.empty())
                    return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

private:
    QMutex m_mutex;
    QWaitCondition m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_finishing = false;
};

// The open-database table and the four requests. Everything but post() runs on the worker,
// so the table and the connections are only ever touched by that one thread.
class Bridge {
public:
    Bridge() {
        m_worker.setObjectName(u"sql bridge"_s);
        m_worker.start();
    }

    using Request = Reply (Bridge::*)(const QJsonObject&);

    void post(Request request, const QJsonObject& args, const Responder& responder) {
        // Queued under the lock, so that a request either comes before stop()'s last task (and
        // is answered) or is refused; none is left in a queue that no thread runs any more.
        QMutexLocker lock(&m_stateMutex);
        if (m_stopped) {
            lock.unlock();
            responder.fail(u"the SQL bridge has stopped"_s);
            return;
        }
        m_worker.post([this, request, args, responder] { responder.answer((this->*request)(args)); });
    }

    // Closes every database after the queued requests, then ends the worker (at exit).
    void stop() {
        {
            QMutexLocker lock(&m_stateMutex);
            if (m_stopped)
                return;
            m_stopped = true;
        }
        m_worker.post([this] { closeAll(); });
        m_worker.finish();
    }

    Reply load(const QJsonObject& args) {
        const auto key = textArgument(args, u"db", u"load");
        if (!key)
            return std::unexpected(key.error());
        const qsizetype colon = key->indexOf(u':');
        if (colon < 0 || key->left(colon) != u"sqlite"_s)
            return std::unexpected(
                u"unsupported connection string %1: expected \"sqlite:\" and a path"_s.arg(*key));
        const QString folder = applicationDataFolder();
        if (!QDir().mkpath(folder))
            return std::unexpected(u"unable to create the application data folder %1"_s.arg(folder));
        const QString path = QDir(folder).filePath(key->mid(colon + 1));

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
        // Replacing an entry closes its connection, which rolls back what it left uncommitted.
        sqlite3*& slot = m_databases[*key];
        closeConnection(slot);
        slot = db;
        return QJsonValue(*key);
    }

    Reply execute(const QJsonObject& args) {
        const auto done = run(args, u"execute", nullptr);
        if (!done)
            return std::unexpected(done.error());
        return QJsonObject{{u"rowsAffected"_s, QJsonValue(qint64(done->second.rowsAffected))},
                           {u"lastInsertId"_s, QJsonValue(qint64(sqlite3_last_insert_rowid(done->first)))}};
    }

    Reply select(const QJsonObject& args) {
        QJsonArray rows;
        const auto done = run(args, u"select", &rows);
        if (!done)
            return std::unexpected(done.error());
        return rows;
    }

    Reply close(const QJsonObject& args) {
        const QJsonValue key = args.value(u"db");
        if (key.isUndefined() || key.isNull()) {
            closeAll();
            return QJsonValue(true);
        }
        if (!key.isString())
            return std::unexpected(wrongArgument(u"db", u"close", u"a string"));
        auto it = m_databases.find(key.toString());
        if (it == m_databases.end())
            return std::unexpected(notLoaded(key.toString()));
        closeConnection(*it);
        return QJsonValue(true);
    }

private:
    static QString notLoaded(const QString& key) { return u"database %1 not loaded"_s.arg(key); }

    // execute and select take the same arguments and make the same run; select keeps the rows.
    std::expected<std::pair<sqlite3*, RunOutcome>, QString> run(const QJsonObject& args, QStringView command,
                                                                QJsonArray* rows) {
        const auto db = database(args, command);
        if (!db)
            return std::unexpected(db.error());
        const auto query = utf8Argument(args, u"query"_s, command);
        if (!query)
            return std::unexpected(query.error());
        const auto values = valuesArgument(args, command);
        if (!values)
            return std::unexpected(values.error());
        const auto outcome = runStatements(*db, *query, *values, rows);
        if (!outcome)
            return std::unexpected(outcome.error());
        return std::pair(*db, *outcome);
    }

    std::expected<sqlite3*, QString> database(const QJsonObject& args, QStringView command) {
        const auto key = textArgument(args, u"db", command);
        if (!key)
            return std::unexpected(key.error());
        auto it = m_databases.constFind(*key);
        if (it == m_databases.cend())
            return std::unexpected(notLoaded(*key));
        if (!*it)
            return std::unexpected(u"attempted to acquire a connection on a closed pool"_s);
        return *it;
    }

    // Closed entries stay in the table with no connection.
    static void closeConnection(sqlite3*& db) {
        if (!db)
            return;
        sqlite3_close_v2(db);
        db = nullptr;
    }

    void closeAll() {
        for (auto it = m_databases.begin(); it != m_databases.end(); ++it)
            closeConnection(*it);
    }

    SerialWorker m_worker;
    QHash<QString, sqlite3*> m_databases;
    QMutex m_stateMutex;
    bool m_stopped = false;
};

Bridge& bridge() {
    static Bridge* instance = [] {
        auto* b = new Bridge;
        // Finish the queued work and close the databases when the application goes away.
        qAddPostRoutine([] { bridge().stop(); });
        return b;
    }();
    return *instance;
}

} // namespace

void registerSqlBridge(Channel& channel) {
    Bridge& b = bridge();
    const std::pair<const char16_t*, Bridge::Request> requests[] = {
        {u"plugin:sql|load", &Bridge::load},
        {u"plugin:sql|execute", &Bridge::execute},
        {u"plugin:sql|select", &Bridge::select},
        {u"plugin:sql|close", &Bridge::close},
    };
    for (const auto& [name, request] : requests)
        channel.registerPlugin(QString::fromUtf16(name), Dispatch::Direct,
                               [&b, request](const QJsonObject& args, const Responder& responder) {
                                   b.post(request, args, responder);
                               });
}

QString applicationDataFolder() {
    // The user's roaming application data: AppDataLocation without the organisation and
    // application names that Qt appends (GenericDataLocation is the local one on Windows; on
    // other systems the two are the same folder).
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    for (const QString& name : {QCoreApplication::applicationName(), QCoreApplication::organizationName()})
        if (!name.isEmpty() && base.endsWith(u'/' + name))
            base.chop(name.size() + 1);
    return base + u'/' + config::identifier();
}

std::expected<void, QString> startSqlBridge() {
    const QString folder = applicationDataFolder();
    if (!QDir().mkpath(folder))
        return std::unexpected(u"unable to create the application data folder %1"_s.arg(folder));
    return {};
}

} // namespace host
