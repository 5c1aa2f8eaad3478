// The notice dialogs on the real models and data managers (stores in a temporary folder) against
// the fake enterprise, signed in as alice (gid 55): an announcement posted through its window and
// counted after a second member confirms, the confirmation list of a group, the read-receipt
// window of a message, and settings saved to the server when the settings window closes.

#include "ui/dialogs/announcement_sub_controller.h"
#include "ui/dialogs/broad_and_sys_msg_controller.h"
#include "special_msg_page_fake.h"
#include "ui/message_list/items/msg_view_wnd.h"
#include "ui/dialogs/check_detail_sub_controller.h"
#include "ui/dialogs/info_wnd_controller.h"
#include "ui/dialogs/info_detail_wnd.h"
#include "ui/shared/popup_menu.h"
#include "model/avatar_model.h"
#include "model/org_model.h"
#include "state_data_mgr.h"
#include "ui/dialogs/receipt_detail_sub_controller.h"
#include "ui/dialogs/setting_controller.h"
#include "ui/dialogs/announcement_detail_wnd.h"
#include "ui/dialogs/app_setting_wnd.h"
#include "ui/dialogs/check_detail_wnd.h"
#include "ui/dialogs/avatar/avatar_select_wnd.h"
#include "ui/dialogs/receipt_detail_wnd.h"
#include "ui/shared/styled_buttons.h"

#include "model_e2e_env.h"
#include "net_test_env.h"
#include "setting_data_mgr.h"
#include "workspace_data_mgr.h"
#include "model/workspace_model.h"
#include "ui/web/notify_web_page.h"
#include "ui/dialogs/pwd_page_channel_obj.h"
#include "sqlcipher_loader.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "settings_test_util.h"

#include <gtest/gtest.h>

namespace {

using velmo::net_test::SignedInEnterprise;

// Both globals are handed by address to the runner in main and read by the fixtures. The tests
// share this one server, so what one of them changes there can be seen by a later one.
SignedInEnterprise* g_server = nullptr;
std::string g_startFailure;

constexpr qint64 kBob = 56;
constexpr qint64 kCarol = 57;
constexpr qint64 kDave = 58;
// An upper bound and not a delay: qWaitFor returns as soon as its condition holds, so a large
// value costs time only when a test fails.
constexpr int kWaitMs = 10000;

// Base of the tests in this program. The managers are built first, the setting manager is added,
// and signing in comes last, so the login finds all of them in place.
class DialogsE2e : public velmo::model_test::SignedInModelTest {
protected:
    void SetUp() override
    {
        PrepareManagers(g_server, g_startFailure);
        // A skip or fatal failure raised inside PrepareManagers returns only from that function,
        // so it has to be looked up here before going on.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        AddSettingManager();
        SignIn();
    }
    // Returns the requests the fake server has recorded for a path, which lets a test check what
    // was really sent.
    static QJsonArray Sent(const char* path) { return g_server->Requests(QString::fromLatin1(path)); }
};

} // namespace

