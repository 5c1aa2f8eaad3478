// The main window: tabs and pages, the self panel and menus, the contact pages, the panel switches,
// showing and hiding, and the window's own events.

#include "browser.h"
#include "../message_box_answer.h"
#include "data/session_info.h"
#include "model/session_header_info.h"
#include "model/session_model_admin_rules.h"
#include "ui/shared/application_helpers.h"
#include "ui/contacts/favorite_sessions_list_view.h"
#include "ui/chat/im_wnd.h"
#include "ui/chat/widgets/input_textedit.h"
#include "ui/main_window/main_dialog.h"
#include "ui/main_window/main_wnd.h"
#include "ui/main_window/main_wnd_form.h"
#include "ui/shared/popup_menu.h"
#include "ui/contacts/search/main_search_line_edit.h"
#include "ui/shared/small_widgets.h"
#include "ui/shared/styled_buttons.h"
#include "ui/main_window/tab_buttons.h"
#include "ui/shared/tip_wnd.h"
#include "win_titlebar.h"
#include "../shown_text.h"
#include "../../../support/page_server.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

// The list stack sits in the left panel's form, not in the main window's. It turns together with
// the tab: 0 for chats, 1 for contacts.
QStackedWidget* PanelStack(CMainWnd& wnd)
{
    return wnd.LeftPanel()->ui->stackedWidget;
}

// A window with a set of empty hooks. A test that fills one in afterwards passes the set to
// SetHooks again, as PanelAppsSwitch does.
struct Fixture {
    Fixture() { wnd.SetHooks(hooks); }
    CMainWnd::Hooks hooks;
    CMainWnd wnd;
};

TEST(CMainWnd, StartsOnChatsWithTheEmptyPage)
{
    CMainWnd wnd;
    Ui::CMainWnd* ui = wnd.Form();
    EXPECT_EQ(wnd.CurrentTab(), 0);
    EXPECT_TRUE(ui->chatsBtn->isChecked());
    EXPECT_EQ(ui->mainStackedWidget->currentWidget(), ui->mainPage);
    EXPECT_EQ(PanelStack(wnd)->currentIndex(), 0);
    EXPECT_EQ(ui->contentWidget->currentWidget(), static_cast<QWidget*>(ui->defaultWnd));
    EXPECT_EQ(ui->defaultStacked->currentWidget(), ui->iconDefaultPage);
    // A button that is not offered is folded to height 0 and not hidden, so the tests look at
    // heights. Offered, its maximum height is 70.
    EXPECT_EQ(ui->docBtn->height(), 0);
    EXPECT_EQ(ui->todoBtn->maximumHeight(), 0);
    EXPECT_EQ(ui->chatsBtn->Title(), QStringLiteral("Messages"));
    // The accessors give a window even before its page has been shown. The names matter:
    // "sysDocAssistant" is also the app id that the panel switches are matched by.
    EXPECT_EQ(wnd.DocBrowser()->objectName(), QStringLiteral("sysDocAssistant"));
    EXPECT_EQ(wnd.TodoBrowser()->objectName(), QStringLiteral("sysTodos"));
    EXPECT_EQ(wnd.WorkbenchBrowser()->objectName(), QStringLiteral("sysWorkbench"));
    EXPECT_EQ(WebBrowserInstance::GetInstance()->getWindow()->objectName(), QStringLiteral("sysWorkSpacePage"));
    wnd.show();
    // The panel gets its width from the layout, which runs once the window is shown and its events
    // are handled.
    QApplication::processEvents();
    EXPECT_EQ(wnd.LeftPanel()->width(), 260);
}

TEST(CMainWnd, TabSelections)
{
    Fixture f;
    CMainWnd& wnd = f.wnd;
    Ui::CMainWnd* ui = wnd.Form();
    QSignalSpy chats(&wnd, &CMainWnd::onSwitchChatsTab);
    QSignalSpy contacts(&wnd, &CMainWnd::onUIOrgTabClick);
    QSignalSpy workspace(&wnd, &CMainWnd::onUiSwitchToWorkSpaceTab);

    // Chats again: nothing.
    QTest::mouseClick(ui->chatsBtn, Qt::LeftButton);
    EXPECT_EQ(chats.count(), 0);

    // Contacts: the department page, not the last user page.
    ui->defaultStacked->setCurrentWidget(ui->listClickedInfoPage);
    QTest::mouseClick(ui->contactBtn, Qt::LeftButton);
    EXPECT_EQ(contacts.count(), 1);
    EXPECT_EQ(wnd.CurrentTab(), 1);
    EXPECT_TRUE(wnd.IsContactsTab());
    EXPECT_EQ(ui->defaultStacked->currentWidget(), ui->deptInfoPage);
    EXPECT_EQ(PanelStack(wnd)->currentIndex(), 1);

    // Workbench: the app page, its signal with an empty id.
    QTest::mouseClick(ui->workspaceBtn, Qt::LeftButton);
    ASSERT_EQ(workspace.count(), 1);
    EXPECT_EQ(workspace.at(0).at(0).toString(), QString());
    EXPECT_EQ(ui->mainStackedWidget->currentWidget(), ui->appPage);
    EXPECT_EQ(wnd.CurrentTab(), 3);

    // Todo keeps the checks and the current tab.
    wnd._onOnTodoTab();
    EXPECT_EQ(ui->mainStackedWidget->currentWidget(), ui->todoPage);
    EXPECT_EQ(wnd.CurrentTab(), 3);
    EXPECT_TRUE(ui->workspaceBtn->isChecked());
    EXPECT_FALSE(ui->chatsBtn->isChecked());

    // Back to Chats: a new selection.
    QTest::mouseClick(ui->chatsBtn, Qt::LeftButton);
    // One and not two: the click at the start, on the tab already selected, sent nothing.
    EXPECT_EQ(chats.count(), 1);
    EXPECT_EQ(ui->mainStackedWidget->currentWidget(), ui->mainPage);
}

