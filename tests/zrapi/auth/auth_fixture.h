#pragma once

#include "auth_test_platform.h"
#include "fake_transports.h"

#include "core/memory_secret_store.h"
#include "model/account_info_impl.h"
#include "model/account_mgr.h"
#include "model/auth_logic.h"
#include "model/buin_dns_cache.h"
#include "model/dns_mgr.h"
#include "model/packet_codec.h"

#include "kvex_client_login.pb.h"
#include "kvex_pack_comm.pb.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace zrtest {

// One packet as it goes over the wire.
inline std::string Frame(const pb::KVEXPacket& packet)
{
    std::string frame;
    EXPECT_EQ(zr::PacketCodec::EncodeFrame(packet, &frame), zr::PacketCodec::Error::kNone);
    return frame;
}

// The packets in the frames a fake transport was asked to write.
inline std::vector<pb::KVEXPacket> Written(const FakeTransport& transport)
{
    std::vector<pb::KVEXPacket> packets;
    for (const auto& frame : transport.writes) {
        zr::PacketCodec::Header header;
        EXPECT_EQ(zr::PacketCodec::ParseHeader(frame.data(), frame.size(), &header), zr::PacketCodec::Error::kNone);
        pb::KVEXPacket packet;
        EXPECT_EQ(zr::PacketCodec::DecodeBody(frame.data() + zr::kFrameHeaderSize, frame.size() - zr::kFrameHeaderSize,
                                              header.zipped, &packet),
                  zr::PacketCodec::Error::kNone);
        packets.push_back(packet);
    }
    return packets;
}

// An account manager (secrets in memory) whose current account is alice of enterprise 10001, the
// fake server's user, with her password.
inline std::shared_ptr<zr::AccountMgr> AccountMgrOfAlice(
    std::shared_ptr<zr::SecretStore> secrets = std::make_shared<zr::MemorySecretStore>())
{
    auto manager = std::make_shared<zr::AccountMgr>(std::move(secrets));
    const auto account = manager->GetCurrentAccount();
    account->SetBuin(10001);
    account->SetAccount("alice");
    account->SetPassword("secret-1");
    return manager;
}

// What an auth logic reported, in order. Test thread only.
struct AuthEvents {
    void BindTo(zr::AuthLogic& logic)
    {
        logic.m_onConnectStateChanged = [this](zr::AuthLogic* source) {
            states.push_back(source->GetConnectState());
        };
        logic.m_onLoginResult = [this](zr::AuthLogic*, int32_t code, const std::string& message,
                                       const std::string& relateData) {
            results.emplace_back(code, message, relateData);
        };
        logic.m_onLogoutResult = [this](zr::AuthLogic*, int32_t result) { logouts.push_back(result); };
        logic.m_onKickOut = [this](zr::AuthLogic*, int64_t gid, int32_t reason, const std::string& message) {
            kicks.emplace_back(gid, reason, message);
        };
        logic.m_onReloginStart = [this](zr::AuthLogic*) { ++reloginStarts; };
        logic.m_onServerTime = [this](zr::AuthLogic*, uint32_t time) { serverTimes.push_back(time); };
        logic.m_onServerAddress = [this](zr::AuthLogic*, const std::string& host, int32_t port) {
            addresses.push_back(host + ":" + std::to_string(port));
        };
    }

    [[nodiscard]] std::vector<int32_t> Codes() const
    {
        std::vector<int32_t> codes;
        for (const auto& result : results) {
            codes.push_back(std::get<0>(result));
        }
        return codes;
    }

    std::vector<int32_t> states;
    std::vector<std::tuple<int32_t, std::string, std::string>> results;
    std::vector<int32_t> logouts;
    std::vector<std::tuple<int64_t, int32_t, std::string>> kicks;
    int reloginStarts = 0;
    std::vector<uint32_t> serverTimes;
    std::vector<std::string> addresses;
};

