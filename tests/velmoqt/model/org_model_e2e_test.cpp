// The organisation and avatar models on the real data managers (stores in a temporary folder)
// against the fake enterprise, signed in as alice (gid 55): the tree with its aliases and
// presence order, users' departments, other enterprises, the user card, the configuration
// refresh, org.db replaced by a pushed announcement while the tree is read, and avatar downloads.

#include "avatar_model.h"
#include "model_tasks.h"
#include "org_model.h"
#include "presence_forwarding_callback.h"
#include "session_model_test_access.h"
#include "state_model.h"

#include "client_utils/protected_fields.h"
#include "client_utils/user_texts.h"
#include "data_folder_ini.h"
#include "org_data_mgr.h"
#include "org_service.h"
#include "session_data_mgr.h"
#include "setting_data_mgr.h"
#include "signed_in_enterprise.h"
#include "sqlcipher_loader.h"
#include "state_data_mgr.h"
#include "workspace_data_mgr.h"
#include "workspace_store_test_env.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using velmo::model_test::PresenceForwardingCallback;
using velmo::model_test::TestModelContext;
using velmo::net_test::SignedInEnterprise;

// Runs the organisation and avatar models against a fake server that main starts once for all
// tests. SetUp resets that server, builds new data managers in a TestModelContext and wires new
// models over them; most tests then sign in through the model hub. A test steers the server with
// Config or pushed packets, waits for a signal, a callback or a log line, and counts the requests
// received to show what was asked and what was not. The server and the presence callback outlive
// each test, so SetUp attaches the test's own state model and avatar folder and TearDown detaches
// them.
SignedInEnterprise* g_server = nullptr;
// Handed to RunTestsSignedIn together with g_server; it supplies the reason shown when tests are
// skipped.
std::string g_startFailure;
// Created by the wrapper that main registers. SetUp uses it without a null check, relying on the
// server having started.
std::shared_ptr<PresenceForwardingCallback> g_presence;

constexpr qint64 kAlice = 55;
// The expectations rest on this layout: Bob is in Engineering (2), Carol in Sales (3), and Dave in
// both Sales (3) and Sales North (4).
constexpr qint64 kBob = 56;
constexpr qint64 kCarol = 57;
constexpr qint64 kDave = 58;
// An upper bound only: a wait ends as soon as its condition holds.
constexpr int kTimeoutMs = 10000;

// The arguments of one answer, unpacked for comparison. depts and deptNames run in parallel, one
// entry per department, and the order of the signal is kept because some tests check it. The
// defaults stay when no answer came in time.
struct ChildAnswer {
    int32_t deptId = 0;
    int32_t nestUserCount = 0;
    std::vector<int32_t> depts;
    std::vector<QString> deptNames;
    std::vector<qint64> users;
};