TEST_F(DialogsE2e, AnAnnouncementIsPostedThroughItsWindowAndCountedWhenAnotherMemberConfirms)
{
    QStringList handled;
    auto controller = std::make_shared<CAnnouncementSubController>(m_model);
    // The first hook records the outcome of a post: the title on success, "failed" otherwise. The
    // wait below therefore ends on either result, and the comparison after it tells them apart.
    controller->SetHooks({[&handled](bool ok, const GroupAnnouncementInfo& info, bool) {
                              handled << (ok ? info.title : QStringLiteral("failed"));
                          },
                          nullptr, [] { return qint64(kAlice); }});
    GroupAnnouncementInfo empty;
    // Only the session id is filled in. With no stored title this is a first post, so no reissue
    // question interrupts the click on "Post".
    empty.sessionId = QStringLiteral("g-engineering");
    controller->ShowAnnouncementDetail(true, empty, true, true);
    CAnnouncementDetailWnd* wnd = controller->Window(empty.sessionId);
    ASSERT_NE(wnd, nullptr);
    Child<QLineEdit>(wnd, "editTitleLineEdit")->setText(QStringLiteral("Offsite"));
    Child<QTextEdit>(wnd, "editContentEdit")->setPlainText(QStringLiteral("Friday, bus at 9"));
    // "Notify all" can be unchecked because this announcement does not ask for confirmation in the
    // window.
    Child<QCheckBox>(wnd, "notifyAllCheckbox")->setChecked(false);
    Child<QPushButton>(wnd, "postBtn")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !handled.isEmpty(); }, kWaitMs));
    EXPECT_EQ(handled, QStringList{QStringLiteral("Offsite")});
    // A successful post also closes the window, so the pointer from above is dead and a new one is
    // fetched below.
    EXPECT_EQ(controller->Window(empty.sessionId), nullptr);

    // Bob confirms the new announcement; the window opened again counts him.
    GroupAnnouncementInfo posted;
    posted.sessionId = empty.sessionId;
    posted.gid = kAlice;
    posted.title = QStringLiteral("Offsite");
    posted.content = QStringLiteral("Friday, bus at 9");
    // Put together by hand as a member's client would hold it, with confirmation requested so that
    // there is something for Bob to confirm.
    posted.isNeedCheck = true;
    controller->ShowAnnouncementDetail(true, posted, false, true);
    wnd = controller->Window(posted.sessionId);
    ASSERT_NE(wnd, nullptr);
    auto* count = Child<QLabel>(wnd, "checkedNumLabel");
    // The zero is awaited first, so that the later change to 1 can only come from Bob's
    // confirmation.
    EXPECT_TRUE(QTest::qWaitFor([&] { return count->text() == QStringLiteral("0 Checked"); }, kWaitMs))
        << count->text().toStdString();
    // The slot is called with Bob's id in place of the signed-in user's, which stands for the
    // second member without a second login.
    controller->_onCheckBtnClicked(posted.sessionId, kBob);
    EXPECT_TRUE(QTest::qWaitFor([&] { return count->text() == QStringLiteral("1 Checked"); }, kWaitMs))
        << count->text().toStdString();
    wnd->close();
}

TEST_F(DialogsE2e, TheConfirmationListOfAGroupLeavesTheSenderOut)
{
    Load(QStringLiteral("g-sales"), velmo::model_test::FixtureMsgId(1));
    auto controller = std::make_shared<CCheckDetailSubController>(m_model);
    controller->ShowCheckDetail(QStringLiteral("g-sales"), kCarol);
    // The window is created only after its data has arrived, so the controller returns null until
    // then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->Window(QStringLiteral("g-sales")) != nullptr; }, kWaitMs));
    CCheckDetailWnd* wnd = controller->Window(QStringLiteral("g-sales"));
    // Carol posted it and confirmed; alice and dave have not confirmed.
    EXPECT_TRUE(wnd->Tabs()->Done().empty());
    // Carol's id was passed as the sender, which keeps her out of both lists although she
    // confirmed. That leaves the two who have not.
    EXPECT_EQ(wnd->Tabs()->NotDone(), (std::set<qint64>{kAlice, kDave}));
    // The number on the tab must agree with the size of the list behind it.
    EXPECT_EQ(Child<CNumBtn>(wnd, "uncheckTabBtn")->Number(), 2);
    wnd->close();
}

