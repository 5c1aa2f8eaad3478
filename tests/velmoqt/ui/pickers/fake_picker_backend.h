/*
 * Serves directory, search and presence requests from public containers that a test fills in and
 * may change between calls. Callback answers are computed during the call, captured by value and
 * passed through Later, so editing a container afterwards does not alter an answer already queued.
 * The tree is not stored as such: the subtree and path helpers derive it from the parentId of the
 * departments, while the users hang on the departments by id. Requests that are only recorded keep
 * their request id, which a test needs to emit an answer the picker will accept.
 */
#pragma once

// A picker backend over a small in-memory organisation: departments with their direct users,
// answered on the next turn of the event loop as the models answer; searches from a table; session
// creations and forward searches only recorded (the test emits their answers). Main thread.

#include "ui/pickers/picker_backend.h"

#include <QTimer>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace velmo::picker_test {

// Own-enterprise users stay below the interconnected range (ids from 10^9 on are other
// enterprises'); those of other enterprises are above 2^32.
constexpr qint64 kMe = 900000001;
// The cast comes before the shift because shifting a 32-bit int by 32 is undefined. The value is
// 4294967303, which does not fit in 32 bits.
constexpr qint64 kGlobal = (qint64(1) << 32) + 7;

inline CUserInfo User(qint64 gid, const QString& name, int32_t sortId = 0)
{
    CUserInfo user;
    user.gid = gid;
    user.chsName = name;
    user.account = name.toLower();
    user.sortId = sortId;
    return user;
}

class FakePickerBackend : public IPickerBackend {
public:
    // Adding an id again replaces the department. Top departments have parent 0, which is where
    // PathOf stops and what a request for the children of 0 lists.
    void AddDept(int32_t id, int32_t parent, const QString& name) { depts[id] = CDeptInfo(id, name, id, parent); }
    // Calling this for several departments puts the user in each of them, while the lookup by gid
    // keeps the copy added last.
    void AddUser(int32_t dept, const CUserInfo& user)
    {
        members[dept].push_back(user);
        users[user.gid] = user;
    }

    // Every department at or below id, in tree order.
    std::vector<int32_t> Subtree(int32_t id) const
    {
        std::vector<int32_t> out{id};
        // The vector grows while it is walked, so the loop uses an index and reads the size anew
        // each time; iterators would not survive the push_back. With 2 and 3 under 1 and 4 under
        // 2, it goes from {1} to {1, 2, 3} to {1, 2, 3, 4}.
        for (size_t i = 0; i < out.size(); ++i) {
            for (const auto& [child, dept] : depts) {
                // The second test keeps a department that is its own parent from being added
                // without end. Parents must not form a longer loop.
                if (dept.parentId == out[i] && child != out[i]) {
                    out.push_back(child);
                }
            }
        }
        return out;
    }
    // A user who sits in several departments of the subtree comes out once, at the first place
    // met.
    CUserInfoList SubtreeUsers(int32_t id) const
    {
        CUserInfoList out;
        std::set<qint64> seen;
        for (const int32_t dept : Subtree(id)) {
            const auto found = members.find(dept);
            if (found == members.end()) {
                continue;
            }
            for (const CUserInfo& user : found->second) {
                if (seen.insert(user.gid).second) {
                    out.push_back(user);
                }
            }
        }
        return out;
    }
    // Only departments that hold the user directly, not the ones above them, in ascending id order
    // because the map is sorted.
    std::vector<int32_t> DeptsOf(qint64 gid) const
    {
        std::vector<int32_t> out;
        for (const auto& [dept, list] : members) {
            if (std::any_of(list.begin(), list.end(), [gid](const CUserInfo& u) { return u.gid == gid; })) {
                out.push_back(dept);
            }
        }
        return out;
    }
    // Climbs from the department to the top and puts each step in front, so the path reads from
    // the top down. With 1 under 0, 2 under 1 and 5 under 2, PathOf(5) is 1, 2, 5. An unknown
    // department gives an empty path.
    std::list<int32_t> PathOf(int32_t dept) const
    {
        std::list<int32_t> path;
        for (int32_t id = dept; id != 0 && depts.count(id) > 0; id = depts.at(id).parentId) {
            path.push_front(id);
        }
        return path;
    }

    template <typename Fn>
    void Later(Fn fn)
    {
        // The queued call needs a running event loop, and answers arrive in the order of their
        // requests. With this object as context, Qt drops calls still waiting when the backend is
        // destroyed.
        QMetaObject::invokeMethod(this, fn, Qt::QueuedConnection);
    }

