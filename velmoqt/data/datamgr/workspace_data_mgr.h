#pragma once

// The signed-in user's workspace: favourite departments, sessions, group sessions and users and
// the watched users, each a versioned server list mirrored in "workspace.db"; the enterprise apps
// with their logos, menus and notices; colleagues' signatures; and the remote-assistance
// program's options.
// Owned through std::shared_ptr. Every operation blocks its caller: call from worker threads,
// never from "workspace_db_thread" (operations wait for that queue). Server calls run on the
// caller's thread; the store and the in-memory notice and signature state are touched only on
// "workspace_db_thread".

#include "data/ent_app_info.h"
#include "data/ent_app_webpage_wnd_info.h"
#include "data/user_sign_info.h"
#include "err_info.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <set>
#include <vector>

class CInfoService;
class CWorkspaceService;
class CWorkspaceStore;

class CWorkspaceDataMgr final : public std::enable_shared_from_this<CWorkspaceDataMgr> {
public:
    static const char* const kQueue;
    // A list is read from the server at most this often.
    static constexpr qint64 kSyncIntervalMs = 5000;
    // A colleague's signature is asked for at most this often unless forced.
    static constexpr qint64 kSignRefetchSecs = 300;
    // The server's "application list not changed".
    static constexpr int kAppListUnchanged = 6001;
    // The chat extension's "not changed".
    static constexpr int kChatExtUnchanged = 4;

    // clockMs: milliseconds since the epoch (tests pass their own).
    explicit CWorkspaceDataMgr(std::function<qint64()> clockMs = {});
    ~CWorkspaceDataMgr();

    CWorkspaceDataMgr(const CWorkspaceDataMgr&) = delete;
    CWorkspaceDataMgr& operator=(const CWorkspaceDataMgr&) = delete;

    // Returns at once: the store opens on the manager's queue, ahead of every call made after Init.
    void Init(qint64 gid, int32_t buin);

    // Favourites and watched users: the server's list when it changed, else the stored one.
    bool GetFavoriteDeptIdList(std::vector<int32_t>& deptIds);
    bool GetFavoriteSessIdList(std::vector<QString>& sessionIds);
    bool GetFavoriteGroupSessIdList(std::vector<QString>& sessionIds);
    bool GetFavoriteUserGidList(std::set<qint64>& gids);
    bool GetOnlineNotifyUserGidList(std::set<qint64>& gids);
    // Server first; the local list changes only when the server took the change.
    bool AddFavoriteDept(int32_t deptId, ErrInfo& err);
    bool RemFavoriteDept(int32_t deptId, ErrInfo& err);
    bool AddFavoriteSess(const QString& sessionId, ErrInfo& err);
    bool RemFavoriteSess(const QString& sessionId, ErrInfo& err);
    bool AddFavoriteUser(qint64 gid, ErrInfo& err);
    bool RemFavoriteUser(qint64 gid, ErrInfo& err);
    bool AddOnlineNotifyUser(qint64 gid, ErrInfo& err);
    bool RemoveOnlineNotifyUser(qint64 gid, ErrInfo& err);

    // Enterprise apps.
    // True when a new list was stored or the server said it is unchanged.
    bool GetEntAppInfoListFromNet();
    // The stored list; each app's logoPath is set when its logo file is present.
    bool GetEntAppInfoListFromLocal(EntAppInfoList& apps);
    bool GetEntAppInfo(const QString& id, EntAppInfo& app);
    bool AddEntAppInfo(const EntAppInfo& app);
    bool GetAppMenuInfoListFromNet(const QString& sessionId, qint64 version, QString& rawValue, ErrInfo& err);
    bool GetAppMenuInfoListFromLocal(const QString& sessionId, qint64& version, QString& rawValue);
    bool GetAppMenuMsg(const QString& sessionId, const QString& key);
    bool GetAppUrl(const QString& appId, const QString& params, QString& url, ErrInfo& err);
    bool ReportEntAppOpen(const QString& sessionId);
    // A new token for each use; never stored.
    bool GetEntIdentifyToken(QString& token);

    // Notices and unread counts. A failed sync keeps the previous counts and notices.
    bool SyncEntAppNotice();
    QMap<QString, int32_t> GetEntAppUnreadCount();
    EntAppWebpageWndInfoList GetEntAppPendingNotices();
    bool UpdateEntAppUnreadCount(const QString& appId, int32_t count);

    // Other.
    bool GetChatExtVote(QString& text, ErrInfo& err);
    bool GetGroupAnnouncementCfg(bool& on, ErrInfo& err);
    bool GetUserSignList(const std::set<qint64>& gids, std::list<UserSignInfo>& signs, bool force);
    bool SetUserSign(const QString& sign);
    // The remote-assistance program's options. arguments: what may go on its command line;
    // secretArguments: the identity token ("--token" and its Base64) and the relay password, which
    // the launcher writes to the program's standard input, never to its command line or the log.
    bool GetSignalServerInfo(QStringList& arguments, QStringList& secretArguments);

    // The app id of an app session id ("<appId>-<gid>"); other ids come back as they are.
    static QString AppIdOfSession(const QString& sessionId, qint64 gid);

private:
    template <class R>
    R _onQueue(std::function<R(CWorkspaceStore&)> fn, R fallback);
    void _postToQueue(std::function<void(CWorkspaceStore&)> fn);
    qint64 _readVersion(const char* column);
    // The shared frame of the five list syncs. fetch asks the server with the version and fills
    // the list; replace stores a fetched list. True when the server answered (new or unchanged).
    template <class List>
    bool _syncList(std::atomic<qint64>& lastSync, const char* column, List& list, bool& changed,
                   const std::function<bool(int64_t&, List&, ErrInfo&)>& fetch,
                   std::function<bool(CWorkspaceStore&, const List&, qint64)> replace, const char* failure,
                   const char* skipLog = nullptr);
    // The server change, then the store change; the shared frame of the eight change operations.
    bool _change(const char* name, const std::function<bool(int64_t&, ErrInfo&)>& server,
                 std::function<bool(CWorkspaceStore&, qint64)> local, ErrInfo& err);
    QString _entAppDir() const;
    bool _hasLogoFiles(const EntAppInfoList& stored) const;
    void _fetchLogos(const EntAppInfoList& apps, bool onlyMissing);

    // own: the wall clock when empty; tests set their own
    std::function<qint64()> m_clockMs;
    std::atomic<qint64> m_userSyncMs{0};
    std::atomic<qint64> m_deptSyncMs{0};
    std::atomic<qint64> m_sessSyncMs{0};
    std::atomic<qint64> m_groupSessSyncMs{0};
    std::atomic<qint64> m_watchSyncMs{0};
    qint64 m_gid = 0;
    int32_t m_buin = 0;
    std::unique_ptr<CWorkspaceStore> m_store; // "workspace_db_thread" only
    std::shared_ptr<CWorkspaceService> m_wsService;
    std::shared_ptr<CInfoService> m_infoService;

    // "workspace_db_thread" only.
    QMap<QString, int32_t> m_unreadCounts;
    EntAppWebpageWndInfoList m_pendingNotices;
    QMap<qint64, qint64> m_signFetchSecs;
};
