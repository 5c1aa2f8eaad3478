/*
 * Drives zr::QrLogic through its QR channel with fake transports, a virtual clock and servers put
 * into the discovery cache beforehand. The callbacks write what they receive into events as text,
 * so a test can compare both the content and the order of the reports. What the logic sends is
 * read back from the transport. An incoming packet takes two steps: the transport delivers it, and
 * the logic acts on it only when the main loop runs. Some tests stop between the two on purpose.
 */
#include "auth_fixture.h"

#include "model/qr_logic.h"
#include "model/service_config.h"

#include "kvex_client_push.pb.h"

namespace {

using zrtest::FakeTransport;
using zrtest::Frame;
using zrtest::Written;

// A QR logic whose WebSocket is a fake delivering whole frames; the QR-code servers come from
// the discovery cache.
class QrLogicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        platform = std::make_shared<zrtest::AuthTestPlatform>(m_dir.path().toStdString(), true);
        // The platform is installed before the logic is built and removed after it is gone, see
        // TearDown.
        m_scope = std::make_unique<zrtest::ScopedAuthPlatform>(platform);
        dnsMgr = std::make_shared<zr::DnsMgr>();
        accountMgr = std::make_shared<zr::AccountMgr>(std::make_shared<zr::MemorySecretStore>());
        account = accountMgr->GetCurrentAccount();
        // ServeQr files the servers under this same number, so the two must agree for the logic to
        // find them.
        account->SetBuin(10001);
        account->SetQrCodeUuid("uuid-on-show");
        ServeQr({"qr1.example", "qr2.example"});
        zr::LogicEnvironment environment;
        // Each transport the logic asks for is also kept here, so a test can play the server on it
        // and count the connection attempts.
        environment.makeTransport = [this](const std::string&) {
            auto transport = std::make_shared<FakeTransport>(true);
            transports.push_back(transport);
            return transport;
        };
        qr = std::make_shared<zr::QrLogic>(dnsMgr, accountMgr, environment);
        qr->m_onConnected = [this](zr::QrLogic*) { events.push_back("connected"); };
        qr->m_onConnectFailed = [this](zr::QrLogic*, int32_t code, const std::string& message) {
            events.push_back("failed " + std::to_string(code) + " " + message);
        };
        qr->m_onDisConnected = [this](zr::QrLogic*) { events.push_back("disconnected"); };
        qr->m_onScan = [this](zr::QrLogic*, int32_t buin, int64_t gid, const std::string& name, int32_t gender) {
            events.push_back("scan " + std::to_string(buin) + " " + std::to_string(gid) + " " + name + " "
                             + std::to_string(gender));
        };
        qr->m_onConfirm = [this](zr::QrLogic*, int32_t action) { events.push_back("confirm " + std::to_string(action)); };
    }

    // The logic goes first, while the platform is still installed and the events its callbacks
    // write to still exist.
    void TearDown() override
    {
        qr->Shutdown();
        qr.reset();
        m_scope.reset();
    }

    void ServeQr(const std::vector<std::string>& hosts)
    {
        std::vector<zr::DnsSvrInfoPtr> servers;
        for (const auto& host : hosts) {
            auto server = std::make_shared<zr::DnsSvrInfo>();
            *server = {"zrqrcode", host, 443, "https"};
            servers.push_back(server);
        }
        dnsMgr->GetBuinDnsCache(10001, 0, "")->SetServerArray("zrqrcode", servers);
    }

    // Connect up to the open socket; returns its transport.
    FakeTransport& Connected()
    {
        qr->Connect();
        // EXPECT is used because ASSERT cannot return from a function with a result. On failure a
        // spare transport is added below, so that back() is not called on an empty vector.
        EXPECT_TRUE(Loop().RunUntil([&] { return !transports.empty(); }));
        if (transports.empty()) {
            transports.push_back(std::make_shared<FakeTransport>(true));
        }
        transports.back()->ReportConnected();
        // The reference stays valid when transports grows, since the vector holds pointers and the
        // transport itself does not move.
        return *transports.back();
    }

    // A server packet, delivered on the transport and then handled on the main loop.
    void Deliver(FakeTransport& transport, const pb::KVEXPacket& packet)
    {
        transport.Deliver(Frame(packet));
        Loop().RunPending();
    }

    template <class Extension>
    static pb::KVEXPacket Packet(int32_t cmd, const Extension& extension)
    {
        pb::KVEXPacket packet;
        packet.set_cmd(cmd);
        packet.set_packet_id("{server}");
        // Touching the extension marks it present even when no field is set, which is how the
        // tests send an empty ready answer.
        packet.MutableExtension(extension);
        return packet;
    }

    static pb::KVEXPacket Scan(const std::string& uuid)
    {
        auto packet = Packet(0x10040, pb::qrcode_scan_req);
        auto* scan = packet.MutableExtension(pb::qrcode_scan_req);
        scan->set_uuid(uuid);
        // This is 2^32 + 1: cut to 32 bits it would become 1, so the checks on the gid also catch
        // a narrowing on the way.
        scan->set_gid(4294967297);
        scan->set_name("Bob");
        scan->set_gender(1);
        return packet;
    }

    // Carries an account name and a login key, so a test can tell from the account whether the
    // packet was accepted.
    static pb::KVEXPacket Confirm(const std::string& uuid, int32_t action)
    {
        auto packet = Packet(0x10042, pb::qrcode_confirm_req);
        auto* confirm = packet.MutableExtension(pb::qrcode_confirm_req);
        confirm->set_uuid(uuid);
        confirm->set_action(action);
        confirm->set_buin(10001);
        confirm->set_account("bob");
        confirm->set_login_key("login-key-9");
        return packet;
    }

    // The commands sent so far, in order, the ready request first; comparing the whole list also
    // shows that nothing else was sent.
    static std::vector<int32_t> Commands(const FakeTransport& transport)
    {
        std::vector<int32_t> commands;
        for (const auto& packet : Written(transport)) {
            commands.push_back(packet.cmd());
        }
        return commands;
    }

    zrtest::StepMainLoop& Loop() { return *platform->loop; }

    std::shared_ptr<zrtest::AuthTestPlatform> platform;
    std::shared_ptr<zr::DnsMgr> dnsMgr;
    std::shared_ptr<zr::AccountMgr> accountMgr;
    std::shared_ptr<zr::AccountInfoImpl> account;
    std::shared_ptr<zr::QrLogic> qr;
    std::vector<std::shared_ptr<FakeTransport>> transports;
    // Reports in the order the callbacks ran, such as "scan 0 4294967297 Bob 1".
    std::vector<std::string> events;

