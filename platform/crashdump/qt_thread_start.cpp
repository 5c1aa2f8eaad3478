/*
 * Work runs behind InstallThreadAltStack on its own thread: QtThread calls it in the final run()
 * before the overridable _run(), while QtPool and StartOnGlobalPool wrap each function in
 * WithAltStack.
 */
#include "qt_thread_start.h"

namespace crashdump {

void QtThread::run()
{
    InstallThreadAltStack();
    _run();
}

void QtThread::_run()
{
    exec();
}

QtPool::QtPool(int maxThreads, int expiryMs)
{
    m_pool.setMaxThreadCount(maxThreads);
    m_pool.setExpiryTimeout(expiryMs);
}

QtPool::~QtPool()
{
    // No time limit: destruction blocks until the last started function returns.
    m_pool.waitForDone();
}

void QtPool::Start(std::function<void()> fn)
{
    m_pool.start(WithAltStack(std::move(fn)));
}

bool QtPool::WaitForDone(int msecs)
{
    return m_pool.waitForDone(msecs);
}

void StartOnGlobalPool(std::function<void()> fn)
{
    QThreadPool::globalInstance()->start(WithAltStack(std::move(fn)));
}

} // namespace crashdump
