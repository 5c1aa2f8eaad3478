/*
 * Runs the chat pane for one session at a time: header, message table, input area and side panel.
 * The constructor builds the helpers and then connects them in _wire(). Most user actions leave as
 * signals carrying m_sessionId or m_sessInfo, and the listener does the work. SetCurSession moves
 * the pane to a session, and ResetWnd empties it. For mentions in groups, typing feeds a filter
 * text to the shared CAtUserController, eventFilter lends its popup the keys, and InsertAtObject
 * replaces the typed text with the mention.
 */
#include "im_wnd.h"
#include "ui_im_wnd.h"

#include "avatar_loader.h"
#include "at_user_wnd.h"
#include "controller/at_user_controller.h"
#include "delegate/msg_list_delegate.h"
#include "face_wnd.h"
#include "history_msg_list.h"
#include "input_packer.h"
#include "input_textedit.h"
#include "participant_list.h"
#include "remind_banner.h"
#include "sess_title_line_edit.h"
#include "table_view/table_view.h"
#include "widget/rich_edit.h"

#include "client_utils/gui/file_dialogs.h"
#include "client_utils/gui/widget_helpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QListWidgetItem>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>

namespace {
constexpr int kGroupSession = 1;
// U+FF20, the full-width at sign that East Asian input methods can type. It counts like '@'
// wherever a mention is looked for.
const QChar kFullWidthAt(0xFF20);

// Session types 0 and 10 are treated as one-to-one; they alone can show the remote desktop button
// and react to a click on the title.
bool IsSingleSession(int type)
{
    return type == 0 || type == 10;
}
} // namespace

// Q_INIT_RESOURCE must not be used inside a namespace, so this function is static at file level
// and not in the unnamed namespace above.
static void InitImWndResources()
{
    // The resources live in a static library: registered on first use.
    Q_INIT_RESOURCE(im_wnd);
}

// The order matters: the form first, then the face window and the delegate, then _wire(), which
// connects to signals of all three.
CIMWnd::CIMWnd(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::CIMWnd>())
{
    InitImWndResources();
    // Lets RichEditFont be passed through queued signal connections.
    qRegisterMetaType<RichEditFont>("RichEditFont");
    ui->setupUi(this);
    ui->historyStackedWidget->setCurrentIndex(1);
    ClientUtils::LoadStyleSheet(QStringLiteral(":/qss/imwnd.qss"), this);

    // What the input area needs before anything is wired.
    m_faceWnd = new CFaceWnd(nullptr);
    // The face window has no parent, as it floats above the pane, so the destructor has to delete
    // it.
    m_faceWnd->hide();
    m_banner = new CRemindBanner(ui->messageListWidget);
    m_banner->hide();
    m_msgView = ui->messageListWidget;
    // Pairs each button with the middle part of its image name: "face" becomes
    // ":/im_wnd/imwnd_face.png". A new tool button needs a row here and an image of that name in
    // the resources.
    const std::pair<QAbstractButton*, const char*> icons[] = {{ui->faceBtn, "face"}, {ui->picBtn, "picture"},
        {ui->cutBtn, "screenshot"}, {ui->fileBtnTool, "file"}, {ui->voteBtnTool, "vote"}, {ui->shakeBtn, "shake"},
        {ui->receiptBtn, "receipt"}, {ui->fontBtn, "font"}, {ui->inviteBtn, "invite"},
        {ui->groupFilesBtn, "group_files"}, {ui->historyMsgBtn, "history"}, {ui->settingBtn, "setting"},
        {ui->startVncBtn, "remote"}, {ui->appToolBtn, "apps"}, {ui->appToolBtn2, "apps"}};
    for (const auto& [button, name] : icons) {
        button->setIcon(QIcon(QStringLiteral(":/im_wnd/imwnd_%1.png").arg(QLatin1String(name))));
        button->setIconSize(QSize(26, 26));
    }
    ui->label->setText(tr("Enter to send, Ctrl+Enter for a new line"));

    // Several widgets report to eventFilter, but it acts on events of inputTextEdit alone and
    // passes the others to QWidget.
    installEventFilter(this);
    // Copies the window's own sheet, so it has to come after LoadStyleSheet.
    ui->chatToolStackedWidget->setStyleSheet(styleSheet());
    ui->inputTextEdit->installEventFilter(this);
    ui->messageListWidget->installEventFilter(this);
    ui->messageListWidget->ScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    ui->searchLineEdit->installEventFilter(this);
    ui->announcementContentEdit->viewport()->installEventFilter(this);
    ui->announcementContentEdit->installEventFilter(this);

    ui->historyStackedWidget->setCurrentWidget(ui->personInfoPage);
    ui->historyStackedWidget->setFixedWidth(180);
    ui->fontSetWidget->hide();
    ui->fontBtn->hide();
    ui->historyBtn->hide();
    ui->talkieFloatWidget->hide();
    // setItemDelegate does not take ownership; the list view frees the delegate as its QObject
    // parent.
    ui->searchListView->setItemDelegate(new SessParticipantListDelegate(ui->searchListView));
    ui->historyStackedWidget->installEventFilter(this);

    // The table is given a raw pointer while m_delegate holds the object, so the table must let go
    // of it before the object dies, as the destructor sees to.
    m_delegate = std::make_shared<MsgListDelegate>();
    ui->messageListWidget->SetDelegate(m_delegate.get());
    ui->allHistoryList->setFixedWidth(370);
    ui->messageListWidget->setMinimumWidth(350);
    // Holds until the first SetCurSession, which lifts the fixed height again.
    ui->messageListWidget->setFixedHeight(400);

    _wire();

    setFocusPolicy(Qt::StrongFocus);
    // Extra height from a growing window goes mostly to the splitter's first pane, at 9 to 1.
    ui->splitter->setStretchFactor(0, 9);
    ui->splitter->setStretchFactor(1, 1);
    // The input area starts at its usual height; the messages take the rest.
    ui->bottomStackedWidget->setMinimumHeight(130);
    ui->splitter->setSizes({400, 170});
    ui->messageListWidget->SetMultiSelectEnabled(false);
    m_autoScrollTimer = new QTimer(this);
    connect(m_autoScrollTimer, &QTimer::timeout, this, &CIMWnd::_onAutoScollTimerOut);
}

