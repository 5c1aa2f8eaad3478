// The settings and feedback models on the real settings and feedback data managers (the settings
// store in a temporary folder) against the fake enterprise, signed in as alice (gid 55): settings
// written and read back, the loads after sign-in, the notice that refreshes the online-document
// buttons, password and profile changes, the enterprise switches, and custom statistics uploaded
// and reported over the packet channel.

#include "client_utils/untrusted_json.h"
#include "feedback_model.h"
#include "model_hub.h"
#include "model_tasks.h"
#include "session_model_test_access.h"
#include "setting_model.h"

#include "feedback_data_mgr.h"
#include "info_service.h"
#include "platform/app_paths.h"
#include "setting_data_mgr.h"
#include "signed_in_enterprise.h"
#include "workspace_store_test_env.h"
#include "core/task.h"
#include "zr_gen/api.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace {

using velmo::model_test::ReleaseAndWait;
using velmo::net_test::SignedInEnterprise;

// Drives the two models from a setter, a load or a hub signal, through the real data managers to
// the fake enterprise, and checks what comes back as Qt signals, promises, stored rows or log
// lines. One server serves the whole program: main passes the addresses of these two globals to
// the runner, and SetUp resets the server's control state before a test, so request indexes such
// as [0] count from that test's start. SetUp fills a context with new data managers and publishes
// it before it initialises the models; TearDown takes these down in the reverse order. Since
// answers arrive asynchronously, the tests wait on the main thread's event loop, with a timeout,
// before they compare.
SignedInEnterprise* g_server = nullptr;
std::string g_startFailure;

// What the application model hands these two models once alice signed in.
class SignedInContext final : public IModelContext {
public:
    // Null marks a manager these tests do not supply. The settings and feedback getters return
    // whatever their field holds at the time of the call, so a test can take a manager away
    // halfway through by resetting the field.
    std::shared_ptr<CSessionDataMgr> SessionDataMgr() const override { return nullptr; }
    std::shared_ptr<COrgDataMgr> OrgDataMgr() const override { return nullptr; }
    std::shared_ptr<CWorkspaceDataMgr> WorkspaceDataMgr() const override { return nullptr; }
    std::shared_ptr<CSettingDataMgr> SettingDataMgr() const override { return settings; }
    std::shared_ptr<CStateDataMgr> StateDataMgr() const override { return nullptr; }
    std::shared_ptr<CFeedbackDataMgr> FeedbackDataMgr() const override { return feedback; }

    std::shared_ptr<CSettingDataMgr> settings;
    std::shared_ptr<CFeedbackDataMgr> feedback;
};

// The value a promise settles with; waits for it on the main thread's event loop.
template <class T>
T Await(const QtPromise::QPromise<T>& promise)
{
    // A rejected promise skips the handler, so the caller then gets T{}: false for a bool, 0 for
    // an int. Capturing the local by reference works because wait() returns only after the chained
    // promise has settled.
    T value{};
    promise.then([&value](const T& settled) { value = settled; }).wait();
    return value;
}

