/*
 * Assembles the main window and keeps its nested page stacks, tab buttons and title bars in step.
 * Set-up runs once, in the constructor; afterwards control comes from button clicks, from public
 * calls and from an event filter the window installs on itself. The tab slots change the visible
 * page, record it in m_currentTab and set the button checks to match, while a change of page also
 * triggers loading of a waiting web page. Embedded browsers are created on first request and then
 * reused. Closing only hides the window, so this state lasts until it is destroyed.
 */
#include "main_wnd.h"

#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/message_list/table_view/table_view.h"
#include "ui/chat/im_wnd.h"
#include "ui/chat/widgets/input_textedit.h"
#include "data/session_info.h"

#include <QAbstractButton>

#include "ui/shared/application_helpers.h"
#include "ui/shared/avatar_loader.h"
#include "browser.h"
#include "client_utils/gui/link_helpers.h"
#include "client_utils/gui/widget_helpers.h"
#include "client_utils/user_texts.h"
#include "core/log_message.h"
#include "custom_message_box.h"
#include "ui/contacts/favorite_sessions_list_view.h"
#include "main_dialog.h"
#include "main_wnd_form.h"
#include "platform/log_stream_qt.h"
#include "ui/shared/popup_menu.h"
#include "ui/contacts/recent_sess_list_view.h"
#include "ui/contacts/search/main_search_line_edit.h"
#include "ui/shared/small_widgets.h"
#include "ui/shared/styled_buttons.h"
#include "tab_buttons.h"
#include "ui/shared/tip_wnd.h"
#include "win_titlebar.h"
#include "window_keeper.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyleOption>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Set when the window moves or is resized; a mouse release then saves the window's rectangle.
bool g_moved = false;

// Gives the title bars of the different pages one look, so the window buttons keep their size and
// place when the page changes: a 30-pixel bar with square 30-pixel buttons, no icon and no text.
void StyleTitleBar(CWinTitlebar* bar)
{
    bar->setFixedHeight(30);
    for (QPushButton* button : {bar->closeButton(), bar->maximizeButton(), bar->minimizeButton()}) {
        button->setFixedSize(30, 30);
    }
    bar->setWndTitle(QString());
    bar->titleIcon()->setVisible(false);
    bar->setStyleSheet(QStringLiteral("* {background-color: #F5F6F7;}"));
}

} // namespace

// The order of the steps matters. The form must exist before m_dialog is read; _initWidgets fills
// m_signEdit and builds the state menu, which _initConnections then connects; and _initTitleBars
// puts its bars into page layouts that _initBrowserPages creates.
CMainWnd::CMainWnd(QWidget* parent)
    : CCustomWindow(parent), ui(new Ui::CMainWnd), m_onlineText(tr("Online")), m_leaveText(tr("Leave")),
      m_offlineText(tr("Offline"))
{
    // The signals' 64-bit ids also cross queued connections (the name may be registered already).
    if (QMetaType::type("int64_t") == QMetaType::UnknownType) {
        qRegisterMetaType<int64_t>("int64_t");
    }
    if (QMetaType::type("std::vector<int64_t>") == QMetaType::UnknownType) {
        qRegisterMetaType<std::vector<int64_t>>("std::vector<int64_t>");
    }
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("clientWidget"));
    ui->setupUi(client);
    m_dialog = ui->dialogWidget;
    // The frame's own bar gives way to the separate bars that _initTitleBars makes for the pages.
    titleBar()->setVisible(false);
    setClientWidget(client);

    ClientUtils::LoadStyleSheet(QStringLiteral(":/qss/mainwnd.qss"), this);
    ClientUtils::LoadStyleSheet(QStringLiteral(":/qss/dialog.qss"), ui->dialogWidget);
    _initWidgets();
    m_appMsgListDelegate = std::make_shared<MsgListDelegate>();
    // The list gets a raw pointer, so m_appMsgListDelegate has to keep the object alive for as
    // long as the list may use it.
    ui->appMsgList->SetDelegate(m_appMsgListDelegate.get());
    // Assigning the unchanged sheet again makes Qt re-polish the window and its children, so the
    // rules are applied to the widgets as _initWidgets left them.
    setStyleSheet(styleSheet());
    update();
    _buildSettingsMenu();
    ui->splitter->setStretchFactor(0, 2);
    ui->splitter->setStretchFactor(1, 8);
    ui->dialogWidget->resize(260, ui->dialogWidget->height());
    // Sizes in the splitter's coming width keep 260 when it is first laid out (it rescales proportionally).
    ui->splitter->setSizes({260, qMax(1, width() - ui->toolWidget->maximumWidth() - 260)});
    _initConnections();
    // A translation may contain %1 where the brand name belongs. The source text has no such mark,
    // so without a translation the replacement changes nothing.
    setWindowTitle(tr("Velmo").replace(QStringLiteral("%1"), ClientUtils::GetBrandImName(0)));
    _initBrowserPages();
    _initTitleBars();
}

CMainWnd::~CMainWnd()
{
    // The delegate goes with the window's members, before the list among its children.
    ui->appMsgList->SetDelegate(nullptr);
    // The pointer is null until a detail widget is made, which delete accepts. A deleted widget
    // also leaves its parent's child list, so the parent does not delete it a second time.
    delete m_userDetail;
    // The workbench browser is the window's own even before it is placed on its page.
    if (m_workbenchBrowser && !m_workbenchBrowser->parent()) {
        delete m_workbenchBrowser;
    }
    // This is a QPointer, so it already reads null if that window has been deleted. Otherwise
    // deleteLater leaves the deletion to the event loop instead of doing it in the middle of this
    // destructor.
    if (m_separatedWorkbench) {
        m_separatedWorkbench->deleteLater();
    }
    delete ui;
}

