#pragma once

// The chat folder (ui/chat/): the chat window and its parts here, its stand-alone widgets in
// widgets/, its controller in controller/.

#include "data/custom_menu_info.h"
#include "data/display_user_info_attr.h"
#include "data/msg_info.h"
#include "data/net/session_service_records.h"
#include "data/revoke_msg_show_info.h"
#include "data/online_doc_btn_info.h"
#include "data/session_info.h"
#include "data/text_edit_packer.h"
#include "ui/message_list/table_view/table_index_path.h"
#include "model/session_header_info.h"
#include "model/session_model_admin_rules.h"
#include "model/workspace_model.h"

#include <QStringList>
#include <QColor>
#include <QModelIndex>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class CIMWnd;
}

class HookReport;

class CAtTip;
class CFaceWnd;
class CInputTextEdit;
class CParticipantListView;
class CRemindBanner;
class CTableView;
struct ParticipantItemInfo;
class MsgListDelegate;
class QAction;
class QLabel;
class QListWidgetItem;
class QMimeData;
class QTextEdit;
class QStackedWidget;
class QTimer;

// The message font chosen in the chat window's font bar.
struct RichEditFont {
    QString family;
    int pointSize = 10;
    int weight = 50;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;
};
Q_DECLARE_METATYPE(RichEditFont)
// A field of the person card carries its record in its property "attr".
Q_DECLARE_METATYPE(DisplayUserInfoAttr)

// The chat window: header, message list, input area and side panel of one session at a time.
// It only displays and reports: every user action becomes a signal for the chat controller. One
// window serves every session, reset and filled again on each switch. Main thread.
class CIMWnd : public QWidget {
    Q_OBJECT
public:
    // Send keys of the input.
    enum SendKeyMode { kSendByEnter = 0, kSendByCtrlEnter = 1 };

    explicit CIMWnd(QWidget* parent = nullptr);
    ~CIMWnd() override;

    void SetCurSession(const CSessionInfo& session);
    void UpdateSessInfo(const CSessionInfo& session);
    void ResetWnd();
    [[nodiscard]] CSessionInfo GetSessInfo() const { return m_sessInfo; }
    [[nodiscard]] QString GetSessionId() const { return m_sessionId; }
    [[nodiscard]] int GetSessType() const { return m_sessInfo.type; }
    void SetSessRight(bool isOwner, bool ownerInSession, int right);
    void GetSessRight(bool& isOwner, bool& ownerInSession, int& right) const;
    void SetMyGid(qint64 gid);
    [[nodiscard]] CParticipantListView* GetParticipantListView() const;
    [[nodiscard]] CParticipantListView* GetParticipantSearchListView() const;
    [[nodiscard]] QString GetSearchText() const;
    [[nodiscard]] CInputTextEdit* GetInputEdit() const;
    [[nodiscard]] CTableView* GetMsgListView() const;
    [[nodiscard]] MsgListDelegate* GetMsgListDelegate() const { return m_delegate.get(); }
    void SetRemoteDesktopBtnAllowed(bool allowed) { m_rdpBtnAllowed = allowed; }

    // The input.
    void InsertAtObject(const QString& text, qint64 gid, const QString& filterText);
    void InsertFileObject(const QString& path);
    void InsertReplyObject(const CMsgInfo& msg);
    int GetTextEditPackerList(std::vector<CTextEditPacker>& out, bool skipSensitiveCheck);
    void InsertMsgToInputEdit(const CMsgInfo& msg);
    void SetNameDisplayMode(int mode);
    void SetSendKeyMode(int mode);
    [[nodiscard]] int GetSendKeyMode() const { return m_sendKeyMode; }
    void ActivateInputEdit();
    void ClearInputEdit();
    void SetInputFont(const RichEditFont& font);
    // 0 on by the administrator, 1 off, 2 on; other values hide the button.
    void SetReceiptMode(int mode);
    void SetReceiptTooltip(bool on);
    [[nodiscard]] bool GetReceiptChecked() const;
    void SetInputForbidden(bool forbidden);
    [[nodiscard]] bool IsInputDisabled() const;
    [[nodiscard]] CInputTextEdit* GetInputTextEdit() const { return GetInputEdit(); }
    void SetScreenShotKeyTip(const QString& keys);
    void OnCaptureDone(int32_t result, const QString& imagePath, qint64 startMs);
    void InsertDropMimeData(const QMimeData* data);
    // The file button's checks on a chosen file (empty, no limit, over the limit), then the input.
    void InsertChosenFile(const QString& path);
    // Hides and shows the main window around a screenshot; the application sets them.
    void SetMainWndHider(std::function<void()> hide) { m_hideMainWnd = std::move(hide); }
    void SetMainWndRaiser(std::function<void()> raise) { m_raiseMainWnd = std::move(raise); }
    // The hooks the program must set, and whether they are (its wiring check).
    void ReportHooks(HookReport& report) const;
    // The upload limit in bytes, -1 when the enterprise set none; the settings store unless set.
    // own: the enterprise configuration when empty; tests set theirs
    void SetUploadLimitSource(std::function<qint64()> source) { m_uploadLimit = std::move(source); }
    [[nodiscard]] QString GetAtFilterText() const { return m_atFilterText; }
    [[nodiscard]] bool IsAtBeforeCursor() const;