// gtest builds a new fixture object for each test, so the context and both models below are never
// carried over; only the server behind g_server is.
class AppModelsE2e : public velmo::store_test::StoreTest {
protected:
    void SetUp() override
    {
        // The base goes first here and last in TearDown, so the managers and models are created
        // and dropped while its environment is in place.
        StoreTest::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so a server that did not start
        // shows up as its start-up text instead of a null dereference in the test.
        ASSERT_NE(g_server, nullptr) << g_startFailure;
        // Scripted replies and switches are posted to /control/config on the shared server, so
        // they have to be cleared before the next test reads its defaults.
        g_server->Control("/control/config/reset");
        g_server->Control("/control/enterprise/reset");
        g_server->Control("/control/reset");
        m_context->settings = std::make_shared<CSettingDataMgr>();
        m_context->settings->Init(55);
        m_context->feedback = std::make_shared<CFeedbackDataMgr>();
        ASSERT_TRUE(m_context->feedback->Init());
        // Published only once both managers are initialised: a model that asks the context for
        // one, from Init onwards, finds it ready.
        SetModelContext(m_context);
        m_settingModel->Init();
        m_feedbackModel->Init();
    }
    void TearDown() override
    {
        // The models go before the context they draw their managers from. The hub and the context
        // pointer are process-wide, so a model left alive here could still react to a signal the
        // next test emits.
        ReleaseAndWait(m_settingModel);
        ReleaseAndWait(m_feedbackModel);
        SetModelContext(nullptr);
        m_context.reset();
        StoreTest::TearDown();
    }
    static QJsonArray Requests(const char* path) { return g_server->Requests(QString::fromLatin1(path)); }
    static QJsonObject Body(const QJsonValue& request)
    {
        // Sent bodies repeat "header" (the core's envelope follows ours): a parser that does not leak.
        const QJsonObject body = ClientUtils::ParseUntrustedJson(request.toObject().value("body").toString().toUtf8()).object();
        // Unwraps the envelope: {"req": {"gid": 55}} gives {"gid": 55}, while a body without "req"
        // comes back whole. Tests can therefore name a field directly in either case.
        return body.contains("req") ? body.value("req").toObject() : body;
    }
    static void Script(const char* path, const QJsonObject& reply)
    {
        // The reply is keyed by request path, for example {"path_replies":
        // {"/v3/api/zrorg/userinfo.update": {"status": 1045}}}. The tests script either a "status"
        // inside the answer or an "http" code for the transport.
        const QJsonObject config{{"path_replies", QJsonObject{{QString::fromLatin1(path), reply}}}};
        g_server->Control("/control/config", QJsonDocument(config).toJson(QJsonDocument::Compact).toStdString());
    }
    static QJsonArray StatisReports() { return g_server->Packets({{"op", "statis"}}).value("reports").toArray(); }
    // The report is made on the main thread: its event loop runs while the server is polled.
    static bool WaitStatisReports(int count)
    {
        // At least count, not exactly: a report that arrives between two polls must not make the
        // wait miss its goal. Callers pass a total, not an increment.
        return QTest::qWaitFor([count] { return StatisReports().size() >= count; }, 10000);
    }
    // Waits until everything posted to the models' serial queue "default" so far has run.
    static void DrainDefaultQueue()
    {
        // The queue is serial, so a marker posted now runs after the tasks already in it; work
        // that those tasks post in turn may still be behind the marker. The flag is shared with
        // the task because the task may run after a timed-out wait has left this function.
        auto drained = std::make_shared<std::atomic<bool>>(false);
        model_tasks::PostToQueue("default", [drained] { *drained = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return drained->load(); }, 20000));
    }
    // Waits until everything the core library posted to its serial queue "default" so far has run:
    // its key-value files are written there. Here that queue is the test platform's, not the models'.
    static void DrainCoreDefaultQueue()
    {
        auto drained = std::make_shared<std::atomic<bool>>(false);
        zr::PostDefaultSerialTask([drained] { *drained = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return drained->load(); }, 20000));
    }
    // The settings copy's pair of key in an announced list ("<absent>" when missing).
    static QString Row(const SettingKeyValueList& rows, const QString& key)
    {
        // Announced rows are key first, whereas the pairs LoadLocalSettings fills in are value
        // first, as in SettingPair{"0", "kSettingPopupCard"}. The first match wins, and the
        // placeholder keeps a missing key apart from an empty value.
        for (const auto& [k, value] : rows) {
            if (k == key) {
                return value;
            }
        }
        return QStringLiteral("<absent>");
    }

    std::shared_ptr<SignedInContext> m_context = std::make_shared<SignedInContext>();
    std::shared_ptr<CSettingModel> m_settingModel = model_tasks::MakeSharedQObject<CSettingModel>();
    std::shared_ptr<CFeedbackModel> m_feedbackModel = model_tasks::MakeSharedQObject<CFeedbackModel>();
};

