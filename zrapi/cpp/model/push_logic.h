#pragma once

#include "core/guarded_callback.h"
#include "model/base_protocol_handler.h"
#include "zr_gen/msg_read_info.h"
#include "zr_gen/notice_info.h"
#include "zr_gen/push_msg_info.h"
#include "zr_gen/push_session_info.h"
#include "zr_gen/transmit_info.h"

#include <cstdint>
#include <memory>

namespace zr {

class ProtoWriter;

// Turns the server's pushes on the signed-in connection into zr_gen records and hands each to
// its callback. New messages, changed sessions and read messages are acknowledged under the
// push's packet id, and only once the record was handed over: a push nobody took stays
// unacknowledged, so the server still holds it. Transmitted data and notices get no answer.
// The handlers run on the thread that delivers the connection's packets and call the callbacks
// there; the callbacks may be bound and emptied from any thread.
class PushLogic final : public std::enable_shared_from_this<PushLogic>, public BaseProtocolHandler {
public:
    // Keeps the writer weakly and registers the five push handlers.
    explicit PushLogic(const std::shared_ptr<ProtoWriter>& writer);

    PushLogic(const PushLogic&) = delete;
    PushLogic& operator=(const PushLogic&) = delete;

    // Empties the five callbacks; the owner calls it before it lets the object go.
    void ResetCallbacks();

    GuardedCallback<void(PushLogic*, const std::shared_ptr<zr_gen::PushMsgInfo>&)> m_onNewMessage;
    GuardedCallback<void(PushLogic*, const std::shared_ptr<zr_gen::PushSessionInfo>&)> m_onSessionChanged;
    GuardedCallback<void(PushLogic*, const std::shared_ptr<zr_gen::MsgReadInfo>&)> m_onMsgHasRead;
    GuardedCallback<void(PushLogic*, const std::shared_ptr<zr_gen::TransmitInfo>&)> m_onTransmit;
    GuardedCallback<void(PushLogic*, const std::shared_ptr<zr_gen::NoticeInfo>&)> m_onNotice;

private:
    using PacketHandler = bool (PushLogic::*)(const std::shared_ptr<pb::KVEXPacket>&);

    void _Register(int32_t commandId, PacketHandler handler);
    bool _HandleNewMessageReq(const std::shared_ptr<pb::KVEXPacket>& packet);
    bool _HandleSessionChangedReq(const std::shared_ptr<pb::KVEXPacket>& packet);
    bool _HandleTransmitDataReq(const std::shared_ptr<pb::KVEXPacket>& packet);
    bool _HandleNoticeReq(const std::shared_ptr<pb::KVEXPacket>& packet);
    bool _HandleSetMsgReadReq(const std::shared_ptr<pb::KVEXPacket>& packet);
    // Sends the answer of an acknowledged push when it was handed over, else logs why not.
    template <class AnswerExtension>
    void _Acknowledge(const pb::KVEXPacket& push, bool handedOver, const AnswerExtension& answer);

    const std::weak_ptr<ProtoWriter> m_writer;
};

} // namespace zr
