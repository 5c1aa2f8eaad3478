#pragma once

#include "platform/qt_thread_pool.h"

#include <chrono>
#include <map>

// A Qt task pool whose tasks become due after a delay. An idle worker sleeps until the next due
// time or a new task. Due times follow the monotonic clock, so changing the system time moves nothing.
// Any thread.
class CDelayedThreadPool : public CThreadPool {
public:
    using CThreadPool::CThreadPool;

    void AddTask(IRunable* task) override;
    // The oldest queued task that is due; waits for one (null when the pool stops or the wait
    // ended without one).
    IRunable* TakeTask() override;
    void AddDelayedTask(IRunable* task, int32_t delayMs) override;
    void RunDelayedTasksNow() override;

protected:
    void _onTaskDropped(IRunable* task) override;

private:
    using Clock = std::chrono::steady_clock;

    // Guarded by m_taskMutex.
    std::map<IRunable*, Clock::time_point> m_dueTimes;
};