TEST_F(AppModelsE2e, ASettingWrittenThroughTheModelReachesTheServerAndIsReadBackByAnotherModel)
{
    m_settingModel->SetPopupCard(false);
    m_settingModel->SetReceiptOpenSessList("g-engineering");
    // Two setters ran, yet one request with one entry is expected. The false given to SetPopupCard
    // travels as the text "0".
    ASSERT_TRUE(QTest::qWaitFor([] { return Requests("/v3/api/zrinfo/usercfg.set").size() == 1; }, 10000));
    const QJsonArray sent = Body(Requests("/v3/api/zrinfo/usercfg.set")[0]).value("cfgs").toArray();
    ASSERT_EQ(sent.size(), 1) << "the receipt list stays on this computer";
    EXPECT_EQ(sent[0].toObject().value("field").toString(), "kSettingPopupCard");
    EXPECT_EQ(sent[0].toObject().value("value").toString(), "0");

    // Stored locally once the server took it.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The local write follows the server's answer, so the store is polled, each time into an
        // empty list. Counting exactly one row also rejects a duplicate of the same pair.
        SettingPairList stored;
        m_context->settings->LoadLocalSettings(stored);
        return std::count(stored.begin(), stored.end(), SettingPair{"0", "kSettingPopupCard"}) == 1;
    }, 10000));

    // The new model starts with the popup card on, so the change to off can only come from the
    // stored value. The receipt list gets no wait of its own: it is expected to be there once the
    // popup value has changed.
    auto reader = model_tasks::MakeSharedQObject<CSettingModel>();
    EXPECT_TRUE(reader->GetIsPopupCard()) << "nothing loaded yet";
    reader->LoadLocalSettings();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reader->GetIsPopupCard(); }, 10000));
    EXPECT_EQ(reader->GetReceiptOpenSessList(), "g-engineering");
    ReleaseAndWait(reader);
}

TEST_F(AppModelsE2e, LoadingAfterSignInAnnouncesSettingsMenusRelayDocumentsAndTheCacheOrderInTurn)
{
    // Gives the later load a value that this test wrote, to be told apart from rows that only the
    // server holds.
    m_settingModel->SetAwayTime(9);
    ASSERT_TRUE(QTest::qWaitFor([] { return Requests("/v3/api/zrinfo/usercfg.set").size() == 1; }, 10000));

    QSignalSpy settings(m_settingModel.get(), &CSettingModel::onLoadAllSettingsSucc);
    QSignalSpy menus(m_settingModel.get(), &CSettingModel::onGetCustomMenuInfoListSucc);
    QSignalSpy relay(m_settingModel.get(), &CSettingModel::onGetFrpServerAuthInfo);
    QSignalSpy docs(m_settingModel.get(), &CSettingModel::onGetOnlineDocBtnInfoListSucc);
    QSignalSpy clear(m_settingModel.get(), &CSettingModel::onClearWebEngineCache);
    m_settingModel->LoadAllSettings();
    // Only the last signal of the sequence is awaited. The checks on the four other spies that
    // follow have no wait of their own, so they also prove that those signals came earlier.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clear.size() == 1; }, 20000));

    ASSERT_EQ(settings.size(), 1);
    const auto rows = settings[0][0].value<SettingKeyValueList>();
    EXPECT_EQ(Row(rows, "kSettingAwayTime"), "9");
    // Nothing in this test sets this key, so its presence shows that server rows are added to the
    // local ones.
    EXPECT_EQ(Row(rows, "notify.sound"), "1") << "the server's copy merged";
    EXPECT_EQ(m_settingModel->GetAwayTime(), 9);

    // One signal for each menu key, and the index into the spy checks the order in which they were
    // sent.
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[0][0].toString(), "chatMsgMenuCfg");
    EXPECT_EQ(menus[0][1].toLongLong(), 6);
    ASSERT_EQ(menus[0][2].value<CustomMenuInfoList>().size(), 1U);
    EXPECT_EQ(menus[0][2].value<CustomMenuInfoList>()[0].menuName, "Share to wiki");
    EXPECT_EQ(menus[1][0].toString(), "chatToolbarCfg");
    EXPECT_EQ(menus[1][1].toLongLong(), 2);
    EXPECT_EQ(menus[2][0].toString(), "userInfoMenuCfg");
    ASSERT_EQ(menus[2][2].value<CustomMenuInfoList>().size(), 2U);
    EXPECT_EQ(menus[2][2].value<CustomMenuInfoList>()[0].menuType, "mobile,phone");
    EXPECT_EQ(m_settingModel->GetCustomMenuInfoList("chatToolbarCfg").at(0).menuName, "Poll");

    ASSERT_EQ(relay.size(), 1);
    EXPECT_TRUE(relay[0][0].toString().contains("relay.acme.example"));

    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs[0][0].toLongLong(), 9);
    EXPECT_EQ(docs[0][1].value<OnlineDocBtnInfoList>().size(), 2U);
    EXPECT_EQ(docs[0][2].toInt(), 2);
    EXPECT_EQ(docs[0][3].toString(), "https://docs.acme.example/view");
    EXPECT_EQ(m_settingModel->GetOnlineDocSuffixes(), (QSet<QString>{"docx", "xlsx", "7"}));

    // The clearing order is obeyed once: its version is kept.
    m_settingModel->LoadAllSettings();
    // Waiting for a signal cannot show that none comes, so the queue is drained before the counts
    // are read. The second cfg.changed request then carries version 2, and the number of clearing
    // signals is still 1.
    DrainDefaultQueue();
    EXPECT_EQ(docs.size(), 2);
    EXPECT_EQ(Body(Requests("/v3/api/zrinfo/cfg.changed")[1]).value("version").toInt(), 2);
    EXPECT_EQ(clear.size(), 1);
}

