/*
 * Wraps each non-null task in a closure and enqueues it on the global pool.
 */
#include "platform/task_queue.h"

#include "platform/task_runner.h"
#include "platform/thread_pool.h"

void CTaskQueue::Post(const std::shared_ptr<zr_gen::AsyncTask>& task)
{
    if (task) {
        GetGlobalThreadPool()->enqueue(MakeTaskRunner(task));
    }
}