TEST(CMainWnd, SetMainCurrentIndex)
{
    struct Case {
        int index;
        const char* page;
        int panelIndex; // -1: not looked at
        int tab;        // -1: unchanged
    };
    const Case cases[] = {
        {0, "mainPage", 0, 0}, {1, "mainPage", 1, 1}, {2, "docPage", -1, 2},
        {3, "appPage", -1, 3}, {4, "todoPage", -1, -1}, {2, "docPage", -1, 2},
    };
    CMainWnd wnd;
    Ui::CMainWnd* ui = wnd.Form();
    QSignalSpy chats(&wnd, &CMainWnd::onSwitchChatsTab);
    // Carries the tab from row to row, for the row that leaves it unchanged: index 4 comes after
    // index 3, so the tab is still 3 and Workbench stays checked.
    int lastTab = wnd.CurrentTab();
    for (const Case& c : cases) {
        wnd._setMainCurrentIndex(c.index);
        EXPECT_EQ(ui->mainStackedWidget->currentWidget()->objectName(), QLatin1String(c.page)) << c.index;
        if (c.panelIndex >= 0) {
            EXPECT_EQ(PanelStack(wnd)->currentIndex(), c.panelIndex) << c.index;
        }
        const int tab = c.tab < 0 ? lastTab : c.tab;
        EXPECT_EQ(wnd.CurrentTab(), tab) << c.index;
        // The four checks together say that exactly one button is checked, the one of the current
        // tab.
        EXPECT_EQ(ui->chatsBtn->isChecked(), tab == 0) << c.index;
        EXPECT_EQ(ui->contactBtn->isChecked(), tab == 1) << c.index;
        EXPECT_EQ(ui->docBtn->isChecked(), tab == 2) << c.index;
        EXPECT_EQ(ui->workspaceBtn->isChecked(), tab == 3) << c.index;
        lastTab = tab;
    }
    // A switch by index is silent. The signal belongs to the user's click, and whoever switches by
    // code does not get it back.
    EXPECT_EQ(chats.count(), 0);
}

TEST(CMainWnd, TheDocumentAndTodoPagesAreMadeAndLoadedAsTheyAreFirstShown)
{
    CMainWnd wnd;
    Ui::CMainWnd* ui = wnd.Form();
    wnd.show();
    // Looks below the given page, so a null answer means that no browser window has been put there
    // yet.
    const auto browserOn = [](QWidget* page) { return page->findChild<BrowserWindow*>(); };
    EXPECT_EQ(browserOn(ui->docPage), nullptr);
    EXPECT_EQ(browserOn(ui->todoPage), nullptr);

    // The address comes at sign-in; the page waits for the tab.
    LocalPageServer pages;
    const QUrl first(pages.Url(QStringLiteral("/Todo%20one")));
    wnd.LoadTodoPage(first.toString());
    EXPECT_EQ(wnd.TodoAddress(), first.toString());
    // The button is offered as soon as an address is known, although the page behind it has not
    // been made.
    EXPECT_EQ(ui->todoBtn->maximumHeight(), 70);
    EXPECT_EQ(browserOn(ui->todoPage), nullptr);

    wnd._onOnTodoTab();
    BrowserWindow* todo = browserOn(ui->todoPage);
    ASSERT_NE(todo, nullptr);
    EXPECT_EQ(todo, wnd.TodoBrowser());
    EXPECT_EQ(todo->objectName(), QStringLiteral("sysTodos"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return todo->isVisible() && todo->weView()->title() == QLatin1String("Todo one"); },
                                20000));

    // A new address while loaded goes there at once.
    wnd._onChatsTab();
    wnd.LoadTodoPage(pages.Url(QStringLiteral("/Todo%20two")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return todo->weView()->title() == QLatin1String("Todo two"); }, 20000));

    // The document page gets its browser window as it is shown, whatever shows it.
    wnd._setMainCurrentIndex(2);
    BrowserWindow* doc = browserOn(ui->docPage);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc, wnd.DocBrowser());
    EXPECT_TRUE(QTest::qWaitFor([&] { return doc->isVisible(); }, 5000));

    // A todo page shown before its address came loads it as it comes.
    CMainWnd early;
    early.show();
    early._setMainCurrentIndex(4);
    ASSERT_NE(browserOn(early.Form()->todoPage), nullptr);
    early.LoadTodoPage(first.toString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return early.TodoBrowser()->weView()->title() == QLatin1String("Todo one"); },
                                20000));
}

