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
    EXPECT_EQ(zr::ProtocolName(0x10046), "65606");
    EXPECT_EQ(zr::ProtocolName(0x10027), "65575");
}

} // namespace
