#pragma once

// Test support: a temporary home folder whose Documents folder holds the catalogue database,
// with the real SQL bridge and Documents folder service registered on the channel.
//
//     class TestX : public QObject {
//         testsupport::CatalogueFixture fixture; // a member: made before any test function runs
//         ...
//         void init() { QCOMPARE(fixture.createDatabase(), QString()); }
//         void kits() {
//             QCOMPARE(fixture.replace(QJsonArray{testsupport::kit(u"K1"_s, u"Kit"_s, 10,
//                                                  {testsupport::line(u"A1"_s, u"Article"_s, 2, 3)})}),
//                      QString());
//             auto kits = testsupport::wait(loadKits());
//
// The fixture sets HOME, XDG_CONFIG_HOME and XDG_DATA_HOME for the whole process, so the
// Documents folder is <home>/Documents/ and the application data folder lies inside the home.

#include "catalogue/Database.h"
#include "host/Channel.h"
#include "host/DocumentFolder.h"
#include "host/sql/SqlBridge.h"

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

namespace testsupport {

// Waits for a future while the event loop runs (continuations tied to a context get to run).
template <typename T> T wait(QFuture<T> future, int timeoutMs = 20000) {
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, timeoutMs))
        qFatal("testsupport::wait: the future did not finish in time");
    return future.result();
}

// The codes of a kit list, in its order.
inline QStringList kitCodes(const KitList& kits) {
    QStringList out;
    for (const KitPtr& k : kits)
        out.append(k->id);
    return out;
}

// Runs SQL on a database file directly, outside the bridge. Empty on success, else the error.
// With `busyTimeoutMs`, a lock held by another connection is waited for that long.
inline QString execSql(const QString& path, const QString& sql, int busyTimeoutMs = 0) {
    sqlite3* db = nullptr;
    QString error;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        sqlite3_busy_timeout(db, busyTimeoutMs);
        char* message = nullptr;
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK)
            error = QString::fromUtf8(message ? message : "error");
        sqlite3_free(message);
    }
    sqlite3_close(db);
    return error;
}

// The schema of the catalogue database (tests/fixtures/schema.sql).
inline QString schemaPath() {
    return QStringLiteral(LUMBRA_FIXTURES_DIR "/schema.sql");
}

inline QString schemaText() {
    QFile file(schemaPath());
    if (!file.open(QIODevice::ReadOnly))
        qFatal("testsupport: cannot read the schema fixture");
    return QString::fromUtf8(file.readAll());
}

// One kit of the service's kit list, and one entry of its products.
inline QJsonObject line(const QString& code, const QString& name, double price, double qty) {
    return QJsonObject{{QStringLiteral("product"), QJsonObject{{QStringLiteral("code"), code},
                                                               {QStringLiteral("name"), name},
                                                               {QStringLiteral("price"), price}}},
                       {QStringLiteral("qty"), qty}};
}
inline QJsonObject kit(const QString& code, const QString& name, double price, const QJsonArray& products,
                       const QJsonValue& family = QStringLiteral("Famille"), bool isNew = false) {
    QJsonObject out{{QStringLiteral("code"), code},
                    {QStringLiteral("name"), name},
                    {QStringLiteral("price"), price},
                    {QStringLiteral("is_new"), isNew},
                    {QStringLiteral("products"), products}};
    if (!family.isUndefined())
        out.insert(QStringLiteral("family"), family);
    return out;
}

class CatalogueFixture {
public:
    CatalogueFixture() {
        if (!m_home.isValid())
            qFatal("testsupport: no temporary folder");
        const QByteArray home = QFile::encodeName(m_home.path());
        qputenv("HOME", home);
        qputenv("XDG_CONFIG_HOME", home + "/.config");
        qputenv("XDG_DATA_HOME", home + "/.local/share");
        QDir().mkpath(m_home.path() + QStringLiteral("/Documents"));
        host::Channel& channel = host::Channel::instance();
        host::registerDocumentFolder(channel);
        host::registerSqlBridge(channel);
    }

    QString home() const { return m_home.path(); }
    // As the Documents folder service gives it, with one final "/".
    QString documents() const { return m_home.path() + QStringLiteral("/Documents/"); }
    QString databaseFolder() const { return documents() + QStringLiteral("velqo-ouest"); }
    QString databasePath() const { return catalogueDatabasePath(documents()); }

    // A fresh catalogue database with the schema and no rows (an earlier file is removed).
    // Empty on success, else the error.
    QString createDatabase(const QString& extraSql = {}) const {
        QDir().mkpath(databaseFolder());
        QFile::remove(databasePath());
        // A window of the previous test may still be loading, and open the new file as it comes.
        return execSql(databasePath(), schemaText() + extraSql, 10000);
    }
    // Removes the folder velqo-ouest and all it holds.
    void removeDatabaseFolder() const { QDir(databaseFolder()).removeRecursively(); }

    QString exec(const QString& sql) const { return execSql(databasePath(), sql); }

    // Replaces the catalogue through replaceCatalogue. Empty on success, else the error.
    QString replace(const QJsonValue& kits) const {
        const auto result = wait(replaceCatalogue(kits));
        return result ? QString() : result.error();
    }

private:
    QTemporaryDir m_home;
};

} // namespace testsupport