CIMWnd::~CIMWnd()
{
    delete m_faceWnd.data();
    m_autoScrollTimer->stop();
    // The table must forget its data source before the source goes.
    ui->messageListWidget->SetDelegate(nullptr);
}

// Called once, from the constructor; a second call would double the connections and so the signals
// sent.
void CIMWnd::_wire()
{
    CInputTextEdit* input = ui->inputTextEdit;
    // Each click sends onShowSessHistory; a click that leaves the button checked sends
    // onUIHistoryMsgShow before it.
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
    connect(ui->fileBtnTool, &QPushButton::clicked, this, &CIMWnd::_onSendFileBtnClicked);
    connect(ui->groupFilesBtn, &QPushButton::clicked, this, &CIMWnd::_onUiGroupFilesBtnClicked);
    connect(ui->startVncBtn, &QPushButton::clicked, this, &CIMWnd::_onUiOpenRemoteDesktop);
    connect(ui->historyMsgBtn, &QPushButton::clicked, this, &CIMWnd::_onHistoryMsgBtnClicked);
    connect(AvatarLoader::GetInstance().get(), &AvatarLoader::onAvatarChanged, this,
        [this](const QString& sessionId, qint64 gid) { _onAvatarChanged(sessionId, gid); });
    connect(m_faceWnd.data(), &CFaceWnd::onSysFaceItemClicked, this, &CIMWnd::_onSysFaceItemClicked);
    connect(input, &CInputTextEdit::onEnterAtInTextEdit, this, &CIMWnd::_onEnterAtInTextEdit);
    connect(input, &CInputTextEdit::onControlReturnDone, this, &CIMWnd::_onControlReturnDone);
    connect(input, &CInputTextEdit::onReturnDone, this, &CIMWnd::_onReturnDone);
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
    // The delegate's message id is a double and may carry a fraction. The window's signal takes a
    // whole number, so 120.5 goes out as 120.
    connect(m_delegate.get(), &MsgListDelegate::onLoadMoreMsgAtTop, this,
        [this](const QString& sessId, double msgId, int fromType) {
            emit onLoadMoreMsgAtTop(sessId, static_cast<qlonglong>(msgId), fromType);
        });
    connect(ui->searchLineEdit, &QLineEdit::textChanged, this, &CIMWnd::_onUiSearchTextChange);
    connect(ui->paritcipantListView, &QListView::doubleClicked, this, &CIMWnd::_onUITreeNodeDbClick);
    connect(ui->paritcipantListView, &CParticipantListView::onMenuClicked, this, &CIMWnd::onParticipantMenuRequest);
    connect(ui->paritcipantListView, &QListView::clicked, this, &CIMWnd::_onParticipantClicked);
    connect(ui->searchListView, &QListView::clicked, this, &CIMWnd::_onParticipantClicked);
    connect(ui->searchListView, &QListView::doubleClicked, this, &CIMWnd::_onUITreeNodeDbClick);
    connect(ui->inviteBtn, &QPushButton::clicked, this, [this] { emit onUIInviteBtnClick(m_sessInfo); });
    // Moving the focus to the window takes it out of the title edit, which ends the editing.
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
        if (IsSingleSession(m_sessInfo.type))
            emit onSingleSessPeerTitleClick(0, QCursor::pos());
    });
    // Dragging the splitter changes the table's height. If the view was within 40 of the end, it
    // is kept there: with a maximum of 1000, a value of 965 scrolls down and 950 stays where the
    // user was reading.
    connect(ui->splitter, &QSplitter::splitterMoved, this, [this] {
        CTableView* view = ui->messageListWidget;
        if (view->GetScrollValue() + 40 >= view->GetScrollMaximum())
            view->ScrollToBottom();
    });
}

