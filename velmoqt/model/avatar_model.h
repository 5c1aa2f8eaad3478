#pragma once

// Which picture shows a user, a group or a session: the avatar file in the signed-in user's avatar
// folder when it exists, else a built-in default, answered at once without the network. On request
// a missing or changed avatar is downloaded in the background (the session data manager writes
// the file) and onAvatarChanged tells the views to reload it.
//
// The path getters may be called from any thread (the main thread while painting, workers of the
// user card and the image loader) and only test files and look up small maps. The Download
// operations block on the network: workers only. onAvatarChanged is emitted on the main thread.
// One per process through GetInstance, owned by shared_ptrs and deleted on the main thread.

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "data/user_info.h"

class COrgDataMgr;
class CSessionDataMgr;
class CSessionInfo;
struct EntAppInfo;

// At most one download per key within the interval. Any thread.
class AvatarRequestThrottle final {
public:
    explicit AvatarRequestThrottle(qint64 intervalMs) : m_intervalMs(intervalMs) {}
    // True, and the time noted, when the key's last granted request is more than the interval
    // before nowMs (a key never granted counts as granted at 0).
    bool TryAcquire(qint64 key, qint64 nowMs);

private:
    const qint64 m_intervalMs;
    std::mutex m_mutex;
    std::map<qint64, qint64> m_lastMs;
};

class CAvatarSubModel final : public QObject, public std::enable_shared_from_this<CAvatarSubModel> {
    Q_OBJECT

public:
    static constexpr qint64 kUserRetryIntervalMs = 120000;
    static constexpr const char* kUserDefault = ":/common_res/200_001.png";
    static constexpr const char* kUserDefaultGendered = ":/common_res/200_004.png";
    static constexpr const char* kFlaggedSessionAvatar = ":/common_res/10000_039.png";

    // Made on first use, from any thread once the application object exists; lives on the main thread.
    static std::shared_ptr<CAvatarSubModel> GetInstance();

    CAvatarSubModel();
    CAvatarSubModel(const CAvatarSubModel&) = delete;
    CAvatarSubModel& operator=(const CAvatarSubModel&) = delete;
    ~CAvatarSubModel() override;

    // Listens for sign-ins (CModelHub::onLoginSucc). Main thread.
    void Init();
    // Milliseconds since the epoch; tests replace it.
    // own: the wall clock when empty; tests set their own
    void SetClock(std::function<qint64()> nowMs);

    // The avatar file of a group session (or any avatar id); empty when it does not exist. With
    // refresh, a download is started whether or not it exists.
    QString GetAvatarPath(const QString& avatarId, bool refresh);
    // The user's avatar file, else a default image; never empty. A missing file is asked for at
    // most once per kUserRetryIntervalMs when refresh is set.
    QString GetSingleAvatar(qint64 gid, bool refresh);
    QString GetSessAvatar(const CSessionInfo& session, bool refresh);
    // As GetSessAvatar, without the flagged-session image, and with an application session's icon.
    QString GetSessAvatarById(const CSessionInfo& session, const EntAppInfo& app, bool refresh);

    // Workers only: true when a changed avatar was downloaded.
    bool DownloadAvatar(const CSessionInfo& session);
    bool DownloadSessAvatar(const QString& sessionId);
    bool DownloadUserAvatars(qint64 gid);

signals:
    // A session's avatar (sessionId set, gid 0) or a user's (sessionId empty) changed.
    void onAvatarChanged(QString sessionId, qint64 gid);

private slots:
    void _onLoginSucc(qint64 gid);

private:
    // The file of an avatar id inside the avatar folder; ids from the server never leave it.
    [[nodiscard]] static QString _avatarFile(const QString& avatarId);
    // The path of a session by its kind, before the default is applied.
    QString _sessPath(const CSessionInfo& session, bool refresh);
    void _downloadUser(qint64 gid);
    void _announce(const QString& sessionId, qint64 gid);
    [[nodiscard]] qint64 _nowMs() const;
    [[nodiscard]] qint64 _ownGid() const;
    [[nodiscard]] std::shared_ptr<CSessionDataMgr> _sessionDataMgr() const;
    [[nodiscard]] std::shared_ptr<COrgDataMgr> _orgDataMgr() const;

    AvatarRequestThrottle m_throttle{kUserRetryIntervalMs};
    mutable std::mutex m_mutex; // guards the members below
    qint64 m_ownGid = 0;
    std::map<qint64, CUserInfo> m_users; // fetched when a download brought nothing: gender only
    std::shared_ptr<CSessionDataMgr> m_sessionDataMgr;
    std::shared_ptr<COrgDataMgr> m_orgDataMgr;
    std::function<qint64()> m_clock;
};