    // Header and side panel.
    // A group's title, editable for its owner or with rename rights.
    void SetMainTitle(const QString& title);
    // A one-to-one or application title, never editable; clickable shows the peer's card.
    void SetTitleEditable(const QString& title, bool clickable);
    // Department, counts or a state: always plain text.
    void SetSubTitle(const QString& text);
    void SetSubTitleVisible(bool visible);
    void SetInviteBtnVisible(bool visible);
    void SetShakeBtnVisible(bool visible);
    void SetGroupFilesBtnVisible(bool visible);
    void SetVoteBtnVisible(bool visible);
    void SetVoteBtnEnabled(bool enabled);
    void SetAppToolBtnVisible(bool visible);
    // Rebuilds an application session's menu buttons, then toggles between the chat tool bar and
    // the menu bar once.
    void SetAppMenuList(const AppMenuInfoList& list);
    void SetSettingBtnVisible(bool visible);
    // 0 person card, 1 announcement and members, 2 history, 3 application card, 4 empty.
    void SetSidePage(int page);
    void ShowSidePanel(bool visible);
    void SetPersonInfo(const IMShowInfo& info);
    void SetUserSign(const QString& text);
    void SetPeerState(int state);
    void SetAnnouncement(const QString& heading, const GroupAnnouncementInfo& info);
    void SetAnnounceEditable(bool editable);
    void ShowDefaultAnnouncePage(bool show);
    void SetRemindBannerVisible(const QString& sessId, bool visible);
    void HideRemindBanner();
    void RepaintRemindBanner();
    void SetMemberCount(int memberCount, int secondCount);
    void SetMemberCountInfo(int enterpriseCount, int memberCount, int otherEnterpriseCount, int secondCount);
    void ClearParticipantList();
    // role 2 owner, 1 administrator; index -1 appends.
    void AddParticipantItem(const QString& avatarPath, const QString& name, qint64 gid, int index, int role);
    void AddParticipantGroupItem(const QString& groupText, int count, bool highlighted, int index);
    void ShowParticipantSearchPage(bool show);
    void SetAppSessInfo(const IMShowInfo& info);

    // The message view.
    void InitMsgList(const CMsgInfoList& list);
    void ClearMsgList();
    void SetOnlineDocBtnInfoList(const std::vector<OnlineDocBtnInfo>& list);
    void InsertMsg(const CMsgInfo& msg);
    void InsertHistoryMsgList(const CMsgInfoList& page, bool atTop);
    void DeleteMsg(double msgId, const QString& reqId);
    void DeleteMsgList(const QString& sessId, const std::vector<double>& msgIds);
    void GetMsgIdRange(qint64& minId, qint64& maxId, int& count) const;
    bool ScrollToMsg(qint64 msgId);
    bool PosToMsg(qint64 msgId);
    void ScrollMsgListToBottom();
    void SetMsgRevoked(const EventInfo& event, const RevokeMsgShowInfo& info);
    void UpdateReceiptStatus(const QMap<qint64, bool>& receipts, qint64 msgId);
    [[nodiscard]] bool IsMsgListLoaded() const { return m_msgListLoaded; }
    [[nodiscard]] CTableView* GetMsgListWidget() const { return m_msgView; }

