#pragma once

#include <QFuture>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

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
class Channel : public QObject {
    Q_OBJECT
public:
    static Channel& instance();

    // Plugin requests, such as "plugin:sql|select".
    QFuture<Reply> request(const QString& name, const QJsonObject& args = {});
    // Module commands, such as module "Dialog", command "saveDialog".
    QFuture<Reply> request(const QString& module, const QString& command, const QJsonObject& args);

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
    QFuture<Reply> dispatch(const Route* route, const QString& refusal, const QJsonObject& args);

    QMutex m_mutex;
    QHash<QString, Route> m_plugins;
    QHash<QString, Route> m_commands; // module + '|' + command
    QHash<QString, bool> m_modules;   // module -> allowed
};

namespace detail {
// An object of the main thread that is never deleted: a worker can post to it at any moment,
// even while a window or the application goes away, where posting to the window could not.
QObject* mainThreadRelay();
} // namespace detail

// Runs `f` with the future's result on the main thread (where `context` lives), always from its
// event loop and never inside this call, even when the future has already finished; dropped
// when `context` is gone. Whether it is gone is asked there, never on the thread that finishes
// the future, which could see it alive an instant before it is deleted.
template <typename T, typename F> void whenReady(QFuture<T> future, QObject* context, F f) {
    QObject* relay = detail::mainThreadRelay();
    Q_ASSERT(context && context->thread() == relay->thread());
    future.then(QtFuture::Launch::Sync,
                [relay, context = QPointer<QObject>(context), f = std::move(f)](T value) mutable {
                    QMetaObject::invokeMethod(
                        relay,
                        [context = std::move(context), f = std::move(f), value = std::move(value)]() mutable {
                            if (context)
                                f(std::move(value));
                        },
                        Qt::QueuedConnection);
                });
}

} // namespace host
