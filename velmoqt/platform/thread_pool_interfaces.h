#pragma once

#include <cstdint>

class IRunable;

// Told before and after each task that a worker runs. Called on the worker's thread.
class ITaskListener {
public:
    virtual void OnTaskStarted(IRunable* task, int32_t workerIndex) = 0;
    virtual void OnTaskFinished(IRunable* task, int32_t workerIndex) = 0;
    virtual ~ITaskListener() = default;
};

// A pool of worker threads over a queue of IRunable tasks. Any thread.
class IThreadPool {
public:
    virtual void AddTask(IRunable* task) = 0;
    // Drops every queued task unrun.
    virtual void ClearTasks() = 0;
    // The next task for a worker, or null.
    virtual IRunable* TakeTask() = 0;
    virtual void Release() = 0;
    virtual bool IsStopped() const = 0;
    virtual bool IsIdle() const = 0;
    // Either pointer may be null.
    virtual void GetTaskCount(int32_t* busyWorkers, int32_t* queuedTasks) const = 0;
    virtual void SetTaskListener(ITaskListener* listener) = 0;
    virtual void Destroy() = 0;
    virtual ~IThreadPool() = default;
};

// A pool whose tasks become due after a delay, optionally handed to the Qt main thread.
class IDelayedThreadPool : public IThreadPool {
public:
    virtual void AddDelayedTask(IRunable* task, int32_t delayMs) = 0;
    // Makes every queued task due now.
    virtual void RunDelayedTasksNow() = 0;
    virtual bool IsForwardToMainThread() const = 0;
    virtual void PostToMainThread(IRunable* task) = 0;
};
