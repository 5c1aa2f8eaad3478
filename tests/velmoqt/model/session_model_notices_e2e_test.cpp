// The session model's server notices on the real data managers (stores in a temporary folder)
// against the fake enterprise, signed in as alice (gid 55): the server queues events and pushes
// notices through its control path (README, "Server notices and events"), and they arrive over
// the packet channel through the core library.

#include "client_utils/untrusted_json.h"
#include "model_e2e_env.h"
#include "presence_forwarding_callback.h"

#include "data/net/session_service_records.h"
#include "net_test_env.h"
#include "setting_data_mgr.h"
#include "sqlcipher_loader.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using velmo::model_test::FixtureMsgId;
using velmo::model_test::PresenceForwardingCallback;
using velmo::net_test::SignedInEnterprise;

// main passes the addresses of these two to RunTestsSignedIn, and SetUp hands both to
// PrepareManagers, which can skip or fail the test when there is no server to use.
SignedInEnterprise* g_server = nullptr;
std::string g_startFailure;
std::shared_ptr<PresenceForwardingCallback> g_callback;

// User ids the tests pass as "as" when the fake server has to act for another member than alice.
constexpr qint64 kBob = 56;
constexpr qint64 kCarol = 57;
constexpr int kWaitMs = 10000;
const QString kDbPassword = QStringLiteral("model_e2e_key"); // model_e2e_env.h's

// Adds to the signed-in fixture the means to push notices from the server and to plant faults in
// alice's store through a second database connection.
class SessionModelNoticesE2e : public velmo::model_test::SignedInModelTest {
protected:
    void SetUp() override
    {
        PrepareManagers(g_server, g_startFailure);
        // A skip or fatal failure inside PrepareManagers returns from that function only, so SetUp
        // has to look for it before it uses the server.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // Names the packet control port to the server, which pushes its notices over the packet
        // channel. It is done before signing in, so that the route is known by the time a test
        // sends a notice.
        Control("/control/config", {{"packet_control", g_server->PacketControlPort()}});
        AddSettingManager();
        m_context->setting->GetEntComCfgLimitFromNet();
        SignIn();
    }
    void TearDown() override
    {
        if (m_fault.isValid()) {
            m_fault.close();
        }
        // Qt warns that a connection is still in use if it is removed while a QSqlDatabase refers
        // to it, so the member is reset first. In tests that planted no fault the name is unknown
        // and the removal does nothing.
        m_fault = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("planted_fault"));
        SignedInModelTest::TearDown();
    }

    static QJsonObject Control(const char* path, const QJsonObject& body)
    {
        return g_server->Control(path, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
    }
    // A notice of the type to alice's devices, after queueing the events for her.
    static void Notice(int dataType, const QJsonValue& content, const QJsonArray& events = {}, bool base64 = false)
    {
        const QJsonObject reply = Control("/control/enterprise/notice", {{"dataType", dataType}, {"content", content},
                                                                         {"events", events}, {"base64", base64}});
        // One push means that alice's single connection was reached. A failed ASSERT here ends
        // just this helper, and the calling test goes on to its own waits.
        ASSERT_EQ(reply.value("pushed_to").toInt(), 1) << QJsonDocument(reply).toJson().toStdString();
    }
    // Alice's message asking every member of g-engineering for a receipt; its id.
    qint64 SendReceiptMessage()
    {
        CMsgInfo msg;
        msg.reqId = "{notice-receipt}";
        msg.sessionId = "g-engineering";
        msg.sessType = 1;
        msg.sender = kAlice;
        msg.content = R"({"msgType":0,"text":[{"txt":"Please confirm"}]})";
        msg.msgId = -1.0;
        m_context->receiptSwitch = true;
        // 0 means no answer yet, 1 sent and 2 failed, so a failure ends the wait at once. It is
        // atomic because the continuation may run on another thread.
        std::atomic<int> sent{0};
        m_model->SendMsg(msg).then([&](bool ok) { sent = ok ? 1 : 2; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return sent.load() != 0; }, kWaitMs));
        EXPECT_EQ(sent.load(), 1);
        CSessionInfo session;
        EXPECT_TRUE(m_context->session->GetSessionInfoFromLocal("g-engineering", session));
        // The message just sent is the newest of the session, so the session's highest id is taken
        // as its id.
        return session.maxMsgId;
    }
    // A second connection to alice's session.db, for planting store faults.
    QSqlDatabase& FaultConnection()
    {
        // The connection has its own name, which keeps it apart from the managers' connections and
        // lets TearDown remove it.
        m_fault = QSqlDatabase::addDatabase(velmo::sqlcipher::kDriverName, QStringLiteral("planted_fault"));
        m_fault.setDatabaseName(m_dir.path() + QStringLiteral("/db/session.db"));
        m_fault.setPassword(kDbPassword);
        EXPECT_TRUE(m_fault.open()) << m_fault.lastError().text().toStdString();
        return m_fault;
    }
    static void Exec(QSqlDatabase& db, const QString& sql)
    {
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
    }
    // Returns once at least count signals have arrived. A test that needs an exact number has to
    // check the size itself afterwards.
    static bool Wait(QSignalSpy& spy, int count)
    {
        return QTest::qWaitFor([&] { return spy.size() >= count; }, kWaitMs);
    }

    QSqlDatabase m_fault;
};

