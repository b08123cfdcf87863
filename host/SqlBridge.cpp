#include "host/SqlBridge.h"

#include "host/Config.h"
#include "ui/NumberText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QStandardPaths>
#include <QThread>
#include <QWaitCondition>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <memory>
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

// A column value by the storage class in which SQLite holds it; never fails.
QJsonValue columnValue(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QJsonValue(qint64(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QJsonValue(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
        const unsigned char* text = sqlite3_column_text(stmt, column);
        const int size = sqlite3_column_bytes(stmt, column);
        if (!text || !isValidUtf8(text, size))
            return QJsonValue(QJsonValue::Null);
        return QJsonValue(QString::fromUtf8(reinterpret_cast<const char*>(text), size));
    }
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, column));
        const int size = sqlite3_column_bytes(stmt, column);
        QJsonArray out;
        for (int i = 0; i < size; ++i)
            out.append(int(bytes[i]));
        return out;
    }
    default:
        return QJsonValue(QJsonValue::Null);
    }
}

// Binds one value: null as NULL, a text as TEXT, anything else as TEXT holding its JSON text
// (numbers as their plain number text).
int bindValue(sqlite3_stmt* stmt, int index, const QJsonValue& value) {
    QByteArray text;
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return sqlite3_bind_null(stmt, index);
    case QJsonValue::String:
        text = value.toString().toUtf8();
        break;
    case QJsonValue::Double:
        text = numberText(value.toDouble()).toLatin1();
        break;
    case QJsonValue::Bool:
        text = value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
        break;
    case QJsonValue::Array:
        text = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
        break;
    case QJsonValue::Object:
        text = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
        break;
    }
    return sqlite3_bind_text64(stmt, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
}

bool isIdChar(unsigned char c) {
    return c >= 0x80 || std::isalnum(c) || c == '_' || c == '$';
}

// The parameter indices that SQLite gave to the bare "?" placeholders of one statement. Only
// needed when the statement mixes them with "?N", which can leave indices that no placeholder
// holds; the text is scanned the way SQLite numbers its placeholders.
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
    // Without "?N" every unnamed index is a bare placeholder; with it, some may be gaps.
    const QList<int> bare = numbered && !anonymous.isEmpty() ? bareIndices(stmt) : anonymous;
    for (int index : bare)
        out.params.append({index, out.bareCount++, 0});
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
    }

    Prepared* find(const char* text, qsizetype available) {
        if (available >= kPrefix) {
            auto it = m_byPrefix.constFind(QByteArray::fromRawData(text, kPrefix));
            if (it != m_byPrefix.cend())
                for (Entry* e : *it)
                    if (matches(*e, text, available))
                        return &e->prepared;
        }
        for (Entry* e : m_short)
            if (matches(*e, text, available))
                return &e->prepared;
        return nullptr;
    }

    // Takes ownership of the statement.
    Prepared* add(const char* text, qsizetype length, Prepared prepared) {
        prepared.textLength = length;
        auto entry = std::make_unique<Entry>(Entry{QByteArray(text, length), std::move(prepared)});
        Entry* e = entry.get();
        m_entries.push_back(std::move(entry));
        if (length >= kPrefix)
            m_byPrefix[e->text.left(kPrefix)].append(e);
        else
            m_short.append(e);
        return &e->prepared;
    }

private:
    static constexpr qsizetype kPrefix = 24;
    struct Entry {
        QByteArray text;
        Prepared prepared;
    };
    static bool matches(const Entry& e, const char* text, qsizetype available) {
        return e.text.size() <= available &&
               std::memcmp(e.text.constData(), text, size_t(e.text.size())) == 0;
    }

    std::vector<std::unique_ptr<Entry>> m_entries;
    QHash<QByteArray, QList<Entry*>> m_byPrefix;
    QList<Entry*> m_short;
};

struct RunOutcome {
    qint64 rowsAffected = 0;
};

// Runs every statement of the text in order on one connection, each prepared (or taken from
// this run's cache) and stepped to its end before the next; the first failure ends the run.
// Rows of every statement go to rows when given.
std::expected<RunOutcome, QString> runStatements(sqlite3* db, const QString& query, const QJsonArray& values,
                                                 QJsonArray* rows) {
    if (query.contains(QChar(0)))
        return std::unexpected(u"the query holds a NUL character"_s);
    const QByteArray sql = query.toUtf8();
    const char* p = sql.constData();
    const char* const end = p + sql.size();
    StatementCache cache;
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
        sqlite3_clear_bindings(stmt);
        for (const Prepared::Param& param : st->params) {
            const qsizetype at = param.bare >= 0 ? offset + param.bare : qsizetype(param.position) - 1;
            if (at < 0 || at >= values.size())
                continue; // no value: stays NULL
            if (bindValue(stmt, param.index, values.at(at)) != SQLITE_OK)
                return std::unexpected(sqliteError(db));
        }
        offset += st->bareCount;

        const sqlite3_int64 before = sqlite3_total_changes64(db);
        QList<QString> columns;
        if (rows) {
            const int n = sqlite3_column_count(stmt);
            columns.reserve(n);
            for (int c = 0; c < n; ++c)
                columns.append(QString::fromUtf8(sqlite3_column_name(stmt, c)));
        }
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW) {
                if (rows) {
                    QJsonObject row;
                    for (int c = 0; c < columns.size(); ++c)
                        row.insert(columns.at(c), columnValue(stmt, c));
                    rows->append(row);
                }
                continue;
            }
            if (rc == SQLITE_DONE)
                break;
            const QString error = sqliteError(db);
            sqlite3_reset(stmt);
            return std::unexpected(error);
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
        {
            QMutexLocker lock(&m_stateMutex);
            if (m_stopped) {
                responder.fail(u"the SQL bridge has stopped"_s);
                return;
            }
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
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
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
        const auto query = textArgument(args, u"query", command);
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
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' +
           config::identifier();
}

std::expected<void, QString> startSqlBridge() {
    const QString folder = applicationDataFolder();
    if (!QDir().mkpath(folder))
        return std::unexpected(u"unable to create the application data folder %1"_s.arg(folder));
    return {};
}

} // namespace host
