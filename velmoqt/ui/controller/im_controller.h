#pragma once

// The controller behind the chat window: it opens sessions into the window, pages their history,
// keeps the drafts of the sessions the user leaves, and carries what the user does with messages
// back to the session model. The recent-session list, the contacts and the pickers reach it
// through CApplication::GetIMController. Main thread.

#include "data/msg_info.h"
#include "data/online_doc_btn_info.h"
#include "data/session_info.h"
#include "data/store/session_store_read_records.h"
#include "model/model_meta_types.h"
#include "model/session_header_info.h"
#include "client_utils/err_info.h"
#include "view/im_wnd.h"
#include "view/session_setting_wnd.h"
#include "data/datamgr/session_sync_rules.h"

#include <QMap>
#include <QMutex>
#include <QPixmap>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CIMWnd;
class CFileModel;
class COrgModel;
class CSearchModel;
class CSessionModel;
class CSettingModel;
class CStateModel;
class CLoginModel;
class CTipWnd;
class CSMSWnd;
class CWebView;
class CWebViewContainter;
class CAnnouncementSubController;
class QMenu;
class QTimer;
class CWorkspaceModel;
class AvatarSelectWnd;
class CSessionSettingWnd;
struct ParticipantItemInfo;

class CIMController : public QObject, public std::enable_shared_from_this<CIMController> {
    Q_OBJECT

public:
    // FormatUserName's mode until the enterprise configuration says otherwise.
    static constexpr int kDefaultNameDisplayMode = 2;
    static constexpr int kPresenceIntervalMs = 6000;
    static constexpr int kMaxInputChars = 8000;

    // Result codes of GetInputTextEditMsgList.
    enum InputResult { kInputOk = 0, kInputBlankReply = 1, kInputTooLong = 2, kInputBlocked = 4 };

    // Where the controller finds its window and the main window's services; the application
    // fills them from the main window controller, tests from their own window.
    struct Hooks {
        std::function<CIMWnd*()> imWnd;
        std::function<void()> showMainWnd;
        std::function<void()> showChatsPage;
        std::function<void()> showDefaultPage;
        std::function<QString()> todoUrl;
        // The window whose activity decides read marks and receipts; the main window by default.
        std::function<QWidget*()> mainWnd;
        // Opens the receipt detail window of a message (the detail dialog fills it).
        std::function<void(qint64 msgId, const QString& sessId)> showReceiptDetail;
        // Opens an enterprise application with a parameter (the enterprise-app manager's).
        std::function<void(const QString& appId, const QString& param)> openEntApp;
        // Tells the recent-session list that a session is gone.
        std::function<void(const QString& sessId)> removeRecentSess;
    };

    CIMController();
    ~CIMController() override;
    CIMController(const CIMController&) = delete;
    CIMController& operator=(const CIMController&) = delete;

    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // The models the controller works with; Init() takes the application's.
    struct Models {
        std::shared_ptr<CSessionModel> session;
        std::shared_ptr<CSearchModel> search;
        std::shared_ptr<CFileModel> file;
        std::shared_ptr<COrgModel> org;
        std::shared_ptr<CWorkspaceModel> workspace;
        std::shared_ptr<CSettingModel> setting;
        std::shared_ptr<CStateModel> state;
        std::shared_ptr<CLoginModel> login;
    };
    // One-time wiring; false when some connection could not be made (each one is logged).
    bool Init();
    bool Init(const Models& models);
    [[nodiscard]] int FailedConnections() const { return m_failedConnections; }

    [[nodiscard]] int GetNameDisplayMode() const { return m_nameDisplayMode; }