    // The mention, top unread and bottom new-message tips.
    void SetAtMsgList(const QList<qint64>& ids, const QString& sessId);
    void ClearAtMsgList();
    void SetUnreadMsgList(const QList<qint64>& ids, const QString& sessId);
    void ClearUnreadMsgList();
    void AddNewMsgList(const QString& sessId, qint64 msgId);
    void ClearNewMsgList();
    [[nodiscard]] QList<qint64> GetAtMsgList() const { return m_atMsgIds; }
    [[nodiscard]] QList<qint64> GetUnreadMsgList() const { return m_unreadMsgIds; }
    // Ids of peers' messages that arrived while the view was scrolled up.
    [[nodiscard]] QList<qint64> NewMsgList() const { return m_newMsgIds; }
    void RemoveAtMsgId(qint64 msgId, const QString& sessId);
    void ShowAtTip(const QString& sessId);
    void UpdateMsgTips();
    void ShowTipWnd(const QString& text, const QString& icon, int ms, int height);
    [[nodiscard]] CAtTip* AtTip() const { return m_atTip; }
    [[nodiscard]] CAtTip* TopUnreadTip() const { return m_topTip; }
    [[nodiscard]] CAtTip* BottomUnreadTip() const { return m_bottomTip; }

    // Shakes the target window (the main window) and returns true; while the application has no
    // focus it raises the main window and tries again 500 ms later, returning false.
    bool ShakeWnd();
    void SetShakeTarget(std::function<QWidget*()> target) { m_shakeTarget = std::move(target); }
    void SetWaterMark(const QString& imagePath);

    // Remote desktop: the relay server's information ({"value": "<json text>"}), the button's
    // permission, and the helper programs this window starts.
    void SetFrpServerAuthInfo(const QString& json);
    void ShowVncBtn(bool allowed);
    // A one-to-one session with somebody else: the peer's buttons (remote desktop, title card) apply.
    [[nodiscard]] static bool HasPeer(const CSessionInfo& session);
    void StopRemoteDesktopHelpers();
    // The remote-desktop right of the signed-in user: valid flag, rights mask (bit 0: may view).
    void SetRemoteDesktopPermission(int32_t valid, qint64 rights, const std::string& name);
    // Ends the running programs of a file name; the application's own-children rule when set,
    // else the programs this window started.
    void SetProcessKiller(std::function<void(const QString&)> killer);
    [[nodiscard]] bool HasProcessKiller() const;
    [[nodiscard]] bool IsRemoteDesktopViewerRunning() const;

