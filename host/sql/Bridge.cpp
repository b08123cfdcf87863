/*
 * Runs the SQL requests on one serial worker thread and keeps the open-database table there. post
 * queues a member call whose Reply goes to the responder; stop refuses new requests under the
 * mutex, then queues closeAll after the accepted ones. load opens an "sqlite:" path under the
 * application data folder; execute and select both go through run, which looks up the connection,
 * reads the query as UTF-8 and the values, then runs the statements. Closed entries keep their key
 * with a null connection, so a later request names them closed rather than not loaded.
 */
#include "host/sql/Bridge.h"

#include "host/sql/Arguments.h"
#include "host/sql/Connection.h"
#include "host/sql/SqlBridge.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace host::sql {

Bridge::Bridge() {
    m_worker.setObjectName(u"sql bridge"_s);
    m_worker.start();
}

void Bridge::post(Request request, const QJsonObject& args, const Responder& responder) {
    // Queued under the lock, so that a request either comes before stop()'s last task (and
    // is answered) or is refused; none is left in a queue that no thread runs any more.
    QMutexLocker lock(&m_stateMutex);
    if (m_stopped) {
        lock.unlock();
        responder.fail(u"the SQL bridge has stopped"_s);
        return;
    }
    // Captures args and responder by value, because the call runs later on the worker.
    m_worker.post([this, request, args, responder] { responder.answer((this->*request)(args)); });
}

void Bridge::stop() {
    {
        QMutexLocker lock(&m_stateMutex);
        // A second stop returns at once and queues nothing.
        if (m_stopped)
            return;
        m_stopped = true;
    }
    m_worker.post([this] { closeAll(); });
    m_worker.finish();
}

Reply Bridge::load(const QJsonObject& args) {
    const auto key = textArgument(args, u"db", u"load");
    if (!key)
        return std::unexpected(key.error());
    // Example: "sqlite:app.db" has its colon at 6, prefix "sqlite" and path "app.db" in the data
    // folder; a key with no colon is refused.
    const qsizetype colon = key->indexOf(u':');
    if (colon < 0 || key->left(colon) != u"sqlite"_s)
        return std::unexpected(
            u"unsupported connection string %1: expected \"sqlite:\" and a path"_s.arg(*key));
    const QString folder = applicationDataFolder();
    if (!QDir().mkpath(folder))
        return std::unexpected(u"unable to create the application data folder %1"_s.arg(folder));
    const auto db = openConnection(QDir(folder).filePath(key->mid(colon + 1)));
    if (!db)
        return std::unexpected(db.error());
    // Replacing an entry closes its connection, which rolls back what it left uncommitted.
    sqlite3*& slot = m_databases[*key];
    closeConnection(slot);
    slot = *db;
    return QJsonValue(*key);
}

Reply Bridge::execute(const QJsonObject& args) {
    const auto done = run(args, u"execute", nullptr);
    if (!done)
        return std::unexpected(done.error());
    // lastInsertId is read from the connection after the whole run.
    return QJsonObject{{u"rowsAffected"_s, QJsonValue(qint64(done->second.rowsAffected))},
                       {u"lastInsertId"_s, QJsonValue(qint64(sqlite3_last_insert_rowid(done->first)))}};
}

Reply Bridge::select(const QJsonObject& args) {
    Rows rows;
    const QJsonValue layout = args.value(u"layout");
    // An absent or null layout, or "records", keeps the default record layout.
    if (layout == QJsonValue(u"columns"_s))
        rows.layout = Rows::Layout::Columns;
    else if (!layout.isUndefined() && !layout.isNull() && layout != QJsonValue(u"records"_s))
        return std::unexpected(wrongArgument(u"layout", u"select", u"\"records\" or \"columns\""));
    const auto done = run(args, u"select", &rows);
    if (!done)
        return std::unexpected(done.error());
    return rows.reply();
}

Reply Bridge::close(const QJsonObject& args) {
    const QJsonValue key = args.value(u"db");
    if (key.isUndefined() || key.isNull()) {
        // With no db given, every connection closes and the answer is true.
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

QString Bridge::notLoaded(const QString& key) {
    return u"database %1 not loaded"_s.arg(key);
}

std::expected<std::pair<sqlite3*, RunOutcome>, QString> Bridge::run(const QJsonObject& args,
                                                                    QStringView command, Rows* rows) {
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

std::expected<sqlite3*, QString> Bridge::database(const QJsonObject& args, QStringView command) {
    const auto key = textArgument(args, u"db", command);
    if (!key)
        return std::unexpected(key.error());
    auto it = m_databases.constFind(*key);
    if (it == m_databases.cend())
        return std::unexpected(notLoaded(*key));
    // A null entry was closed by an earlier close or closeAll.
    if (!*it)
        return std::unexpected(u"attempted to acquire a connection on a closed pool"_s);
    return *it;
}

void Bridge::closeAll() {
    for (auto it = m_databases.begin(); it != m_databases.end(); ++it)
        closeConnection(*it);
}

Bridge& bridge() {
    // Runs once. The post routine is called while the QCoreApplication is destroyed, and it stops
    // the bridge.
    static Bridge* instance = [] {
        auto* b = new Bridge;
        // Finish the queued work and close the databases when the application goes away.
        qAddPostRoutine([] { bridge().stop(); });
        return b;
    }();
    return *instance;
}

} // namespace host::sql