// ---- sessions

void CIMWnd::SetCurSession(const CSessionInfo& session)
{
    // Lifts the fixed height set in the constructor, so the splitter can size the table.
    ui->messageListWidget->setMinimumHeight(0);
    ui->messageListWidget->setMaximumHeight(QWIDGETSIZE_MAX);
    m_sessInfo = session;
    m_banner->hide();
    // Has to be compared before m_sessionId is overwritten. Setting the same session again keeps
    // the text being typed; a different one clears it and takes the focus.
    if (session.sessionId != m_sessionId) {
        ui->inputTextEdit->clear();
        ui->inputTextEdit->setFocus();
    }
    m_sessionId = session.sessionId;
    if (session.type == kGroupSession)
        ui->historyStackedWidget->setCurrentWidget(ui->groundPage);
    // The button needs both a one-to-one session and m_rdpBtnAllowed.
    ui->startVncBtn->setVisible(IsSingleSession(session.type) && m_rdpBtnAllowed);
}

// Replaces the session data only. Unlike SetCurSession it leaves the typed text, the banner, the
// side page and the buttons alone.
void CIMWnd::UpdateSessInfo(const CSessionInfo& session)
{
    m_sessInfo = session;
    m_sessionId = session.sessionId;
}

// Brings the pane back to a state with no session, so that nothing of the former one shows
// through: titles, typed text, participants, messages, announcement and input state. m_sessionId
// is empty afterwards, and signals sent before the next SetCurSession carry that empty id.
void CIMWnd::ResetWnd()
{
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
    // The list has no model until one is set from outside.
    if (auto* model = ui->paritcipantListView->model())
        model->removeRows(0, model->rowCount());
    ui->allHistoryList->ClearMsgList();
    // The rows are emptied before ReloadData, because the table asks the delegate for its cells
    // and would otherwise build the old ones again.
    m_delegate->ClearMsgInfoList();
    m_delegate->SetOnlineDocBtnInfoList(m_onlineDocBtns);
    ui->messageListWidget->ReloadData();
    m_msgListLoaded = false;
    ui->announcementContentEdit->clear();
    ui->announcementContentEdit->setProperty("announcementInfo", QVariant());
    ui->announcementTitle->setText(tr("Announcement"));
    ui->noticeContentStackedWidget->setCurrentWidget(ui->defaultAnnoucePage);
    m_workMsg = CMsgInfo();
    m_inputForbidden = false;
    ui->inputTextEdit->setEnabled(true);
    ui->receiptBtn->setChecked(false);
    // These buttons depend on the session. They stay hidden until shown again, for example by
    // SetCurSession for remote desktop or by SetGroupFilesBtnVisible and SetHistoryMsgBtnVisible.
    for (QWidget* w : {static_cast<QWidget*>(ui->groupFilesBtn), static_cast<QWidget*>(ui->startVncBtn),
             static_cast<QWidget*>(ui->historyMsgBtn), static_cast<QWidget*>(ui->voteBtnTool),
             static_cast<QWidget*>(ui->shakeBtn), static_cast<QWidget*>(ui->appToolBtn)})
        w->hide();
    ui->chatToolStackedWidget->setCurrentWidget(ui->chatToolWidget);
    ui->inputTextEdit->show();
    ui->sendBtn->show();
    ui->sendWidget->show();
    m_atFilterText.clear();
    m_newMsgIds.clear();
}

