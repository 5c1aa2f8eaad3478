#pragma once

#include "platform/task_work_thread.h"

// The worker of the delayed pools other than the main-thread pool: rests longer when idle.
class CDelayedWorkThread final : public CTaskWorkThread {
public:
    using CTaskWorkThread::CTaskWorkThread;

protected:
    unsigned long _idleSleepMs() const override;
};
