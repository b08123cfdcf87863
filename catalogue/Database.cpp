#include "catalogue/Database.h"

#include "base/Log.h"
#include "catalogue/RecordRows.h"
#include "catalogue/ReplaceBatch.h"
#include "host/Channel.h"
#include "host/DocumentFolder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QPromise>
#include <QThreadPool>

#include <deque>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QString kKitsQuery = u"\n"
                           "SELECT kitId, is_new, kits.name as kitName, itemId, items.name as itemName, qty, "
                           "kits.price as price, kits.family as family, items.price as itemPrice\n"
                           "FROM kits_items\n"
                           "INNER JOIN kits ON kits.id = kitId\n"
                           "INNER JOIN items ON items.id = itemId\n"_s;

const QString kItemsQuery = u"SELECT * FROM items"_s;

using host::Reply;

QThreadPool* pool() {
    return QThreadPool::globalInstance();
}

// Catalogue operations run one at a time for the whole process: the next one starts (and so
// loads) only once the previous one has had its statement answered and has sent its close.
// The bridge serves requests in arrival order, so that close always comes before the next
// load, and no close can reach a database between another operation's load and statement.
class OperationQueue {
public:
    using Start = std::function<void(std::function<void()> done)>;

    void run(Start start) {
        {
            QMutexLocker lock(&m_mutex);
            if (m_busy) {
                m_waiting.push_back(std::move(start));
                return;
            }
            m_busy = true;
        }
        launch(std::move(start));
    }

private:
    void launch(Start start) {
        // Off the caller's thread: building a replacement's text takes a moment.
        pool()->start([this, start = std::move(start)] { start([this] { next(); }); });
    }

    void next() {
        Start start;
        {
            QMutexLocker lock(&m_mutex);
            if (m_waiting.empty()) {
                m_busy = false;
                return;
            }
            start = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        launch(std::move(start));
    }

    QMutex m_mutex;
    bool m_busy = false;
    std::deque<Start> m_waiting;
};

OperationQueue& operations() {
    static OperationQueue queue;
    return queue;
}

// Takes an operation's result, once.
template <typename T> using Finish = std::function<void(std::expected<T, QString>)>;

// Queues one operation; its future finishes with the result that the body hands to its Finish.
// The steps hand their results on through callbacks, not continuations: a continuation attached to
// a future while another thread finishes it can run twice in Qt 6.4, the second time on a spent
// promise. The caller takes this future with host::whenReady, which attaches none.
template <typename T> QFuture<std::expected<T, QString>> queued(std::function<void(Finish<T>)> body) {
    auto promise = std::make_shared<QPromise<std::expected<T, QString>>>();
    promise->start();
    QFuture<std::expected<T, QString>> future = promise->future();
    operations().run([body = std::move(body), promise](std::function<void()> done) {
        body([promise, done](std::expected<T, QString> result) {
            promise->addResult(std::move(result));
            promise->finish();
            done();
        });
    });
    return future;
}

using Done = host::Channel::Done;

// Takes an answer on a pool thread: the bridge's own thread only serves requests.
Done onPool(Done next) {
    return [next = std::move(next)](Reply reply) {
        pool()->start([next, reply = std::move(reply)] { next(reply); });
    };
}

host::Channel& channel() {
    return host::Channel::instance();
}

// The request that an operation runs once its database is loaded.
struct Statement {
    QString command;  // "select" or "execute"
    QJsonObject args; // db, query and values
};
// Makes the statement for the loaded database's key.
using StatementMaker = std::function<std::expected<Statement, QString>(const QJsonValue& db)>;

// The rows come by column: a large catalogue's rows as records would take several times the
// memory of the lists built from them.
Statement selectStatement(const QJsonValue& db, const QString& query) {
    return Statement{u"select"_s, QJsonObject{{u"db"_s, db},
                                              {u"query"_s, query},
                                              {u"values"_s, QJsonArray()},
                                              {u"layout"_s, u"columns"_s}}};
}

// Hooks for the debug lines of each step.
struct Steps {
    std::function<void(const QString& path)> pathFormed = [](const QString&) {};
    std::function<void()> loaded = [] {};
    std::function<void()> answered = [] {};
    std::function<void()> closed = [] {};
};

// The shape of every operation: the Documents folder and the path, load, one statement, close
// without a key (not awaited); `done` gets the statement's answer. A failing step ends the
// operation with its error; the steps after it, the close included, do not run.
void withDatabase(StatementMaker statement, Steps steps, Done done) {
    host::documentFolder(onPool([statement, steps, done](Reply folder) {
        if (!folder)
            return done(folder);
        const QString path = catalogueDatabasePath(folder->toString());
        steps.pathFormed(path);
        channel().request(u"plugin:sql|load"_s, QJsonObject{{u"db"_s, u"sqlite:"_s + path}},
                          onPool([statement, steps, done](Reply loaded) {
                              if (!loaded)
                                  return done(loaded);
                              steps.loaded();
                              const auto st = statement(*loaded);
                              if (!st)
                                  return done(std::unexpected(st.error()));
                              channel().request(u"plugin:sql|"_s + st->command, st->args,
                                                onPool([steps, done](Reply reply) {
                                                    if (reply) {
                                                        steps.answered();
                                                        channel().request(u"plugin:sql|close"_s,
                                                                          QJsonObject());
                                                        steps.closed();
                                                    }
                                                    done(reply);
                                                }));
                          }));
    }));
}

// Hands the operation's result, made from the statement's answer, to `finish`.
template <typename T, typename Convert> Done finishing(Finish<T> finish, Convert convert) {
    return
        [finish = std::move(finish), convert = std::move(convert)](Reply reply) { finish(convert(reply)); };
}

// A long list in a debug line, as a console shows it: its size and its first entries.
constexpr qsizetype kShown = 100;

QString preview(qsizetype size, const QJsonArray& head) {
    QString out =
        u"(%1) "_s.arg(size) + QString::fromUtf8(QJsonDocument(head).toJson(QJsonDocument::Compact));
    if (size > kShown)
        out.insert(out.size() - 1, u",…"_s);
    return out;
}

QString preview(const QJsonArray& list) {
    QJsonArray head;
    for (qsizetype i = 0; i < list.size() && i < kShown; ++i)
        head.append(list.at(i));
    return preview(list.size(), head);
}

// The rows of the columns layout as the records that they hold.
QString rowsPreview(const QJsonValue& rows) {
    const qsizetype size = rows[u"rows"].toInteger();
    const QJsonObject columns = rows[u"columns"].toObject();
    QJsonArray head;
    for (qsizetype i = 0; i < size && i < kShown; ++i) {
        QJsonObject record;
        for (auto it = columns.begin(); it != columns.end(); ++it) {
            const QJsonObject column = it->toObject();
            record.insert(it.key(),
                          column[u"values"].toArray().at(column[u"index"].toArray().at(i).toInteger()));
        }
        head.append(record);
    }
    return preview(size, head);
}

} // namespace