class OrgModelE2e : public velmo::store_test::StoreTest {
protected:
    void SetUp() override
    {
        // Runs before the skip below, because TearDown calls its counterpart even for a skipped
        // test.
        StoreTest::SetUp();
        if (g_server == nullptr) {
            GTEST_SKIP() << "fake server: " << g_startFailure;
        }
        // The server is shared by the tests, so settings and data from an earlier one have to go;
        // several tests also compare absolute request counts.
        g_server->Control("/control/config/reset");
        g_server->Control("/control/enterprise/reset");
        g_server->Control("/control/reset");
        // A reply without "ok" counts as success; only an explicit false fails.
        ASSERT_TRUE(g_server->Packets({{"op", "presence_config"}, {"answer", true}}).value("ok").toBool(true));
        // The context belongs to the shared server, so its folder is remembered before it is
        // replaced and put back in TearDown.
        m_savedAvatarDir = g_server->Context()->avatarDir;
        g_server->Context()->avatarDir = UserDir() + "/avatar";

        m_context->org = std::make_shared<COrgDataMgr>();
        m_context->org->Init(DbDir(), velmo::store_test::kPassword, 1);
        // Every server expansion is sent: the data manager's throttle sees a second pass each time.
        m_context->org->SetClock([this] { return m_orgNowMs.fetch_add(1000); });
        m_context->session = std::make_shared<CSessionDataMgr>();
        ASSERT_TRUE(m_context->session->Init(kAlice, DbDir(), velmo::store_test::kPassword));
        m_context->setting = std::make_shared<CSettingDataMgr>();
        // Retries go on at once instead of costing the test real time.
        m_context->setting->SetSleep([](int) {});
        m_context->setting->Init(kAlice);
        m_context->state = std::make_shared<CStateDataMgr>();
        m_context->workspace = std::make_shared<CWorkspaceDataMgr>();
        m_context->workspace->Init(kAlice, g_server->Context()->buin);
        m_context->gid = kAlice;
        m_context->buin = g_server->Context()->buin;
        // Copied after the server context was changed above, so both name this test's folder.
        m_context->avatarDir = g_server->Context()->avatarDir;
        SetModelContext(m_context);

        // From here until TearDown, presence that reaches the shared callback goes to this test's
        // state model.
        g_presence->SetStateModel(m_states);
        m_avatars = model_tasks::MakeSharedQObject<CAvatarSubModel>();
        // This clock stands still until a test moves m_nowMs, unlike the organisation clock, which
        // advances by itself.
        m_avatars->SetClock([this] { return m_nowMs.load(); });
        m_avatars->Init();
        m_model = model_tasks::MakeSharedQObject<COrgModel>();
        m_model->SetStateModel(m_states);
        m_model->SetAvatarModel(m_avatars);
        // Adds up the waits the model asks for instead of sleeping, so a test can check how long
        // it would have waited.
        m_model->SetSleep([this](int ms) { m_slept += ms; });
        m_model->Init();
    }
    void TearDown() override
    {
        // Without a server SetUp stopped before building anything, so the session manager and the
        // presence callback used below may be null.
        if (g_server == nullptr) {
            StoreTest::TearDown();
            return;
        }
        // The callback outlives the test and must let go of the state model before that is
        // released.
        g_presence->SetStateModel(nullptr);
        // The organisation model goes first, as it was given both of the others.
        velmo::model_test::ReleaseAndWait(m_model);
        velmo::model_test::ReleaseAndWait(m_avatars);
        velmo::model_test::ReleaseAndWait(m_states);
        // The managers close only after the models that read them are gone, and before the base
        // class cleans up.
        m_context->session->Shutdown();
        m_context->session.reset();
        m_context->org.reset();
        m_context->setting.reset();
        m_context->workspace.reset();
        SetModelContext(nullptr);
        g_server->Context()->avatarDir = m_savedAvatarDir;
        StoreTest::TearDown();
    }

    // Signs in through the hub and waits until the sign-in's synchronisation and configuration
    // refresh have finished.
    void SignIn()
    {
        // Both spies are in place before the emit, so not even a signal sent during it is missed.
        QSignalSpy synced(m_model.get(), &COrgModel::onSyncOrgFinished);
        QSignalSpy refreshed(m_model.get(), &COrgModel::onEntCommonCfgChanged);
        emit CModelHub::Instance()->onLoginSucc(kAlice);
        // Waiting for both leaves a settled state; otherwise a late refresh could disturb the
        // counts a test takes next.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !synced.isEmpty() && !refreshed.isEmpty(); }, kTimeoutMs));
        EXPECT_EQ(synced[0][0].toInt(), int(COrgDataMgr::kSyncSucceeded));
    }
    static void Config(const QJsonObject& config)
    {
        g_server->Control("/control/config", QJsonDocument(config).toJson(QJsonDocument::Compact).toStdString());
    }
    // The enterprise configuration the server answers from now on.
    static void EntConfig(const QJsonObject& cfg)
    {
        const QJsonObject reply{{"members", QJsonObject{{"cfg", cfg}}}};
        Config({{"path_replies", QJsonObject{{"/v3/api/zrinfo/ent.common.cfg.get", reply}}}});
    }
    // Counts what the server has recorded so far; a test that is after a difference takes a
    // reading beforehand.
    static int Requests(const char* path) { return g_server->Requests(QString::fromLatin1(path)).size(); }
    // Detail requests of a user, by either of the paths the organisation service picks.
    static int UserDetails() { return Requests("/v3/api/zrorg/user.detail") + Requests("/v3/api/zrrca/userdetail"); }
    static QString ServerFileId()
    {
        // Asks the server through the service itself, past the models, so that reading the id
        // installs nothing.
        CServiceError err;
        return COrgService().GetOrgDbInfo(1, 1, err).fileId;
    }
    void Presence(const std::vector<std::pair<qint64, int>>& states)
    {
        // Sets what the server answers about presence. The state model learns of it once a query
        // asks, which the sorting test relies on.
        QJsonArray list;
        for (const auto& [gid, state] : states) {
            list.append(QJsonObject{{"gid", gid}, {"state", state}});
        }
        ASSERT_TRUE(g_server->Packets({{"op", "presence"}, {"states", list}, {"rca", false}}).value("ok").toBool(true));
    }
    static void Notice(int dataType, const QJsonObject& body)
    {
        const QByteArray content = QJsonDocument(body).toJson(QJsonDocument::Compact);
        // The body travels as base64 of its compact JSON inside the payload. Base64 is plain
        // ASCII, so fromLatin1 loses nothing.
        const QJsonObject payload{{"dataType", dataType}, {"content", QString::fromLatin1(content.toBase64())}};
        const QJsonObject pushed = g_server->Packets({{"op", "push"}, {"kind", "notice"}, {"payload", payload}});
        ASSERT_TRUE(pushed.value("ok").toBool(true));
    }

