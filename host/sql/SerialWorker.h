#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <deque>
#include <functional>

namespace host::sql {

// Runs queued tasks one at a time, in the order in which they were posted.
class SerialWorker : public QThread {
public:
    void post(std::function<void()> task);
    // Runs what is queued, then ends the thread.
    void finish();

protected:
    void run() override;

private:
    QMutex m_mutex;
    QWaitCondition m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_finishing = false;
};

} // namespace host::sql
