/*
 * Translates between presence calls and protobuf packets, with each message's extension number
 * naming it in both directions. Requests build a packet, fill its extension and leave through
 * _Send. Incoming packets reach the handlers registered in the constructor, which copy the entries
 * into a plain list and call the matching callback. An answer and a change event share that
 * callback, so its receiver cannot tell one from the other.
 */
#include "model/user_state_logic.h"

#include "core/log_message.h"
#include "model/make_packet.h"
#include "model/proto_writer.h"

#include "kvex_client_state.pb.h"
#include "kvex_pack_comm.pb.h"

namespace zr {

namespace {

// Gid and state of each entry, in the server's order; absent fields read as 0.
std::vector<zr_gen::UserState> ToUserStateList(const google::protobuf::RepeatedPtrField<pb::UserState>& states)
{
    std::vector<zr_gen::UserState> list;
    list.reserve(static_cast<std::size_t>(states.size()));
    for (const auto& state : states) {
        list.push_back(zr_gen::UserState{state.gid(), state.state()});
    }
    return list;
}

} // namespace

UserStateLogic::UserStateLogic(const std::shared_ptr<ProtoWriter>& writer) : m_writer(writer)
{
    // The closures hold the raw this pointer, so no packet may be dispatched to them once this
    // object is gone; a copied object would carry closures that still point at the first one,
    // hence the deleted copy operations.
    RegisterHandler(pb::get_user_state_rsp.number(), [this](const auto& p) { return _HandleGetUserStateRsp(p); });
    RegisterHandler(pb::get_rca_state_rsp.number(), [this](const auto& p) { return _HandleGetRcaStateRsp(p); });
    RegisterHandler(pb::state_change_event.number(), [this](const auto& p) { return _HandleStateChangeEvent(p); });
    RegisterHandler(pb::rca_state_change_event.number(),
                    [this](const auto& p) { return _HandleRcaStateChangeEvent(p); });
    RegisterHandler(pb::set_my_state_rsp.number(), [this](const auto& p) { return _HandleSetMyStateRsp(p); });
}

void UserStateLogic::GetUserState(const std::vector<int64_t>& gids)
{
    _SendGids(pb::get_user_state_req, gids);
}

void UserStateLogic::GetRcaState(const std::vector<int64_t>& gids)
{
    _SendGids(pb::get_rca_state_req, gids);
}

void UserStateLogic::DelUserState(const std::vector<int64_t>& gids)
{
    _SendGids(pb::del_user_state_req, gids);
}

void UserStateLogic::DelRcaState(const std::vector<int64_t>& gids)
{
    _SendGids(pb::del_rca_state_req, gids);
}

// True tells only what the writer reported; the server's verdict comes later in
// _HandleSetMyStateRsp.
bool UserStateLogic::SetMyState(int32_t state)
{
    auto packet = MakePacket(pb::set_my_state_req.number());
    packet->MutableExtension(pb::set_my_state_req)->set_state(state);
    return _Send(packet);
}

void UserStateLogic::ResetCallbacks()
{
    // Emptied one after the other, so an RCA list may still be delivered between the two steps.
    // The packet handlers stay registered.
    m_onUserState.Reset();
    m_onRcaState.Reset();
}

// A template because every request extension has its own type. An empty gids still sends a packet,
// one without gids.
template <class RequestExtension>
bool UserStateLogic::_SendGids(const RequestExtension& request, const std::vector<int64_t>& gids)
{
    auto packet = MakePacket(request.number());
    auto* message = packet->MutableExtension(request);
    for (const int64_t gid : gids) {
        message->add_gid(gid);
    }
    return _Send(packet);
}

bool UserStateLogic::_Send(const std::shared_ptr<pb::KVEXPacket>& packet)
{
    // The locked pointer keeps the writer alive until WriteProtocol returns, even if its owner
    // lets go meanwhile.
    const auto writer = m_writer.lock();
    return writer && writer->WriteProtocol(packet);
}

bool UserStateLogic::_HandleGetUserStateRsp(const std::shared_ptr<pb::KVEXPacket>& packet)
{
    // A packet without this extension yields protobuf's default message, so the callback then
    // receives an empty list.
    m_onUserState.Call(this, ToUserStateList(packet->GetExtension(pb::get_user_state_rsp).user_state()));
    return true;
}

bool UserStateLogic::_HandleGetRcaStateRsp(const std::shared_ptr<pb::KVEXPacket>& packet)
{
    m_onRcaState.Call(this, ToUserStateList(packet->GetExtension(pb::get_rca_state_rsp).user_state()));
    return true;
}

bool UserStateLogic::_HandleStateChangeEvent(const std::shared_ptr<pb::KVEXPacket>& packet)
{
    m_onUserState.Call(this, ToUserStateList(packet->GetExtension(pb::state_change_event).user_state()));
    return true;
}

bool UserStateLogic::_HandleRcaStateChangeEvent(const std::shared_ptr<pb::KVEXPacket>& packet)
{
    m_onRcaState.Call(this, ToUserStateList(packet->GetExtension(pb::rca_state_change_event).user_state()));
    return true;
}

bool UserStateLogic::_HandleSetMyStateRsp(const std::shared_ptr<pb::KVEXPacket>& packet)
{
    const int32_t result = packet->GetExtension(pb::set_my_state_rsp).result();
    // A refusal is only logged; no callback hears of it.
    if (result != 0) {
        ZLOG_ERROR << "FAILED to set my state:" << result;
    }
    return true;
}

} // namespace zr
