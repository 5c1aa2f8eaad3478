#pragma once

// The thread starter's Qt ways (thread_start.h has the plain threads): a QThread, a thread pool of
// the program's own, Qt's global pool and QtConcurrent, each running the program's work only after
// the thread has its alternate signal stack.

#include "thread_start.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentFilter>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <type_traits>

namespace crashdump {

// A QThread whose thread has its alternate stack before anything runs on it. It runs its event
// loop; a subclass that runs something else overrides _run().
class QtThread : public QThread
{
public:
    using QThread::QThread;

protected:
    void run() final;
    virtual void _run();
};

// A thread pool of the program's own (QThreadPool).
class QtPool final
{
public:
    // expiryMs < 0: an idle thread stays (it keeps what it set up, such as its fonts).
    QtPool(int maxThreads, int expiryMs);
    QtPool(const QtPool&) = delete;
    QtPool& operator=(const QtPool&) = delete;
    // Waits for the work started.
    ~QtPool();

    void Start(std::function<void()> fn);
    // Whether all the work started finished within msecs (-1: no limit).
    bool WaitForDone(int msecs = -1);

private:
    QThreadPool m_pool;
};

// Runs fn on Qt's global pool.
void StartOnGlobalPool(std::function<void()> fn);

// QtConcurrent::run of fn on Qt's global pool.
template <class Fn>
auto RunConcurrently(Fn fn)
{
    return QtConcurrent::run(WithAltStack(std::move(fn)));
}

// QtConcurrent::blockingMappedReduced: map runs on Qt's global pool (and on the caller).
template <class Result, class Sequence, class MapFn, class ReduceFn>
Result BlockingMappedReduced(const Sequence& items, MapFn map, ReduceFn reduce, QtConcurrent::ReduceOptions options)
{
    using Item = typename Sequence::value_type;
    using Mapped = std::invoke_result_t<const MapFn&, const Item&>;
    const std::function<Mapped(const Item&)> onStack = [map = std::move(map)](const Item& item) {
        InstallThreadAltStack();
        return std::invoke(map, item);
    };
    return QtConcurrent::blockingMappedReduced<Result>(items, onStack, reduce, options);
}

// QtConcurrent::blockingFiltered: keep runs on Qt's global pool (and on the caller).
template <class Sequence, class KeepFn>
Sequence BlockingFiltered(const Sequence& items, KeepFn keep)
{
    using Item = typename Sequence::value_type;
    const std::function<bool(const Item&)> onStack = [keep = std::move(keep)](const Item& item) {
        InstallThreadAltStack();
        return bool(std::invoke(keep, item));
    };
    return QtConcurrent::blockingFiltered(items, onStack);
}

} // namespace crashdump
