// The main window controller over the real main window, with its models left out and the parts
// around it stood in by hooks: kick-out, presence, group creation, tray clicks, the login set-up's
// placement, the favourite-group throttle, the organisation refresh, password notices, the
// watermark and the hotkeys (Xvfb: the window holds web views).

#include "ui/main_window/main_wnd_controller.h"
#include "ui/shared/application_helpers.h"
#include "ui/main_window/main_wnd.h"
#include "ui/shared/water_mark.h"
#include "ui/history/web_view.h"
#include "ui/apps/web_view_containter.h"

#include "browser.h"

#include "message_box_answer.h"
#include "custom_message_box.h"
#include "qhotkey.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

// Reaches the controller's private slots, as their senders would.
class MainWndControllerProbe {
public:
    // Keeps a reference and no share of ownership, so a probe must not be used once its controller
    // is reset. Tests that build a second controller make a temporary probe for each call.
    explicit MainWndControllerProbe(CMainWndController& c) : c(c) {}
    void KickOut(int32_t reason, const QString& message) { c._onKickOut(5000000001, reason, message); }
    void UiState(int32_t state) { c._onUIStateChanged(state); }
    void Idle() { c._onSetStateAway(); }
    void Active() { c._onAppActive(); }
    void CreateSess() { c._onUICreateSessBtnClick(); }
    void LoginSucc(qint64 gid) { c._onLoginSucc(gid); }
    void FavGroupTab() { c._onFavoriteGroupTab(); }
    void RefreshOrg(QPoint pos) { c._onRefreshOrg(pos); }
    void RefreshOrgFinished() { c._onRefreshOrgFinished(0); }
    void OrgTimeout() { c._onRefreshOrgTimeout(); }
    QTimer* OrgTimer() { return c.m_orgRefreshTimer; }
    // Fills in the content alone and leaves the other fields of the notice at their defaults, so
    // whatever the slot does in these tests it does from the JSON bytes.
    void Notice(const QByteArray& content)
    {
        zr_gen::NoticeInfo notice;
        notice.content.assign(content.begin(), content.end());
        c._onNoticeSucc(notice);
    }
    void SettingsLoaded() { c._onLoadAllSettingsDone({}); }
    void CreateWaterMark() { c._createWaterMark(); }
    // Writes the member straight away, with no slot and no signal between. A test can therefore
    // tell that GetWaterMarkPath reads the switch on each call and keeps no earlier answer.
    void SetShowWaterMark(bool on) { c.m_showWaterMark = on; }
    void SwitchAccount() { c._onSwitchAccount(); }
    void OpenGlobalSearch() { c._onOpenGlobalSearchView(); }
    CWebView* GlobalSearchWnd() { return c.m_globalSearchWnd; }
    void OpenChangePwd(const QString& address) { c._openChangePwdWnd(address); }

private:
    CMainWndController& c;
};

namespace {

// Closes the next message box with its window's close button rather than a button of the box.
class MessageBoxClose {
public:
    // Must be made before the slot that opens the box is called. That slot returns after the box
    // has gone, so the polling has to run inside the box's own event loop.
    MessageBoxClose()
    {
        // The lambda holds this without a context object. That works because the timer is a
        // member: it dies with the object, and its connection goes with it.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<CCustomMessageBox*>(top);
                // A box closed earlier may still be in the list of top-level widgets while it
                // waits to be deleted, so a hidden one is passed over.
                if (box && box->isVisible()) {
                    // Stopped before the close, so one object answers one box and a box opened
                    // later is left alone.
                    m_timer.stop();
                    // Read before close(), after which the box may be gone.
                    text = box->titleLabel()->text();
                    box->close();
                    return;
                }
            }
        });
        m_timer.start(10);
    }
    QString text;

private:
    QTimer m_timer;
};

