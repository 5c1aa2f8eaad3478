/*
 * Passes the server's statistics requests to the application and sends the answers and the later
 * result. Both directions lock the weak writer just before sending, so a vanished connection drops
 * the packet quietly.
 */
#include "model/statis_report_logic.h"

#include "model/make_packet.h"
#include "model/proto_writer.h"

#include "kvex_client_push.pb.h"
#include "kvex_pack_comm.pb.h"

namespace zr {

StatisReportLogic::StatisReportLogic(const std::shared_ptr<ProtoWriter>& writer) : m_writer(writer)
{
    RegisterHandler(pb::custom_statis_req.number(), [this](const std::shared_ptr<pb::KVEXPacket>& packet) {
        // The callback may drop the owner's last reference; the object outlives the handler.
        const auto keepAlive = weak_from_this().lock();
        return _HandleCustomStatisReq(packet);
    });
}

void StatisReportLogic::SetStatisReportResult(bool succ)
{
    auto packet = MakePacket(pb::statis_report_result_req.number());
    // Setting succ explicitly puts it into the packet even when it is false.
    packet->MutableExtension(pb::statis_report_result_req)->set_succ(succ);
    if (const auto writer = m_writer.lock()) {
        writer->WriteProtocol(packet);
    }
}

void StatisReportLogic::ResetCallbacks()
{
    m_onStatisReportReq.Reset();
}

bool StatisReportLogic::_HandleCustomStatisReq(const std::shared_ptr<pb::KVEXPacket>& packet)
{
    // Runs before the answer is sent, so a callback that calls SetStatisReportResult directly gets
    // its result written ahead of the answer.
    m_onStatisReportReq.Call(this, packet->GetExtension(pb::custom_statis_req).data());
    auto answer = MakeAnswerPacket(pb::custom_statis_rsp.number(), *packet);
    // The call alone marks the extension as present; without it the answer would carry no response
    // body.
    answer->MutableExtension(pb::custom_statis_rsp);
    if (const auto writer = m_writer.lock()) {
        writer->WriteProtocol(answer);
    }
    return true;
}

} // namespace zr
