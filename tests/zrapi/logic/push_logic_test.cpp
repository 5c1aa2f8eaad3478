/*
 * Feeds hand-made push packets straight into the push logic and checks both results: the record
 * given to the callback and the acknowledgement given to the writer. No socket or loop is
 * involved, so both have happened by the time HandleProtocol returns. The fake writer keeps the
 * acknowledgements in the order written, and the push records do the same for the callbacks. Some
 * tests replace or remove callbacks to pin down when an acknowledgement may be sent at all.
 */
#include "fake_proto_writer.h"
#include "recorded_events.h"
#include "test_platform.h"

#include "model/push_logic.h"

#include "kvex_client_push.pb.h"
#include "kvex_pack_comm.pb.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using zrtest::FakeProtoWriter;

// Builds a packet with no payload; tests add the extension they need. The id is what the
// acknowledgement must repeat.
std::shared_ptr<pb::KVEXPacket> Push(int32_t cmd, const std::string& packetId)
{
    auto packet = std::make_shared<pb::KVEXPacket>();
    packet->set_cmd(cmd);
    packet->set_packet_id(packetId);
    return packet;
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    // Copies by length, so zero bytes inside the text are kept.
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A push logic writing to a fake writer, with every callback recording what it got.
class PushLogicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The platform's log is shared between tests, so old lines must go before a test searches
        // it.
        zrtest::InstallTestPlatform().Log().Clear();
        Bind();
    }

    void Bind()
    {
        pushed.BindTo(*logic);
        // Replaces the new-message callback that BindTo has just set, in order to check the source
        // pointer too. In the other order BindTo would overwrite this one. The record is copied,
        // so it stays valid after the callback returns.
        logic->m_onNewMessage = [this](zr::PushLogic* source, const auto& record) {
            EXPECT_EQ(source, logic.get());
            pushed.messages.push_back(*record);
        };
    }

    // Hands the packet to the logic; a push is always consumed.
    void Deliver(const std::shared_ptr<pb::KVEXPacket>& packet)
    {
        EXPECT_TRUE(logic->HandleProtocol(packet)) << "command " << packet->cmd();
    }

    std::shared_ptr<FakeProtoWriter> writer = std::make_shared<FakeProtoWriter>();
    std::shared_ptr<zr::PushLogic> logic = std::make_shared<zr::PushLogic>(writer);
    zrtest::PushRecords pushed;
};