class MainWndControllerTest : public ::testing::Test {
protected:
    // The hooks are set before Init, so Init already runs with them, and the window is fetched
    // after it. One test calls this a second time for a fresh controller; the recording members
    // are not cleared here and carry over.
    void SetUp() override
    {
        controller = std::make_shared<CMainWndController>();
        CMainWndController::Hooks hooks;
        // The hook reads the member at each call, so a test moves the clock by changing now. The
        // limit, selected and saved hooks work the same way.
        hooks.now = [this] { return now; };
        hooks.logout = [this](bool forgot) { logouts.append(forgot); };
        hooks.switchAccount = [this] { ++switches; };
        hooks.loginGid = [] { return qint64(5000000001); };
        hooks.userState = [this](qint64) { return myState; };
        // Records the request and also stores it, so userState reports the new state from then on.
        // The auto-away test needs this: activity has to find the state that idling has set.
        hooks.setMyState = [this](int32_t state) {
            states.append(state);
            myState = state;
        };
        hooks.groupMemberLimit = [this] { return limit; };
        hooks.openMemberPicker = [this](qint64 gid) { pickers.append(gid); };
        hooks.selectedSessId = [this] { return selected; };
        hooks.openSess = [this](const QString&, const QString& id) { opened.append(id); };
        hooks.screenGeometry = [] { return QRect(0, 0, 1920, 1080); };
        // Forty pixels shorter than the screen. The two are kept apart because centring is
        // measured on the whole screen, while a saved rectangle is checked against the available
        // area.
        hooks.availableGeometry = [] { return QRect(0, 0, 1920, 1040); };
        hooks.savedRect = [this] { return saved; };
        hooks.saveRect = [this](const QRect& r) { savedRects.append(r); };
        hooks.refreshFavGroups = [this] { ++favRefreshes; };
        hooks.waterMarkText = [] { return QStringLiteral("爱丽丝##alice"); };
        hooks.waterMarkDir = [this] { return dir.path(); };
        // The first of the pair is the screenshot shortcut, left unset here, and the second the
        // show-window one. The hotkey test expects Alt+2 for the first.
        hooks.hotKeys = [] { return std::make_pair(QString(), QStringLiteral("Ctrl+Alt+F9")); };
        controller->SetHooks(hooks);
        controller->Init(CMainWndController::Models{});
        // A plain pointer to a window the test does not own. It is stale after controller.reset(),
        // until SetUp fetches the next one.
        window = controller->GetMainWnd();
    }
    void TearDown() override
    {
        controller.reset();
        // No event loop runs between tests, so objects handed to deleteLater would stay alive into
        // the next one. Sending the DeferredDelete events by hand removes them now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Declared before the controller, so the directory the watermark is written to is destroyed
    // after it.
    QTemporaryDir dir;
    std::shared_ptr<CMainWndController> controller;
    CMainWnd* window = nullptr;
    // In milliseconds: the favourite-group test adds 4999 and then 1 to cross a limit of five
    // seconds.
    qint64 now = 1700000000000;
    QList<bool> logouts;
    int switches = 0;
    int32_t myState = 1;
    QList<int32_t> states;
    int32_t limit = 0;
    QList<qint64> pickers;
    QString selected;
    QStringList opened;
    QRect saved;
    QList<QRect> savedRects;
    int favRefreshes = 0;
};

// Reasons -1 and 2 have fixed texts whatever the message says. For reason 5 the message decides
// between a text with the code and a general sentence. That sentence does not repeat the server's
// words, so markup in them does not reach the box.
TEST(MainWndControllerRules, KickOutTextsAsATable)
{
    struct Case {
        int32_t reason;
        const char* message;
        const char* expected;
    };
    const Case cases[] = {
        {-1, "whatever", "Current account has been signed in other device, password might leak if it's not operating "
                         "by yourself. modify password immediately (error code: -1)"},
        {2, "changed", "The login password has been changed, please log in again."},
        {5, "", "Kicked out. (error code: 5)"},
        {5, "<b>server words</b>", "You've been kicked off the line."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CMainWndController::KickOutText(c.reason, QString::fromUtf8(c.message)), QString::fromUtf8(c.expected));
    }
}

TEST(MainWndControllerRules, GroupLimitPlacementAndNotices)
{
    // Two values refuse and the rest tried here allow, among them a negative one and 500, which
    // stands for a value with no meaning of its own.
    for (int32_t allowed : {0, 3, -1, 500}) {
        EXPECT_TRUE(CMainWndController::GroupCreationAllowed(allowed)) << allowed;
    }
    for (int32_t refused : {1, 2}) {
        EXPECT_FALSE(CMainWndController::GroupCreationAllowed(refused)) << refused;
    }
    // Each half truncated toward zero.
    EXPECT_EQ(CMainWndController::CentredPos(QRect(0, 0, 1921, 1081), QSize(1000, 700)), QPoint(460, 190));
    // Larger than the screen (a small screen at scale 1.5): the title bar stays on it.
    EXPECT_EQ(CMainWndController::CentredPos(QRect(0, 0, 1066, 666), QSize(1000, 700)), QPoint(33, 0));
    // Both coordinates are clamped here: (800 - 1000) / 2 is -100 and (600 - 700) / 2 is -50, and
    // each becomes 0.
    EXPECT_EQ(CMainWndController::CentredPos(QRect(0, 0, 800, 600), QSize(1000, 700)), QPoint(0, 0));
    const QRect available(0, 0, 1920, 1040);
    // The right edge is at 100 + 900 = 1000 and the bottom at 100 + 600 = 700, both inside 1920 by
    // 1040. In the next case 1500 + 900 = 2400 passes the right edge, and the rectangle is refused
    // as a whole, not moved. The last has no width.
    EXPECT_TRUE(CMainWndController::SavedRectUsable(QRect(100, 100, 900, 600), available));
    EXPECT_FALSE(CMainWndController::SavedRectUsable(QRect(1500, 100, 900, 600), available));
    EXPECT_FALSE(CMainWndController::SavedRectUsable(QRect(100, 100, 0, 600), available));
}

TEST(MainWndControllerRules, NoticeTable)
{
    struct Case {
        const char* content;
        // Three answers: true shows the document button (type 4), false hides it (type 5), and an
        // empty optional says nothing about it, so the button stays as it is.
        std::optional<bool> doc;
        // Set when pwdExpired lies from 0 to 7 and deviceType is present and 0. So 7 gives a
        // notice and 8 none, and a missing deviceType does not count as 0.
        std::optional<int> days;
    };
    const Case cases[] = {
        {R"({"appId":"sysDocAssistant","type":5})", false, {}},
        {R"({"appId":"sysDocAssistant","type":4})", true, {}},
        {R"({"appId":"sysDocAssistant","type":3})", {}, {}},
        // Another app id, even one differing only in case, is read for the password notice.
        {R"({"appId":"SysDocAssistant","type":5,"content":{"pwdExpired":2,"deviceType":0}})", {}, 2},
        {R"({"content":{"pwdExpired":0,"deviceType":0}})", {}, 0},
        {R"({"content":{"pwdExpired":3,"deviceType":0}})", {}, 3},
        {R"({"content":{"pwdExpired":7,"deviceType":0}})", {}, 7},
        {R"({"content":{"pwdExpired":8,"deviceType":0}})", {}, {}},
        {R"({"content":{"pwdExpired":3,"deviceType":1}})", {}, {}},
        {R"({"content":{"pwdExpired":-1,"deviceType":0}})", {}, {}},
        {R"({"content":{"pwdExpired":3}})", {}, {}},
        {R"({"title":"密码","content":{"pwdExpired":1,"deviceType":0,"text":"密码即将过期"}})", {}, 1},
        {R"(not json)", {}, {}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        const auto ask = CMainWndController::ReadNotice(QByteArray(c.content));
        // Optionals are compared whole: an empty one equals only an empty one, so a false returned
        // where nothing was expected fails the row.
        EXPECT_EQ(ask.docButtonVisible, c.doc);
        EXPECT_EQ(ask.pwdExpiresInDays, c.days);
    }
    // Zero days has a sentence of its own instead of "after 0 days".
    EXPECT_EQ(CMainWndController::PwdNoticeText(0), QStringLiteral("The password has expired, please change the password again"));
    EXPECT_EQ(CMainWndController::PwdNoticeText(3),
              QStringLiteral("The password will expire after 3 days, please change the password again"));
}

// Asked right after SetUp, so it covers the connections Init makes with the models left out. The
// hotkey test asks again once its own connections have been added.
TEST_F(MainWndControllerTest, EveryConnectionStands)
{
    EXPECT_EQ(controller->FailedConnections(), 0);
}

TEST_F(MainWndControllerTest, KickOutSignsOutAfterOkAndAfterClose)
{
    {
        // Made before the call, because the box is answered while KickOut is still running.
        MessageBoxAnswer ok(QDialogButtonBox::Ok);
        MainWndControllerProbe(*controller).KickOut(2, QString());
        EXPECT_TRUE(ok.asked);
        EXPECT_EQ(ok.text, QStringLiteral("The login password has been changed, please log in again."));
    }
    // The flag passed to the log-out is false: a kick-out leads back to the login, not to the
    // forgotten-password page.
    EXPECT_EQ(logouts, QList<bool>{false});
    {
        MessageBoxClose close;
        // The same slot with the box closed at its title bar. No button result comes back, and the
        // sign-out must still follow, or the user would stay in a session the server has ended.
        MainWndControllerProbe(*controller).KickOut(5, QString());
        EXPECT_EQ(close.text, QStringLiteral("Kicked out. (error code: 5)"));
    }
    EXPECT_EQ(logouts, (QList<bool>{false, false}));
}

TEST_F(MainWndControllerTest, AutoAwayFollowsIdleAndActivityButNotAChosenState)
{
    MainWndControllerProbe probe(*controller);
    probe.Idle();
    probe.Active();
    // Idling sets 7, away, and activity brings back 1. Both go through the setMyState hook, so the
    // list holds the two requests in order.
    EXPECT_EQ(states, (QList<int32_t>{7, 1}));
    // Idle while busy: no change.
    states.clear();
    myState = 3;
    probe.Idle();
    probe.Active();
    EXPECT_TRUE(states.isEmpty());
    // Away chosen by hand stays.
    myState = 1;
    probe.Idle();
    probe.UiState(7);
    probe.Active();
    // The first 7 comes from idling and the second from the user's choice. The choice ends the
    // automatic away, so the activity after it adds no 1.
    EXPECT_EQ(states, (QList<int32_t>{7, 7}));
}

TEST_F(MainWndControllerTest, GroupLimitOpensThePickerOrWarns)
{
    MainWndControllerProbe probe(*controller);
    MainWndControllerProbe(*controller).LoginSucc(5000000001);
    for (int32_t allowed : {0, 3, -1}) {
        // Changed after the sign-in and between clicks: the limit is asked for at each click and
        // not remembered from the login.
        limit = allowed;
        probe.CreateSess();
    }
    EXPECT_EQ(pickers, (QList<qint64>{5000000001, 5000000001, 5000000001}));
    for (int32_t refused : {1, 2}) {
        limit = refused;
        // A new answerer for each round, since each refused click opens a box of its own and
        // blocks until it is answered.
        MessageBoxAnswer ok(QDialogButtonBox::Ok);
        probe.CreateSess();
        EXPECT_TRUE(ok.asked);
        EXPECT_EQ(ok.text, QStringLiteral("No permission to create groups, please contact the administrator."));
    }
    // Still the three from the allowed values: a refusal warns and does not open the picker as
    // well.
    EXPECT_EQ(pickers.size(), 3);
}

TEST_F(MainWndControllerTest, TrayClickOpensAnotherSessionOrShowsTheWindow)
{
    selected = QStringLiteral("s1");
    window->hide();
    controller->_onTrayClicked(QStringLiteral("s2"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("s2")});
    // Up before the session's open answers: an open that fails must not leave it hidden.
    EXPECT_TRUE(window->isVisible());
    // "s1" is the selected session, so it is not opened again, and a click without an id has
    // nothing to open. Both leave the window up, and opened keeps its single entry.
    controller->_onTrayClicked(QStringLiteral("s1"));
    controller->_onTrayClicked(QString());
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWndControllerTest, LoginSetUpCentresOnceAndSkipsASavedRectPartlyOffScreen)
{
    // Before the login set-up a call to activate the window is refused and leaves it hidden. The
    // same call returns true further down, after LoginSucc.
    EXPECT_FALSE(controller->ActivateMainWnd());
    EXPECT_FALSE(window->isVisible());
    // Never shown: the account switch keeps the saved rectangle.
    const QRect made = window->geometry();
    window->setGeometry(QRect());
    MainWndControllerProbe(*controller).SwitchAccount();
    EXPECT_TRUE(savedRects.isEmpty());
    // The switch itself goes ahead although there was no rectangle to save.
    EXPECT_EQ(switches, 1);
    window->setGeometry(made);

    // Its right edge would be at 2400 on a screen 1920 wide, so the login set-up drops it and
    // centres the window.
    saved = QRect(1500, 100, 900, 600);
    QSignalSpy done(controller.get(), &CMainWndController::onUIInitWndDone);
    MainWndControllerProbe(*controller).LoginSucc(5000000001);
    EXPECT_EQ(done.size(), 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(controller->IsLoginDone());
    EXPECT_EQ(window->pos(), CMainWndController::CentredPos(QRect(0, 0, 1920, 1080), window->size()));
    EXPECT_TRUE(controller->ActivateMainWnd());

    // A later sign-in with a rectangle inside the screen puts the window there.
    saved = QRect(100, 120, 1000, 700);
    MainWndControllerProbe(*controller).LoginSucc(5000000001);
    // The window's minimum size wins over a smaller saved one, so the expected size is the larger
    // of the two in each direction.
    EXPECT_EQ(window->size(), QSize(1000, 700).expandedTo(window->minimumSize()));
    EXPECT_EQ(window->pos(), QPoint(100, 120));
    MainWndControllerProbe(*controller).SwitchAccount();
    ASSERT_EQ(savedRects.size(), 1);
    EXPECT_EQ(savedRects.first(), window->geometry());
}

// Maximised when the client ends (a restart, a switch of account): the rect kept is the one the
// window restores to, and the next start shows it maximised again, not as a normal window of the
// screen's size.
TEST_F(MainWndControllerTest, AWindowMaximisedBeforeARestartComesBackMaximised)
{
    // This flag lives outside the controller and may be left over from another test. If it were
    // still set, the first sign-in would start maximised.
    setMainWndMaximized(false);
    saved = QRect(100, 120, 1000, 700);
    MainWndControllerProbe(*controller).LoginSucc(5000000001);
    ASSERT_EQ(window->geometry().topLeft(), QPoint(100, 120));
    // Taken from the window and not from saved, because the minimum size may have enlarged it.
    const QRect normal = window->geometry();
    window->showMaximized();
    // The change of state may arrive through the window system a little later, hence the wait
    // before it is read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isMaximized(); }, 5000));
    EXPECT_TRUE(getMainWndMaximized());
    MainWndControllerProbe(*controller).SwitchAccount();
    ASSERT_FALSE(savedRects.isEmpty());
    EXPECT_EQ(savedRects.last(), normal) << "the rect it restores to, not the screen's";

    // The next start, in a window of its own.
    controller.reset();
    // The old window has to be gone before SetUp makes another. The flag set by maximising
    // outlives both, and it is what the second sign-in goes by.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetUp();
    saved = normal;
    MainWndControllerProbe(*controller).LoginSucc(5000000001);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isMaximized(); }, 5000));
    window->showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isMaximized(); }, 5000));
    EXPECT_FALSE(getMainWndMaximized());
    // While maximised the window must have kept the saved rectangle as its normal one, or
    // showNormal would leave it at the wrong place.
    EXPECT_EQ(window->normalGeometry().topLeft(), normal.topLeft());
}

