// The session data manager on a real session store (temporary folder) and the real session service
// against the fake enterprise server, signed in as alice (gid 55).

#include "session_data_mgr.h"
#include "user_folder.h"

#include "client_utils/app_context.h"
#include "data/net/session_service.h"
#include "signed_in_enterprise.h"
#include "sqlcipher_loader.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <future>
#include <iostream>
#include <mutex>

namespace {

using velmo::net_test::SignedInEnterprise;
using velmo::datamgr_test::UserFolder;

// Stays null when the fake server could not be started, and g_startFailure then holds the reason.
// The address of each goes to RunTestsSignedIn in main, and the fixture skips its tests on null
// instead of failing them.
SignedInEnterprise* g_server = nullptr;
std::string g_startFailure;
const QString kPassword = QStringLiteral("session_data_mgr_test_key");
const QString kGroup = QStringLiteral("g-engineering");
const QString kSendPath = QStringLiteral("/v3/api/zrmsg/client.message.send");
constexpr qint64 kAlice = 55;

// The random reqId is also the text of the message, so no two messages share their content.
// SendsOf relies on this to tell the requests of one message from those of another.
CMsgInfo TextMessage(const QString& sessionId, int32_t sessType)
{
    CMsgInfo msg;
    msg.reqId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    msg.sessionId = sessionId;
    msg.sessType = sessType;
    msg.sender = kAlice;
    msg.msgType = 0;
    msg.msgId = -1;
    msg.parentMsgId = 0;
    msg.sendTime = 1;
    msg.content = QStringLiteral("{\"text\":\"%1\"}").arg(msg.reqId);
    return msg;
}

// Pauses are recorded, never slept; delayed closures are kept for the test to run.
struct FakeTiming {
    // Taken by both hooks, since sends can finish on a thread other than the test's. The tests
    // read the lists without it, after the work they waited for has ended.
    std::mutex mutex;
    std::vector<int> pauses;
    std::vector<std::function<void()>> delayed;

    // The closures hold this object's address, so it must outlive the manager that receives them.
    // Timing members not set here keep the defaults of SessionDataMgrTiming.
    SessionDataMgrTiming Make()
    {
        SessionDataMgrTiming timing;
        timing.sleep = [this](int ms) {
            std::lock_guard<std::mutex> lock(mutex);
            pauses.push_back(ms);
        };
        timing.runDelayed = [this](std::function<void()> fn, int) {
            std::lock_guard<std::mutex> lock(mutex);
            delayed.push_back(std::move(fn));
        };
        return timing;
    }
};

// Opening a second manager on the same root and password reaches the same store, which is how the
// tests play a restart. The first one has to be shut down and released before that. A failed Init
// fails the test but still returns the manager.
std::shared_ptr<CSessionDataMgr> OpenMgr(const QString& root, FakeTiming& timing)
{
    auto mgr = std::make_shared<CSessionDataMgr>();
    EXPECT_TRUE(mgr->Init(kAlice, root + QStringLiteral("/db"), kPassword, timing.Make()));
    return mgr;
}

struct SendResult {
    bool ok = false;
    CMsgInfo msg;
    ErrInfo error;
};

// Waits for one PostSendMessage's completion.
SendResult PostAndWait(CSessionDataMgr& mgr, const CMsgInfo& msg)
{
    // Shared with the callback, so a completion that arrives after the wait below has given up
    // still finds a living promise.
    auto done = std::make_shared<std::promise<SendResult>>();
    std::future<SendResult> result = done->get_future();
    EXPECT_TRUE(mgr.PostSendMessage(msg, [done](bool ok, const CMsgInfo& m, const ErrInfo& e) {
        done->set_value(SendResult{ok, m, e});
    }));
    // The limit turns a lost completion into a test failure instead of a hang. The pauses are
    // faked, so even a send that needs many tries has no real waiting in it.
    if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the send never finished";
        return {};
    }
    return result.get();
}

