/*
 * Takes the server's pushes apart and passes them on. The constructor binds each handler to the
 * field number of its payload extension, which doubles as the command id. A handler copies the
 * payload into a new record and runs the callback; for new messages, changed sessions and read
 * messages the callback's result goes to _Acknowledge, which either answers through the weakly
 * held writer or logs that nobody took the push.
 */
#include "model/push_logic.h"

#include "core/log_message.h"
#include "model/make_packet.h"
#include "model/proto_writer.h"
#include "model/protocol_names.h"

#include "kvex_client_push.pb.h"
#include "kvex_pack_comm.pb.h"

namespace zr {

namespace {

// Transmitted data and notices: a copy of the bytes and the kind, -1 when the server gave none.
template <class Record, class Push>
std::shared_ptr<Record> ToDataRecord(const Push& push)
{
    auto record = std::make_shared<Record>();
    record->content.assign(push.content().begin(), push.content().end());
    // A data type of 0 that was sent stays 0, so it can be told from one that was left out.
    record->dataType = push.has_data_type() ? push.data_type() : -1;
    return record;
}

} // namespace

PushLogic::PushLogic(const std::shared_ptr<ProtoWriter>& writer) : m_writer(writer)
{
    _Register(pb::new_message_req.number(), &PushLogic::_HandleNewMessageReq);
    _Register(pb::session_changed_req.number(), &PushLogic::_HandleSessionChangedReq);
    _Register(pb::transmit_data_req.number(), &PushLogic::_HandleTransmitDataReq);
    _Register(pb::notice_req.number(), &PushLogic::_HandleNoticeReq);
    _Register(pb::set_msg_read_req.number(), &PushLogic::_HandleSetMsgReadReq);
}

void PushLogic::ResetCallbacks()
{
    m_onNewMessage.Reset();
    m_onSessionChanged.Reset();
    m_onMsgHasRead.Reset();
    m_onTransmit.Reset();
    m_onNotice.Reset();
}

bool PushLogic::_HandleNewMessageReq(const std::shared_ptr<pb::KVEXPacket>& packet)
{
    const auto& push = packet->GetExtension(pb::new_message_req);
    auto record = std::make_shared<zr_gen::PushMsgInfo>();
    record->sessionId = push.session_id();
    record->sessionVer = static_cast<int32_t>(push.session_ver());
    // A double is exact for whole numbers up to 2^53 = 9007199254740992.
    record->msgId = static_cast<double>(push.msg_id());
    // The callback runs first, as an argument, so the answer leaves only after the receiver has
    // returned. The handler returns true even when nobody took the push.
    _Acknowledge(*packet, m_onNewMessage.Call(this, record), pb::new_message_rsp);
    return true;
}

bool PushLogic::_HandleSessionChangedReq(const std::shared_ptr<pb::KVEXPacket>& packet)
{
    const auto& push = packet->GetExtension(pb::session_changed_req);
    auto record = std::make_shared<zr_gen::PushSessionInfo>();
    record->sessionId = push.session_id();
    record->sessionVer = static_cast<int32_t>(push.session_ver());
    _Acknowledge(*packet, m_onSessionChanged.Call(this, record), pb::session_changed_rsp);
    return true;
}

bool PushLogic::_HandleTransmitDataReq(const std::shared_ptr<pb::KVEXPacket>& packet)
{
    // The callback's result is dropped, as this push has no answer to hold back.
    m_onTransmit.Call(this, ToDataRecord<zr_gen::TransmitInfo>(packet->GetExtension(pb::transmit_data_req)));
    return true;
}

bool PushLogic::_HandleNoticeReq(const std::shared_ptr<pb::KVEXPacket>& packet)
{
    m_onNotice.Call(this, ToDataRecord<zr_gen::NoticeInfo>(packet->GetExtension(pb::notice_req)));
    return true;
}

bool PushLogic::_HandleSetMsgReadReq(const std::shared_ptr<pb::KVEXPacket>& packet)
{
    const auto& push = packet->GetExtension(pb::set_msg_read_req);
    auto record = std::make_shared<zr_gen::MsgReadInfo>();
    record->sessionId = push.session_id();
    record->msgId = static_cast<double>(push.msg_id());
    record->readTime = push.timex();
    _Acknowledge(*packet, m_onMsgHasRead.Call(this, record), pb::set_msg_read_rsp);
    return true;
}

// The lambda holds a bare this: the constructor registers it, when no shared pointer owns the
// object yet, and a strong one kept in the object's own handler would never let it be freed.
void PushLogic::_Register(int32_t commandId, PacketHandler handler)
{
    // A callback may drop the owner's last reference; the object outlives its handler's run.
    RegisterHandler(commandId, [this, handler](const std::shared_ptr<pb::KVEXPacket>& packet) {
        const auto keepAlive = weak_from_this().lock();
        return (this->*handler)(packet);
    });
}

template <class AnswerExtension>
void PushLogic::_Acknowledge(const pb::KVEXPacket& push, bool handedOver, const AnswerExtension& answer)
{
    if (!handedOver) {
        ZLOG_WARNING << "no receiver for push " << ProtocolName(push.cmd()) << ", not acknowledged:"
                     << push.packet_id();
        return;
    }
    auto ack = MakeAnswerPacket(answer.number(), push);
    // Creates the empty payload in the envelope; without this call the packet would carry no
    // answer extension.
    ack->MutableExtension(answer);
    if (const auto writer = m_writer.lock()) {
        writer->WriteProtocol(ack);
    }
}

} // namespace zr