// Puts the stacks on their starting pages, dresses the tool buttons and fills the m_ shortcuts to
// widgets of the left panel. Those shortcuts are used by later set-up steps, so this runs before
// them.
void CMainWnd::_initWidgets()
{
    m_dialog->ui->searchStackWidget->setCurrentIndex(0);
    ui->contentWidget->setCurrentWidget(ui->defaultWnd);
    ui->defaultStacked->setCurrentWidget(ui->iconDefaultPage);

    // One row per button: the image names for its normal, hover and checked looks, then the
    // caption. The menu button has an empty caption and gets a tooltip below instead.
    struct TabLook {
        CDbClickBtn* button;
        const char* normal;
        const char* hover;
        const char* checked;
        QString caption;
    };
    const TabLook looks[] = {
        {ui->chatsBtn, "17000_092", "17000_106", "17000_093", tr("Messages")},
        {ui->docBtn, "17000_116", "17000_118", "17000_117", tr("Document")},
        {ui->contactBtn, "17000_094", "17000_107", "17000_095", tr("Contacts")},
        {ui->workspaceBtn, "17000_096", "17000_108", "17000_097", tr("Workbench")},
        {ui->todoBtn, "70000_02", "70000_04", "70000_03", tr("Todo")},
        {ui->sysBtn, "17000_099", "17000_101", "17000_101", QString()},
    };
    // Turns a short name into a resource path: "17000_092" becomes ":/main_wnd/new/17000_092.png".
    const auto path = [](const char* name) { return QStringLiteral(":/main_wnd/new/%1.png").arg(QLatin1String(name)); };
    for (const TabLook& look : looks) {
        look.button->SetIcons(path(look.normal), path(look.hover), path(look.checked));
        look.button->SetTitle(look.caption);
        look.button->SetTextOffset(2);
    }
    ui->sysBtn->setToolTip(tr("Menu"));
    for (CDbClickBtn* button : {ui->docBtn, ui->workspaceBtn, ui->todoBtn}) {
        button->setVisible(true);
    }

    // As a child of the menu button the dot moves with it, and its position (38, 6) is counted
    // from the button's corner. OnLoginSucc hides it.
    m_menuRedDot = new QLabel(ui->sysBtn);
    m_menuRedDot->move(38, 6);
    // Equal minimum and maximum sizes pin the label at 8 by 8 pixels, and a radius of half that,
    // 4, makes the square a circle.
    m_menuRedDot->setStyleSheet(QStringLiteral(
        "min-width: 8px;                              min-height: 8px;                              "
        "max-width: 8px;                              max-height: 8px;                              "
        "border-radius: 4px;                              background:red;"));
    m_orgTreeView = m_dialog->ui->orgTreeView;
    m_sessListView = m_dialog->ui->sessListView;
    m_signEdit = m_dialog->ui->signLineEdit;
    m_stateBtn = ui->statusBtn;
    m_stateBtn->setFixedSize(18, 18);
    m_signEdit->setMaxLength(255);
    _buildStateMenu();

    // The title bars do not exist yet, so _switchFilter receives null pointers here and does
    // nothing. The signal it may emit has no outside listener either, since the window is still
    // being constructed.
    _onChatsTab();
    ui->defaultStacked->setCurrentWidget(ui->iconDefaultPage);
    QFont titleFont = QApplication::font();
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    ui->sysSessionTitle->setFont(titleFont);
    // These two buttons were made visible above, but a fixed height of zero keeps them from taking
    // room in the tool column until a height is set again.
    ui->docBtn->setFixedHeight(0);
    ui->todoBtn->setFixedHeight(0);
    resize(1000, 700);
}