TEST_F(PushLogicTest, TurnsEachPushIntoItsRecordAndAcknowledgesThreeOfThemUnderThePushId)
{
    auto newMessage = Push(0x10030, "{X}");
    auto* message = newMessage->MutableExtension(pb::new_message_req);
    message->set_session_id("s1");
    message->set_session_ver(7);
    message->set_msg_id(42);
    auto sessionChanged = Push(0x10032, "{S}");
    sessionChanged->MutableExtension(pb::session_changed_req)->set_session_id("s2");
    sessionChanged->MutableExtension(pb::session_changed_req)->set_session_ver(9);
    auto transmit = Push(0x10034, "{T}");
    // The length is given because a plain literal would end at the zero byte and leave only "a".
    transmit->MutableExtension(pb::transmit_data_req)->set_content(std::string("a\0b", 3));
    transmit->MutableExtension(pb::transmit_data_req)->set_data_type(2);
    auto notice = Push(0x10052, "{N}");
    notice->MutableExtension(pb::notice_req)->set_content("notice");
    notice->MutableExtension(pb::notice_req)->set_data_type(3);
    auto read = Push(0x10038, "{R}");
    auto* readReq = read->MutableExtension(pb::set_msg_read_req);
    readReq->set_session_id("s3");
    readReq->set_msg_id(77);
    readReq->set_timex(int64_t(1) << 40);

    for (const auto& packet : {newMessage, sessionChanged, transmit, notice, read}) {
        Deliver(packet);
    }

    ASSERT_EQ(pushed.messages.size(), 1u);
    EXPECT_EQ(pushed.messages[0].sessionId, "s1");
    EXPECT_EQ(pushed.messages[0].sessionVer, 7);
    EXPECT_EQ(pushed.messages[0].msgId, 42.0);
    ASSERT_EQ(pushed.sessions.size(), 1u);
    EXPECT_EQ(pushed.sessions[0].sessionId, "s2");
    EXPECT_EQ(pushed.sessions[0].sessionVer, 9);
    ASSERT_EQ(pushed.transmits.size(), 1u);
    EXPECT_EQ(pushed.transmits[0].content, Bytes(std::string("a\0b", 3)));
    EXPECT_EQ(pushed.transmits[0].dataType, 2);
    ASSERT_EQ(pushed.notices.size(), 1u);
    EXPECT_EQ(pushed.notices[0].content, Bytes("notice"));
    EXPECT_EQ(pushed.notices[0].dataType, 3);
    ASSERT_EQ(pushed.reads.size(), 1u);
    EXPECT_EQ(pushed.reads[0].sessionId, "s3");
    EXPECT_EQ(pushed.reads[0].msgId, 77.0);
    EXPECT_EQ(pushed.reads[0].readTime, int64_t(1) << 40);

    // Transmitted data and notices are never answered.
    struct Ack {
        int32_t cmd;
        const char* packetId;
    };
    // Each answer's command is the push's command plus one, for example 0x10030 gives 0x10031. The
    // order is that of delivery, with the two unanswered kinds skipped.
    const std::vector<Ack> expected{{0x10031, "{X}"}, {0x10033, "{S}"}, {0x10039, "{R}"}};
    // The loop and the checks after it index by position, so a wrong count must stop the test.
    ASSERT_EQ(writer->packets.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& ack = *writer->packets[i];
        EXPECT_EQ(ack.cmd(), expected[i].cmd);
        EXPECT_EQ(ack.packet_id(), expected[i].packetId);
    }
    // Each carries its (field-less) answer message and nothing else.
    EXPECT_TRUE(writer->packets[0]->HasExtension(pb::new_message_rsp));
    EXPECT_TRUE(writer->packets[1]->HasExtension(pb::session_changed_rsp));
    EXPECT_TRUE(writer->packets[2]->HasExtension(pb::set_msg_read_rsp));
    for (const auto& ack : writer->packets) {
        const std::string wire = ack->SerializeAsString();
        // The same command and id without an answer message give the size to compare with, so any
        // additional field in the acknowledgement would make the difference larger than 4.
        pb::KVEXPacket bare;
        bare.set_cmd(ack->cmd());
        bare.set_packet_id(ack->packet_id());
        // The extension adds its tag (4 bytes for these numbers) and a zero length.
        EXPECT_EQ(wire.size(), bare.ByteSizeLong() + 4);
    }
}

TEST_F(PushLogicTest, AbsentFieldsGiveDefaultsAndAnUnknownKind)
{
    auto newMessage = Push(0x10030, "{1}");
    // Called only for its effect: it makes the message present but leaves every field unset,
    // unlike the packets below, which have no message at all.
    newMessage->MutableExtension(pb::new_message_req);
    Deliver(newMessage);
    // No payload at all reads as the message's defaults.
    Deliver(Push(0x10034, "{2}"));
    Deliver(Push(0x10052, "{3}"));
    Deliver(Push(0x10038, "{4}"));

    ASSERT_EQ(pushed.messages.size(), 1u);
    EXPECT_EQ(pushed.messages[0].sessionId, "");
    EXPECT_EQ(pushed.messages[0].sessionVer, 0);
    EXPECT_EQ(pushed.messages[0].msgId, 0.0);
    ASSERT_EQ(pushed.transmits.size(), 1u);
    EXPECT_TRUE(pushed.transmits[0].content.empty());
    // -1 and not the protobuf default of 0, so that an absent kind differs from a kind sent as 0.
    EXPECT_EQ(pushed.transmits[0].dataType, -1);
    ASSERT_EQ(pushed.notices.size(), 1u);
    EXPECT_EQ(pushed.notices[0].dataType, -1);
    ASSERT_EQ(pushed.reads.size(), 1u);
    EXPECT_EQ(pushed.reads[0].readTime, 0);
    // Reported, so acknowledged like any other.
    ASSERT_EQ(writer->packets.size(), 2u);
    EXPECT_EQ(writer->packets[0]->packet_id(), "{1}");
    EXPECT_EQ(writer->packets[1]->packet_id(), "{4}");
}