    // --- multi-select mode (im_wnd_multiselect.cpp)
public:
    [[nodiscard]] bool IsMultiSelectMode() const;
    // The checked messages in list order, typed with the window's session.
    [[nodiscard]] CMsgInfoList GetSelectedMsgList() const;
    // Rebuilds the action pages: the three standard actions and two custom ones on the first,
    // five custom ones on each further page.
    void SetMultiSelectMenuList(const CustomMenuInfoList& menus);
    [[nodiscard]] int ActionPageCount() const;
    [[nodiscard]] int CurrentActionPage() const;
    void ShowActionPage(bool next);
    // Failed and never-sent messages go by request id, the others by id.
    static void SplitForDelete(const CMsgInfoList& msgs, std::vector<qreal>& ids, std::vector<QString>& reqIds);
    // The page of the custom action counted from 4 (the standard actions take 1 to 3).
    static int ActionPageOf(int counter) { return counter / 5 - (counter % 5 == 0 ? 1 : 0); }
    struct CopyPart {
        QString sender;
        QString time;
        QString text; // the whole text when all of it is selected, else the selection
    };
    static QString MultiCopyText(const std::vector<CopyPart>& parts);
    // Where a drag past the view's edge scrolls to (step -15 or +15); false: no scroll.
    static bool AutoScrollPlan(int cursorTop, int cursorBottom, int viewTop, int viewBottom, int value, int& target,
                               int& step);
    // The next value of a running auto-scroll; false: stop.
    static bool AutoScrollNext(int value, int step, int target, int maximum, int& next);

private:
    void _setupMultiSelect();
    QWidget* _newActionPage(QStackedWidget* stack);
    QStackedWidget* m_menuStack = nullptr;
    int m_multiSavedHeight = 0;
    int m_autoScrollTarget = 0;
    int m_autoScrollStep = 0;
    // --- end of multi-select mode

signals:
    void onUISetSendBtnType(int hotKey);
    // own: only a chat window of its own closes; the main window's chat area never does
    void onUICloseWnd(QString sessionId);
    void onUIRecvFile(QString reqId, QString filePath);
    void onUIInputRichEditEnterAt(QString sessId, QPoint pt);
    void onInputRicheditFontChanged(RichEditFont font);
    void onUiCaptureBtnClick(QString sessId, QString program, QStringList arguments, QString responsePath);
    void onUiVoteBtnClick(QString sessId, int voteType);
    void onUISendBtnClicked(QString sessionId);
    void onUIHistoryMsgShow(QString sessionId);
    void onLoadMoreMsgAtTop(QString sessId, qlonglong msgId, int fromType);
    void onLoadMoreMsgAtTopAtTotalViewWnd(QString sessId, qlonglong msgId, int fromType);
    void onSessionChanged(CSessionInfo session);
    void onUISearchEditTextChange(QString sessId);
    void onUiShowUserInfoCustomMenu(QPoint pos, DisplayUserInfoAttr attrItem, QWidget* lineEdit, QString account);
    void onParticipantListDbClicked(int64_t gid);
    void onParticipantMenuClicked(int64_t gid, QString sessId, qlonglong);
    void onAtBtnClick(int64_t gid);
    void onSendSMSPermissionChanged(bool isTrue);
    void onEnterAtInTextEdit();
    void onGetBackDefaultDialog();
    void onShowSessHistory(CSessionInfo session);
    void onUIInviteBtnClick(CSessionInfo sessInfo);
    void onUITalkieJoinBtnClick(CSessionInfo sessInfo);
    void onUITalkieInitiateBtnClick(CSessionInfo sessInfo);
    void onUITalkieGlobalBarClick(CSessionInfo sessInfo);
    void onUIModifyMultiShowTitle(QString sessId, QString curShowTitle);
    void onUIOutputRichEditScrollChanged(QString sessId);
    void onIMWndShow(QString sessId);
    void onParticipantClicked(int64_t gid, QPoint pos);
    void onSingleSessPeerTitleClick(qint64 gid, QPoint pos);
    void onInsertFileObjectWnd(QString fileName, bool isLargeImg);
    void onInsertFileObjectWnd(QString fileName);
    void onInsertFolderObjectWnd(QString filePath);
    void onUIOpenSessionSettingWnd(QString sessId);
    void onUIOpenHistoryMsgWnd(QString sessId);
    void onUIOpenSingleSettingWnd(QString sessId);
    void onForwardMsgList(QString sessId, CMsgInfoList msgList, bool isCombine);
    void onMultiSelDeleteLocalMsgList(QString sessId, std::vector<qreal> deleteMsgIds, std::vector<QString> deleteMsgReqIds);
    void onShowGroupAnnouncementDetail(GroupAnnouncementInfo info, bool isEdit, bool isToEdit);
    void onUIReceiptBtnClicked(QString sessId);
    void onParticipantMenuRequest(QModelIndex index);
    void onCurrentMultiSelectMenuItem(CustomMenuInfo menuItem, CMsgInfoList msgList);
    void onTopButtonMenuClicked(CustomMenuInfo menuItem, QString sessId);
    void onUIReLoadUnreadMsgListAtBottom(QString sessId, int64_t unreadFromMsgId, int64_t unreadToMsgId, int64_t refMsgId);
    void onAvatarMenuShow(QString sessId, int64_t gid);
    void onUiShakeBtnClicked(QString sessId);
    void onUIAppMenuClick(QString sessId, AppMenuInfo menuInfo);
    void onUIOpenGroupFilesWnd(QString sessId);
    void onPasteRemoteDesktopMimeData(QString json);
    void onGotConnectionFromClient();
    void onShutDownDesktopServer(); // own: the controller ends the desktop service's processes itself right after
    void onRemoteDeskopOptMsg(CMsgInfo msg);
    void onUiOpenRemoteDesktop();

public slots:
    void _onExitMultiSelectModel();

private slots:
    void _onSendBtnClicked();
    void _onEnterAction();
    void _onEnterCtrlAction();
    void _onFaceBtnClicked();
    void _onPicBtnClicked();
    void _onSendFileBtnClicked();
    void _onSendFolderBtnClicked();
    void _onUiGroupFilesBtnClicked();
    void _onUiCaptureBtnClicked();
    void _onUiVoteBtnClicked();
    void _onCloseBtnClicked();
    void _onAvatarChanged(QString sessionId, int64_t gid);
    void _onShowSmall();
    void _onShowMaxRestore();
    void _onWindowCloseClicked();
    void _onSysFaceItemClicked(QString emotionName);
    void _onEnterAtInTextEdit();
    void _onControlReturnDone();
    void _onReturnDone();
    void _onBtnFontMenu();
    void _onBtnFontBold();
    void _onBtnFontItalic();
    void _onBtnFontUnderline();
    void _onBtnFontColor();
    void _onComboFontNameChanged(QString fontName);
    void _onComboFontSizeChanged(QString fontSzie);
    void _onInputTextEditTextChange();
    void _onUiSearchTextChange(QString text);
    void _onUITreeNodeDbClick(QModelIndex index);
    void _onParticipantClicked(QModelIndex index);
    void _onAtButtonClicked();
    void _onUnreadBtnAtTopClicked();
    void _onUnreadBtnAtBottomClicked();
    void _onhighlightChecked(QListWidgetItem* item);
    void _modifyShowTitleDone() {}
    void _onAvatarMenuShow(int64_t gid);
    void _onOutputScrollBar(int value);
    void _onUiMultiCopy();
    void _onAutoScollTimerOut();

public slots:
    void _onForwardOneMsg(CMsgInfo msg);
    void _onHideWndScreenShotClicked();
    void _onSettingBtnClicked();
    void _onHistoryMsgBtnClicked();
    void _onAppToolBtnClicked();
    void _onMultiSelectAction(QPoint pos);
    void _onChangeToMultiSelect();
    void _onSelectMsgContentMoved(QTextEdit* edit);
    void _onConnectRemoteDesktop(CMsgInfo json);
    void _onUiOpenRemoteDesktop();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The shown announcement in its detail window (its text or the pending banner clicked).
    void _openShownAnnouncement();

