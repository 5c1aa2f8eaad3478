#pragma once

#include "crashdump/qt_thread_start.h"

#include <atomic>
#include <cstdint>

class CThreadPool;

// One worker of a Qt task pool: takes due tasks and runs them, or hands them to the main thread
// when its pool forwards there. Runs on its own thread until the pool stops.
class CTaskWorkThread : public crashdump::QtThread {
public:
    CTaskWorkThread(CThreadPool* pool, int32_t index);
    // Asks the thread to stop and waits for it.
    ~CTaskWorkThread() override;

    virtual CThreadPool* GetThreadPool() const;
    virtual bool IsRunning() const;
    virtual bool IsBusy() const;

protected:
    void _run() override;

private:
    CThreadPool* const m_pool;
    const int32_t m_index;
    std::atomic<bool> m_busy{false};
};
