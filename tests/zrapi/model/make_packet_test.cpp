/*
 * Tests how packets are created and how commands are named for the log. MakePacket is tried with
 * the test platform and with none, which shows where the packet id comes from and what happens
 * without it. The last test parses raw bytes to check that payload types this program never
 * mentions are still registered.
 */
#include "test_platform.h"

#include "core/platform_holder.h"
#include "model/make_packet.h"
#include "model/protocol_names.h"

#include "kvex_pack_comm.pb.h"

#include <gtest/gtest.h>

namespace {

TEST(MakePacketTest, GivesEveryPacketItsCommandAndAFreshGuid)
{
    zrtest::InstallTestPlatform();
    const auto first = zr::MakePacket(0x10002);
    const auto second = zr::MakePacket(0x10002);
    EXPECT_EQ(first->cmd(), 0x10002);
    // 36 characters of GUID text and two braces.
    EXPECT_EQ(first->packet_id().size(), 38u);
    EXPECT_EQ(first->packet_id().front(), '{');
    EXPECT_NE(first->packet_id(), second->packet_id());
    // cmd (4 bytes for 0x10002) and a 38-character id (40 bytes) and nothing else.
    EXPECT_EQ(first->ByteSizeLong(), 44u);
}

TEST(MakePacketTest, LogsAndLeavesTheIdEmptyWithoutAPlatform)
{
    auto& platform = zrtest::InstallTestPlatform();
    platform.Log().Clear();
    auto* holder = zr::PlatformHolder::GetInstance();
    // The platform is put back before the checks, so later tests in this program find it
    // installed.
    const auto saved = holder->GetPlatform();
    holder->SetPlatform(nullptr);
    const auto packet = zr::MakePacket(0x9000);
    holder->SetPlatform(saved);
    EXPECT_EQ(packet->cmd(), 0x9000);
    EXPECT_FALSE(packet->has_packet_id());
    EXPECT_TRUE(platform.Log().Contains("no GUID generator"));
}

TEST(ProtocolNamesTest, NamesThe31LoggedCommandsAndWritesOthersInDecimal)
{
    EXPECT_EQ(zr::kProtocolNames.size(), 31u);
    EXPECT_EQ(zr::ProtocolName(0x9000), "HelloReq");
    EXPECT_EQ(zr::ProtocolName(0x10026), "StateChangeEvent");
    EXPECT_EQ(zr::ProtocolName(0x10061), "P2PInitRsp");
    // Commands without a name come out in decimal: 0x10046 is 65536 + 70 = 65606.
    EXPECT_EQ(zr::ProtocolName(0x10046), "65606");
    EXPECT_EQ(zr::ProtocolName(0x10027), "65575");
}

TEST(ProtocolNamesTest, KeepsEveryProtocolFileLinkedWithTheFraming)
{
    // This program names no state or peer-to-peer message; their payloads must still be known.
    const std::string stateChange("\x08\xA6\x80\x04\xB2\x82\x20\x04\x0A\x02\x08\x05", 12); // 0x10026
    // In both packets the payload's field number equals the command. Here E0 80 04 is the varint
    // 0x60 + (4 << 14) = 0x10060, and the tag 82 86 20 is 525058 = 65632 * 8 + 2, a
    // length-delimited field 0x10060.
    const std::string p2pInit("\x08\xE0\x80\x04\x82\x86\x20\x03\x0A\x01x", 11);              // 0x10060
    for (const auto& wire : {stateChange, p2pInit}) {
        pb::KVEXPacket packet;
        ASSERT_TRUE(packet.ParseFromString(wire));
        // Parsing succeeds even for an unregistered extension, which then lands in the unknown
        // fields, so this is the check that counts.
        EXPECT_TRUE(packet.unknown_fields().empty()) << "command " << packet.cmd();
    }
}

} // namespace
