/*
 * Runs one chat window: it builds the input area, the message table, the side pages and the tips,
 * and turns what the user does there into signals, many of them carrying m_sessionId. The
 * constructor creates the delegate, the face window and the banner before _wire connects them.
 * SetCurSession moves the window to another chat and ResetWnd empties it; both write m_sessInfo
 * and m_sessionId, which the handlers read later. The table draws from m_delegate, which receives
 * session type, name mode and own id as one context. Keys and focus changes of several children
 * pass through eventFilter before the widgets see them.
 */
#include "im_wnd.h"
#include "ui_im_wnd.h"

#include "at_tip.h"
#include "ui/shared/avatar_loader.h"
#include "ui/shared/popup_menu.h"
#include "at_user_wnd.h"
#include "at_user_controller.h"
#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/chat/widgets/face_wnd.h"
#include "history_msg_list.h"
#include "ui/chat/widgets/input_packer.h"
#include "ui/chat/widgets/input_textedit.h"
#include "ui/chat/widgets/participant_list.h"
#include "ui/shared/remind_banner.h"
#include "sess_title_line_edit.h"
#include "ui/message_list/table_view/table_view.h"
#include "ui/chat/widgets/rich_edit.h"

#include "picvue.h"

#include "client_utils/gui/file_dialogs.h"
#include "client_utils/session_id.h"
#include "core/log_message.h"
#include "custom_message_box.h"
#include "data/datamgr/setting_data_mgr.h"
#include "model/app_model.h"
#include "platform/log_stream_qt.h"
#include "client_utils/gui/widget_helpers.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QIcon>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>
#include <QTextCursor>
#include <QResizeEvent>
#include <QTimer>
#include <QUrl>

namespace {
// The session type that gets the group page at the side and the member popup after an at sign; the
// input handlers return early for other types.
constexpr int kGroupSession = 1;
// Each change of width starts the wait anew, so a drag that changes the width at 0, 20 and 40 ms
// measures the messages once, at about 90 ms.
constexpr int kRelayoutDelayMs = 50;
// The at sign that East Asian input methods can produce. Wherever the draft is searched for a
// mention it counts the same as the ASCII one.
const QChar kFullWidthAt(0xFF20);

} // namespace

bool CIMWnd::HasPeer(const CSessionInfo& session)
{
    // The file assistant is a one-to-one session with oneself: nobody to call, assist or show.
    return (session.type == 0 || session.type == 10) && !ClientUtils::IsFileAssistantSessId(session.sessionId);
}

// Q_INIT_RESOURCE declares a global function and so cannot be used inside a namespace; that is why
// this helper is static and stands outside the unnamed one.
static void InitImWndResources()
{
    // The resources live in a static library: registered on first use.
    Q_INIT_RESOURCE(im_wnd);
}

// The order matters: the form comes first because everything else hangs on its widgets, the event
// filters follow the banner that eventFilter redraws, and m_delegate must exist before _wire
// connects to its signals.
CIMWnd::CIMWnd(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::CIMWnd>())
{
    // Has to run before the first ":/" path of the library is used; a path that is not registered
    // gives an empty icon, not an error.
    InitImWndResources();
    // Pictures double-clicked in the input open in the one picture viewer.
    static const bool viewerSet = [] {
        // The static's initialiser runs for the first window only. The viewer is set on the class
        // and not on one input, so the lambda captures nothing of this window.
        CInputTextEdit::SetPictureViewer(
            [](const QString& path) { Picvue::showPicture(path.toUtf8().toStdString(), 0, std::string(), true); });
        return true;
    }();
    Q_UNUSED(viewerSet);
    // Registering the type by name lets signals with a RichEditFont argument be delivered through
    // queued connections too.
    qRegisterMetaType<RichEditFont>("RichEditFont");
    qRegisterMetaType<qint64>("int64_t"); // as the models name it: one type per name
    ui->setupUi(this);
    ui->historyStackedWidget->setCurrentIndex(1);
    ClientUtils::LoadStyleSheet(QStringLiteral(":/qss/imwnd.qss"), this);

    // What the input area needs before anything is wired.
    m_faceWnd = new CFaceWnd(nullptr);
    m_faceWnd->hide();
    m_banner = new CRemindBanner(ui->messageListWidget);
    m_banner->hide();
    m_msgView = ui->messageListWidget;
    // The second member completes the resource path: "face" becomes ":/im_wnd/imwnd_face.png". The
    // two app buttons share one picture.
    const std::pair<QAbstractButton*, const char*> icons[] = {{ui->faceBtn, "face"}, {ui->picBtn, "picture"},
        {ui->cutBtn, "screenshot"}, {ui->fileBtnTool, "file"}, {ui->voteBtnTool, "vote"}, {ui->shakeBtn, "shake"},
        {ui->receiptBtn, "receipt"}, {ui->fontBtn, "font"}, {ui->inviteBtn, "invite"},
        {ui->groupFilesBtn, "group_files"}, {ui->historyMsgBtn, "history"}, {ui->settingBtn, "setting"},
        {ui->startVncBtn, "remote"}, {ui->appToolBtn, "apps"}, {ui->appToolBtn2, "apps"}};
    for (const auto& [button, name] : icons) {
        button->setIcon(QIcon(QStringLiteral(":/im_wnd/imwnd_%1.png").arg(QLatin1String(name))));
        button->setIconSize(QSize(26, 26));
    }
    // The announcement's edit button shows the pencil of the work signature.
    ui->announceEditableBtn->setIcon(QIcon(QStringLiteral(":/main_wnd/sign_pen.png")));
    ui->announceEditableBtn->setIconSize(QSize(10, 10));
    _initInputControls();

    // The window also filters itself, so Escape and Move events sent to the window take the same
    // path as those of the watched children.
    installEventFilter(this);
    ui->chatToolStackedWidget->setStyleSheet(styleSheet());
    ui->inputTextEdit->installEventFilter(this);
    ui->messageListWidget->installEventFilter(this);
    ui->messageListWidget->ScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    ui->searchLineEdit->installEventFilter(this);
    // Mouse events of a scroll area arrive at its viewport, so the click on the announcement is
    // caught there; the edit itself is watched as well, for its keys.
    ui->announcementContentEdit->viewport()->installEventFilter(this);
    ui->announcementContentEdit->installEventFilter(this);

    ui->historyStackedWidget->setCurrentWidget(ui->personInfoPage);
    ui->historyStackedWidget->setFixedWidth(180);
    ui->fontSetWidget->hide();
    ui->fontBtn->hide();
    ui->historyBtn->hide();
    ui->talkieFloatWidget->hide();
    ui->paritcipantListView->SetDelegate(new SessParticipantListDelegate(ui->paritcipantListView));
    ui->searchListView->SetDelegate(new SessParticipantListDelegate(ui->searchListView));
    ui->historyStackedWidget->installEventFilter(this);

    m_delegate = std::make_shared<MsgListDelegate>();
    ui->messageListWidget->SetDelegate(m_delegate.get());
    // At its newest message the chat stays there when the window is resized (maximised, restored).
    ui->messageListWidget->SetKeepsEnd(true);
    ui->allHistoryList->setFixedWidth(370);
    ui->messageListWidget->setMinimumWidth(350);
    // Holds only until the first session: SetCurSession lifts this fixed height and leaves the
    // size to the splitter.
    ui->messageListWidget->setFixedHeight(400);

    _wire();

    setFocusPolicy(Qt::StrongFocus);
    ui->splitter->setStretchFactor(0, 9);
    ui->splitter->setStretchFactor(1, 1);
    // The input area starts at its usual height; the messages take the rest.
    ui->bottomStackedWidget->setMinimumHeight(130);
    ui->splitter->setSizes({400, 170});
    ui->messageListWidget->SetMultiSelectEnabled(false);
    // Both tips are children of the message list and are placed by hand, so resizeEvent has to
    // move them whenever the window's size changes.
    m_topTip = new CAtTip(0, ui->messageListWidget);
    m_bottomTip = new CAtTip(1, ui->messageListWidget);
    connect(m_topTip, &CAtTip::onAtButtonClicked, this, &CIMWnd::_onUnreadBtnAtTopClicked);
    connect(m_bottomTip, &CAtTip::onAtButtonClicked, this, &CIMWnd::_onUnreadBtnAtBottomClicked);
    m_topTip->hide();
    m_bottomTip->hide();
    m_autoScrollTimer = new QTimer(this);
    connect(m_autoScrollTimer, &QTimer::timeout, this, &CIMWnd::_onAutoScollTimerOut);
    _setupMultiSelect();
}

