#pragma once

#include "platform/thread_pool_interfaces.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QRecursiveMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <deque>
#include <functional>

class CTaskWorkThread;

// The Qt task pool: a queue of tasks, oldest first, taken by worker threads that wait while the
// queue is empty. A queued task whose key repeats a newer one never runs.
// Any thread.
class CThreadPool : public IDelayedThreadPool {
public:
    using WorkerFactory = std::function<CTaskWorkThread*(CThreadPool* pool, int32_t index, QThread::Priority)>;

    CThreadPool(int32_t threadCount, WorkerFactory factory, QThread::Priority priority,
                bool forwardToMainThread = false);
    // Stops the workers, waits for them and destroys the tasks still queued.
    ~CThreadPool() override;

    CThreadPool(const CThreadPool&) = delete;
    CThreadPool& operator=(const CThreadPool&) = delete;

    // Starts the workers. Separate from construction so that no worker calls into a pool whose
    // derived part is still being built.
    void Start();

    void AddTask(IRunable* task) override;
    void ClearTasks() override;
    IRunable* TakeTask() override;
    // Stops the pool; deletes it once its workers have ended (call again until then).
    void Release() override;
    bool IsStopped() const override;
    bool IsIdle() const override;
    void GetTaskCount(int32_t* busyWorkers, int32_t* queuedTasks) const override;
    void SetTaskListener(ITaskListener* listener) override;
    ITaskListener* GetTaskListener() const;
    void Destroy() override;

    void AddDelayedTask(IRunable* task, int32_t delayMs) override;
    void RunDelayedTasksNow() override;
    bool IsForwardToMainThread() const override;
    void PostToMainThread(IRunable* task) override;

protected:
    // Under m_taskMutex: drops the queued tasks with the new task's key and appends the task.
    void _enqueueLocked(IRunable* task);
    // Under m_taskMutex: the oldest task, or null.
    IRunable* _takeOldestLocked();
    // The task take gives (called under m_taskMutex); when it gives none, waits until a task is
    // added, the pool stops or the deadline take set passes, and asks take once more. The workers
    // sleep here rather than polling, so an idle pool never wakes.
    IRunable* _takeOrWait(const std::function<IRunable*(QDeadlineTimer& wakeAt)>& take);
    void _wakeWorkers();
    // Under m_taskMutex, for each task removed from the queue unrun, before it is destroyed.
    virtual void _onTaskDropped(IRunable* task);

    std::deque<IRunable*> m_tasks;
    mutable QRecursiveMutex m_taskMutex;

private:
    void _stopWorkers();

    std::deque<CTaskWorkThread*> m_workers;
    int32_t m_threadCount;
    // own: the pool's maker gives the workers it wants
    WorkerFactory m_factory;
    QThread::Priority m_priority;
    QMutex m_waitMutex;
    QWaitCondition m_waitCondition;
    std::atomic<bool> m_stopped{false};
    std::atomic<ITaskListener*> m_listener{nullptr};
    const bool m_forwardToMainThread;
};