TEST_F(MainWndControllerTest, FavouriteGroupsRefreshAtMostOnceInFiveSeconds)
{
    MainWndControllerProbe probe(*controller);
    probe.FavGroupTab();
    // One millisecond short of the limit: the click is dropped, not put off. One more makes
    // exactly 5000, which is enough.
    now += 4999;
    probe.FavGroupTab();
    EXPECT_EQ(favRefreshes, 1);
    now += 1;
    probe.FavGroupTab();
    EXPECT_EQ(favRefreshes, 2);
}

TEST_F(MainWndControllerTest, OrganisationRefreshMenuAndTimeOut)
{
    MainWndControllerProbe probe(*controller);
    QStringList texts;
    QList<bool> enabled;
    // Called before RefreshOrg, which blocks while its menu is open: the single shot fires inside
    // the menu's event loop, reads the first entry and closes the menu so the slot can return.
    const auto readMenu = [&](bool trigger) {
        // trigger is captured by value because readMenu has returned by the time this runs. The
        // two lists belong to the test and are still alive.
        QTimer::singleShot(50, [&, trigger] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            QAction* action = menu->actions().value(0);
            texts.append(action->text());
            enabled.append(action->isEnabled());
            if (trigger) {
                // Triggered while the menu is still open, since the action may go with it.
                action->trigger();
            }
            menu->close();
        });
    };
    readMenu(true);
    probe.RefreshOrg(QPoint(200, 200));
    EXPECT_TRUE(controller->IsOrgRefreshing());
    EXPECT_TRUE(probe.OrgTimer()->isActive());
    EXPECT_EQ(probe.OrgTimer()->interval(), 10000);
    readMenu(false);
    probe.RefreshOrg(QPoint(200, 200));
    // The slot is called directly, so the test does not wait out the ten seconds. It has to end
    // the refreshing state by itself, as no answer has come.
    probe.OrgTimeout();
    EXPECT_FALSE(controller->IsOrgRefreshing());
    readMenu(false);
    probe.RefreshOrg(QPoint(200, 200));
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Refresh organizational structure"),
                                  QStringLiteral("Refreshing organizational structure"),
                                  QStringLiteral("Refresh organizational structure")}));
    EXPECT_EQ(enabled, (QList<bool>{true, false, true}));
    // A late answer only stops the stopped timer.
    probe.RefreshOrgFinished();
    EXPECT_FALSE(controller->IsOrgRefreshing());
}

