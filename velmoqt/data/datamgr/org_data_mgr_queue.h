#pragma once

// Posting to the organisation's named queues and waiting for the answer. Any thread except the
// queue itself (a wait there would wait for itself).

#include "platform/thread_pool.h"

#include "core/log_message.h"

#include <QString>

#include <exception>
#include <functional>
#include <utility>

namespace org_queue {

// fn's result, or fallback when the queue refused the work or fn threw.
template <class R, class F>
R Run(const char* queueName, F&& fn, R fallback)
{
    try {
        return GetNamedThreadPool(QString::fromLatin1(queueName))->enqueue(std::forward<F>(fn)).get();
    } catch (const std::exception& e) {
        ZLOG_ERROR << "task on " << queueName << " failed: " << e.what();
    }
    return fallback;
}

// Runs fn later on the queue; nobody waits. Work posted later under the name sees its effect.
inline void Post(const char* queueName, std::function<void()> fn)
{
    try {
        (void)GetNamedThreadPool(QString::fromLatin1(queueName))->enqueue(std::move(fn));
    } catch (const std::exception& e) {
        ZLOG_ERROR << "task on " << queueName << " not posted: " << e.what();
    }
}

// Destroys object on the queue's thread, where its connection belongs, and waits for it: nothing of
// it may outlive its owner, whose process may be ending. Inline when already on that thread.
template <class Pointer>
void DestroyOn(const char* queueName, Pointer object)
{
    if (!object) {
        return;
    }
    if (GetNamedThreadPool(QString::fromLatin1(queueName))->RunsOnThisThread()) {
        object.reset();
        return;
    }
    Run<bool>(queueName, [&object] {
        object.reset();
        return true;
    }, false);
}

} // namespace org_queue
