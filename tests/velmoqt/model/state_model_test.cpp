// The presence model: the cache and what it asks the server for, the own state, network loss and
// the online notice.

#include "model_tasks.h"
#include "recording_api.h"
#include "session_model_test_access.h"
#include "state_model.h"

#include "client_utils/session_id.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

namespace {

using velmo::model_test::RecordingApi;
using velmo::model_test::TestModelContext;

// Runs the model against a recording api, so a test can check which requests went out and with
// which arguments, with no server behind it.
class StateModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The api goes into the context before the model is created, so whatever the model asks
        // for from its start on is recorded.
        m_context->api = m_api;
        SetModelContext(m_context);
        m_model = model_tasks::MakeSharedQObject<CStateModel>(false);
    }
    void TearDown() override
    {
        // The model goes while its context is still installed, so its last steps still find the
        // api.
        velmo::model_test::ReleaseAndWait(m_model);
        SetModelContext(nullptr);
    }
    // Fills the cache through the same entry point that a push uses, so it also announces the
    // change to listeners.
    void Cache(std::vector<zr_gen::UserState> states) { m_model->OnUserStateChanged(states); }
    static zr_gen::NoticeInfo Notice(int dataType, const QJsonObject& body)
    {
        // The notice carries its body as raw JSON bytes, not as a string, hence the copy into
        // content.
        const QByteArray text = QJsonDocument(body).toJson(QJsonDocument::Compact);
        zr_gen::NoticeInfo notice;
        notice.dataType = dataType;
        notice.content.assign(text.begin(), text.end());
        return notice;
    }

    std::shared_ptr<TestModelContext> m_context = std::make_shared<TestModelContext>();
    std::shared_ptr<RecordingApi> m_api = std::make_shared<RecordingApi>();
    std::shared_ptr<CStateModel> m_model;
};

// Of 10, 20, 30 and the global gid, only 20 is cached: it is answered at once, 10 and 30 go out in
// one "user" request, and the global gid in a separate "rca" request.
TEST_F(StateModelTest, CachedStatesAnswerAtOnceAndOnlyMissingGidsAreAskedOwnAndGlobalApart)
{
    // 3000000017 is above 2147483647, the largest signed 32-bit value, so a cut to int anywhere on
    // the way would show in the recorded arguments.
    const qint64 global = 3 * 1000000000LL + 17; // beyond 32 bits
    Cache({{20, 4}});
    std::vector<zr_gen::UserState> states;
    m_model->GetUserState({10, 20, 30, global}, states);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].gid, 20);
    EXPECT_EQ(states[0].state, 4);
    ASSERT_EQ(m_api->Calls("user").size(), 1u);
    EXPECT_EQ(m_api->Calls("user")[0].args, (std::vector<int64_t>{10, 30}));
    ASSERT_EQ(m_api->Calls("rca").size(), 1u);
    EXPECT_EQ(m_api->Calls("rca")[0].args, (std::vector<int64_t>{global}));

    m_api->Clear();
    states.clear();
    m_model->GetUserState({20}, states);
    EXPECT_TRUE(m_api->Calls().empty()) << "nothing asked for a gid the cache holds";
    // The single-gid overload answers -1 for an unknown state and sends the request for it as
    // well.
    EXPECT_EQ(m_model->GetUserState(qint64{99}), -1);
    EXPECT_EQ(m_api->Calls("user").size(), 1u);
    EXPECT_TRUE(m_api->Calls("rca").empty()) << "an empty list is never sent";
}

// A global gid is the enterprise number times 1000000000 plus the user's own number:
// 10001000000007 is user 7 of enterprise 10001. With 10001 as the current enterprise that gid goes
// with the plain ones, while 20002000000001 goes to the other table.
TEST_F(StateModelTest, OwnEnterpriseGlobalGidsAreAskedOfTheUserTableAndPartnersOfTheRcaTable)
{
    // The current enterprise is process-wide state. It is put back before the first ASSERT, which
    // could leave the test early and pass the changed value on to later tests.
    const int32_t saved = ClientUtils::GetCurrentBuin();
    ClientUtils::SetCurrentBuin(10001);
    const qint64 colleague = 10001 * 1000000000LL + 7;
    const qint64 partner = 20002 * 1000000000LL + 1;
    std::vector<zr_gen::UserState> states;
    m_model->GetUserState({55, colleague, partner}, states);
    ClientUtils::SetCurrentBuin(saved);
    ASSERT_EQ(m_api->Calls("user").size(), 1u);
    EXPECT_EQ(m_api->Calls("user")[0].args, (std::vector<int64_t>{55, colleague}));
    ASSERT_EQ(m_api->Calls("rca").size(), 1u);
    EXPECT_EQ(m_api->Calls("rca")[0].args, (std::vector<int64_t>{partner}));
}

TEST_F(StateModelTest, APushFromAnotherThreadReachesMainThreadListenersWithItsGids)
{
    // The context object of the connection. It lives on the main thread, so a signal raised on
    // another thread is queued to it; without it the lambda would run on the pushing thread.
    QObject receiver;
    std::set<qint64> got;
    QThread* mainThread = QThread::currentThread();
    QObject::connect(m_model.get(), &CStateModel::onUserStateChanged, &receiver, [&](std::set<qint64> gids) {
        EXPECT_EQ(QThread::currentThread(), mainThread);
        got = gids;
    });
    std::thread pusher([this] { m_model->OnUserStateChanged({{10, 1}, {11, 0}}); });
    pusher.join();
    // The pusher has finished, but this thread has not run its event loop since, so nothing is
    // delivered yet. Only this thread touches got, so it needs no lock.
    EXPECT_TRUE(got.empty()) << "queued, not run on the pushing thread";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !got.empty(); }, 5000));
    // Gid 11 was pushed with state 0 and is announced all the same.
    EXPECT_EQ(got, (std::set<qint64>{10, 11}));
    EXPECT_EQ(m_model->GetUserState(qint64{10}), 1);
}

