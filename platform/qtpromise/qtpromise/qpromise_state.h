#pragma once

// Shared state behind QtPromise::QPromise. Any thread: settling, attaching and querying
// are guarded by the state's mutex; continuations run outside it.

#include "qtpromise/qpromise_exceptions.h"

#include <QObject>
#include <QPointer>
#include <QThread>

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace QtPromise::detail {

// Runs fn later on the event loop of thread; falls back to the application thread when
// thread is gone or has no event dispatcher, and runs fn at once only when no event loop
// exists at all (no application object).
void PostToThread(const QPointer<QThread>& thread, std::function<void()> fn);
// The thread whose event loop runs a continuation attached now: the calling thread when it
// has a lasting event loop (the application thread, or a plain QThread running its loop),
// else the application thread. A pool worker or std::thread that spins a short-lived loop
// would never turn it again for the continuation.
QPointer<QThread> ContinuationThread();
// The same rule for a continuation bound to context: context's thread, or the application
// thread when that thread has no lasting loop.
QPointer<QThread> ContextThread(const QObject* context);
// True when the calling thread can wait by processing its own events.
bool CanWaitWithEvents();
// One turn of the calling thread's event loop, blocking until something arrives. Deferred
// deletions follow Qt's rule: those of the slot that called wait() wait for its loop.
void ProcessEventsOnce();
// Runs fn now, or, when called from inside another fn of this thread, right after that one:
// a long chain of adopted promises then settles in a loop instead of one nested call a link.
void RunInline(std::function<void()> fn);
// Logs a rejection that reached the end of its promise's life without any handler.
void ReportUnhandled(const std::exception_ptr& error);

enum class Status { Pending, Fulfilled, Rejected };

class StateBase
{
public:
    StateBase() = default;
    StateBase(const StateBase&) = delete;
    StateBase& operator=(const StateBase&) = delete;
    ~StateBase();

    [[nodiscard]] Status status() const;
    [[nodiscard]] std::exception_ptr error() const;
    // A rejection that someone waited for counts as seen.
    void MarkHandled();

    // Blocks the calling thread until the state is settled (threads without an event loop).
    void WaitSettled() const;
    // Makes the next settle wake thread's event loop (a thread blocked in QPromise::wait).
    // Returns false when the state is settled already.
    bool AddWaker(const QPointer<QThread>& thread);

protected:
    // Called with m_mutex held by the derived state once it has stored its outcome.
    std::vector<QPointer<QThread>> _takeWakersLocked();
    void _wake(const std::vector<QPointer<QThread>>& wakers);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_settled;
    Status m_status = Status::Pending;
    std::exception_ptr m_error;
    bool m_handled = false;
    std::vector<QPointer<QThread>> m_wakers;
};

template <typename T>
struct Storage
{
    std::optional<T> value;
};

template <>
struct Storage<void>
{
};

template <typename T>
class State final : public StateBase, public std::enable_shared_from_this<State<T>>
{
public:
    using Continuation = std::function<void(const State<T>&)>;

    // The first settle wins; later ones are ignored. Returns whether this call settled.
    template <typename... V>
    bool Resolve(V&&... value)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_status != Status::Pending) {
            return false;
        }
        if constexpr (std::is_void_v<T>) {
            static_assert(sizeof...(V) == 0, "QPromise<void> resolves without a value");
        } else {
            static_assert(sizeof...(V) == 1, "QPromise<T> resolves with exactly one value");
            m_storage.value.emplace(std::forward<V>(value)...);
        }
        m_status = Status::Fulfilled;
        _finish(lock);
        return true;
    }

    bool Reject(std::exception_ptr error)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_status != Status::Pending) {
            return false;
        }
        // A typed handler rethrows the reason; a null one would be undefined behaviour.
        m_error = error ? std::move(error) : std::make_exception_ptr(QPromiseUndefinedException());
        m_status = Status::Rejected;
        _finish(lock);
        return true;
    }

    // Valid only once fulfilled; the value never changes after that.
    template <typename U = T>
    const U& Value() const
    {
        return *m_storage.value;
    }

    // thread null: run inline on the settling thread (or at once when settled already);
    // used for internal links between states. Otherwise the continuation is posted to
    // thread's event loop, never run synchronously.
    void Attach(const QPointer<QThread>& thread, bool runInline, Continuation fn)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_handled = true;
            if (m_status == Status::Pending) {
                m_continuations.push_back({thread, runInline, std::move(fn)});
                return;
            }
        }
        _run({thread, runInline, std::move(fn)});
    }

private:
    struct Entry
    {
        QPointer<QThread> thread;
        bool runInline = false;
        Continuation fn;
    };

    void _finish(std::unique_lock<std::mutex>& lock)
    {
        std::vector<Entry> entries;
        entries.swap(m_continuations);
        const std::vector<QPointer<QThread>> wakers = _takeWakersLocked();
        lock.unlock();
        m_settled.notify_all();
        for (Entry& entry : entries) {
            _run(std::move(entry));
        }
        _wake(wakers);
    }

    void _run(Entry entry)
    {
        std::shared_ptr<const State<T>> self = this->shared_from_this();
        if (entry.runInline) {
            RunInline([self, fn = std::move(entry.fn)]() { fn(*self); });
            return;
        }
        PostToThread(entry.thread, [self, fn = std::move(entry.fn)]() { fn(*self); });
    }

    Storage<T> m_storage;
    std::vector<Entry> m_continuations;
};

} // namespace QtPromise::detail