// Restarts the sending of what a run left behind; expects exactly one message.
SendResult ResendOneAndWait(CSessionDataMgr& mgr)
{
    auto done = std::make_shared<std::promise<SendResult>>();
    std::future<SendResult> result = done->get_future();
    // The callback fulfils one promise, and a promise can be set only once. That is why this
    // helper suits exactly one leftover message.
    const int queued = mgr.ResendUnsentMessages([done](bool ok, const CMsgInfo& m, const ErrInfo& e) {
        done->set_value(SendResult{ok, m, e});
    });
    EXPECT_EQ(queued, 1);
    // The count is tested first: with nothing queued no callback would ever come, and the helper
    // fails at once instead of waiting out the twenty seconds.
    if (queued != 1 || result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the resend never finished";
        return {};
    }
    return result.get();
}

// Asks the server through a service of its own, past the manager and its local store. The tests
// take the value before and after a send, and the difference is the number of copies the server
// stored.
qint64 ServerMaxMsgId(const QString& sessionId)
{
    CSessionService service;
    CSessionInfo session;
    ErrInfo error;
    EXPECT_TRUE(service.GetSessInfo(sessionId, session, error)) << error.code;
    return session.maxMsgId;
}

// The send requests recorded for one message (its content is unique), and their envelope ids.
int SendsOf(const CMsgInfo& msg, QStringList* requestIds = nullptr)
{
    int count = 0;
    for (const QJsonValue& item : g_server->Requests(kSendPath)) {
        const QJsonObject request = item.toObject();
        // The content travels in base64 inside the request body, so the search uses the encoded
        // form. The plain text would not be found.
        if (!request.value("body").toString().contains(msg.GetBase64Content())) {
            continue;
        }
        ++count;
        // Optional output: callers that need only the count pass nothing. Ids are appended in the
        // order of the recorded requests, and an id used twice would appear twice.
        if (requestIds != nullptr) {
            const QJsonArray headers = request.value("envelope").toObject().value("headers").toArray();
            requestIds->append(headers.at(0).toObject().value("requestId").toString());
        }
    }
    return count;
}

// Each test gets an empty temporary folder and a reset server, so neither unsent rows nor recorded
// requests carry over from the test before. The password and user stay the same, which lets a test
// reopen its own store.
class SessionDataMgrE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here does not stop TearDown from running, which is why TearDown tests both the
        // server and the manager for null.
        if (g_server == nullptr) {
            GTEST_SKIP() << "fake server: " << g_startFailure;
        }
        ASSERT_TRUE(m_dir.isValid());
        ClientUtils::SetAppContext(std::make_shared<UserFolder>(m_dir.path()));
        // The reset comes before the manager opens, so anything Init causes is already counted for
        // this test.
        g_server->Control("/control/reset");
        m_mgr = OpenMgr(m_dir.path(), m_timing);
    }
    void TearDown() override
    {
        // Ends a failure setting that a test may have left unused, so it cannot hit the sends of
        // the next test.
        if (g_server != nullptr) {
            g_server->Control("/control/config", R"({"send_failures": null})");
        }
        if (m_mgr) {
            // Shutdown and release come before the application context is cleared, so the manager
            // never runs without one.
            m_mgr->Shutdown();
        }
        m_mgr.reset();
        ClientUtils::SetAppContext(nullptr);
    }
    // The next sends fail with status 9, a code the send loop retries. With afterStore the server
    // keeps the message of the first failing try and loses just its reply; without it none of the
    // failing tries is stored.
    void FailSends(int tries, bool afterStore)
    {
        g_server->Control("/control/config",
                          QStringLiteral(R"({"send_failures": {"tries": %1, "status": 9, "after_store": %2}})")
                              .arg(tries)
                              .arg(afterStore ? "true" : "false")
                              .toStdString());
    }

    // Members are destroyed in reverse order: the manager goes first, then the timing object its
    // closures point to, and the folder with the store last.
    QTemporaryDir m_dir;
    FakeTiming m_timing;
    std::shared_ptr<CSessionDataMgr> m_mgr;
};