TEST_F(StateModelTest, GoingOfflineDisconnectsAndEmptiesTheCacheButLosingTheNetworkKeepsIt)
{
    QSignalSpy spy(m_model.get(), &CStateModel::onMyStateChanged);
    Cache({{10, 1}});
    // The hub's signal is handled on this thread before emit returns, so the checks below need no
    // wait. The argument tells whether the network is there: false for lost, true for back.
    emit CModelHub::Instance()->onSocketDisconnect(false);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][0].toInt(), 0);
    EXPECT_EQ(m_api->Calls("resume").size(), 1u);
    EXPECT_EQ(m_model->GetUserState(qint64{10}), 1) << "network loss keeps the cache";
    emit CModelHub::Instance()->onSocketDisconnect(true);
    EXPECT_EQ(spy.size(), 1) << "regaining the network only resumes";
    EXPECT_EQ(m_api->Calls("resume").size(), 2u);

    // Choosing offline differs from losing the network: it disconnects, and it empties the cache,
    // so gid 10 is unknown again.
    m_model->SetMyState(CStateModel::kStateOffline);
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy[1][0].toInt(), 0);
    EXPECT_EQ(m_api->Calls("disconnect").size(), 1u);
    EXPECT_EQ(m_model->GetUserState(qint64{10}), -1);
}

// States of an earlier session must not outlive a new sign-in, so the cached 3 is gone. State 1
// goes both to the listeners and to the server, with no disconnect on the way.
TEST_F(StateModelTest, ASignInEmptiesTheCacheAndAnnouncesOnline)
{
    QSignalSpy spy(m_model.get(), &CStateModel::onMyStateChanged);
    Cache({{10, 3}});
    emit CModelHub::Instance()->onLoginSucc(5);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][0].toInt(), 1);
    ASSERT_EQ(m_api->Calls("state").size(), 1u);
    EXPECT_EQ(m_api->Calls("state")[0].args, (std::vector<int64_t>{1}));
    EXPECT_TRUE(m_api->Calls("disconnect").empty());
    EXPECT_EQ(m_model->GetUserState(qint64{10}), -1);
}

TEST_F(StateModelTest, OnlyAWellFormedOnlineNoticeMakesARowAndItsGidKeeps64Bits)
{
    QSignalSpy spy(m_model.get(), &CStateModel::onNotifyOnline);
    const qint64 gid = 4 * 1000000000LL + 5;
    // Each row breaks one condition: the wrong data type, the wrong inner type, no inner type, an
    // empty content, and a content without a gid.
    const struct {
        int dataType;
        QJsonObject body;
    } dropped[] = {
        {4, QJsonObject{{"type", 0}, {"content", QJsonObject{{"gid", 5}}}}},
        {5, QJsonObject{{"type", 1}, {"content", QJsonObject{{"gid", 5}}}}},
        {5, QJsonObject{{"content", QJsonObject{{"gid", 5}}}}},
        {5, QJsonObject{{"type", 0}, {"content", QJsonObject{}}}},
        {5, QJsonObject{{"type", 0}, {"content", QJsonObject{{"name", "x"}}}}},
    };
    for (const auto& c : dropped) {
        emit CModelHub::Instance()->onNoticeSvrPush(Notice(c.dataType, c.body));
    }
    // The right data type with a body that is not JSON must be dropped just as quietly.
    zr_gen::NoticeInfo garbage;
    garbage.dataType = 5;
    garbage.content = {'{', 'x'};
    emit CModelHub::Instance()->onNoticeSvrPush(garbage);
    EXPECT_EQ(spy.size(), 0);

    // JSON numbers are handed over as doubles here. 4000000005 is far below 2^53, so it survives
    // exactly, and a loss could only come from narrowing it to 32 bits.
    emit CModelHub::Instance()->onNoticeSvrPush(
        Notice(5, QJsonObject{{"type", 0}, {"content", QJsonObject{{"gid", double(gid)}}}}));
    ASSERT_EQ(spy.size(), 1);
    const auto row = spy[0][0].value<RecentSessShowInfo>();
    EXPECT_EQ(row.peerGid, gid);
    EXPECT_EQ(row.avatarPath, ":/common_res/200_001.png") << "no avatar file, gender 0";
    EXPECT_EQ(row.lastMsgText, "on the line");
    EXPECT_EQ(row.int5, 6);
}

TEST_F(StateModelTest, TheAsyncReadAnswersOnTheMainThreadOnALaterTurn)
{
    Cache({{10, 2}});
    bool called = false;
    std::vector<zr_gen::UserState> got;
    // The callback writes to locals of this test, so the test may not leave before it has run. A
    // result with ok false would leave called unset and end in the timeout.
    m_model->GetUserStateAsync({10}, [&](bool ok, std::vector<zr_gen::UserState> states) {
        called = ok;
        got = std::move(states);
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
    });
    // Even a state that is already cached is not answered from inside the call.
    EXPECT_FALSE(called);
    ASSERT_TRUE(QTest::qWaitFor([&] { return called; }, 5000));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].state, 2);
}

} // namespace