TEST(CMainWnd, TheDocumentAndWorkbenchPagesWaitForTheirTabsAndLoadOnce)
{
    CMainWnd wnd;
    Ui::CMainWnd* ui = wnd.Form();
    wnd.show();
    wnd.PlaceWorkbench(false);
    WebView* workbench = wnd.WorkbenchBrowser()->weView();
    // Counts the starts and not the ends, so a load that was begun and then broken off by a second
    // one would be seen too.
    QSignalSpy workbenchLoads(workbench, &QWebEngineView::loadStarted);

    // Both addresses come at sign-in; neither page loads while the chats are shown.
    LocalPageServer pages;
    wnd.LoadWorkbenchPage(pages.Url(QStringLiteral("/Workspace")));
    wnd.LoadOnlineDocPage(pages.Url(QStringLiteral("/Documents")));
    // Another page loaded meanwhile gives the engine the time to have started them.
    wnd.LoadTodoPage(pages.Url(QStringLiteral("/Todo")));
    wnd._onOnTodoTab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return wnd.TodoBrowser()->weView()->title() == QLatin1String("Todo"); }, 20000));
    EXPECT_EQ(workbenchLoads.count(), 0);
    EXPECT_NE(workbench->title(), QLatin1String("Workspace"));
    // The browser window is there but has been given no address. The address is held back in the
    // main window until the tab is shown.
    EXPECT_TRUE(wnd.DocBrowser()->weView()->url().isEmpty());

    // The Workbench tab, which also loads a page whose title it has not recognised yet, loads it once.
    wnd._onWorkspaceTab();
    EXPECT_EQ(ui->mainStackedWidget->currentWidget(), ui->appPage);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wnd.IsWorkbenchTitleGood(); }, 20000));
    // Two reasons to load meet here, the address that was waiting and the title not yet
    // recognised. Together they must give one start.
    EXPECT_EQ(workbenchLoads.count(), 1);
    // Loaded once, a new load goes at once, whatever tab is shown.
    wnd._onChatsTab();
    wnd.LoadWorkbenchPage(pages.Url(QStringLiteral("/Workspace%20again")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return workbench->title() == QLatin1String("Workspace again"); }, 20000));

    // An app opened in a tab of its own before the first showing: the workbench still loads in its own tab.
    CMainWnd early;
    early.show();
    early.PlaceWorkbench(false);
    early.LoadWorkbenchPage(pages.Url(QStringLiteral("/Workspace")));
    BrowserWindow* browser = early.WorkbenchBrowser();
    // Adds a second tab and makes it the current one, so weView() now means the app's page. A load
    // through weView() would overwrite the app and leave the first tab empty.
    browser->tabWidget()->setCurrentIndex(browser->tabWidget()->addWebTab(QUrl(pages.Url(QStringLiteral("/App")))));
    early._setMainCurrentIndex(3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return browser->tabWidget()->webTab(0)->webView()->title() == QLatin1String("Workspace"); }, 20000));
    // The app's tab kept its own page while the workbench loaded in tab 0.
    EXPECT_TRUE(QTest::qWaitFor([&] { return browser->weView()->title() == QLatin1String("App"); }, 20000));

    // The document page loads as its tab shows it, whatever shows it.
    wnd._setMainCurrentIndex(2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return wnd.DocBrowser()->weView()->title() == QLatin1String("Documents"); }, 20000));
}

TEST(CMainWnd, TheInstalledTitleBarFollowsTheTab)
{
    CMainWnd wnd;
    Ui::CMainWnd* ui = wnd.Form();
    wnd.show();
    auto* mainBar = ui->mainPage->findChild<CWinTitlebar*>();
    auto* appBar = ui->appPage->findChild<CWinTitlebar*>();
    ASSERT_TRUE(mainBar && appBar);
    // A resize reaches the filter installed last; it sets its maximise button's state property.
    const auto state = [](CWinTitlebar* bar) { return bar->maximizeButton()->property("maximizeProperty").toString(); };
    // Both bars get a value that neither would set itself. After the resize, the bar whose value
    // has changed is the one whose filter handled it.
    mainBar->maximizeButton()->setProperty("maximizeProperty", QStringLiteral("stale"));
    appBar->maximizeButton()->setProperty("maximizeProperty", QStringLiteral("stale"));
    QTest::mouseClick(ui->workspaceBtn, Qt::LeftButton);
    // Ten pixels wider, so that a resize event is certain to be sent.
    wnd.resize(wnd.width() + 10, wnd.height());
    QApplication::processEvents();
    EXPECT_NE(state(appBar), QStringLiteral("stale"));
    EXPECT_EQ(state(mainBar), QStringLiteral("stale"));
}

