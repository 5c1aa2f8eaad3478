/*
 * Wraps each non-null task in a closure and enqueues it on the pool for its queue name, read as
 * Latin-1.
 */
#include "platform/serial_task_queue.h"

#include "platform/task_runner.h"
#include "platform/thread_pool.h"

void CSerialTaskQueue::Post(const std::string& queueName, const std::shared_ptr<zr_gen::AsyncTask>& task)
{
    if (task) {
        GetNamedThreadPool(QString::fromLatin1(queueName.c_str()))->enqueue(MakeTaskRunner(task));
    }
}