TEST_F(DialogsE2e, TheReadReceiptWindowShowsWhoHasReadAMessage)
{
    Load(QStringLiteral("g-sales"), velmo::model_test::FixtureMsgId(1));
    auto controller = std::make_shared<CReceiptDetailSubController>(m_model);
    // The fourth hook supplies the own user's id, which the controller needs to keep alice out of
    // the lists.
    controller->SetHooks({nullptr, nullptr, nullptr, [] { return qint64(kAlice); }});
    const qint64 msgId = velmo::model_test::FixtureMsgId(1);
    controller->ShowReceiptDetail(msgId, QStringLiteral("g-sales"));
    // Receipt windows are looked up by session and message together, unlike the confirmation
    // window, which has one per group.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->Window(QStringLiteral("g-sales"), msgId) != nullptr; },
                                kWaitMs));
    CReceiptDetailWnd* wnd = controller->Window(QStringLiteral("g-sales"), msgId);
    // Alice is the user looking at the receipts, so she may appear neither as read nor as unread.
    EXPECT_FALSE(wnd->Tabs()->NotDone().count(kAlice));
    EXPECT_FALSE(wnd->Tabs()->Done().count(kAlice));
    EXPECT_TRUE(wnd->Tabs()->NotDone().count(kDave));
    wnd->close();
}

