#pragma once

#include <functional>

namespace zr_gen {

// The unit of work that every platform queue accepts. A queue asks for the closure and runs the
// copy; the task never runs itself.
// Any thread.
class AsyncTask {
public:
    virtual ~AsyncTask() = default;
    virtual std::function<void()> GetFunction() = 0;
};

} // namespace zr_gen
