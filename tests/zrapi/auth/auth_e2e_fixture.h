#pragma once

#include "auth_fixture.h"
#include "full_server_test.h"

#include "model/push_logic.h"
#include "model/user_state_logic.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <chrono>
#include <functional>

namespace zrtest {

// The fake enterprise server in full: discovery and logout on the HTTPS server, the packet socket
// and the QR-code channel on the packet server. Discovery sends the client to the packet server
// for "zrmfront" and "zrqrcode". One auth logic per test, on the real clock, with the presence and
// push logic behind a small dispatcher (the facade's order: auth, presence, pushes).
class AuthE2eFixture : public zr::test::FullServerTest {
protected:
    void SetUp() override
    {
        EnterpriseServerTest::SetUp();
        ASSERT_TRUE(s_packetsStarted) << "the packet server did not start";
        ASSERT_TRUE(m_work.isValid());
        const QString bundle = m_work.filePath("ca-bundle.crt");
        ASSERT_TRUE(WriteCaBundle(bundle));
        platform = std::make_shared<AuthTestPlatform>(StorageDir(), false, bundle.toStdString());
        m_scope = std::make_unique<ScopedAuthPlatform>(platform);

        Packets().Must({{"op", "reset"}});
        Configure(R"({"servers":{"zrmfront":)" + Node(Packets().PacketPort()) + R"(,"zrqrcode":)"
                  + Node(Packets().QrPort()) + "}}");

        dnsMgr = std::make_shared<zr::DnsMgr>();
        accountMgr = AccountMgrOfAlice(secrets);
        account = accountMgr->GetCurrentAccount();
        auth = std::make_shared<zr::AuthLogic>(dnsMgr, accountMgr);
        events.BindTo(*auth);
        userState = std::make_shared<zr::UserStateLogic>(auth);
        push = std::make_shared<zr::PushLogic>(auth);
        auth->m_onProtocol = [this](zr::AuthLogic* source, const std::shared_ptr<pb::KVEXPacket>& packet) {
            source->HandleProtocol(packet) || userState->HandleProtocol(packet) || push->HandleProtocol(packet);
        };
    }

    void TearDown() override
    {
        push->ResetCallbacks();
        userState->ResetCallbacks();
        auth->Shutdown();
        Loop().RunPending();
        auth.reset();
        m_scope.reset();
        EnterpriseServerTest::TearDown();
    }

    static std::string Node(uint16_t port)
    {
        return R"([{"host":"127.0.0.1","port":)" + std::to_string(port) + R"(,"proto":"https"}])";
    }

    StepMainLoop& Loop() { return *platform->loop; }

    // Signs in with the account login and waits for the result.
    void SignIn()
    {
        const std::size_t before = events.results.size();
        auth->LoginWithUserName();
        ASSERT_TRUE(Loop().RunUntil([&] { return events.results.size() > before; })) << "no login result";
        ASSERT_EQ(std::get<0>(events.results.back()), 0) << std::get<1>(events.results.back());
    }

    // Runs the client until the packet server's answer to request satisfies done (asked every
    // 50 ms: the control connection blocks the test thread while it waits for a reply).
    bool RunUntilServer(const QJsonObject& request, const std::function<bool(const QJsonObject&)>& done,
                        int timeoutMs = 15000)
    {
        auto next = std::chrono::steady_clock::now();
        return Loop().RunUntil(
            [&] {
                if (std::chrono::steady_clock::now() < next) {
                    return false;
                }
                next = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
                return done(Packets().Must(request));
            },
            timeoutMs);
    }

    // The login and relogin requests the server answered, in order.
    QJsonArray Logins() { return Packets().Must({{"op", "login_info"}}).value("logins").toArray(); }

    std::shared_ptr<AuthTestPlatform> platform;
    // The keyring, kept across a restart of the account manager.
    std::shared_ptr<zr::MemorySecretStore> secrets = std::make_shared<zr::MemorySecretStore>();
    std::shared_ptr<zr::DnsMgr> dnsMgr;
    std::shared_ptr<zr::AccountMgr> accountMgr;
    std::shared_ptr<zr::AccountInfoImpl> account;
    std::shared_ptr<zr::AuthLogic> auth;
    std::shared_ptr<zr::UserStateLogic> userState;
    std::shared_ptr<zr::PushLogic> push;
    AuthEvents events;

private:
    QTemporaryDir m_work;
    std::unique_ptr<ScopedAuthPlatform> m_scope;
};

} // namespace zrtest