TEST_F(DialogsE2e, SettingsChangedInTheWindowReachTheServerWhenItCloses)
{
    auto settings = std::make_shared<CSettingModel>();
    auto controller = std::make_shared<CSettingController>();
    // Only the settings model is supplied; the three other models stay null because this test uses
    // no page that needs them.
    controller->Init({settings, nullptr, nullptr, nullptr});
    CSettingController::Hooks hooks;
    // The window is shown without a nested event loop, so ShowSettingWnd returns and the test can
    // operate it.
    hooks.runWindow = [](CAppSettingWnd* wnd) { wnd->show(); };
    controller->SetHooks(std::move(hooks));
    controller->ShowSettingWnd(1);
    CAppSettingWnd* wnd = controller->GetSettingWnd();
    ASSERT_NE(wnd, nullptr);
    // The opposite of the current value, so that setting the box is a real change whatever the
    // default is.
    const bool tone = !settings->GetIsPlayMessgaeTone();
    // The other boxes first, at the opposite value: the tone stored from a neighbour's box would
    // reach the server wrong, whatever the defaults are.
    for (const char* other : {"checkbox_isPopupCard", "checkbox_isPopupWindow", "allowReceiveShakeWnd"}) {
        Child<QCheckBox>(wnd, other)->setChecked(!tone);
    }
    Child<QCheckBox>(wnd, "checkbox_playTone")->setChecked(tone);
    // Closing is what sends the settings, so every box has to be set before this line.
    wnd->close();
    // The value sent for the tone's own field (a request may carry several fields).
    const auto sentTone = [&] {
        // Goes through the recorded requests in order and returns the first value found for the
        // tone's field. An empty string means that it has not been sent yet, which is what the
        // wait below polls for.
        for (const QJsonValue& request : Sent("/v3/api/zrinfo/usercfg.set")) {
            const QString body = request.toObject().value(QStringLiteral("body")).toString();
            const QJsonObject envelope = QJsonDocument::fromJson(body.toUtf8()).object();
            // The fields may lie inside a "req" object or directly at the top of the body; both
            // forms are read.
            const QJsonObject req = envelope.contains(QStringLiteral("req"))
                                        ? envelope.value(QStringLiteral("req")).toObject() : envelope;
            for (const QJsonValue& cfg : req.value(QStringLiteral("cfgs")).toArray()) {
                if (cfg.toObject().value(QStringLiteral("field")).toString() ==
                    QLatin1String(CSettingModel::kPlayMessgaeTone)) {
                    // Going through QVariant makes the number 1 and the string "1" compare alike.
                    return cfg.toObject().value(QStringLiteral("value")).toVariant().toString();
                }
            }
        }
        return QString();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sentTone().isEmpty(); }, kWaitMs));
    EXPECT_EQ(sentTone(), tone ? QStringLiteral("1") : QStringLiteral("0"));
    // Qt leaves deleteLater requests to the event loop they were made in, and an ordinary
    // processEvents does not run them here. Sending them explicitly destroys the closed window
    // before the next test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(DialogsE2e, ThePasswordPageLoadsWithItsTokenAndItsForgotPasswordRequestSignsOut)
{
    // The limits of the enterprise are fetched first, because the password mode checked further
    // down is expected to be known, that is, not -1.
    m_context->setting->GetEntComCfgLimitFromNet();
    m_context->workspace = std::make_shared<CWorkspaceDataMgr>([] { return qint64(1700000000000); });
    m_context->workspace->Init(kAlice, g_server->Context()->buin);
    auto workspace = model_tasks::MakeSharedQObject<CWorkspaceModel>();
    // Pauses in the model are replaced by nothing, so the test does not have to sit through them.
    workspace->SetSleep([](int) {});
    workspace->Init();
    // The workspace model was created after SetUp had signed in and so missed the login signal. It
    // is sent again for this model, after its Init.
    emit CModelHub::Instance()->onLoginSucc(kAlice);
    auto settings = std::make_shared<CSettingModel>();
    auto controller = std::make_shared<CSettingController>();
    controller->Init({settings, nullptr, workspace, nullptr});
    std::vector<bool> logouts;
    CSettingController::Hooks hooks;
    hooks.runWindow = [](CAppSettingWnd* wnd) { wnd->show(); };
    // The argument tells whether the sign-out comes from the forgotten-password request. Recording
    // it replaces a real logout, which would end the session in mid-test.
    hooks.logout = [&logouts](bool forgot) { logouts.push_back(forgot); };
    controller->SetHooks(std::move(hooks));
    EXPECT_NE(settings->GetPwdModifyMode(), -1);
    // The capture starts before the window opens, so that what is logged while the page address is
    // being built is included.
    const auto log = velmo::net_test::LogCapture::Install();
    controller->ShowSettingWnd(2);
    CAppSettingWnd* wnd = controller->GetSettingWnd();
    ASSERT_NE(wnd, nullptr);
    // The channel appears only once the password page has been set up, some time after the window
    // itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return wnd->PasswordChannel() != nullptr; }, kWaitMs));
    // The requested address is enough: it is known as soon as loading starts, so the check does
    // not depend on the page having loaded.
    const QUrl page = wnd->PasswordPage()->requestedUrl();
    EXPECT_TRUE(page.path().endsWith(QLatin1String("/apps/changepwd"))) << page.toString().toStdString();
    const QString token = QUrlQuery(page).queryItemValue(QStringLiteral("token"));
    // The halves are searched for in the log below. With at least 8 characters each half has 4 or
    // more, which keeps a chance match unlikely.
    ASSERT_GE(token.size(), 8) << page.toString().toStdString();
    // Neither the token nor any half of it is written to the log.
    EXPECT_TRUE(log->Contains("AppId:sysAppPwd"));
    // The log entry found just before shows that opening the page was logged at all, so the
    // absence of the token here means something. The second half is searched first, then the first
    // half; for 9 characters they are 5 and 4 long.
    EXPECT_FALSE(log->Contains(token.mid(token.size() / 2).toStdString()));
    EXPECT_FALSE(log->Contains(token.left(token.size() / 2).toStdString()));
    // The page may go nowhere else on its channel.
    EXPECT_FALSE(wnd->PasswordPage()->Allows(QUrl(QStringLiteral("https://apps.acme.example/expenses"))));
    // Calls the channel the way the page's script would. The logout hook runs within this call, so
    // the result can be checked on the next line without waiting.
    wnd->PasswordChannel()->HandleJsEvent(QStringLiteral("openForgotPwd_ForgotPwd"), QString());
    EXPECT_EQ(logouts, std::vector<bool>{true});
    wnd->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(DialogsE2e, AColleaguesCardComesFromTheOrganisationAndTheFavouriteToggleReachesTheServer)
{
    m_context->state = std::make_shared<CStateDataMgr>();
    m_context->workspace = std::make_shared<CWorkspaceDataMgr>([] { return qint64(1700000000000); });
    m_context->workspace->Init(kAlice, g_server->Context()->buin);
    auto avatars = model_tasks::MakeSharedQObject<CAvatarSubModel>();
    avatars->Init();
    auto org = model_tasks::MakeSharedQObject<COrgModel>();
    // The state and avatar models and the sleep replacement are set before Init, so the
    // organisation model starts with them.
    org->SetStateModel(m_states);
    org->SetAvatarModel(avatars);
    org->SetSleep([](int) {});
    org->Init();
    auto workspace = model_tasks::MakeSharedQObject<CWorkspaceModel>();
    workspace->SetSleep([](int) {});
    workspace->Init();
    // Sent once all three models are initialised: they were made after the fixture had signed in
    // and would otherwise never hear of the login.
    emit CModelHub::Instance()->onLoginSucc(kAlice);

    auto controller = std::make_shared<CInfoWndController>();
    CInfoWndController::Hooks hooks;
    hooks.selfGid = [] { return qint64(kAlice); };
    QStringList menu;
    // Stands in for the blocking popup: it writes down the entries, with "-" for a separator, and
    // returns at once. The list is cleared each time, so it describes the latest menu only.
    hooks.runMenu = [&menu](CMenu* shown, const QPoint&) {
        menu.clear();
        for (QAction* action : shown->actions()) {
            menu << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
    };
    // The hooks keep the workspace model alive by holding a reference to it, and pass the card's
    // toggle on to the real model.
    hooks.addFavoriteUser = [workspace](qint64 gid) { workspace->AddFavoriteUser(gid); };
    hooks.remFavoriteUser = [workspace](qint64 gid) { workspace->RemFavoriteUser(gid); };
    controller->SetHooks(std::move(hooks));
    controller->Init({org, m_model, nullptr, workspace});
    // The card is one shared instance, so it is hidden first; otherwise a card still open could
    // satisfy the wait below.
    CInfoDetailWnd* card = CInfoDetailWnd::GetInstance();
    card->hide();
    controller->ShowUserInfoTip(kCarol, 100, 100);
    // Visible alone is not enough, since the shared card could still show somebody else.
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->isVisible() && card->GetGid() == kCarol; }, kWaitMs));
    EXPECT_FALSE(Child<QLineEdit>(card, "nameLineEdit")->text().isEmpty());
    EXPECT_FALSE(Child<QLineEdit>(card, "accountLineEdit")->text().isEmpty());

    // Turns the model's promise into a plain value by running the event loop until the answer
    // arrives. It asks anew at each call, so it can be polled after a click to see the stored
    // state change.
    const auto favourite = [&] {
        bool answered = false;
        bool on = false;
        workspace->IsFavoriteUser(kCarol).then([&](bool is) {
            on = is;
            answered = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, kWaitMs));
        return on;
    };
    // The checks are made against the starting state and not a fixed value, so the test does not
    // depend on whether Carol is a favourite already.
    const bool before = favourite();
    auto* toggle = Child<QPushButton>(card, "favBtn");
    toggle->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return favourite() != before; }, kWaitMs));
    // The second click covers the removal hook or the adding hook, whichever the first did not,
    // and puts the shared server back as it was.
    toggle->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return favourite() == before; }, kWaitMs));

    // The first menu asks for the enterprise's user-card entries; the next one offers them.
    QLineEdit value;
    value.setText(QStringLiteral("+44 7700 900123"));
    DisplayUserInfoAttr mobile;
    // The label goes through the controller's own translation, so it equals the controller's text
    // for that field in whatever language is loaded.
    mobile.label = CInfoWndController::tr("Cel.:");
    mobile.value = value.text();
    controller->_onUiShowUserInfoCustomMenu({}, mobile, &value, QStringLiteral("carol"));
    EXPECT_EQ(menu, QStringList{QStringLiteral("Copy")});
    // The first menu offered only "Copy" because the list of custom entries was still empty. That
    // call asked for the entries, and the second menu is opened only when they have arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->GetCustomMenuInfoList().empty(); }, kWaitMs));
    controller->_onUiShowUserInfoCustomMenu({}, mobile, &value, QStringLiteral("carol"));
    EXPECT_EQ(menu, (QStringList{QStringLiteral("Copy"), QStringLiteral("-"), QStringLiteral("Call")}));
    card->hide();
}

