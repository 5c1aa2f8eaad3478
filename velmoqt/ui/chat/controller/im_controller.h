#pragma once

// The chat controller's folder (ui/chat/controller/): the controller by subject
// (im_controller_<subject>.cpp) and the message menu.

// The controller behind the chat window: it opens sessions into the window, pages their history,
// keeps the drafts of the sessions the user leaves, and carries what the user does with messages
// back to the session model. The recent-session list, the contacts and the pickers reach it
// through CApplication::GetIMController. Main thread.

#include "data/msg_info.h"
#include "data/online_doc_btn_info.h"
#include "data/session_info.h"
#include "data/store/org_store_records.h"
#include "data/store/session_store_read_records.h"
#include "model/model_meta_types.h"
#include "model/session_header_info.h"
#include "client_utils/err_info.h"
#include "ui/chat/im_wnd.h"
#include "im_msg_menu.h"
#include "ui/chat/widgets/session_setting_wnd.h"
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
#include <QUrl>
#include <QVector>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class HookReport;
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
class COrgSelectUserController;
class QMenu;
class QTimer;
class QMenu;
class CWebView;
class CMsgListRecordWnd;
class CWorkspaceModel;
class AvatarSelectWnd;
class CSessionSettingWnd;
struct ParticipantItemInfo;
class WebWndController;

class CIMController : public QObject, public std::enable_shared_from_this<CIMController> {
    Q_OBJECT

public:
    // FormatUserName's mode until the enterprise configuration says otherwise.
    static constexpr int kDefaultNameDisplayMode = 2;
    static constexpr int kPresenceIntervalMs = 6000;
    static constexpr int kMaxInputChars = 8000;
    // The reload marker of the newest page asked for because rows were typed at an older one.
    static constexpr qint64 kWaitSendMarker = -1;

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
        // Opens a group's announcement window (editable, the announcement, open for editing,
        // deletable); the announcement windows' controller fills it.
        std::function<void(bool editable, const GroupAnnouncementInfo& info, bool toEdit, bool deletable)>
            showAnnouncementDetail;
    };

    CIMController();
    ~CIMController() override;
    CIMController(const CIMController&) = delete;
    CIMController& operator=(const CIMController&) = delete;

    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // The hooks the program must set, and whether they are (its wiring check).
    void ReportHooks(HookReport& report) const;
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
    // Shown and in sight: its window is not minimised (Qt keeps the children of a minimised window
    // visible, and the window manager may leave it active for a while).
    [[nodiscard]] bool IsSessInSight(const QString& sessId) const;
    [[nodiscard]] QString GetCurSessId() const { return m_curSessId; }
    [[nodiscard]] bool IsSessShowing(const QString& sessId) const { return IsSessShown(sessId); }
    // The main window became active: what the chat window shows counts as read.
    void NotifyIMWndShow();
    // Asks the range again (the recent-session list, once it loaded), as a newer page.
    void UpdateUIMsgInfoList(const QString& sessId, qint64 from, qint64 to);
    [[nodiscard]] CSessionInfo GetCurSessInfo() const { return m_curSessInfo; }
    // The to-do page's address, taken from the main window as each session opens ("Add to-do").
    [[nodiscard]] QString GetTodoUrl() const { return m_todoUrl; }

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
    [[nodiscard]] bool _isDeletedMember(const QString& sessId, int sessType) const;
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
    // Where the unread divider goes in a page (the index to insert it at), or -1 for none: right
    // after the last read message on the page, and only when one is there and the page reaches the
    // read position (a page of unread messages only, or of older ones only, has none). One's own
    // messages (sender myGid) are read whatever the read position says. A page read to its end gets
    // one there only with evenWhenAllRead (the record window); the chat's would mark nothing, and
    // the user's next messages would stand below it.
    static int UnreadDividerPlace(const CMsgInfoList& page, qint64 lastReadMsgId, qint64 myGid,
                                  bool evenWhenAllRead = false);
    // The session type of an application's messages (and the file assistant's window).
    static constexpr int32_t kAppSessionType = 6;
    // Whose messages the divider takes for read: one's own, except in an app's session, where the
    // server writes the app's messages under the user's own id and they are unread like any other.
    static qint64 DividerReader(const CSessionInfo& sess, qint64 myGid)
    {
        return sess.type == kAppSessionType ? 0 : myGid;
    }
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
    void _showNewerMsgs(const QString& sessId, CMsgInfoList msgs, bool pushed);
    void _markShownRead(const QString& sessId, const CMsgInfo& newest);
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
    void _onSendMsgSucc(QString reqId, CMsgInfo msgInfo);
    // errCode 0: a failure of this client's own (upload refused or cancelled), shown on the row
    // only; any other code is the send's answer, which the user is also told of.
    void _onSendMsgFail(QString reqId, CMsgInfo msgInfo, int32_t errCode, QString errText = QString());
    void _onUploadFailed(const CMsgInfo& msg);
    void _onUiResendMsg(CMsgInfo msg);
    void _onUiDeleteFailedMsg(CMsgInfo msg);
    void _onUIShakeWndBtnClick(QString sessId);
    void _onUiCaptureDone(QString reqId, int32_t resultType, QString imagePath, qlonglong timeMs);
    void _onGetBackDefaultDialog();

    // Sending, failures and files, menus, recall and replies, records, group settings and members,
    // links and apps.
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
    void _onImagesAroundInOneSess(QString sessId, qint64 msgId, bool before, bool after);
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
    // The window's member actions: 0 starts a chat with the member, 1 mentions them.
    void _onParticipantMenuClicked(int64_t gid, QString sessId, qlonglong actType);
    void _onSessParticipantTextChange(QString sessId);
    void _onUIInviteBtnClick(CSessionInfo sessInfo);
    void _onUIModifyMultiShowTitle(QString sessId, QString curShowTitle);
    void _onAtBtnClicked(int64_t gid);
    void _onParticipantClicked(int64_t gid, QPoint pos);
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

    // --- sending, uploads and failures (im_controller_send.cpp)
