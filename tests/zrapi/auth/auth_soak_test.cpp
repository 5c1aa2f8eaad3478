#include "auth_e2e_fixture.h"

#include <map>

namespace {

using zrtest::AuthE2eFixture;

class AuthSoakTest : public AuthE2eFixture {};

// The server pushes 10,000 new messages and resets the connection after every 500 of them, once
// they were acknowledged; the client signs in again each time with its relogin key. Every
// message must reach the client once: none lost across a reset, none handed over twice.
TEST_F(AuthSoakTest, TenThousandPushesAcrossNineteenDroppedConnectionsArriveExactlyOnce)
{
    constexpr int kPushes = 10000;
    constexpr int kDropEvery = 500;
    std::map<int64_t, int> received;
    push->m_onNewMessage = [&](zr::PushLogic*, const std::shared_ptr<zr_gen::PushMsgInfo>& record) {
        ++received[static_cast<int64_t>(record->msgId)];
    };
    SignIn();

    Packets().Must({{"op", "soak"}, {"count", kPushes}, {"drop_every", kDropEvery}, {"batch", 100}});
    ASSERT_TRUE(Loop().RunUntil([&] { return received.size() == std::size_t(kPushes); }, 120000))
        << received.size() << " of " << kPushes << " messages arrived";
    QJsonObject status;
    ASSERT_TRUE(RunUntilServer({{"op", "soak_status"}}, [&](const QJsonObject& reply) {
        status = reply;
        return reply.value("done").toBool() || !reply.value("error").isNull();
    }));
    EXPECT_TRUE(status.value("error").isNull()) << status.value("error").toString().toStdString();
    EXPECT_EQ(status.value("sent").toInt(), kPushes);
    EXPECT_EQ(status.value("drops").toInt(), kPushes / kDropEvery - 1);
    EXPECT_EQ(status.value("acknowledged").toInt(), kPushes);
    EXPECT_EQ(status.value("acknowledged_twice").toInt(), 0);
    EXPECT_EQ(status.value("stray").toInt(), 0);

    int duplicates = 0;
    for (const auto& [msgId, count] : received) {
        EXPECT_TRUE(msgId >= 1 && msgId <= kPushes) << msgId;
        duplicates += count - 1;
    }
    EXPECT_EQ(duplicates, 0);
    // One login and a relogin after every reset, each accepted.
    EXPECT_EQ(events.Codes(), std::vector<int32_t>(kPushes / kDropEvery, 0));
    EXPECT_EQ(events.reloginStarts, kPushes / kDropEvery - 1);
}

} // namespace
