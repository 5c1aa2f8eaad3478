/*
 * Keeps worker threads that sleep until work is queued, and a registry of pools shared by the
 * whole process. A worker takes one task under the lock and runs it with the lock released. Queue,
 * running count and stop flag share that one mutex, so the idle wait sees them in step. Draining
 * goes through the registry and waits for each pool in turn.
 */
#include "platform/thread_pool.h"

#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace {

// Static initialisation runs on the thread that starts the program.
const std::thread::id g_mainThreadId = std::this_thread::get_id();

QMutex g_namedPoolsMutex;
QMap<QString, ThreadPool*> g_namedPools;

} // namespace

ThreadPool::ThreadPool(size_t workerCount)
{
    m_workers.reserve(workerCount);
    for (size_t i = 0; i < workerCount; ++i) {
        m_workers.emplace_back([this] { _workerLoop(); });
    }
}

ThreadPool::~ThreadPool()
{
    {
        // Set under the lock, so a worker about to sleep can't miss both the flag and the wake-up.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_condition.notify_all();
    for (auto& worker : m_workers) {
        worker.Join();
    }
}

void ThreadPool::_workerLoop()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_condition.wait(lock, [this] { return m_stop || !m_tasks.empty(); });
            if (m_stop && m_tasks.empty()) {
                return;
            }
            task = std::move(m_tasks.front());
            m_tasks.pop();
            // Counted under the same lock as the pop; otherwise WaitIdle could find an empty queue
            // while this task is in hand.
            ++m_running;
        }
        // The packaged task keeps whatever the work throws in its future.
        task();
        // What the work captured goes before the pool counts as idle.
        task = nullptr;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (--m_running == 0 && m_tasks.empty()) {
            m_idle.notify_all();
        }
    }
}

bool ThreadPool::WaitIdle(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_idle.wait_until(lock, deadline, [this] { return m_running == 0 && m_tasks.empty(); });
}

ThreadPool* GetGlobalThreadPool()
{
    static ThreadPool* const pool =
        new ThreadPool(static_cast<size_t>(std::max(1, QThreadPool::globalInstance()->maxThreadCount())));
    return pool;
}

ThreadPool* GetNamedThreadPool(const QString& name, size_t workerCount)
{
    QMutexLocker lock(&g_namedPoolsMutex);
    // A new name gets a null entry, filled below. The worker count matters only then; 0 becomes 1.
    ThreadPool*& pool = g_namedPools[name];
    if (!pool) {
        pool = new ThreadPool(std::max<size_t>(1, workerCount));
    }
    return pool;
}

bool DrainThreadPools(std::chrono::steady_clock::time_point deadline)
{
    // Twice: work on one pool may post more to another.
    for (int pass = 0; pass < 2; ++pass) {
        QList<ThreadPool*> pools;
        {
            // Only the list is copied under the lock. Waiting with it held would block work that
            // asks for a named pool.
            QMutexLocker lock(&g_namedPoolsMutex);
            pools = g_namedPools.values();
        }
        pools << GetGlobalThreadPool();
        for (ThreadPool* pool : pools) {
            if (!pool->RunsOnThisThread() && !pool->WaitIdle(deadline)) {
                return false;
            }
        }
    }
    return true;
}

void AssertNotMainThread()
{
    if (std::this_thread::get_id() != g_mainThreadId) {
        return;
    }
    std::cerr << "Error: This operation must not be performed on the main thread." << std::endl;
    // _Exit: the pools' threads are still running, so no static destructors may run under them.
    std::_Exit(1);
}

bool ThreadPool::RunsOnThisThread() const
{
    const std::thread::id self = std::this_thread::get_id();
    // Takes no lock: the list is complete before the constructor returns, so before any caller can
    // enqueue.
    return std::any_of(m_workers.begin(), m_workers.end(),
                       [self](const crashdump::Thread& worker) { return worker.Id() == self; });
}
