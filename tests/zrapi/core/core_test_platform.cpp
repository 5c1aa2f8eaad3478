/*
 * Supplies the recording log, the named serial queues and the scoped installation of a test
 * platform. Each queue name gets its own worker thread on first use, so tasks of one queue run one
 * after another while different queues run side by side. Posting and WaitIdle share one path into
 * a worker's list, and the destructor drains and joins the workers.
 */
#include "core_test_platform.h"

#include "core/log_queue_holder.h"
#include "core/platform_holder.h"
#include "zr_gen/async_task.h"

#include <future>

namespace zr::test {

void RecordingLogQueue::Log(int32_t /*level*/, const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back(text);
}

bool RecordingLogQueue::Contains(const std::string& part) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& line : m_lines) {
        if (line.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void RecordingLogQueue::ClearLines()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
}

ThreadedSerialQueue::~ThreadedSerialQueue()
{
    for (auto& [name, worker] : m_workers) {
        {
            std::lock_guard<std::mutex> lock(worker->mutex);
            // Set under the worker's mutex, so the worker cannot miss it between checking its
            // condition and going to sleep.
            worker->stopping = true;
        }
        worker->wake.notify_one();
        worker->thread.join();
    }
}

void ThreadedSerialQueue::Post(const std::string& queueName, const std::shared_ptr<zr_gen::AsyncTask>& task)
{
    _Enqueue(queueName, task->GetFunction());
}

// Queues a marker behind the tasks already posted and waits until it has run. Called from a task
// on the same queue it would wait for itself forever.
void ThreadedSerialQueue::WaitIdle(const std::string& queueName)
{
    std::promise<void> done;
    auto future = done.get_future();
    _Enqueue(queueName, [&done] { done.set_value(); });
    future.wait();
}

ThreadedSerialQueue::Worker& ThreadedSerialQueue::_WorkerFor(const std::string& queueName)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto& worker = m_workers[queueName];
    if (!worker) {
        worker = std::make_unique<Worker>();
        // The Worker lives on the heap, so this pointer holds even if the map moves its entries.
        Worker* self = worker.get();
        worker->thread = std::thread([self] {
            std::unique_lock<std::mutex> lock(self->mutex);
            for (;;) {
                self->wake.wait(lock, [self] { return self->stopping || !self->tasks.empty(); });
                // Awake with no tasks means stopping is set; tasks still queued at that point were
                // run first.
                if (self->tasks.empty()) {
                    return;
                }
                auto fn = std::move(self->tasks.front());
                self->tasks.pop_front();
                // Released during the call, so a task can post to its own queue and others need
                // not wait for it to end.
                lock.unlock();
                fn();
                lock.lock();
            }
        });
    }
    return *worker;
}

void ThreadedSerialQueue::_Enqueue(const std::string& queueName, std::function<void()> fn)
{
    Worker& worker = _WorkerFor(queueName);
    {
        std::lock_guard<std::mutex> lock(worker.mutex);
        worker.tasks.push_back(std::move(fn));
    }
    worker.wake.notify_one();
}

CoreTestPlatform::CoreTestPlatform(std::string storageDir, std::string caPath)
    : m_storageDir(std::move(storageDir)), m_caPath(std::move(caPath))
{
}

ScopedPlatform::ScopedPlatform(std::shared_ptr<CoreTestPlatform> platform) : m_platform(std::move(platform))
{
    LogQueueHolder::GetInstance()->SetLogQueue(m_platform->log);
    PlatformHolder::GetInstance()->SetPlatform(m_platform);
}

ScopedPlatform::~ScopedPlatform()
{
    PlatformHolder::GetInstance()->SetPlatform(nullptr);
    LogQueueHolder::GetInstance()->SetLogQueue(nullptr);
}

} // namespace zr::test
