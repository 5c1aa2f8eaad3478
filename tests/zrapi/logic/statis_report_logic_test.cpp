/*
 * Checks StatisReportLogic against a fake writer that collects packets: results go out as 0x10048,
 * and a 0x10046 request must reach the callback before its 0x10047 answer is written. The
 * fixture's callback checks that order by expecting the writer to be still empty, so a test that
 * handles several requests has to clear the collected packets between them.
 */
#include "fake_proto_writer.h"
#include "test_platform.h"

#include "model/statis_report_logic.h"

#include "kvex_client_push.pb.h"
#include "kvex_pack_comm.pb.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using zrtest::FakeProtoWriter;

class StatisReportLogicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zrtest::InstallTestPlatform();
        logic->m_onStatisReportReq = [this](zr::StatisReportLogic* source, const std::string& data) {
            EXPECT_EQ(source, logic.get());
            EXPECT_TRUE(writer->packets.empty()) << "answered before the data was handed on";
            requests.push_back(data);
        };
    }

    std::shared_ptr<FakeProtoWriter> writer = std::make_shared<FakeProtoWriter>();
    std::shared_ptr<zr::StatisReportLogic> logic = std::make_shared<zr::StatisReportLogic>(writer);
    std::vector<std::string> requests;
};

TEST_F(StatisReportLogicTest, ReportsTheResultWithSuccAlwaysPresent)
{
    logic->SetStatisReportResult(false);
    logic->SetStatisReportResult(true);
    ASSERT_EQ(writer->packets.size(), 2u);
    for (const bool succ : {false, true}) {
        const auto& packet = *writer->packets[succ ? 1 : 0];
        EXPECT_EQ(packet.cmd(), 0x10048);
        EXPECT_EQ(packet.packet_id().size(), 38u);
        // An unset bool reads back as its default, so comparing the value alone could not show
        // that a false result was really sent.
        ASSERT_TRUE(packet.GetExtension(pb::statis_report_result_req).has_succ());
        EXPECT_EQ(packet.GetExtension(pb::statis_report_result_req).succ(), succ);
    }
    EXPECT_NE(writer->packets[0]->packet_id(), writer->packets[1]->packet_id());

    // Gives up the fixture's reference to the writer, so the call below has to cope without one;
    // the check is that it returns.
    writer.reset();
    logic->SetStatisReportResult(true); // dropped
}

TEST_F(StatisReportLogicTest, HandsTheRequestOnAndAnswersUnderItsPacketId)
{
    for (const bool withData : {true, false}) {
        writer->packets.clear();
        requests.clear();
        auto request = std::make_shared<pb::KVEXPacket>();
        request->set_cmd(0x10046);
        request->set_packet_id("{stat}");
        auto* payload = request->MutableExtension(pb::custom_statis_req);
        if (withData) {
            payload->set_data("{\"k\":1}");
        }
        EXPECT_TRUE(logic->HandleProtocol(request));
        // A request without data still calls the callback once, with an empty string.
        EXPECT_EQ(requests, std::vector<std::string>{withData ? "{\"k\":1}" : ""});
        ASSERT_EQ(writer->packets.size(), 1u);
        EXPECT_EQ(writer->packets[0]->cmd(), 0x10047);
        EXPECT_EQ(writer->packets[0]->packet_id(), "{stat}");
        EXPECT_TRUE(writer->packets[0]->HasExtension(pb::custom_statis_rsp));
    }
    logic->ResetCallbacks();
    auto request = std::make_shared<pb::KVEXPacket>();
    request->set_cmd(0x10046);
    EXPECT_TRUE(logic->HandleProtocol(request));
    // The one entry was left by the last pass of the loop; the request handled after
    // ResetCallbacks added none.
    EXPECT_TRUE(requests.size() == 1u);
}

} // namespace
