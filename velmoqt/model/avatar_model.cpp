/*
 * Answers which picture to show from files on disk and, when asked to refresh, starts a download
 * in the background. A getter returns what exists now; the pool task then calls a Download method,
 * and _announce emits the change signal on the object's thread so that views ask again. Group
 * sessions are looked up by session id, single sessions by the peer's gid, which needs the own
 * gid. That gid and the data managers are stored at sign-in under one mutex, and until then
 * downloads report false.
 */
#include "avatar_model.h"

#include "model_hub.h"
#include "model_meta_types.h"
#include "model_tasks.h"

#include "client_utils/session_id.h"
#include "client_utils/time_text.h"
#include "client_utils/user_lookup.h"
#include "data/ent_app_info.h"
#include "data/session_info.h"
#include "core/storage_names.h"
#include "org_data_mgr.h"
#include "session_data_mgr.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

constexpr int32_t kAppSessionType = 6;

// Sessions of these types use the session id itself as avatar id.
bool IsGroupType(int32_t type)
{
    return type == 1 || type == 11;
}

} // namespace

bool AvatarRequestThrottle::TryAcquire(qint64 key, qint64 nowMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A new key starts at 0, so with wall-clock times its first request passes.
    qint64& last = m_lastMs[key];
    // The interval itself is still refused: with 120000 ms and a grant at 1000000, a request at
    // 1120000 fails and one at 1120001 passes. A refusal leaves the noted time alone, so repeated
    // asking does not extend the wait.
    if (nowMs - last <= m_intervalMs) {
        return false;
    }
    last = nowMs;
    return true;
}

std::shared_ptr<CAvatarSubModel> CAvatarSubModel::GetInstance()
{
    return model_tasks::ProcessWide<CAvatarSubModel>();
}

CAvatarSubModel::CAvatarSubModel()
{
    RegisterModelMetaTypes();
}

CAvatarSubModel::~CAvatarSubModel() = default;

void CAvatarSubModel::Init()
{
    connect(CModelHub::Instance(), &CModelHub::onLoginSucc, this, &CAvatarSubModel::_onLoginSucc);
}

void CAvatarSubModel::SetClock(std::function<qint64()> nowMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(nowMs);
}

qint64 CAvatarSubModel::_nowMs() const
{
    // Copied out so that the clock runs without m_mutex held; the mutex is not recursive, and a
    // clock calling back into the model would deadlock.
    std::function<qint64()> clock;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        clock = m_clock;
    }
    return clock ? clock() : ClientUtils::GetCurrentMSecsSinceEpoch();
}

qint64 CAvatarSubModel::_ownGid() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ownGid;
}

std::shared_ptr<CSessionDataMgr> CAvatarSubModel::_sessionDataMgr() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sessionDataMgr;
}

std::shared_ptr<COrgDataMgr> CAvatarSubModel::_orgDataMgr() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_orgDataMgr;
}

// Each sign-in replaces the gid and both managers together. Without a context the managers become
// null, and the Download methods then return false.
void CAvatarSubModel::_onLoginSucc(qint64 gid)
{
    const auto context = GetModelContext();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ownGid = gid;
    m_sessionDataMgr = context ? context->SessionDataMgr() : nullptr;
    m_orgDataMgr = context ? context->OrgDataMgr() : nullptr;
}

QString CAvatarSubModel::_avatarFile(const QString& avatarId)
{
    const auto context = GetModelContext();
    if (!context || avatarId.isEmpty()) {
        return {};
    }
    // The name the session data manager writes the download under.
    return context->GetAvatarPath(QString::fromStdString(zr::SafeFileIdName(avatarId.toUtf8().toStdString())));
}

void CAvatarSubModel::_announce(const QString& sessionId, qint64 gid)
{
    // The queued call owns a reference, so the object outlives the wait for its thread.
    auto self = shared_from_this();
    model_tasks::RunOnObjectThread(this, [self, sessionId, gid] { emit self->onAvatarChanged(sessionId, gid); });
}

// The result describes the file as it is before the download, which is not waited for; a new
// picture is reported through the signal.
QString CAvatarSubModel::GetAvatarPath(const QString& avatarId, bool refresh)
{
    const QString path = _avatarFile(avatarId);
    if (refresh) {
        auto self = shared_from_this();
        model_tasks::PostToPool([self, avatarId] {
            if (self->DownloadSessAvatar(avatarId)) {
                self->_announce(avatarId, 0);
            }
        });
    }
    return !path.isEmpty() && QFileInfo::exists(path) ? path : QString();
}