TEST_F(DialogsE2e, AnOwnAvatarIsPickedUploadedAndShownAgain)
{
    QTemporaryDir pictures;
    const QString picked = pictures.filePath(QStringLiteral("me.png"));
    // Neither square nor already at the final size, so the 280 by 280 checked at the end proves
    // that the picture was really cropped or scaled.
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    ASSERT_TRUE(image.save(picked));

    auto settings = std::make_shared<CSettingModel>();
    auto controller = std::make_shared<CSettingController>();
    controller->Init({settings, nullptr, nullptr, nullptr});
    // The avatar belongs to a user, so the controller is told whose it is before the window opens.
    controller->SetGid(kAlice);
    CSettingController::Hooks hooks;
    hooks.runWindow = [](CAppSettingWnd* wnd) { wnd->show(); };
    hooks.runPicker = [&picked](AvatarSelectWnd* picker) {
        // The chooser returns the prepared path, so the upload button opens no native file dialog,
        // which a test could not operate.
        picker->SetFileChooser([&picked] { return picked; });
        picker->show();
    };
    controller->SetHooks(std::move(hooks));
    // The main window's controller answers a finished upload so.
    QObject::connect(settings.get(), &CSettingModel::onUploadSelfAvatarSucc, controller.get(),
                     [controller](const QString&) { controller->RefreshSelfAvatar(); });
    QSignalSpy uploaded(settings.get(), &CSettingModel::onUploadSelfAvatarSucc);
    // Failure is watched as well, so a refused upload ends the wait at once instead of running
    // into the time limit.
    QSignalSpy refused(settings.get(), &CSettingModel::onUploadSelfAvatarFail);
    controller->ShowSettingWnd(0);
    CAppSettingWnd* wnd = controller->GetSettingWnd();
    ASSERT_NE(wnd, nullptr);
    emit wnd->onUiChangeSelfAvatar();
    AvatarSelectWnd* picker = controller->GetAvatarPicker();
    ASSERT_NE(picker, nullptr);
    // The spy is attached before the buttons are pressed: the picker hands the picture over during
    // the click on "ok".
    QSignalSpy handed(picker, &AvatarSelectWnd::onUiUpdateAvatar);
    Child<QPushButton>(picker, "pushButton_upload")->click();
    Child<QPushButton>(picker, "pushButton_ok")->click();
    ASSERT_EQ(handed.count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !uploaded.isEmpty() || !refused.isEmpty(); }, kWaitMs));
    ASSERT_FALSE(uploaded.isEmpty());
    // The signal carries a path. It has to lie in the avatar folder of the signed-in context, not
    // in the temporary folder the picture was picked from.
    const QString sent = uploaded[0][0].toString();
    EXPECT_TRUE(sent.startsWith(m_context->avatarDir)) << sent.toStdString();
    EXPECT_EQ(QImage(sent).size(), QSize(280, 280));
    // The upload's answer closes the picker; the window shows the own avatar again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller->GetAvatarPicker() == nullptr; }, kWaitMs));
    wnd->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A broadcast and a system session the server made, each with three messages from bob, so the
