// The presence of an open session's members, for its chat window.

#include "session_model.h"
#include "session_model_history_rules.h"

#include "model_tasks.h"
#include "state_model.h"

#include "core/log_message.h"
#include "org_data_mgr.h"
#include "platform/log_stream_qt.h"

// Answers from a pool thread. Deleted users are dropped first, and when none remain, or the user
// list cannot be read, no signal is emitted.
void CSessionModel::GetSessUserState(const CSessionInfo& session, const zr_gen::UserStateList& lastStates)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, session, lastStates] {
        const auto org = self->_orgDataMgr();
        QVector<CUserInfo> users;
        if (!org || !org->GetUserInfoList(session.members, users)) {
            ZLOG_ERROR << "get user info list failed, errCode:" << ", errMsg:";
            return;
        }
        CUserInfoList members;
        // A set, so a gid that occurs twice is asked for once.
        std::set<qint64> gids;
        for (const CUserInfo& user : users) {
            if (!user.isDeleted) {
                members.push_back(user);
                gids.insert(user.gid);
            }
        }
        if (members.empty()) {
            ZLOG_ERROR << "GetSessUserState error, nobody valid member in session";
            return;
        }
        zr_gen::UserStateList states;
        self->_stateModel()->GetUserState(gids, states);
        // These two types get the bare states on each call; lastStates is not compared for them,
        // and no show info or member list is sent.
        if (session.type == 0 || session.type == 10) {
            emit self->onGetSingleSessStateSucc(session.sessionId, states);
            return;
        }
        // For the other types equal states end the call before the show info is built, so a caller
        // that passes its last states hears only of changes.
        if (!session_rules::UserStatesChanged(lastStates, states)) {
            return;
        }
        IMShowInfo show;
        self->_getImShowInfo(session, members, show, false);
        emit self->onGetSessMemberStateSortSucc(session, show, members);
    });
}
