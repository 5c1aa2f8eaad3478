#pragma once

// The enterprise workspace as the user interface sees it: the enterprise apps (the cached list,
// its export for the app-manager page, app URLs and the identity token), the menus of app
// sessions, the server's pushes about apps (unread badges, new-notice tips, pop-up windows,
// app-list changes) and the user's favourites (frequent contacts, favourite group sessions,
// common departments, online-notify users) with colleagues' signatures.
//
// Main thread object: public operations and slots are called there. Each operation runs as a task
// on the global worker pool and answers through a QPromise settled on that worker (continuations
// run on the caller's thread) or through a signal emitted on the worker (queued to main-thread
// receivers); onPopWndNotice and the callback of AsyncGetCEntAppUrl come on the main thread.
// Every promise settles: a failure rejects with a text or resolves with the operation's default.
// Tasks hold a shared_ptr to the model; the last reference deletes it on the main thread.
//
// Identity tokens go only into URLs whose host is the enterprise server's or a configured app
// host (CInfoService::MayCarryIdentityToken), never into the log.

#include "model_meta_types.h"
#include "model_tasks.h"

#include "data/ent_app_info.h"
#include "data/ent_app_webpage_wnd_info.h"
#include "data/session_info.h"
#include "data/store/org_store_records.h"
#include "data/user_info.h"
#include "data/user_sign_info.h"

#include "zr_gen/notice_info.h"

#include <QtPromise>

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

class COrgDataMgr;
class CSessionDataMgr;
class CSettingDataMgr;
class CStateModel;
class CWorkspaceDataMgr;

// One button of an app session's menu bar. A value type.
struct AppMenuInfo {
    static constexpr int32_t kView = 1;  // opens url
    static constexpr int32_t kClick = 2; // sends key to the app
    static constexpr int32_t kMenu = 3;  // holds subButtons
    static constexpr int32_t kHome = 4;

    int32_t type = 0; // 0 for a type text this client does not know
    QString name;
    QString url;
    QString key;
    std::vector<AppMenuInfo> subButtons;
};

using AppMenuInfoList = std::vector<AppMenuInfo>;

Q_DECLARE_METATYPE(AppMenuInfoList)
Q_DECLARE_METATYPE(EntAppWebpageWndInfo)

class CWorkspaceModel final : public QObject, public std::enable_shared_from_this<CWorkspaceModel> {
    Q_OBJECT

public:
    // A session's menus are fetched from the server at most this often.
    static constexpr qint64 kMenuFetchIntervalMs = 10000;
    // The server's "menus not changed".
    static constexpr int kMenuUnchanged = 6001;
    static constexpr int kTokenAttempts = 3;
    static constexpr int kTokenRetryPauseMs = 200;
    // Notice types of the server's notice push.
    static constexpr int32_t kNoticeApp = 3;
    static constexpr int32_t kNoticeAppUnread = 9;
    // The inner type of an app notice that asks for a pop-up window.
    static constexpr int32_t kAppNoticePopWnd = 8;
    static const QString kDefaultAppLogo;
    static const QString kAppMgrPath;
    static const QString kSysNetdisk;
    static const QString kSysDocAssistant;
    static const QString kSysExmailAssistant;

    // Made on first use (on the main thread, once the application object exists).
    static std::shared_ptr<CWorkspaceModel> GetInstance();

    CWorkspaceModel();
    CWorkspaceModel(const CWorkspaceModel&) = delete;
    CWorkspaceModel& operator=(const CWorkspaceModel&) = delete;
    ~CWorkspaceModel() override;

    // Listens for sign-ins and for the server's transmit and notice pushes (CModelHub).
    void Init();
    // Seams for tests: milliseconds since the epoch, the pause between token attempts, and the
    // system browser (main thread).
    // own: the wall clock when empty; tests set their own
    void SetClock(std::function<qint64()> nowMs);
    // own: a real pause when empty; tests set their own
    void SetSleep(std::function<void(int ms)> sleep);
    // own: the desktop's handler behind the client's hand-off when empty; tests record it
    void SetUrlOpener(std::function<bool(const QUrl&)> opener);
    // The presence model the user lists read; CStateModel::GetInstance when none is set.
    void SetStateModel(std::shared_ptr<CStateModel> stateModel);