// Many of these connections are plain relays from a child's signal to one of the window's own, so
// a listener can connect to the window without knowing which inner widget sent it. It needs
// m_stateMenu, m_signEdit and m_settingsMenu to be set already.
void CMainWnd::_initConnections()
{
    // The chat area's history panel widens the window; the area's own button says which way.
    connect(ui->imWnd, &CIMWnd::onShowSessHistory, ui->imWnd, [this](CSessionInfo session) {
        // The button is looked up by name at each signal. If it is not found, the panel counts as
        // closed and OnShowSessHistory takes its narrowing branch.
        const auto* history = ui->imWnd->findChild<QAbstractButton*>(QStringLiteral("historyBtn"));
        OnShowSessHistory(history && history->isChecked(), session.type);
    });
    connect(ui->imWnd, &CIMWnd::onSendSMSPermissionChanged, this, &CMainWnd::SetSmsRecordsVisible);
    connect(ui->chatsBtn, &QPushButton::clicked, this, &CMainWnd::_onChatsTab);
    connect(ui->chatsBtn, &CDbClickBtn::doubleClicked, this, &CMainWnd::_onChatsDbClicked);
    connect(ui->contactBtn, &QPushButton::clicked, this, &CMainWnd::_onContactsTab);
    connect(ui->workspaceBtn, &QPushButton::clicked, this, &CMainWnd::_onWorkspaceTab);
    connect(ui->docBtn, &QPushButton::clicked, this, &CMainWnd::_onOnlineDocTab);
    connect(ui->todoBtn, &QPushButton::clicked, this, &CMainWnd::_onOnTodoTab);
    connect(m_stateMenu, &QMenu::triggered, this, &CMainWnd::_onLoginStatusChanged);
    CMainSearchLineEdit* search = m_dialog->ui->searchLineEdit;
    // Whether the user typed it is judged as the text changes: by the time the queued relay runs,
    // a window activation may have moved the focus, and the search of the last key would be lost.
    connect(search, &QLineEdit::textChanged, this, [this, search](const QString& text) {
        if (search->hasFocus()) {
            // The lambda holds its own copy of the text, so each queued relay passes on what the
            // box held at that key stroke, not what it holds when the relay runs.
            QMetaObject::invokeMethod(this, [this, text] { _onSearchTextChanged(text); }, Qt::QueuedConnection);
        }
    });
    connect(m_dialog, &CDialog::onFavoriteGroupTabSel, this, &CMainWnd::onFavoriteGroupTab);
    connect(m_dialog, &CDialog::onFreqTabSel, this, &CMainWnd::onFreqTabSel);
    connect(m_dialog, &CDialog::onOrgDropdown, this, &CMainWnd::onOrgDropdown);
    connect(ui->sysBtn, &QPushButton::clicked, this, [this] {
        // Places the menu beside the tool column with its lower edge level with the button's. With
        // the button's bottom left at (10, 690), a column 60 wide and a menu 200 high, the menu
        // opens at (70, 490) and ends at 690.
        QPoint pos = ui->sysBtn->mapToGlobal(ui->sysBtn->rect().bottomLeft());
        pos += QPoint(ui->toolWidget->width(), -m_settingsMenu->sizeHint().height());
        m_settingsMenu->popup(pos);
    });
    connect(m_signEdit, &CSignLineEdit::editMySignDone, this, &CMainWnd::onSetMySignFinished);
    connect(m_dialog->ui->advSearchBtn, &QPushButton::clicked, this, &CMainWnd::onUICreateSessBtnClick);
    connect(search, &CMainSearchLineEdit::onShowSearchDialog, this, [this](QPoint) { emit onShowSearchWnd(); });
    connect(search, &CMainSearchLineEdit::onInputShowGlobalSearchEnter, this, &CMainWnd::onShowGlobalSearchEnter);
    connect(search, &CMainSearchLineEdit::onFinshedShowSearchDialog, this, &CMainWnd::onCloseSearchWnd);
    connect(ui->imageLabel, &CClickableLabel::onClicked, this, [this] {
        emit onMainUserImgClicked(ui->imageLabel->mapToGlobal(ui->imageLabel->rect().topRight()) + QPoint(15, 0));
    });
    connect(ui->imageLabel, &CClickableLabel::onLeave, this, &CMainWnd::onMainUserImgLeave);
    // A screen made smaller (another resolution, a panel added) or taken away leaves the window
    // where the user can still reach it.
    const auto watchScreen = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, &CMainWnd::_keepOnScreen);
        connect(screen, &QScreen::availableGeometryChanged, this, &CMainWnd::_keepOnScreen);
    };
    for (QScreen* screen : QGuiApplication::screens()) {
        watchScreen(screen);
    }
    // A screen plugged in later gets the same two connections as those present at start.
    connect(qApp, &QGuiApplication::screenAdded, this, watchScreen);
    // Qt announces the removal before it moves the screen's windows to another one. Waiting for
    // the next pass of the event loop lets the check see where the window ended up.
    connect(qApp, &QGuiApplication::screenRemoved, this,
            [this] { QTimer::singleShot(0, this, &CMainWnd::_keepOnScreen); });
    // A double click on a bare area of the window maximises it or gives it back its size.
    for (MoveableWidget* area : {ui->toolWidget, ui->defaultWnd, m_dialog->ui->topWidget, m_dialog->ui->signWidget}) {
        connect(area, &MoveableWidget::onToggleMaximized, this, &CMainWnd::ToggleMaximized);
    }
    connect(ui->sendBtn, &QPushButton::clicked, this, &CMainWnd::_onOrgUserInfoSendMsg);
    connect(ui->sessInfoTabSendBtn, &QPushButton::clicked, this, &CMainWnd::_onSessTipInfoSendBtnClicked);
    connect(ui->favBtn, &QToolButton::clicked, this, &CMainWnd::_onFavBtnClicked);
    connect(ui->sessFavBtn, &QToolButton::clicked, this, &CMainWnd::_onSessFavBtnClicked);
    connect(ui->onlineBtn, &QToolButton::clicked, this, &CMainWnd::_onOnlineBtnClicked);
    connect(m_dialog->ui->groundListView, &QWidget::customContextMenuRequested, this,
            &CMainWnd::_onShowGroupSessContextMenu);
    // The session id travels on the button as a dynamic property and is read at the moment of the
    // click, so one connection serves whichever session was set last. With no property set the id
    // is empty.
    connect(ui->markAllRead, &QPushButton::clicked, this,
            [this] { emit onUiMarkAllMsgListHasRead(ui->markAllRead->property("markAllReadBtnSessId").toString()); });
    connect(this, &CWinWindow::_onHideInfoWnd, this, &CMainWnd::_hideUserInfoTip);
}

