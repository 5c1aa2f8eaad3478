#pragma once

#include "platform/qt_thread_pool.h"

#include <chrono>
#include <map>

// A Qt task pool whose tasks become due after a delay. Workers poll for due tasks instead of
// waiting. Due times follow the monotonic clock, so changing the system time moves nothing.
// Any thread.
class CDelayedThreadPool : public CThreadPool {
public:
    using CThreadPool::CThreadPool;

    void AddTask(IRunable* task) override;
    // The oldest queued task that is due, or null; never waits.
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