private:
    // Declared before m_scope, so the folder is removed only after the scope is destroyed.
    QTemporaryDir m_dir;
    std::unique_ptr<zrtest::ScopedAuthPlatform> m_scope;
};

TEST_F(QrLogicTest, AnnouncesTheCodeOnShowAndOpensOnTheReadyAnswer)
{
    auto& transport = Connected();
    const auto written = Written(transport);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].cmd(), 0x10010);
    EXPECT_EQ(written[0].GetExtension(pb::qrcode_ready_req).uuid(), "uuid-on-show");
    // Connected is not open: only the server's ready answer opens the channel.
    EXPECT_TRUE(events.empty());

    // Uses the transport directly and not the fixture's Deliver, which would run the loop at once
    // and hide the moment between arrival and handling.
    transport.Deliver(Frame(Packet(0x10011, pb::qrcode_ready_rsp)));
    EXPECT_TRUE(events.empty()) << "handled before it reached the main loop";
    Loop().RunPending();
    EXPECT_EQ(events, std::vector<std::string>{"connected"});
}

TEST_F(QrLogicTest, AnEmptyUuidLeavesTheReadyRequestWithoutOne)
{
    // Has to come before Connected, which already makes the logic send the ready request. has_uuid
    // tells an absent field from one set to an empty string.
    account->SetQrCodeUuid("");
    auto& transport = Connected();
    const auto written = Written(transport);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_FALSE(written[0].GetExtension(pb::qrcode_ready_req).has_uuid());
}

TEST_F(QrLogicTest, OnlyTheFirstServerIsTriedAndItsFailureIsReported)
{
    qr->Connect();
    ASSERT_TRUE(Loop().RunUntil([&] { return !transports.empty(); }));
    transports[0]->ReportFailure();
    EXPECT_EQ(events, std::vector<std::string>{"failed 101 Failed to connect to the server, please try again later"});
    // Gives any queued retry its chance to run; the count must still be 1 although ServeQr listed
    // two servers.
    Loop().RunPending();
    EXPECT_EQ(transports.size(), 1u);
    EXPECT_TRUE(platform->log->Contains("start to connect qr1.example:443"));
}