TEST_F(MainWndControllerTest, PasswordNoticeModalWhenExpiredClosableBefore)
{
    MainWndControllerProbe probe(*controller);
    // Three notices in a row with nobody to answer them: the boxes do not block the slot, not even
    // the modal one. The 9 lies outside 0 to 7 and makes no box.
    probe.Notice(R"({"content":{"pwdExpired":0,"deviceType":0}})");
    probe.Notice(R"({"content":{"pwdExpired":3,"deviceType":0}})");
    probe.Notice(R"({"content":{"pwdExpired":9,"deviceType":0}})");
    const auto boxes = controller->PwdNotices();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0]->testAttribute(Qt::WA_ShowModal));
    EXPECT_FALSE(boxes[1]->testAttribute(Qt::WA_ShowModal));
    EXPECT_EQ(boxes[0]->titleLabel()->text(), CMainWndController::PwdNoticeText(0));
    EXPECT_EQ(boxes[1]->titleLabel()->text(), CMainWndController::PwdNoticeText(3));
    EXPECT_EQ(boxes[0]->buttonBox()->buttons().value(0)->text(), QStringLiteral("go to modify"));
    EXPECT_TRUE(boxes[0]->isVisible());
    EXPECT_EQ(boxes[0]->size(), QSize(420, 150));
    boxes[1]->close();
    // A closed box deletes itself through the event queue. Once that has run it must also be out
    // of the controller's list, which is therefore asked for again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(controller->PwdNotices().size(), 1);
}