public:
    // How long an upload may report no progress before its row ends failed.
    static constexpr int kUploadStallMs = 120000;
    void SetUploadStallMs(int ms) { m_uploadStallMs = ms; }
    // The receipt list: whole session keys, each followed by ";".
    static bool ReceiptListHas(const QString& list, const QString& sessId);
    static QString ReceiptListWith(const QString& list, const QString& sessId, bool on);
    // "\n" runs around the first picture of a text that is more than that picture.
    static void AddPictureLineBreaks(CMsgInfo& msg);
    // A document file as an online document (kind 30) owned by the user.
    static void MakeOnlineDocMsg(CMsgInfo& msg, const QString& ownerName, qint64 ownerGid);
    // The capture requests still waiting for their answer.
    [[nodiscard]] int PendingCaptureCount() const { return static_cast<int>(m_captureReqMap.size()); }
public slots:
    void _onSendFile(QString sessionId, QString filePath);
protected:
    // Into the outbox, in order: each message is stored as unsent, shown as sending, and its road
    // (the send, or the upload first) starts; the list is consumed. taken, when given, gets each
    // message as shown.
    void _sendInputTextEditMsgInfo(std::vector<CMsgInfo>& msgList, int sessType, CMsgInfoList* taken = nullptr);
    void _sendMsgInfo(const CMsgInfo& msg);
    void _addUploadingMsg(CMsgInfo& msg);
    // Uploads the stored message, then sends it; a rejection, or no progress for the stall time,
    // ends the row failed. deleteZip: the uploaded file is a folder's temporary zip.
    void _uploadAndSend(const CMsgInfo& msg, bool deleteZip);
    void _zipAndSend(const CMsgInfo& msg);
    void _onUploadRejected(CMsgInfo msg);
    void _copyPictureIntoImageDir(CMsgInfo& msg);
    // The parent id of a row written now in the session.
    qint64 _parentMsgIdOf(const QString& sessId);
    qint64 _nextLocalSendTime();
    void _insertOwnRow(const CMsgInfo& msg);
    // The rows sent while the chat showed an older page, placed after the newest page now shown
    // (placed false: only forgotten, the session's pages read them from the store).
    void _placeParked(const QString& sessId, bool placed);
    // A parked row takes its send's answer, so that it is placed as it stands now.
    void _updateParked(const QString& reqId, const CMsgInfo& msg);
    // The product name put into a translated text whose translation has a place for it.
    static QString _brandText(const QString& translated, int variant);
    // Stores the unsent copy once per request id: the store keeps every copy it is given.
    void _storeUnsent(const CMsgInfo& msg, qint64 parentMsgId);
    // --- end of sending

    // --- files of messages (im_controller_file.cpp)