    // Stores the input of the shown session as its draft, then every draft in the session store.
    void SaveDraft();
    void SetSessDraftList(std::map<QString, CMsgInfoList>&& drafts);
    // The first stored draft message of the session; false when it has none.
    bool GetSessDraft(const QString& sessId, CMsgInfo& out) const;
    // True when the chat window shows that session and is visible.
    [[nodiscard]] bool IsSessShown(const QString& sessId) const;
    [[nodiscard]] QString GetCurSessId() const { return m_curSessId; }
    [[nodiscard]] bool IsSessShowing(const QString& sessId) const { return IsSessShown(sessId); }
    // The main window became active: what the chat window shows counts as read.
    void NotifyIMWndShow();
    // Asks the range again (the recent-session list, once it loaded), as a newer page.
    void UpdateUIMsgInfoList(const QString& sessId, qint64 from, qint64 to);
    [[nodiscard]] CSessionInfo GetCurSessInfo() const { return m_curSessInfo; }

    bool _getCacheSessInfo(const QString& sessId, CSessionInfo& out) const;
    bool _getCacheImShowInfo(const QString& sessId, IMShowInfo& out) const;
    void InsertAtParticipant(const QString& sessId, const ParticipantItemInfo& row, const QString& filterText);

    // The first page of a session into the window.
    void GetLastMsgList(const CSessionInfo& sessInfo, bool keepList, bool scrollToBottom, const QString& reqId);
    void OpenSessById(const QString& sessId);
    void OpenSessByAccount(const QString& account);
    // Shows the message {"sessionId", "msgId"}, opening its session when needed.
    void LocateMsg(const QString& json);

    // The input as outgoing messages; draftMode 1 keeps long input and shows nothing.
    int GetInputTextEditMsgList(std::vector<CMsgInfo>& out, int draftMode);

    // The peer checks of the send road.
    [[nodiscard]] int GetMemberRole(const QString& sessId, qint64 gid) const;
    [[nodiscard]] bool _isOnline() const { return m_myStateOnline; }
    [[nodiscard]] bool _isDeletedMember(const QString& sessId, qint64 gid) const;
    [[nodiscard]] bool _isMuteSess(const QString& sessId) const;

    [[nodiscard]] std::map<QString, CMsgInfoList> DraftMap() const { return m_sessDraftMap; }
    [[nodiscard]] qint64 SessNewestMsgId(const QString& sessId) const;
    // The message a jump still waits for in the session; 0 when none.
    [[nodiscard]] qint64 PendingJump(const QString& sessId) const { return m_locateMsgIds.value(sessId); }
    [[nodiscard]] bool IsLogin() const { return m_isLogin; }
    // Shakes the main window through the chat window.
    void ShakeWnd();
    // Ends the relay clients and desktop servers this client started.
    void StopRemoteDesktopHelpers();

    // The drafts file as the session store keeps it.
    static QJsonObject DraftsToJson(const std::map<QString, CMsgInfoList>& drafts);
    // The first page of a session: {from, to}; false when the session has nothing to load.
    static bool FirstPageRange(const CSessionInfo& sess, double& from, double& to);
    static bool IsAtMeMsg(const CMsgInfo& msg, qint64 lastReadMsgId, qint64 myGid);
    // A poke: a kind-21 message with an operation segment of kind 1.
    static bool IsShakeMsg(const CMsgInfo& msg);
    // A poke's summary, when it has none, from its content's first "zh-cn" text.
    static void FillOptNoticeText(CMsgInfo& msg);
    // The older page below the oldest shown id; false when there is nothing to ask.
    static bool OlderPageRange(const CSessionInfo& sess, double oldestId, double& from, double& to);
    static void NewerPageRange(double newestId, double& from, double& to);
    // The delegate's load-more key of an anchor id: "s1-120.3" for 120.000003.
    static QString LoadMoreAnchor(const QString& sessId, double msgId);
    static bool IsFractionalId(double msgId);

public slots:
    // Opens, or creates, the one-to-one session with that user.
    void _onSendMsg(qint64 gid);