CIMWnd::~CIMWnd()
{
    // The face window was created without a parent, so no Qt parent deletes it and it has to go
    // here.
    delete m_faceWnd.data();
    // The form's widgets are deleted by the QWidget base, after this class's members are gone. The
    // table therefore outlives the window's hold on m_delegate, which is why it is detached below
    // while ui can still be used.
    m_autoScrollTimer->stop();
    // The table must forget its data source before the source goes.
    ui->messageListWidget->SetDelegate(nullptr);
}

// Builds the send, screenshot and file menus and the label of a banned input. The constructor
// calls it before _wire, once the form exists.
void CIMWnd::_initInputControls()
{
    auto* sendMenu = new CMenu(this);
    sendMenu->setObjectName(QStringLiteral("senMenu"));
    sendMenu->setWindowFlags(sendMenu->windowFlags() | Qt::FramelessWindowHint);
    sendMenu->setFixedSize(160, 72);
    auto* group = new QActionGroup(sendMenu);
    group->setExclusive(true);
    m_enterAction = sendMenu->addAction(tr("Press Enter to send"));
    m_ctrlEnterAction = sendMenu->addAction(tr("Press Ctrl+Enter to send"));
    for (QAction* action : {m_enterAction, m_ctrlEnterAction}) {
        action->setCheckable(true);
        group->addAction(action);
    }
    connect(m_enterAction, &QAction::triggered, this, &CIMWnd::_onEnterAction);
    connect(m_ctrlEnterAction, &QAction::triggered, this, &CIMWnd::_onEnterCtrlAction);
    // Needs both actions, since it sets their check marks, and also writes the key hint beside the
    // send button.
    SetSendKeyMode(kSendByEnter);

    auto* cutMenu = new CMenu(this);
    cutMenu->setObjectName(QStringLiteral("cutBtn"));
    cutMenu->setFixedWidth(250);
    connect(cutMenu->addAction(QIcon(), tr("Take a screenshot and hide current window")), &QAction::triggered, this,
        &CIMWnd::_onHideWndScreenShotClicked);
    ui->cutBtn->setMenu(cutMenu);

    auto* fileMenu = new CMenu(this);
    fileMenu->setObjectName(QStringLiteral("fileBtn"));
    connect(fileMenu->addAction(QCoreApplication::translate("", "send file")), &QAction::triggered, this,
        &CIMWnd::_onSendFileBtnClicked);
    connect(fileMenu->addAction(tr("send folder")), &QAction::triggered, this, &CIMWnd::_onSendFolderBtnClicked);
    ui->fileBtnTool->setStyleSheet(QStringLiteral("::menu-indicator{ image: none; }"));
    // The menu is opened by hand to place it above the button: with a size hint 60 pixels high it
    // starts at y = -60 in the button's coordinates, so its lower edge meets the button's upper
    // edge.
    connect(ui->fileBtnTool, &QPushButton::clicked, this, [fileMenu, this] {
        fileMenu->exec(ui->fileBtnTool->mapToGlobal(QPoint(0, -fileMenu->sizeHint().height())));
    });

    // A child of the input, so it lies over the text. It has no layout and gets its size in
    // SetInputForbidden each time it is shown.
    m_bannedLabel = new QLabel(tr("Banned"), ui->inputTextEdit);
    m_bannedLabel->setAlignment(Qt::AlignCenter);
    m_bannedLabel->hide();
    ui->inputTextEdit->setAcceptRichText(true);
    m_font.family = QStringLiteral("微软雅黑");
    m_font.pointSize = 9;
}