public:
    enum TransLimitResult { kTransOk = 0, kTransZeroSize = 1, kTransNoLimit = 2, kTransTooLarge = 3 };
    static TransLimitResult CheckTransLimit(qint64 size, bool hasLimit, qint64 limit);
    bool GetUploadFileSizeLimit(qint64* out) const;
    // A name from a sender or the server as a plain file name of its own: no folders, "..",
    // control characters; a generated name when nothing is left.
    static QString SafeFileName(const QString& name);
    // dir + "/" + the safe name, made unique when taken; always inside dir.
    static QString SafeTargetPath(const QString& dir, const QString& name);
    // Copies src over dst through a temporary file: dst stays as it was when the copy fails, and
    // a destination that is the source itself is refused.
    static bool CopyFileOver(const QString& src, const QString& dst);
    // Files that run code when opened (programs, scripts, desktop entries).
    static bool IsRunnableFile(const QString& path);
    // Where the enterprise limit comes from (the settings store unless set).
    // own: the enterprise configuration when empty; tests set theirs
    void SetUploadLimitSource(std::function<bool(qint64&)> source) { m_uploadLimitSource = std::move(source); }
    // Asked before a received runnable file opens; true opens it (a question box unless set).
    // own: a question box when empty; tests answer it
    void SetOpenRunnableAsk(std::function<bool(const QString&)> ask) { m_openRunnableAsk = std::move(ask); }
    // The save-as destination dialog (the file dialog unless set).
    // own: the client's file dialog when empty; tests answer it
    void SetSaveAsDialog(std::function<QString(const QString& dir, const QString& name)> dialog)
    {
        m_saveAsDialog = std::move(dialog);
    }
    // The web windows' controller that opens the save-to-net-disk page (the application's unless set).
    // own: the application's controller when empty
    void SetWebWndControllerSource(std::function<std::shared_ptr<WebWndController>()> source)
    {
        m_webWndSource = std::move(source);
    }
public slots:
    void _onFileChanged(QString sessId, qint64 msgId, qint64 forwardSubMsgId, QString fileId, QString filePath,
                        int state, QString reqId);
    void _onSvrForbiddenDownload(QString sessId, qint64 msgId, qint64 forwardSubMsgId, QString fileId,
                                 QString filePath, int state, QString reqId, qint64 fileSize);
    void _onDownloadImgNotExist(QString sessId);
    void _onDownloadVideoNotExist(QString sessId);
    void _checkFileOpeningError(int32_t fileState);
    void _onCancelFolderOperation(CMsgInfo& msg, int state);
    void _menuCopyFile(CMsgInfo msg);
    void _menuOpenFile(CMsgInfo msg);
    void _menuOpenFileFolder(CMsgInfo msg);
    void _menuSaveAsFile(CMsgInfo msg);
    void _menuSaveAsImg(CMsgInfo msg);
    void _menuSaveAsNetDiskLink(CMsgInfo msg);
protected:
    bool _checkTransLimit(qint64 size, bool showWarn = true);
    void _connectFileSignals();
    QString _askSaveAsTarget(const QString& dir, const QString& name, const QString& filter);
    // --- end of files

    // --- recall, reply and poke (im_controller_revoke.cpp, im_controller_poke.cpp)
