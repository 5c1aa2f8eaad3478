/*
 * Keeps the process-wide map of numbered pools and makes each pool on its first request. Posts go
 * through the map to the pool's delayed queue; main-thread functions are wrapped as tasks for pool
 * 0.
 */
#include "platform/task_pool_registry.h"

#include "platform/task_work_thread.h"
#include "platform/main_thread_pool.h"
#include "platform/runable.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

#include <map>

namespace {

constexpr int32_t kMainThreadPoolNumber = 0;

QMutex g_poolsMutex;
std::map<int32_t, CDelayedThreadPool*> g_pools;

CDelayedThreadPool* MakePool(int32_t poolNumber, int32_t threadCount)
{
    if (poolNumber == kMainThreadPoolNumber) {
        auto* pool = new CMainThreadPool(QThread::NormalPriority);
        // The queued hand-over runs on the thread that owns the pool: the main thread, even when
        // the first post comes from elsewhere.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            pool->moveToThread(app->thread());
        }
        // Started only after the move, so that no worker signals the pool while it still belongs
        // to the thread that made it.
        pool->Start();
        return pool;
    }
    auto* pool = new CDelayedThreadPool(threadCount, CreateTaskWorkThread, QThread::NormalPriority);
    pool->Start();
    return pool;
}

} // namespace

CDelayedThreadPool* GetThreadPoolById(int32_t poolNumber, int32_t threadCount)
{
    // Held while the pool is made, so two first requests for one number can't make two pools.
    QMutexLocker lock(&g_poolsMutex);
    CDelayedThreadPool*& pool = g_pools[poolNumber];
    if (!pool) {
        // threadCount matters only here: a later request with another count gets the existing pool
        // unchanged, and pool 0 ignores it.
        pool = MakePool(poolNumber, threadCount);
    }
    return pool;
}

void PostActionToThreadPool(int32_t poolNumber, IRunable* action, int32_t delayMs)
{
    // A pool first made by a post gets one worker; request it earlier with its count if it needs
    // more.
    GetThreadPoolById(poolNumber, 1)->AddDelayedTask(action, delayMs);
}

void PostFunctionToMainThread(std::function<void()> fn, int32_t delayMs)
{
    PostActionToThreadPool(kMainThreadPoolNumber, new CFunctionalAction<>(std::move(fn)), delayMs);
}

CTaskWorkThread* CreateTaskWorkThread(CThreadPool* pool, int32_t index, QThread::Priority priority)
{
    auto* worker = new CTaskWorkThread(pool, index);
    worker->start(priority);
    return worker;
}

