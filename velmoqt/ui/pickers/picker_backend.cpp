// The pickers' backend over the application model's organisation, search and session models.

#include "picker_backend.h"

#include "ui/chat/controller/im_controller.h"

#include "model/app_model.h"
#include "model/avatar_model.h"
#include "model/login_info.h"
#include "model/org_model.h"
#include "model/search_model.h"
#include "model/session_model.h"
#include "model/state_model.h"

#include "core/log_message.h"

#include <QPointer>

namespace {

// Holds the one slot that Get and Set share. As a function-local static it is built empty on first
// use, so neither depends on the order in which other statics are initialised. It is returned by
// reference because Get fills it and Set replaces it.
std::shared_ptr<IPickerBackend>& Installed()
{
    static std::shared_ptr<IPickerBackend> backend;
    return backend;
}

} // namespace

// Builds the default backend only when the slot is empty, so calling Set before the first Get
// keeps the default constructor, which reaches into AppModel, from running at all. The caller gets
// its own shared pointer and keeps its backend alive even if Set later swaps the slot.
std::shared_ptr<IPickerBackend> IPickerBackend::Get()
{
    std::shared_ptr<IPickerBackend>& backend = Installed();
    if (!backend) {
        backend = std::make_shared<CPickerBackend>();
    }
    return backend;
}

// Passing null empties the slot, and the next Get then builds a fresh CPickerBackend. Whoever
// still holds the earlier backend goes on using that one.
void IPickerBackend::Set(std::shared_ptr<IPickerBackend> backend)
{
    Installed() = std::move(backend);
}

// Takes the models from the application's singletons and sets neither m_myGid nor m_orgId, so
// MyGid and _orgId ask AppModel instead. The models must be in place before _connect, which skips
// a null one.
CPickerBackend::CPickerBackend()
{
    AppModel* app = AppModel::GetInstance();
    m_models.org = app->GetOrgModel();
    m_models.session = app->GetSessionModel();
    m_models.search = CSearchModel::GetInstance();
    m_models.state = app->GetStateModel();
    _connect();
}

// Lets the caller supply the models and the identity. A null model is allowed, since the
// connections and the requests check for it, and an empty function falls back to AppModel.
CPickerBackend::CPickerBackend(Models models, std::function<qint64()> myGid, std::function<int32_t()> orgId)
    : m_models(std::move(models)), m_myGid(std::move(myGid)), m_orgId(std::move(orgId))
{
    _connect();
}

CPickerBackend::~CPickerBackend() = default;

void CPickerBackend::_connect()
{
    RegisterModelMetaTypes();
    if (const auto& org = m_models.org) {
        // The answers of every caller arrive here; only this backend's own are taken.
        connect(org.get(),
                qOverload<QString, int32_t, int32_t, CDeptInfoList, CUserInfoList, int32_t, QModelIndex, bool>(
                    &COrgModel::onGetChildUserAndDeptsSucc),
                this,
                [this](QString reqId, int32_t, int32_t, CDeptInfoList depts, CUserInfoList users, int32_t, QModelIndex,
                       bool) {
                    // Looks the answer up by request id: with only "a" pending, an answer to "b"
                    // finds nothing and is dropped.
                    const auto found = m_childLoads.find(reqId);
                    if (found == m_childLoads.end()) {
                        return;
                    }
                    // The callback is moved out and its entry erased before it runs, because it
                    // may start another load that changes m_childLoads. Erasing afterwards could
                    // use a stale iterator or remove a new entry made under the same id.
                    auto done = std::move(found->second);
                    m_childLoads.erase(found);
                    done(std::move(depts), std::move(users));
                });
        // Relayed signal to signal, without the request id check made above, so listeners receive
        // whatever the model emits.
        connect(org.get(), &COrgModel::onGetUserInAllDeptListSucc, this, &IPickerBackend::onGetUserInAllDeptListSucc);
    }
    if (const auto& search = m_models.search) {
        connect(search.get(), &CSearchModel::onSearchUserSucc, this, &IPickerBackend::onSearchUserSucc);
        connect(search.get(), &CSearchModel::onSearchSessSucc, this, &IPickerBackend::onSearchSessSucc);
    }
    if (const auto& state = m_models.state) {
        connect(state.get(), &CStateModel::onUserStateChanged, this, &IPickerBackend::onUserStateChanged);
    }
    if (const auto& session = m_models.session) {
        connect(session.get(), &CSessionModel::onCreateSingleSessSucc, this, &IPickerBackend::onCreateSingleSessSucc);
        connect(session.get(), &CSessionModel::onCreateMultipleSessSucc, this,
                &IPickerBackend::onCreateMultipleSessSucc);
    }
}

// Evaluated on every call and not cached, so a request carries the organisation that is current
// when it is made.
int32_t CPickerBackend::_orgId() const
{
    return m_orgId ? m_orgId() : AppModel::GetInstance()->GetLoginInfo().orgId;
}