// Each try is a request of its own (its own envelope id). A server stores every send it accepts:
// when the first try was kept and only its reply was lost, the retry stores the message again.
TEST_F(SessionDataMgrE2e, FailingFirstTriesEndInAStoredMessageAndALostReplyInASecondCopy)
{
    for (bool afterStore : {false, true}) {
        SCOPED_TRACE(afterStore ? "the first try was kept by the server" : "the first tries were lost");
        // Both rounds share one fixture, and the pauses of the first would otherwise be counted
        // again in the second.
        m_timing.pauses.clear();
        FailSends(3, afterStore);
        const qint64 before = ServerMaxMsgId(kGroup);
        const CMsgInfo msg = TextMessage(kGroup, 1);
        const SendResult result = PostAndWait(*m_mgr, msg);
        ASSERT_TRUE(result.ok) << result.error.code;
        QStringList requestIds;
        // Three failing tries and the one that succeeds make four requests.
        EXPECT_EQ(SendsOf(msg, &requestIds), 4);
        EXPECT_EQ(requestIds.size(), 4);
        EXPECT_EQ(QSet<QString>(requestIds.begin(), requestIds.end()).size(), 4) << "a new id per try";
        // The message's own reqId stays the same over all tries, so it must not serve as the
        // envelope id.
        EXPECT_FALSE(requestIds.contains(QStringLiteral("{%1}").arg(msg.reqId)));
        // Each failed try is followed by a pause one second longer than the last. The fourth try
        // succeeds, so no pause follows it.
        EXPECT_EQ(m_timing.pauses, (std::vector<int>{1000, 2000, 3000}));
        // With 100 as the highest id before: if the first tries are lost, the fourth is stored as
        // 101. If the first was kept, it is 101 and the fourth becomes 102, the id the sender gets
        // to know.
        const qint64 copies = afterStore ? 2 : 1;
        EXPECT_EQ(ServerMaxMsgId(kGroup), before + copies);
        EXPECT_EQ(static_cast<qint64>(result.msg.msgId), before + copies) << "the copy whose reply arrived";

        CMsgInfo stored;
        EXPECT_TRUE(m_mgr->GetSessHistoryOneMsgInfoFromLocal(kGroup, result.msg.msgId, stored));
        std::vector<CMsgInfo> unsent;
        // The bounds are wide enough to take in whatever id an unsent row carries, so an empty
        // answer means that no row of this group is left waiting.
        m_mgr->GetUnsendMsgInfoList(kGroup, -1e18, 1e18, unsent);
        EXPECT_TRUE(unsent.empty());
    }
}

TEST_F(SessionDataMgrE2e, ARefusalIsTriedOnceAndMarksTheRowFailed)
{
    const CMsgInfo msg = TextMessage(QStringLiteral("g-nobody-knows"), 1);
    // The server does not know this group and answers 1007, which counts as a refusal: the same
    // request would be refused again, so there is one try and no pause.
    const SendResult result = PostAndWait(*m_mgr, msg);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error.code, 1007);
    EXPECT_EQ(SendsOf(msg), 1);
    EXPECT_TRUE(m_timing.pauses.empty());
    std::vector<CMsgInfo> unsent;
    ASSERT_TRUE(m_mgr->GetUnsendMsgInfoList(msg.sessionId, -1e18, 1e18, unsent));
    ASSERT_EQ(unsent.size(), 1u);
    // State 2 is the failed state. The row stays in the unsent list, where it can be shown, but
    // the automatic resend passes over it.
    EXPECT_EQ(unsent[0].sendState, 2);
    // A failed row waits for the user: a restart does not send it again.
    EXPECT_EQ(m_mgr->ResendUnsentMessages(), 0);
}

// The one window left: the server kept the message, the run ended before its reply was recorded.
// The resend at the next start is a new message to the server, which stores it a second time.
TEST_F(SessionDataMgrE2e, ARunThatEndedBetweenTheServersAnswerAndItsRecordSendsTheMessageAgain)
{
    CSessionInfo group;
    ASSERT_TRUE(m_mgr->GetSessionInfo(kGroup, group));
    const qint64 before = ServerMaxMsgId(kGroup);
    const CMsgInfo msg = TextMessage(kGroup, 1);
    // Saving and sending are called separately here, in place of PostSendMessage. SendMessageW
    // hands the id to its caller and leaves the saved row as it was, which is just the state of a
    // run that ended before recording the reply.
    ASSERT_TRUE(m_mgr->SaveUnsendMsg(msg, 0));
    qint64 timex = 0;
    qint64 msgId = 0;
    ErrInfo error;
    ASSERT_TRUE(m_mgr->SendMessageW(msg, timex, msgId, error));
    m_mgr->Shutdown();
    m_mgr.reset();

    // Same folder, new manager: what it knows about the message can come only from the store.
    m_mgr = OpenMgr(m_dir.path(), m_timing);
    const SendResult resent = ResendOneAndWait(*m_mgr);
    EXPECT_TRUE(resent.ok);
    // Nothing else writes to the group in between, so the second copy gets the very next id. The
    // message thus ends up under the later id here, while the server holds both.
    EXPECT_EQ(static_cast<qint64>(resent.msg.msgId), msgId + 1);
    EXPECT_EQ(ServerMaxMsgId(kGroup), before + 2);
    // The successful resend has cleared the row, so a further restart would add no third copy.
    EXPECT_EQ(m_mgr->ResendUnsentMessages(), 0);
}