// two share their integer message ids.
class SpecialSessionsE2e : public DialogsE2e {
protected:
    // Three messages per session stay within the number that can be marked read without a
    // question.
    void SetUp() override { SetUpSessions("10001", 3, false); }

    // A broadcast and a system session "broadcast-<number>" and "system-<number>" of count
    // messages each from bob; typed: the messages carry their session's message type. Signs in.
    void SetUpSessions(const char* number, int count, bool typed)
    {
        // The steps of the base SetUp are repeated here because the sessions have to be made
        // between preparing the managers and signing in.
        PrepareManagers(g_server, g_startFailure);
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The second number is the session type. When typed is set, the broadcast session's
        // messages get message type 5 and the system session's get 6.
        for (const auto& [kind, type] : {std::pair<const char*, int>{"broadcast-", 2}, {"system-", 3}}) {
            const QString sid = QLatin1String(kind) + QLatin1String(number);
            const QJsonObject session{{"sessionId", sid}, {"members", QJsonArray{kAlice, 56}}, {"type", type},
                                      {"title", sid}};
            g_server->Control("/control/enterprise/session", QJsonDocument(session).toJson().toStdString());
            // The messages are stored without being pushed, so the client has to fetch them by
            // opening the session.
            QJsonObject messages{{"sessionId", sid}, {"sender", 56}, {"count", count}, {"push", false}};
            if (typed) {
                messages.insert(QStringLiteral("msgType"), type == 2 ? 5 : 6);
            }
            const QJsonObject reply =
                g_server->Control("/control/enterprise/messages", QJsonDocument(messages).toJson().toStdString());
            const QJsonArray ids = reply.value(QStringLiteral("msgIds")).toArray();
            // An empty answer would leave no first id to take. A fatal failure during SetUp also
            // keeps the test body from running.
            ASSERT_FALSE(ids.isEmpty());
            // The first id the server gave out for a session is kept as the point that paging back
            // has to reach. Going through QVariant accepts it as a number or as a string.
            m_firstIds[sid] = ids.first().toVariant().toLongLong();
        }
        AddSettingManager();
        SignIn();
    }
    QMap<QString, qint64> m_firstIds;
};

