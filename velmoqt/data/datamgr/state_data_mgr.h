#pragma once

// Asks the server once per sign-in for the presence of each user the organisation view shows,
// and hands back a presence record for each at once (state 0; the real values arrive later as
// presence pushes). A new sign-in makes a new manager. Any thread; owned through std::shared_ptr.

#include "zr_gen/user_state.h"

#include <QtGlobal>

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>

class CStateDataMgr final : public std::enable_shared_from_this<CStateDataMgr> {
public:
    // Appends one record per gid; sends the ordinary and the other-enterprise requests for the
    // gids not asked before.
    void GetUserStates(const std::set<qint64>& gids, std::list<zr_gen::UserState>& states);

private:
    std::mutex m_mutex; // guards m_requested; never held while a request is sent
    std::map<qint64, zr_gen::UserState> m_requested;
};