TEST(CMainWnd, SelfPanel)
{
    CMainWnd wnd;
    Ui::CMainWnd* ui = wnd.Form();
    struct Case {
        int count;
        bool enabled;
    };
    // The text shows the count as given, even -2, while the button needs a count above zero.
    for (const Case& c : {Case{0, false}, Case{-2, false}, Case{5, true}}) {
        wnd.SetSysMsgUnreadCount(c.count);
        EXPECT_EQ(ui->unreadLabel->text(), QStringLiteral("%1 unread messages").arg(c.count));
        EXPECT_EQ(ui->markAllRead->isEnabled(), c.enabled);
        EXPECT_EQ(wnd.GetSysMsgUnreadCount(), c.count);
    }
    QSignalSpy markRead(&wnd, &CMainWnd::onUiMarkAllMsgListHasRead);
    // The id set with the title is the one the mark-all-read signal carries, so it has to be set
    // before the click.
    wnd.SetSysMsgPageTitle(QStringLiteral("sys-1"), QStringLiteral("Notices"));
    QTest::mouseClick(ui->markAllRead, Qt::LeftButton);
    ASSERT_EQ(markRead.count(), 1);
    EXPECT_EQ(markRead.at(0).at(0).toString(), QStringLiteral("sys-1"));

    // State menu: the three words, and nothing for any other text.
    QSignalSpy state(&wnd, &CMainWnd::onUIStateChanged);
    const QList<QAction*> actions = wnd.StateMenu()->actions();
    ASSERT_EQ(actions.size(), 3);
    // The second entry gives state 7, away. The slot is called with the action, so the menu need
    // not be opened.
    wnd._onLoginStatusChanged(actions.at(1));
    ASSERT_EQ(state.count(), 1);
    EXPECT_EQ(state.at(0).at(0).toInt(), 7);
    // An icon's cache key changes when it is replaced, so an equal key afterwards shows that the
    // unknown text left the icon alone.
    const qint64 iconKey = ui->statusBtn->icon().cacheKey();
    QAction stranger(QStringLiteral("Busy"));
    wnd._onLoginStatusChanged(&stranger);
    EXPECT_EQ(state.count(), 1);
    EXPECT_EQ(ui->statusBtn->icon().cacheKey(), iconKey);

    // Hiding "SMS Records" keeps the separator after it.
    wnd.SetSmsRecordsVisible(false);
    const QList<QAction*> entries = wnd.SettingsMenu()->actions();
    ASSERT_GE(entries.size(), 2);
    EXPECT_FALSE(entries.at(0)->isVisible());
    EXPECT_TRUE(entries.at(1)->isSeparator());
    EXPECT_TRUE(entries.at(1)->isVisible());
    EXPECT_FALSE(wnd.IsSmsEnabled());

    // A long signature: elided, whole in the tooltip and the raw text.
    CSignLineEdit* sign = wnd.LeftPanel()->ui->signLineEdit;
    // Made narrow first, because the elision is worked out from the field's width at the time the
    // signature is set.
    sign->resize(120, sign->height());
    const QString text = QStringLiteral("A signature much longer than the field is wide, and then some more");
    wnd.SetSignature(text);
    EXPECT_EQ(sign->text(), QFontMetrics(sign->font()).elidedText(text, Qt::ElideRight, sign->width()));
    EXPECT_TRUE(sign->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(ShownToolTip(sign->toolTip()), text);
    // The raw text is kept beside the shown one. Otherwise the shortened text with its ellipsis
    // could be taken for the user's signature.
    EXPECT_EQ(sign->Sign(), text);
}

TEST(CMainWnd, UserPageButtons)
{
    CMainWnd wnd;
    Ui::CMainWnd* ui = wnd.Form();
    IMShowInfo info;
    info.title = QStringLiteral("<b>Alice</b>");
    info.peerAccount = QStringLiteral("alice");
    wnd.SetUserBasicInfo(info);
    QFont font = QApplication::font();
    // The name is measured in the application font at 16 pixels. The markup counts as ordinary
    // characters, and five pixels are added so the end is not cut.
    font.setPixelSize(16);
    EXPECT_EQ(ui->nameLineEdit->text(), info.title);
    EXPECT_EQ(ui->nameLineEdit->width(), QFontMetrics(font).horizontalAdvance(info.title) + 5);

    wnd.show();
    // Another enterprise: neither favourite nor reminder.
    wnd.SetUserSendBtn(1000000000LL, false);
    // isHidden reads the button's own flag. isVisible would be false here anyway, since the user
    // page is not the one in front.
    EXPECT_FALSE(!ui->favBtn->isHidden());
    EXPECT_FALSE(!ui->onlineBtn->isHidden());
    wnd.SetUserSendBtn(999999999LL, false);
    EXPECT_TRUE(!ui->favBtn->isHidden());
    EXPECT_EQ(ui->sendBtn->text(), QStringLiteral("Send messages"));
    // With the flag true the contact is the user: sending becomes file transfer, and there is no
    // point in a favourite.
    wnd.SetUserSendBtn(999999999LL, true);
    EXPECT_EQ(ui->sendBtn->text(), QStringLiteral("File transfer"));
    EXPECT_FALSE(!ui->favBtn->isHidden());
    wnd.SetUserSendBtn(999999999LL, false);

    // Favourite and reminder toggle at once, each request with a new id.
    QSignalSpy addFav(&wnd, &CMainWnd::onAddFavoriteUser);
    QSignalSpy remFav(&wnd, &CMainWnd::onRemFavoriteUser);
    // The state turns at the click, before any answer, so the second click already asks for the
    // removal.
    ui->favBtn->click();
    EXPECT_EQ(ui->favBtn->toolTip(), QStringLiteral("Added Common Uses"));
    ui->favBtn->click();
    EXPECT_EQ(ui->favBtn->toolTip(), QStringLiteral("Add to Common"));
    ASSERT_EQ(addFav.count(), 1);
    ASSERT_EQ(remFav.count(), 1);
    // Each request has its own id, so an answer can be matched to the click it belongs to even
    // when two follow closely.
    EXPECT_NE(addFav.at(0).at(0).toString(), remFav.at(0).at(0).toString());
    EXPECT_EQ(addFav.at(0).at(1).toLongLong(), 999999999LL);
    QSignalSpy addOnline(&wnd, &CMainWnd::onAddOnlineNotifyUser);
    QSignalSpy remOnline(&wnd, &CMainWnd::onRemOnlineNotifyUser);
    ui->onlineBtn->click();
    ui->onlineBtn->click();
    ASSERT_EQ(addOnline.count(), 1);
    ASSERT_EQ(remOnline.count(), 1);
    EXPECT_NE(addOnline.at(0).at(0).toString(), remOnline.at(0).at(0).toString());

    // The list is the whole set of favourites: the contact shown is in it, so the button is
    // checked again after the removal above.
    wnd.UpdateFavUserState({999999999LL});
    EXPECT_EQ(ui->favBtn->property("ischecked").toUInt(), 1u);

    QSignalSpy send(&wnd, &CMainWnd::onSendMsgBtnClicked);
    ui->sendBtn->click();
    ASSERT_EQ(send.count(), 1);
    EXPECT_EQ(send.at(0).at(0).toLongLong(), 999999999LL);
}

// The texts of the detail widget's labels, in row order.
QStringList DetailLabels(QWidget* detail)
{
    QStringList labels;
    // Only direct children, which come in the order they were added. Labels inside other widgets
    // of the page are left out.
    for (QLabel* label : detail->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        labels << label->text();
    }
    return labels;
}

TEST(CMainWnd, UserDetailRows)
{
    CMainWnd wnd;
    DisplayUserInfoAttr mobile{QStringLiteral("Mobile:"), QStringLiteral("555 0100"), 0};
    DisplayUserInfoAttr dept1{QStringLiteral("Dept.:"), QStringLiteral("Engineering"), 2};
    DisplayUserInfoAttr dept2{QStringLiteral("Dept.:"), QStringLiteral("Platform"), 2};
    DisplayUserInfoAttr title{QStringLiteral("Title:"), QString(), 3};
    // Two departments in a row share one caption: the second row gets an empty label, so its value
    // still stands in the value column.
    wnd.SetUserDetail(QString(), {mobile, dept1, dept2, title});
    QWidget* detail = wnd.UserDetailWidget();
    ASSERT_TRUE(detail);
    EXPECT_EQ(wnd.Form()->orgUserInfoWIdget_2->widget(), detail);
    // The signature label, the mobile line, "Dept.:" once, then an empty label; the empty title adds no row.
    EXPECT_EQ(DetailLabels(detail),
              QStringList({QStringLiteral("Signature:"), QStringLiteral("Mobile:"), QStringLiteral("Dept.:"), QString()}));
    // One separator, before the first department.
    int separators = 0;
    for (QFrame* frame : detail->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly)) {
        separators += (frame->frameShape() == QFrame::HLine) ? 1 : 0;
    }
    // Three rows come after the contact data, two departments and a title without a value, and
    // they share the one line.
    EXPECT_EQ(separators, 1);
    // An empty signature: the grey placeholder, one line high.
    auto* sign = detail->findChild<QPlainTextEdit*>();
    ASSERT_TRUE(sign);
    EXPECT_EQ(sign->toPlainText(), QStringLiteral("- Not Filled -"));
    EXPECT_EQ(sign->height(), 32);
    EXPECT_TRUE(sign->styleSheet().contains(QStringLiteral("#717b8b")));

    // A long value is elided to 410 pixels in the edit's font, whole in the tooltip.
    QFont font = QApplication::font();
    font.setPixelSize(13);
    // Two hundred wide letters, far beyond 410 pixels at this font size.
    const QString longValue(200, QLatin1Char('w'));
    DisplayUserInfoAttr email{QStringLiteral("Email:"), longValue, 0};
    QPointer<QWidget> old(detail);
    wnd.SetUserDetail(QStringLiteral("Hi"), {email});
    // Null with no event loop in between: the old widget is deleted within SetUserDetail, so a
    // pointer from UserDetailWidget must be fetched anew after each call.
    EXPECT_TRUE(old.isNull());
    auto* edit = wnd.UserDetailWidget()->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text(), QFontMetrics(font).elidedText(longValue, Qt::ElideRight, 410));
    EXPECT_EQ(ShownToolTip(edit->toolTip()), longValue);

    // Markup in a value is shown as it stands, in the edit and the tooltip.
    const QString markup = QStringLiteral("<b>bold</b> & <i>x</i>");
    wnd.SetUserDetail(QString(), {DisplayUserInfoAttr{QStringLiteral("<u>Nick:</u>"), markup, 1}});
    auto* markupEdit = wnd.UserDetailWidget()->findChild<QLineEdit*>();
    ASSERT_TRUE(markupEdit);
    EXPECT_EQ(markupEdit->text(), markup);
    EXPECT_EQ(ShownToolTip(markupEdit->toolTip()), markup);
    const QStringList labels = DetailLabels(wnd.UserDetailWidget());
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels.at(1), QStringLiteral("<u>Nick:</u>"));
    for (QLabel* label : wnd.UserDetailWidget()->findChildren<QLabel*>()) {
        // A QLabel left to itself guesses the format and would draw "<u>Nick:</u>" underlined, so
        // each label is set to plain text.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
}