TEST_F(MainWndControllerTest, WaterMarkPathFollowsTheSwitchAndTheFileAsWritten)
{
    MainWndControllerProbe probe(*controller);
    QSignalSpy shown(controller.get(), &CMainWndController::onWaterMarkShowChange);
    probe.CreateWaterMark();
    // Drawn and written on a worker; the windows are told to look again once it is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->GetWaterMarkPath().isEmpty(); }, 10000));
    EXPECT_GE(shown.count(), 1);
    const QString path = controller->GetWaterMarkPath();
    EXPECT_TRUE(QFile::exists(path));
    probe.SetShowWaterMark(false);
    EXPECT_TRUE(controller->GetWaterMarkPath().isEmpty());
    probe.SetShowWaterMark(true);
    // Switched off and on, the path is the same again without a wait, so the file on disk was kept
    // and not drawn anew.
    EXPECT_EQ(controller->GetWaterMarkPath(), path);
    // Replaced by another file: neither time matches any more.
    QFile::remove(path);
    // More than a second, so the new file's times differ from the recorded ones even if they are
    // compared in whole seconds.
    QTest::qWait(1100);
    QFile replaced(path);
    ASSERT_TRUE(replaced.open(QIODevice::WriteOnly));
    replaced.write("x");
    replaced.close();
    // A file does exist at the path, but it is not the one the controller wrote, so no path is
    // given out.
    EXPECT_TRUE(controller->GetWaterMarkPath().isEmpty());
}

