#pragma once

#include "zr_gen/task_queue.h"

// The core library's background queue: the client's global worker pool. Any thread.
class CTaskQueue final : public zr_gen::TaskQueue {
public:
    void Post(const std::shared_ptr<zr_gen::AsyncTask>& task) override;
};
