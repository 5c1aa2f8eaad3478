/*
 * Implements the test platform's main loop, task threads and GUIDs, and the scope that installs
 * them. Work for the main loop goes through Qt's event queue and runs only while a test runs that
 * loop.
 */
#include "model_test_platform.h"

#include "core/log_queue_holder.h"
#include "core/platform_holder.h"
#include "zr_gen/async_task.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <cstdio>

namespace zr::test {

// The queued connection means the task never runs inside Post, even when the main thread posts. A
// QCoreApplication must exist.
void QtMainLoop::Post(const std::shared_ptr<zr_gen::AsyncTask>& task)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), [fn = task->GetFunction()] { fn(); }, Qt::QueuedConnection);
}

void QtMainLoop::PostDelayed(const std::shared_ptr<zr_gen::AsyncTask>& task, int32_t delayMs)
{
    // The timer must start on the main thread, which runs the loop.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [fn = task->GetFunction(), delayMs] { QTimer::singleShot(delayMs, QCoreApplication::instance(), fn); },
        Qt::QueuedConnection);
}

ThreadTaskQueue::~ThreadTaskQueue()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        threads.swap(m_threads);
    }
    for (auto& thread : threads) {
        thread.join();
    }
}

void ThreadTaskQueue::Post(const std::shared_ptr<zr_gen::AsyncTask>& task)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_threads.emplace_back([fn = task->GetFunction()] { fn(); });
}

std::string CountingGuidGen::CreateGuid()
{
    // 38 characters and the terminating zero. The counter is printed in hexadecimal, so the tenth
    // id ends in 00a.
    char text[39];
    std::snprintf(text, sizeof(text), "{00000000-0000-4000-8000-%012llx}",
                  static_cast<unsigned long long>(m_next.fetch_add(1)));
    return text;
}

ModelTestPlatform::ModelTestPlatform(std::string storageDir, std::string caPath)
    : m_storageDir(std::move(storageDir)), m_caPath(std::move(caPath))
{
}

ScopedModelPlatform::ScopedModelPlatform(std::shared_ptr<ModelTestPlatform> platform) : m_platform(std::move(platform))
{
    LogQueueHolder::GetInstance()->SetLogQueue(m_platform->log);
    PlatformHolder::GetInstance()->SetPlatform(m_platform);
}

// Waits first, so that queued writes finish while the platform is still installed. The holders are
// then emptied, not set back to earlier values, so scopes must not be nested.
ScopedModelPlatform::~ScopedModelPlatform()
{
    m_platform->WaitForStoreWrites();
    PlatformHolder::GetInstance()->SetPlatform(nullptr);
    LogQueueHolder::GetInstance()->SetLogQueue(nullptr);
}

} // namespace zr::test
