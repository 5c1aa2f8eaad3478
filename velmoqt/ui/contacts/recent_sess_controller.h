#pragma once

// The contacts folder (ui/contacts/): the session list, the organisation tree,
// the favourites and the quick search (search/), with their controllers.

// Keeps the Chats tab's recent-session list in step with the session model: the loads from the
// store and the server, every session event, the 3000 ms presence poll of one-to-one peers, the
// unread totals for the main window, the tray and the popup, the row click and the context menu.
// Events that come before the list view exists are kept in the show infos and shown when the view
// arrives. One per process, made by the application; main thread.

#include "data/msg_info.h"
#include "data/session_info.h"
#include "data/store/session_store_records.h"
#include "model/login_info.h"
#include "model/model_meta_types.h"
#include "model/recent_session_row.h"
#include "model/session_header_info.h"

#include <QStringList>
#include <QMap>
#include <QModelIndex>
#include <QObject>
#include <QPair>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVector>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class HookReport;
class CAvatarSubModel;
class CIMController;
class CRecentSessListView;
class CSessionModel;
class CStateModel;
class CWorkspaceModel;
class QMenu;
class QTimer;
struct EntAppInfo;
struct EventInfo;
struct RevokeMsgShowInfo;

class CRecentSessController final : public QObject, public std::enable_shared_from_this<CRecentSessController> {
    Q_OBJECT

public:
    static constexpr int kStatePollMs = 3000;
    static constexpr int kMenuWidth = 160;
    static constexpr int kWideMenuWidth = 200;

    struct Models {
        std::shared_ptr<CSessionModel> session;
        std::shared_ptr<CWorkspaceModel> workspace;
        std::shared_ptr<CStateModel> state;
        std::shared_ptr<CAvatarSubModel> avatar;
    };
    // What the controller asks of the program around it. Left empty: the application model's and
    // the main window's own parts (tests set them to record).
    struct Hooks {
        std::function<CRecentSessListView*()> listView;
        std::function<bool()> isIMWndShown;
        std::function<void()> switchToChatsTab;
        std::function<void()> showDefaultPage;
        std::function<bool()> smsEnabled;
        std::function<std::shared_ptr<CIMController>()> imController;
        // A type-27 draft of the session left: the chat window ends the remote-desktop processes
        // it started itself.
        std::function<void(const QString& sessId)> stopRemoteDesktop;
        // own: the signed-in gid when empty
        std::function<qint64()> myGid;
        // own: the wall clock when empty; tests set their own
        std::function<qint64()> now; // ms since the epoch
        // Data reads of a show info; each false when the record cannot be had.
        // own: the organisation data when empty; tests give theirs
        std::function<bool(qint64 gid, CUserInfo& user)> userInfo;
        // own: the session data when empty; tests give theirs
        std::function<bool(const QString& sessId, int32_t& count)> specialUnreadCount;
        // own: the workspace data when empty; tests give theirs
        std::function<bool(const QString& sessId, EntAppInfo& app)> appInfo;
        // own: the avatar model when empty; tests give a file
        std::function<QString(const CSessionInfo& session, const EntAppInfo& app)> sessAvatar;
        // Presence of the gids, answered on the main thread.
        // own: the presence model when empty; tests answer it
        std::function<void(const std::set<qint64>& gids, std::function<void(std::vector<std::pair<qint64, int32_t>>)>)>
            userStates;
        // Calls into the session model that tests watch.
        // own: the session model when empty; tests record it
        std::function<void(const QString& reqId, const QString& sessId)> openSess;
        // own: the session model when empty; tests record it
        std::function<void(int32_t op, const QString& sessId, qint64 timeMs, std::function<void(bool)> done)>
            setSticky;
        // The favourites controller's actions.
        std::function<void(const QString& sessId)> addFavoriteSess;
        std::function<void(const QString& sessId)> removeFavSess;
        std::function<void(qint64 gid)> addFavoriteUser;
        std::function<void(qint64 gid)> remFavoriteUser;
        // The workspace answers the menu waits for (the workspace model's promises by default).
        // own: the workspace model when empty; tests answer it
        std::function<bool(const QString& sessId)> isCommonGroupSess;
        // own: the workspace model when empty; tests answer it
        std::function<bool(qint64 gid)> isFavoriteUser;
        // Called with the menu just before it runs (tests close it).
        // own: the menu runs when empty; tests look at it
        std::function<void(QMenu* menu)> menuShown;
    };

    CRecentSessController();
    ~CRecentSessController() override;
    CRecentSessController(const CRecentSessController&) = delete;
    CRecentSessController& operator=(const CRecentSessController&) = delete;

    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // The hooks the program must set, and whether they are (its wiring check).
    void ReportHooks(HookReport& report) const;
    // With the application model's models.
    void Init();
    void Init(const Models& models);

    [[nodiscard]] QString GetSelectedSessId() const;
    // The list's rows in list order (empty before the list view exists).
    [[nodiscard]] const QVector<SessionItemInfo>& GetRecentSessItemList() const;
    void RemoveSessFromList(const QString& sessId);

