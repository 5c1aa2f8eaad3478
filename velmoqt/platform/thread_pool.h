#pragma once

#include "crashdump/thread_start.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <queue>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

// A fixed set of worker threads that take callables from one first-in, first-out queue. With one
// worker, work runs strictly in enqueue order, one item at a time.
// Any thread may enqueue; a caller that waits for a future must not be running on the same pool.
class ThreadPool final {
public:
    explicit ThreadPool(size_t workerCount);
    // Lets the workers finish what is queued and joins them. The process-wide pools below are
    // never destroyed.
    ~ThreadPool();

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Queues fn(args...). The future is the only way to its result or to what it throws; dropping
    // the future drops both. Throws std::runtime_error once the pool is stopping.
    template <class F, class... Args>
    auto enqueue(F&& fn, Args&&... args) -> std::future<std::invoke_result_t<F, Args...>>
    {
        using Result = std::invoke_result_t<F, Args...>;
        auto task = std::make_shared<std::packaged_task<Result()>>(
            std::bind(std::forward<F>(fn), std::forward<Args>(args)...));
        std::future<Result> result = task->get_future();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop) {
                throw std::runtime_error("enqueue on stopped ThreadPool");
            }
            m_tasks.emplace([task] { (*task)(); });
        }
        m_condition.notify_one();
        return result;
    }

    // Whether the calling thread is one of this pool's workers.
    [[nodiscard]] bool RunsOnThisThread() const;

    // Waits until nothing is queued or running, or the deadline passes; false then.
    bool WaitIdle(std::chrono::steady_clock::time_point deadline);

private:
    void _workerLoop();

    std::vector<crashdump::Thread> m_workers;
    std::queue<std::function<void()>> m_tasks;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::condition_variable m_idle;
    size_t m_running = 0;
    bool m_stop = false;
};

// The process-wide pool for unordered background work, sized by Qt's maximum thread count.
ThreadPool* GetGlobalThreadPool();

// The single-worker pool of a queue name (exact, case-sensitive), made on first request and kept
// until the process ends. Everything posted under one name runs in order on that pool's thread.
// A pool first asked for with more workers runs its work in no set order.
ThreadPool* GetNamedThreadPool(const QString& name, size_t workerCount = 1);

// Lets every process-wide pool finish what it holds, within the deadline; false when one is still
// busy then. Work left running past the end of the process would release stores and connections
// under static destructors that have already run. A pool the caller runs on is not waited for.
bool DrainThreadPools(std::chrono::steady_clock::time_point deadline);

// Storage work must not run on the main thread (the thread that ran the program's start-up): there
// it prints an error and ends the process with exit code 1. Elsewhere it returns at once.
void AssertNotMainThread();