    // One child query, answered through the signal.
    ChildAnswer Children(int32_t deptId, int32_t fromType)
    {
        // The signal is overloaded, so the eight-argument form has to be picked by its types.
        QSignalSpy answered(m_model.get(),
                            qOverload<QString, int32_t, int32_t, CDeptInfoList, CUserInfoList, int32_t, QModelIndex,
                                      bool>(&COrgModel::onGetChildUserAndDeptsSucc));
        // Each query gets its own id, req-1, req-2 and so on, which the answer must bring back.
        const QString reqId = QStringLiteral("req-%1").arg(++m_requests);
        m_model->GetChildUserAndDepts(reqId, deptId, 1, fromType, QModelIndex(), true);
        ChildAnswer answer;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !answered.isEmpty(); }, kTimeoutMs));
        // The expectation above does not leave the function, so this check keeps takeFirst from
        // being called on an empty list.
        if (answered.isEmpty()) {
            return answer;
        }
        const QList<QVariant> args = answered.takeFirst();
        EXPECT_EQ(args[0].toString(), reqId);
        EXPECT_TRUE(args[7].toBool());
        answer.deptId = args[1].toInt();
        answer.nestUserCount = args[2].toInt();
        for (const CDeptInfo& dept : args[3].value<CDeptInfoList>()) {
            answer.depts.push_back(dept.deptId);
            answer.deptNames.push_back(dept.deptName);
        }
        for (const CUserInfo& user : args[4].value<CUserInfoList>()) {
            answer.users.push_back(user.gid);
        }
        return answer;
    }
    // True once all the listed users have their expected state in the same pass, false after the
    // timeout.
    bool WaitStates(const std::map<qint64, int>& expected)
    {
        return QTest::qWaitFor([&] {
            for (const auto& [gid, state] : expected) {
                if (m_states->GetUserState(gid) != state) {
                    return false;
                }
            }
            return true;
        }, kTimeoutMs);
    }

    std::shared_ptr<TestModelContext> m_context = std::make_shared<TestModelContext>();
    std::shared_ptr<CStateModel> m_states = model_tasks::MakeSharedQObject<CStateModel>(false);
    // Created in SetUp, so both this and the organisation model stay null in a skipped test.
    std::shared_ptr<CAvatarSubModel> m_avatars;
    std::shared_ptr<COrgModel> m_model;
    // Atomic because the models may read the clocks on another thread while the test changes them.
    std::atomic<qint64> m_nowMs{10'000'000};
    std::atomic<qint64> m_orgNowMs{10'000'000};
    std::atomic<int> m_slept{0};
    int m_requests = 0;
    QString m_savedAvatarDir;
};

