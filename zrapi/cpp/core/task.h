#pragma once

#include "zr_gen/async_task.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zr_gen {
class MainLoop;
}

namespace zr {

// The one implementation of zr_gen::AsyncTask: a closure fixed at construction.
// Any thread.
class Task final : public zr_gen::AsyncTask {
public:
    explicit Task(std::function<void()> fn);
    std::function<void()> GetFunction() override;

private:
    const std::function<void()> m_fn;
};

std::shared_ptr<Task> MakeTask(std::function<void()> fn);

// The posting helpers below may be called from any thread. Without a platform (before the API is
// created), or when the platform has no such queue, the closure is destroyed unrun.

// Runs fn on the platform's background queue, in no particular order.
void PostTask(std::function<void()> fn);
// Runs fn on the serial queue of that name, after everything posted earlier under the name.
void PostSerialTask(const std::string& queueName, std::function<void()> fn);
// PostSerialTask on the queue "default".
void PostDefaultSerialTask(std::function<void()> fn);
// Runs fn on the main loop, in posting order.
void RunOnMainLoop(std::function<void()> fn);
// Runs fn on the main loop no earlier than delayMs milliseconds from now.
void RunOnMainLoopDelayed(std::function<void()> fn, int32_t delayMs);
// True on a thread other than the one the main loop's closures run on; false while that thread is
// not known yet (nothing posted with RunOnMainLoop has run).
[[nodiscard]] bool IsOffMainLoop();
// The platform's main loop, or empty without a platform.
std::shared_ptr<zr_gen::MainLoop> GetMainLoop();

} // namespace zr
