#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>

#include <expected>
#include <functional>
#include <memory>

namespace host {

// The answer to one request: a value, or an error text shown word for word by the caller.
using Reply = std::expected<QJsonValue, QString>;

// Answers one request exactly once, from any thread.
class Responder {
public:
    // With `toMainThread`, the answer is handed over from the main thread's event loop, so
    // that it reaches a window's interface only after the call that asked has returned.
    explicit Responder(bool toMainThread = false);
    // Hands the answer to `deliver` instead of a future. Dropped unanswered, it delivers
    // "operation cancelled", so that a chain waiting on it always goes on.
    Responder(std::function<void(Reply)> deliver, bool toMainThread);
    void answer(Reply reply) const;
    void ok(QJsonValue value = {}) const { answer(Reply(std::move(value))); }
    void fail(const QString& error) const { answer(std::unexpected(error)); }
    QFuture<Reply> future() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// Where a handler runs.
enum class Dispatch {
    Gui,    // queued to the GUI thread (windows, dialogs)
    Pool,   // on a worker thread of the channel's pool
    Direct, // at once, on the requesting thread; the handler must not block and answers later
};

using Handler = std::function<void(const QJsonObject& args, const Responder& responder)>;

// The message channel between a window's interface and the host. Requests are named either
// "plugin:<name>|<command>" or by a module and a command; each is answered asynchronously.
// A request made on the main thread (a window's) is answered from its event loop, so a
// continuation attached with QFuture::then(context, ...) always runs later, never inside the
// call that asked; on another thread the answer may already be there when request() returns.
// A worker that chains requests passes `done` instead, which gets the answer on the thread that
// gives it: it is in place before the request goes out. (A continuation attached to a future while
// another thread finishes it can run twice in Qt 6.4, the second time on a spent promise.)
class Channel : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(Reply)>;

    static Channel& instance();

    // Plugin requests, such as "plugin:sql|select".
    QFuture<Reply> request(const QString& name, const QJsonObject& args = {});
    void request(const QString& name, const QJsonObject& args, Done done);
    // Module commands, such as module "Dialog", command "saveDialog".
    QFuture<Reply> request(const QString& module, const QString& command, const QJsonObject& args);
    void request(const QString& module, const QString& command, const QJsonObject& args, Done done);

    void registerPlugin(const QString& name, Dispatch dispatch, Handler handler);
    void registerCommand(const QString& module, const QString& command, Dispatch dispatch, Handler handler);
    // Modules whose every command is refused (texts name the module).
    void refuseModule(const QString& module);

    // Drops every handler (tests).
    void reset();

private:
    struct Route {
        Dispatch dispatch;
        Handler handler;
    };
    // The route of a request, or the text that refuses it.
    std::expected<Route, QString> pluginRoute(const QString& name);
    std::expected<Route, QString> commandRoute(const QString& module, const QString& command);
    void dispatch(const std::expected<Route, QString>& route, const QJsonObject& args,
                  const Responder& responder);

    QMutex m_mutex;
    QHash<QString, Route> m_plugins;
    QHash<QString, Route> m_commands; // module + '|' + command
    QHash<QString, bool> m_modules;   // module -> allowed
};

// Runs `f` with the future's result on `context`'s thread, always from its event loop and never
// inside this call, even when the future has already finished; dropped when `context` is gone or
// the future is cancelled. Call it on `context`'s thread. A watcher, not a continuation: its
// notice is posted under the future's lock and withdrawn by its deletion with `context`, so a
// worker finishing the future can neither race with this call nor post to a deleted context.
template <typename T, typename F> void whenReady(QFuture<T> future, QObject* context, F f) {
    Q_ASSERT(context && context->thread() == QThread::currentThread());
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, f = std::move(f)]() mutable {
        watcher->deleteLater();
        const QFuture<T> done = watcher->future();
        if (done.isCanceled() || done.resultCount() == 0)
            return;
        f(done.result());
    });
    watcher->setFuture(std::move(future));
}

} // namespace host
