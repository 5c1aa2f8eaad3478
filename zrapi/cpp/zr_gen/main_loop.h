#pragma once

#include <cstdint>
#include <memory>

namespace zr_gen {

class AsyncTask;

// Runs closures on the host's main thread. Any thread may post.
class MainLoop {
public:
    virtual ~MainLoop() = default;
    virtual void Post(const std::shared_ptr<AsyncTask>& task) = 0;
    // Runs the task no earlier than delayMs milliseconds from now.
    virtual void PostDelayed(const std::shared_ptr<AsyncTask>& task, int32_t delayMs) = 0;
};

} // namespace zr_gen
