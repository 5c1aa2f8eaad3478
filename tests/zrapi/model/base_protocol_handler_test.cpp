/*
 * Checks that a command table passes a packet to the handler registered for its command id and
 * returns that handler's own verdict. The packets carry nothing but a command id, and the handlers
 * append to a captured vector, so one comparison shows which of them ran and in what order.
 */
#include "model/base_protocol_handler.h"

#include "kvex_pack_comm.pb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::shared_ptr<pb::KVEXPacket> Packet(int32_t cmd)
{
    auto packet = std::make_shared<pb::KVEXPacket>();
    packet->set_cmd(cmd);
    return packet;
}

TEST(BaseProtocolHandlerTest, DispatchesByCommandId)
{
    zr::BaseProtocolHandler table;
    std::vector<std::string> calls;
    table.RegisterHandler(0x10030, [&](const std::shared_ptr<pb::KVEXPacket>&) {
        calls.push_back("new message");
        return true;
    });
    table.RegisterHandler(0x10032, [&](const std::shared_ptr<pb::KVEXPacket>&) {
        calls.push_back("first session handler");
        return true;
    });
    // A second registration for one id leaves only the second handler.
    table.RegisterHandler(0x10032, [&](const std::shared_ptr<pb::KVEXPacket>&) {
        calls.push_back("second session handler");
        return true;
    });
    // An entry whose handler declines still leaves the packet unhandled.
    table.RegisterHandler(0x10038, [&](const std::shared_ptr<pb::KVEXPacket>&) {
        calls.push_back("declining");
        return false;
    });

    EXPECT_TRUE(table.HandleProtocol(Packet(0x10030)));
    EXPECT_TRUE(table.HandleProtocol(Packet(0x10032)));
    EXPECT_FALSE(table.HandleProtocol(Packet(0x10038)));
    EXPECT_FALSE(table.HandleProtocol(Packet(0x10034)));
    EXPECT_FALSE(table.HandleProtocol(nullptr));
    // Five calls leave three entries: the id without a handler and the null packet run nothing,
    // and the replaced handler's text is absent.
    EXPECT_EQ(calls, (std::vector<std::string>{"new message", "second session handler", "declining"}));
}

TEST(BaseProtocolHandlerTest, HandsTheHandlerThePacketItself)
{
    zr::BaseProtocolHandler table;
    std::shared_ptr<pb::KVEXPacket> seen;
    table.RegisterHandler(0x9001, [&](const std::shared_ptr<pb::KVEXPacket>& packet) {
        seen = packet;
        return true;
    });
    const auto packet = Packet(0x9001);
    ASSERT_TRUE(table.HandleProtocol(packet));
    // Comparing two shared_ptr compares addresses, so a table that passed on an equal copy of the
    // packet would fail here.
    EXPECT_EQ(seen, packet);
}

} // namespace
