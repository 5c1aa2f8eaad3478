#pragma once

// How the models hand work to threads and results back to the main thread. Any thread.

#include "platform/thread_pool.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace model_tasks {

// A pause that tests can replace (any thread); the real one blocks the calling worker.
class Sleeper {
public:
    void Set(std::function<void(int)> sleep)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sleep = std::move(sleep);
    }
    void operator()(int ms) const
    {
        std::function<void(int)> sleep;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            sleep = m_sleep;
        }
        if (sleep) {
            sleep(ms);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }
    }

private:
    mutable std::mutex m_mutex;
    // own: a real pause when empty; tests set their own
    std::function<void(int)> m_sleep;
};

// The client's global worker pool (unordered background work).
inline void PostToPool(std::function<void()> fn)
{
    (void)GetGlobalThreadPool()->enqueue(std::move(fn));
}

// The serial queue of that name; work runs in posting order.
inline void PostToQueue(const char* queue, std::function<void()> fn)
{
    (void)GetNamedThreadPool(QString::fromLatin1(queue))->enqueue(std::move(fn));
}

// Runs fn on the thread of context (the main thread for the models) on a later turn of its
// event loop; dropped when context is gone by then.
inline void RunOnObjectThread(QObject* context, std::function<void()> fn)
{
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

// A shared_ptr deleter for QObjects: the object goes on its own thread, whichever thread lets go
// of the last reference.
struct DeleteLater {
    void operator()(QObject* object) const
    {
        if (object != nullptr) {
            object->deleteLater();
        }
    }
};

template <class T, class... Args>
std::shared_ptr<T> MakeSharedQObject(Args&&... args)
{
    return std::shared_ptr<T>(new T(std::forward<Args>(args)...), DeleteLater{});
}

// The process-wide instance of a model, made on first use from any thread.
template <class T>
std::shared_ptr<T> ProcessWide()
{
    static std::mutex mutex;
    static std::shared_ptr<T> instance;
    std::lock_guard<std::mutex> lock(mutex);
    if (!instance) {
        instance = MakeSharedQObject<T>();
        // A first use on a worker must still leave a main-thread object, where answers are posted.
        if (QCoreApplication::instance() != nullptr) {
            instance->moveToThread(QCoreApplication::instance()->thread());
        }
    }
    return instance;
}

} // namespace model_tasks