    void _onOpenSessDone(QString reqId, CSessionInfo sessInfo, IMShowInfo imShowInfo, CUserInfoList userInfoList);
    void _onCreateSingleSessDone(QString reqId, CSessionInfo sessInfo, IMShowInfo imShowInfo, CUserInfo userInfo,
                                 bool isFromForward);
    void _onCreateMultipleSessDone(QString reqId, CSessionInfo sessInfo, IMShowInfo imShowInfo,
                                   CUserInfoList userInfoList, bool isFromForward);
    void _onCreateAppSessionDone(CSessionInfo sessInfo, IMShowInfo imShowInfo, bool isFromForward);
    void _onDestoryGroupSessEvent(QString sessId);
    void _onChangeMsgIdToFloatSucc(CSessionInfo session);
    void _onLoginDone(qint64 gid);
    void _onDisconnect();

    void _onNewMessage(QString sessionId, CMsgInfoList msgList);
    void _onSessionChanged(CSessionInfo sessInfo);
    void _onRecvSessChangedSucc(CSessionInfo sessInfo, IMShowInfo showInfo, CUserInfoList users);
    void _onUIOutputRichEditScrollChanged(QString sessId);
    void _onUIReLoadUnreadMsgListAtBottom(QString sessId, qint64 unreadFromMsgId, qint64 unreadToMsgId,
                                          qint64 refMsgId);
    void _onUpdateReceiptStatus(CMsgInfoList msgList);
    void _onReceiptDetailBtnClicked(CMsgInfo msgInfo);
    void _onUpdateSpecialMsgHasReadDone(QString reqId, QString sessId, qint64 msgId);
    void _onSetMyStateRsqDone(int32_t myState);

    // History pages.
    void _onLoadMoreMsgListAtTop(QString sessId, double msgId, int fromType);
    void _onLoadMoreMsgAtBottom(QString sessId, double msgId, int fromType);
    void _onGetSessHistoryMsgInfoListDone(QString sessId, CMsgInfoList msgList, int fromType);
    void _onIMWndShow(QString sessId);

    void _onGetSentiveWordsSuccess(SentiveWordsInfo sentiveWords);
    void _onInputRicheditFontChanged(RichEditFont font);
    void _onGetOnlineDocBtnInfoListSucc(qint64 version, OnlineDocBtnInfoList list, int32_t docSendMode,
                                        QString previewUrl);
    void _onSetScreenShotKeySequenceSucc();
    void _onEntNameChanged(QString name) { m_entName = name; }

    // The send road and the later controller parts; declared here, filled by their issues.
    void _onUISendBtnClicked(QString sessionId);
    // Stores the message as unsent where needed and hands it to the session model.
    void _sendMsgInfo(CMsgInfo msg);
    void _onSendMsgSucc(QString reqId, CMsgInfo msgInfo);
    void _onSendMsgFail(QString reqId, CMsgInfo msgInfo, int32_t errCode);
    void _onUploadFailed(const CMsgInfo& msg);
    void _onUiResendMsg(CMsgInfo msg);
    void _onUiDeleteFailedMsg(CMsgInfo msg);
    void _onUIShakeWndBtnClick(QString sessId);
    void _onUiCaptureDone(QString reqId, int32_t resultType, QString imagePath, qlonglong timeMs);
    void _onGetBackDefaultDialog();