    void GetChildUserAndDepts(const QString& reqId, int32_t deptId,
                              std::function<void(CDeptInfoList, CUserInfoList)> done) override
    {
        // Noted on every call, repeats included, so a test can see which departments were asked
        // for and how often.
        childRequests.push_back(deptId);
        Q_UNUSED(reqId)
        CDeptInfoList children;
        for (const auto& [id, dept] : depts) {
            if (dept.parentId == deptId) {
                children.append(dept);
            }
        }
        // 0 stands above the top departments and has no users of its own.
        CUserInfoList direct = deptId == 0 ? CUserInfoList() : members[deptId];
        Later([done, children, direct] { done(children, direct); });
    }
    void GetDeptInfoList(const std::set<int32_t>& ids, std::function<void(bool, CDeptInfoList)> done) override
    {
        CDeptInfoList out;
        for (const int32_t id : ids) {
            // Unknown ids are left out while success is still reported, and the order is that of
            // the set, so an answer cannot be matched to the request by position.
            if (depts.count(id) > 0) {
                out.append(depts.at(id));
            }
        }
        Later([done, out] { done(true, out); });
    }
    void GetChildDeptInfoList(int32_t deptId, std::function<void(CDeptInfoList)> done) override
    {
        CDeptInfoList out;
        for (const auto& [id, dept] : depts) {
            if (dept.parentId == deptId) {
                out.append(dept);
            }
        }
        Later([done, out] { done(out); });
    }
    void GetUserInfoList(const std::set<qint64>& gids, std::function<void(bool, CUserInfoList)> done) override
    {
        CUserInfoList out;
        for (const qint64 gid : gids) {
            if (users.count(gid) > 0) {
                out.push_back(users.at(gid));
            }
        }
        Later([done, out] { done(true, out); });
    }
    void GetDeptAllUserInfoList(int32_t deptId, std::function<void(bool, CUserInfoList)> done) override
    {
        // A department listed in failDeptUsers answers false with an empty list; the outcome is
        // fixed now, not when the answer is delivered.
        const bool ok = failDeptUsers.count(deptId) == 0;
        const CUserInfoList out = ok ? SubtreeUsers(deptId) : CUserInfoList();
        Later([done, ok, out] { done(ok, out); });
    }
    // failDeptUsers has no effect here: this request succeeds even for a department whose full
    // user list fails.
    void GetDeptAllUserGids(int32_t deptId, std::function<void(bool, std::set<qint64>)> done) override
    {
        std::set<qint64> out;
        for (const CUserInfo& user : SubtreeUsers(deptId)) {
            out.insert(user.gid);
        }
        Later([done, out] { done(true, out); });
    }
    void GetUserInAllDeptList(const QString& reqId, qint64 gid) override
    {
        const std::vector<int32_t> out = DeptsOf(gid);
        // Answered by a signal instead of a callback, so the request id has to go along for the
        // receiver to recognise its own answer.
        Later([this, reqId, out] { emit onGetUserInAllDeptListSucc(reqId, out); });
    }
    void GetUsersInAllDeptList(const std::vector<qint64>& gids,
                               std::function<void(std::map<qint64, std::vector<int32_t>>)> done) override
    {
        // Counts requests, not users, so a test can tell one batch from a lookup per user.
        ++usersInAllDeptLookups;
        std::map<qint64, std::vector<int32_t>> out;
        for (const qint64 gid : gids) {
            // Each gid asked for gets an entry, with an empty list if the user is in no
            // department.
            out[gid] = DeptsOf(gid);
        }
        Later([done, out] { done(out); });
    }
    void GetUserFullDeptIdList(qint64 gid, std::function<void(DeptPaths)> done) override
    {
        DeptPaths paths;
        for (const int32_t dept : DeptsOf(gid)) {
            paths.push_back(PathOf(dept));
        }
        Later([done, paths] { done(paths); });
    }
    void GetUsersFullDeptIdList(const std::vector<qint64>& gids,
                                std::function<void(std::map<qint64, DeptPaths>)> done) override
    {
        std::map<qint64, DeptPaths> out;
        for (const qint64 gid : gids) {
            for (const int32_t dept : DeptsOf(gid)) {
                // The entry is created by the first path, so a gid in no department is missing
                // from the answer altogether.
                out[gid].push_back(PathOf(dept));
            }
        }
        Later([done, out] { done(out); });
    }
    void GetRcaInfoListFromNet(std::function<void(std::list<ClientUtils::RcaInfo>)> done) override
    {
        ++rcaListRequests;
        const auto out = rcaList;
        Later([done, out] { done(out); });
    }
    void ExpandRcaDept(int32_t entId, int32_t deptId, std::function<void(CDeptInfoList, CUserInfoList)> done) override
    {
        // Enterprise and department form the key together, so the same department id can have
        // different content under two enterprises.
        const auto key = std::make_pair(entId, deptId);
        const CDeptInfoList outDepts = rcaDepts[key];
        const CUserInfoList outUsers = rcaUsers[key];
        Later([done, outDepts, outUsers] { done(outDepts, outUsers); });
    }
    void SearchUserInUserSelector(const QString& keyword, UserHits done) override
    {
        // The table is looked up by the exact keyword, with no partial match: hits stored under
        // "bob" are not found for "bo". An unknown keyword gives an empty answer.
        const SearchHotUserInfoList out = hits[keyword];
        Later([done, out] { done(out); });
    }
    void SearchUserInParticipants(const QString& keyword, const std::set<qint64>& gids, UserHits done) override
    {
        // The scope is kept as it was passed, so a test can check whom the picker searched among
        // as well as what came back.
        participantScopes.push_back(gids);
        SearchHotUserInfoList out;
        for (const SearchHotUserInfo& hit : hits[keyword]) {
            if (gids.count(hit.gid) > 0) {
                out.append(hit);
            }
        }
        Later([done, out] { done(out); });
    }
    void SearchUserAndSessAndEntApp2(const QString& reqId, const QString& keyword) override
    {
        forwardSearches.emplace_back(reqId, keyword);
    }
    // The presence model knows the states in `states`; the others it would ask the server for.
    void GetUserStates(const std::set<qint64>& gids, std::function<void(std::map<qint64, int32_t>)> done) override
    {
        std::map<qint64, int32_t> known;
        for (const qint64 gid : gids) {
            // An unknown presence is left out rather than reported as 0, so the caller can tell it
            // from a real state of 0.
            if (states.count(gid) > 0) {
                known[gid] = states.at(gid);
            }
        }
        Later([done, known] { done(known); });
    }
    void PrepareCreateSingleSess(const QString& reqId, qint64 meGid, qint64 peerGid) override
    {
        // The creation calls append to one list in the order they are made. Own gid and peer are
        // both kept where the call passes both.
        created.push_back({"PrepareCreateSingleSess", reqId, {meGid, peerGid}});
    }
    void CreateSingleSess(const QString& reqId, qint64 peerGid, bool) override
    {
        created.push_back({"CreateSingleSess", reqId, {peerGid}});
    }
    void CreateRcaSingleSession(const QString& reqId, qint64 meGid, qint64 peerGid, const QString&, bool) override
    {
        created.push_back({"CreateRcaSingleSession", reqId, {meGid, peerGid}});
    }
    void CreateMultipleSess(const QString& reqId, const QString&, bool, const std::vector<qint64>& members, bool,
                            bool) override
    {
        created.push_back({"CreateMultipleSess", reqId, members});
    }
    void CreateRcaMultipleSess(const QString& reqId, const QString&, bool, const std::vector<qint64>& members, bool,
                               bool) override
    {
        created.push_back({"CreateRcaMultipleSess", reqId, members});
    }
    qint64 MyGid() const override { return kMe; }
    int NameDisplayMode() const override { return 2; }
    QString AvatarPath(qint64) const override { return QString(); }
    QWidget* MainWindow() const override { return nullptr; }
    // One prepared info serves every session; only the id is replaced with the one asked for.
    CSessionInfo SessionInfo(const QString& sessId) const override
    {
        CSessionInfo info = sessionInfo;
        info.sessionId = sessId;
        return info;
    }

