/*
 * Repeatedly takes a task from the pool and either forwards it to the main thread or runs it here
 * between the listener's two calls.
 */
#include "platform/task_work_thread.h"

#include "platform/qt_thread_pool.h"
#include "platform/runable.h"


CTaskWorkThread::CTaskWorkThread(CThreadPool* pool, int32_t index) : m_pool(pool), m_index(index) {}

CTaskWorkThread::~CTaskWorkThread()
{
    requestInterruption();
    quit();
    // Waits out a running task. A worker asleep in TakeTask is woken by the pool, not by quit, so
    // stop the pool first.
    wait();
}

CThreadPool* CTaskWorkThread::GetThreadPool() const
{
    return m_pool;
}

bool CTaskWorkThread::IsRunning() const
{
    return isRunning();
}

bool CTaskWorkThread::IsBusy() const
{
    return m_busy;
}

void CTaskWorkThread::_run()
{
    while (!m_pool->IsStopped() && !isInterruptionRequested()) {
        // TakeTask waits for work itself.
        IRunable* task = m_pool->TakeTask();
        if (!task) {
            continue;
        }
        if (m_pool->IsForwardToMainThread()) {
            // Ownership goes with the task; the main thread destroys it.
            m_pool->PostToMainThread(task);
            continue;
        }
        ITaskListener* listener = m_pool->GetTaskListener();
        if (listener) {
            listener->OnTaskStarted(task, m_index);
        }
        m_busy = true;
        RunGuarded(task, m_index, m_pool);
        m_busy = false;
        if (listener) {
            listener->OnTaskFinished(task, m_index);
        }
        // Destroyed last, because the listener still receives the task above.
        task->Destroy();
    }
}