TEST_F(SessionModelNoticesE2e, AnEventListAppliesRecallsAndGroupRemovalsAndShowsOnlyTheFirstMeetingCall)
{
    // Both sessions are loaded before the events arrive. If g-sales had not been stored, finding
    // it absent at the signal would prove nothing about the removal.
    Load("g-engineering", FixtureMsgId(3));
    Load("g-sales", FixtureMsgId(1));
    QSignalSpy recalls(m_model.get(), &CSessionModel::onGetRevokeEvent);
    QSignalSpy removed(m_model.get(), &CSessionModel::onDestoryGroupSessEvent);
    QSignalSpy calls(m_model.get(), &CSessionModel::onMeetingGetCall);
    std::atomic<int> storedAtSignal{-1};
    // A direct connection runs the lambda inside the emit, so it sees the store as it is at that
    // moment. A queued one would look later and could hide a signal sent too early. The starting
    // value -1 would show that the lambda did not run.
    QObject::connect(m_model.get(), &CSessionModel::onDestoryGroupSessEvent, m_model.get(),
            [this, &storedAtSignal](const QString& sessId) {
                CSessionInfo session;
                storedAtSignal = m_context->session->GetSessionInfoFromLocal(sessId, session) ? 1 : 0;
            },
            Qt::DirectConnection);

    // Bob recalls his welcome (a recall event for every member); the group and two calls follow.
    ASSERT_FALSE(Control("/control/enterprise/act", {{"as", kBob}, {"op", "revoke"}, {"sessionId", "g-engineering"},
                                                      {"msgId", FixtureMsgId(1)}})
                     .contains("error"));
    const QJsonObject first{{"title", "Weekly sync"}, {"content", "Carol is calling"}, {"popSessionId", "g-sales"},
                            {"stayDuration", 30}, {"width", 420}, {"height", 240}};
    // Differs from the first call in every value except popSessionId, so the checks on the tip
    // show which of the two was used.
    const QJsonObject second{{"title", "Later call"}, {"content", "Dave is calling"}, {"popSessionId", "g-sales"},
                             {"stayDuration", 10}, {"width", 1}, {"height", 1}};
    // The notice has no content of its own; the work is in the queued events. Types 13 and 15 both
    // name g-sales, and the checks below expect one removal signal for the pair.
    Notice(4, QString(),
           {QJsonObject{{"eventType", 16}, {"content", first}},
            QJsonObject{{"eventType", 13}, {"content", QJsonObject{{"sessionId", "g-sales"}}}},
            QJsonObject{{"eventType", 15}, {"content", QJsonObject{{"sessionId", "g-sales"}}}},
            QJsonObject{{"eventType", 16}, {"content", second}}});

    // The call tip is emitted after every event of the list was applied.
    ASSERT_TRUE(Wait(calls, 1));
    // Delivers whatever is still queued, so a tip for the second call would be counted by the next
    // check.
    QCoreApplication::processEvents();
    ASSERT_EQ(calls.size(), 1);
    const auto tip = calls[0][0].value<MeetingCallTipInfo>();
    EXPECT_EQ(tip.title, "Weekly sync");
    EXPECT_EQ(tip.content, "Carol is calling");
    EXPECT_EQ(tip.popSessionId, "g-sales");
    EXPECT_EQ(tip.stayDuration, 30);
    EXPECT_EQ(tip.width, 420);
    EXPECT_EQ(tip.height, 240);

    ASSERT_EQ(recalls.size(), 1);
    const auto event = recalls[0][0].value<EventInfo>();
    EXPECT_EQ(event.sessionId, "g-engineering");
    EXPECT_EQ(event.msgId, double(FixtureMsgId(1)));
    EXPECT_FALSE(event.senderName.isEmpty());
    CMsgInfo recalled;
    ASSERT_TRUE(m_context->session->GetSessHistoryOneMsgInfoFromLocal("g-engineering", double(FixtureMsgId(1)), recalled));
    // A recalled message stays in the store under its id and is marked by its changed type.
    EXPECT_EQ(recalled.msgType, kMsgTypeRecall);

    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][0].toString(), "g-sales");
    EXPECT_EQ(storedAtSignal.load(), 0) << "the session left the store before the views heard of it";

    QVector<EventInfo> left;
    ErrInfo error;
    // Asks the server again: an event that had not been marked read there would be returned once
    // more.
    ASSERT_TRUE(m_context->session->GetEventInfoListFromNet(left, error));
    EXPECT_TRUE(left.isEmpty()) << "the applied events were marked read";
}