void CPickerBackend::GetChildUserAndDepts(const QString& reqId, int32_t deptId,
                                          std::function<void(CDeptInfoList, CUserInfoList)> done)
{
    if (!m_models.org) {
        return;
    }
    // Stored before the request goes out, so that an answer emitted during the call already finds
    // it. A second load under the same id replaces the first callback, so ids must differ between
    // pending loads.
    m_childLoads[reqId] = std::move(done);
    m_models.org->GetChildUserAndDepts(reqId, deptId, _orgId(), 0, QModelIndex(), false);
}

// The flag separates failure from an empty result: a missing model or a failed request gives false
// with an empty list, while a successful answer without departments gives true with an empty list.
void CPickerBackend::GetDeptInfoList(const std::set<int32_t>& ids, std::function<void(bool, CDeptInfoList)> done)
{
    if (!m_models.org) {
        done(false, {});
        return;
    }
    // Both handlers copy done because either may be the one to run, and they capture nothing of
    // the backend itself.
    m_models.org->GetDeptInfoList(ids)
        .then([done](const CDeptInfoList& depts) { done(true, depts); })
        .fail([done](const ErrInfo& err) {
            ZLOG_INFO << "CPickerBackend::GetDeptInfoList " << err.message.toStdString();
            done(false, {});
        });
}

// There is no success flag here: a missing model, a failed request and a department without
// children all reach done as an empty list.
void CPickerBackend::GetChildDeptInfoList(int32_t deptId, std::function<void(CDeptInfoList)> done)
{
    if (!m_models.org) {
        done({});
        return;
    }
    m_models.org->GetChildDeptInfoList(deptId)
        .then([done](const CDeptInfoList& depts) { done(depts); })
        .fail([done] { done({}); });
}

void CPickerBackend::GetUserInfoList(const std::set<qint64>& gids, std::function<void(bool, CUserInfoList)> done)
{
    if (!m_models.org) {
        done(false, {});
        return;
    }
    m_models.org->GetUserInfoList(gids)
        .then([done](const CUserInfoList& users) { done(true, users); })
        .fail([done](const ErrInfo& err) {
            ZLOG_INFO << "CPickerBackend::GetUserInfoList " << err.message.toStdString();
            done(false, {});
        });
}

// The model receives done itself, so apart from the missing-model case the flag and the list are
// passed on exactly as the model gives them.
void CPickerBackend::GetDeptAllUserInfoList(int32_t deptId, std::function<void(bool, CUserInfoList)> done)
{
    if (!m_models.org) {
        done(false, {});
        return;
    }
    m_models.org->GetDeptAllUserInfoList(deptId, _orgId(), std::move(done));
}

void CPickerBackend::GetDeptAllUserGids(int32_t deptId, std::function<void(bool, std::set<qint64>)> done)
{
    if (!m_models.org) {
        done(false, {});
        return;
    }
    m_models.org->GetDeptAllUserGids(deptId, _orgId(), std::move(done));
}

// Takes no callback; the answer comes through the onGetUserInAllDeptListSucc signal relayed in
// _connect.
void CPickerBackend::GetUserInAllDeptList(const QString& reqId, qint64 gid)
{
    if (m_models.org) {
        m_models.org->GetUserInAllDeptList(reqId, gid);
    }
}

// Without a model done gets an empty map, so a caller must be ready for a gid that has no entry.
void CPickerBackend::GetUsersInAllDeptList(const std::vector<qint64>& gids,
                                           std::function<void(std::map<qint64, std::vector<int32_t>>)> done)
{
    if (!m_models.org) {
        done({});
        return;
    }
    m_models.org->GetUsersInAllDeptList(gids, std::move(done));
}

void CPickerBackend::GetUserFullDeptIdList(qint64 gid, std::function<void(DeptPaths)> done)
{
    if (!m_models.org) {
        done({});
        return;
    }
    m_models.org->GetUserFullDeptIdList(gid, std::move(done));
}

void CPickerBackend::GetUsersFullDeptIdList(const std::vector<qint64>& gids,
                                            std::function<void(std::map<qint64, DeptPaths>)> done)
{
    if (!m_models.org) {
        done({});
        return;
    }
    m_models.org->GetUsersFullDeptIdList(gids, std::move(done));
}

// Unlike the department lookups above, done is not called when there is no organisation model, so
// a caller must not wait on it.
void CPickerBackend::GetRcaInfoListFromNet(std::function<void(std::list<ClientUtils::RcaInfo>)> done)
{
    if (m_models.org) {
        m_models.org->GetRcaInfoListFromNet([done](const std::list<ClientUtils::RcaInfo>& list) { done(list); });
    }
}