    // The slots of the later parts of the controller (sending, failures and files, menus, recall and
    // replies, records, group settings and members, links and apps): wired now, logged no-ops
    // until their issues fill them (im_controller_later.cpp).
    void _onGetSingleSessStateDone(QString sessId, zr_gen::UserStateList states);
    void _onGetSessMemberStateSortDone(CSessionInfo session, IMShowInfo showInfo, CUserInfoList users);
    void _onUpdateSessMemberFail(QString sessId, QString errTip);
    void _onUpdateSessInfoDone(QString reqId, CSessionInfo sessInfo);
    void _onGetRevokeEvent(EventInfo event, RevokeMsgShowInfo revokeMsgShowInfo);
    void _onRevokeMsgDone(QString sessId, qint64 msgId, RevokeMsgShowInfo revokeMsgShowInfo);
    void _onRevokeMsgFailDone(QString sessId, QString tipShow);
    void _onPrepareRecordMsgListDone(QString recordTitle, CMsgInfoList recordMsgList, QString sessMsgId);
    void _onDeleteMsgDone(QString sessId, CSessionInfo sessInfo, std::vector<qreal> msgIdList);
    void _onGetNextImageInOneSessDone(QString sessId, QString filePath, qint64 msgId);
    void _onGetPreImageInOneSessDone(QString sessId, QString filePath, qint64 msgId);
    void _onGetNextImageInOneSessFail(QString sessId);
    void _onGetPreImageInOneSessFail(QString sessId);
    void _onGetAnnouncementUpdate(QString sessId);
    void _onGetAnnouncementModifiersUpdate(QString sessId);
    void _onSessMuteStateUpdate(QString sessId, qint64 version);
    void _onSessMuteUpdateFailed(QString sessId, ErrInfo errInfo);
    void _onUpdateAdminRsp(QString sessId, bool isSucc, ErrInfo errInfo);
    void _onGetRemoteAssistanceOnOff(bool error);
    void _onUIInputTextEditEnterAt(QString sessId, QPoint pt);
    void _onEnterAtInTextEdit();
    void _onUiGroupFilesBtnClicked(QString sessId);
    void _onUiCaptureBtnClicked(QString sessId, QString program, QStringList arguments, QString responsePath);
    void _onUIOpenVoteWnd(QString sessId, int voteType);
    void _onInsertFileObject(QString fileName, bool isLargeImg);
    void _onUIHistoryMsgShow(QString sessId);
    void _onAvatarMenuShow(QString sessId, int64_t gid);
    void _onParticipantMenuRequest(QModelIndex index);
    void _onSessParticipantTextChange(QString sessId);
    void _onUIInviteBtnClick(CSessionInfo sessInfo);
    void _onUIModifyMultiShowTitle(QString sessId, QString curShowTitle);
    void _onAtBtnClicked(int64_t gid);
    void _onParticipantClicked(int gid, QPoint pos);
    void _onUIOpenSessionSettingWnd(QString sessId);
    void _onForwardMsgList(QString sessId, CMsgInfoList msgList, bool isCombine);
    void _onDeleteLocalMsgList(QString sessId, std::vector<qreal> msgIds, std::vector<QString> reqIds);
    void _onCurrentMultiSelectMenuItem(CustomMenuInfo menuItem, CMsgInfoList msgList);
    void _onTopButtonMenuItem(CustomMenuInfo menuItem, QString sessId);
    void _onShowGroupAnnouncementDetail(GroupAnnouncementInfo info, bool isEdit, bool isToEdit);
    void _onUIReceiptBtnClick(QString sessId);
    void _onUISetSendBtnType(int hotKey);
    void _onUIAppMenuClick(QString sessId, AppMenuInfo menuInfo);
    void _onUserImgClicked(int64_t gid, QPoint pos);
    void _onPasteRemoteDesktopMimeData(QString json);
    void _onDownloadBtnClicked(CMsgInfo& msg);
    void _menuOpenNetDiskLink(CMsgInfo msg);
    void _onOpenOnlineDocLink(CMsgInfo msg);
    void _onOnlineDocMsgFirstBtnClicked(CMsgInfo msg);
    void _onOnlineDocMsgSecondBtnClicked(CMsgInfo msg);
    void _onOnlineDocMsgThirdBtnClicked(CMsgInfo msg);
    void _onCancelBtnClicked(CMsgInfo& msg, QString reqId, bool isSending);
    void _onSaveAsBtnClicked(CMsgInfo& msg, QString path);
    void _onReEditMsg(CMsgInfo msg);
    void _onUiVoteWidgetClick(CMsgInfo msg);
    void _onRevokeSessionMsg(CMsgInfo msg);
    void _onRelpyMsgClicked(CMsgInfo msg);
    void _onOpenShareDrivePath(QString url);
    void _onUIReDownloadFile(CMsgInfo msg);
    void _onUiAutoDownloadFile(CMsgInfo msg);
    void _onPrepareRecordMsgList(CMsgInfo msg);
    void _onUiShowMsgContextMenu(CMsgInfo msg, int contextMenuType, QWidget* msgWidget, QPoint pos);
    void _onUiShowMsgFileWidgetContextMenu(CMsgInfo msg, int fileState, QWidget* msgWidget);
    void _onUiShowMsgRdpWidgetContextMenu(CMsgInfo msg, int fileState);
    void _onUiShowAppLinkWidgetContextMenu(CMsgInfo msg, QWidget* msgWidget);
    void _onUIMsgLinkSingleSignOn(int32_t mode, QString url, int32_t application);
    void _onUIJumpToAppExtLinkUrl(QString sessId, QString appLinkOrUrl);
    void _onUiJumpToMpNewsLinkUrl(QString sessId, QString appLinkOrUrl);
    void _onUIExlinkClick(QString sessId, QString params);
    void _onUIJumpToEntMailUrl(QString sessId);
    void _onReplyMsg(CMsgInfo msg);

signals:
    void onSessSelectedChanged(const CSessionInfo& session);
    void onShowDraftIfNeed(const QString& sessId, const QString& draftStr, bool isFirst);
    void onOpenSystemMessageWnd();
    void onOpenBroadcastMessageWnd();
    void onSendJsonToWebPage(QJsonObject json);
    void onUpdateFileState(qlonglong msgId, qlonglong state);
    void onShowAddTodoSuccToast();

protected:
    CIMWnd* _imWnd();
    QWidget* _mainWnd() const;
    void _check(bool connected, const char* what);
    void _connectModelsToCtrl();
    void _connectIMWndToCtrl(CIMWnd* wnd);
    void _connectRemoteDesktop(CIMWnd* wnd);
    void _connectFileModel();
    // The sharing side: the remote-assistance program with the signalling server's arguments.
    void _startRemoteAssistance(const QStringList& arguments, const QStringList& secretArguments);

