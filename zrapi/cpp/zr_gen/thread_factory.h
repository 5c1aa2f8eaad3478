#pragma once

#include <memory>

namespace zr_gen {

class AsyncTask;

// Runs a closure on a new thread of its own, which ends when the closure returns. Any thread.
class ThreadFactory {
public:
    virtual ~ThreadFactory() = default;
    virtual void StartThread(const std::shared_ptr<AsyncTask>& task) = 0;
};

} // namespace zr_gen