    // --- enterprise apps (workspace_model.cpp)
    QtPromise::QPromise<std::vector<EntAppInfo>> GetEntAppInfoList();
    // Re-reads the stored list, refreshes the cache and resolves with {"appList": [...]}.
    QtPromise::QPromise<QString> GetEntAppInfoListStrToJs();
    // Resolves with the store's answer; the cache takes the app only when the store did.
    QtPromise::QPromise<bool> AddEntAppInfo(const QString& appId, const EntAppInfo& info);
    QtPromise::QPromise<bool> IsSysNetdiskExist();
    // (ok, URL with the "lang" query item). An empty URL fails.
    QtPromise::QPromise<std::pair<bool, QString>> GetCEntAppUrl(const QString& appId);
    // The same, also failing on a server error code; the callback runs on the main thread.
    void AsyncGetCEntAppUrl(const QString& appId, std::function<void(bool, QString)> callback);
    QtPromise::QPromise<std::pair<bool, QString>> GetCEntAppUrlWithParams(const QString& appId, const QString& params);
    // The mail assistant's URL with the identity token, and the server's error code. Never rejects.
    QtPromise::QPromise<std::pair<QString, int>> GetEntServerInfoWithToken();
    // The server's full URL of a REST path with the HTTP token; rejects without an HTTP object.
    QtPromise::QPromise<QString> GetEntFullUrl(const QString& path);
    QtPromise::QPromise<QString> GetEntAppMgrFullUrl();
    QtPromise::QPromise<std::pair<bool, QString>> GetEntIdentifyToken();
    // Puts the identity token into url when its host may carry one. Blocks: worker threads only.
    void replaceEntIdentifyToken(QString& url);
    // Reports in the background that the app (or app session) was opened.
    void SendAppOpenMsg(const QString& appId);
    // The remote-assistance signalling options: (arguments for the command line, secret arguments
    // that the launcher hands over on standard input). Both empty after a failure.
    QtPromise::QPromise<std::pair<QStringList, QStringList>> GetRAsignalServerInfo();
    // Rejects when the switch cannot be read.
    QtPromise::QPromise<bool> GetGroupAnnouncementSwitch();

    // --- favourites (workspace_model_favorites.cpp). A change touches its set only when the
    // server and the store took it; a failed change rejects with the data manager's text.
    QtPromise::QPromise<qint64> AddFavoriteUser(qint64 gid);
    QtPromise::QPromise<qint64> RemFavoriteUser(qint64 gid);
    QtPromise::QPromise<QString> AddFavoriteSess(const QString& sessId);
    QtPromise::QPromise<QString> RemFavoriteSess(const QString& sessId);
    QtPromise::QPromise<int32_t> AddFavoriteDept(int32_t deptId);
    QtPromise::QPromise<int32_t> RemFavoriteDept(int32_t deptId);
    // One user each, whatever the names say.
    QtPromise::QPromise<qint64> AddOnlineNotifyUserList(qint64 gid);
    QtPromise::QPromise<qint64> RemOnlineNotifyUserList(qint64 gid);
    QtPromise::QPromise<std::set<qint64>> GetFavoriteUserGids();
    QtPromise::QPromise<QVector<CUserInfo>> GetFavoriteUserInfoList();
    QtPromise::QPromise<QVector<CUserInfo>> GetOnlineNotifyUserList();
    QtPromise::QPromise<QVector<QString>> GetFavoriteSessIds();
    QtPromise::QPromise<QVector<CSessionInfo>> GetFavoriteSessInfoList();
    QtPromise::QPromise<QVector<CSessionInfo>> GetEntFixSessInfoList();
    QtPromise::QPromise<QVector<CDeptInfo>> GetFavoriteDeptList();
    // Refreshes every list and set in the background.
    void SyncFavoriteData();
    // Answered from the sets, never from the store.
    QtPromise::QPromise<bool> IsFavoriteUser(qint64 gid);
    QtPromise::QPromise<bool> IsOnlineNotifyUser(qint64 gid);
    QtPromise::QPromise<bool> IsFavoriteDept(int32_t deptId);
    QtPromise::QPromise<bool> IsCommonGroupSess(const QString& sessId);
    QtPromise::QPromise<bool> IsFavoriteSess(const QString& sessId);
    // Rejects when the signatures cannot be had.
    QtPromise::QPromise<std::list<UserSignInfo>> GetUserSignList(const std::set<qint64>& gids);
    QtPromise::QPromise<bool> SetUserSign(const QString& sign);

    // --- app menus and notices (workspace_model_notices.cpp)
    // Syncs the app notices (keeping the old counts when that fails) and resolves with the counts.
    QtPromise::QPromise<QMap<QString, int>> SyncEntAppInfoData();
    // The stored menus (empty when none are stored); also starts a throttled server fetch, whose
    // menus come as onGetAppMenuInfoListSucc.
    QtPromise::QPromise<std::pair<QString, AppMenuInfoList>> GetAppMenuInfoList(const QString& sessId);
    QtPromise::QPromise<bool> GetAppMenuMsg(const QString& sessId, const QString& key);

signals:
    void onUpdateEntAppsUnreadCount(QMap<QString, int32_t> mapentAppId2UnreadCount);
    void onNewAppNotice(QString appId, QString tip, int32_t count, EntAppWebpageWndInfo entAppWndInfo);
    void onEntAppInfoChangeSucc();
    void onGetAppMenuInfoListSucc(QString sessId, AppMenuInfoList menuInfoList);
    void onPopWndNotice(EntAppWebpageWndInfo entAppWndInfo, bool isShowOnTop);
    // A notice that opens in the desktop's browser did not: the ClientUtils::HandOff that says why
    // (an int, as every receiver is on the main thread and tells the user).
    void onPopNoticeNotOpened(int handOff);

private slots:
    void _onLoginSucc(qint64 gid);
    void _onTransmitSucc(zr_gen::TransmitInfo transmitInfo);
    void _onNoticeSucc(zr_gen::NoticeInfo noticeInfo);

private:
    friend struct WorkspaceModelTestAccess;