    void _openIMWnd(const QString& reqId, const CSessionInfo& sessInfo, const IMShowInfo& imShowInfo,
                    const CUserInfoList& users);
    // Keeps the leaving session's input, then empties the window for the next one.
    void _leaveShownSession();
    void _createSingleSessIMWnd(const CSessionInfo& sessInfo, const IMShowInfo& imShowInfo);
    void _createMultiSessIMWnd(const CSessionInfo& sessInfo, const IMShowInfo& imShowInfo,
                               const CUserInfoList& users);
    void _createAppSessIMWnd(const CSessionInfo& sessInfo, const IMShowInfo& imShowInfo);
    void _onFirstPage(const CSessionInfo& sess, bool keepList, bool scrollToBottom, const QString& reqId,
                      CMsgInfoList list);
    void _tryPendingJump(const QString& reqId);
    void _askPage(const QString& reqId, const QString& sessId, double from, double to, int fromType);
    void _cacheInputDraft();
    void _updateReceiptMsgIds(const QString& sessId, const CMsgInfoList& msgs);
    void _checkAndUpdateReceiptMsgStatus(const QString& sessId);
    bool _isSessWndVisible(const QString& sessId) const;
    bool _isMainWndActive() const;
    void _showTipWnd(const QString& text, const QString& iconPath, int durationMs, int height);
    void _showTopTipWnd(const QString& text, const QString& iconPath, int durationMs);
    void _hideWaitingTip();
    CTipWnd* _newTip(const char* styleSheet, int margin, const QString& iconPath);
    // Shows the tip; duration 0 keeps it as the waiting tip until someone ends the wait.
    void _keepTip(CTipWnd* tip, int durationMs);