TEST_F(PushLogicTest, KeepsTheWireValuesOfLargeIdsAndVersions)
{
    auto newMessage = Push(0x10030, "{1}");
    auto* message = newMessage->MutableExtension(pb::new_message_req);
    // The field is unsigned on the wire while the record's is signed: the bits are kept, so
    // 0xFFFFFFFF is read as -1.
    message->set_session_ver(0xFFFFFFFFu);
    message->set_msg_id((int64_t(1) << 53) + 1);
    Deliver(newMessage);
    auto zeroKind = Push(0x10034, "{2}");
    // An explicit zero has to stay 0; testing the value instead of its presence would turn it into
    // -1.
    zeroKind->MutableExtension(pb::transmit_data_req)->set_data_type(0);
    Deliver(zeroKind);

    ASSERT_EQ(pushed.messages.size(), 1u);
    EXPECT_EQ(pushed.messages[0].sessionVer, -1);
    // The nearest double: 2^53 + 1 is not representable.
    EXPECT_EQ(pushed.messages[0].msgId, 9007199254740992.0);
    ASSERT_EQ(pushed.transmits.size(), 1u);
    EXPECT_EQ(pushed.transmits[0].dataType, 0);
}

TEST_F(PushLogicTest, AcknowledgesOnlyAfterTheRecordWasHandedOver)
{
    bool handedOver = false;
    // Takes the place of the recording callback. The order is checked from both sides: nothing has
    // been written when the record arrives, and the flag is already set when the writer is called.
    logic->m_onNewMessage = [&](zr::PushLogic*, const auto&) {
        EXPECT_TRUE(writer->packets.empty()) << "acknowledged before the client had the push";
        handedOver = true;
    };
    writer->onWrite = [&](const pb::KVEXPacket&) { EXPECT_TRUE(handedOver); };
    Deliver(Push(0x10030, "{1}"));
    EXPECT_EQ(writer->packets.size(), 1u);
}

TEST_F(PushLogicTest, APushNobodyTookStaysUnacknowledged)
{
    auto& log = zrtest::InstallTestPlatform().Log();
    logic->ResetCallbacks();
    for (const int32_t cmd : {0x10030, 0x10032, 0x10034, 0x10052, 0x10038}) {
        // Deliver still expects true, so a push without a receiver counts as handled; it is only
        // left unanswered.
        Deliver(Push(cmd, "{unbound}"));
    }
    EXPECT_TRUE(writer->packets.empty());
    EXPECT_TRUE(pushed.Empty());
    EXPECT_TRUE(log.Contains("no receiver for push NewMessageReq, not acknowledged:{unbound}"));

    Bind();
    Deliver(Push(0x10032, "{bound}"));
    // Exactly one, so binding again does not bring late answers for the five pushes that went
    // unreceived.
    ASSERT_EQ(writer->packets.size(), 1u);
    EXPECT_EQ(writer->packets[0]->packet_id(), "{bound}");
}

TEST_F(PushLogicTest, StillReportsWhenTheWriterIsGone)
{
    // Drops the fixture's reference before any push arrives. Reporting to the callbacks must not
    // depend on being able to answer.
    writer.reset();
    Deliver(Push(0x10030, "{1}"));
    Deliver(Push(0x10038, "{2}"));
    EXPECT_EQ(pushed.messages.size(), 1u);
    EXPECT_EQ(pushed.reads.size(), 1u);
}

TEST_F(PushLogicTest, TakesOnlyTheFivePushes)
{
    // The first three are the logic's own answer commands, which it must not take for pushes. None
    // of these carries a payload, so the command alone decides.
    for (const int32_t cmd : {0x10031, 0x10033, 0x10039, 0x10046, 0x10021, 0x10003, 0x9001}) {
        EXPECT_FALSE(logic->HandleProtocol(Push(cmd, "{x}"))) << "command " << cmd;
    }
    EXPECT_TRUE(writer->packets.empty());
}

TEST_F(PushLogicTest, ACallbackThatReleasesTheLogicDoesNotPullItAwayMidPush)
{
    std::weak_ptr<zr::PushLogic> watched = logic;
    // The callback empties logic, so the call is made through a plain pointer that does not keep
    // the object alive. Any reference that holds it during the call must then come from the logic
    // itself.
    zr::PushLogic* const raw = logic.get();
    bool aliveInCallback = false;
    logic->m_onNewMessage = [&](zr::PushLogic*, const auto&) {
        // Drops the test's only owning reference while HandleProtocol is still running on the
        // object.
        logic.reset();
        aliveInCallback = !watched.expired();
    };
    EXPECT_TRUE(raw->HandleProtocol(Push(0x10030, "{1}")));
    EXPECT_TRUE(aliveInCallback);
    // The reference held during the call is gone once it returns, so the object does not keep
    // itself alive for good.
    EXPECT_TRUE(watched.expired());
    // The acknowledgement went out before the object went.
    ASSERT_EQ(writer->packets.size(), 1u);
}

} // namespace