// Makes one bar for each page of the main stack and places it in that page's top row. The page
// layouts must already hold their rows, so _initBrowserPages has to run first.
void CMainWnd::_initTitleBars()
{
    m_mainTitleBar = new CWinTitlebar(this);
    m_appTitleBar = new CWinTitlebar(this);
    m_docTitleBar = new CWinTitlebar(this);
    m_todoTitleBar = new CWinTitlebar(this);
    for (CWinTitlebar* bar : {m_mainTitleBar, m_appTitleBar, m_docTitleBar, m_todoTitleBar}) {
        StyleTitleBar(bar);
    }
    ui->titleBarLayout->addWidget(m_mainTitleBar);
    // Item 0 is the title row that _initBrowserPages adds before anything else. Browser windows
    // are appended after it, so this index stays right whenever they are made.
    qobject_cast<QHBoxLayout*>(m_appPageLayout->itemAt(0)->layout())->addWidget(m_appTitleBar);
    qobject_cast<QHBoxLayout*>(m_docPageLayout->itemAt(0)->layout())->addWidget(m_docTitleBar);
    qobject_cast<QHBoxLayout*>(m_todoPageLayout->itemAt(0)->layout())->addWidget(m_todoTitleBar);
    for (CWinTitlebar* bar : {m_mainTitleBar, m_appTitleBar, m_docTitleBar, m_todoTitleBar}) {
        addNonClientWidget(bar);
        _connectTitleBar(bar);
    }
    // Mouse events now pass through the avatar to the widget beneath it. A press on it is
    // recognised in eventFilter, which compares positions instead of relying on the label.
    ui->imageLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The window starts on the main page, so that page's bar is the first to watch the window's
    // events. The tab slots exchange it through _switchFilter.
    installEventFilter(m_mainTitleBar);

    addNonClientWidget(ui->toolWidget);
    addNonClientWidget(ui->topWidget);
    addNonClientWidget(ui->iconDefaultPage);
    addNonClientWidget(m_dialog->ui->topWidget);
    for (const char* name : {"titleBarWidget", "subTitleLabel", "sessionTitleWidget", "topWidget"}) {
        addNonClientWidget(ui->imWnd->findChild<QWidget*>(QString::fromLatin1(name)));
    }
}

// The bars only send signals and the window acts on them. Their close signal reaches closeEvent,
// so the close button hides the window and does not end it.
void CMainWnd::_connectTitleBar(CWinTitlebar* bar)
{
    connect(bar, &CWinTitlebar::showMinimized, this, &QWidget::showMinimized);
    connect(bar, &CWinTitlebar::showMaximized, this, &QWidget::showMaximized);
    connect(bar, &CWinTitlebar::showNormal, this, &QWidget::showNormal);
    connect(bar, &CWinTitlebar::close, this, &QWidget::close);
}

// Prepares the three web pages without creating their browsers: each page gets a vertical layout
// whose first item is an empty row for a title bar.
void CMainWnd::_initBrowserPages()
{
    BrowserWndCtr* browsers = WebBrowserInstance::GetInstance();
    m_browserMainWindow = browsers->getWindow();
    m_browserMainWindow->setObjectName(QStringLiteral("sysWorkSpacePage"));

    // The pages' browser windows come as they are first asked for (below their title rows).
    const auto page = [](QWidget* widget, bool rowMarginsZero) {
        auto* layout = new QVBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* row = new QHBoxLayout();
        if (rowMarginsZero) {
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(0);
        }
        layout->addLayout(row);
        widget->setStyleSheet(QStringLiteral("background:#F5F6F7;"));
        return layout;
    };
    m_appPageLayout = page(ui->appPage, true);
    m_docPageLayout = page(ui->docPage, false);
    m_todoPageLayout = page(ui->todoPage, false);
    // Whatever changes the page, a click or a call such as _setMainCurrentIndex, passes through
    // this connection, so a waiting address is loaded without each caller having to think of it.
    connect(ui->mainStackedWidget, &QStackedWidget::currentChanged, this, &CMainWnd::_loadShownPage);
    // The window filters its own events, which is why eventFilter tests for watched == this. Qt
    // asks the filter installed last first, so a title bar installed later sees an event before
    // this one does.
    installEventFilter(this);
    ui->toolWidget->setStyleSheet(styleSheet());
    ui->toolWidget->setContentsMargins(0, 20, 0, 0);
}

namespace {

// Creates a browser window with an empty address, so making one loads no page yet. Given a layout,
// the window is added to that page; without one the caller has to look after it, as the destructor
// does for the workbench. A null channel is skipped.
BrowserWindow* MakeBrowser(const char* name, QVBoxLayout* page, EntAppChannelObj* channel)
{
    BrowserWindow* window = WebBrowserInstance::GetInstance()->createWindow(0, QUrl());
    window->setObjectName(QString::fromLatin1(name));
    if (page) {
        page->addWidget(window);
    }
    if (channel) {
        window->setChannelObj(channel);
    }
    return window;
}

} // namespace

// Const although it may create the window: the pointer is mutable, so the first call makes the
// browser and later calls return the same one. Code that only wants to know whether it exists
// should read the member, because calling this creates it.
BrowserWindow* CMainWnd::WorkbenchBrowser() const
{
    // Placed on its page (or not) by PlaceWorkbench; the window owns it until then.
    if (!m_workbenchBrowser) {
        m_workbenchBrowser = MakeBrowser("sysWorkbench", nullptr, m_browserChannel);
    }
    return m_workbenchBrowser;
}