TEST_F(SessionDataMgrE2e, AChildKilledBetweenSaveAndSendLeavesAMessageSentOnceAtRestart)
{
    const qint64 before = ServerMaxMsgId(kGroup);
    const CMsgInfo msg = TextMessage(kGroup, 1);
    QProcess child;
    // The test program starts itself again. The first argument sends main into SaveThenHang, and
    // the other two give it this test's folder and the reqId, from which the same content can be
    // built on both sides.
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--save-then-hang"), m_dir.path(), msg.reqId});
    child.start();
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray out;
    // Output can arrive in pieces that split the word, so it is collected until the word is
    // complete. The wait ends early if the child exits or stays silent for twenty seconds, and the
    // assertion below then shows its error output.
    while (!out.contains("saved") && child.waitForReadyRead(20000)) {
        out += child.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("saved")) << child.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    // The store may be reopened only once the child is really gone. SIGKILL cannot be caught, so
    // the child closes nothing and runs no destructor, as in a crash.
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(SendsOf(msg), 0);

    // The manager from SetUp was open before the child wrote its row. Replacing it makes the
    // resend start from the store as a fresh run would find it.
    m_mgr->Shutdown();
    m_mgr.reset();
    m_mgr = OpenMgr(m_dir.path(), m_timing);
    EXPECT_TRUE(ResendOneAndWait(*m_mgr).ok);
    // One request and one new id on the server: since the child never sent, there is no earlier
    // copy and nothing is doubled.
    EXPECT_EQ(SendsOf(msg), 1);
    EXPECT_EQ(ServerMaxMsgId(kGroup), before + 1);
    EXPECT_EQ(m_mgr->ResendUnsentMessages(), 0);
}

TEST_F(SessionDataMgrE2e, AHistoryPageIsCompletedFromTheServerOnce)
{
    const QString listPath = QStringLiteral("/v3/api/zrmsg/client.message.list");
    // The fake enterprise numbers messages from 2^32 on: the fixture's first one.
    const double first = static_cast<double>((qint64(1) << 32) + 1);
    // Both ends of the range are the same id, so the page is one message, and the last field is
    // the floor, here zero. Ids are doubles, which hold whole numbers exactly up to 2^53, far
    // above these.
    SessMsgReq req{QStringLiteral("g-sales"), first, first, 0, 0.0};
    std::vector<CMsgInfo> msgs;
    ASSERT_TRUE(m_mgr->GetSessHistoryMsgInfoList(req, msgs));
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].msgId, first);
    EXPECT_EQ(g_server->Requests(listPath).size(), 1);

    msgs.clear();
    ASSERT_TRUE(m_mgr->GetSessHistoryMsgInfoList(req, msgs));
    EXPECT_EQ(msgs.size(), 1u);
    EXPECT_EQ(g_server->Requests(listPath).size(), 1); // complete now: no request

    // Ids at or below the floor are never asked for.
    SessMsgReq floored{kGroup, 1, 3, 0, 3.0};
    msgs.clear();
    // The range 1 to 3 lies wholly at or below the floor of 3, so no id is left to ask for. What
    // the call returns does not matter here, only that the request count stays at one.
    m_mgr->GetSessHistoryMsgInfoList(floored, msgs);
    EXPECT_EQ(g_server->Requests(listPath).size(), 1);
}