TEST(CMainWnd, UserPageLabelsStayWholeAndGenderIsASign)
{
    CMainWnd wnd;
    IMShowInfo info;
    info.title = QStringLiteral("Alice");
    // 0 gives the male sign and 1 the female one, as text. The same window is used for both, so
    // the second round also shows that the sign is replaced.
    for (const int gender : {0, 1}) {
        info.int1 = gender;
        wnd.SetUserBasicInfo(info);
        // Not a presence picture: those read as online or offline.
        EXPECT_TRUE(wnd.Form()->genderIcon->pixmap(Qt::ReturnByValue).isNull());
        EXPECT_EQ(wnd.Form()->genderIcon->text(), gender ? QStringLiteral("\u2640") : QStringLiteral("\u2642"));
    }
    // Labels wider than the column the Chinese ones were made for ("Department:" in English) show
    // whole, and every label has the same column.
    const QString wide = QStringLiteral("Department of Long Names:");
    wnd.SetUserDetail(QString(), {DisplayUserInfoAttr{QStringLiteral("Mobile:"), QStringLiteral("555"), 0},
                                  DisplayUserInfoAttr{wide, QStringLiteral("Engineering"), 2}});
    wnd.show();
    // The widths are compared after the layout has run; before that the labels have no final size.
    QTest::qWait(20);
    const auto labels = wnd.UserDetailWidget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(labels.size(), 3);
    for (QLabel* label : labels) {
        // The inner width without margins must hold the whole text, measured in the label's own
        // font.
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
            << label->text().toStdString();
        // The widest caption sets the column for all, so the values stay aligned.
        EXPECT_EQ(label->width(), labels.front()->width());
    }
}

