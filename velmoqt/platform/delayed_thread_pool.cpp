#include "platform/delayed_thread_pool.h"

#include <QMutexLocker>

void CDelayedThreadPool::AddTask(IRunable* task)
{
    AddDelayedTask(task, 0);
}

IRunable* CDelayedThreadPool::TakeTask()
{
    if (IsStopped()) {
        return nullptr;
    }
    QMutexLocker lock(&m_taskMutex);
    const Clock::time_point now = Clock::now();
    for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
        const auto due = m_dueTimes.find(*it);
        if (due != m_dueTimes.end() && due->second <= now) {
            IRunable* task = *it;
            m_dueTimes.erase(due);
            m_tasks.erase(it);
            return task;
        }
    }
    return nullptr;
}

void CDelayedThreadPool::AddDelayedTask(IRunable* task, int32_t delayMs)
{
    {
        // One critical section, so that no worker sees the task without its due time.
        QMutexLocker lock(&m_taskMutex);
        _enqueueLocked(task);
        m_dueTimes[task] = Clock::now() + std::chrono::milliseconds(delayMs);
    }
    _wakeWorkers();
}

void CDelayedThreadPool::RunDelayedTasksNow()
{
    QMutexLocker lock(&m_taskMutex);
    m_dueTimes.clear();
    const Clock::time_point now = Clock::now();
    for (IRunable* task : m_tasks) {
        m_dueTimes[task] = now;
    }
}

void CDelayedThreadPool::_onTaskDropped(IRunable* task)
{
    m_dueTimes.erase(task);
}