// Stores the values for GetSessRight; no widget changes by this call.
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

// ---- header and side panel

void CIMWnd::SetMainTitle(const QString& title)
{
    ui->titleLabel->SetTitle(title);
}

void CIMWnd::SetTitleEditable(bool editable)
{
    ui->titleLabel->SetEditable(editable);
}

void CIMWnd::SetSubTitle(const QString& text)
{
    // Forces plain text, so that a subtitle containing markup is shown as written and not
    // rendered.
    ui->subTitleLabel->setTextFormat(Qt::PlainText);
    ui->subTitleLabel->setText(text);
}

void CIMWnd::SetSubTitleVisible(bool visible)
{
    ui->subTitleLabel->setVisible(visible);
}

void CIMWnd::SetSettingBtnVisible(bool visible)
{
    ui->settingBtn->setVisible(visible);
}

void CIMWnd::SetInviteBtnVisible(bool visible)
{
    ui->inviteBtn->setVisible(visible);
}

void CIMWnd::SetGroupFilesBtnVisible(bool visible)
{
    ui->groupFilesBtn->setVisible(visible);
}

void CIMWnd::SetHistoryMsgBtnVisible(bool visible)
{
    ui->historyMsgBtn->setVisible(visible);
}

void CIMWnd::SetSidePage(int page)
{
    // An unknown page is ignored and the present one stays.
    if (page < 0 || page >= ui->historyStackedWidget->count())
        return;
    ui->historyStackedWidget->setCurrentIndex(page);
    // The history page is wider than the cards.
    ui->historyStackedWidget->setFixedWidth(page == 2 ? 300 : 180);
}

void CIMWnd::ShowSidePanel(bool visible)
{
    ui->historyStackedWidget->setVisible(visible);
    ui->frame_2->setVisible(visible);
}

// ---- input

