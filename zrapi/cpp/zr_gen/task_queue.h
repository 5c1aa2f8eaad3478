#pragma once

#include <memory>

namespace zr_gen {

class AsyncTask;

// Runs closures on some worker thread, in no promised order. Any thread may post.
class TaskQueue {
public:
    virtual ~TaskQueue() = default;
    virtual void Post(const std::shared_ptr<AsyncTask>& task) = 0;
};

} // namespace zr_gen