TEST_F(SessionDataMgrE2e, SessionsMissingLocallyAreFetchedGroupsIncluded)
{
    QVector<CSessionInfo> sessions;
    // The call is meant for a worker thread, so it runs on one. The list is filled there and read
    // here only after get() has returned, so the two threads never touch it together.
    auto answer = std::async(std::launch::async, [&] {
        return m_mgr->GetSessionInfoListOnSubThread({QStringLiteral("g-sales"), QStringLiteral("55-56")}, sessions);
    });
    ASSERT_TRUE(answer.get());
    QStringList ids;
    for (const CSessionInfo& s : sessions) {
        ids << s.sessionId;
    }
    // The answer promises no order, so the ids are sorted before the comparison.
    ids.sort();
    EXPECT_EQ(ids, (QStringList{QStringLiteral("55-56"), QStringLiteral("g-sales")}));
    CSessionInfo stored;
    // The fetched group was also written to the local store, so the next lookup needs no server.
    EXPECT_TRUE(m_mgr->GetSessionInfoFromLocal(QStringLiteral("g-sales"), stored));
}

TEST_F(SessionDataMgrE2e, ReadPositionsReachTheServerOncePerCycleAndStopWithTheManager)
{
    const QString readPath = QStringLiteral("/v3/api/zrmsg/client.message.set.has.read");
    CSessionInfo group;
    ASSERT_TRUE(m_mgr->GetSessionInfo(kGroup, group));
    const qint64 base = group.lastReadMsgId;
    EXPECT_TRUE(m_mgr->UpdateLastReadMsgId(kGroup, base + 1, 10));
    // Three updates of one session in a row, at +1, +3 and +2. The highest wins wherever it comes,
    // so +3 is both what the store holds and what waits for the server.
    EXPECT_TRUE(m_mgr->UpdateLastReadMsgId(kGroup, base + 3, 12));
    EXPECT_TRUE(m_mgr->UpdateLastReadMsgId(kGroup, base + 2, 11)); // below the stored one: no change
    CSessionInfo stored;
    ASSERT_TRUE(m_mgr->GetSessionInfoFromLocal(kGroup, stored));
    EXPECT_EQ(stored.lastReadMsgId, base + 3);

    // The updates only queue a position, and the flush sends it. Three updates therefore cost one
    // request, which carries the highest id.
    m_mgr->FlushReadPositions();
    const QJsonArray sent = g_server->Requests(readPath);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].toObject().value("body").toString().contains(QString::number(base + 3)));

    // The cycle: Init scheduled the first tick; after Shutdown a tick neither flushes nor reschedules.
    ASSERT_EQ(m_timing.delayed.size(), 1u);
    m_mgr->Shutdown();
    // A copy, because a tick that reschedules would append to the very vector the closure sits in
    // and could move it while it runs.
    auto tick = m_timing.delayed.back();
    tick();
    EXPECT_EQ(m_timing.delayed.size(), 1u);
}

TEST_F(SessionDataMgrE2e, ARefusedReadPositionIsSentAgainAtTheNextFlush)
{
    const QString readPath = QStringLiteral("/v3/api/zrmsg/client.message.set.has.read");
    CSessionInfo group;
    ASSERT_TRUE(m_mgr->GetSessionInfo(kGroup, group));
    const qint64 read = ServerMaxMsgId(kGroup);
    // The new position has to lie above the stored one. Otherwise the update would change nothing
    // and there would be nothing to flush.
    ASSERT_GT(read, group.lastReadMsgId);
    ASSERT_TRUE(m_mgr->UpdateLastReadMsgId(kGroup, read, 10));

    // Only the read path is made to fail, so the other calls of this test still get real answers.
    g_server->Control("/control/config", QStringLiteral(R"({"path_replies":{"%1":{"status":9}}})").arg(readPath)
                                             .toStdString());
    m_mgr->FlushReadPositions();
    ASSERT_EQ(g_server->Requests(readPath).size(), 1);
    g_server->Control("/control/config", R"({"path_replies":{}})");
    // No new update was made in between: the request can come only from the refused position
    // having been put back in the queue.
    m_mgr->FlushReadPositions();
    const QJsonArray sent = g_server->Requests(readPath);
    ASSERT_EQ(sent.size(), 2) << "the refused position goes again";
    EXPECT_TRUE(sent[1].toObject().value("body").toString().contains(QString::number(read)));
    CServiceError error;
    CSessionInfo onServer;
    // Read from the server itself, since the local store already held the position before any
    // request succeeded.
    ASSERT_TRUE(CSessionService().GetSessInfo(kGroup, onServer, error));
    EXPECT_EQ(onServer.lastReadMsgId, read);
    m_mgr->FlushReadPositions();
    EXPECT_EQ(g_server->Requests(readPath).size(), 2) << "an accepted position is not sent again";
}