// Must run exactly once: Qt does not drop repeated connections, so a second call would make every
// button act twice. Slots that use the tips or the scroll timer depend on objects the constructor
// creates only after this call.
void CIMWnd::_wire()
{
    CInputTextEdit* input = ui->inputTextEdit;
    // The button's state is read after the click has toggled it. onShowSessHistory goes out with
    // each click, onUIHistoryMsgShow only with the one that checks the button.
    connect(ui->historyBtn, &QPushButton::clicked, this, [this] {
        if (ui->historyBtn->isChecked())
            emit onUIHistoryMsgShow(m_sessionId);
        emit onShowSessHistory(m_sessInfo);
    });
    connect(ui->fontBtn, &QPushButton::clicked, this, &CIMWnd::_onBtnFontMenu);
    connect(ui->sendBtn, &QPushButton::clicked, this, &CIMWnd::_onSendBtnClicked);
    connect(ui->faceBtn, &QPushButton::clicked, this, &CIMWnd::_onFaceBtnClicked);
    connect(ui->picBtn, &QPushButton::clicked, this, &CIMWnd::_onPicBtnClicked);
    connect(ui->cutBtn, &QToolButton::clicked, this, &CIMWnd::_onUiCaptureBtnClicked);
    connect(ui->voteBtnTool, &QPushButton::clicked, this, &CIMWnd::_onUiVoteBtnClicked);
    connect(ui->groupFilesBtn, &QPushButton::clicked, this, &CIMWnd::_onUiGroupFilesBtnClicked);
    connect(ui->startVncBtn, &QPushButton::clicked, this, &CIMWnd::_onUiOpenRemoteDesktop);
    connect(ui->historyMsgBtn, &QPushButton::clicked, this, &CIMWnd::_onHistoryMsgBtnClicked);
    // The loader is shared and can outlive this window; passing this as the context object ends
    // the connection when the window is destroyed.
    connect(AvatarLoader::GetInstance().get(), &AvatarLoader::onAvatarChanged, this,
        [this](const QString& sessionId, qint64 gid) { _onAvatarChanged(sessionId, gid); });
    connect(m_faceWnd.data(), &CFaceWnd::onSysFaceItemClicked, this, &CIMWnd::_onSysFaceItemClicked);
    connect(input, &CInputTextEdit::onEnterAtInTextEdit, this, &CIMWnd::_onEnterAtInTextEdit);
    connect(input, &CInputTextEdit::onControlReturnDone, this, &CIMWnd::_onControlReturnDone);
    connect(input, &CInputTextEdit::onReturnDone, this, &CIMWnd::_onReturnDone);
    // Goes straight to the send handler and so sends in either send key mode, unlike the two
    // return signals above, whose handlers look at m_sendKeyMode first.
    connect(input, &CInputTextEdit::onUiAltSSendMsg, this, &CIMWnd::_onSendBtnClicked);
    connect(input, &QTextEdit::textChanged, this, &CIMWnd::_onInputTextEditTextChange);
    connect(input, &CInputTextEdit::onInsertFileObject, this,
        [this](const QString& file, bool isLargeImg) { emit onInsertFileObjectWnd(file, isLargeImg); });
    connect(input, &CInputTextEdit::onCheckSendFolderArgs, this, &CIMWnd::onInsertFolderObjectWnd);
    connect(ui->boldButton, &QPushButton::clicked, this, &CIMWnd::_onBtnFontBold);
    connect(ui->ItalicButton, &QPushButton::clicked, this, &CIMWnd::_onBtnFontItalic);
    connect(ui->underLineButton, &QPushButton::clicked, this, &CIMWnd::_onBtnFontUnderline);
    connect(ui->colorButton, &QPushButton::clicked, this, &CIMWnd::_onBtnFontColor);
    connect(ui->fontSizeComboBox, &QComboBox::currentTextChanged, this, &CIMWnd::_onComboFontSizeChanged);
    connect(ui->fontFamilyComboBox, &QComboBox::currentTextChanged, this, &CIMWnd::_onComboFontNameChanged);
    connect(ui->allHistoryList, &CHistoryMsgList::onLoadMoreMsg, this, &CIMWnd::onLoadMoreMsgAtTop);
    // The delegate gives the message id as a double, which is turned back into an integer here. A
    // double holds whole numbers exactly up to 2^53, so ids are exact within that range.
    connect(m_delegate.get(), &MsgListDelegate::onLoadMoreMsgAtTop, this,
        [this](const QString& sessId, double msgId, int fromType) {
            emit onLoadMoreMsgAtTop(sessId, static_cast<qlonglong>(msgId), fromType);
        });
    // Queued: the delegate tells it mid-change, before the view has its rows.
    connect(m_delegate.get(), &MsgListDelegate::onRowsShownChanged, this,
        [this] {
            // Taking the list empties the delegate's record of changed rows in one go; each row is
            // then reloaded on its own in section 0, without a reload of the whole table.
            for (const int row : m_delegate->TakeRowsShownChanged())
                m_msgView->ReloadRowAtIndexPath(CTableIndexPath(0, row));
        },
        Qt::QueuedConnection);
    connect(ui->searchLineEdit, &QLineEdit::textChanged, this, &CIMWnd::_onUiSearchTextChange);
    connect(ui->paritcipantListView, &QListView::doubleClicked, this, &CIMWnd::_onUITreeNodeDbClick);
    connect(ui->paritcipantListView, &CParticipantListView::onMenuClicked, this, &CIMWnd::onParticipantMenuRequest);
    connect(ui->paritcipantListView, &QListView::clicked, this, &CIMWnd::_onParticipantClicked);
    connect(ui->searchListView, &QListView::clicked, this, &CIMWnd::_onParticipantClicked);
    connect(ui->searchListView, &QListView::doubleClicked, this, &CIMWnd::_onUITreeNodeDbClick);
    connect(ui->inviteBtn, &QPushButton::clicked, this, [this] { emit onUIInviteBtnClick(m_sessInfo); });
    // Focus leaves the title field before the new title is announced, so that editing is over when
    // the receivers run.
    connect(ui->titleLabel, &CSessTitleLineEdit::onMupltiSessTitleChanged, this, [this](const QString& title) {
        setFocus();
        emit onUIModifyMultiShowTitle(m_sessionId, title);
    });
    connect(ui->titleLabel, &QLineEdit::returnPressed, this, [this] { setFocus(); });
    connect(ui->shakeBtn, &QPushButton::clicked, this, [this] { emit onUiShakeBtnClicked(m_sessionId); });
    MsgListDelegate* delegate = m_delegate.get();
    connect(delegate, &MsgListDelegate::onAvatarMenu, this, &CIMWnd::_onAvatarMenuShow);
    connect(delegate, &MsgListDelegate::onUICopy, this, &CIMWnd::_onUiMultiCopy);
    connect(delegate, &MsgListDelegate::onMultiSelectAction, this, &CIMWnd::_onMultiSelectAction);
    connect(delegate, &MsgListDelegate::onForwardOneMsg, this, &CIMWnd::_onForwardOneMsg);
    connect(delegate, &MsgListDelegate::onConnectRemoteDesktop, this, &CIMWnd::_onConnectRemoteDesktop);
    // The centre is one shared instance, so its copy signal ends in the same handler as the
    // delegate's own copy signal, connected above.
    connect(CRichEditCenter::GetInstance(), &CRichEditCenter::onMultiCopy, this, &CIMWnd::_onUiMultiCopy);
    connect(CRichEditCenter::GetInstance(), &CRichEditCenter::onSelectMsgContentMoved, this,
        &CIMWnd::_onSelectMsgContentMoved);
    connect(ui->messageListWidget, &CTableView::tableViewScrollToY, this, &CIMWnd::_onOutputScrollBar);
    connect(ui->settingBtn, &QPushButton::clicked, this, &CIMWnd::_onSettingBtnClicked);
    connect(ui->quitMultiSelectBtn, &QPushButton::clicked, this, &CIMWnd::_onExitMultiSelectModel);
    connect(ui->receiptBtn, &QPushButton::clicked, this, [this] { emit onUIReceiptBtnClicked(m_sessionId); });
    connect(ui->appToolBtn, &QToolButton::clicked, this, &CIMWnd::_onAppToolBtnClicked);
    connect(ui->appToolBtn2, &QToolButton::clicked, this, &CIMWnd::_onAppToolBtnClicked);
    connect(ui->titleLabel, &CSessTitleLineEdit::onSessTitleClicked, this, [this] {
        // Stricter than the remote desktop button: HasPeer also accepts type 10, but only a type 0
        // title opens the peer's card. The file assistant is refused by HasPeer.
        if (m_sessInfo.type == 0 && HasPeer(m_sessInfo)) {
            const qint64 peer = ClientUtils::GetPeerGidFromSessId(m_sessionId, m_myGid);
            emit onSingleSessPeerTitleClick(peer, QCursor::pos());
        }
    });
    // The pending-announcement banner opens the announcement as a click on its text does.
    connect(m_banner, &CRemindBanner::onClick, this, &CIMWnd::_openShownAnnouncement);
    connect(ui->announceEditableBtn, &QPushButton::clicked, this, [this] {
        // The shown announcement travels as a property of its text widget. After ResetWnd the
        // property is invalid and value() gives a default-constructed record, so the session id is
        // filled in from the window in any case.
        auto info = ui->announcementContentEdit->property("announcementInfo").value<GroupAnnouncementInfo>();
        info.sessionId = m_sessionId;
        emit onShowGroupAnnouncementDetail(info, true, true);
    });
    // Collects the line edits of the card by type, so a field added to the form is covered without
    // a change here. The work note is wired by its own call.
    for (QLineEdit* field : ui->personInfoPage->findChildren<QLineEdit*>())
        _wireCardMenu(field);
    _wireCardMenu(ui->worknoteTextEdit);
    connect(ui->splitter, &QSplitter::splitterMoved, this, [this] {
        CTableView* view = ui->messageListWidget;
        // Dragging the splitter keeps a reader at the end who is within 40 pixels of it: with a
        // maximum of 1000 a position of 965 jumps to the bottom, while 950 stays where it is.
        if (view->GetScrollValue() + 40 >= view->GetScrollMaximum())
            view->ScrollToBottom();
    });
}