public:
    // The refusal of a recall, empty when allowed: ageSec above limitSec and not exempt.
    static QString RecallRefusalText(qint64 ageSec, int limitSec, bool exempt);
    // A poke may reach the peer: absent from the answer, or in state 1, 7, 9 or 10.
    static bool PokePeerReachable(const std::vector<zr_gen::UserState>& states, qint64 peer);
    static constexpr qint64 kPokeIntervalMs = 6000;
    static bool PokeTooSoon(const std::map<QString, qint64>& lastPokes, const QString& sessId, qint64 nowMs);
    // The operation content of a poke from own to peer.
    static QString BuildPokeContent(qint64 ownGid, const QString& ownName, const QString& peerName);
    static bool _isShakeMsg(const CMsgInfoList& msgs);
    // own: the wall clock when empty; tests set their own
    void SetClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    // The user card beside a point (the card controller's, filled by the application).
    void SetUserCardHook(std::function<void(qint64 gid, QPoint pos)> hook) { m_showUserCard = std::move(hook); }
    // The presence answer of a poke (the state model unless set).
    // own: the presence model when empty; tests answer it
    void SetPresenceSource(std::function<void(const std::set<qint64>&,
                                              std::function<void(bool, std::vector<zr_gen::UserState>)>)> source)
    {
        m_presenceSource = std::move(source);
    }
    [[nodiscard]] qint64 LastPokeTime(const QString& sessId) const
    {
        const auto it = m_lastPokeTimeMap.find(sessId);
        return it == m_lastPokeTimeMap.end() ? 0 : it->second;
    }
protected:
    qint64 _now() const;
    void _pokeAnswered(const QString& sessId, qint64 peer, const std::vector<zr_gen::UserState>& states);
    void _mentionInInput(qint64 gid, const QString& fallbackName);
    // --- end of recall, reply and poke

    // --- message menus and their actions (im_controller_menu.cpp)
public:
    // The enterprise-app custom menus and the file actions live with other controllers.
    struct MenuHooks {
        // Title of the custom-menu window whose task has not finished; empty when none.
        std::function<QString()> busyCustomMenuTitle;
        // Shows the centred tip on that window.
        std::function<void(const QString& text)> tipOnBusyCustomMenuWnd;
        // Opens the custom-menu window for the messages and starts its task.
        std::function<void(const CustomMenuInfo& item, const CMsgInfoList& msgs, const QString& reqId)> openCustomMenu;
        // Open, Save as, Open folder, Copy (file), Save to drive of a file-like message.
        // own: the controller's own file actions, set as it starts
        std::function<void(CMsgMenu::Act act, const CMsgInfo& msg)> fileAction;
        // The mute of a session and the members it does not silence; by default the group's mute
        // record as the controller keeps it.
        // own: the group's mute record when empty; tests set theirs
        std::function<bool(const QString& sessId)> isMuted;
        // own: the group's mute record when empty; tests name their exempt members
        std::function<bool(const QString& sessId, qint64 gid)> isMuteExempt;
    };
    void SetMenuHooks(MenuHooks hooks) { m_menuHooks = std::move(hooks); }
    // What the menus of that message know beside it.
    [[nodiscard]] CMsgMenu::Context MsgMenuContext(const CMsgInfo& msg) const;
    void SetCustomMenuItems(CustomMenuInfoList items) { m_msgCustomMenuList = std::move(items); }
    // The to-do page of the enterprise, opened for adding a message.
    static QUrl TodoPageUrl(const QString& todoUrl);
    [[nodiscard]] bool _isReplyMutedForMe(const QString& sessId) const;
    // Runs an entry's action as the menu would.
    void RunMsgMenuEntry(const CMsgMenu::Entry& entry, const CMsgInfo& msg, int type, QWidget* msgWidget, QPoint pos,
                         bool* multiSelected);
    // Builds the menu of the entries; the entry chosen is run by `run` inside exec.
    // Shows the entries as a popup menu at that point and runs the one chosen.
    void PopupMenu(const CMsgMenu::Entries& entries, const QPoint& at,
                   const std::function<void(const CMsgMenu::Entry&)>& run);
    static void FillMenu(QMenu* menu, const CMsgMenu::Entries& entries, const QObject* context,
                         const std::function<void(const CMsgMenu::Entry&)>& run);

public slots:
    void _onUiForwardMsgContextMenu(CMsgInfo msg, int contextMenuType, QWidget* msgWidget, QPoint pos);
    void _onUiShowForwardFileContextMenu(CMsgInfo msg, int fileState, QWidget* msgWidget);
    void _onGetAdminRevokeMsgEnableSucc(bool enabled) { m_adminCanRevoke = enabled; }
    void _onGetRevokeMsgTimeSucc(int32_t seconds) { m_revokeTimeLimit = seconds; }
    void _onGetMsgCustomMenuListDone(QString menuType, qint64 version, CustomMenuInfoList items);
    void _onAddTodo(CMsgInfo msg);