    [[nodiscard]] const RecentSessShowInfoList& ShowInfoList() const { return m_showInfoList; }
    [[nodiscard]] const RecentSessShowInfoList& UnreadList() const { return m_unreadList; }
    [[nodiscard]] int TotalUnread() const { return m_totalUnread; }
    [[nodiscard]] QString CurSessId() const { return m_curSessId; }
    [[nodiscard]] CRecentSessListView* ListView() const;
    // Hands the list view over directly (before the main window reports it ready).
    void SetListView(CRecentSessListView* view);

    // --- rules, apart for tests
    // The sessions counted in the unread total (not type 4 or 5, not muted, count above 0) in list
    // order, and the total less the recalled ids that each counted session still holds unread.
    static RecentSessShowInfoList UnreadListOf(const RecentSessShowInfoList& infos,
                                               const QMap<QString, QSet<qint64>>& recalled, int& total);

signals:
    void onRefreshUnreadList(RecentSessShowInfoList unreadList);
    void onTotalUnreadCountChange(int total);

public slots:
    void _onLoginDone(LoginInfo loginInfo);
    void _onSessionChanged(CSessionInfo session);
    void _onSessSelectedChanged(const CSessionInfo& session);
    void _onGetSingleSessUserStates();
    void _onGetChangedAvatarInfoListDone(CAvatarInfoList avatarInfoList);
    void _onAvatarChanged(QString sessionId, qint64 gid);
    void _onGetRevokeEvent(EventInfo eventInfo, RevokeMsgShowInfo revokeInfo);
    void _onGetRecentSessListDone(int32_t fromType, CSessionInfoList removeSessInfo,
                                  RecentSessShowInfoList recentSessShowInfoList);
    void _onUIRecentSessListNodeDbClick(const QModelIndex& index);
    void _onUIRecentSessListNodeClick(const QModelIndex& index);
    void _onMainWndInitDone();
    void _onUIShowContextMenu(const QPoint& pos);
    void _onCreateMultipleSessDone(QString reqId, CSessionInfo sessInfo, IMShowInfo imShowInfo,
                                   CUserInfoList userInfoList);
    void _onRevokeMsgDone(QString sessId, qint64 msgId, RevokeMsgShowInfo revokeInfo);
    void _onShowDraftIfNeed(const QString& sessId, const QString& draftStr, bool isFirst = false);
    void _onShowUncheckedAnnoceIfNeed(QString sessId, bool isShow);
    void _onGetStickChangedUpdate(StickySessInfoList stickySessInfoList);
    void _onGetSessNoDisturbDone(std::vector<QString> newNotDisturbList, std::vector<QString> releaseNotDisturbList);
    void _onSetSessNoDisturbDone(QString sessId, bool onOff, bool isSucc);
    void _onOneRecentSessUpdateDone(QString sessId, int32_t updateType, RecentSessShowInfo recentSessShowInfo);
    void _onGetSessListDraftListDone(std::map<QString, CMsgInfoList> drafts);
    Q_INVOKABLE SessionItemInfo _sessInfoConvertToSessItemInfo(const CSessionInfo& session);

    // Pins (true) or unpins the session's row.
    void SetSticky(const QString& sessId, bool pin);

private:
    void _itemClick(const QModelIndex& index);
    void _openSess(const QString& reqId, const QString& sessId);
    RecentSessShowInfo _prepareRecentSessShowInfo(const CSessionInfo& session);
    void _updateRecentSess(const CSessionInfo& session);
    void _updateUnreadCount();
    void _clearSelectedAtMe();
    [[nodiscard]] CRecentSessListView* _view() const;
    [[nodiscard]] SessionItemInfo _row(const QString& sessId) const;
    [[nodiscard]] bool _hasRow(const QString& sessId) const;
    [[nodiscard]] qint64 _myGid();
    [[nodiscard]] qint64 _now() const;
    [[nodiscard]] std::shared_ptr<CIMController> _im() const;
    void _recordPeer(qint64 peerGid, const QString& sessId);
    void _applyUserStates(const std::vector<std::pair<qint64, int32_t>>& states);
    // The stored show info of the session in the list, or nullptr.
    RecentSessShowInfo* _findShowInfo(const QString& sessId);
    void _showChangedSession(const RecentSessShowInfo& info);

    Models m_models;
    Hooks m_hooks;
    QPointer<CRecentSessListView> m_listView;
    RecentSessShowInfoList m_unreadList;
    RecentSessShowInfoList m_showInfoList;
    QTimer* m_stateTimer = nullptr;
    QMap<qint64, QString> m_peerSessMap;
    QMap<QString, int> m_userStateMap;
    std::vector<QString> m_noDisturbList;
    std::map<QString, RecentSessShowInfo> m_showInfoMap;
    QMap<QString, QSet<qint64>> m_recallUnreadMap;
    QSet<QPair<QString, qint64>> m_avatarChangeSet;
    qint64 m_myGid = 0;
    int m_totalUnread = 0;
    QString m_curSessId;
    std::map<QString, CMsgInfoList> m_draftMap;
    QMap<QString, QString> m_lastDraftMap;
};
