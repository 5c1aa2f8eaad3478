/*
 * Moves tasks from the pool's worker to the main thread: the worker appends to a shared deque and
 * emits a signal, whose queued slot drains the deque.
 */
#include "platform/main_thread_pool.h"

#include "platform/runable.h"
#include "platform/task_pool_registry.h"

#include <QMutexLocker>

CMainThreadPool::CMainThreadPool(QThread::Priority priority)
    : CDelayedThreadPool(1, CreateTaskWorkThread, priority, true)
{
    connect(this, &CMainThreadPool::taskAdded, this, &CMainThreadPool::executeAllActions, Qt::QueuedConnection);
}

void CMainThreadPool::PostToMainThread(IRunable* task)
{
    {
        QMutexLocker lock(&m_mainThreadMutex);
        m_mainThreadTasks.push_back(task);
    }
    emit taskAdded();
}

void CMainThreadPool::executeAllActions()
{
    std::deque<IRunable*> tasks;
    {
        QMutexLocker lock(&m_mainThreadMutex);
        // Taking the whole deque keeps the mutex free while tasks run; a later signal may then
        // find it empty, which is harmless.
        tasks.swap(m_mainThreadTasks);
    }
    for (IRunable* task : tasks) {
        if (!IsStopped()) {
            RunGuarded(task, 0, this);
        }
        task->Destroy();
    }
}