protected:
    void _connectMenuModels();
    void _refreshMenuConfig();
    void _adminRecall(const CMsgInfo& msg);
    void _runCustomMenuItem(const CustomMenuInfo& item, const CMsgInfo& msg);
    void _copyMsg(const CMsgInfo& msg, int type, QWidget* msgWidget);
    void _copyRecordMsg(const CMsgInfo& msg, int type, QWidget* msgWidget);

    MenuHooks m_menuHooks;
    CustomMenuInfoList m_msgCustomMenuList;
    bool m_netdiskExist = false;
    // --- end of message menus

    // --- forwarding (im_controller_forward.cpp)
public:
    struct ForwardHooks {
        // Runs the forward picker (interconnected sessions refused when rcaForbidden) and returns
        // the chosen session ids; the forward picker by default.
        // own: the forward picker when empty; tests answer it
        std::function<QSet<QString>(bool rcaForbidden)> pickTargets;
        // Where a forwarded message goes; _sendMsgInfo by default.
        // own: the controller's own send when empty; tests record it
        std::function<void(const CMsgInfo& msg)> send;
    };
    void SetForwardHooks(ForwardHooks hooks) { m_forwardHooks = std::move(hooks); }
    // The forwardable messages of the list (copies, sensitive words handled) and the names of
    // the refused kinds joined by "/"; true when a message held sensitive words.
    static bool FilterMsgListForForward(const CMsgInfoList& msgs, bool isCombine, qint64 myGid, int shownSessType,
                                        CMsgInfoList& filtered, QString& unsupported);
    static bool FilterSensitiveWordsInMsg(CMsgInfo& msg, int shownSessType);
    // A rich-text message loses its mentions when forwarded.
    static void StripAtInfoForForward(CMsgInfo& msg);
    // The content of a combined chat-history message.
    static QJsonObject CombinedContent(const QString& title, const CMsgInfoList& msgs,
                                       const std::function<QString(const CMsgInfo&)>& senderName);
    // The copy of a message forwarded into a session (request id, sender and time new).
    static CMsgInfo ForwardCopy(const CMsgInfo& msg, const CSessionInfo& target, qint64 myGid, qint64 nowMs);
    [[nodiscard]] QString CombinedTitle(const QString& fromSessId);
    // The page's call with the document-forward start's result, the result as a JSON string
    // literal (titles are user text).
    static QString PermissionListScript(const QString& result);
    // Muted for the user: one test (exempt set and role) for the picker's answer and the sends.
    [[nodiscard]] bool _isMutedForMe(const QString& sessId) const;
    // Enterprise-app requests: the picker's choice as the page's JSON; a document message and a
    // net-disk item into the sessions picked for that request.
    QString StartDocumentForward(const QString& request);
    void DocumentForwardDone(const QString& request);
    void ShareNetdiskFileToSessions(const QString& request);
    void _forwardMsgListToTargetSession(const QString& fromSessId, const CMsgInfoList& msgs, bool isCombine);
    void _onForwardTargetsChosen(const QString& fromSessId, const CMsgInfoList& msgs, bool isCombine,
                                 bool hasSensitive, const QSet<QString>& targets);
    void _forwardMsgListOneByOne(const QString& fromSessId, const CMsgInfoList& msgs, const QString& targetId);
    void _forwardMsgListToTargetSessionCombine(const QString& fromSessId, const CMsgInfoList& msgs,
                                               const QString& targetId, bool hasSensitive);
    void _updateSessAndUserCache(const CSessionInfo& sess, const std::vector<CUserInfo>& users);
    // A user named in a chat record: the cache's entry, filled from the organisation when empty.
    const CUserInfo& _recordUser(qint64 gid);

