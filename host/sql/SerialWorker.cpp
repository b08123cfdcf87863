/*
 * A thread that runs tasks from a mutex-guarded queue: post appends a task and wakes the thread,
 * and run takes each task in turn and calls it outside the lock.
 */
#include "host/sql/SerialWorker.h"

namespace host::sql {

void SerialWorker::post(std::function<void()> task) {
    QMutexLocker lock(&m_mutex);
    m_tasks.push_back(std::move(task));
    m_wake.wakeOne();
}

void SerialWorker::finish() {
    {
        QMutexLocker lock(&m_mutex);
        m_finishing = true;
        m_wake.wakeOne();
    }
    wait();
}

void SerialWorker::run() {
    for (;;) {
        std::function<void()> task;
        {
            QMutexLocker lock(&m_mutex);
            while (m_tasks.empty() && !m_finishing)
                m_wake.wait(&m_mutex);
            // After finish, the queue still drains; the thread ends only once it is empty.
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }
}

} // namespace host::sql