TEST_F(OrgModelE2e, TheRootShowsGroupUnspecifiedForItsOwnUsersAndTheAliasesAnswerAsTheRoot)
{
    // Set before the sign-in, so its synchronisation already finds Carol directly under the root.
    Config({{"org_root_users", QJsonArray{kCarol}}});
    SignIn();

    ChildAnswer root = Children(0, 0);
    // The pseudo-department -1 comes after the real ones, which is why the next line looks at the
    // last name.
    EXPECT_EQ(root.depts, (std::vector<int32_t>{1, -1}));
    EXPECT_EQ(root.deptNames.back(), COrgModel::tr("Group Unspecified"));
    EXPECT_EQ(root.users, (std::vector<qint64>{kCarol}));

    const ChildAnswer alias = Children(-10, 1);
    // The answer repeats the id that was asked for, -10, although its content is that of
    // department 0.
    EXPECT_EQ(alias.deptId, -10);
    EXPECT_EQ(alias.depts, root.depts);
    EXPECT_EQ(alias.users, root.users);

    const ChildAnswer unspecified = Children(-1, 0);
    EXPECT_EQ(unspecified.deptId, -1);
    // Asked for by itself, -1 lists the root's own users without the departments beside them.
    EXPECT_TRUE(unspecified.depts.empty());
    EXPECT_EQ(unspecified.users, (std::vector<qint64>{kCarol}));

    // Carol's departments name the root as -1, never 0.
    QSignalSpy depts(m_model.get(), &COrgModel::onGetUserInAllDeptListSucc);
    m_model->GetUserInAllDeptList("carol", kCarol);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !depts.isEmpty(); }, kTimeoutMs));
    EXPECT_EQ(depts[0][0].toString(), "carol");
    std::vector<int32_t> ids = depts[0][1].value<std::vector<int32_t>>();
    // The order of the departments is not part of the promise, so it is removed before comparing.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int32_t>{-1, 3}));

    // Without root users there is no pseudo-department.
    Config({{"org_root_users", QJsonArray{}}});
    // Type 1 asks the server, so the emptied list shows without another sign-in.
    root = Children(0, 1);
    EXPECT_EQ(root.depts, (std::vector<int32_t>{1}));
    EXPECT_TRUE(root.users.empty());
}

TEST_F(OrgModelE2e, UnderSortRuleZeroPresentColleaguesComeFirstOnceTheirPresenceIsKnown)
{
    EntConfig({{"orgSortRule", QJsonObject{{"onoff", 1}, {"value", 0}}}});
    SignIn();
    Presence({{kCarol, 1}, {kDave, 0}});

    // Presence is unknown at first; the query asks for it.
    std::vector<qint64> users = Children(3, 0).users;
    // Until presence is known no order is expected, so only the set of users is checked.
    std::sort(users.begin(), users.end());
    EXPECT_EQ(users, (std::vector<qint64>{kCarol, kDave}));
    ASSERT_TRUE(WaitStates({{kCarol, 1}, {kDave, 0}}));
    // Carol has state 1 and Dave state 0, so she now comes first even in a query that does not go
    // to the server.
    EXPECT_EQ(Children(3, 0).users, (std::vector<qint64>{kCarol, kDave}));

    // The next server query first gives presence answers time to arrive, once.
    EXPECT_EQ(m_slept.load(), 0);
    const ChildAnswer fromServer = Children(3, 1);
    // The total equals one single wait, and it must still be the same after the second server
    // query below.
    EXPECT_EQ(m_slept.load(), COrgModel::kPresenceWaitMs);
    EXPECT_EQ(fromServer.users, (std::vector<qint64>{kCarol, kDave}));
    EXPECT_EQ(fromServer.nestUserCount, 2);
    Children(3, 1);
    EXPECT_EQ(m_slept.load(), COrgModel::kPresenceWaitMs);

    // The count is of every user below: the company counts its departments' users, each once
    // (a user in two departments too), though none sits directly under it.
    const ChildAnswer company = Children(1, 1);
    EXPECT_TRUE(company.users.empty());
    // Alice, Bob, Carol and Dave make four; Dave is in departments 3 and 4 but counts once.
    EXPECT_EQ(company.nestUserCount, 4);
}