TEST_F(AppModelsE2e, OnlyTheOnlineDocumentNoticeRefreshesTheButtons)
{
    QSignalSpy docs(m_settingModel.get(), &CSettingModel::onGetOnlineDocBtnInfoListSucc);
    // Emits on the hub directly, so the model sees the notice as a pushed one without a server
    // round trip. Both the type and the key in the content decide: the first call below has
    // another key, the second has type 3, the third does not parse, and the fourth matches on
    // both.
    const auto notice = [](int32_t type, const QByteArray& content) {
        zr_gen::NoticeInfo info;
        info.dataType = type;
        info.content.assign(content.begin(), content.end());
        emit CModelHub::Instance()->onNoticeSvrPush(info);
    };
    notice(9, R"({"key":"chatMsgMenuCfg"})");
    notice(3, R"({"key":"onlineDocBtnCfg"})");
    notice(9, "{not json");
    notice(9, R"({"key":"onlineDocBtnCfg"})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return docs.size() == 1; }, 10000));
    // A second refresh comes after anything the others could have started.
    notice(9, R"({"key":"onlineDocBtnCfg","version":10})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return docs.size() == 2; }, 10000));
    // Two matching notices, two fetches: a fetch started by one of the three others would raise
    // this count.
    EXPECT_EQ(Requests("/v3/api/zrinfo/get.ent.common.cfg.single").size(), 2);
    EXPECT_EQ(m_settingModel->GetOnlineDocBtnInfoList().size(), 2U);
}

TEST_F(AppModelsE2e, APasswordChangeSendsDigestsOnlyAndAFailureCarriesTheTextOfItsCode)
{
    QSignalSpy changed(m_settingModel.get(), &CSettingModel::onUpdateSelfPwd);
    QSignalSpy refused(m_settingModel.get(), &CSettingModel::onUpdateSelfPwdFailed);
    m_settingModel->UpdateSelfPwd({55, "old-secret", "", "new-secret"});
    // QSignalSpy::wait counts only an emission that comes after it starts, so it follows the call
    // directly with nothing in between that runs the event loop.
    ASSERT_TRUE(changed.wait(10000));
    const QJsonObject sent = Body(Requests("/v3/api/zrorg/authinfo.update")[0]);
    // The expected digests come from MakeAuthRequest with the same input, so this compares what
    // reached the server with what that function yields and does not pin the digest values
    // themselves.
    const AuthChangeInfo expected = CSettingModel::MakeAuthRequest({55, "old-secret", "", "new-secret"});
    EXPECT_EQ(sent.value("oldStdPwd").toString(), expected.oldStdPwd);
    EXPECT_EQ(sent.value("oldVezPwd").toString(), expected.oldVezPwd);
    EXPECT_EQ(sent.value("newStdPwd").toString(), expected.newStdPwd);

    Script("/v3/api/zrorg/authinfo.update", {{"status", 1043}, {"message", "wrong"}});
    m_settingModel->UpdateSelfPwd({55, "old-secret", "", "new-secret"});
    ASSERT_TRUE(refused.wait(10000));
    // The text belongs to code 1043; the reply's own message, "wrong", is not what the signal
    // carries.
    EXPECT_EQ(refused[0][0].toString(), "Password Error");
    // One search covers both passwords, since "old-secret" and "new-secret" share this word, and
    // it runs after an accepted and a refused change.
    EXPECT_FALSE(Logged("secret")) << AllLog();

    QSignalSpy profileRefused(m_settingModel.get(), &CSettingModel::onUpdateSelfInfoFailed);
    QSignalSpy profileChanged(m_settingModel.get(), &CSettingModel::onUpdateSelfInfoSucc);
    DisplayUserInfoAttr mobile;
    mobile.id = "12";
    mobile.value = "13900000000";
    m_settingModel->UpdateSelfInfo({mobile});
    ASSERT_TRUE(profileChanged.wait(10000));
    EXPECT_EQ(profileChanged[0][0].value<DisplayUserInfoAttrList>().at(0).value, "13900000000");
    // This reply has no message at all, so the text expected below can only be derived from status
    // 1045.
    Script("/v3/api/zrorg/userinfo.update", {{"status", 1045}});
    m_settingModel->UpdateSelfInfo({mobile});
    ASSERT_TRUE(profileRefused.wait(10000));
    EXPECT_EQ(profileRefused[0][0].toString(), "Can't be modified");
}

TEST_F(AppModelsE2e, EnterpriseSwitchesAndRulesComeFromTheServersConfiguration)
{
    QSignalSpy avatar(m_settingModel.get(), &CSettingModel::onAllowedModifyAvatar);
    m_settingModel->IsAllowedModifyAvatar();
    ASSERT_TRUE(avatar.wait(10000));
    EXPECT_TRUE(avatar[0][0].toBool());

    // The enterprise asks no one to change the password, until it asks everyone.
    for (const bool forced : {false, true}) {
        if (forced) {
            g_server->Control("/control/config", R"({"changepwd_switch":1})");
        }
        bool answered = false;
        // Starts as the opposite of the expected answer, so the comparison fails unless the
        // callback really delivers the value: true before the pass that expects false, and the
        // other way round.
        bool mustChange = !forced;
        m_settingModel->GetModifyPwdSwitch("10001", 55, [&](bool on) {
            answered = true;
            mustChange = on;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 10000));
        EXPECT_EQ(mustChange, forced);
    }
    EXPECT_EQ(Body(Requests("/v3/api/zrinfo/get.changepwd.switch")[0]).value("gid").toInt(), 55);

    // The display rule fetches the configuration; the other rules read what it cached.
    EXPECT_EQ(Await(m_settingModel->GetUserDisplaySortRule()), 2);
    EXPECT_EQ(Await(m_settingModel->GetOrgSortRule()), 2);
    EXPECT_FALSE(Await(m_settingModel->GetWaterMarkSwitch()));
    EXPECT_FALSE(Await(m_settingModel->GetEntCommonCfgSwitch()));
    EXPECT_FALSE(m_settingModel->GetEntReceiptSwitch());
    EXPECT_EQ(m_settingModel->GetPwdModifyMode(), 0);
}

TEST_F(AppModelsE2e, TheCloudDnsAddressIsReadFromTheSignedInAccountsStore)
{
    // The store path is derived from the current user, so the key must be set before the path is
    // asked for and before the model reads. It is process-wide, hence the reset to an empty user
    // at the end.
    SetCurrentUserKey("10001", 55, "alice");
    zr_gen::Api::SetCloudDnsAddress(GetCurrentUserCloudDnsStorePath().toStdString(), "dns.acme.example",
                                    "dns.acme.internal", 8443, 10001);
    DrainCoreDefaultQueue(); // the store file is written there
    QSignalSpy address(m_settingModel.get(), &CSettingModel::onGetCloudDnsAddressFromFileSucc);
    m_settingModel->GetCloudDnsAddressFromFile();
    EXPECT_TRUE(address.isEmpty()) << "announced on a later turn of the main loop";
    ASSERT_TRUE(address.wait(5000));
    EXPECT_EQ(address[0][0].toString(), "dns.acme.example");
    EXPECT_EQ(address[0][1].toString(), "dns.acme.internal");
    EXPECT_EQ(address[0][2].toInt(), 8443);
    EXPECT_EQ(address[0][3].toInt(), 10001);
    SetCurrentUserKey(QString(), 0, QString());
}

TEST_F(AppModelsE2e, RequestedStatisticsAreUploadedAndTheirOutcomeReportedOverThePacketChannel)
{
    // The expected indexes are offsets from the reports already present: with 0 before, the two
    // uploads report at [0] and [1], the refused one at [2] and the one without a manager at [3].
    const int before = StatisReports().size();
    emit CModelHub::Instance()->onCustomStatisReq("launch=3");
    emit CModelHub::Instance()->onCustomStatisReq("");
    ASSERT_TRUE(QTest::qWaitFor([] { return Requests("/v3/api/zrstatisc/version.check").size() == 2; }, 10000));
    ASSERT_TRUE(WaitStatisReports(before + 2)) << AllLog();
    const QJsonArray uploads = Requests("/v3/api/zrstatisc/version.check");
    ASSERT_EQ(uploads.size(), 2);
    QStringList data;
    for (const QJsonValue upload : uploads) {
        data << Body(upload).value("data").toString();
    }
    // The two requests may reach the server in either order; sorting puts the empty text first.
    data.sort();
    EXPECT_EQ(data, (QStringList{"", "launch=3"})) << "an empty text is uploaded too";
    EXPECT_EQ(StatisReports()[before].toObject().value("succ").toBool(), true);
    EXPECT_EQ(StatisReports()[before + 1].toObject().value("succ").toBool(), true);
    EXPECT_TRUE(Logged("feedback statis data finished,result = 1"));

    // A refused upload is reported as such, and nothing is retried.
    Script("/v3/api/zrstatisc/version.check", {{"http", 503}});
    emit CModelHub::Instance()->onCustomStatisReq("launch=4");
    ASSERT_TRUE(WaitStatisReports(before + 3));
    EXPECT_EQ(StatisReports()[before + 2].toObject().value("succ").toBool(), false);
    // Two accepted uploads plus the refused one make 3, counted after its failure report has
    // arrived; a further attempt by then would make it 4.
    EXPECT_EQ(Requests("/v3/api/zrstatisc/version.check").size(), 3);

    // Without the feedback data manager (before sign-in set it up) the request fails at once.
    m_context->feedback.reset();
    emit CModelHub::Instance()->onCustomStatisReq("launch=5");
    ASSERT_TRUE(WaitStatisReports(before + 4));
    EXPECT_EQ(StatisReports()[before + 3].toObject().value("succ").toBool(), false);
    EXPECT_EQ(Requests("/v3/api/zrstatisc/version.check").size(), 3);
}

} // namespace

int main(int argc, char** argv)
{
    // The waits, the timers behind them and queued signals need an application object, so it is
    // created before the tests run and outlives them.
    QCoreApplication app(argc, argv);
    velmo::net_test::RunTestsSignedIn(&argc, argv, &g_server, &g_startFailure);
}