// Bob's receipt fails to be stored and carol's succeeds. The version may move only with a stored
// receipt, because a version ahead of the store would hide the lost receipt from the next
// catch-up.
TEST_F(SessionModelNoticesE2e, AReceiptNoticeStoresTheReceiptBeforeItsVersionAndAFailedWriteKeepsTheOldVersion)
{
    const qint64 msgId = SendReceiptMessage();
    ASSERT_GT(msgId, 0);
    // The sign-in's receipt catch-up has asked before anyone reads.
    ASSERT_TRUE(QTest::qWaitFor([] { return !g_server->Requests("/v3/api/zrmsg/receipt.new").isEmpty(); }, kWaitMs));
    QSignalSpy receipts(m_model.get(), &CSessionModel::onUpdateReceiptStatus);
    // The refused write gives no signal to the views, so the log line is what tells the test that
    // the notice was handled.
    const auto log = velmo::net_test::LogCapture::Install();
    const auto read = [&](qint64 reader) {
        const QJsonObject reply = Control("/control/enterprise/act", {{"as", reader}, {"op", "read_receipt"},
                                                                      {"sessionId", "g-engineering"},
                                                                      {"msgIds", QJsonArray{msgId}}, {"notify", true}});
        EXPECT_EQ(reply.value("pushed_to").toInt(), 1) << QJsonDocument(reply).toJson().toStdString();
    };

    // The store refuses the receipt: the version must not move past it.
    QSqlDatabase& db = FaultConnection();
    // Aborts updates of the receipt column for this one message. Other rows and columns stay
    // writable, so the failure is limited to the step under test.
    Exec(db, QStringLiteral("CREATE TRIGGER planted_receipt_fault BEFORE UPDATE OF receipt ON t_history_msg "
                            "WHEN OLD.msgId = %1 BEGIN SELECT RAISE(ABORT, 'planted'); END")
                 .arg(msgId));
    read(kBob);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log->Contains("the notified receipt was not saved"); }, kWaitMs));
    EXPECT_EQ(m_context->setting->GetVersion("ReceiptVer"), 0);
    // Delivers queued signals first, otherwise the spy could be empty just because nothing had
    // been dispatched yet.
    QCoreApplication::processEvents();
    EXPECT_TRUE(receipts.isEmpty());

    Exec(db, QStringLiteral("DROP TRIGGER planted_receipt_fault"));
    read(kCarol);
    ASSERT_TRUE(Wait(receipts, 1));
    // The stored version goes from 0 straight to 2, since bob's read made version 1 and that was
    // not kept.
    EXPECT_EQ(m_context->setting->GetVersion("ReceiptVer"), 2) << "carol's read made the second receipt version";
    const auto msgs = receipts[0][0].value<CMsgInfoList>();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].msgId, static_cast<double>(msgId));
    // value() gives false for a reader who is missing from the map as well as for one stored as
    // unread, so the check on bob covers both.
    EXPECT_TRUE(msgs[0].receiptMap.value(kCarol));
    EXPECT_FALSE(msgs[0].receiptMap.value(kBob)) << "bob's receipt waits for the next catch-up";
}

