#pragma once

// The one way the program starts a thread. Every thread started here has its alternate signal
// stack (exception_handler.h) before its work runs, so that a stack overflow on it still reaches
// the crash handler and leaves a dump. The Qt ways (QThread, thread pools, QtConcurrent) are in
// qt_thread_start.h. The thread-start check of the crash dump tests fails when code anywhere else
// starts a thread another way. Any thread.

#include "exception_handler.h"

#include <functional>
#include <thread>
#include <utility>

namespace crashdump {

// fn wrapped so that the thread that calls it has its alternate stack first.
template <class Fn>
auto WithAltStack(Fn fn)
{
    return [fn = std::move(fn)]() mutable {
        InstallThreadAltStack();
        return fn();
    };
}

// Runs fn on a new thread that nobody joins.
void StartThread(std::function<void()> fn);

// A thread that its owner joins, as std::thread: destroying or replacing one that was neither
// joined nor detached ends the program.
class Thread final
{
public:
    Thread() = default;
    explicit Thread(std::function<void()> fn);

    [[nodiscard]] bool Joinable() const { return m_thread.joinable(); }
    void Join() { m_thread.join(); }
    [[nodiscard]] std::thread::id Id() const { return m_thread.get_id(); }

private:
    std::thread m_thread;
};

} // namespace crashdump
