#pragma once

#include "core/guarded_callback.h"
#include "model/base_protocol_handler.h"
#include "zr_gen/user_state.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zr {

class ProtoWriter;

// Presence over the signed-in connection: asks for users' states (which subscribes to their
// changes), cancels subscriptions, sets the user's own state, and hands every state answer and
// change event on as one list. The remote-assistance (RCA) states travel the same way under
// their own commands and reach their own callback. The server keeps the subscriptions; this
// object keeps no state but its callbacks and the weakly held writer.
// Requests run on the caller's thread; the handlers run on the thread that delivers the
// connection's packets and call the callbacks there. Callbacks may be bound and emptied from any
// thread.
class UserStateLogic final : public BaseProtocolHandler {
public:
    using StateCallback = GuardedCallback<void(UserStateLogic*, const std::vector<zr_gen::UserState>&)>;

    // Keeps the writer weakly and registers the answer and event handlers.
    explicit UserStateLogic(const std::shared_ptr<ProtoWriter>& writer);

    UserStateLogic(const UserStateLogic&) = delete;
    UserStateLogic& operator=(const UserStateLogic&) = delete;

    // Each sends the gids in the given order, duplicates and all; nothing without a writer.
    void GetUserState(const std::vector<int64_t>& gids);
    void GetRcaState(const std::vector<int64_t>& gids);
    void DelUserState(const std::vector<int64_t>& gids);
    void DelRcaState(const std::vector<int64_t>& gids);
    // The writer's result; false when the writer is gone.
    bool SetMyState(int32_t state);
    void ResetCallbacks();

    StateCallback m_onUserState;
    StateCallback m_onRcaState;

private:
    template <class RequestExtension>
    bool _SendGids(const RequestExtension& request, const std::vector<int64_t>& gids);
    bool _Send(const std::shared_ptr<pb::KVEXPacket>& packet);
    bool _HandleGetUserStateRsp(const std::shared_ptr<pb::KVEXPacket>& packet);
    bool _HandleGetRcaStateRsp(const std::shared_ptr<pb::KVEXPacket>& packet);
    bool _HandleStateChangeEvent(const std::shared_ptr<pb::KVEXPacket>& packet);
    bool _HandleRcaStateChangeEvent(const std::shared_ptr<pb::KVEXPacket>& packet);
    bool _HandleSetMyStateRsp(const std::shared_ptr<pb::KVEXPacket>& packet);

    const std::weak_ptr<ProtoWriter> m_writer;
};

} // namespace zr