    // Runs fn(model, resolve, reject) on the global pool.
    template <class T, class Fn>
    QtPromise::QPromise<T> _onPool(Fn fn);

    // --- apps; worker threads
    void _getEntAppInfoList();
    // Whether an attempt got a token; pauses between failed attempts.
    bool _getIdentifyToken(QString& token);
    // Puts the identity token into url when its host may carry one (else leaves url as it is);
    // false when it may but no token could be had.
    bool _putIdentityToken(QString& url);
    QString _buildAppListJson(const EntAppInfoList& apps) const;
    static QString _logoBase64(const QString& path);
    // url with the query item lang=<interface language>.
    static QString _withLang(const QString& url);
    // (ok, URL) of GetCEntAppUrl and AsyncGetCEntAppUrl; strict also fails on an error code.
    std::pair<bool, QString> _appUrl(const QString& appId, bool strict);
    QString _fullUrl(const QString& path, bool& created);

    // --- favourites; worker threads
    template <class Id>
    using SetMember = QSet<Id> CWorkspaceModel::*;
    template <class Id, class Call>
    QtPromise::QPromise<Id> _change(Id id, Call call, SetMember<Id> set, bool add, QString failureLog);
    template <class Id>
    QtPromise::QPromise<bool> _isIn(Id id, SetMember<Id> set);
    // Users as sorted records with their presence. The online-notify set is replaced by their
    // gids; the favourite-user set takes them in.
    QVector<CUserInfo> _userList(bool onlineNotify);
    void _sortUserList(QVector<CUserInfo>& users, const std::vector<zr_gen::UserState>& states);

    // --- menus and notices; worker threads
    void _asyncAppMenuFromNet(const QString& sessId);
    static bool _parseAppMenuList(const QString& json, AppMenuInfoList& menus);
    static AppMenuInfo _parseAppMenuButton(const QJsonObject& button);
    static bool _parseAppNotice(const QByteArray& content, int32_t& type, QString& appId, qint64& version);
    // Reads a pop-up window notice; fills the token into its URL.
    bool _parseAppPopWndNotice(const QByteArray& content, EntAppWebpageWndInfo& record, bool& openInBrowser);
    void _handleTransmit(const QByteArray& content);
    void _handleAppNotice(const QByteArray& content);
    void _openInBrowser(const QString& url);

    [[nodiscard]] qint64 _nowMs() const;
    [[nodiscard]] std::shared_ptr<CStateModel> _stateModel() const;
    [[nodiscard]] std::shared_ptr<CSessionDataMgr> _sessionDataMgr() const;
    [[nodiscard]] std::shared_ptr<COrgDataMgr> _orgDataMgr() const;
    [[nodiscard]] std::shared_ptr<CWorkspaceDataMgr> _workspaceDataMgr() const;
    [[nodiscard]] std::shared_ptr<CSettingDataMgr> _settingDataMgr() const;

    // Held from a read or write of the stored app list until the cache has taken it, so that a
    // read that started before an app was added cannot put back a list without it.
    std::mutex m_appStoreMutex;
    // m_mutex guards everything below; it is never held across a data-manager call, a sleep or
    // a signal.
    mutable std::mutex m_mutex;
    qint64 m_loginGid = -1;
    std::shared_ptr<CSessionDataMgr> m_sessionDataMgr;
    std::shared_ptr<COrgDataMgr> m_orgDataMgr;
    std::shared_ptr<CWorkspaceDataMgr> m_workspaceDataMgr;
    std::shared_ptr<CSettingDataMgr> m_settingDataMgr;
    std::vector<EntAppInfo> m_appList;
    QMap<QString, qint64> m_menuFetchTimes; // app session id -> ms of its last server fetch
    QSet<qint64> m_onlineNotifyUsers;
    QSet<qint64> m_favoriteUsers;
    QSet<QString> m_favoriteSessions;
    QSet<int32_t> m_favoriteDepts;
    std::function<qint64()> m_clock;
    model_tasks::Sleeper m_sleep;
    std::function<bool(const QUrl&)> m_urlOpener;
    std::shared_ptr<CStateModel> m_stateModel;
};

template <class T, class Fn>
QtPromise::QPromise<T> CWorkspaceModel::_onPool(Fn fn)
{
    auto self = shared_from_this();
    return QtPromise::QPromise<T>([self, fn = std::move(fn)](const QtPromise::QPromiseResolve<T>& resolve,
                                                             const QtPromise::QPromiseReject<T>& reject) {
        model_tasks::PostToPool([self, fn, resolve, reject] { fn(*self, resolve, reject); });
    });
}