TEST(CMainWnd, SessionAndDepartmentPages)
{
    CMainWnd wnd;
    Ui::CMainWnd* ui = wnd.Form();
    // Shown only on the Contacts tab.
    wnd.ShowSessInfoPage();
    // The request is dropped and not kept for later: the page has to be asked for again once the
    // tab is Contacts.
    EXPECT_NE(ui->defaultStacked->currentWidget(), ui->sessInfoPage);
    wnd._onContactsTab();
    wnd.ShowSessInfoPage();
    EXPECT_EQ(ui->defaultStacked->currentWidget(), ui->sessInfoPage);

    CSessionInfo session;
    session.title = QStringLiteral("Engineering");
    session.members = {999999999LL, 4294967358LL, 4294967359LL};
    wnd.SetSessInfo(QStringLiteral("g-engineering"), session);
    EXPECT_EQ(ui->sessNumberLabel->text(), QStringLiteral("3 members"));
    // The session shown is second in the list, so the whole list must be searched and not just its
    // head.
    wnd.UpdateFavSessState({QStringLiteral("g-other"), QStringLiteral("g-engineering")});
    EXPECT_EQ(ui->sessFavBtn->property("ischecked").toUInt(), 1u);
    QSignalSpy remove(&wnd, &CMainWnd::onRemFavoriteSess);
    // The star is already set, so this click asks for the removal. Argument 0 is left unchecked,
    // and argument 1 is the session's id.
    ui->sessFavBtn->click();
    ASSERT_EQ(remove.count(), 1);
    EXPECT_EQ(remove.at(0).at(1).toString(), QStringLiteral("g-engineering"));
    QSignalSpy send(&wnd, &CMainWnd::onSendMsgAction);
    ui->sessInfoTabSendBtn->click();
    ASSERT_EQ(send.count(), 1);

    GroupAnnouncementInfo announcement;
    announcement.title = QStringLiteral("<i>Plans</i>");
    announcement.content = QStringLiteral("<script>x</script>");
    wnd.SetSessAnnouncement(announcement);
    // The announcement is shown as plain text, so a script tag in it appears as characters.
    EXPECT_EQ(ui->announcementContentEdit->toPlainText(), announcement.content);

    wnd.SetDeptUserCount(12);
    EXPECT_EQ(ui->deptUserNumLabel->text(), QStringLiteral("- 12person -"));
    // A negative count means that the number is not known: the label is emptied instead of showing
    // "-1".
    wnd.SetDeptUserCount(-1);
    EXPECT_EQ(ui->deptUserNumLabel->text(), QString());
}

TEST(CMainWnd, RightClickOnEmptyGroupListShowsNoMenu)
{
    CMainWnd wnd;
    wnd.show();
    QSignalSpy send(&wnd, &CMainWnd::onSendMsgAction);
    // An invalid index: the handler returns at once (a menu would block here in its own loop).
    wnd._onShowGroupSessContextMenu(QPoint(5, 5));
    // Reached at all, this line shows that no menu was opened.
    EXPECT_EQ(send.count(), 0);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST(CMainWnd, PanelAppsSwitch)
{
    struct Case {
        const char* json;
        bool matched;
        bool enabled;
        bool shown;
    };
    // "value" gives enabled and "onoff" gives shown, each on its own. The id is matched with its
    // case, the first match wins over a later one, and the outermost JSON must be an array: a
    // single object is no match.
    const Case cases[] = {
        {R"([{"appId":"sysDocAssistant","value":1,"onoff":1}])", true, true, true},
        {R"([{"appId":"sysDocAssistant","value":1,"onoff":0}])", true, true, false},
        {R"([{"appId":"sysDocAssistant","value":0,"onoff":1}])", true, false, true},
        {R"([{"appId":"SysDocAssistant","value":1,"onoff":1}])", false, false, false},
        {R"([{"appId":"sysWorkbench","value":1},{"appId":"sysDocAssistant","value":1,"onoff":1},)"
         R"({"appId":"sysDocAssistant","value":0,"onoff":0}])",
         true, true, true},
        {"not json", false, false, false},
        {"", false, false, false},
        {R"({"appId":"sysDocAssistant","value":1,"onoff":1})", false, false, false},
    };
    for (const Case& c : cases) {
        const auto parsed = CMainWnd::ParsePanelApps(QString::fromUtf8(c.json));
        ASSERT_EQ(parsed.has_value(), c.matched) << c.json;
        // Without a match the last two columns of the row mean nothing, so they are not compared.
        if (parsed) {
            EXPECT_EQ(parsed->enabled, c.enabled) << c.json;
            EXPECT_EQ(parsed->shown, c.shown) << c.json;
        }
    }

    // Read on a worker, applied on the main thread.
    Fixture f;
    f.hooks.readPanelApps = [] { return QStringLiteral(R"([{"appId":"sysDocAssistant","value":1,"onoff":0}])"); };
    // The hook was filled in after the fixture had set its empty ones, so the set is handed over
    // again.
    f.wnd.SetHooks(f.hooks);
    f.wnd.SetOnlineDocBtnVisible(true);
    // No events have run yet, so the worker's answer cannot have been applied: the button is still
    // at full height. The wait below lets it in, and "onoff" 0 folds the button to 0.
    EXPECT_EQ(f.wnd.Form()->docBtn->maximumHeight(), 70);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.wnd.IsOnlineDocEnabled(); }, 5000));
    EXPECT_EQ(f.wnd.Form()->docBtn->maximumHeight(), 0);
}

