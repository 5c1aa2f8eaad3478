#pragma once

#include "zr_gen/thread_factory.h"

// Runs each task on a new detached thread that ends with the task (the core library's network
// thread, long transfers). Any thread.
class CThreadFactory final : public zr_gen::ThreadFactory {
public:
    void StartThread(const std::shared_ptr<zr_gen::AsyncTask>& task) override;
};