TEST_F(SessionModelNoticesE2e, ConfigurationAndOtherDevicesNoticesReachTheViews)
{
    Load("g-engineering", FixtureMsgId(3));
    QSignalSpy pinned(m_model.get(), &CSessionModel::onGetStickChangedUpdate);
    QSignalSpy mute(m_model.get(), &CSessionModel::onSessMuteStateUpdate);
    QSignalSpy noDisturb(m_model.get(), &CSessionModel::onSetSessNoDisturbDone);
    QSignalSpy unchecked(m_model.get(), &CSessionModel::onShowUncheckedAnnoce);
    QSignalSpy marked(m_model.get(), &CSessionModel::onUpdateSpecialMsgHasReadSucc);

    // Another device of alice's pins the sales group; this one hears of the changed value.
    std::atomic<int> stuck{0};
    // The model sets the pin itself, and the notice that follows plays the part of the other
    // device. Waiting for the result first makes sure the value is in place before the notice
    // announces it.
    m_model->SetStickySession(CSessionModel::kStickyAdd, "g-sales", 1700000500000LL,
                              [&](bool ok) { stuck = ok ? 1 : 2; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return stuck.load() != 0; }, kWaitMs));
    ASSERT_EQ(stuck.load(), 1);
    // The notice carries a key and a version but not the value, so the session and time checked
    // below cannot come from the notice itself.
    Notice(9, QJsonObject{{"key", m_model->StickyKey()}, {"version", 2}});
    ASSERT_TRUE(Wait(pinned, 1));
    const auto sticky = pinned[0][0].value<StickySessInfoList>();
    ASSERT_EQ(sticky.size(), 1u);
    EXPECT_EQ(sticky[0].sessionId, "g-sales");
    EXPECT_EQ(sticky[0].stickTime, 1700000500000LL);

    // Created only now, so anything emitted earlier in the test does not count as the answer to
    // this notice.
    QSignalSpy assistance(m_model.get(), &CSessionModel::onGetRemoteAssistanceOnOff);
    Notice(9, QJsonObject{{"key", "remoteAssistanceDisplay"}, {"version", 1}});
    ASSERT_TRUE(Wait(assistance, 1));
    EXPECT_TRUE(assistance[0][0].toBool()) << "the enterprise shows it (\"1\")";

    // 8589934593 is 2^33 + 1. Cut to 32 bits it would become 1, so the check below shows that the
    // version stays 64 bits wide all the way to the signal.
    Notice(9, QJsonObject{{"key", "mute:g-sales"}, {"version", 8589934593LL}});
    ASSERT_TRUE(Wait(mute, 1));
    EXPECT_EQ(mute[0][0].toString(), "g-sales");
    EXPECT_EQ(mute[0][1].toLongLong(), 8589934593LL);

    // The last argument has the content sent as Base64, so this notice also covers the decoding
    // step that the others do not need.
    Notice(6, QJsonObject{{"sessionId", "g-sales"}, {"on", true}}, {}, true);
    ASSERT_TRUE(Wait(noDisturb, 1));
    EXPECT_EQ(noDisturb[0][0].toString(), "g-sales");
    EXPECT_TRUE(noDisturb[0][1].toBool());

    Notice(21, QJsonObject{{"type", 1}, {"sessionId", "g-sales"}});
    ASSERT_TRUE(Wait(unchecked, 1));
    EXPECT_EQ(unchecked[0][0].toString(), "g-sales");
    EXPECT_FALSE(unchecked[0][1].toBool());

    // The content is a JSON text inside a JSON string, so it has to be parsed a second time. Its
    // two ids must lead to two signals, each with its own request id.
    const QString inner = R"({"sessionid":"g-engineering","msgid":[2,3]})";
    Notice(10, QJsonObject{{"content", inner}});
    ASSERT_TRUE(Wait(marked, 2));
    QSet<qint64> ids;
    QSet<QString> reqIds;
    for (const QList<QVariant>& answer : marked) {
        reqIds.insert(answer[0].toString());
        EXPECT_EQ(answer[1].toString(), "g-engineering");
        ids.insert(answer[2].toLongLong());
    }
    // Compared as sets, because the two answers may come in either order.
    EXPECT_EQ(ids, (QSet<qint64>{2, 3}));
    EXPECT_EQ(reqIds.size(), 2);
    QSet<qint64> setOnServer;
    for (const QJsonValue record : g_server->Requests("/v3/api/zrinfo/msg.state.set")) {
        // Sent bodies repeat "header" (the core's envelope follows ours): a parser that does not leak.
        QJsonObject body = ClientUtils::ParseUntrustedJson(record.toObject().value("body").toString().toUtf8()).object();
        // The fields may sit under "req" or at the top level of the body, so both shapes are
        // brought to one before the ids are read.
        body = body.contains("req") ? body.value("req").toObject() : body;
        for (const QJsonValue id : body.value("msgState").toObject().value("msgId").toArray()) {
            // Going through QVariant accepts an id written as a number or as a string;
            // toInteger-style reading would give 0 for a string.
            setOnServer.insert(id.toVariant().toLongLong());
        }
    }
    EXPECT_EQ(setOnServer, (QSet<qint64>{2, 3}));
}

} // namespace

int main(int argc, char** argv)
{
    // Has to exist before the tests start, because their waits and the queued signals depend on
    // the Qt event loop.
    QCoreApplication app(argc, argv);
    // Done before any store is opened, since Qt looks for the database driver plugin in the
    // registered paths.
    velmo::sqlcipher::RegisterPluginPath();
    // The wrapper is set before RunTestsSignedIn, which signs in and so needs the callback. It
    // puts the forwarding callback around the counting one, and g_callback keeps a shared
    // reference to it.
    velmo::net_test::SetCallbackWrapper([](std::shared_ptr<zr_gen::ApiCallback> counting) {
        g_callback = std::make_shared<PresenceForwardingCallback>(std::move(counting));
        return std::static_pointer_cast<zr_gen::ApiCallback>(g_callback);
    });
    velmo::net_test::RunTestsSignedIn(&argc, argv, &g_server, &g_startFailure);
}