TEST_F(OrgModelE2e, DepartmentsUsersAndPathsComeFromTheLocalOrganisation)
{
    SignIn();
    CDeptInfoList departments;
    // The captured locals are filled while qWaitFor below runs the event loop, so nothing may read
    // them before that.
    m_model->GetDeptInfoList({3, 2}).then([&](const CDeptInfoList& list) { departments = list; });
    CUserInfoList users;
    m_model->GetUserInfoList({kBob}).then([&](const CUserInfoList& list) { users = list; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return departments.size() == 2 && users.size() == 1; }, kTimeoutMs));
    // A set, because the answer need not follow the order 3, 2 of the request.
    std::set<QString> names;
    for (const CDeptInfo& dept : departments) {
        names.insert(dept.deptName);
    }
    EXPECT_EQ(names, (std::set<QString>{"Engineering", "Sales"}));

    CDeptInfoList children;
    // A flag of its own, since an empty list would also be an answer.
    bool childrenDone = false;
    m_model->GetChildDeptInfoList(1).then([&](const CDeptInfoList& list) {
        children = list;
        childrenDone = true;
    });
    CUserInfoList sales;
    bool salesOk = false;
    m_model->GetDeptAllUserInfoList(3, 1, [&](bool ok, CUserInfoList found) {
        salesOk = ok;
        sales = std::move(found);
    });
    // A department neither the file nor the server knows rejects with the error record.
    Config({{"path_replies", QJsonObject{{"/v3/api/zrorg/deptinfo.list", QJsonObject{{"status", 1020}}}}}});
    QString rejection;
    // Department 2 is known and 999 is not: one unknown id rejects the request as a whole.
    m_model->GetDeptInfoList({2, 999}).fail([&](const ErrInfo& err) {
        rejection = err.message;
        // The handler must return the promise's own result type; the value itself is not used.
        return CDeptInfoList();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return childrenDone && salesOk && !rejection.isEmpty(); }, kTimeoutMs));
    EXPECT_EQ(children.size(), 3) << "Engineering, Sales and Sales North";
    EXPECT_EQ(sales.size(), 2u) << "Carol and Dave";
    EXPECT_TRUE(rejection.startsWith("errorCode:")) << rejection.toStdString();
    EXPECT_EQ(users[0].account, "bob");

    bool gidsOk = false;
    std::set<qint64> gids;
    m_model->GetDeptAllUserGids(1, 1, [&](bool ok, std::set<qint64> found) {
        gidsOk = ok;
        gids = std::move(found);
    });
    std::map<qint64, COrgModel::DeptPaths> paths;
    m_model->GetUsersFullDeptIdList({kDave, kBob}, [&](std::map<qint64, COrgModel::DeptPaths> found) {
        paths = std::move(found);
    });
    bool withDeptsOk = false;
    std::map<qint64, CDeptInfoList> deptsOf;
    m_model->GetUserInfoListWithDeptList({kBob, kDave}, [&](bool ok, CUserInfoList, std::map<qint64, CDeptInfoList> d) {
        withDeptsOk = ok;
        deptsOf = std::move(d);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return gidsOk && paths.size() == 2 && withDeptsOk; }, kTimeoutMs));
    // Checks only that the four are included, so further users below the company would not matter.
    EXPECT_TRUE(gids.count(kAlice) && gids.count(kBob) && gids.count(kCarol) && gids.count(kDave));
    std::set<int32_t> ends;
    for (const std::list<int32_t>& path : paths[kDave]) {
        // The last id of a path is the department the user sits in; the ids before it lead there
        // from the top.
        ends.insert(path.back());
        // Root, company, department: Sales North hangs directly under the company and not under
        // Sales, or its path would have four ids.
        EXPECT_EQ(path.size(), 3u) << "from the root";
    }
    EXPECT_EQ(ends, (std::set<int32_t>{3, 4})) << "Sales and Sales North";
    ASSERT_EQ(deptsOf[kDave].size(), 2);
    ASSERT_EQ(deptsOf[kBob].size(), 1);
    EXPECT_EQ(deptsOf[kBob][0].deptName, "Engineering");
}

TEST_F(OrgModelE2e, OtherEnterprisesAreListedAndExpandedAndAFailedListAnswersWithSilence)
{
    SignIn();
    std::list<ClientUtils::RcaInfo> rca;
    m_model->GetRcaInfoListFromNet([&](const std::list<ClientUtils::RcaInfo>& list) { rca = list; });
    CUserInfoList users;
    QVector<CDeptUser> relations;
    // Department 1 of enterprise 20002 is expanded; a user's position comes in the relations and
    // not in the user record.
    m_model->ExpandRcaDept(20002, 1, [&](const CDeptInfoList&, const CUserInfoList& u, const QVector<CDeptUser>& r) {
        users = u;
        relations = r;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rca.empty() && !users.empty(); }, kTimeoutMs));
    EXPECT_EQ(rca.front().entId, 20002);
    EXPECT_EQ(rca.front().name, "Partner Works");
    EXPECT_EQ(users.front().account, "frank");
    ASSERT_EQ(relations.size(), 1);
    EXPECT_EQ(relations[0].position, "Partner");

    // From now on the list request is answered with an error status, while the first answer has
    // already been checked.
    Config({{"path_replies", QJsonObject{{"/v3/api/zrrca/rcalist", QJsonObject{{"status", 1020}}}}}});
    bool called = false;
    m_model->GetRcaInfoListFromNet([&](const std::list<ClientUtils::RcaInfo>&) { called = true; });
    // A failed list makes no callback, so the log line is the only sign that the request has
    // ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Logged("errorMessage:Get rcaList from net fail"); }, kTimeoutMs))
        << AllLog();
    // Gives a callback that might still be queued the chance to run before its absence is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