TEST_F(SpecialSessionsE2e, TheBroadcastPageIsFilledAMessageIsReadAndAllAreMarkedRead)
{
    const QString broadcast = QStringLiteral("broadcast-10001");
    auto page = std::make_shared<FakePage>();
    auto controller = std::make_shared<CBroadAndSysMsgController>();
    controller->SetHooks({[broadcast] { return broadcast; }, nullptr, [] { return qint64(kAlice); }});
    controller->Init(m_model, page);
    // Both spies are set before the session is opened, so no signal is missed, and the first one
    // also counts the reopening at the end.
    QSignalSpy opened(m_model.get(), &CSessionModel::onOpenSessSucc);
    QSignalSpy read(m_model.get(), &CSessionModel::onUpdateSpecialMsgHasReadSucc);
    m_model->OpenSess(QStringLiteral("open-broadcast"), broadcast);
    // Collects the real messages of this session, leaving out the list's own rows. The session is
    // compared as well, because the ids alone would also fit the system session.
    const auto messages = [&] {
        std::vector<CMsgInfo> mine;
        for (const CMsgInfo& msg : page->delegate.GetMsgInfoList()) {
            if (msg.msgId > 0 && msg.sessionId == broadcast) {
                mine.push_back(msg);
            }
        }
        return mine;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages().empty(); }, kWaitMs));
    EXPECT_EQ(page->shownSess, broadcast);
    EXPECT_EQ(controller->CurrentSession().sessionId, broadcast);
    // The unread-list request is answered and forgotten.
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller->PendingRequestCount() == 0; }, kWaitMs));

    // A message opened in its viewer is marked read on the server.
    const CMsgInfo first = messages().front();
    controller->_onOpenSysMessageWnd(first);
    CMsgViewWnd* viewer = controller->Viewer(static_cast<qint64>(first.msgId));
    ASSERT_NE(viewer, nullptr);
    controller->_onOpenSysMessageWnd(first);
    // Opening the same message again must return the existing viewer and not make a second one.
    EXPECT_EQ(controller->Viewer(static_cast<qint64>(first.msgId)), viewer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !read.isEmpty(); }, kWaitMs));
    // The third argument of the signal is the message id, which has to be the one whose viewer was
    // opened.
    EXPECT_EQ(read[0][2].toLongLong(), static_cast<qint64>(first.msgId));
    viewer->close();
    // Closing makes the controller forget the viewer at once, so the pointer may not be used after
    // this.
    EXPECT_EQ(controller->Viewer(static_cast<qint64>(first.msgId)), nullptr);

    // With few unread all are marked without a question and the page is opened again.
    const int opens = opened.count();
    controller->_onUIMarkAllMsgHasReadClick(broadcast);
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened.count() > opens; }, kWaitMs));
    // By then the server must have received at least one request that sets the read state.
    EXPECT_FALSE(g_server->Requests(QStringLiteral("/v3/api/zrinfo/msg.state.set")).isEmpty());
}