void CIMWnd::InsertAtObject(const QString& text, qint64 gid, const QString& /*filterText*/)
{
    // Replaces the at sign and the filter text typed after it by the mention. With "hi @ab" and
    // the cursor at 6, the at sign is at 3, so three characters go and the mention is inserted
    // there.
    CInputTextEdit* input = ui->inputTextEdit;
    const QString plain = input->toPlainText();
    // lastIndexOf gives -1 when there is no match, so the larger value is the last at sign of
    // either width, or -1 for none.
    const int at = std::max(plain.lastIndexOf(QLatin1Char('@')), plain.lastIndexOf(kFullWidthAt));
    QTextCursor cursor = input->textCursor();
    // Only an at sign before the cursor is replaced; otherwise the mention goes in at the cursor.
    if (at >= 0 && at < cursor.position()) {
        // KeepAnchor leaves the anchor at the old cursor position, so the move selects from there
        // back to the at sign.
        cursor.setPosition(at, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        // textCursor() returned a copy; the edit must be given the moved cursor, or the mention
        // would not follow from it.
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

// Splits the input document into sendable pieces by way of InputPacker and passes its result code
// on. The document itself is the source, as plain text would lose images, files and mentions.
int CIMWnd::GetTextEditPackerList(std::vector<CTextEditPacker>& out, bool skipSensitiveCheck)
{
    return InputPacker::GetTextEditPackerList(ui->inputTextEdit->document(), m_sessionId, skipSensitiveCheck,
        m_nameMode, out);
}

void CIMWnd::InsertMsgToInputEdit(const CMsgInfo& msg)
{
    InputPacker::InsertMsgToInputEdit(ui->inputTextEdit, msg);
}

void CIMWnd::SetSendKeyMode(int mode)
{
    // Any value other than kSendByCtrlEnter falls back to sending by Enter.
    m_sendKeyMode = mode == kSendByCtrlEnter ? kSendByCtrlEnter : kSendByEnter;
    ui->label->setText(m_sendKeyMode == kSendByEnter ? tr("Enter to send, Ctrl+Enter for a new line")
                                                     : tr("Ctrl+Enter to send, Enter for a new line"));
}

void CIMWnd::ActivateInputEdit()
{
    ui->inputTextEdit->setFocus();
}

void CIMWnd::ClearInputEdit()
{
    ui->inputTextEdit->clear();
}

// Looks only at the character directly before the cursor, in either width. At the start of the
// text there is none, and the answer is false.
bool CIMWnd::IsAtBeforeCursor() const
{
    const QTextCursor cursor = ui->inputTextEdit->textCursor();
    const int pos = cursor.position();
    if (pos < 1)
        return false;
    const QChar before = ui->inputTextEdit->document()->characterAt(pos - 1);
    return before == QLatin1Char('@') || before == kFullWidthAt;
}

void CIMWnd::_onSendBtnClicked()
{
    emit onUISendBtnClicked(m_sessionId);
}

// Return and Ctrl+Return swap roles with m_sendKeyMode: the chosen one sends, the other starts a
// new paragraph. _onControlReturnDone is the mirror image, so the two must change together.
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

// Unlike a plain SetSendKeyMode, a choice made by the user is also announced by signal. Calling
// SetSendKeyMode from a listener therefore cannot loop.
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
    // Mentions exist in group sessions only.
    if (m_sessInfo.type != kGroupSession)
        return;
    // QInputMethod gives the rectangle in window coordinates, not on the screen, so the listener
    // has to map the point itself if it needs a global one.
    const QRect rect = QGuiApplication::inputMethod()->cursorRectangle().toRect();
    emit onUIInputRichEditEnterAt(m_sessionId, rect.topLeft());
}

void CIMWnd::_onInputTextEditTextChange()
{
    // Runs at each change of the input text. It first keeps the messages at the bottom, for any
    // session, and then, for groups, updates the mention popup from the text behind the last at
    // sign.
    CTableView* view = ui->messageListWidget;
    const int max = view->GetScrollMaximum();
    const int value = view->GetScrollValue();
    QTextDocument* doc = ui->inputTextEdit->document();
    // The text is laid out at the available width first, so that idealWidth() can tell how much of
    // it is used; the document then takes that width.
    doc->setTextWidth(ui->bottomStackedWidget->width() - 30);
    doc->setTextWidth(doc->idealWidth());
    m_bottomHeight = ui->bottomStackedWidget->height();
    // Within 48 of the end the reader counts as being at the bottom. The scroll waits 100 ms, so
    // pending layout changes come first. With this as context, the call is dropped if the window
    // is destroyed meanwhile.
    if (std::abs(max - value) < 48)
        QTimer::singleShot(100, this, [this] { ui->messageListWidget->ScrollToBottom(); });
    if (m_sessInfo.type != kGroupSession)
        return;
    // The controller may be absent, so each use of popup below is guarded; m_atFilterText is kept
    // up to date in either case.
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
    const int at = std::max(plain.lastIndexOf(QLatin1Char('@')), plain.lastIndexOf(kFullWidthAt));
    // Without an at sign there is nothing to filter by, so the popup closes.
    if (at < 0) {
        m_atFilterText.clear();
        if (popup)
            popup->SetAtUserWndVisible(false);
        return;
    }
    const QRect rect = QGuiApplication::inputMethod()->cursorRectangle().toRect();
    QFont font = QApplication::font();
    font.setPixelSize(14);
    // The popup is shifted right by the width of an at sign with two spaces, and down by the text
    // height plus 7, to stay clear of what is being typed.
    const QRect bound = QFontMetrics(font).boundingRect(QStringLiteral("@  "));
    const QPoint point(rect.x() + bound.width(), rect.y() + bound.height() + 7);
    // The filter is what stands between the at sign and the cursor. In "hi @abc" with the cursor
    // at 6, the length is 6 - 3 - 1 = 2 and the filter "ab". With the cursor at or before the at
    // sign the length is negative, and all the text after the sign is taken.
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
    // Places the window above the button with a gap of 4: a button at 600 and a window 200 high
    // give 396.
    m_faceWnd->move(anchor.x(), anchor.y() - m_faceWnd->height() - 4);
    m_faceWnd->show();
    m_faceWnd->activateWindow();
}

void CIMWnd::_onPicBtnClicked()
{
    // The window can be destroyed while the dialog is open. The QPointer then reads null, and
    // neither ui nor any other member may be touched. The file and folder pickers below guard
    // themselves likewise.
    QPointer<CIMWnd> self(this);
    const QList<QUrl> files = ClientUtils::ShowFileDialog(tr("Choose picture"),
        tr("Images (*.png *.jpg *.jpeg *.bmp *.gif)"), QString(), QFileDialog::ExistingFiles);
    if (!self)
        return;
    for (const QUrl& url : files) {
        const QString path = url.toLocalFile();
        if (path.endsWith(QLatin1String(".gif"), Qt::CaseSensitive))
            ui->inputTextEdit->InsertGifImage(path);
        else
            ui->inputTextEdit->InsertImage(path);
    }
}

void CIMWnd::_onSendFileBtnClicked()
{
    QPointer<CIMWnd> self(this);
    const QList<QUrl> files = ClientUtils::ShowFileDialog(tr("Choose file"), QString(), QString(), QFileDialog::ExistingFiles);
    if (!self)
        return;
    // Picked files are announced by signal, one for each, and not inserted here; folders, in
    // contrast, go straight into the input edit.
    for (const QUrl& url : files)
        emit onInsertFileObjectWnd(url.toLocalFile(), false);
}

void CIMWnd::_onSendFolderBtnClicked()
{
    QPointer<CIMWnd> self(this);
    const QList<QUrl> dirs = ClientUtils::ShowFileDialog(tr("Choose folder"), QString(), QString(), QFileDialog::Directory);
    if (!self)
        return;
    for (const QUrl& url : dirs)
        ui->inputTextEdit->InsertFolderObject(url.toLocalFile());
}

// ---- font bar

void CIMWnd::_applyFont()
{
    // Sends the whole of m_font, so the callers change their one field first and the listener gets
    // the other settings with it. The input edit is not changed here.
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
    // Text that is not a positive number is ignored, and the former size stays.
    if (ok && size > 0) {
        m_font.pointSize = size;
        _applyFont();
    }
}

// ---- header, side panel and simple relays

void CIMWnd::_onUiGroupFilesBtnClicked()
{
    emit onUIOpenGroupFilesWnd(m_sessionId);
}

void CIMWnd::_onUiCaptureBtnClicked() {}
void CIMWnd::_onHideWndScreenShotClicked() {}

void CIMWnd::_onUiVoteBtnClicked()
{
    // sender() tells which button led here: 1 for voteBtnTool, 0 for anything else, including a
    // direct call, where there is no sender.
    emit onUiVoteBtnClick(m_sessInfo.sessionId, sender() == ui->voteBtnTool ? 1 : 0);
}

void CIMWnd::_onCloseBtnClicked()
{
    // The signal goes out before close(), while the window is still open.
    emit onUICloseWnd(m_sessInfo.sessionId);
    close();
}

void CIMWnd::_onWindowCloseClicked()
{
    _onCloseBtnClicked();
}

void CIMWnd::_onShowSmall()
{
    showMinimized();
}

void CIMWnd::_onShowMaxRestore()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void CIMWnd::_onAvatarChanged(QString, int64_t) {}

void CIMWnd::_onUiSearchTextChange(QString text)
{
    // Emptying the search field returns to the full participant list without a signal. The signal
    // carries just the session id; GetSearchText() gives the listener the text.
    const bool searching = !text.isEmpty();
    ui->participantStackWidget->setCurrentWidget(searching ? ui->participantSearchPage : ui->participantPage);
    if (searching)
        emit onUISearchEditTextChange(m_sessionId);
}

void CIMWnd::_onUITreeNodeDbClick(QModelIndex index)
{
    // The role must be the one under which the participant models store the item. A row without
    // such data converts to a default-made value, and a userId of 0 sends nothing.
    const auto info = index.data(Qt::UserRole + 1).value<ParticipantItemInfo>();
    if (info.userId != 0)
        emit onParticipantListDbClicked(info.userId);
}

// The first click of a double click arrives here too, before _onUITreeNodeDbClick runs, so a
// listener sees both signals.
void CIMWnd::_onParticipantClicked(QModelIndex index)
{
    const auto info = index.data(Qt::UserRole + 1).value<ParticipantItemInfo>();
    if (info.userId != 0)
        emit onParticipantClicked(static_cast<int>(info.userId), QCursor::pos());
}

void CIMWnd::_onAtButtonClicked() {}
void CIMWnd::_onUnreadBtnAtTopClicked() {}
void CIMWnd::_onUnreadBtnAtBottomClicked() {}

void CIMWnd::_onhighlightChecked(QListWidgetItem* item)
{
    if (item)
        item->setBackground(item->checkState() == Qt::Checked ? QColor(0xff, 0xff, 0xb2) : QColor(Qt::white));
}

void CIMWnd::_onAvatarMenuShow(int64_t gid)
{
    emit onAvatarMenuShow(m_sessionId, gid);
}

void CIMWnd::_onOutputScrollBar(int)
{
    emit onUIOutputRichEditScrollChanged(m_sessionId);
}

void CIMWnd::_onUiMultiCopy() {}
void CIMWnd::_onAutoScollTimerOut() {}
// Undoes both halves of the selection mode: the normal input page returns at the bottom, and the
// table stops offering selection.
void CIMWnd::_onExitMultiSelectModel()
{
    ui->bottomStackedWidget->setCurrentWidget(ui->bottomStackedWidgetPage1);
    ui->messageListWidget->SetMultiSelectEnabled(false);
}

void CIMWnd::_onForwardOneMsg(CMsgInfo msg)
{
    // A single message travels as a list of one, through the signal meant for lists.
    emit onForwardMsgList(m_sessionId, CMsgInfoList{msg}, false);
}

void CIMWnd::_onSettingBtnClicked()
{
    emit onUIOpenSessionSettingWnd(m_sessionId);
}

void CIMWnd::_onHistoryMsgBtnClicked()
{
    emit onUIOpenHistoryMsgWnd(m_sessionId);
}

void CIMWnd::_onAppToolBtnClicked()
{
    // Both app tool buttons end here. The page shown now decides, so no separate flag can get out
    // of step with ResetWnd, which returns to chatToolWidget.
    const bool toApp = ui->chatToolStackedWidget->currentWidget() == ui->chatToolWidget;
    ui->chatToolStackedWidget->setCurrentWidget(toApp ? ui->appToolWidget : ui->chatToolWidget);
}

void CIMWnd::_onMultiSelectAction(QPoint) {}
void CIMWnd::_onChangeToMultiSelect() {}
void CIMWnd::_onSelectMsgContentMoved(QTextEdit*) {}
void CIMWnd::_onConnectRemoteDesktop(CMsgInfo) {}

void CIMWnd::_onUiOpenRemoteDesktop()
{
    emit onUiOpenRemoteDesktop();
}

// ---- events

void CIMWnd::showEvent(QShowEvent* event)
{
    // Sent at each show event, and eventFilter sends the same signal when the input edit gains the
    // focus. Listeners must bear repeats, and an empty id before a session is set.
    emit onIMWndShow(m_sessionId);
    QWidget::showEvent(event);
}

void CIMWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Cells are laid out 50 ms after the resize, when the nested layouts have had time to give the
    // table its new size. Each resize event queues its own call.
    QTimer::singleShot(50, this, [this] { ui->messageListWidget->LayoutCells(); });
}

void CIMWnd::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi puts the form's own texts back, so the key hint, which depends on the
        // mode, is set again after it.
        ui->retranslateUi(this);
        SetSendKeyMode(m_sendKeyMode);
        return;
    }
    QWidget::changeEvent(event);
}