// An auth logic on a virtual clock whose connections are fake byte streams: the test reports
// their outcome and feeds the server's packets. The front server is served from the discovery
// cache, so no request leaves the machine.
class AuthLogicFixture : public ::testing::Test {
protected:
    // Wall-clock milliseconds at the virtual loop's start: any fixed time will do.
    static constexpr int64_t kEpochMs = 1700000000000;

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        platform = std::make_shared<AuthTestPlatform>(m_dir.path().toStdString(), true);
        m_scope = std::make_unique<ScopedAuthPlatform>(platform);
        dnsMgr = std::make_shared<zr::DnsMgr>();
        accountMgr = AccountMgrOfAlice();
        account = accountMgr->GetCurrentAccount();
        ServeFront(0);
        ServeFront(55);
        zr::LogicEnvironment environment;
        environment.nowMs = [this] { return kEpochMs + platform->loop->NowMs() + clockSkewMs; };
        environment.makeTransport = [this](const std::string&) {
            auto transport = std::make_shared<FakeStreamTransport>();
            transports.push_back(transport);
            return transport;
        };
        auth = std::make_shared<zr::AuthLogic>(dnsMgr, accountMgr, environment);
        events.BindTo(*auth);
    }

    void TearDown() override
    {
        auth->Shutdown();
        auth.reset();
        m_scope.reset();
    }

    // The account's discovery cache (by gid) knows the front server.
    void ServeFront(int64_t gid)
    {
        auto server = std::make_shared<zr::DnsSvrInfo>();
        *server = {"zrmfront", "127.0.0.1", 4443, "https"};
        dnsMgr->GetBuinDnsCache(10001, gid, "alice")->SetServerArray("zrmfront", {server});
    }

    // Waits until the logic asked for its count-th connection.
    FakeStreamTransport& AwaitTransport(std::size_t count = 1)
    {
        EXPECT_TRUE(Loop().RunUntil([&] { return transports.size() >= count; })) << "no connection attempt";
        if (transports.size() < count) {
            transports.resize(count, std::make_shared<FakeStreamTransport>());
        }
        return *transports[count - 1];
    }

    // Starts the account login, connects, and returns the transport with the request on it.
    FakeStreamTransport& ConnectLogin()
    {
        auth->LoginWithUserName();
        auto& transport = AwaitTransport(transports.size() + 1);
        transport.ReportConnected();
        return transport;
    }

    static pb::KVEXPacket LoginAnswer(int32_t result, const std::string& packetId = "{rsp}")
    {
        pb::KVEXPacket packet;
        packet.set_cmd(0x10003);
        packet.set_packet_id(packetId);
        auto* rsp = packet.MutableExtension(pb::user_login_rsp);
        rsp->set_result(result);
        if (result == 0) {
            rsp->set_gid(55);
            rsp->set_reloginkey("relogin-key-1");
            rsp->set_httptoken("http-token-1");
            rsp->set_identifytoken("identify-1");
        }
        return packet;
    }

    // A first login accepted: state 3, heartbeat request sent.
    FakeStreamTransport& LoggedIn()
    {
        auto& transport = ConnectLogin();
        transport.Feed(Frame(LoginAnswer(0)));
        EXPECT_EQ(auth->GetConnectState(), zr::ConnectStateLoggedIn);
        return transport;
    }

    static pb::KVEXPacket HelloAnswer(int64_t interval = -1, int64_t serverTime = -1)
    {
        pb::KVEXPacket packet;
        packet.set_cmd(0x9001);
        packet.set_packet_id("{hello-rsp}");
        auto* rsp = packet.MutableExtension(pb::hello_rsp);
        if (interval >= 0) {
            rsp->set_interval(static_cast<uint32_t>(interval));
        }
        if (serverTime >= 0) {
            rsp->set_server_time(static_cast<uint32_t>(serverTime));
        }
        return packet;
    }

    static int CountOf(const FakeTransport& transport, int32_t cmd)
    {
        int count = 0;
        for (const auto& packet : Written(transport)) {
            count += packet.cmd() == cmd;
        }
        return count;
    }

    StepMainLoop& Loop() { return *platform->loop; }
    zr::test::RecordingLogQueue& Log() { return *platform->log; }

    std::shared_ptr<AuthTestPlatform> platform;
    std::shared_ptr<zr::DnsMgr> dnsMgr;
    std::shared_ptr<zr::AccountMgr> accountMgr;
    std::shared_ptr<zr::AccountInfoImpl> account;
    std::shared_ptr<zr::AuthLogic> auth;
    std::vector<std::shared_ptr<FakeStreamTransport>> transports;
    AuthEvents events;
    // Added to the logic's wall clock: a jump of the clock that no timer sees.
    int64_t clockSkewMs = 0;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ScopedAuthPlatform> m_scope;
};

} // namespace zrtest
