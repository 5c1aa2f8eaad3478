/*
 * Keeps a due time beside each queued task. AddDelayedTask stores both under m_taskMutex and wakes
 * the workers; TakeTask scans the queue for a due task and, finding none, sets the deadline for
 * the next look. RunDelayedTasksNow pulls the stored times forward instead of running anything
 * itself.
 */
#include "platform/delayed_thread_pool.h"

#include <QMutexLocker>

#include <algorithm>

void CDelayedThreadPool::AddTask(IRunable* task)
{
    AddDelayedTask(task, 0);
}

IRunable* CDelayedThreadPool::TakeTask()
{
    return _takeOrWait([this](QDeadlineTimer& wakeAt) -> IRunable* {
        const Clock::time_point now = Clock::now();
        Clock::time_point next = Clock::time_point::max();
        // Queue order wins over due time: of two due tasks the one nearer the front is taken, even
        // if the other fell due earlier.
        for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
            const auto due = m_dueTimes.find(*it);
            if (due == m_dueTimes.end()) {
                continue;
            }
            if (due->second <= now) {
                IRunable* task = *it;
                m_dueTimes.erase(due);
                m_tasks.erase(it);
                return task;
            }
            next = std::min(next, due->second);
        }
        // Still max means no queued task has a due time, and wakeAt is left untouched. Otherwise
        // 29.4 ms left gives 29 + 1 = 30.
        if (next != Clock::time_point::max()) {
            // Rounded up: a worker woken a little early would only wait again.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - now) +
                              std::chrono::milliseconds(1);
            wakeAt = QDeadlineTimer(left.count());
        }
        return nullptr;
    });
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
    {
        QMutexLocker lock(&m_taskMutex);
        m_dueTimes.clear();
        const Clock::time_point now = Clock::now();
        for (IRunable* task : m_tasks) {
            m_dueTimes[task] = now;
        }
    }
    _wakeWorkers();
}

void CDelayedThreadPool::_onTaskDropped(IRunable* task)
{
    // Takes no lock itself, so the caller must hold m_taskMutex.
    m_dueTimes.erase(task);
}
