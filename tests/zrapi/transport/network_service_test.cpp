/*
 * Checks that the network service is one instance across threads and that its io context goes on
 * running handlers after one has thrown.
 */
#include "test_platform.h"

#include "core/network_service.h"

#include <asio/post.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

TEST(NetworkServiceTest, IsOneServiceForEveryThread)
{
    std::shared_ptr<zr::NetworkService> fromThread;
    std::thread([&] { fromThread = zr::NetworkService::Instance(); }).join();
    EXPECT_EQ(fromThread, zr::NetworkService::Instance());
}

TEST(NetworkServiceTest, KeepsRunningAfterAHandlerThrows)
{
    auto& platform = zrtest::InstallTestPlatform();
    auto& io = zr::NetworkService::Instance()->GetIoContext();
    std::atomic<bool> ranAfter{false};
    std::atomic<std::thread::id> ioThread{};
    asio::post(io, [] { throw std::runtime_error("handler failure"); });
    // Posted behind the throwing handler. The thread id is stored before the flag, so a test
    // thread that sees the flag also sees the id.
    asio::post(io, [&] {
        ioThread = std::this_thread::get_id();
        ranAfter = true;
    });
    ASSERT_TRUE(platform.Loop().RunUntil([&] { return ranAfter.load(); }));
    EXPECT_NE(ioThread.load(), std::this_thread::get_id());
    EXPECT_TRUE(platform.Log().Contains("io context handler threw:handler failure"));
}

} // namespace