// ---- sessions

void CIMWnd::SetCurSession(const CSessionInfo& session)
{
    // Lifts the fixed height of 400 set in the constructor; without this the splitter could not
    // resize the message list.
    ui->messageListWidget->setMinimumHeight(0);
    ui->messageListWidget->setMaximumHeight(QWIDGETSIZE_MAX);
    m_sessInfo = session;
    m_banner->hide();
    // Calling this again for the same session keeps the draft and the tips. The test needs the old
    // id, so m_sessionId must not be assigned before this block.
    if (session.sessionId != m_sessionId) {
        ui->inputTextEdit->clear();
        ui->inputTextEdit->setFocus();
        // The tips count the previous chat's messages.
        ClearUnreadMsgList();
        ClearNewMsgList();
    }
    m_sessionId = session.sessionId;
    // Only a group session picks its page here; for other types the side keeps the page it had.
    if (session.type == kGroupSession)
        ui->historyStackedWidget->setCurrentWidget(ui->groundPage);
    // Two conditions meet here: the session must have somebody at the other end, and
    // m_rdpBtnAllowed must permit the button.
    ui->startVncBtn->setVisible(HasPeer(session) && m_rdpBtnAllowed);
    _updateListContext();
}

void CIMWnd::SetMyGid(qint64 gid)
{
    m_myGid = gid;
    _updateListContext();
}

void CIMWnd::SetNameDisplayMode(int mode)
{
    m_nameMode = mode;
    _updateListContext();
}

// The context is built whole from members on each call, so session, own id and name mode may be
// set in any order. m_sessInfo has to be assigned before the call, as the type is read from it.
void CIMWnd::_updateListContext()
{
    MsgListContext context;
    context.sessType = m_sessInfo.type;
    context.nameMode = m_nameMode;
    context.selfGid = m_myGid;
    m_delegate->SetListContext(context);
}

// Takes over changed data of a session without the effects of SetCurSession: the draft, the tips
// and the side page stay, and no new list context goes to the delegate.
void CIMWnd::UpdateSessInfo(const CSessionInfo& session)
{
    m_sessInfo = session;
    m_sessionId = session.sessionId;
}

void CIMWnd::ResetWnd()
{
    // The session is emptied first because later steps read it: clearing the input runs
    // _onInputTextEditTextChange, and SetInputForbidden asks for the session type.
    m_sessInfo = CSessionInfo();
    m_sessionId.clear();
    ui->titleLabel->ClearTitles();
    ui->subTitleLabel->clear();
    ui->inputTextEdit->clear();
    ui->inputTextEdit->ClearFaceUrls();
    ui->searchLineEdit->clear();
    ui->settingBtn->hide();
    ui->participantStackWidget->setCurrentWidget(ui->participantPage);
    ui->historyStackedWidget->setCurrentWidget(ui->emptyPage);
    ui->historyStackedWidget->hide();
    // The rows are removed from the model itself and not just from the view, so whoever shares the
    // model sees it empty too. A list without a model is skipped.
    if (auto* model = ui->paritcipantListView->model())
        model->removeRows(0, model->rowCount());
    ui->allHistoryList->ClearMsgList();
    // The delegate is emptied before ReloadData below; the other way round the table would build
    // the old chat's rows once more.
    m_delegate->ClearMsgInfoList();
    m_lastEntryTime = -1;
    m_delegate->SetOnlineDocBtnInfoList(m_onlineDocBtns);
    ui->messageListWidget->ReloadData();
    m_msgListLoaded = false;
    ui->announcementContentEdit->clear();
    ui->announcementContentEdit->setProperty("announcementInfo", QVariant());
    ui->announcementTitle->setText(tr("Announcement"));
    ui->noticeContentStackedWidget->setCurrentWidget(ui->defaultAnnoucePage);
    m_workMsg = CMsgInfo();
    // Lifts a ban left by the previous chat, which also enables the tool buttons again before some
    // of them are hidden below.
    SetInputForbidden(false);
    ui->receiptBtn->setChecked(false);
    for (QWidget* w : {static_cast<QWidget*>(ui->groupFilesBtn), static_cast<QWidget*>(ui->startVncBtn),
             static_cast<QWidget*>(ui->historyMsgBtn), static_cast<QWidget*>(ui->voteBtnTool),
             static_cast<QWidget*>(ui->shakeBtn), static_cast<QWidget*>(ui->appToolBtn)})
        w->hide();
    ui->chatToolStackedWidget->setCurrentWidget(ui->chatToolWidget);
    ui->inputTextEdit->show();
    ui->sendBtn->show();
    ui->sendWidget->show();
    m_atFilterText.clear();
    ClearNewMsgList();
}

