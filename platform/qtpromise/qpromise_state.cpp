/*
 * Handles the threads behind promises: it chooses where a continuation runs, queues work there,
 * and lets threads wait for a promise to settle. Work travels as a queued call on the target
 * thread's event dispatcher, with the application thread as fallback. A waiting thread either
 * sleeps on the condition variable or, if it can process events, registers a waker and loops until
 * the status changes; the waker's posted no-op ends its sleep. One mutex guards status, error and
 * wakers.
 */
#include "qtpromise/qpromise_state.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QString>
#include <QtGlobal>

#include <cxxabi.h>

#include <cstdlib>
#include <deque>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace QtPromise::detail {

namespace {

QThread* ApplicationThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app ? app->thread() : nullptr;
}

// Call it only while an exception is being handled, as in the catch blocks of ReportUnhandled;
// otherwise there is no current type to name.
std::string CurrentExceptionTypeName()
{
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type) {
        return "unknown";
    }
    int status = 0;
    char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : type->name();
    // The demangler allocates its result with malloc, so it is freed here, after the copy into
    // name.
    std::free(demangled);
    return name;
}

// A plain QThread runs nothing but its event loop until it finishes. Subclasses (the pools'
// workers) and the threads Qt adopted (std::thread) have at most short-lived loops.
bool HasLastingLoop(QThread* thread)
{
    if (!thread) {
        return false;
    }
    if (thread == ApplicationThread()) {
        return true;
    }
    return typeid(*thread) == typeid(QThread) && !thread->isFinished();
}

// The inline runs of this thread still to come, and whether one is running.
thread_local bool t_runningInline = false;
thread_local std::deque<std::function<void()>> t_inlineQueue;

} // namespace

void PostToThread(const QPointer<QThread>& thread, std::function<void()> fn)
{
    QAbstractEventDispatcher* dispatcher = nullptr;
    if (QThread* target = thread.data()) {
        dispatcher = QAbstractEventDispatcher::instance(target);
    }
    if (!dispatcher) {
        if (QThread* appThread = ApplicationThread()) {
            dispatcher = QAbstractEventDispatcher::instance(appThread);
        }
    }
    // With no dispatcher in either thread nothing could ever run a queued call, so fn runs at once
    // on the calling thread.
    if (!dispatcher) {
        fn();
        return;
    }
    // The dispatcher lives in its thread, so a queued call on it runs in that thread's loop.
    QMetaObject::invokeMethod(dispatcher, std::move(fn), Qt::QueuedConnection);
}

QPointer<QThread> ContinuationThread()
{
    QThread* current = QThread::currentThread();
    return HasLastingLoop(current) ? current : ApplicationThread();
}

QPointer<QThread> ContextThread(const QObject* context)
{
    QThread* thread = context->thread();
    return HasLastingLoop(thread) ? thread : ApplicationThread();
}

bool CanWaitWithEvents()
{
    QThread* current = QThread::currentThread();
    if (!QAbstractEventDispatcher::instance(current)) {
        return false;
    }
    // The application thread may process events even before its main loop starts; another thread
    // does so only inside a running loop and otherwise blocks.
    return current == ApplicationThread() || current->loopLevel() > 0;
}

void ProcessEventsOnce()
{
    // Sleeps until an event arrives, so the caller must have registered its waker first or it may
    // never notice the settling.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void RunInline(std::function<void()> fn)
{
    // A nested call only queues its function and returns to the outer one, which runs it later. If
    // A calls RunInline(B) and B calls RunInline(C), they run one after another from the same
    // loop, so a long chain does not deepen the stack.
    if (t_runningInline) {
        t_inlineQueue.push_back(std::move(fn));
        return;
    }
    struct Running
    {
        Running() { t_runningInline = true; }
        // Resets the flag even when fn throws; left set, it would make later calls on this thread
        // queue without running.
        ~Running() { t_runningInline = false; }
    } running;
    fn();
    while (!t_inlineQueue.empty()) {
        std::function<void()> next = std::move(t_inlineQueue.front());
        t_inlineQueue.pop_front();
        next();
    }
}

void ReportUnhandled(const std::exception_ptr& error)
{
    std::string type;
    QString what;
    try {
        std::rethrow_exception(error);
    } catch (const QPromiseContextException&) {
        // A handler dropped along with its context is an expected end and is not logged.
        return;
    } catch (const std::exception& e) {
        type = CurrentExceptionTypeName();
        what = QString::fromLocal8Bit(e.what());
    } catch (const QString& text) {
        type = "QString";
        what = text;
    } catch (...) {
        type = CurrentExceptionTypeName();
    }
    if (what.isEmpty()) {
        qWarning("QtPromise: rejected promise was never handled (reason of type %s)", type.c_str());
    } else {
        qWarning("QtPromise: rejected promise was never handled (reason of type %s: %s)", type.c_str(),
                 qUtf8Printable(what));
    }
}

StateBase::~StateBase()
{
    // No lock is needed, since nobody else may still use the object during its destruction.
    if (m_status == Status::Rejected && !m_handled && m_error) {
        ReportUnhandled(m_error);
    }
}

Status StateBase::status() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_status;
}

std::exception_ptr StateBase::error() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

void StateBase::WaitSettled() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_settled.wait(lock, [this]() { return m_status != Status::Pending; });
}

void StateBase::MarkHandled()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handled = true;
}

bool StateBase::AddWaker(const QPointer<QThread>& thread)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Checked under the same lock as the insertion. False tells the caller that the promise is
    // already settled and that it must not sleep waiting for a wake-up.
    if (m_status != Status::Pending) {
        return false;
    }
    m_wakers.push_back(thread);
    return true;
}

std::vector<QPointer<QThread>> StateBase::_takeWakersLocked()
{
    std::vector<QPointer<QThread>> wakers;
    // The caller must already hold m_mutex, as this takes no lock. Swapping empties the member, so
    // each waker is handed out once.
    wakers.swap(m_wakers);
    return wakers;
}

void StateBase::_wake(const std::vector<QPointer<QThread>>& wakers)
{
    // A posted no-op is enough: the waiting loop re-checks the state after each event.
    for (const QPointer<QThread>& thread : wakers) {
        PostToThread(thread, []() {});
    }
}

} // namespace QtPromise::detail