    // One recorded creation: the name of the method called, its request id and the gids in
    // argument order. The other arguments are not kept.
    struct Creation {
        std::string call;
        QString reqId;
        std::vector<qint64> gids;
    };

    std::map<int32_t, CDeptInfo> depts;
    std::map<int32_t, CUserInfoList> members;
    std::map<qint64, CUserInfo> users;
    std::set<int32_t> failDeptUsers;
    std::vector<int32_t> childRequests;
    std::list<ClientUtils::RcaInfo> rcaList;
    int rcaListRequests = 0;
    int usersInAllDeptLookups = 0;
    std::map<std::pair<int32_t, int32_t>, CDeptInfoList> rcaDepts;
    std::map<std::pair<int32_t, int32_t>, CUserInfoList> rcaUsers;
    std::map<QString, SearchHotUserInfoList> hits;
    std::vector<std::set<qint64>> participantScopes;
    std::vector<std::pair<QString, QString>> forwardSearches;
    std::vector<Creation> created;
    CSessionInfo sessionInfo;
    std::map<qint64, int32_t> states;
};

// The match is left at its default; a test that checks the marked text has to fill it in itself.
inline SearchHotUserInfo Hit(qint64 gid, const QString& name)
{
    SearchHotUserInfo hit;
    hit.gid = gid;
    hit.chsName = name;
    hit.account = name.toLower();
    return hit;
}

} // namespace velmo::picker_test