TEST_F(OrgModelE2e, TheUserCardListsWhatTheEnterpriseShowsWithTheSignatureAndRefreshesColleaguesLater)
{
    // mobileModify is on and phoneModify is off, which later separates a line marked editable from
    // one that is merely shown.
    EntConfig({{"mobileModify", QJsonObject{{"onoff", 1}, {"value", 1}}},
               {"phoneModify", QJsonObject{{"onoff", 0}, {"value", 0}}},
               {"nameModify", QJsonObject{{"onoff", 1}, {"value", 1}}},
               {"sexModify", QJsonObject{{"onoff", 1}, {"value", 1}}},
               {"positionModify", QJsonObject{{"onoff", 1}, {"value", 1}}}});
    SignIn();

    struct Card {
        // Tells an answered card from a new one, whose other fields may rightly be empty.
        bool done = false;
        IMShowInfo tip;
        DisplayUserInfoAttrList lines;
        QString sign;
    };
    // Asks for one card and waits until it is answered; the card must outlive the call because the
    // callback writes into it.
    const auto ask = [this](qint64 gid, int32_t style, Card& card) {
        m_model->GetUserDisplayInfo(gid, style, true, [&card](const IMShowInfo& t, const DisplayUserInfoAttrList& l,
                                                              const QString& s) {
            card = {true, t, l, s};
        });
        return QTest::qWaitFor([&card] { return card.done; }, kTimeoutMs);
    };
    // Reduces a card to the kinds of its lines, so its structure can be compared without the
    // texts.
    const auto kinds = [](const Card& card) {
        std::vector<int32_t> out;
        for (const DisplayUserInfoAttr& line : card.lines) {
            out.push_back(line.kind);
        }
        return out;
    };

    // The own card reads the record from the server first and schedules no refresh.
    Card own;
    ASSERT_TRUE(ask(kAlice, 3, own));
    // One detail request has been made by the time the card is there, so the record was fetched
    // before the answer.
    EXPECT_EQ(UserDetails(), 1);
    EXPECT_EQ(own.tip.peerAccount, "alice");

    Card dave;
    ASSERT_TRUE(ask(kDave, 2, dave));
    EXPECT_EQ(dave.tip.peerAccount, "dave");
    EXPECT_EQ(dave.tip.peerPhone, "2003");
    EXPECT_EQ(dave.tip.title, ClientUtils::FormatUserName(m_context->setting->GetEntComCfgLimit(true), "dave", "Dave"));
    // Eight lines: mobile, telephone, two further lines of kind 0 of which the last is the gender,
    // then a pair 2, 3 for each of Dave's two departments.
    EXPECT_EQ(kinds(dave), (std::vector<int32_t>{0, 0, 0, 0, 2, 3, 2, 3}));
    EXPECT_EQ(dave.lines[0].value, "13800000003");
    EXPECT_TRUE(dave.lines[0].editable);
    EXPECT_EQ(dave.lines[1].value, "2003");
    EXPECT_FALSE(dave.lines[1].editable) << "telephone shown, not marked";
    EXPECT_EQ(dave.lines[3].label, COrgModel::tr("Sex:"));
    // The two positions are compared as a set, since the order of the departments is not fixed.
    EXPECT_EQ((std::set<QString>{dave.lines[5].value, dave.lines[7].value}),
              (std::set<QString>{"Account manager", "Lead"}));
    // Colleagues' records are fetched again behind the card; the next card shows what came, Dave's
    // custom attribute among it.
    ASSERT_TRUE(QTest::qWaitFor([] { return UserDetails() == 2; }, kTimeoutMs));
    Card compact;
    // The request is counted before its result is stored, so the card is asked for again until it
    // is complete. Style 3 drops the gender line and the custom attribute adds one, so the count
    // is 8 - 1 + 1 = 8.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Emptied on each round, so lines from the previous attempt cannot satisfy the check.
        compact = {};
        return ask(kDave, 3, compact) && compact.lines.size() == 8;
    }, kTimeoutMs));
    EXPECT_EQ(kinds(compact), (std::vector<int32_t>{0, 0, 0, 1, 2, 3, 2, 3})) << "no gender line in style 3";
    EXPECT_EQ(compact.lines[3].label, "Room:");
    EXPECT_EQ(compact.lines[3].value, "B-12");

    Card bob;
    ASSERT_TRUE(ask(kBob, 3, bob));
    EXPECT_EQ(bob.sign, "Shipping the client");
    EXPECT_EQ(bob.tip.members.size(), 1u);
}

