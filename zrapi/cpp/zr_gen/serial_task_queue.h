#pragma once

#include <memory>
#include <string>

namespace zr_gen {

class AsyncTask;

// Runs closures on one thread per queue name, in posting order. Any thread may post.
class SerialTaskQueue {
public:
    virtual ~SerialTaskQueue() = default;
    virtual void Post(const std::string& queueName, const std::shared_ptr<AsyncTask>& task) = 0;
};

} // namespace zr_gen