// Needs m_docPageLayout, and so _initBrowserPages, to have been set up before the first call. The
// browser takes the channel known at that moment; a later one arrives through SetBrowserChannel.
BrowserWindow* CMainWnd::DocBrowser() const
{
    if (!m_docBrowser) {
        m_docBrowser = MakeBrowser("sysDocAssistant", m_docPageLayout, m_browserChannel);
    }
    return m_docBrowser;
}

// Made without a channel, and SetBrowserChannel leaves this window out as well.
BrowserWindow* CMainWnd::TodoBrowser() const
{
    if (!m_todoBrowser) {
        m_todoBrowser = MakeBrowser("sysTodos", m_todoPageLayout, nullptr);
    }
    return m_todoBrowser;
}

// Serves both orders of events: the stored pointer is for browsers made later, the loop for those
// that exist already. The loop reads the members directly, so setting a channel does not create a
// browser.
void CMainWnd::SetBrowserChannel(EntAppChannelObj* channel)
{
    m_browserChannel = channel;
    for (BrowserWindow* window : {m_workbenchBrowser, m_docBrowser}) {
        if (window) {
            window->setChannelObj(channel);
        }
    }
}

// --- tabs

void CMainWnd::_setTabChecks(int tab)
{
    // Qt does not let the checked button of an exclusive group be unchecked, so exclusivity is
    // lifted while the checks are written and then restored. For tab 3 the comparisons give off,
    // off, off, on. Callers also use this with m_currentTab to undo the check a click has just
    // made when the tab did not open.
    ui->chatsBtn->setAutoExclusive(false);
    ui->contactBtn->setAutoExclusive(false);
    ui->docBtn->setAutoExclusive(false);
    ui->workspaceBtn->setAutoExclusive(false);
    ui->chatsBtn->setChecked(tab == 0);
    ui->contactBtn->setChecked(tab == 1);
    ui->docBtn->setChecked(tab == 2);
    ui->workspaceBtn->setChecked(tab == 3);
    for (CDbClickBtn* button : {ui->chatsBtn, ui->contactBtn, ui->docBtn, ui->workspaceBtn}) {
        button->setAutoExclusive(true);
    }
}

// Either pointer may be null, which the first call during set-up relies on. A bar that was not
// watching the window may have missed a change of its state, so its maximise button is brought up
// to date as it is installed.
void CMainWnd::_switchFilter(CWinTitlebar* removed, CWinTitlebar* installed)
{
    if (removed) {
        removeEventFilter(removed);
    }
    if (installed) {
        installEventFilter(installed);
        installed->updateMaximizeButton();
    }
}

void CMainWnd::_onChatsTab()
{
    QStackedWidget* panelStack = m_dialog->ui->stackedWidget;
    // Both stacks have to be tested: the contacts tab shows the same main page and differs only in
    // the panel's index, 1 instead of 0. When already here, only the checks are restored and no
    // signal is sent.
    if (ui->mainStackedWidget->currentWidget() == ui->mainPage && panelStack->currentIndex() == 0) {
        m_currentTab = 0;
        _setTabChecks(0);
        return;
    }
    ui->mainStackedWidget->setCurrentWidget(ui->mainPage);
    panelStack->setCurrentIndex(0);
    m_currentTab = 0;
    _setTabChecks(0);
    _switchFilter(m_appTitleBar, m_mainTitleBar);
    emit onSwitchChatsTab();
}

void CMainWnd::_onChatsDbClicked()
{
    // The count is the last one passed to _onTotalUnreadCountChange; at zero there is nothing to
    // jump to.
    if (m_sessListView && m_totalUnreadCount != 0) {
        m_sessListView->JumpToNextUnread();
    }
}

void CMainWnd::_onContactsTab()
{
    QStackedWidget* panelStack = m_dialog->ui->stackedWidget;
    // A click while already on this tab leaves the right-hand side alone, so a contact page opened
    // since then is not replaced by the department page.
    if (ui->mainStackedWidget->currentWidget() == ui->mainPage && panelStack->currentIndex() == 1) {
        m_currentTab = 1;
        _setTabChecks(1);
        return;
    }
    ui->mainStackedWidget->setCurrentWidget(ui->mainPage);
    panelStack->setCurrentIndex(1);
    ui->defaultStacked->setCurrentWidget(ui->deptInfoPage);
    ui->contentWidget->setCurrentWidget(ui->defaultWnd);
    m_currentTab = 1;
    _setTabChecks(1);
    ui->imWnd->HideRemindBanner();
    emit onUIOrgTabClick();
}

void CMainWnd::_onOnlineDocTab()
{
    if (!m_onlineDocEnabled) {
        QPointer<CMainWnd> self(this);
        CCustomMessageBox::showInformation(
            this, tr("Tip"),
            tr("<p>Your enterprise does not have an online document service deployed,</p><p>Contact your "
               "administrator to deploy the installation.</p>"),
            QMessageBox::Ok);
        // The message box runs its own event loop, in which the window could be destroyed; the
        // QPointer then reads null. Otherwise the click's check is undone, since the tab was not
        // opened.
        if (self) {
            _setTabChecks(m_currentTab);
        }
        return;
    }
    if (m_hooks.setEntAppOwnerName) {
        m_hooks.setEntAppOwnerName(QStringLiteral("sysDocAssistant"));
    }
    ui->mainStackedWidget->setCurrentWidget(ui->docPage);
    m_currentTab = 2;
    _setTabChecks(2);
    _switchFilter(m_mainTitleBar, m_docTitleBar);
    ui->imWnd->HideRemindBanner();
    // Until the document page counts as loaded, each opening of the tab asks for it again.
    if (!m_docPageLoaded) {
        emit onUiSwitchToOnlineDocTab();
    }
}