// The enterprise id comes from the caller and not from _orgId. The model also reports
// department-user links, which are dropped here because done takes only departments and users.
void CPickerBackend::ExpandRcaDept(int32_t entId, int32_t deptId, std::function<void(CDeptInfoList, CUserInfoList)> done)
{
    if (m_models.org) {
        m_models.org->ExpandRcaDept(entId, deptId,
                                    [done](const CDeptInfoList& depts, const CUserInfoList& users,
                                           const QVector<CDeptUser>&) { done(depts, users); });
    }
}

void CPickerBackend::SearchUserInUserSelector(const QString& keyword, UserHits done)
{
    if (m_models.search) {
        m_models.search->SearchUserInUserSelector(keyword, std::move(done));
    }
}

void CPickerBackend::SearchUserInParticipants(const QString& keyword, const std::set<qint64>& gids, UserHits done)
{
    if (m_models.search) {
        m_models.search->SearchUserInParticipants(keyword, gids, std::move(done));
    }
}

void CPickerBackend::SearchUserAndSessAndEntApp2(const QString& reqId, const QString& keyword)
{
    if (m_models.search) {
        m_models.search->SearchUserAndSessAndEntApp2(reqId, keyword);
    }
}

// Returns without calling done when the set is empty or there is no state model.
void CPickerBackend::GetUserStates(const std::set<qint64>& gids, std::function<void(std::map<qint64, int32_t>)> done)
{
    if (!m_models.state || gids.empty()) {
        return;
    }
    // The request can outlive the backend. QPointer turns null once the object is destroyed, and
    // the late answer is then dropped without calling done.
    const QPointer<CPickerBackend> self(this);
    m_models.state->GetUserStateAsync(gids, [self, done](bool, const std::vector<zr_gen::UserState>& states) {
        if (!self) {
            return;
        }
        // A gid the model did not report stays absent, and for a repeated one the last state wins:
        // (5,1), (7,0), (5,2) becomes 5 to 2 and 7 to 0.
        std::map<qint64, int32_t> known;
        for (const zr_gen::UserState& state : states) {
            known[state.gid] = state.state;
        }
        done(std::move(known));
    });
}

void CPickerBackend::PrepareCreateSingleSess(const QString& reqId, qint64 meGid, qint64 peerGid)
{
    if (m_models.session) {
        m_models.session->PrepareCreateSingleSess(reqId, meGid, peerGid);
    }
}

// The new session is announced through the relayed onCreateSingleSessSucc signal, not through a
// return value.
void CPickerBackend::CreateSingleSess(const QString& reqId, qint64 peerGid, bool isFromForward)
{
    if (m_models.session) {
        m_models.session->CreateSingleSess(reqId, peerGid, isFromForward);
    }
}

void CPickerBackend::CreateRcaSingleSession(const QString& reqId, qint64 meGid, qint64 peerGid, const QString& title,
                                            bool isFromForward)
{
    if (m_models.session) {
        m_models.session->CreateRcaSingleSession(reqId, meGid, peerGid, title, isFromForward);
    }
}

void CPickerBackend::CreateMultipleSess(const QString& reqId, const QString& title, bool isGroup,
                                        const std::vector<qint64>& members, bool notifyResult, bool isFromForward)
{
    if (m_models.session) {
        m_models.session->CreateMultipleSess(reqId, title, isGroup, members, notifyResult, isFromForward);
    }
}

void CPickerBackend::CreateRcaMultipleSess(const QString& reqId, const QString& title, bool isGroup,
                                           const std::vector<qint64>& members, bool notifyResult, bool isFromForward)
{
    if (m_models.session) {
        m_models.session->CreateRcaMultipleSess(reqId, title, isGroup, members, notifyResult, isFromForward);
    }
}

qint64 CPickerBackend::MyGid() const
{
    return m_myGid ? m_myGid() : AppModel::GetInstance()->GetGid();
}

int CPickerBackend::NameDisplayMode() const
{
    return nameDisplayMode ? nameDisplayMode() : CIMController::kDefaultNameDisplayMode;
}

// Uses the avatar singleton and not m_models, so models handed to the constructor do not affect
// it. Without that singleton the path is empty.
QString CPickerBackend::AvatarPath(qint64 gid) const
{
    const auto avatars = CAvatarSubModel::GetInstance();
    return avatars ? avatars->GetSingleAvatar(gid, true) : QString();
}

// May be null when no hook is set, so callers must cope with having no parent window.
QWidget* CPickerBackend::MainWindow() const
{
    return mainWindow ? mainWindow() : nullptr;
}

// Without the hook only sessionId is filled in and the other fields keep their defaults, so
// callers cannot count on a title or members.
CSessionInfo CPickerBackend::SessionInfo(const QString& sessId) const
{
    if (sessionInfo) {
        return sessionInfo(sessId);
    }
    CSessionInfo info;
    info.sessionId = sessId;
    return info;
}