TEST_F(SessionDataMgrE2e, OnlyUnconfirmedStoredReceiptsGoToTheServerAndBothKindsTurnReadHere)
{
    const QString msetPath = QStringLiteral("/v3/api/zrmsg/receipt.mset");
    const qint64 newest = ServerMaxMsgId(kGroup);
    CMsgInfo confirmed = TextMessage(kGroup, 1);
    // Well above the newest id on the server, so the two rows cannot collide with real messages of
    // the group. They are saved locally only.
    confirmed.msgId = static_cast<double>(newest + 100);
    confirmed.sender = 56;
    // The trailing plus marks a receipt the server has confirmed: "55+" is settled, while the
    // plain "55" below still waits. The sender is 56, so alice is the one who reads.
    confirmed.receipt = QStringLiteral("%1+").arg(kAlice);
    CMsgInfo waiting = TextMessage(kGroup, 1);
    waiting.msgId = static_cast<double>(newest + 101);
    waiting.sender = 56;
    waiting.receipt = QString::number(kAlice);
    ASSERT_TRUE(m_mgr->SaveHistoryMsgInfoList(confirmed));
    ASSERT_TRUE(m_mgr->SaveHistoryMsgInfoList(waiting));

    EXPECT_TRUE(m_mgr->SetSessReceiptMsgsHasRead(kGroup, {newest + 100, newest + 101}));
    const QJsonArray sent = g_server->Requests(msetPath);
    ASSERT_EQ(sent.size(), 1);
    const QString body = sent[0].toObject().value("body").toString();
    EXPECT_TRUE(body.contains(QString::number(newest + 101)));
    EXPECT_FALSE(body.contains(QString::number(newest + 100))) << "a confirmed receipt is not sent again";
    // The confirmed receipt is left out of the request but is still marked as read locally, so
    // both rows have to show alice as a reader.
    for (const CMsgInfo& msg : {confirmed, waiting}) {
        CMsgInfo stored;
        ASSERT_TRUE(m_mgr->GetSessHistoryOneMsgInfoFromLocal(kGroup, msg.msgId, stored));
        EXPECT_TRUE(stored.receiptMap.value(kAlice)) << static_cast<qint64>(msg.msgId);
    }
}

} // namespace

// The child of the kill test: saves one unsent message through the send road, says so, and waits
// to be killed before any try can end.
static int SaveThenHang(const QString& root, const QString& reqId)
{
    // The child branch of main returns before the usual start-up, so the plugin path has to be
    // registered here, before the store is opened.
    velmo::sqlcipher::RegisterPluginPath();
    ClientUtils::SetAppContext(std::make_shared<UserFolder>(root));
    FakeTiming timing;
    auto mgr = std::make_shared<CSessionDataMgr>();
    if (!mgr->Init(kAlice, root + QStringLiteral("/db"), kPassword, timing.Make())) {
        return 2;
    }
    // The child is not signed in to any server, so the group is written to the store by hand
    // instead of being fetched.
    CSessionInfo group;
    group.sessionId = kGroup;
    group.type = 1;
    group.isGroup = true;
    mgr->SaveSessionList(group);
    CMsgInfo msg = TextMessage(kGroup, 1);
    msg.reqId = reqId;
    // TextMessage built the content from a random id of its own. It is rebuilt from the id the
    // parent passed, or the parent's search by content would never match this message.
    msg.content = QStringLiteral("{\"text\":\"%1\"}").arg(reqId);
    // Saved, but the send is held: the process is killed in between.
    if (!mgr->SaveUnsendMsg(msg, 0)) {
        return 3;
    }
    // The endl matters: output to a pipe is buffered, and without the flush the parent would wait
    // for a word that never leaves this process.
    std::cout << "saved" << std::endl;
    // pause() returns after a handled signal, so it is called again and again until the kill.
    for (;;) {
        ::pause();
    }
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Tested before any test set-up, so the child neither starts a server nor runs the tests.
    if (argc == 4 && QByteArray(argv[1]) == "--save-then-hang") {
        return SaveThenHang(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    velmo::sqlcipher::RegisterPluginPath();
    velmo::net_test::RunTestsSignedIn(&argc, argv, &g_server, &g_startFailure);
}