protected:
    void _connectForwardModels();
    void _forwardCopies(const CSessionInfo& target, const CMsgInfoList& msgs);
    // Runs `then` with the target's record: cached, or once the store or the server gave it.
    void _withTargetSession(const QString& targetId, std::function<void(const CSessionInfo&)> then);
    void _forwardNextCopy(std::shared_ptr<std::vector<CMsgInfo>> queue);
    void _sendForwarded(const CMsgInfo& msg);
    // Sessions the user picked per request of an enterprise-app page.
    QSet<QString> _acceptedTargets(const QSet<QString>& asked, const QSet<QString>& picked) const;

    ForwardHooks m_forwardHooks;
    // Combined forwards whose sensitive-word tip waits for the server's confirmation.
    QSet<QString> m_combineSensitiveReqIds;
    // The sessions picked by the last document-forward start, for its finish.
    QSet<QString> m_docForwardTargets;
    // --- end of forwarding

    // --- chat-record and chat-history windows (im_controller_record.cpp)
public:
    // The key both the session model and the record window form: session id and message id.
    static QString RecordKey(const CMsgInfo& msg);
    [[nodiscard]] CMsgListRecordWnd* RecordWnd(const QString& key) const;
    [[nodiscard]] CWebView* HistoryWnd() const;
    // The first page of the chat-history window's message list.
    void GetLastMsgListForTotalViewWnd(const CSessionInfo& sessInfo);
    // The answer of the chat-history window's member search.
    static QJsonObject MemberSearchJson(const QString& sessId, const SearchHotUserInfoList& users, int nameMode);

public slots:
    void _onTotalViewPage(QString reqId, CMsgInfoList msgList, int fromType);

