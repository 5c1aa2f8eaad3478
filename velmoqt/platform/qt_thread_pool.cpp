/*
 * Keeps a queue of owned tasks and the worker threads that take from it. Adding a task wakes the
 * workers; each one comes back through _takeOrWait, which either returns a task or sleeps. Two
 * mutexes are involved, one for the queue and one for sleeping, and where both are held the
 * sleeping one is locked first. Stopping is final: the flag is never cleared, and queued tasks are
 * then destroyed unrun.
 */
#include "platform/qt_thread_pool.h"

#include "platform/runable.h"
#include "platform/task_work_thread.h"

#include <QMutexLocker>

CThreadPool::CThreadPool(int32_t threadCount, WorkerFactory factory, QThread::Priority priority,
                         bool forwardToMainThread)
    : m_threadCount(threadCount), m_factory(std::move(factory)), m_priority(priority),
      m_forwardToMainThread(forwardToMainThread)
{
}

CThreadPool::~CThreadPool()
{
    // The workers have to end before the queue is emptied, because they take tasks from it.
    _stopWorkers();
    for (CTaskWorkThread* worker : m_workers) {
        delete worker; // waits for the thread
    }
    QMutexLocker lock(&m_taskMutex);
    for (IRunable* task : m_tasks) {
        task->Destroy();
    }
    m_tasks.clear();
}

void CThreadPool::Start()
{
    // A repeated Start adds no second set of workers.
    if (!m_workers.empty()) {
        return;
    }
    for (int32_t index = 0; index < m_threadCount; ++index) {
        m_workers.push_back(m_factory(this, index, m_priority));
    }
}

void CThreadPool::AddTask(IRunable* task)
{
    {
        QMutexLocker lock(&m_taskMutex);
        _enqueueLocked(task);
    }
    // Called after m_taskMutex is released: a worker in _takeOrWait holds m_waitMutex while it
    // locks m_taskMutex, so nesting them the other way round here could deadlock.
    _wakeWorkers();
}

void CThreadPool::ClearTasks()
{
    QMutexLocker lock(&m_taskMutex);
    for (IRunable* task : m_tasks) {
        _onTaskDropped(task);
        task->Destroy();
    }
    m_tasks.clear();
}

IRunable* CThreadPool::TakeTask()
{
    return _takeOrWait([this](QDeadlineTimer&) { return _takeOldestLocked(); });
}

IRunable* CThreadPool::_takeOrWait(const std::function<IRunable*(QDeadlineTimer& wakeAt)>& take)
{
    if (IsStopped()) {
        return nullptr;
    }
    // m_waitMutex is held from the empty check until the wait, so a wake-up in between is not lost.
    QMutexLocker waitLock(&m_waitMutex);
    // Checked again under m_waitMutex: a stop that comes after this check can't send its wake-up
    // until the wait below has released the mutex.
    if (IsStopped()) {
        return nullptr;
    }
    QDeadlineTimer wakeAt(QDeadlineTimer::Forever);
    {
        QMutexLocker lock(&m_taskMutex);
        if (IRunable* task = take(wakeAt)) {
            return task;
        }
    }
    m_waitCondition.wait(&m_waitMutex, wakeAt);
    // A wake-up reaches all sleeping workers, so one added task may leave the others with nothing.
    // They return null, and the worker's loop calls again with a fresh deadline, which is why the
    // second one is unused.
    if (IsStopped()) {
        return nullptr;
    }
    QMutexLocker lock(&m_taskMutex);
    QDeadlineTimer unused(QDeadlineTimer::Forever);
    return take(unused);
}

void CThreadPool::Release()
{
    _stopWorkers();
    // Walks backwards so that erasing an ended worker doesn't shift those still to be visited.
    // With two workers, one of them still in a long task, this call drops the ended one, sleeps
    // 100 ms and returns; a later call deletes the pool, which must not be touched after that.
    for (size_t i = m_workers.size(); i-- > 0;) {
        CTaskWorkThread* worker = m_workers[i];
        if (worker->isRunning()) {
            worker->requestInterruption();
            worker->quit();
        } else {
            worker->deleteLater();
            m_workers.erase(m_workers.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (!m_workers.empty()) {
        QThread::msleep(100);
        return;
    }
    Destroy();
}

bool CThreadPool::IsStopped() const
{
    return m_stopped;
}

bool CThreadPool::IsIdle() const
{
    int32_t busy = 0;
    int32_t queued = 0;
    GetTaskCount(&busy, &queued);
    return busy == 0 && queued == 0;
}

void CThreadPool::GetTaskCount(int32_t* busyWorkers, int32_t* queuedTasks) const
{
    if (busyWorkers) {
        *busyWorkers = 0;
        for (const CTaskWorkThread* worker : m_workers) {
            *busyWorkers += worker->IsBusy() ? 1 : 0;
        }
    }
    if (queuedTasks) {
        QMutexLocker lock(&m_taskMutex);
        *queuedTasks = static_cast<int32_t>(m_tasks.size());
    }
}

void CThreadPool::SetTaskListener(ITaskListener* listener)
{
    m_listener = listener;
}

ITaskListener* CThreadPool::GetTaskListener() const
{
    return m_listener;
}

void CThreadPool::Destroy()
{
    delete this;
}

void CThreadPool::AddDelayedTask(IRunable*, int32_t) {}

void CThreadPool::RunDelayedTasksNow() {}

bool CThreadPool::IsForwardToMainThread() const
{
    return m_forwardToMainThread;
}

void CThreadPool::PostToMainThread(IRunable*) {}

void CThreadPool::_enqueueLocked(IRunable* task)
{
    const QString key = task->GetTaskKey();
    if (!key.isEmpty()) {
        // The new task goes to the back rather than into the old one's place: with A, B, A queued,
        // adding another A leaves B, A.
        for (size_t i = m_tasks.size(); i-- > 0;) {
            IRunable* queued = m_tasks[i];
            if (queued->GetTaskKey() == key) {
                m_tasks.erase(m_tasks.begin() + static_cast<std::ptrdiff_t>(i));
                _onTaskDropped(queued);
                queued->Destroy();
            }
        }
    }
    m_tasks.push_back(task);
}

IRunable* CThreadPool::_takeOldestLocked()
{
    if (m_tasks.empty()) {
        return nullptr;
    }
    IRunable* task = m_tasks.front();
    m_tasks.pop_front();
    return task;
}

void CThreadPool::_wakeWorkers()
{
    QMutexLocker lock(&m_waitMutex);
    m_waitCondition.wakeAll();
}

void CThreadPool::_onTaskDropped(IRunable*) {}

void CThreadPool::_stopWorkers()
{
    // Set before the wake-up, since woken workers check it to leave; in the other order they could
    // go back to sleep.
    m_stopped = true;
    _wakeWorkers();
}