    Hooks m_hooks;
    QPointer<CIMWnd> m_imWnd;
    QPointer<CTipWnd> m_tipWnd;
    bool m_isLogin = false;
    bool m_initDone = false;
    bool m_draftsLoaded = false;
    bool m_myStateOnline = true;
    int m_failedConnections = 0;
    int m_sendKeyMode = 0;
    QString m_curSessId;
    std::shared_ptr<CSessionModel> m_sessionModel;
    std::shared_ptr<CSearchModel> m_searchModel;
    std::shared_ptr<CFileModel> m_fileModel;
    std::shared_ptr<COrgModel> m_orgModel;
    std::shared_ptr<CSettingModel> m_settingModel;
    std::shared_ptr<CWorkspaceModel> m_workspaceModel;
    CMsgInfoList m_forwardMsgList;
    // The last file list sent to the history page.
    CMsgInfoList m_fileHistoryMsgList;
    std::map<QString, CSessionInfo> m_sessInfoCache;
    std::map<qint64, CUserInfo> m_userInfoCache;
    std::map<QString, QString> m_reqSessIdMap;
    std::map<QString, CMsgInfo> m_reqMsgMap;
    std::map<QString, IMShowInfo> m_imShowInfoCache;
    std::map<QString, qint64> m_sessNewestMsgId;
    std::map<QString, CMsgInfoList> m_sessDraftMap;
    QMap<QString, qint64> m_announceModifiersTime;
    QMap<QString, qint64> m_locateMsgIds;
    qint64 m_myGid = 0;
    QTimer* m_userStateTimer = nullptr;
    qint64 m_reloadMarker = 0;
    QMap<QString, QVector<qint64>> m_receiptSessMap;
    QSet<QString> m_historyReqIds;
    SentiveWordsInfo m_sensitiveWords;
    int m_revokeTimeLimit = 120;
    bool m_adminCanRevoke = false;
    CMsgInfoList m_waitSendMsgList;
    CMsgInfoList m_waitForwardMsgList;
    int m_docSendMode = 1;
    QString m_docPreviewUrl;
    OnlineDocBtnInfoList m_onlineDocBtnList;
    QString m_entName;
    QString m_todoUrl;
    int m_nameDisplayMode = kDefaultNameDisplayMode;
    CSessionInfo m_curSessInfo;

    // --- Group settings and administration (im_controller_group.cpp)
public:
    // A copy of the cached session; a missing one is inserted empty.
    CSessionInfo GetCacheSessInfo(const QString& sessId);
    // The rows of the dialog's exempt (0) or editor (1) list, ascending gids, deleted users left out.
    SessSettingUserRows _getAllowListUserItems(const QString& sessId, E_SESS_ALLOWLIST_TYPE type);
    // A session's announcement editors: cached, and shown in the window and an open dialog.
    void HandleIMWndGetAnnouncementModifiers(bool ok, const QString& sessId, const std::set<qint64>& gids);
    [[nodiscard]] CSessionSettingWnd* SessionSettingWnd() const { return m_sessSettingWnd; }
    [[nodiscard]] AvatarSelectWnd* GroupAvatarSelectWnd() const;
    [[nodiscard]] SessMuteInfo CachedMuteInfo(const QString& sessId) const { return m_sessMuteMap.value(sessId); }
    // Whether the own user may type in a group with that mute record.
    static bool MuteBlocksInput(bool cached, int role, const SessMuteInfo& mute, qint64 myGid);

public slots:
    void _onUiSaveSetting(QString sessId);
    void _onUiCloseWnd(QString sessId);
    void _onUIGroupSettingQuit(QString sessId);
    void _onUIGroupDismiss(QString sessId);
    void _onUIGroupBeingManager(QString sessId);
    void _onUiSessSettingAllowUserListSelect(QString sessId, std::set<qint64> gidsList, E_SESS_ALLOWLIST_TYPE type);
    void _onUiChangeGroupAvatar();
    void _onUiUpdateGroupAvatar(QPixmap avatar);
    void _onUploadGroupAvatarDone(QString avatarId);
    void _onUploadGroupAvatarFail(int32_t errType);
    void _onAvatarSelectWndClose();

protected:
    void _connectSessionSettingWnd(CSessionSettingWnd* wnd);
    void _handleSessMuteInfo(bool ok, const SessMuteInfo& info);
    // The mute-read and mute-save completions.
    void _onGetSessMuteDone(bool ok, const SessMuteInfo& info);
    void _onSetSessMuteDone(const QString& sessId, const SessMuteInfo& info, qint64 version);
    void _askSessMute(const QString& sessId);
    void _updateGroupSettingWndCombo(CSessionSettingWnd* wnd, const QString& sessId, qint64 ownerGid, bool listAll);
    void _updateGroupSettingWndMute(CSessionSettingWnd* wnd, const QString& sessId, bool editable);
    void _clearGroupAvatars(const QString& newFilePath);
    SessSettingUserRow _allowListUserRow(qint64 gid);
    QString _groupAvatarPath(bool refresh) const;
    // Closes the settings dialog of a session that is gone (dismissed, left).
    void _closeSessionSettingWnd(const QString& sessId);