// An existing file is returned before refresh is looked at, so this getter only ever downloads
// missing avatars.
QString CAvatarSubModel::GetSingleAvatar(qint64 gid, bool refresh)
{
    const QString path = _avatarFile(QString::number(gid));
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        return path;
    }
    // refresh is tested first, so a call that only looks does not use up the user's download slot.
    if (refresh && m_throttle.TryAcquire(gid, _nowMs())) {
        auto self = shared_from_this();
        model_tasks::PostToPool([self, gid] { self->_downloadUser(gid); });
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto known = m_users.find(gid);
    return QString::fromLatin1(known != m_users.end() && known->second.gender != 0 ? kUserDefaultGendered
                                                                                   : kUserDefault);
}

void CAvatarSubModel::_downloadUser(qint64 gid)
{
    if (DownloadUserAvatars(gid)) {
        // A user's change is announced with an empty session id, a session's with gid 0.
        _announce(QString(), gid);
        return;
    }
    // Nothing to show from the server: the record's gender picks the default image.
    CUserInfo user;
    ErrInfo err;
    const auto org = _orgDataMgr();
    if (!org || !org->GetUserInfo(gid, user, err)) {
        ZLOG_ERROR << err.code << "errMsg:" << err.message;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_users[gid] = user;
    }
    // Announced although no file arrived: the gender just stored can change the default image that
    // GetSingleAvatar picks.
    _announce(QString(), gid);
}

// For a single session this may be a built-in image, as GetSingleAvatar is never empty; types that
// are neither group nor single give an empty path.
QString CAvatarSubModel::_sessPath(const CSessionInfo& session, bool refresh)
{
    if (IsGroupType(session.type)) {
        return GetAvatarPath(session.sessionId, refresh);
    }
    if (ClientUtils::IsSingleSessType(session.type)) {
        return GetSingleAvatar(ClientUtils::GetPeerGidFromSessId(session.sessionId, _ownGid()), refresh);
    }
    return {};
}

QString CAvatarSubModel::GetSessAvatar(const CSessionInfo& session, bool refresh)
{
    if (session.isGroup) {
        return QString::fromLatin1(kFlaggedSessionAvatar);
    }
    const QString path = _sessPath(session, refresh);
    // Tested again because _sessPath can return a path that was not checked, such as a built-in
    // image.
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        return path;
    }
    return ClientUtils::GetSessionDefaultAvatar(session, QString());
}

QString CAvatarSubModel::GetSessAvatarById(const CSessionInfo& session, const EntAppInfo& app, bool refresh)
{
    QString path;
    QString appPicture;
    if (session.type == kAppSessionType) {
        // The icon name comes from the server: only a plain name inside the app folder counts.
        const auto context = GetModelContext();
        if (context && zr::IsSafePathComponent(app.iconName.toStdString())) {
            appPicture = context->GetEntAppDir() + QLatin1Char('/') + app.iconName;
            path = appPicture;
        }
    } else {
        path = _sessPath(session, refresh);
    }
    if (!path.isEmpty() && QFileInfo(path).exists()) {
        return path;
    }
    // The icon path is passed on even when its file is missing; it stays empty for other session
    // types and for refused icon names.
    return ClientUtils::GetSessionDefaultAvatar(session, appPicture);
}

bool CAvatarSubModel::DownloadAvatar(const CSessionInfo& session)
{
    // Such a session shows a fixed image in GetSessAvatar, so there is nothing to fetch.
    if (session.isGroup) {
        return false;
    }
    if (ClientUtils::IsSingleSessType(session.type)) {
        return DownloadUserAvatars(ClientUtils::GetPeerGidFromSessId(session.sessionId, _ownGid()));
    }
    if (IsGroupType(session.type)) {
        return DownloadSessAvatar(session.sessionId);
    }
    return false;
}

bool CAvatarSubModel::DownloadSessAvatar(const QString& sessionId)
{
    const auto sessions = _sessionDataMgr();
    CAvatarInfoList avatars;
    // The filled list is dropped: the manager writes the file itself, and only its success counts
    // here.
    return sessions && sessions->GetAvatarInfoList(sessionId, avatars);
}

bool CAvatarSubModel::DownloadUserAvatars(qint64 gid)
{
    const auto sessions = _sessionDataMgr();
    CAvatarInfoList avatars;
    return sessions && sessions->GetChangedAvatarInfoList({gid}, avatars, false);
}