void CMainWnd::_onWorkspaceTab()
{
    // A known address whose page has not yet given a good title is loaded again at each click.
    // This comes before the test for a separate window, so the retry happens wherever the
    // workbench is placed.
    if (!m_workbenchAddress.isEmpty() && !m_workbenchTitleGood) {
        LoadWorkbenchPage(m_workbenchAddress);
    }
    // A workbench in its own visible window is brought forward instead. The main window stays on
    // its page, so the check that the click put on the button goes back to the current tab.
    if (m_separatedWorkbench && m_separatedWorkbench->isVisible()) {
        m_separatedWorkbench->activateWindow();
        m_separatedWorkbench->raise();
        _setTabChecks(m_currentTab);
        return;
    }
    ui->mainStackedWidget->setCurrentWidget(ui->appPage);
    m_currentTab = 3;
    _setTabChecks(3);
    _switchFilter(m_mainTitleBar, m_appTitleBar);
    ui->imWnd->HideRemindBanner();
    emit onUiSwitchToWorkSpaceTab(QString());
}

void CMainWnd::_onOnTodoTab()
{
    if (m_hooks.setEntAppOwnerName) {
        m_hooks.setEntAppOwnerName(QStringLiteral("sysTodos"));
    }
    // Its first showing loads the page; each later one reloads it.
    const bool loaded = m_todoPageLoaded;
    // currentChanged is emitted inside this call and runs _loadShownPage, which can load the page.
    // The flag was therefore copied beforehand; read afterwards, it could turn a first showing
    // into a load followed at once by a reload.
    ui->mainStackedWidget->setCurrentWidget(ui->todoPage);
    _switchFilter(m_mainTitleBar, m_todoTitleBar);
    ui->imWnd->HideRemindBanner();
    if (!loaded) {
        return;
    }
    if (WebView* view = TodoBrowser()->weView()) {
        view->reload();
    }
}

// Shows a page by number: 1 contacts, 2 documents, 3 workbench, 4 to-do, with 0 reaching the
// default branch. Unlike the click slots it emits none of the tab signals itself and leaves the
// title bars' event filters as they are.
void CMainWnd::_setMainCurrentIndex(int index)
{
    switch (index) {
    case 3:
        ui->mainStackedWidget->setCurrentWidget(ui->appPage);
        break;
    case 1:
        ui->mainStackedWidget->setCurrentWidget(ui->mainPage);
        m_dialog->ui->stackedWidget->setCurrentIndex(1);
        ui->defaultStacked->setCurrentWidget(ui->deptInfoPage);
        ui->contentWidget->setCurrentWidget(ui->defaultWnd);
        break;
    case 2:
        ui->mainStackedWidget->setCurrentWidget(ui->docPage);
        break;
    case 4:
        ui->mainStackedWidget->setCurrentWidget(ui->todoPage);
        break;
    default:
        // For chats the index does double duty: 0 is also the number of the session list's page in
        // the left panel.
        ui->mainStackedWidget->setCurrentWidget(ui->mainPage);
        m_dialog->ui->stackedWidget->setCurrentIndex(index);
        break;
    }
    if (index != 0) {
        ui->imWnd->HideRemindBanner();
    }
    // The to-do page, 4, has no place in _setTabChecks, so m_currentTab and the checks keep the
    // tab that was open before it.
    if (index > 3) {
        return;
    }
    m_currentTab = index;
    _setTabChecks(index);
}

void CMainWnd::ShowDefaultPage()
{
    ui->defaultStacked->setCurrentWidget(ui->iconDefaultPage);
    ui->contentWidget->setCurrentWidget(ui->defaultWnd);
}

// Opened from the contacts tab, the main page is already current, so the tab and the left panel
// stay as they are and only the right-hand side changes to the chat area.
void CMainWnd::ShowChatsPage()
{
    if (ui->mainStackedWidget->currentWidget() != ui->mainPage) {
        ui->mainStackedWidget->setCurrentWidget(ui->mainPage);
        m_currentTab = 0;
        _setTabChecks(0);
    }
    if (ui->contentWidget->currentWidget() != ui->imWnd) {
        ui->contentWidget->setCurrentWidget(ui->imWnd);
    }
}

// Switches quietly: unlike _onChatsTab it does not emit onSwitchChatsTab.
void CMainWnd::SwitchToChatsTab()
{
    if (m_dialog->ui->stackedWidget->currentIndex() == 0) {
        return;
    }
    ui->mainStackedWidget->setCurrentWidget(ui->mainPage);
    m_dialog->ui->stackedWidget->setCurrentIndex(0);
    m_currentTab = 0;
    _setTabChecks(0);
}

void CMainWnd::SwitchToWorkspaceTab()
{
    if (ui->mainStackedWidget->currentWidget() != ui->appPage) {
        _onWorkspaceTab();
    }
}

bool CMainWnd::IsIMWndShown() const
{
    return ui->contentWidget->currentWidget() == ui->imWnd;
}

bool CMainWnd::IsContactsTab() const
{
    return ui->contactBtn->isChecked();
}

CIMWnd* CMainWnd::GetIMWnd() const
{
    return ui->imWnd;
}

CFavoriteSessionsListView* CMainWnd::GetGroundListView() const
{
    return m_dialog->ui->groundListView;
}