TEST(CMainWnd, ShowMainWndByWindowState)
{
    CMainWnd wnd;
    wnd.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));

    // Closing hides and reports the position; the program goes on.
    QSignalSpy lastPos(&wnd, &CMainWnd::onMainWndLastShowPos);
    wnd.close();
    EXPECT_FALSE(wnd.isVisible());
    ASSERT_EQ(lastPos.count(), 1);
    // The position is reported when the window closes, so that it can be given back to ShowMainWnd
    // later.
    EXPECT_EQ(lastPos.at(0).at(0).toPoint(), wnd.pos());

    // Hidden in no state: shown.
    wnd.ShowMainWnd(QPoint(10, 10));
    EXPECT_TRUE(wnd.isVisible());

    // Minimised: back by showNormal.
    wnd.showMinimized();
    QApplication::processEvents();
    // The point is empty here, since a minimised window goes back to where it was.
    wnd.ShowMainWnd(QPoint());
    EXPECT_FALSE(wnd.windowState() & Qt::WindowMinimized);

    // Hidden after a press on the window: shown at the given point, once.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(300, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&wnd, &press);
    wnd.hide();
    wnd.ShowMainWnd(QPoint(123, 77));
    EXPECT_TRUE(wnd.isVisible());
    EXPECT_EQ(wnd.pos(), QPoint(123, 77));
    // Maximised and hidden: shown.
    wnd.hide();
    // The state is set while the window is hidden, so ShowMainWnd meets a window that is maximised
    // and not visible at the same time.
    wnd.setWindowState(Qt::WindowMaximized);
    wnd.ShowMainWnd(QPoint());
    EXPECT_TRUE(wnd.isVisible());
}

TEST(CMainWnd, AMoveThenAReleaseSavesTheRectangleOnce)
{
    CMainWnd wnd;
    wnd.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
    QSignalSpy active(&wnd, &CMainWnd::onMainWndActive);
    // Sent by hand, so the window itself does not move. The move only notes that there is
    // something to save, and the release does the saving, which spares a write for each step of a
    // drag.
    QMoveEvent move(QPoint(30, 40), QPoint(20, 20));
    QApplication::sendEvent(&wnd, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&wnd, &release);
    EXPECT_EQ(active.count(), 1);
    // What is saved is the window's real geometry and not the position named in the made-up move
    // event.
    EXPECT_EQ(getMainWndRect(), wnd.geometry());

    const QRect sentinel(1, 2, 3, 4);
    // A value the window would not write itself. It is still there after the second release, so
    // without a new move nothing is saved, while the activation signal is sent each time.
    setMainWndRect(sentinel);
    QApplication::sendEvent(&wnd, &release);
    EXPECT_EQ(active.count(), 2);
    EXPECT_EQ(getMainWndRect(), sentinel);
}

TEST(CMainWnd, TheWindowsOwnEvents)
{
    qint64 shownFor = 0;
    int hidden = 0;
    bool cardActive = false;
    CMainWnd wnd;
    CMainWnd::Hooks hooks;
    hooks.ownGid = [] { return qint64(56); };
    hooks.showUserInfoTip = [&](qint64 gid, QPoint) { shownFor = gid; };
    hooks.hideUserInfoTip = [&] { ++hidden; };
    // Reads the variable at each call, so the test can change who holds the activation between two
    // events.
    hooks.isUserInfoTipActive = [&] { return cardActive; };
    wnd.SetHooks(hooks);
    wnd.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));

    // A press over the own avatar (transparent for the mouse) shows the own card.
    QLabel* avatar = wnd.Form()->imageLabel;
    const QPoint global = avatar->mapToGlobal(QPoint(10, 10));
    // Sent to the window and not to the label, as the label lets the mouse through. The window has
    // to find out from the position that the press lies over the avatar.
    QMouseEvent press(QEvent::MouseButtonPress, wnd.mapFromGlobal(global), global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&wnd, &press);
    EXPECT_EQ(shownFor, 56);

    // A move hides the card and lets the search window follow.
    QSignalSpy search(&wnd, &CMainWnd::onShowSearchWnd);
    QMoveEvent move(QPoint(30, 40), QPoint(20, 20));
    // Showing the window may already have hidden the card, so the test compares with the count
    // just before the event.
    int before = hidden;
    QApplication::sendEvent(&wnd, &move);
    EXPECT_EQ(hidden, before + 1);
    EXPECT_EQ(search.count(), 1);

    // Deactivation hides the card unless the card itself took the activation.
    QEvent deactivate(QEvent::WindowDeactivate);
    cardActive = true;
    before = hidden;
    QApplication::sendEvent(&wnd, &deactivate);
    // Were the card hidden here, it would vanish at the moment the user clicks into it.
    EXPECT_EQ(hidden, before);
    cardActive = false;
    QApplication::sendEvent(&wnd, &deactivate);
    EXPECT_EQ(hidden, before + 1);

    // A language change sets the form's texts again; the tab captions stay.
    wnd.Form()->sendBtn->setText(QStringLiteral("changed"));
    QEvent language(QEvent::LanguageChange);
    QApplication::sendEvent(&wnd, &language);
    EXPECT_EQ(wnd.Form()->sendBtn->text(), QStringLiteral("Send message"));
    EXPECT_EQ(wnd.Form()->chatsBtn->Title(), QStringLiteral("Messages"));
}

TEST(CMainWnd, HistoryPanelWidensAndNarrows)
{
    CMainWnd wnd;
    wnd.resize(1100, 700);
    // Read back after the resize, because the minimum size may have changed what was asked for.
    // The panel adds 190 and must take exactly that away again.
    const int width = wnd.width();
    wnd.OnShowSessHistory(true, 0);
    EXPECT_EQ(wnd.width(), width + 190);
    wnd.OnShowSessHistory(false, 0);
    EXPECT_EQ(wnd.width(), width);
}

