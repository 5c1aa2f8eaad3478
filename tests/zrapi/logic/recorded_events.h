#pragma once

#include "model/push_logic.h"
#include "zr_gen/user_state.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace zrtest {

// Presence lists as (gid, state) pairs, which compare and print plainly.
using States = std::vector<std::pair<int64_t, int32_t>>;

inline States Flatten(const std::vector<zr_gen::UserState>& states)
{
    States flat;
    for (const auto& state : states) {
        flat.emplace_back(state.gid, state.state);
    }
    return flat;
}

// Every record a push logic handed on, by kind. Test thread only.
struct PushRecords {
    // Binds the five callbacks of logic to this object, which must outlive the binding.
    void BindTo(zr::PushLogic& logic)
    {
        logic.m_onNewMessage = [this](zr::PushLogic*, const auto& record) { messages.push_back(*record); };
        logic.m_onSessionChanged = [this](zr::PushLogic*, const auto& record) { sessions.push_back(*record); };
        logic.m_onMsgHasRead = [this](zr::PushLogic*, const auto& record) { reads.push_back(*record); };
        logic.m_onTransmit = [this](zr::PushLogic*, const auto& record) { transmits.push_back(*record); };
        logic.m_onNotice = [this](zr::PushLogic*, const auto& record) { notices.push_back(*record); };
    }

    [[nodiscard]] bool Empty() const
    {
        return messages.empty() && sessions.empty() && reads.empty() && transmits.empty() && notices.empty();
    }

    std::vector<zr_gen::PushMsgInfo> messages;
    std::vector<zr_gen::PushSessionInfo> sessions;
    std::vector<zr_gen::MsgReadInfo> reads;
    std::vector<zr_gen::TransmitInfo> transmits;
    std::vector<zr_gen::NoticeInfo> notices;
};

} // namespace zrtest
