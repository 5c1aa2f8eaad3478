#include "model/protocol_names.h"

#include "kvex_client_login.pb.h"
#include "kvex_client_p2p.pb.h"
#include "kvex_client_push.pb.h"
#include "kvex_client_state.pb.h"
#include "kvex_pack_comm.pb.h"

namespace zr {

// Every protocol file registers its payload extensions when its object file is linked in. Naming
// one extension of each here keeps them all linked wherever the names are, which is every
// program that frames packets: an unlinked file would turn its payloads into unknown fields.
extern const void* const kLinkedProtocolFiles[];
const void* const kLinkedProtocolFiles[] = {
    &pb::hello_req, &pb::user_login_req, &pb::get_user_state_req, &pb::new_message_req, &pb::p2p_init_req,
};

const std::map<int32_t, std::string> kProtocolNames = {
    {0x9000, "HelloReq"},
    {0x9001, "HelloRsp"},
    {0x10001, "UserReLoginReq"},
    {0x10002, "UserLoginReq"},
    {0x10003, "UserLoginRsp"},
    {0x10009, "UserKickOutEvent"},
    {0x10010, "QrcodeReadyReq"},
    {0x10011, "QrcodeReadyRsp"},
    {0x10030, "NewMessageReq"},
    {0x10031, "NewMessageRsp"},
    {0x10032, "SessionChangedReq"},
    {0x10033, "SessionChangedRsp"},
    {0x10034, "TransmitDataReq"},
    {0x10035, "TransmitDataRsp"},
    {0x10038, "SetMsgReadReq"},
    {0x10039, "SetMsgReadRsp"},
    {0x10040, "QrcodeScanReq"},
    {0x10041, "QrcodeScanRsp"},
    {0x10042, "QrcodeConfirmReq"},
    {0x10043, "QrcodeConfirmRsp"},
    {0x10044, "EventReq"},
    {0x10045, "EventRsp"},
    {0x10020, "GetUserStateReq"},
    {0x10021, "GetUserStateRsp"},
    {0x10022, "DelUserStateReq"},
    {0x10023, "DelUserStateRsp"},
    {0x10024, "SetMyStateReq"},
    {0x10025, "SetMyStateRsp"},
    {0x10026, "StateChangeEvent"},
    {0x10060, "P2PInitReq"},
    {0x10061, "P2PInitRsp"},
};

std::string ProtocolName(int32_t commandId)
{
    const auto it = kProtocolNames.find(commandId);
    return it != kProtocolNames.end() ? it->second : std::to_string(commandId);
}

} // namespace zr