TEST(CMainWnd, DocumentWithoutTheServiceOnlyTellsSo)
{
    CMainWnd wnd;
    Ui::CMainWnd* ui = wnd.Form();
    wnd.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
    QSignalSpy doc(&wnd, &CMainWnd::onUiSwitchToOnlineDocTab);
    // Has to be waiting before the call, which blocks until the message is answered.
    MessageBoxAnswer answer(QDialogButtonBox::Ok);
    wnd._onOnlineDocTab();
    EXPECT_TRUE(answer.asked);
    EXPECT_EQ(answer.title, QStringLiteral("Tip"));
    EXPECT_EQ(ui->mainStackedWidget->currentWidget(), ui->mainPage);
    EXPECT_EQ(wnd.CurrentTab(), 0);
    // The selection must not stay on a tab that did not open: Messages is checked, Document is
    // not, and no signal is sent.
    EXPECT_TRUE(ui->chatsBtn->isChecked());
    EXPECT_FALSE(ui->docBtn->isChecked());
    EXPECT_EQ(doc.count(), 0);
}

TEST(CMainWnd, ASeparatedWorkbenchIsActivatedOnWorkbench)
{
    CMainWnd wnd;
    Ui::CMainWnd* ui = wnd.Form();
    wnd.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
    QSignalSpy workspace(&wnd, &CMainWnd::onUiSwitchToWorkSpaceTab);
    wnd._onSeparateEntAppBrowser();
    // A QPointer, because the separated window deletes itself once closed and the test waits for
    // that.
    QPointer<CCustomWindow> separated(wnd.SeparatedWorkbench());
    ASSERT_TRUE(separated);
    EXPECT_TRUE(separated->isVisible());
    // There is one browser window in the library, and it moves into the separate window. That is
    // why Workbench has no page to switch to until it returns.
    EXPECT_EQ(separated->clientWidget(), WebBrowserInstance::GetInstance()->getWindow());
    EXPECT_EQ(ui->mainStackedWidget->currentWidget(), ui->mainPage);

    // Brings the main window to the front first, so the activation seen below comes from the
    // click.
    wnd.activateWindow();
    QTest::mouseClick(ui->workspaceBtn, Qt::LeftButton);
    EXPECT_EQ(workspace.count(), 0);
    EXPECT_EQ(ui->mainStackedWidget->currentWidget(), ui->mainPage);
    EXPECT_FALSE(ui->workspaceBtn->isChecked());
    // The pointer is tested before it is used, as the window could go while the events run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return separated && separated->isActiveWindow(); }, 3000));

    // Closed, it goes, and the library's window is not deleted with it; Workbench then switches pages.
    QPointer<QWidget> library(WebBrowserInstance::GetInstance()->getWindow());
    separated->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return separated.isNull(); }, 3000));
    EXPECT_FALSE(library.isNull());
    // The library's window is taken out of the closing one before that is deleted. A Qt parent
    // deletes its children, and the shared window would be lost for the next use.
    EXPECT_EQ(library->parent(), nullptr);
    QTest::mouseClick(ui->workspaceBtn, Qt::LeftButton);
    EXPECT_EQ(workspace.count(), 1);
    EXPECT_EQ(ui->mainStackedWidget->currentWidget(), ui->appPage);
}

TEST(CMainWnd, TrayActivation)
{
    CMainWnd wnd;
    // Context is the right click, meant for the tray menu, so it does not bring the window up.
    // Trigger, the plain click, does.
    wnd._onIconActivated(QSystemTrayIcon::Context);
    EXPECT_FALSE(wnd.isVisible());
    wnd._onIconActivated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(wnd.isVisible());
}

// What is typed into the search box reaches the search though the focus moves before the relay
// runs; an activation of the window gives the chat's input the focus, but not away from the box.
TEST(CMainWnd, TheSearchBoxKeepsItsTextAndFocusAcrossAnActivation)
{
    CMainWnd wnd;
    wnd.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
    // Focus can be given only in the active window, so it is made active before the box is asked
    // for it.
    QApplication::setActiveWindow(&wnd);
    CMainSearchLineEdit* box = wnd.GetSearchLineEdit();
    QWidget* input = wnd.GetIMWnd()->GetInputEdit();
    ASSERT_TRUE(input);
    box->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }, 5000));
    QSignalSpy typed(&wnd, &CMainWnd::onSearchEditTextChanged);
    QTest::keyClicks(box, QStringLiteral("ab"));
    // Moves the focus away with no events handled in between, so the typed text is still on its
    // way. Two signals must follow, one for each letter, the last with the whole "ab".
    input->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return typed.count() == 2; }, 5000));
    EXPECT_EQ(typed.value(1).value(0).toString(), QStringLiteral("ab"));

    QEvent activate(QEvent::WindowActivate);
    box->setFocus();
    QApplication::sendEvent(&wnd, &activate);
    EXPECT_TRUE(box->hasFocus());
    // The signature field does give up the focus on an activation, so the exception belongs to the
    // search box and not to every field.
    wnd.LeftPanel()->ui->signLineEdit->setFocus();
    QApplication::sendEvent(&wnd, &activate);
    EXPECT_TRUE(input->hasFocus());
    // Text set while the box has no focus is not the user's: no search.
    box->setText(QStringLiteral("set"));
    // Gives a relay that might have been queued the chance to run, so the unchanged count of 2
    // means something.
    QCoreApplication::processEvents();
    EXPECT_EQ(typed.count(), 2);
}

} // namespace