    QMap<QString, SessMuteInfo> m_sessMuteMap;
    std::map<QString, std::set<qint64>> m_announceModifiers;
    QPointer<CSessionSettingWnd> m_sessSettingWnd;
    QPointer<AvatarSelectWnd> m_avatarSelectWnd;
    // Set while the dialog's own save or close ends it, so that exec's return leaves it alone.
    QMutex m_settingWndMutex;

    // --- Members and presence (im_controller_members.cpp)
public:
    enum class MemberMenuEntry { Chat, CopyAccount, At, SetAdmin, CancelAdmin, Remove };
    // What decides a member menu: the avatar menu (rowMenu false) or a member row's.
    struct MemberMenuAsk {
        bool rowMenu = false;
        qint64 gid = 0;
        qint64 myGid = 0;
        bool rca = false;
        int myRole = 0;
        int memberRole = 0;
        // The window's flags (row menu): the user owns the group, the owner is still a member.
        bool isOwner = false;
        bool ownerInSession = false;
        int right = 0;
    };
    static std::vector<MemberMenuEntry> MemberMenuEntries(const MemberMenuAsk& ask);
    // Where each row goes in a block from start: owner first, administrators next, the rest appended (-1).
    static std::vector<int> ParticipantInsertIndexes(const std::vector<int>& roles, int start);
    enum class InviteStep { Nothing, CreateGroup, CreateRcaGroup, AddMembers };
    static InviteStep InvitePlan(int sessType, bool withAgent);
    // Tests see the built menu here instead of its exec.
    void SetMemberMenuHook(std::function<void(QMenu&)> hook) { m_memberMenuHook = std::move(hook); }
    void _inviteMembers(const QString& sessId, int sessType, const std::vector<qint64>& allGids,
                        const std::vector<qint64>& newGids, bool isManager, bool withAgent);
    void _resetMultiPaticipantList(const QString& sessId);

public slots:
    void _onGetUserStateTimer();

protected:
    void _updateMultiPaticipantList(const QString& sessId);
    void _insertParticipantItems(const QString& sessId, int startIndex, const std::vector<IMShowMemberRow>& rows);
    void _fillParticipantList(const QString& sessId, const CSessionInfo& sessInfo, const IMShowInfo& showInfo);
    void _showMemberMenu(const MemberMenuAsk& ask, const QString& sessId, const QString& name);
    void _withUserName(qint64 gid, std::function<void(const QString&)> then);