TEST_F(OrgModelE2e, ConfigurationRefreshesAnnounceRevokeSettingsAndTheGroupLimitOneAfterAnother)
{
    EXPECT_EQ(m_model->GetGroupMemberLimit(), 0) << "before the first refresh";
    EntConfig({{"adminRevokeMsgEnable", QJsonObject{{"onoff", 0}}},
               {"revokeMsgTime", QJsonObject{{"onoff", 1}, {"value", 120}}}});
    // The spies come before SignIn, because the first refresh already happens there.
    QSignalSpy admin(m_model.get(), &COrgModel::onGetAdminRevokeMsgEnableSucc);
    QSignalSpy revokeTime(m_model.get(), &COrgModel::onGetRevokeMsgTimeSucc);
    QSignalSpy changed(m_model.get(), &COrgModel::onEntCommonCfgChanged);
    SignIn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !admin.isEmpty() && !revokeTime.isEmpty(); }, kTimeoutMs));
    EXPECT_FALSE(admin[0][0].toBool());
    EXPECT_EQ(revokeTime[0][0].toInt(), 120);
    // 0 means that no configuration has been read yet, -1 that it was read and sets no limit.
    EXPECT_EQ(m_model->GetGroupMemberLimit(), -1) << "an enterprise without a limit";

    // Two changes announced at once run two refreshes; the limit follows the server.
    EntConfig({{"creategroup", QJsonObject{{"onoff", 1}, {"value", 50}}}});
    Notice(COrgModel::kNoticeEntCfgChanged, {});
    Notice(COrgModel::kNoticeEntCfgChanged, {});
    // One refresh from the sign-in and one for each notice; the two notices are not merged into
    // one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.size() == 3; }, kTimeoutMs));
    EXPECT_EQ(Requests("/v3/api/zrinfo/ent.common.cfg.get"), 3);
    EXPECT_EQ(m_model->GetGroupMemberLimit(), 50);
    // Lets a late signal arrive, so that the count of one below means something.
    QCoreApplication::processEvents();
    EXPECT_EQ(admin.size(), 1) << "item 28 is gone from the later answers";
}

TEST_F(OrgModelE2e, AnAnnouncedDatabaseReplacesOrgDbWhileTheTreeIsReadAndOtherEventsChangeNothing)
{
    SignIn();
    // The baseline after the sign-in, which may have downloaded a file itself; just one more is
    // expected at the end.
    const int downloads = Requests("/v3/api/zrfile/download.org");
    const QString installed = ReadFileIdIni();
    // Makes the server offer another organisation database under a new file id.
    Config({{"org_revision", 1}});
    const QString next = ServerFileId();
    // With equal ids, the later check of the installed id would prove nothing.
    ASSERT_NE(next, installed);

    // Three events go out: one of type 2 with a usable file id, one of type 1 without content, and
    // one that is complete. Only the last may cause a download.
    Notice(COrgModel::kNoticeImEvent, {{"type", 2}, {"content", QJsonObject{{"fileId", next}}}});
    Notice(COrgModel::kNoticeImEvent, {{"type", 1}});
    Notice(COrgModel::kNoticeImEvent,
           {{"type", 1}, {"content", QJsonObject{{"devId", "dev-9"}, {"fileId", next}, {"version", 7}}}});

    // The top department is read over and over while the file is swapped: every answer is whole.
    std::vector<size_t> sizes;
    const QDeadlineTimer deadline(kTimeoutMs);
    // Children runs the event loop while it waits, so the replacement goes on between and during
    // the queries. The deadline ends the loop if the log line never comes.
    while (!Logged("OrgModel DownloadOrg succ") && !deadline.hasExpired()) {
        const ChildAnswer top = Children(1, 0);
        sizes.push_back(top.users.size() + top.depts.size());
    }
    ASSERT_TRUE(Logged("OrgModel DownloadOrg succ")) << AllLog();
    for (const size_t size : sizes) {
        // Three departments lie under the top, so a smaller answer would have been read from a
        // half-replaced file.
        EXPECT_GE(size, 3u) << "the departments under the top are always there";
    }
    EXPECT_EQ(Requests("/v3/api/zrfile/download.org"), downloads + 1) << "the other events downloaded nothing";
    EXPECT_EQ(ReadFileIdIni(), next);
    EXPECT_EQ(ReadFileVersionIni(), "7");
    const ChildAnswer top = Children(1, 0);
    // User 900001 comes with the new database, so finding it shows that queries read the replaced
    // file.
    EXPECT_NE(std::find(top.users.begin(), top.users.end(), 900001), top.users.end()) << "the newcomer";

    // An announcement the data manager cannot install is logged and leaves the file.
    Notice(COrgModel::kNoticeImEvent,
           {{"type", 1}, {"content", QJsonObject{{"devId", "dev-9"}, {"fileId", "orgdbmissing"}, {"version", 8}}}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Logged("down org db failed,file id:"); }, kTimeoutMs));
    // The id and version of the good file stay: 7 and not the announced 8.
    EXPECT_EQ(ReadFileIdIni(), next);
    EXPECT_EQ(ReadFileVersionIni(), "7");
}

