#pragma once

#include "zr_gen/serial_task_queue.h"

// The core library's serial queues: one named worker pool per queue name. Any thread.
class CSerialTaskQueue final : public zr_gen::SerialTaskQueue {
public:
    void Post(const std::string& queueName, const std::shared_ptr<zr_gen::AsyncTask>& task) override;
};