TEST_F(QrLogicTest, NoServerFoundIsReportedAs100)
{
    // With the cache empty the logic has to ask discovery, which is pointed at a port where no
    // answer is expected.
    dnsMgr->GetBuinDnsCache(10001, 0, "")->Clear();
    const std::string host = zr::ServiceConfig::DiscoveryHost();
    const int32_t port = zr::ServiceConfig::DiscoveryPort();
    zr::ServiceConfig::SetDiscovery("127.0.0.1", 1);
    qr->Connect();
    const bool reported = Loop().RunUntil([&] { return !events.empty(); }, 60000);
    // The discovery setting is shared by the whole program, so it is put back before ASSERT_TRUE,
    // which would leave the test early on failure.
    zr::ServiceConfig::SetDiscovery(host, port);
    ASSERT_TRUE(reported);
    EXPECT_EQ(events, std::vector<std::string>{"failed 100 get server address failed"});
    EXPECT_TRUE(transports.empty());
}

TEST_F(QrLogicTest, AScanOfTheCodeOnShowIsStoredAnsweredAndReported)
{
    auto& transport = Connected();
    auto scan = Scan("uuid-on-show");
    // Without a buin in the packet the callback gets 0, while the account keeps its 10001 instead
    // of being overwritten.
    scan.MutableExtension(pb::qrcode_scan_req)->clear_buin();
    Deliver(transport, scan);
    EXPECT_EQ(events, std::vector<std::string>{"scan 0 4294967297 Bob 1"});
    EXPECT_EQ(account->Gid(), 4294967297);
    EXPECT_EQ(account->Buin(), 10001);
    EXPECT_EQ(account->ChsName(), "Bob");
    EXPECT_EQ(Commands(transport), (std::vector<int32_t>{0x10010, 0x10041}));
}

TEST_F(QrLogicTest, ScanAndConfirmForAnotherCodeAreDropped)
{
    auto& transport = Connected();
    // The empty uuid is tried as well: it must not count as a match for the code on show.
    for (const std::string uuid : {"uuid-of-another-code", ""}) {
        SCOPED_TRACE(uuid);
        Deliver(transport, Scan(uuid));
        Deliver(transport, Confirm(uuid, 1));
    }
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(account->Gid(), 0);
    EXPECT_EQ(account->Account(), "");
    EXPECT_EQ(account->QrLoginKey(), "");
    // Only the ready request went out, so none of the four packets was answered.
    EXPECT_EQ(Commands(transport), std::vector<int32_t>{0x10010});
    EXPECT_TRUE(transport.connected);
}

TEST_F(QrLogicTest, AConfirmationStoresTheLoginKeyAndClosesTheChannelQuietly)
{
    auto& transport = Connected();
    Deliver(transport, Confirm("uuid-on-show", 0));
    EXPECT_EQ(events, std::vector<std::string>{"confirm 0"});
    EXPECT_EQ(account->Account(), "bob");
    EXPECT_EQ(account->QrLoginKey(), "login-key-9");
    EXPECT_EQ(Commands(transport), (std::vector<int32_t>{0x10010, 0x10043}));
    EXPECT_FALSE(transport.connected);
    // The logic closed the channel itself after the confirmation, so the transport's late report
    // must not add a "disconnected" event.
    transport.ReportDisconnected();
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(QrLogicTest, PacketsAlreadyOnTheirWayAreDroppedAfterDisconnect)
{
    auto& transport = Connected();
    // The ready answer is queued but not yet handled when Disconnect comes; otherwise it would
    // have produced "connected".
    transport.Deliver(Frame(Packet(0x10011, pb::qrcode_ready_rsp)));
    qr->Disconnect();
    Loop().RunPending();
    EXPECT_TRUE(events.empty());
}

TEST_F(QrLogicTest, LoginSocketPacketsOnTheQrChannelReachNoOne)
{
    auto& transport = Connected();
    auto answer = Packet(0x10003, pb::user_login_rsp);
    // A successful login answer with a token: if the QR channel passed it on, the account could
    // end up signed in.
    answer.MutableExtension(pb::user_login_rsp)->set_result(0);
    answer.MutableExtension(pb::user_login_rsp)->set_httptoken("token-from-the-qr-channel");
    Deliver(transport, answer);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(account->IsAuthed());
    EXPECT_TRUE(platform->log->Contains("qr channel dropped packet"));
}

TEST_F(QrLogicTest, ALostChannelIsReportedOnce)
{
    auto& transport = Connected();
    transport.ReportDisconnected();
    EXPECT_EQ(events, std::vector<std::string>{"disconnected"});
}

} // namespace