TEST_F(OrgModelE2e, AvatarsDownloadIntoTheAvatarFolderAndEachChangeIsAnnounced)
{
    SignIn();
    QSignalSpy changed(m_avatars.get(), &CAvatarSubModel::onAvatarChanged);
    const QString folder = g_server->Context()->avatarDir;

    // The first call answers at once with the default picture and starts the download in the
    // background.
    EXPECT_EQ(m_avatars->GetSingleAvatar(kBob, true), CAvatarSubModel::kUserDefault);
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.size() == 1; }, kTimeoutMs));
    // A user is announced with an empty session id and the gid; the group below is the reverse, a
    // session id with gid 0.
    EXPECT_EQ(changed[0][0].toString(), QString());
    EXPECT_EQ(changed[0][1].toLongLong(), kBob);
    // The picture is stored under the bare gid, here 56.
    EXPECT_EQ(m_avatars->GetSingleAvatar(kBob, true), folder + "/56");

    // Carol has no avatar: her record's gender picks the default after the attempt.
    EXPECT_EQ(m_avatars->GetSingleAvatar(kCarol, true), CAvatarSubModel::kUserDefault);
    // An attempt that finds no picture is announced too, since the default shown may change.
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.size() == 2; }, kTimeoutMs));
    EXPECT_EQ(changed[1][1].toLongLong(), kCarol);
    EXPECT_EQ(m_avatars->GetSingleAvatar(kCarol, false), CAvatarSubModel::kUserDefaultGendered);

    // Within two minutes Carol is not asked for again; after them she is.
    const int asked = Requests("/v3/api/zrfile/avatar.fileid.list");
    // The clock has not moved since Carol's failed attempt, so this call sends nothing.
    m_avatars->GetSingleAvatar(kCarol, true);
    // One millisecond past the interval, so the next call is clearly allowed to ask again.
    m_nowMs += CAvatarSubModel::kUserRetryIntervalMs + 1;
    m_avatars->GetSingleAvatar(kCarol, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.size() == 3; }, kTimeoutMs));
    // Two calls but a single new request: the one inside the interval was held back.
    EXPECT_EQ(Requests("/v3/api/zrfile/avatar.fileid.list"), asked + 1);

    // A group's avatar.
    EXPECT_EQ(m_avatars->GetAvatarPath("g-engineering", true), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.size() == 4; }, kTimeoutMs));
    EXPECT_EQ(changed[3][0].toString(), "g-engineering");
    EXPECT_EQ(changed[3][1].toLongLong(), 0);
    EXPECT_EQ(m_avatars->GetAvatarPath("g-engineering", false), folder + "/g-engineering");
    EXPECT_TRUE(QFileInfo::exists(folder + "/g-engineering"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The stores need the SQLCipher plugin, so its path is registered before any test opens one.
    velmo::sqlcipher::RegisterPluginPath();
    // Has to be set before the run starts, because it is the callback of the sign-in that gets
    // wrapped. The new object takes over the counting callback it is given and is kept in
    // g_presence, where the fixture reaches it.
    velmo::net_test::SetCallbackWrapper([](std::shared_ptr<zr_gen::ApiCallback> counting) {
        g_presence = std::make_shared<PresenceForwardingCallback>(std::move(counting));
        return std::static_pointer_cast<zr_gen::ApiCallback>(g_presence);
    });
    // Signs in and runs the tests, with the addresses of both globals so that each test can see
    // the server or the reason it did not start.
    velmo::net_test::RunTestsSignedIn(&argc, argv, &g_server, &g_startFailure);
}