void CIMWnd::paintEvent(QPaintEvent*)
{
    // A QWidget subclass does not draw its style sheet background by itself; without this the
    // background and border rules for the window would have no effect.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

// Returning true swallows an event, so the input edit never sees it. The popup is served first, so
// with it open Escape closes just the popup; a second Escape, with the popup closed, sends
// onGetBackDefaultDialog.
bool CIMWnd::eventFilter(QObject* watched, QEvent* event)
{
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
            case Qt::Key_Enter:
                popup->ChooseCurrentItem();
                return true;
            case Qt::Key_Escape:
                popup->SetAtUserWndVisible(false);
                return true;
            // Other keys go on to the input edit. The text change they cause updates the popup's
            // filter.
            default:
                break;
            }
        }
        // Losing the focus closes the popup, except when the popup itself became the active
        // window; otherwise clicking a member in it would close it before the choice is made.
        if (event->type() == QEvent::FocusOut && popupOpen
            && QApplication::activeWindow() != popup->GetAtUserWnd().get())
            popup->SetAtUserWndVisible(false);
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
        && watched == ui->inputTextEdit) {
        emit onGetBackDefaultDialog();
        return true;
    }
    if (watched == ui->inputTextEdit && event->type() == QEvent::FocusIn)
        emit onIMWndShow(m_sessionId);
    return QWidget::eventFilter(watched, event);
}
