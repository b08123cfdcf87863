/*
 * Routes named requests to registered handlers and carries each answer back exactly once. A
 * request looks up its route under the mutex and wraps the answer path in a Responder. It then
 * runs a copy of the handler: queued to the main thread, on the global thread pool, or at once. A
 * missing route answers with its refusal text through the same Responder. Copies of a Responder
 * share one State, and answers for main-thread callers are posted through a relay object that is
 * never deleted.
 */
#include "host/Channel.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPromise>
#include <QThread>
#include <QThreadPool>

#include <atomic>

using namespace Qt::StringLiterals;

namespace host {

namespace {

// An object of the main thread that is never deleted: a worker can post to it at any moment,
// even while a window or the application goes away, where posting to either could not.
QObject* mainThreadRelay() {
    static QObject* const relay = [] {
        auto* object = new QObject;
        if (const QCoreApplication* app = QCoreApplication::instance())
            object->moveToThread(app->thread());
        return object;
    }();
    return relay;
}

} // namespace

struct Responder::State {
    QPromise<Reply> promise;
    std::function<void(Reply)> deliver; // else the promise takes the answer
    std::atomic_bool answered = false;
    bool delivered = false;
    bool toMainThread = false;

    // delivered keeps this from following an answer already handed to deliver. The promise path
    // needs nothing here, since QPromise cancels an unfinished future when destroyed.
    ~State() {
        if (deliver && !delivered)
            deliver(std::unexpected(u"operation cancelled"_s));
    }

    void finish(Reply reply) {
        if (deliver) {
            delivered = true;
            deliver(std::move(reply));
            return;
        }
        promise.addResult(std::move(reply));
        promise.finish();
    }
};

Responder::Responder(bool toMainThread) : m_state(std::make_shared<State>()) {
    m_state->toMainThread = toMainThread;
    m_state->promise.start();
}

Responder::Responder(std::function<void(Reply)> deliver, bool toMainThread)
    : m_state(std::make_shared<State>()) {
    m_state->deliver = std::move(deliver);
    m_state->toMainThread = toMainThread;
}

void Responder::answer(Reply reply) const {
    // exchange lets the first answer win across threads; any later one, including fail after ok,
    // is dropped silently.
    if (m_state->answered.exchange(true))
        return;
    // With no application there is no loop to post to, so the answer finishes on the calling
    // thread even when toMainThread is set. The posted lambda keeps the State alive until it runs.
    if (QCoreApplication::instance() && m_state->toMainThread) {
        QMetaObject::invokeMethod(
            mainThreadRelay(),
            [state = m_state, reply = std::move(reply)]() mutable { state->finish(std::move(reply)); },
            Qt::QueuedConnection);
        return;
    }
    m_state->finish(std::move(reply));
}

QFuture<Reply> Responder::future() const {
    return m_state->promise.future();
}

namespace {

// A request from the main thread comes from a window: its answer comes back through the event
// loop. Other threads (workers chaining requests) take theirs where it is given.
bool fromMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

Channel& Channel::instance() {
    static Channel* channel = new Channel;
    return *channel;
}

QFuture<Reply> Channel::request(const QString& name, const QJsonObject& args) {
    // The future is taken after dispatch, which is fine: a Direct or Pool handler may already have
    // stored its answer in the promise.
    Responder responder(fromMainThread());
    dispatch(pluginRoute(name), args, responder);
    return responder.future();
}

void Channel::request(const QString& name, const QJsonObject& args, Done done) {
    dispatch(pluginRoute(name), args, Responder(std::move(done), fromMainThread()));
}

QFuture<Reply> Channel::request(const QString& module, const QString& command, const QJsonObject& args) {
    Responder responder(fromMainThread());
    dispatch(commandRoute(module, command), args, responder);
    return responder.future();
}

void Channel::request(const QString& module, const QString& command, const QJsonObject& args, Done done) {
    dispatch(commandRoute(module, command), args, Responder(std::move(done), fromMainThread()));
}

std::expected<Channel::Route, QString> Channel::pluginRoute(const QString& name) {
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_plugins.constFind(name);
        if (it != m_plugins.cend())
            return *it;
    }
    const QString plugin = name.section(u'|', 0, 0);
    return std::unexpected(u"%1 not allowed: no such plugin command"_s.arg(name.isEmpty() ? plugin : name));
}

std::expected<Channel::Route, QString> Channel::commandRoute(const QString& module, const QString& command) {
    QMutexLocker lock(&m_mutex);
    auto allowed = m_modules.constFind(module);
    // A module counts as enabled only when its entry is true. registerCommand sets it true and
    // refuseModule sets it false, so whichever ran last decides.
    if (allowed == m_modules.cend() || !*allowed)
        return std::unexpected(u"The `%1` module is not enabled"_s.arg(module));
    // Checked only after the module passes, so any command of a refused module reports the module,
    // not the command.
    auto it = m_commands.constFind(module + u'|' + command);
    if (it == m_commands.cend())
        return std::unexpected(u"%1.%2 not allowed"_s.arg(module, command));
    return *it;
}

void Channel::dispatch(const std::expected<Route, QString>& route, const QJsonObject& args,
                       const Responder& responder) {
    if (!route) {
        responder.fail(route.error()); // delivered like any other answer
        return;
    }
    // Captured by value, so a registration or reset after this point does not touch a call already
    // queued.
    Handler handler = route->handler;
    switch (route->dispatch) {
    case Dispatch::Gui: {
        // Without an application, the call is queued on the channel itself and runs only when its
        // thread's event loop processes it.
        QObject* target = QCoreApplication::instance() ? mainThreadRelay() : static_cast<QObject*>(this);
        QMetaObject::invokeMethod(
            target, [handler, args, responder] { handler(args, responder); }, Qt::QueuedConnection);
        break;
    }
    case Dispatch::Pool:
        QThreadPool::globalInstance()->start([handler, args, responder] { handler(args, responder); });
        break;
    case Dispatch::Direct:
        // Runs inside request(). A handler answering at once therefore fills the future before
        // request() returns, unless the answer is posted to the main thread.
        handler(args, responder);
        break;
    }
}

void Channel::registerPlugin(const QString& name, Dispatch dispatch, Handler handler) {
    QMutexLocker lock(&m_mutex);
    m_plugins.insert(name, Route{dispatch, std::move(handler)});
}

void Channel::registerCommand(const QString& module, const QString& command, Dispatch dispatch,
                              Handler handler) {
    QMutexLocker lock(&m_mutex);
    m_modules.insert(module, true);
    m_commands.insert(module + u'|' + command, Route{dispatch, std::move(handler)});
}

void Channel::refuseModule(const QString& module) {
    QMutexLocker lock(&m_mutex);
    m_modules.insert(module, false);
}

void Channel::reset() {
    QMutexLocker lock(&m_mutex);
    m_plugins.clear();
    m_commands.clear();
    m_modules.clear();
}

} // namespace host