    void _wire();
    void _applyFont();
    // What the message items ask their list: session kind, name rule, own user.
    void _updateListContext();
    void _createAtTip();
    void _showAtTipText();
    void _moveAtTip();
    void _refreshAtTip();
    void _refreshUnreadTipTexts();
    [[nodiscard]] int _tipX(const QWidget* tip) const;
    void _moveUnreadTip(CAtTip* tip, bool top);
    void _refreshUnreadTip(CAtTip* tip, bool top);
    // Shows the rows the delegate just hid.
    void _hideRows(const std::vector<int>& rows);
    void _initInputControls();
    void _wireCardMenu(QWidget* field);
    void _addParticipantRow(const ParticipantItemInfo& row, int index);

    bool _locateMsg(qint64 msgId, CTableIndexPath& path, int& y) const;

    std::unique_ptr<Ui::CIMWnd> ui;
    CSessionInfo m_sessInfo;
    QString m_sessionId;
    bool m_isOwner = false;
    bool m_ownerInSession = false;
    int m_right = 0;
    qint64 m_myGid = 0;
    std::shared_ptr<MsgListDelegate> m_delegate;
    QPointer<CFaceWnd> m_faceWnd;
    RichEditFont m_font;
    CMsgInfo m_workMsg;
    std::vector<OnlineDocBtnInfo> m_onlineDocBtns;
    CRemindBanner* m_banner = nullptr;
    QTimer* m_autoScrollTimer = nullptr;
    // One layout of the messages once a run of width changes has settled.
    QTimer* m_relayoutTimer = nullptr;
    CTableView* m_msgView = nullptr;
    bool m_rdpBtnAllowed = false;
    bool m_msgListLoaded = false;
    bool m_inputForbidden = false;
    int m_sendKeyMode = kSendByEnter;
    int m_nameMode = 2;
    int m_bottomHeight = 0;
    // The input part's height before the application menu bar replaced it.
    int m_heightBeforeAppMenu = 0;
    int m_inputLayoutWidth = -1;
    qint64 m_lastEntryTime = -1; // send time of the list's last entry; -1 until known
    QString m_atFilterText;
    QList<qint64> m_newMsgIds;
    QList<qint64> m_atMsgIds;
    QList<qint64> m_unreadMsgIds;
    CAtTip* m_atTip = nullptr;
    CAtTip* m_topTip = nullptr;
    CAtTip* m_bottomTip = nullptr;
    QAction* m_enterAction = nullptr;
    QAction* m_ctrlEnterAction = nullptr;
    QLabel* m_bannedLabel = nullptr;
    std::function<void()> m_hideMainWnd;
    std::function<void()> m_raiseMainWnd;
    std::function<qint64()> m_uploadLimit;
    std::function<QWidget*()> m_shakeTarget;
    std::shared_ptr<struct RdpLaunchState> m_rdp;
};