// A broadcast and a system session of 40 messages each, typed as the server types them, longer
// than the page that opening shows.
class LongSpecialSessionsE2e : public SpecialSessionsE2e {
protected:
    // Forty messages exceed one page, so the first message can be reached only by loading more.
    // They are typed because the paging tested here is asked for by the message's own type.
    void SetUp() override { SetUpSessions("10002", 40, true); }
};

TEST_F(LongSpecialSessionsE2e, BothPagesPageBackToTheirFirstMessage)
{
    for (const QString& sess : {QStringLiteral("broadcast-10002"), QStringLiteral("system-10002")}) {
        auto page = std::make_shared<FakePage>();
        auto controller = std::make_shared<CBroadAndSysMsgController>();
        controller->SetHooks({[sess] { return sess; }, nullptr, [] { return qint64(kAlice); }});
        controller->Init(m_model, page);
        // Finds the lowest message id shown for this session, with 0 meaning that none is there
        // yet. Ids of the list's own rows and of other sessions are skipped.
        const auto lowest = [&] {
            qint64 low = 0;
            for (const CMsgInfo& msg : page->delegate.GetMsgInfoList()) {
                if (msg.msgId > 0 && msg.sessionId == sess && (low == 0 || msg.msgId < low)) {
                    low = static_cast<qint64>(msg.msgId);
                }
            }
            return low;
        };
        m_model->OpenSess(QStringLiteral("open-") + sess, sess);
        ASSERT_TRUE(QTest::qWaitFor([&] { return lowest() != 0; }, kWaitMs)) << sess.toStdString();
        // The user scrolls to the bottom of the page again and again, as long as pages come.
        for (int page_ = 0; page_ < 10 && lowest() != m_firstIds.value(sess); ++page_) {
            // Progress means a lower id than before this request. If none comes in time the loop
            // ends, and the comparison after it reports how far paging got. Ten rounds at most
            // keep a failing run from going on for ever.
            const qint64 before = lowest();
            page->delegate.LoadMoreMsgAtBottom(&page->list);
            if (!QTest::qWaitFor([&] { return lowest() < before; }, kWaitMs)) {
                break;
            }
        }
        // Equality with the first id shows that paging went down to the very first message and did
        // not stop one page short.
        EXPECT_EQ(lowest(), m_firstIds.value(sess)) << sess.toStdString();
    }
}

int main(int argc, char** argv)
{
    // Qt requires this attribute to be set before the application object exists; the embedded web
    // page of the password test relies on shared OpenGL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Registered before the tests start, so the database driver can be found when the managers
    // first open their stores.
    velmo::sqlcipher::RegisterPluginPath();
    // The addresses of the two globals are passed so that the runner can fill them before the
    // fixtures read them.
    velmo::net_test::RunTestsSignedIn(&argc, argv, &g_server, &g_startFailure);
}
