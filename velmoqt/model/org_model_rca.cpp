// COrgModel: other enterprises' (rca) organisation lists and the expansion of their departments.
// Failures are logged and answered with silence: the callbacks run on success only.

#include "org_model.h"

#include "model_tasks.h"
#include "org_model_rules.h"

#include "org_data_mgr.h"
#include "state_data_mgr.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"


// The request may wait on the network, so it runs on a pool worker; the callback gets its own copy
// of the list on the main thread.
void COrgModel::GetRcaInfoListFromNet(RcaListCallback callback)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, callback = std::move(callback)] {
        std::list<ClientUtils::RcaInfo> list;
        ErrInfo err;
        const auto org = self->_orgDataMgr();
        if (!org || !org->GetRcaListFromNet(list, err)) {
            ZLOG_ERROR << " errorCode:" << err.code << " errorMessage:" << "Get rcaList from net fail";
            return;
        }
        self->_onMain([callback, list](COrgModel&) { callback(list); });
    });
}

// Sorting and the presence lookup are done on the worker, so the main thread receives finished
// lists. The relations are passed on as they were fetched.
void COrgModel::ExpandRcaDept(int32_t entId, int32_t deptId, RcaExpandCallback callback)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, entId, deptId, callback = std::move(callback)] {
        CDeptInfoList depts;
        QVector<CUserInfo> found;
        QVector<CDeptUser> relations;
        ErrInfo err;
        const auto org = self->_orgDataMgr();
        if (!org || !org->GetChildRcaUserAndDeptsFromNet(entId, deptId, depts, found, relations, err)) {
            ZLOG_ERROR << "expand rcaDept from net fail. entId: " << entId << ", deptId:" << deptId
                       << ", errCode:" << err.code;
            ZLOG_ERROR << "expand rcaDept from net fail. entId=" << entId << ", deptId=" << deptId
                       << " errorCode:" << err.code << " errorMessage:" << err.message;
            return;
        }
        org_rules::SortDeptsBySortId(depts);
        // Copied into the list type that _sortUserList reorders and the callback takes.
        CUserInfoList users(found.begin(), found.end());
        // A set, so that a user returned in several rows is asked for once.
        std::set<qint64> gids;
        for (const CUserInfo& user : users) {
            gids.insert(user.gid);
        }
        // Stays empty without a state data manager. The result of the read is not checked, because
        // presence serves only to order the users here.
        std::list<zr_gen::UserState> known;
        if (const auto states = self->_stateDataMgr()) {
            states->GetUserStates(gids, known);
        }
        // Ordered even when no presence is known.
        self->_sortUserList(std::vector<zr_gen::UserState>(known.begin(), known.end()), users);
        self->_onMain([callback, depts, users, relations](COrgModel&) { callback(depts, users, relations); });
    });
}

// Unlike GetRcaInfoListFromNet this posts no task: the request runs on the calling thread, which
// must be able to wait for the network. The list is dropped and only a failure is logged.
void COrgModel::_bgSyncRcaOrg()
{
    std::list<ClientUtils::RcaInfo> list;
    ErrInfo err;
    const auto org = _orgDataMgr();
    if (!org || !org->GetRcaListFromNet(list, err)) {
        ZLOG_ERROR << "Get rcaList from net fail";
    }
}