protected:
    void _createMsgInfoRecordWnd(const CSessionInfo& sessInfo);
    void _connectTotalMsgViewWndToCtrl();
    void _connectRecordWndToCtrl(CMsgListRecordWnd* wnd);
    void _onTotalViewLoadOlder(const QString& sessId, qint64 msgId, int fromType);
    void _onTotalViewLoadNewer(const QString& sessId, qint64 fromMsgId, int type);
    void _onTotalViewMemberSearch(const QString& keyword, const QString& sessId);
    void _showMainWndThenSso(int32_t mode, const QString& url, int32_t application);

    QPointer<CWebView> m_historyRecordWnd;
    QSet<QString> m_totalViewReqIds;
    QMap<QString, QPointer<CMsgListRecordWnd>> m_recordWndMap;
    // --- end of record windows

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
    // The messages stored after the first page's read began: their pushes may have come before the
    // page replaced the rows, so they are drawn now, as pushes are.
    void _showStoredSincePage(const CSessionInfo& sess, const CMsgInfoList& page);
    void _tryPendingJump(const QString& reqId);
    void _askPage(const QString& reqId, const QString& sessId, double from, double to, int fromType);
    void _cacheInputDraft();
    void _updateReceiptMsgIds(const QString& sessId, const CMsgInfoList& msgs);
    void _checkAndUpdateReceiptMsgStatus(const QString& sessId);
    bool _isSessWndVisible(const QString& sessId) const;
    // Whether an answer asked for this session may touch the chat window: it holds that session.
    bool _isAnswerForShownSess(const QString& askedSessId);
    // The session a request was asked for ("" when unknown); the entry goes with the answer.
    QString _takeAskedSess(const QString& reqId);
    bool _isMainWndActive() const;
    // The tip shown (null without a chat window to hold it).
    CTipWnd* _showTipWnd(const QString& text, const QString& iconPath, int durationMs);
    void _showTopTipWnd(const QString& text, const QString& iconPath, int durationMs);
    // A send of that session that ended in an error, told over the chat window (over the main
    // window without one); the tip names the session when the chat shows another.
    void _showSendFailedTip(const QString& errText, const QString& sessId);
    // A session's title as the user knows it: as its chat showed it, else its record's or peer's.
    [[nodiscard]] QString _sessTitleOf(const QString& sessId) const;
    void _hideWaitingTip();
    CTipWnd* _newTip(const char* styleSheet, int margin, const QString& iconPath);
    // Shows the tip; duration 0 keeps it as the waiting tip until someone ends the wait.
    void _keepTip(CTipWnd* tip, int durationMs);

    Hooks m_hooks;
    QPointer<CIMWnd> m_imWnd;
    QPointer<CTipWnd> m_tipWnd;
    QPointer<CTipWnd> m_sendFailedTip;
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
    // Rows sent while the chat showed an older page, in the order typed; each is stored and on its
    // way already, and waits here only to be placed after the newest page once it is shown.
    CMsgInfoList m_waitSendMsgList;
    std::map<QString, QSet<qint64>> m_receiptAsked; // the rows last asked read, by session
    QSet<qint64> m_unsentFailedFor; // users whose rows of an earlier run were failed in this run
    CMsgInfoList m_waitForwardMsgList;
    int m_docSendMode = 1;
    QString m_docPreviewUrl;
    OnlineDocBtnInfoList m_onlineDocBtnList;
    QString m_entName;
    QString m_todoUrl;
    int m_nameDisplayMode = kDefaultNameDisplayMode;
    CSessionInfo m_curSessInfo;

    // sending, uploads and failures
    int m_uploadStallMs = kUploadStallMs;
    qint64 m_lastLocalSendTime = 0;
    std::map<QString, QString> m_captureReqMap;
    // Request ids whose unsent copy is in the store.
    QSet<QString> m_unsentStored;
    // files of messages
    struct SaveAsEntry {
        CMsgInfo msg;
        QString path;
    };
    QMap<QString, SaveAsEntry> m_saveAsMsgMap;
    QList<double> m_noAutoDownloadMsgIds;
    qint64 m_lastForbiddenTipTime = 0;
    QString m_lastSaveAsDir;
    std::function<bool(qint64&)> m_uploadLimitSource;
    std::function<bool(const QString&)> m_openRunnableAsk;
    std::function<QString(const QString&, const QString&)> m_saveAsDialog;
    std::function<std::shared_ptr<WebWndController>()> m_webWndSource;
    // recall, reply and poke
    std::map<QString, qint64> m_lastPokeTimeMap;
    std::function<qint64()> m_clock;
    std::function<void(qint64, QPoint)> m_showUserCard;
    std::function<void(const std::set<qint64>&, std::function<void(bool, std::vector<zr_gen::UserState>)>)>
        m_presenceSource;
    std::shared_ptr<CStateModel> m_stateModel;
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
    // The mute rule: a muted group silences every member outside its exempt set.
    [[nodiscard]] static bool MutedFor(const SessMuteInfo& mute, qint64 gid);
    // Whether the own user may type in a group with that mute record (owners and administrators
    // always may).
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
    // The order of a block's rows by their roles: owner first, administrators next, then the rest,
    // each in the order they came.
    static std::vector<size_t> ParticipantOrder(const std::vector<int>& roles);
    // 2 owner, 1 administrator, 0 anybody else and in a session that is not a group.
    static int _getMemberRole(qint64 gid, const CSessionInfo& sess);
    enum class InviteStep { Nothing, CreateGroup, CreateRcaGroup, AddMembers };
    static InviteStep InvitePlan(int sessType, bool withAgent);
    // Tests see the built menu here instead of its exec.
    // own: the menu runs when empty; tests look at it
    void SetMemberMenuHook(std::function<void(QMenu&)> hook) { m_memberMenuHook = std::move(hook); }
    // Tests get the invite picker here instead of its window.
    // own: the picker's window when empty; tests take the picker
    void SetInvitePickerHook(std::function<void(std::shared_ptr<COrgSelectUserController>)> hook)
    {
        m_invitePickerHook = std::move(hook);
    }
    // The enterprise's group-creation value (the organisation model's unless set); 1 and 2 forbid.
    // own: the organisation model's value when empty; tests set theirs
    void SetGroupCreationRightSource(std::function<int32_t()> source) { m_groupCreationRight = std::move(source); }
    void _inviteMembers(const QString& sessId, int sessType, const std::vector<qint64>& allGids,
                        const std::vector<qint64>& newGids, bool isManager, bool withAgent);
    void _resetMultiPaticipantList(const QString& sessId);

public slots:
    void _onGetUserStateTimer();

