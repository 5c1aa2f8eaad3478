/*
 * Both starters wrap fn so the new thread installs its alternate stack first.
 */
#include "thread_start.h"

namespace crashdump {

void StartThread(std::function<void()> fn)
{
    std::thread(WithAltStack(std::move(fn))).detach();
}

Thread::Thread(std::function<void()> fn) : m_thread(WithAltStack(std::move(fn))) {}

} // namespace crashdump
