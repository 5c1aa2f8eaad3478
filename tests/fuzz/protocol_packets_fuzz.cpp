// Feeds arbitrary bytes as the inner protobuf messages the server pushes or answers with, to the
// logic objects that handle them: pushes (new messages, session changes, transmitted data,
// notices, read marks), presence answers and events, and statistics requests. The first byte picks
// the command, the rest is the packet with its extension. Anything but a clean return (a crash, a
// leak, an out-of-bounds access) is a finding.
#include "fake_proto_writer.h"
#include "test_platform.h"

#include "model/push_logic.h"
#include "model/statis_report_logic.h"
#include "model/user_state_logic.h"

#include "kvex_client_push.pb.h"
#include "kvex_client_state.pb.h"
#include "kvex_pack_comm.pb.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

struct Logics {
    std::shared_ptr<zrtest::FakeProtoWriter> writer = std::make_shared<zrtest::FakeProtoWriter>();
    std::shared_ptr<zr::PushLogic> push = std::make_shared<zr::PushLogic>(writer);
    std::shared_ptr<zr::UserStateLogic> states = std::make_shared<zr::UserStateLogic>(writer);
    std::shared_ptr<zr::StatisReportLogic> statistics = std::make_shared<zr::StatisReportLogic>(writer);
};

Logics& Objects()
{
    static Logics logics;
    return logics;
}

const int32_t kCommands[] = {
    pb::new_message_req.number(),    pb::session_changed_req.number(), pb::transmit_data_req.number(),
    pb::notice_req.number(),         pb::set_msg_read_req.number(),    pb::get_user_state_rsp.number(),
    pb::get_rca_state_rsp.number(),  pb::state_change_event.number(),  pb::rca_state_change_event.number(),
    pb::set_my_state_rsp.number(),   pb::custom_statis_req.number(),
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zrtest::InstallTestPlatform();
    Objects();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    auto packet = std::make_shared<pb::KVEXPacket>();
    if (!packet->ParseFromArray(data + 1, static_cast<int>(size - 1))) {
        return 0;
    }
    packet->set_cmd(kCommands[data[0] % (sizeof(kCommands) / sizeof(kCommands[0]))]);
    Logics& logics = Objects();
    (void)logics.push->HandleProtocol(packet);
    (void)logics.states->HandleProtocol(packet);
    (void)logics.statistics->HandleProtocol(packet);
    // What the handlers posted for the main loop, then forget what was written and logged.
    zrtest::TestPlatform& platform = zrtest::InstallTestPlatform();
    platform.Loop().RunPending();
    platform.Log().Clear();
    logics.writer->packets.clear();
    return 0;
}