void CIMWnd::SetSessRight(bool isOwner, bool ownerInSession, int right)
{
    m_isOwner = isOwner;
    m_ownerInSession = ownerInSession;
    m_right = right;
}

void CIMWnd::GetSessRight(bool& isOwner, bool& ownerInSession, int& right) const
{
    isOwner = m_isOwner;
    ownerInSession = m_ownerInSession;
    right = m_right;
}

CParticipantListView* CIMWnd::GetParticipantListView() const
{
    return ui->paritcipantListView;
}

CParticipantListView* CIMWnd::GetParticipantSearchListView() const
{
    return ui->searchListView;
}

QString CIMWnd::GetSearchText() const
{
    return ui->searchLineEdit->text();
}

CInputTextEdit* CIMWnd::GetInputEdit() const
{
    return ui->inputTextEdit;
}

CTableView* CIMWnd::GetMsgListView() const
{
    return ui->messageListWidget;
}

// ---- input

void CIMWnd::InsertAtObject(const QString& text, qint64 gid, const QString& /*filterText*/)
{
    CInputTextEdit* input = ui->inputTextEdit;
    const QString plain = input->toPlainText();
    // lastIndexOf gives -1 when nothing is found, so the larger value is the last at sign of
    // either width, or -1 when there is none.
    const int at = std::max(plain.lastIndexOf(QLatin1Char('@')), plain.lastIndexOf(kFullWidthAt));
    QTextCursor cursor = input->textCursor();
    // Only an at sign before the cursor is replaced; otherwise the mention goes in at the cursor.
    if (at >= 0 && at < cursor.position()) {
        // Selects from the cursor back to the at sign. In "hi @bo" with the cursor at 6 the sign
        // is at 3, so "@bo" is removed and the mention goes in at 3.
        cursor.setPosition(at, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        input->setTextCursor(cursor);
    }
    input->InsertAtObject(text, gid);
}

void CIMWnd::InsertFileObject(const QString& path)
{
    ui->inputTextEdit->InsertFileObject(path);
}

void CIMWnd::InsertReplyObject(const CMsgInfo& msg)
{
    ui->inputTextEdit->InsertReplyObject(msg);
}

int CIMWnd::GetTextEditPackerList(std::vector<CTextEditPacker>& out, bool skipSensitiveCheck)
{
    return InputPacker::GetTextEditPackerList(ui->inputTextEdit->document(), m_sessionId, skipSensitiveCheck,
        m_nameMode, out);
}

void CIMWnd::InsertMsgToInputEdit(const CMsgInfo& msg)
{
    InputPacker::InsertMsgToInputEdit(ui->inputTextEdit, msg);
}

// Values other than the two modes are ignored and the earlier mode stays. setChecked does not
// raise triggered, so a mode set from code is not reported through onUISetSendBtnType; only a
// choice in the menu is.
void CIMWnd::SetSendKeyMode(int mode)
{
    if (mode != kSendByEnter && mode != kSendByCtrlEnter)
        return;
    m_sendKeyMode = mode;
    m_enterAction->setChecked(mode == kSendByEnter);
    m_ctrlEnterAction->setChecked(mode == kSendByCtrlEnter);
    ui->label->setText(mode == kSendByEnter ? tr("\"Enter\"send,\"Ctrl+Enter\"line feed")
                                            : tr(" \"Ctrl+Enter\"send,\"Enter\"line feed"));
}

void CIMWnd::ActivateInputEdit()
{
    ui->inputTextEdit->activateWindow();
    ui->inputTextEdit->setFocus();
}

void CIMWnd::ClearInputEdit()
{
    // clear() does not reset the format when the cursor already stands at the start of the text,
    // so it is reset first; otherwise the next message could begin in the old format.
    ui->inputTextEdit->setCurrentCharFormat(QTextCharFormat());
    ui->inputTextEdit->clear();
}

void CIMWnd::SetInputFont(const RichEditFont& font)
{
    // Only two weights are kept: anything other than exactly Bold, DemiBold included, becomes
    // Normal.
    m_font.weight = font.weight == QFont::Bold ? QFont::Bold : QFont::Normal;
    m_font.italic = font.italic;
    m_font.underline = font.underline;
    QTextCharFormat fmt;
    fmt.setFontWeight(m_font.weight);
    fmt.setFontItalic(font.italic);
    fmt.setFontUnderline(font.underline);
    // A size of zero or less is left out of the format, and merging changes only properties that
    // are set, so the text keeps the sizes it has.
    if (font.pointSize > 0)
        fmt.setFontPointSize(font.pointSize);
    fmt.setFontFamily(font.family);
    CInputTextEdit* input = ui->inputTextEdit;
    QTextCursor cursor = input->textCursor();
    // The cursor is a copy that is never set back, so the whole draft is formatted while the
    // user's own selection and caret stay as they were.
    cursor.select(QTextCursor::Document);
    cursor.mergeCharFormat(fmt);
    // The merge above reaches existing text only; this one gives the format to what is typed next,
    // which is all there is when the draft is empty.
    input->mergeCurrentCharFormat(fmt);
    input->setFocus();
}

// Mode 0 is receipts forced on by the administrator, 1 is off, 2 is on by choice, and any other
// value hides the button. GetReceiptChecked later reads the result from the button itself.
void CIMWnd::SetReceiptMode(int mode)
{
    QPushButton* button = ui->receiptBtn;
    if (ClientUtils::IsRcaSessType(m_sessInfo.type)) {
        button->setEnabled(false);
        return;
    }
    // Undoes an earlier mode 0 or a hidden state first; the cases below then only have to take
    // away what does not apply.
    button->setEnabled(true);
    button->show();
    switch (mode) {
    case 0:
        button->setEnabled(false);
        button->setProperty("isCheckedProperty", true);
        button->setChecked(true);
        button->setToolTip(tr("The administrator has turned on the Read receipt"));
        break;
    case 1:
        button->setChecked(false);
        button->setProperty("isCheckedProperty", false);
        button->setToolTip(tr("Enable Read receipt mode"));
        break;
    case 2:
        button->setChecked(true);
        button->setProperty("isCheckedProperty", true);
        button->setToolTip(tr("Exit Read receipt mode"));
        break;
    default:
        button->hide();
        break;
    }
    // While the input has the focus its hint stays empty, as eventFilter clears it on FocusIn, so
    // the hint is written only without focus.
    if ((mode == 0 || mode == 2) && !ui->inputTextEdit->hasFocus())
        ui->inputTextEdit->setPlaceholderText(tr("Enter your message here..."));
    // Changing a dynamic property does not restyle a widget by itself; setting the sheet again
    // makes any selector on isCheckedProperty take effect.
    button->setStyleSheet(styleSheet());
    button->update();
}

void CIMWnd::SetReceiptTooltip(bool on)
{
    ui->receiptBtn->setToolTip(on ? tr("Exit Read receipt mode") : tr("Enable Read receipt mode"));
}

bool CIMWnd::GetReceiptChecked() const
{
    // A disabled button counts as checked, which is how receipts forced on by the administrator in
    // mode 0 are reported.
    return ui->receiptBtn->isEnabled() ? ui->receiptBtn->isChecked() : true;
}

void CIMWnd::SetInputForbidden(bool forbidden)
{
    m_inputForbidden = forbidden;
    ui->inputTextEdit->setEnabled(!forbidden);
    ui->sendBtn->setEnabled(!forbidden);
    if (forbidden) {
        // The label does not follow the input's size by itself, so it is fitted each time the ban
        // is shown.
        m_bannedLabel->resize(ui->inputTextEdit->size());
        m_bannedLabel->show();
        ui->announceEditableBtn->setEnabled(false);
    } else {
        m_bannedLabel->hide();
        ui->announceEditableBtn->setEnabled(!ClientUtils::IsRcaSessType(m_sessInfo.type));
    }
    for (QAbstractButton* button : ui->chatToolWidget->findChildren<QAbstractButton*>()) {
        // The receipt button keeps its own state. Disabled, it would read as receipts on in
        // GetReceiptChecked, and enabling it after a ban would undo the lock of mode 0.
        if (button != ui->receiptBtn)
            button->setEnabled(!forbidden);
    }
}

bool CIMWnd::IsInputDisabled() const
{
    return !ui->inputTextEdit->isEnabled();
}

void CIMWnd::SetScreenShotKeyTip(const QString& keys)
{
    ui->cutBtn->setToolTip(tr("screenshot(%1)").arg(keys));
}

void CIMWnd::OnCaptureDone(int32_t result, const QString& /*imagePath*/, qint64 startMs)
{
    // The main window is raised whatever the result was; only result 1 moves the focus to the
    // input.
    if (m_raiseMainWnd)
        m_raiseMainWnd();
    if (result == 1) {
        ui->inputTextEdit->setFocus();
        ZLOG_INFO << "paste capture image, spent:" << (QDateTime::currentMSecsSinceEpoch() - startMs) << "ms";
        ui->inputTextEdit->setFocus();
    }
}

void CIMWnd::InsertDropMimeData(const QMimeData* data)
{
    ui->inputTextEdit->insertFromMimeData(data);
}

bool CIMWnd::IsAtBeforeCursor() const
{
    const QTextCursor cursor = ui->inputTextEdit->textCursor();
    const int pos = cursor.position();
    // At position 0 there is no character before the cursor to look at.
    if (pos < 1)
        return false;
    const QChar before = ui->inputTextEdit->document()->characterAt(pos - 1);
    return before == QLatin1Char('@') || before == kFullWidthAt;
}

void CIMWnd::_onSendBtnClicked()
{
    emit onUISendBtnClicked(m_sessionId);
}

// Return and Ctrl+Return swap roles with the mode: under kSendByEnter this one sends and
// _onControlReturnDone starts a new line, under kSendByCtrlEnter the reverse. Exactly one of the
// two sends in either mode.
void CIMWnd::_onReturnDone()
{
    if (m_sendKeyMode == kSendByEnter)
        _onSendBtnClicked();
    else
        ui->inputTextEdit->textCursor().insertBlock();
}

void CIMWnd::_onControlReturnDone()
{
    if (m_sendKeyMode == kSendByCtrlEnter)
        _onSendBtnClicked();
    else
        ui->inputTextEdit->textCursor().insertBlock();
}

void CIMWnd::_onEnterAction()
{
    SetSendKeyMode(kSendByEnter);
    emit onUISetSendBtnType(kSendByEnter);
}

void CIMWnd::_onEnterCtrlAction()
{
    SetSendKeyMode(kSendByCtrlEnter);
    emit onUISetSendBtnType(kSendByCtrlEnter);
}

void CIMWnd::_onEnterAtInTextEdit()
{
    if (m_sessInfo.type != kGroupSession)
        return;
    const QRect rect = QGuiApplication::inputMethod()->cursorRectangle().toRect();
    emit onUIInputRichEditEnterAt(m_sessionId, rect.topLeft());
}

void CIMWnd::_onInputTextEditTextChange()
{
    // A reader at the foot of the chat stays there as the input grows. Asked again when the input
    // has settled: rows read in below the view meanwhile are history the reader has not reached.
    CTableView* view = ui->messageListWidget;
    // Near means less than 48 pixels from the end. The lambda holds only the view's pointer, so it
    // can be used again from the timer below.
    const auto nearFoot = [view] { return view->GetScrollMaximum() - view->GetScrollValue() < 48; };
    const bool atFoot = nearFoot();
    // Laying the whole draft out again costs far more than a keystroke: only when the input
    // area's width changed.
    const int width = ui->bottomStackedWidget->width() - 30;
    // The last width is remembered, so a keystroke in an area of unchanged width skips the new
    // layout.
    if (width != m_inputLayoutWidth) {
        m_inputLayoutWidth = width;
        // The width of the area, not the ideal width of the text so far: narrowed to the first
        // letter typed, every later word would break after it ("M|orning").
        ui->inputTextEdit->document()->setTextWidth(width);
    }
    m_bottomHeight = ui->bottomStackedWidget->height();
    if (atFoot) {
        // Both tests must pass: a reader who was at the end, but has 600 pixels of rows below
        // after the 100 ms, is not moved. The view is the timer's context, so nothing runs once it
        // is destroyed.
        QTimer::singleShot(100, view, [view, nearFoot] {
            if (nearFoot())
                view->ScrollToBottom();
        });
    }
    if (m_sessInfo.type != kGroupSession)
        return;
    // The popup controller may be absent, so each use below is guarded; the filter text is kept up
    // to date regardless.
    const auto popup = CAtUserController::GetInstance();
    const QString plain = ui->inputTextEdit->toPlainText();
    if (plain.isEmpty()) {
        m_atFilterText.clear();
        if (popup)
            popup->SetAtUserWndVisible(false);
        return;
    }
    const int cursor = ui->inputTextEdit->textCursor().position();
    if (cursor < 1)
        return;
    // Only the last at sign in the draft counts, of either width, even when the cursor stands
    // before it.
    const int at = std::max(plain.lastIndexOf(QLatin1Char('@')), plain.lastIndexOf(kFullWidthAt));
    if (at < 0) {
        m_atFilterText.clear();
        if (popup)
            popup->SetAtUserWndVisible(false);
        return;
    }
    const QRect rect = QGuiApplication::inputMethod()->cursorRectangle().toRect();
    QFont font = QApplication::font();
    font.setPixelSize(14);
    const QRect bound = QFontMetrics(font).boundingRect(QStringLiteral("@  "));
    // Places the popup beside and below the caret: to the right by the width of an at sign and two
    // spaces, down by one text height and 7 pixels more.
    const QPoint point(rect.x() + bound.width(), rect.y() + bound.height() + 7);
    // In "hi @bo" the sign is at 3: with the cursor at 6 the length is 2 and the filter "bo",
    // right after the sign it is 0 and the filter empty. With the cursor at 2 it is -2, and all
    // the text after the sign is taken.
    const int length = cursor - at - 1;
    m_atFilterText = length < 0 ? plain.mid(at + 1) : plain.mid(at + 1, length);
    if (popup)
        popup->UpdateAtUserWnd(m_atFilterText, point);
}

void CIMWnd::_onSysFaceItemClicked(QString emotionName)
{
    ui->inputTextEdit->InsertSysFace(emotionName);
}

void CIMWnd::_onFaceBtnClicked()
{
    if (!m_faceWnd)
        return;
    const QPoint anchor = ui->faceBtn->mapToGlobal(QPoint(0, 0));
    // The panel goes above the button with a gap of 4 pixels: for a button at y = 600 and a panel
    // 250 high its top is at 346.
    m_faceWnd->move(anchor.x(), anchor.y() - m_faceWnd->height() - 4);
    m_faceWnd->show();
    m_faceWnd->activateWindow();
}

void CIMWnd::_onPicBtnClicked()
{
    // The dialog runs its own event loop, in which this window can be destroyed. The guarded
    // pointer then turns null, and it has to be tested before ui or any member is touched.
    QPointer<CIMWnd> self(this);
    const QList<QUrl> files = ClientUtils::ShowFileDialog(tr("Open Images"),
        tr("Images (*.bmp *.jpg *.jpeg *.gif *.png *.ico)"), QString(), QFileDialog::ExistingFile);
    if (!self || files.isEmpty())
        return;
    ui->inputTextEdit->InsertImage(files.first().toLocalFile());
}

void CIMWnd::_onSendFileBtnClicked()
{
    ZLOG_INFO << "file button clicked";
    QPointer<CIMWnd> self(this);
    const QList<QUrl> files = ClientUtils::ShowFileDialog(QCoreApplication::translate("", "send file"),
        tr("All (*)"), QString(), QFileDialog::ExistingFile);
    if (!self || files.isEmpty())
        return;
    InsertChosenFile(files.first().toLocalFile());
}

// Checks the size before the file enters the draft: empty files, an unknown limit and files above
// the limit each end in a warning. A file exactly as large as the limit is accepted.
void CIMWnd::InsertChosenFile(const QString& path)
{
    // QFileInfo reports 0 for a path that does not exist as well, so a file that vanished after
    // the choice gets the same warning as an empty one.
    const qint64 size = QFileInfo(path).size();
    QWidget* parent = window();
    if (size == 0) {
        CCustomMessageBox::showWarning(parent, tr("Tip"), tr("Can not send zero size of file"), QMessageBox::Ok);
        return;
    }
    // Stays negative while no limit is known, which refuses the file below. A set m_uploadLimit
    // decides alone; the stored setting is asked only without it.
    qint64 limit = -1;
    if (m_uploadLimit) {
        limit = m_uploadLimit();
    } else if (auto settings = AppModel::GetInstance()->SettingDataMgr()) {
        EntComCfgItem item;
        if (settings->GetEntComCfgItem(1, item))
            limit = item.value;
    }
    if (limit < 0) {
        CCustomMessageBox::showWarning(parent, tr("Tip"), tr("Server size not have upload limit settings"), QMessageBox::Ok);
        return;
    }
    if (size <= limit) {
        ui->inputTextEdit->InsertFileObject(path);
        return;
    }
    // Whole megabytes, rounded down: 104857600 bytes reads as 100 MB, and 1572864 bytes, one and a
    // half, as 1 MB.
    CCustomMessageBox::showWarning(parent, tr("Tip"),
        tr("File size too large, server limit are %1 MB").arg(limit / 1048576), QMessageBox::Ok);
}

void CIMWnd::_onSendFolderBtnClicked()
{
    QPointer<CIMWnd> self(this);
    const QList<QUrl> dirs = ClientUtils::ShowFileDialog(QCoreApplication::translate("", "Select folder"),
        tr("All (*)"), QString(), QFileDialog::Directory);
    if (!self || dirs.isEmpty())
        return;
    // A folder goes in by its absolute path, without the size checks that InsertChosenFile makes
    // for a single file.
    ui->inputTextEdit->InsertFolderObject(QFileInfo(dirs.first().toLocalFile()).absoluteFilePath());
}

// ---- font bar

void CIMWnd::_applyFont()
{
    // The font bar only announces the changed font; the draft itself is formatted in SetInputFont.
    emit onInputRicheditFontChanged(m_font);
}

void CIMWnd::_onBtnFontMenu()
{
    ui->fontSetWidget->setVisible(!ui->fontSetWidget->isVisible());
}

void CIMWnd::_onBtnFontBold()
{
    m_font.weight = ui->boldButton->isChecked() ? QFont::Bold : QFont::Normal;
    _applyFont();
}

void CIMWnd::_onBtnFontItalic()
{
    m_font.italic = ui->ItalicButton->isChecked();
    _applyFont();
}

void CIMWnd::_onBtnFontUnderline()
{
    m_font.underline = ui->underLineButton->isChecked();
    _applyFont();
}

void CIMWnd::_onBtnFontColor() {}

void CIMWnd::_onComboFontNameChanged(QString fontName)
{
    m_font.family = fontName;
    _applyFont();
}

void CIMWnd::_onComboFontSizeChanged(QString fontSzie)
{
    bool ok = false;
    const int size = fontSzie.toInt(&ok);
    // Text that is no positive number, such as an empty box, is ignored and the last good size
    // stays in use.
    if (ok && size > 0) {
        m_font.pointSize = size;
        _applyFont();
    }
}

// ---- events

void CIMWnd::showEvent(QShowEvent* event)
{
    // The same signal is sent when the input gains focus, so receivers get it repeatedly for one
    // session.
    emit onIMWndShow(m_sessionId);
    QWidget::showEvent(event);
}

void CIMWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The tips follow every resize, also one of height alone, which leaves the rows below
    // untouched.
    _moveAtTip();
    // The messages wrap to the width: once it has settled they are measured again; a new height
    // changes no row.
    if (event->oldSize().width() == event->size().width()) {
        return;
    }
    if (!m_relayoutTimer) {
        m_relayoutTimer = new QTimer(this);
        m_relayoutTimer->setSingleShot(true);
        m_relayoutTimer->setInterval(kRelayoutDelayMs);
        connect(m_relayoutTimer, &QTimer::timeout, this, [this] { ui->messageListWidget->LayoutCells(); });
    }
    // Starting a running timer begins its interval again, so the rows are laid out only after the
    // width has stopped changing.
    m_relayoutTimer->start();
}