protected:
    void _updateMultiPaticipantList(const QString& sessId);
    void _insertParticipantItems(const CSessionInfo& sess, const std::vector<IMShowMemberRow>& rows,
                                 std::vector<ParticipantItemInfo>& out) const;
    void _fillParticipantList(const CSessionInfo& sessInfo, const IMShowInfo& showInfo);
    void _showMemberMenu(const MemberMenuAsk& ask, const QString& sessId, const QString& name);
    void _withUserName(qint64 gid, std::function<void(const QString&)> then);
    void _startChatWith(qint64 gid);
    void _onSearchParticipantChanged(const QString& sessId, const QString& text, const SearchHotUserInfoList& hits);
    int32_t _groupCreationRight() const;

    std::map<QString, zr_gen::UserStateList> m_userStateCache;
    std::function<void(QMenu&)> m_memberMenuHook;
    std::function<void(std::shared_ptr<COrgSelectUserController>)> m_invitePickerHook;
    std::function<int32_t()> m_groupCreationRight;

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
    // The newest records for the page, and whether the page can take them yet.
    QJsonObject m_smsRecordsPayload;
    bool m_smsRecordsReady = false;

    // --- online documents, app links, group files, poll preload and watermark (im_controller_links.cpp;
    // their slots are declared with the others above)
public:
    // Where the links of a chat lead outside the controller; each unset one goes to the
    // enterprise-app manager, the web-window controller or the main window controller.
    struct LinkHooks {
        // An enterprise app's content page: app id, address, open way.
        // own: the enterprise-app manager when empty; tests record it
        std::function<void(const QString& appId, const QString& url, int openWay)> openAppContent;
        // The enterprise mail app.
        // own: the enterprise-app manager when empty; tests record it
        std::function<void()> openMailApp;
        // The group file space of a session.
        // own: the web-window controller when empty; tests record it
        std::function<void(const QString& sessId)> openGroupFiles;
        // The watermark picture, empty when none is shown.
        // own: the main window controller's when empty
        std::function<QString()> waterMarkPath;
        // The server version of the signed-in account.
        // own: the login record's when empty
        std::function<qint32()> serverVersion;
        // Whether a folder a message links to may be shown (a question box by default).
        // own: a question box when empty; tests answer it
        std::function<bool(const QString& path)> askOpenFolder;
    };
    void SetLinkHooks(LinkHooks hooks) { m_linkHooks = std::move(hooks); }
    static constexpr qint32 kGroupFilesMinServerVersion = 302000;
    // The address button n (from 1) of an online-document card opens; empty when nothing opens.
    static QString OnlineDocBtnUrl(const CMsgInfo& msg, const OnlineDocBtnInfoList& buttons, int n);
    // The address the document of an online-document message opens at; empty when nothing opens.
    static QString OnlineDocLinkUrl(const CMsgInfo& msg, const QString& previewUrl);
    // The app of an application session: the id before its last "-", empty when there is none.
    static QString AppIdOfAppSess(const QString& sessId);

public slots:
    void _onWaterMarkShow();
    // What the session model hands back of a message's link: a web address, or a local folder.
    void _onOpenExternalUrl(QUrl url);
    // A web address to the desktop's browser through the one hand-off (other schemes refused, with
    // a tip); a local file or folder the user chose to the desktop, a tip when nothing opens it.
    void _openWeb(const QUrl& url);
    void _openLocal(const QUrl& url);

protected:
    void _onOnlineDocMsgBtnClicked(const CMsgInfo& msg, int n);
    void _openAppContent(const QString& appId, const QString& url, int openWay);
    void _connectLinks();
    // The hidden poll window of a group, loaded once its address comes.
    void _preloadVoteWnd();

    LinkHooks m_linkHooks;

    // --- remote desktop relay and the enterprise configuration (im_controller_entcfg.cpp)
public:
    // The receipt mode of a session's window: 0 forced by the enterprise, 2 on for the session
    // (a whole key of the open list), 1 off.
    static int ReceiptModeFor(bool entReceiptOn, const QString& openList, const QString& sessId);
    // How long after a configuration change the window's receipt mode and SMS permission follow.
    static constexpr int kEntCfgRefreshDelayMs = 1000;

public slots:
    void _onGetFrpServerAuthInfo(QString json);
    void _onEntCommonCfgChanged();

protected:
    // The shown session's receipt mode and SMS permission, from the settings.
    void _updateEntConfigState();
    void _connectEntCfg();
};
