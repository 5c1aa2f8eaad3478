#pragma once

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include <atomic>
#include <memory>

namespace zr {

// Owns the process's one I/O context and the thread that runs it: every asynchronous operation
// of the TLS socket starts on this context and completes on that thread. The thread comes from
// the platform's thread factory. Any thread.
class NetworkService final : public std::enable_shared_from_this<NetworkService> {
public:
    static std::shared_ptr<NetworkService> Instance();

    // Asks the platform's thread factory for the I/O thread; without a platform or factory it
    // does nothing. Called once per process; later calls do nothing.
    void Start();
    // Stops the context so that the I/O thread returns; pending operations never complete.
    // For an orderly process end only: the service cannot be started again.
    void Stop();

    [[nodiscard]] asio::io_context& GetIoContext() { return *m_ioContext; }

    NetworkService(const NetworkService&) = delete;
    NetworkService& operator=(const NetworkService&) = delete;
    ~NetworkService();

private:
    NetworkService();
    // The I/O thread's body.
    void _RunIoContext();

    std::shared_ptr<asio::io_context> m_ioContext;
    asio::executor_work_guard<asio::io_context::executor_type> m_workGuard;
    std::atomic<bool> m_started{false};
};

} // namespace zr