    std::map<QString, zr_gen::UserStateList> m_userStateCache;
    std::function<void(QMenu&)> m_memberMenuHook;

    // --- Group announcements (im_controller_announce.cpp)
public:
    static bool MayEditAnnouncement(int role, const std::set<qint64>& editors, qint64 myGid);
    // The message that posts an announcement to the whole group (a mention of gid 1).
    static CMsgInfo AnnouncementMsg(const GroupAnnouncementInfo& info, int sessType, qint64 myGid, qint64 nowMs);
    // Shows a read or saved announcement; sendMsg posts it into the shown group.
    void HandleSetAnnouncement(bool ok, const GroupAnnouncementInfo& info, bool sendMsg);

protected:
    void _handleIMWndGetAnnouncement(bool ok, const GroupAnnouncementInfo& info);
    void _handleIMWndGetAnnouncementModifiers(bool ok, const QString& sessId, const std::set<qint64>& gids);
    // The session is cached and a group; logs why not.
    bool _shownGroup(const QString& sessId);

    std::shared_ptr<CAnnouncementSubController> m_announcementSub;

    // --- Application sessions, links and polls (im_controller_app.cpp)
public:
    enum class LinkRoute { Browser, AskFirst };
    // http, https and mailto open at once; everything else is asked about first.
    static LinkRoute RouteOfLink(const QString& link);
    // The poll page of a message's last poll (a voteId query item), else the URL unchanged.
    static QString VoteUrl(const QString& url, const CMsgInfo* msg);
    // The token (and account) only into an address that may carry it; other addresses unchanged.
    static QString TokenUrl(const QString& url, const QString& token, const QString& account, bool withAccount,
                            bool mayCarry);
    using CustomMenuOpt = std::function<void(const CustomMenuInfo& item, const QString& sessId)>;
    // Runs a custom top-button menu operation (the custom-menu operation controller's).
    void SetCustomMenuOpt(CustomMenuOpt opt) { m_customMenuOpt = std::move(opt); }
    [[nodiscard]] CustomMenuInfoList MsgMenuCfg() const { return m_msgMenuCfg; }
    [[nodiscard]] CWebViewContainter* VoteWnd() const;

public slots:
    void _onGetAppMenuInfoListDone(QString sessId, AppMenuInfoList menuList);
    void _onGetCustomMenuInfoListDone(QString menuType, qint64 version, CustomMenuInfoList list);
    void _onGetAppSessLinkPicUrlDone(QString reqId, QString linkUrl);
    void _onGetChatExtVoteDone(QString reqId, QString url);

protected:
    void _connectAppSide();
    void _openWithToken(const QString& url, bool withAccount, std::function<void(const QString&)> open);
    CWebViewContainter* _ensureVoteWnd();

    CustomMenuOpt m_customMenuOpt;
    CustomMenuInfoList m_msgMenuCfg;
    std::map<QString, CMsgInfo> m_voteMsgs;
    QPointer<CWebViewContainter> m_voteWnd;

    // --- SMS (im_controller_sms.cpp)
public:
    // One SMS record for the records page: the stored object with its send time, text and id.
    static QJsonObject SmsRecord(const CMsgInfo& msg);
    [[nodiscard]] CSMSWnd* SmsWnd() const;
    [[nodiscard]] CWebView* SmsRecordsView() const;

public slots:
    void _onOpenSendSMSWnd(QString reqId, CSessionInfo sessInfo, CUserInfoList userInfoList);
    void _onShowSMSHistroy(CMsgInfoList msgList, bool isTopShow = true);

protected:
    void _connectSmsSide();
    bool _smsPermission() const;
    QVector<CUserInfo> _pickSmsRecipients(const CSessionInfo& session);
    void _showSmsRecords(const QJsonObject& payload, bool isTopShow);

    QPointer<CSMSWnd> m_smsWnd;
    QPointer<CWebView> m_smsRecordsView;
};
