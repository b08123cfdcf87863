#pragma once

// Test support for trials of the catalogue replace: two small catalogues to replace one with the
// other, the starting databases to run them on, and the checks made on the file afterwards
// (outside the bridge, as any other program would open it).

#include "tests/support/CatalogueFixture.h"

#include "host/Channel.h"

#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <sqlite3.h>

#include <expected>

namespace testsupport {

// As wait(), but woken by the future's end instead of looking every few milliseconds: a trial
// waits thousands of times.
template <typename T> T waitPromptly(QFuture<T> future) {
    if (!future.isFinished()) {
        QFutureWatcher<T> watcher;
        QEventLoop loop;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop,
                           [] { qFatal("testsupport::waitPromptly: the future did not finish in time"); });
        watcher.setFuture(future);
        if (!future.isFinished())
            loop.exec();
    }
    return future.result();
}

// Replaces the catalogue through replaceCatalogue. Empty on success, else the error.
inline QString replacePromptly(const QJsonArray& kits) {
    const auto result = waitPromptly(replaceCatalogue(kits));
    return result ? QString() : result.error();
}

// The catalogue in the file before the replace: more kits, and longer texts, than the new one, so
// that its tables span several pages and the replace leaves some of them free.
inline QJsonArray oldTrialCatalogue() {
    QJsonArray kits;
    for (int k = 1; k <= 30; ++k) {
        QJsonArray lines;
        for (int l = 0; l < 4; ++l) {
            const int a = (k * 3 + l * 5) % 40 + 1;
            lines.append(
                line(QStringLiteral("A%1").arg(a, 2, 10, QLatin1Char('0')),
                     QStringLiteral("Article ancien n° %1, ").arg(a) + QString(200, QLatin1Char('x')),
                     a * 1.25, l + 1));
        }
        kits.append(kit(QStringLiteral("V%1").arg(k, 2, 10, QLatin1Char('0')),
                        QStringLiteral("Kit ancien n° %1, ").arg(k) + QString(250, QLatin1Char('v')),
                        k * 10.5, lines, QStringLiteral("Famille %1").arg(k % 3), k % 2 == 0));
    }
    return kits;
}

// The catalogue that the replace writes: some article codes of the old one with other texts and
// prices, and new ones.
inline QJsonArray newTrialCatalogue() {
    QJsonArray kits;
    for (int k = 1; k <= 5; ++k) {
        QJsonArray lines;
        for (int l = 0; l < 3; ++l) {
            const int a = k * 4 + l;
            lines.append(line(QStringLiteral("A%1").arg(a, 2, 10, QLatin1Char('0')),
                              QStringLiteral("Article nouveau n° %1").arg(a), a * 2.5, 2 * l + 1));
        }
        kits.append(kit(QStringLiteral("N%1").arg(k), QStringLiteral("Kit nouveau n° %1").arg(k), k * 7.25,
                        lines, QStringLiteral("Nouveautés"), true));
    }
    return kits;
}

// A starting database: the schema followed by these statements, run on an empty file.
struct StartingDatabase {
    const char* name;
    const char* sql;
    bool writesAfterCommit; // the last close copies the log into the database file
    bool truncates;         // one replace cuts a file short
};
inline const QList<StartingDatabase>& startingDatabases() {
    static const QList<StartingDatabase> list{
        {"rollback journal", "", false, false},
        {"write-ahead log", "PRAGMA journal_mode = WAL;", true, true},
        // Pages left free at a commit are cut off the file's end.
        {"auto-vacuum", "PRAGMA auto_vacuum = FULL; VACUUM;", false, true},
    };
    return list;
}

// Opens an existing database file outside the bridge (no busy wait: a lock left behind shows).
class DirectConnection {
public:
    explicit DirectConnection(const QString& path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
    }
    ~DirectConnection() { sqlite3_close(m_db); }
    DirectConnection(const DirectConnection&) = delete;
    DirectConnection& operator=(const DirectConnection&) = delete;

    // Every row of the statement, each as its values' SQL literals joined by "|".
    std::expected<QStringList, QString> rows(const char* sql) const {
        if (!m_error.isEmpty())
            return std::unexpected(m_error);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            return std::unexpected(QString::fromUtf8(sqlite3_errmsg(m_db)));
        QStringList out;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            QStringList values;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                values.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c))));
            out.append(values.join(QLatin1Char('|')));
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            return std::unexpected(QString::fromUtf8(sqlite3_errmsg(m_db)));
        return out;
    }
    // Empty on success, else the error.
    QString exec(const char* sql) const {
        const auto done = rows(sql);
        return done ? QString() : done.error();
    }

