#pragma once

#include "zr_gen/async_task.h"

#include <functional>
#include <memory>

// The closure that the client's queues run for a core-library task: it keeps the task alive
// until it has run, and an empty closure does nothing.
inline std::function<void()> MakeTaskRunner(std::shared_ptr<zr_gen::AsyncTask> task)
{
    return [task = std::move(task)] {
        if (std::function<void()> fn = task->GetFunction()) {
            fn();
        }
    };
}
