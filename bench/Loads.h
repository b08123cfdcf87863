#pragma once

// The program's two catalogue loads, timed in this process, for the benchmarks that read the
// local database (its place is the one the Documents folder service gives).

#include "catalogue/Database.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QTimer>

#include <expected>
#include <functional>

namespace bench {

// The future's result as soon as it is there: a loop woken by the future itself, where polling
// would add up to its interval to every figure.
template <typename T> T await(QFuture<T> future) {
    QEventLoop loop;
    QFutureWatcher<T> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, [] { qFatal("the operation did not finish in time"); });
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
    return future.result();
}

// The seconds from the start of an operation to its successful end.
template <typename T> double timed(const std::function<QFuture<T>()>& start) {
    QElapsedTimer timer;
    timer.start();
    const auto result = await(start());
    if (!result)
        qFatal("operation failed: %s", qPrintable(result.error()));
    return double(timer.nsecsElapsed()) / 1e9;
}

struct LoadSeconds {
    double kits = 0;
    double items = 0;
    double both() const { return kits + items; }
};

// loadKits, then loadItems, as the window runs them.
inline LoadSeconds timeLoads() {
    LoadSeconds out;
    out.kits = timed<std::expected<KitList, QString>>(loadKits);
    out.items = timed<std::expected<ItemList, QString>>(loadItems);
    return out;
}

} // namespace bench
