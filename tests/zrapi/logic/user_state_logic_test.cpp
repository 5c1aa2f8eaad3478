/*
 * Checks the requests UserStateLogic writes and how it sorts server packets between its two
 * callbacks. Outgoing packets land in a FakeProtoWriter, whose list the tests inspect. Incoming
 * ones are mostly built by StatePacket and passed straight to HandleProtocol, and the callbacks
 * append a flattened list to userStates or rcaStates. Each entry of those vectors stands for one
 * callback call, so an empty inner list still proves that the callback ran.
 */
#include "fake_proto_writer.h"
#include "recorded_events.h"
#include "test_platform.h"

#include "model/user_state_logic.h"

#include "kvex_client_state.pb.h"
#include "kvex_pack_comm.pb.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using zrtest::FakeProtoWriter;
using zrtest::Flatten;
using zrtest::States;

class UserStateLogicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A message left in the log by an earlier test could upset the later log checks.
        zrtest::InstallTestPlatform().Log().Clear();
        logic->m_onUserState = [this](zr::UserStateLogic* source, const auto& states) {
            EXPECT_EQ(source, logic.get());
            userStates.push_back(Flatten(states));
        };
        logic->m_onRcaState = [this](zr::UserStateLogic*, const auto& states) { rcaStates.push_back(Flatten(states)); };
    }

    std::shared_ptr<FakeProtoWriter> writer = std::make_shared<FakeProtoWriter>();
    std::shared_ptr<zr::UserStateLogic> logic = std::make_shared<zr::UserStateLogic>(writer);
    std::vector<States> userStates;
    std::vector<States> rcaStates;
};

// A state answer or change event of the server.
std::shared_ptr<pb::KVEXPacket> StatePacket(int32_t cmd, const States& states)
{
    auto packet = std::make_shared<pb::KVEXPacket>();
    packet->set_cmd(cmd);
    packet->set_packet_id("{server}");
    // Generic because the extension messages are separate types that share add_user_state.
    // MutableExtension marks the extension present even when the list is empty, so such a packet
    // carries an empty message rather than none.
    auto add = [&](auto* message) {
        for (const auto& [gid, state] : states) {
            auto* entry = message->add_user_state();
            entry->set_gid(gid);
            entry->set_state(state);
        }
    };
    switch (cmd) {
    case 0x10021: add(packet->MutableExtension(pb::get_user_state_rsp)); break;
    case 0x10028: add(packet->MutableExtension(pb::get_rca_state_rsp)); break;
    case 0x10026: add(packet->MutableExtension(pb::state_change_event)); break;
    case 0x1002B: add(packet->MutableExtension(pb::rca_state_change_event)); break;
    // ADD_FAILURE marks the test failed without leaving the function, so the packet is still
    // returned, with no payload.
    default: ADD_FAILURE() << "not a state packet: " << cmd;
    }
    return packet;
}

TEST_F(UserStateLogicTest, SendsEachSubscriptionRequestWithTheGidsAsGiven)
{
    struct Case {
        std::function<void(zr::UserStateLogic&, const std::vector<int64_t>&)> request;
        int32_t cmd;
        std::function<std::vector<int64_t>(const pb::KVEXPacket&)> gidsSent;
    };
    // Builds a reader for one extension type. The inner lambda keeps a reference to the extension
    // identifier, a namespace-scope object that outlives this call.
    auto getGids = [](const auto& extension) {
        return [&extension](const pb::KVEXPacket& packet) {
            const auto& gids = packet.GetExtension(extension).gid();
            EXPECT_TRUE(packet.HasExtension(extension));
            return std::vector<int64_t>(gids.begin(), gids.end());
        };
    };
    const std::vector<Case> cases{
        {[](auto& l, const auto& g) { l.GetUserState(g); }, 0x10020, getGids(pb::get_user_state_req)},
        {[](auto& l, const auto& g) { l.GetRcaState(g); }, 0x10027, getGids(pb::get_rca_state_req)},
        {[](auto& l, const auto& g) { l.DelUserState(g); }, 0x10022, getGids(pb::del_user_state_req)},
        {[](auto& l, const auto& g) { l.DelRcaState(g); }, 0x10029, getGids(pb::del_rca_state_req)},
    };
    // The repeated 5 would vanish if gids were made unique, and 2^40 would become 0 if they were
    // cut to 32 bits.
    const std::vector<int64_t> gids{5, 7, 5, int64_t(1) << 40};
    for (const auto& c : cases) {
        writer->packets.clear();
        c.request(*logic, gids);
        // An empty list is still sent as a request and gives the second packet checked below.
        c.request(*logic, {});
        ASSERT_EQ(writer->packets.size(), 2u) << "command " << c.cmd;
        EXPECT_EQ(writer->packets[0]->cmd(), c.cmd);
        EXPECT_EQ(writer->packets[0]->packet_id().size(), 38u);
        EXPECT_NE(writer->packets[0]->packet_id(), writer->packets[1]->packet_id());
        EXPECT_EQ(c.gidsSent(*writer->packets[0]), gids) << "command " << c.cmd;
        EXPECT_TRUE(c.gidsSent(*writer->packets[1]).empty()) << "command " << c.cmd;
    }
    // `once` is never set.
    writer->packets.clear();
    logic->GetUserState({1});
    EXPECT_FALSE(writer->packets.at(0)->GetExtension(pb::get_user_state_req).has_once());
}