TEST_F(MainWndControllerTest, HotKeysAreMadeOnceOverTwoSettingsLoads)
{
    MainWndControllerProbe probe(*controller);
    EXPECT_EQ(controller->GetScreenShotHotKey(), nullptr);
    probe.SettingsLoaded();
    // Held on to so that the second load can be compared by pointer. Equal shortcuts alone would
    // not show that the objects were kept.
    const auto shot = controller->GetScreenShotHotKey();
    const auto active = controller->GetActiveWndHotKey();
    ASSERT_NE(shot, nullptr);
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(shot->shortcut(), QKeySequence(QStringLiteral("Alt+2")));
    EXPECT_EQ(active->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+F9")));
    probe.SettingsLoaded();
    EXPECT_EQ(controller->GetScreenShotHotKey(), shot);
    EXPECT_EQ(controller->GetActiveWndHotKey(), active);
    // The show-window hotkey hides a visible window and brings a hidden one forward.
    window->show();
    // Stands in for the key press: the signal is emitted on the hotkey object, so the result does
    // not depend on the system delivering the keys.
    emit active->activated();
    EXPECT_FALSE(window->isVisible());
    emit active->activated();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(controller->FailedConnections(), 0);
}

} // namespace

TEST_F(MainWndControllerTest, GlobalSearchWindowIsOneWindowUntilItClosesThenANewOne)
{
    MainWndControllerProbe probe(*controller);
    probe.OpenGlobalSearch();
    // A QPointer turns null when the window is deleted, which is how the test sees the deletion
    // further down.
    QPointer<CWebView> first = probe.GlobalSearchWnd();
    ASSERT_TRUE(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->isVisible(); }, 5000));
    EXPECT_EQ(first->size(), QSize(800, 546));
    probe.OpenGlobalSearch();
    EXPECT_EQ(probe.GlobalSearchWnd(), first.data());

    // What the page's close request emits. The controller forgets the window at once, while the
    // window itself goes with the deferred deletes, so an open in between makes a new one instead
    // of raising a dying one.
    emit first->onCloseWnd();
    EXPECT_EQ(probe.GlobalSearchWnd(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    probe.OpenGlobalSearch();
    EXPECT_NE(probe.GlobalSearchWnd(), nullptr);
}

TEST_F(MainWndControllerTest, ChangePasswordPageSignsOutEitherWay)
{
    MainWndControllerProbe probe(*controller);
    probe.OpenChangePwd(QStringLiteral("about:blank"));
    CWebViewContainter* page = nullptr;
    // The probe has no way to the page, so it is looked for among the top-level windows. The check
    // for visibility leaves out hidden ones.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* candidate = qobject_cast<CWebViewContainter*>(top); candidate && candidate->isVisible()) {
            page = candidate;
        }
    }
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->size(), QSize(320, 400));
    EXPECT_TRUE(page->testAttribute(Qt::WA_ShowModal));
    emit page->GetChannelObj()->onGoBackToLoginTab(QString());
    // Sent after the first sign-out, through the same page, so the page must survive that. The two
    // ways differ in the flag: false for back to login, true for a forgotten password.
    emit page->GetChannelObj()->onJSOpenForgotPwd(QString());
    EXPECT_EQ(logouts, (QList<bool>{false, true}));
    // Still alive after both signals, as the log-out is stood in by a hook, so the test removes
    // it.
    delete page;
}