private:
    sqlite3* m_db = nullptr;
    QString m_error;
};

// What `PRAGMA integrity_check` answers ("ok" for a sound file), or the error that stopped it.
inline QString integrityCheck(const QString& path) {
    const auto rows = DirectConnection(path).rows("PRAGMA integrity_check");
    return rows ? rows->join(QLatin1Char('\n')) : rows.error();
}

// The whole content of the catalogue's three tables, every value as its SQL literal, in one
// order that does not depend on how the rows were written.
inline std::expected<QStringList, QString> catalogueRows(const QString& path) {
    const DirectConnection db(path);
    QStringList out;
    for (const char* sql :
         {"SELECT 'kits', quote(id), quote(name), quote(price), quote(is_new), quote(family) "
          "FROM kits ORDER BY id",
          "SELECT 'items', quote(id), quote(name), quote(price) FROM items ORDER BY id",
          "SELECT 'kits_items', quote(kitId), quote(itemId), quote(qty) FROM kits_items "
          "ORDER BY kitId, itemId"}) {
        const auto rows = db.rows(sql);
        if (!rows)
            return std::unexpected(rows.error());
        out += *rows;
    }
    return out;
}

// Waits until the bridge has run everything asked of it so far, closing every database it holds
// open (what the next operation's load would do).
inline QString closeBridgeDatabases() {
    const host::Reply reply =
        waitPromptly(host::Channel::instance().request(QStringLiteral("plugin:sql|close")));
    return reply ? QString() : reply.error();
}

// Waits until the bridge has run everything asked of it so far, leaving its connections as they
// are: it serves requests in order, and a close of a database never loaded changes nothing.
inline void waitForBridge() {
    waitPromptly(host::Channel::instance().request(
        QStringLiteral("plugin:sql|close"),
        QJsonObject{{QStringLiteral("db"), QStringLiteral("sqlite:none")}}));
}

// The database file of a trial: made once holding the old catalogue, then put back as it was
// before each run.
class TrialDatabase {
public:
    explicit TrialDatabase(const CatalogueFixture& fixture) : m_fixture(fixture) {}

    // A new database of the given kind holding the old catalogue, written through the bridge
    // without faults. Empty on success, else the error.
    QString create(const StartingDatabase& start) {
        QString error = m_fixture.createDatabase(QString::fromUtf8(start.sql));
        if (error.isEmpty())
            error = replacePromptly(oldTrialCatalogue());
        if (error.isEmpty())
            error = closeBridgeDatabases(); // a log is copied into the file at the close
        QFile file(path());
        if (error.isEmpty() && !file.open(QIODevice::ReadOnly))
            error = file.errorString();
        m_bytes = file.readAll();
        if (const auto rows = catalogueRows(path()); rows)
            m_oldRows = *rows;
        else if (error.isEmpty())
            error = rows.error();
        return error;
    }
    // The file as create() left it, with no journal or log beside it.
    QString restore() const {
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            QFile::remove(path() + QLatin1String(suffix));
        QFile file(path());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(m_bytes) != m_bytes.size())
            return file.errorString();
        return {};
    }
    const QStringList& oldRows() const { return m_oldRows; }

    // What is wrong with the file as another program opens it, if it does not hold exactly the
    // catalogue rows given; empty when it does.
    QString fault(const QStringList& expected) const {
        const QString integrity = integrityCheck(path());
        if (integrity != QStringLiteral("ok"))
            return QStringLiteral("integrity check: ") + integrity;
        const auto rows = catalogueRows(path());
        if (!rows)
            return QStringLiteral("catalogue unreadable: ") + rows.error();
        if (*rows != expected)
            return QStringLiteral("catalogue differs: ") + rows->join(QLatin1Char('\n'));
        return {};
    }

private:
    QString path() const { return m_fixture.databasePath(); }

    const CatalogueFixture& m_fixture;
    QByteArray m_bytes;
    QStringList m_oldRows;
};

// How the bridge words an SQLite error.
inline QString sqliteErrorText(int code) {
    return QStringLiteral("error returned from database: (code: %1) %2")
        .arg(QString::number(code), QString::fromUtf8(sqlite3_errstr(code)));
}

} // namespace testsupport