TEST_F(UserStateLogicTest, SetMyStateSendsTheStateAndReturnsWhatTheWriterSaid)
{
    EXPECT_TRUE(logic->SetMyState(3));
    ASSERT_EQ(writer->packets.size(), 1u);
    EXPECT_EQ(writer->packets[0]->cmd(), 0x10024);
    EXPECT_EQ(writer->packets[0]->GetExtension(pb::set_my_state_req).state(), 3);

    writer->result = false; // signed in no more
    EXPECT_FALSE(logic->SetMyState(1));
}

TEST_F(UserStateLogicTest, WithoutTheWriterNothingIsSent)
{
    // The weak pointer expires only if the fixture held the last strong reference, which shows
    // that the logic keeps none.
    std::weak_ptr<FakeProtoWriter> gone = writer;
    writer.reset();
    ASSERT_TRUE(gone.expired()) << "the logic must not keep its writer alive";
    EXPECT_FALSE(logic->SetMyState(1));
    // Nothing is checked about these two calls beyond their returning without a writer.
    logic->GetUserState({1});
    logic->DelRcaState({1});
}

TEST_F(UserStateLogicTest, AnswersAndEventsReachTheirOwnCallbackInServerOrder)
{
    struct Case {
        int32_t cmd;
        bool rca;
    };
    // The gids are in no sorted order, so sorting would show; 2^40 with state 0 would reveal
    // narrowing or the dropping of zero states.
    const States states{{9, 1}, {int64_t(1) << 40, 0}, {3, 2}};
    for (const Case c : {Case{0x10021, false}, Case{0x10026, false}, Case{0x10028, true}, Case{0x1002B, true}}) {
        userStates.clear();
        rcaStates.clear();
        EXPECT_TRUE(logic->HandleProtocol(StatePacket(c.cmd, states)));
        EXPECT_TRUE(logic->HandleProtocol(StatePacket(c.cmd, {})));
        const auto& hit = c.rca ? rcaStates : userStates;
        const auto& miss = c.rca ? userStates : rcaStates;
        // Two calls are expected: one with the three states, and one for the empty packet, which
        // must not be swallowed.
        EXPECT_EQ(hit, (std::vector<States>{states, {}})) << "command " << c.cmd;
        EXPECT_TRUE(miss.empty()) << "command " << c.cmd;
    }
    EXPECT_TRUE(writer->packets.empty());
}

TEST_F(UserStateLogicTest, APacketWithoutABoundCallbackIsStillConsumed)
{
    logic->ResetCallbacks();
    for (const int32_t cmd : {0x10021, 0x10026, 0x10028, 0x1002B}) {
        EXPECT_TRUE(logic->HandleProtocol(StatePacket(cmd, {{1, 1}})));
    }
    EXPECT_TRUE(userStates.empty());
    EXPECT_TRUE(rcaStates.empty());
}

TEST_F(UserStateLogicTest, LogsARefusedOwnStateAndLeavesTheUnsubscribeAnswersAlone)
{
    auto& log = zrtest::InstallTestPlatform().Log();
    auto answer = [](int32_t cmd) {
        auto packet = std::make_shared<pb::KVEXPacket>();
        packet->set_cmd(cmd);
        return packet;
    };
    auto accepted = answer(0x10025);
    accepted->MutableExtension(pb::set_my_state_rsp)->set_result(0);
    EXPECT_TRUE(logic->HandleProtocol(accepted));
    // The text stops before the result code, so a failure logged with whatever code would be
    // found.
    EXPECT_FALSE(log.Contains("FAILED to set my state:"));

    auto refused = answer(0x10025);
    refused->MutableExtension(pb::set_my_state_rsp)->set_result(1);
    EXPECT_TRUE(logic->HandleProtocol(refused));
    EXPECT_TRUE(log.Contains("FAILED to set my state:1"));

    // False tells the caller that the packet was not taken. These commands follow the unsubscribe
    // requests 0x10022 and 0x10029.
    EXPECT_FALSE(logic->HandleProtocol(answer(0x10023)));
    EXPECT_FALSE(logic->HandleProtocol(answer(0x1002A)));
    EXPECT_TRUE(userStates.empty());
}

} // namespace
