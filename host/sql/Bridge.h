#pragma once

#include "host/Channel.h"
#include "host/sql/SerialWorker.h"
#include "host/sql/Statements.h"

#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QString>

#include <sqlite3.h>

#include <expected>
#include <utility>

namespace host::sql {

// The open-database table and the four requests. Everything but post() runs on the worker,
// so the table and the connections are only ever touched by that one thread.
class Bridge {
public:
    Bridge();

    using Request = Reply (Bridge::*)(const QJsonObject&);

    void post(Request request, const QJsonObject& args, const Responder& responder);

    // Closes every database after the queued requests, then ends the worker (at exit).
    void stop();

    Reply load(const QJsonObject& args);
    Reply execute(const QJsonObject& args);
    Reply select(const QJsonObject& args);
    Reply close(const QJsonObject& args);

private:
    static QString notLoaded(const QString& key);

    // execute and select take the same arguments and make the same run; select keeps the rows.
    std::expected<std::pair<sqlite3*, RunOutcome>, QString> run(const QJsonObject& args, QStringView command,
                                                                Rows* rows);
    std::expected<sqlite3*, QString> database(const QJsonObject& args, QStringView command);
    void closeAll();

    SerialWorker m_worker;
    QHash<QString, sqlite3*> m_databases; // closed entries stay with no connection
    QMutex m_stateMutex;
    bool m_stopped = false;
};

// The process's one bridge, stopped when the application goes away.
Bridge& bridge();

} // namespace host::sql