void CIMWnd::changeEvent(QEvent* event)
{
    // The messages on screen are read once the window is in front: a chat opened in a window in the
    // back, whose unread messages all fit the view, is never scrolled to tell the tips so.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && IsMsgListLoaded()) {
        UpdateMsgTips();
    }
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // retranslateUi writes the form's own texts back, so the key hint for the current mode has
        // to be set again, in the new language.
        SetSendKeyMode(m_sendKeyMode);
        return;
    }
    QWidget::changeEvent(event);
}

void CIMWnd::paintEvent(QPaintEvent*)
{
    // A QWidget subclass does not draw its style sheet background by itself; painting PE_Widget
    // through the style does that.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

// Returning true keeps the event from the watched widget. The popup's keys are tested first, so
// Return picks a member instead of sending; the Escape test near the end holds for every watched
// object.
bool CIMWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate)
        return false;
    if (watched == ui->inputTextEdit) {
        const auto popup = CAtUserController::GetInstance();
        const bool popupOpen = popup && popup->IsAtUserWndVisible();
        if (event->type() == QEvent::KeyPress && popupOpen) {
            // While the member popup is open the arrows and Return belong to it.
            switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Down:
                popup->SelectNextItem();
                return true;
            case Qt::Key_Up:
                popup->SelectPrevItem();
                return true;
            case Qt::Key_Return:
                popup->ChooseCurrentItem();
                return true;
            default:
                break;
            }
        }
        // Losing focus to the popup itself must not hide it, or a click on a member would close
        // the list before it could be chosen.
        if (event->type() == QEvent::FocusOut && popupOpen
            && QApplication::activeWindow() != popup->GetAtUserWnd().get())
            popup->SetAtUserWndVisible(false);
    }
    if (watched == ui->searchLineEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Return) {
            QWidget* page = ui->participantStackWidget->currentWidget();
            QListView* list = page == ui->participantPage ? static_cast<QListView*>(ui->paritcipantListView)
                              : page == ui->searchPage    ? static_cast<QListView*>(ui->searchListView)
                                                          : nullptr;
            // Without a list on the current page the key is swallowed, so the search field does
            // not act on it either.
            if (!list || !list->model())
                return true;
            const int rows = list->model()->rowCount();
            // With nothing selected the row is -1, so the first Down moves to row 0.
            const int current = list->currentIndex().row();
            if (key == Qt::Key_Return) {
                _onUITreeNodeDbClick(list->currentIndex());
                return true;
            }
            if (key == Qt::Key_Up) {
                // From row 3 this goes to row 2 and lets the key travel on. From row 1, row 0 or
                // no selection, row 0 is selected below and the key ends here.
                if (current - 1 > 0) {
                    list->setCurrentIndex(list->model()->index(current - 1, 0));
                    return false;
                }
                list->setCurrentIndex(list->model()->index(0, 0));
                return true;
            }
            // With 5 rows, row 3 moves to 4; at row 4 the test 5 < 5 fails, the last row stays
            // selected and the key is consumed.
            if (current + 1 < rows) {
                list->setCurrentIndex(list->model()->index(current + 1, 0));
                return false;
            }
            list->setCurrentIndex(list->model()->index(rows - 1, 0));
            return true;
        }
    }
    if (watched == ui->announcementContentEdit->viewport() && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        _openShownAnnouncement();
        return true;
    }
    if (watched == ui->inputTextEdit && event->type() == QEvent::FocusOut) {
        // Null when the focus left the application; the hint then stays empty. It also stays empty
        // when the focus moves to the widget named sessListView.
        QWidget* focus = QApplication::focusWidget();
        if (focus && focus->objectName() != QLatin1String("sessListView"))
            ui->inputTextEdit->setPlaceholderText(tr("Enter your message here..."));
    }
    if (watched == ui->inputTextEdit && event->type() == QEvent::FocusIn) {
        ui->inputTextEdit->setPlaceholderText(QString());
        emit onIMWndShow(m_sessionId);
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        emit onGetBackDefaultDialog();
        return true;
    }
    if (event->type() == QEvent::Move && m_banner)
        m_banner->update();
    return QWidget::eventFilter(watched, event);
}
