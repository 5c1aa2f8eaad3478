/*
 * Runs the library's tasks as plain closures on one main-loop thread, on shared workers, on one
 * worker per queue name or on threads of their own, and supplies the log, version and device
 * strings. CliMainLoop and CliTaskQueue release their mutex while a closure runs, so that closure
 * can post to them again. CliPlatform::Stop drains the worker queues and joins the started
 * threads; the main loop ends separately, through Quit.
 */
#include "cli_platform.h"

#include "model/request_ids.h"
#include "zr_gen/async_task.h"

#include <unistd.h>

#include <algorithm>
#include <climits>

namespace zrcli {

void CliMainLoop::Post(const std::shared_ptr<zr_gen::AsyncTask>& task)
{
    Post(task->GetFunction(), 0);
}

void CliMainLoop::PostDelayed(const std::shared_ptr<zr_gen::AsyncTask>& task, int32_t delayMs)
{
    Post(task->GetFunction(), delayMs);
}

void CliMainLoop::Post(std::function<void()> fn, int32_t delayMs)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A negative delay counts as 0, so such a task is due at once and not ahead of tasks
        // already due.
        const auto due = Clock::now() + std::chrono::milliseconds(std::max(delayMs, 0));
        // The sequence number breaks ties: two tasks with the same due time run in the order they
        // were posted.
        m_tasks.emplace(std::make_pair(due, m_sequence++), std::move(fn));
    }
    m_wake.notify_one();
}

void CliMainLoop::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        if (m_tasks.empty()) {
            // No predicate is needed: after any wakeup, spurious or not, the loop checks m_quit
            // and the queue again.
            m_wake.wait(lock);
            continue;
        }
        const auto first = m_tasks.begin();
        if (first->first.first > Clock::now()) {
            // A post during this wait wakes it, and the loop picks the first entry anew, so a task
            // due in 10 ms overtakes one due in 500 ms.
            m_wake.wait_until(lock, first->first.first);
            continue;
        }
        // The closure is taken out of the map before the lock is released, since posts may change
        // the map while it runs.
        auto fn = std::move(first->second);
        m_tasks.erase(first);
        lock.unlock();
        fn();
        lock.lock();
    }
    m_tasks.clear();
}

void CliMainLoop::Quit()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
}

CliTaskQueue::CliTaskQueue(int workers)
{
    // The workers use the mutex, the condition variable and the deque at once; m_workers is
    // declared after them, so they exist before the first thread starts.
    for (int i = 0; i < workers; ++i) {
        m_workers.emplace_back([this] { _Work(); });
    }
}

CliTaskQueue::~CliTaskQueue()
{
    Stop();
}

void CliTaskQueue::Post(const std::shared_ptr<zr_gen::AsyncTask>& task)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A task posted after Stop is dropped without a report to the caller.
        if (m_stopping) {
            return;
        }
        m_tasks.push_back(task->GetFunction());
    }
    m_wake.notify_one();
}

void CliTaskQueue::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& worker : m_workers) {
        // A second Stop, such as the destructor's after an explicit one, finds the threads already
        // joined and skips them. A worker must not call Stop, as it would join itself.
        if (worker.joinable()) {
            worker.join();
        }
    }
}

void CliTaskQueue::_Work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
        // An empty queue after the wait means m_stopping is set; tasks still queued at Stop are
        // run first.
        if (m_tasks.empty()) {
            return;
        }
        auto fn = std::move(m_tasks.front());
        m_tasks.pop_front();
        lock.unlock();
        fn();
        lock.lock();
    }
}

void CliSerialTaskQueue::Post(const std::string& queueName, const std::shared_ptr<zr_gen::AsyncTask>& task)
{
    CliTaskQueue* queue = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto& slot = m_queues[queueName];
        if (!slot) {
            // A single worker keeps the tasks of one name in posting order, while different names
            // run side by side.
            slot = std::make_unique<CliTaskQueue>(1);
        }
        queue = slot.get();
    }
    // The pointer stays valid without the lock because entries are not removed from m_queues.
    queue->Post(task);
}

void CliSerialTaskQueue::Stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& entry : m_queues) {
        entry.second->Stop();
    }
}

void CliThreadFactory::StartThread(const std::shared_ptr<zr_gen::AsyncTask>& task)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_threads.emplace_back(task->GetFunction());
}

void CliThreadFactory::Join()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Joining happens outside the lock, so a task being joined can still call StartThread.
        threads.swap(m_threads);
    }
    for (auto& thread : threads) {
        thread.join();
    }
}

CliLogQueue::CliLogQueue(const std::string& path, bool debug) : m_path(path), m_debug(debug)
{
    if (!path.empty()) {
        m_file.open(path, std::ios::app);
    }
}

void CliLogQueue::Log(int32_t level, const std::string& text)
{
    // Level 0 and below is written, level 1 only with debug on, and 2 and above is dropped.
    if (level > 1 || (level == 1 && !m_debug)) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file.is_open()) {
        m_file << text << '\n';
        m_file.flush();
    }
}

void CliLogQueue::Stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_file.close();
}

std::string CliGuidGen::CreateGuid()
{
    return zr::NewBracedUuid();
}

std::string CliApiClient::GetClientVersion()
{
    return ZRCLI_VERSION;
}

int32_t CliApiClient::GetClientVersionCode()
{
    std::string digits = ZRCLI_VERSION;
    // The dots are removed and the rest is read as one number: "1.2.3" would give 123.
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    return static_cast<int32_t>(std::stol(digits));
}

std::string CliApiClient::GetDeviceId()
{
    std::ifstream file("/etc/machine-id");
    std::string id;
    std::getline(file, id);
    return id.empty() ? "zrcli" : id;
}

std::string CliApiClient::GetDeviceName()
{
    // The zeroed last byte is kept out of the size passed on, so the name is terminated even if it
    // was cut.
    char name[HOST_NAME_MAX + 1] = {};
    return gethostname(name, sizeof(name) - 1) == 0 ? std::string(name) : std::string("zrcli");
}

CliPlatform::CliPlatform(std::string storageDir, std::string caPath, const std::string& logPath, bool debugLog)
    : log(std::make_shared<CliLogQueue>(logPath, debugLog)), m_storageDir(std::move(storageDir)),
      m_caPath(std::move(caPath))
{
}

void CliPlatform::Stop()
{
    // The shared workers finish first, so their last tasks can still post to the serial queues and
    // start threads, which are stopped and joined after them.
    taskQueue->Stop();
    serialQueue->Stop();
    threads->Join();
}

} // namespace zrcli
