/*
 * Splits the requested users into those already asked for and new ones, answers both from one map,
 * and then requests the new ones through the service API, connected-enterprise users apart from
 * the rest.
 */
#include "state_data_mgr.h"

#include "service_context.h"
#include "session_id.h"

#include "zr_gen/api.h"

#include <vector>

void CStateDataMgr::GetUserStates(const std::set<qint64>& gids, std::list<zr_gen::UserState>& states)
{
    std::vector<int64_t> own;
    std::vector<int64_t> global;
    {
        // Looking up and recording under one lock keeps two concurrent callers from requesting the
        // same user.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (qint64 gid : gids) {
            const auto it = m_requested.find(gid);
            if (it != m_requested.end()) {
                states.push_back(it->second);
                continue;
            }
            zr_gen::UserState state;
            state.gid = gid;
            m_requested.emplace(gid, state);
            states.push_back(state);
            (ClientUtils::IsConnectedEnterpriseGid(gid) ? global : own).push_back(gid);
        }
    }
    const auto api = GetServiceApi();
    if (!api) {
        return;
    }
    if (!own.empty()) {
        api->FetchUserState(own);
    }
    if (!global.empty()) {
        api->FetchRcaState(global);
    }
}