QString catalogueDatabasePath(const QString& documentFolder) {
    return documentFolder + u"velqo-ouest/velqo.db"_s;
}
QFuture<std::expected<KitList, QString>> loadKits() {
    return queued<KitList>([](Finish<KitList> finish) {
        Steps steps;
        steps.pathFormed = [](const QString& path) {
            qCDebug(lumbraLog).noquote() << "Gettings kits from:" << path;
        };
        steps.loaded = [] { qCDebug(lumbraLog).noquote() << "loaded"; };
        steps.answered = [] { qCDebug(lumbraLog).noquote() << "query done"; };
        steps.closed = [] { qCDebug(lumbraLog).noquote() << "closed"; };
        withDatabase([](const QJsonValue& db) { return selectStatement(db, kKitsQuery); }, steps,
                     finishing(std::move(finish), [](const Reply& reply) -> std::expected<KitList, QString> {
                         if (!reply)
                             return std::unexpected(reply.error());
                         qCDebug(lumbraLog).noquote() << rowsPreview(*reply);
                         auto kits = kitsFromColumns(*reply);
                         if (!kits)
                             return kits;
                         qCDebug(lumbraLog).noquote() << "map built, return ...";
                         if (lumbraLog().isDebugEnabled()) {
                             QJsonArray isNew;
                             for (const KitPtr& kit : *kits)
                                 isNew.append(kit->is_new);
                             qCDebug(lumbraLog).noquote() << preview(isNew);
                         }
                         return kits;
                     }));
    });
}

QFuture<std::expected<ItemList, QString>> loadItems() {
    return queued<ItemList>([](Finish<ItemList> finish) {
        qCDebug(lumbraLog).noquote() << "Getting items";
        Steps steps;
        steps.pathFormed = [](const QString& path) { qCDebug(lumbraLog).noquote() << "path to db" << path; };
        steps.closed = [] { qCDebug(lumbraLog).noquote() << "Done"; };
        withDatabase([](const QJsonValue& db) { return selectStatement(db, kItemsQuery); }, steps,
                     finishing(std::move(finish), [](const Reply& reply) -> std::expected<ItemList, QString> {
                         if (!reply)
                             return std::unexpected(reply.error());
                         return itemsFromColumns(*reply);
                     }));
    });
}

QFuture<std::expected<ExecuteResult, QString>> replaceCatalogue(const QJsonValue& kitList) {
    return queued<ExecuteResult>([kitList](Finish<ExecuteResult> finish) {
        Steps steps;
        steps.pathFormed = [](const QString& path) { qCDebug(lumbraLog).noquote() << "path to db" << path; };
        auto statement = [kitList](const QJsonValue& db) -> std::expected<Statement, QString> {
            auto args = replaceArguments(db, kitList);
            if (!args)
                return std::unexpected(args.error());
            return Statement{u"execute"_s, std::move(*args)};
        };
        withDatabase(
            statement, steps,
            finishing(std::move(finish), [](const Reply& reply) -> std::expected<ExecuteResult, QString> {
                if (!reply)
                    return std::unexpected(reply.error());
                const QJsonObject result = reply->toObject();
                return ExecuteResult{result.value(u"rowsAffected").toDouble(),
                                     result.value(u"lastInsertId").toDouble()};
            }));
    });
}
