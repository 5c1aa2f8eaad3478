/*
 * Runs one asio context on a thread from the platform's factory, with a work guard holding the run
 * loop open while nothing is pending.
 */
#include "core/network_service.h"

#include "core/log_message.h"
#include "core/platform_holder.h"
#include "core/task.h"
#include "zr_gen/platform_api.h"
#include "zr_gen/thread_factory.h"

#include <exception>

namespace zr {

std::shared_ptr<NetworkService> NetworkService::Instance()
{
    static const std::shared_ptr<NetworkService> instance(new NetworkService());
    return instance;
}

NetworkService::NetworkService()
    : m_ioContext(std::make_shared<asio::io_context>()), m_workGuard(asio::make_work_guard(*m_ioContext))
{
}

NetworkService::~NetworkService()
{
    m_workGuard.reset();
}

void NetworkService::Start()
{
    const auto platform = PlatformHolder::GetInstance()->GetPlatform();
    const auto factory = platform ? platform->GetThreadFactory() : nullptr;
    // The factory is tested first, so a call made before there is one leaves m_started false and a
    // later call can still start the thread.
    if (!factory || m_started.exchange(true)) {
        return;
    }
    auto self = shared_from_this();
    factory->StartThread(MakeTask([self] { self->_RunIoContext(); }));
}

void NetworkService::Stop()
{
    m_workGuard.reset();
    m_ioContext->stop();
}

void NetworkService::_RunIoContext()
{
    // A handler that throws must not end the process's networking: log it and run on.
    for (;;) {
        try {
            // Returns normally once the context is stopped or out of work; after an exception it
            // may be called again without a restart.
            m_ioContext->run();
            return;
        } catch (const std::exception& e) {
            ZLOG_ERROR << "io context handler threw:" << e.what();
        } catch (...) {
            ZLOG_ERROR << "io context handler threw an unknown exception";
        }
    }
}

} // namespace zr