COrgTreeView* CMainWnd::GetFrequentTreeView() const
{
    return m_dialog->ui->frequentTreeView;
}

CTableView* CMainWnd::GetAppMsgList() const
{
    return ui->appMsgList;
}

QString CMainWnd::GetSearchText() const
{
    return m_dialog->ui->searchLineEdit->text();
}

CMainSearchLineEdit* CMainWnd::GetSearchLineEdit() const
{
    return m_dialog->ui->searchLineEdit;
}

void CMainWnd::ClearSearchText()
{
    m_dialog->ui->searchLineEdit->clear();
}

QPoint CMainWnd::GetSearchEditGlobalPos() const
{
    // The box's own origin: its position in its parent is already part of the mapping.
    return m_dialog->ui->searchLineEdit->mapToGlobal(QPoint(0, 0));
}

CDialog* CMainWnd::LeftPanel() const
{
    return m_dialog;
}

void CMainWnd::SetEntAppsUnreadCount(int count)
{
    ui->workspaceBtn->SetUnreadCount(count);
    update();
    ui->workspaceBtn->update();
}

void CMainWnd::SetWaterMark(const QString& path)
{
    // The path is put into the rule as it is: "C:/a.png" gives *{background-image:url(C:/a.png);}.
    // Each call writes the whole sheet anew, so a new image replaces the earlier one.
    ui->defaultWnd->setStyleSheet(QStringLiteral("*{background-image:url(") + path + QStringLiteral(");}"));
    ui->iconDefaultPage->setStyleSheet(QStringLiteral("#iconDefaultPage{         background-color:#F5F6F7;}"));
    m_dialog->ui->orgWidget->setStyleSheet(QStringLiteral("#orgWidget{background-image:url(") + path +
                                           QStringLiteral(");}"));
}

void CMainWnd::OnLoginSucc()
{
    RefreshSelfAvatar();
    m_menuRedDot->hide();
    _startOnlineDocSwitch();
    if (m_hooks.startCheckStateTimer) {
        m_hooks.startCheckStateTimer();
    }
    // Makes the same request as opening the document tab does, but already at sign-in, unless the
    // page has been loaded before.
    if (!m_docPageLoaded) {
        emit onUiSwitchToOnlineDocTab();
    }
}

void CMainWnd::_onSearchTextChanged(QString text)
{
    emit onSearchEditTextChanged(text);
}

// Keeps the number as the unread total that a double click on the chats button tests. The badge
// uses repaint, which draws at once, where update would wait for the event loop.
void CMainWnd::_onTotalUnreadCountChange(int totalReadCount)
{
    m_totalUnreadCount = totalReadCount;
    ui->chatsBtn->SetUnreadCount(totalReadCount);
    ui->chatsBtn->repaint();
}

// --- showing, hiding and the window's own events

void CMainWnd::ShowMainWnd(const QPoint& pos)
{
    // The states are bit flags and may be combined, so they are compared as a number: minimised
    // (1) with maximised (2) is 3 and has a case of its own. A combination without a case is
    // logged and shown at normal size.
    const int state = static_cast<int>(windowState());
    switch (state) {
    case Qt::WindowNoState:
        if (isVisible()) {
            activateWindow();
            break;
        }
        // The given position is used in this one case: the window is hidden and its last mouse
        // press has had no release. Otherwise it reappears where it was.
        if (m_mouseHeld) {
            move(pos);
            m_mouseHeld = false;
        }
        show();
        activateWindow();
        break;
    case Qt::WindowMaximized:
        if (!isVisible()) {
            show();
        }
        activateWindow();
        break;
    case Qt::WindowMinimized | Qt::WindowMaximized:
        activateWindow();
        // Clears only the minimised flag, so the window comes back maximised, where showNormal
        // would lose that. In numbers, 3 without 1 leaves 2, and adding active (8) gives 10.
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        break;
    case Qt::WindowMinimized:
    case Qt::WindowFullScreen:
    case Qt::WindowActive:
        showNormal();
        break;
    default:
        ZLOG_INFO << "ShowMainWnd, unknown wnd state:" << state;
        showNormal();
        activateWindow();
        break;
    }
}

void CMainWnd::_keepOnScreen()
{
    if (!isVisible() || isMinimized()) {
        return;
    }
    // The centre decides which screen counts: a window whose corner is on one screen and centre on
    // another is fitted into the second. If the centre lies on no screen, the one Qt assigns to
    // the window is used.
    QScreen* screen = QGuiApplication::screenAt(geometry().center());
    if (!screen) {
        screen = this->screen();
    }
    if (!screen) {
        return;
    }
    const QRect before = geometry();
    const QRect fitted = framix_detail::FittedInto(before, screen->availableGeometry());
    // Resizing is skipped when the size already fits, so a window that only lies too far out is
    // just moved.
    if (fitted.size() != before.size()) {
        resize(fitted.size());
    }
    // Larger than the screen even at its least: its top left corner, with the title bar, stays in.
    move(fitted.topLeft());
    if (geometry() != before) {
        const QRect now = geometry();
        ZLOG_INFO << "main window kept on the screen at:" << now.x() << "," << now.y() << " size:" << now.width() << "x"
                  << now.height();
    }
}

void CMainWnd::ToggleMaximized()
{
    if (isMaximized()) {
        showNormal();
    } else {
        showMaximized();
    }
}

void CMainWnd::_onIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    // The tray icon reacts to a single click as well as a double click; other activations, such as
    // the context menu, are left alone.
    if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) {
        ShowMainWnd(m_restorePoint);
    }
}

void CMainWnd::_onShowSmall()
{
    showMinimized();
}

void CMainWnd::_onMainWndClose()
{
    close();
}

// Closing only hides the window: ignoring the event stops Qt from going through with the close.
// The position is reported first, while the window is still shown.
void CMainWnd::closeEvent(QCloseEvent* event)
{
    emit onMainWndLastShowPos(pos());
    hide();
    ui->imWnd->HideRemindBanner();
    event->ignore();
}

void CMainWnd::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(ui->toolWidget->parentWidget());
        return;
    }
    CCustomWindow::changeEvent(event);
}

void CMainWnd::mousePressEvent(QMouseEvent* event)
{
    m_mouseHeld = true;
    CCustomWindow::mousePressEvent(event);
}

void CMainWnd::mouseReleaseEvent(QMouseEvent* event)
{
    m_mouseHeld = false;
    CCustomWindow::mouseReleaseEvent(event);
}

// Qt does not draw a style sheet's background for a plain QWidget subclass by itself. Drawing
// PE_Widget with the window's own option does it.
void CMainWnd::paintEvent(QPaintEvent* /*event*/)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CMainWnd::_hideUserInfoTip() const
{
    if (m_hooks.hideUserInfoTip) {
        m_hooks.hideUserInfoTip();
    }
}

// Handles two watched objects: the separated workbench as it closes, and the window itself. For
// the window's own events it returns false, so they go on to their normal handlers, except for a
// press on the avatar.
bool CMainWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != this) {
        // The separated workbench deletes itself when closed: the browser library's window, its
        // client, is taken back first, so the library and this window never hold a deleted one.
        if (watched == m_separatedWorkbench && event->type() == QEvent::Close && m_browserMainWindow &&
            m_browserMainWindow->window() == m_separatedWorkbench) {
            m_browserMainWindow->hide();
            m_browserMainWindow->setParent(nullptr);
        }
        return CCustomWindow::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::WindowStateChange:
        // Kept for the next start, which shows the window maximised again.
        setMainWndMaximized(isMaximized());
        break;
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        // The label does not receive the mouse itself, so its rectangle is converted to screen
        // coordinates and compared with the position of the press.
        const QRect avatar(ui->imageLabel->mapToGlobal(QPoint(0, 0)), ui->imageLabel->size());
        if (avatar.contains(press->globalPos())) {
            const qint64 gid = m_hooks.ownGid ? m_hooks.ownGid() : 0;
            AvatarLoader::GetInstance()->GetUserAvatarPath(gid, 45);
            if (m_hooks.showUserInfoTip) {
                m_hooks.showUserInfoTip(gid, QCursor::pos());
            }
            // The press ends here: mousePressEvent does not run for it, and m_mouseHeld stays as
            // it was.
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        emit onMainWndActive();
        // A drag sends many move events but is saved once, at the release. The flag is also set by
        // moves and resizes made in code, whose result is then stored at the next release.
        if (g_moved) {
            setMainWndRect(geometry());
            g_moved = false;
        }
        break;
    case QEvent::Move:
        _hideUserInfoTip();
        ui->imWnd->RepaintRemindBanner();
        emit onShowSearchWnd();
        g_moved = true;
        if (m_hooks.followMentionPopup) {
            m_hooks.followMentionPopup();
        }
        break;
    case QEvent::Resize:
        _hideUserInfoTip();
        g_moved = true;
        break;
    case QEvent::WindowActivate:
        // The chat's input takes the focus, but not from the search box the user clicked into: an
        // activation that reaches the window after the click would send the next keys to the chat.
        if (QWidget* input = ui->imWnd->GetInputEdit(); input && focusWidget() != m_dialog->ui->searchLineEdit) {
            input->setFocus();
        }
        break;
    case QEvent::WindowDeactivate:
        // When the user card itself took the activation, hiding it here would close it just as it
        // is being used. Without the hook that cannot be known, and the card is hidden.
        if (!(m_hooks.isUserInfoTipActive && m_hooks.isUserInfoTipActive())) {
            _hideUserInfoTip();
        }
        break;
    default:
        break;
    }
    return false;
}

// The side panel is 370 wide with the history and 180 without it, and the window changes by the
// difference, 190, so the chat column keeps its width: 1000 grows to 1190 and returns to 1000. If
// the panel is not found, the window is still resized.
void CMainWnd::OnShowSessHistory(bool historyChecked, int sessType)
{
    auto* stack = ui->imWnd->findChild<QStackedWidget*>(QStringLiteral("historyStackedWidget"));
    if (historyChecked) {
        if (stack) {
            stack->setCurrentIndex(2);
            // 16777215 is Qt's largest widget size, so the height has no real limit. The old limit
            // on the width is raised to 370 as well.
            stack->setMaximumSize(370, 16777215);
            stack->setFixedWidth(370);
        }
        resize(width() + 190, height());
        return;
    }
    if (stack) {
        // Session types 0, 1 and 6 map to pages 0, 1 and 3; page 2 is the history shown above. For
        // another type the result is -1, and the stack keeps its current page.
        const int page = sessType == 0 ? 0 : sessType == 1 ? 1 : sessType == 6 ? 3 : -1;
        if (page >= 0) {
            stack->setCurrentIndex(page);
        }
        stack->setFixedWidth(180);
    }
    resize(width() - 190, height());
    if (stack) {
        stack->setMinimumSize(180, 16777215);
    }
}
