// The session model's recall, receipts, read notices, history searches, member presence and SMS
// on the real data managers (stores in a temporary folder) against the fake enterprise, signed in
// as alice (gid 55); other members act through the server's control paths.

#include "model_e2e_env.h"

#include "client_utils/app_context.h"
#include "client_utils/user_texts.h"
#include "data/net/session_service_records.h"
#include "setting_data_mgr.h"
#include "sqlcipher_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>

// Lets a test hand one recall event straight to the model, so that it can check the signal and the
// store as soon as the call returns. The handler takes a non-const reference, so a caller needs an
// event object of its own, not a temporary. The model is only referenced and must outlive this
// struct.
struct SessionModelHistoryTestAccess {
    CSessionModel& model;
    void HandleRevokeEvent(EventInfo& event) { model._handleRevokeEvent(event); }
};

namespace {

using velmo::model_test::FixtureMsgId;
using velmo::net_test::SignedInEnterprise;

// main passes the addresses of both to RunTestsSignedIn, and SetUp hands them on to
// PrepareManagers. Script, Act and Write use g_server without a null check, so call them only once
// SetUp has got past its skip check.
SignedInEnterprise* g_server = nullptr;
std::string g_startFailure;

// Pair sessions are named by both gids, the lower one first: alice's 55 and bob's 56 give "55-56".
// Erin's gid 59 appears in the tests as a plain number.
constexpr qint64 kBob = 56;
constexpr qint64 kCarol = 57;
constexpr qint64 kDave = 58;
// Only an upper bound: a wait ends as soon as its condition holds, so the full ten seconds are
// spent only by a failing test.
constexpr int kWaitMs = 10000;

class SessionModelHistoryE2e : public velmo::model_test::SignedInModelTest {
protected:
    void SetUp() override
    {
        PrepareManagers(g_server, g_startFailure);
        // A skip or a fatal failure inside PrepareManagers returns only from that function, so
        // SetUp has to look for it here before it goes on to m_context.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        AddSettingManager();
        m_context->setting->GetEntComCfgLimitFromNet();
        SignIn();
    }

    // Each key is a request path and its value holds the reply, either data or a status with a
    // message. Changing the enterprise limits this way does not reach the client by itself: the
    // tests call GetEntComCfgLimitFromNet again afterwards.
    static void Script(const QJsonObject& replies)
    {
        const QJsonObject config{{"path_replies", replies}};
        g_server->Control("/control/config", QJsonDocument(config).toJson(QJsonDocument::Compact).toStdString());
    }
    // A refused action comes back as an "error" key and not as a test failure, so each caller
    // asserts that the key is absent.
    static QJsonObject Act(const QJsonObject& request)
    {
        return g_server->Control("/control/enterprise/act",
                                 QJsonDocument(request).toJson(QJsonDocument::Compact).toStdString());
    }
    // Adds messages on the server with no push, so the client knows nothing of them until it
    // fetches. The ids come back in the order of the texts. If the server answers without ids the
    // vector is empty, and the callers' at(0) then throws instead of reading past the end.
    static std::vector<qint64> Write(const QString& sid, qint64 sender, const QStringList& texts)
    {
        const QJsonObject request{{"sessionId", sid}, {"sender", sender}, {"texts", QJsonArray::fromStringList(texts)},
                                  {"push", false}};
        const QJsonObject reply = g_server->Control(
            "/control/enterprise/messages", QJsonDocument(request).toJson(QJsonDocument::Compact).toStdString());
        std::vector<qint64> ids;
        for (const QJsonValue& id : reply.value("msgIds").toArray()) {
            ids.push_back(id.toVariant().toLongLong());
        }
        return ids;
    }
    // Reads the local store only, so the message must have been loaded first. A message that is
    // not found records a failure and yields a default CMsgInfo, and the calling test carries on.
    CMsgInfo Stored(const QString& sid, qint64 msgId)
    {
        CMsgInfo msg;
        EXPECT_TRUE(m_context->session->GetSessHistoryOneMsgInfoFromLocal(sid, static_cast<double>(msgId), msg));
        return msg;
    }
    // Creates the folder when needed and returns the full path for StoreFile. The content never
    // matters, only whether the file still exists later. It is flushed and closed when the QFile
    // goes out of scope.
    QString Plant(const QString& folder, const QString& name)
    {
        EXPECT_TRUE(QDir().mkpath(folder));
        QFile file(folder + "/" + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("picture");
        return file.fileName();
    }
    // Ties a file on disk to a message, as if its download had finished. The file id is built from
    // the message id, so two messages never share one. The ASSERT leaves only this helper; the
    // calling test goes on with the failure recorded.
    void StoreFile(const QString& sid, qint64 msgId, const QString& path)
    {
        LocalFileInfo file;
        file.sessionId = sid;
        file.msgId = static_cast<double>(msgId);
        file.fileId = QStringLiteral("file-%1").arg(msgId);
        file.filePath = path;
        file.fileName = QFileInfo(path).fileName();
        file.fileState = 0;
        file.hasDown = true;
        ASSERT_TRUE(m_context->session->UpdateLocalFileInfo(file));
    }
    // Alice's waiting recall events of one message.
    QVector<EventInfo> RecallEvents(qint64 msgId)
    {
        QVector<EventInfo> events;
        ErrInfo error;
        EXPECT_TRUE(m_context->session->GetEventInfoListFromNet(events, error));
        QVector<EventInfo> recalls;
        for (const EventInfo& event : events) {
            // Waiting events of other types, and recalls of other messages, are dropped, so that a
            // test can ask for exactly one event.
            if (event.eventType == 11 && event.msgId == msgId) {
                recalls.push_back(event);
            }
        }
        return recalls;
    }
    // Runs the event loop while it waits, which is what lets queued signals reach the spy. It is
    // satisfied by count or more signals, so a test that forbids an extra one has to check the
    // exact size itself.
    static bool Wait(QSignalSpy& spy, int count)
    {
        return QTest::qWaitFor([&] { return spy.size() >= count; }, kWaitMs);
    }
    // Builds the expected name with the same formatter and the same enterprise limits as the
    // client, so the expectations follow the enterprise's naming rule instead of fixing one form
    // of it.
    QString ShowName(const QString& account, const QString& name) const
    {
        return ClientUtils::FormatUserName(m_context->setting->GetEntComCfgLimit(true), account, name);
    }
};

// Three recalls in turn: one the server accepts, one it refuses with its own text, and one refused
// for its age. The spies live through the whole test, so their indexes add up: the second refusal
// is refused[1].
TEST_F(SessionModelHistoryE2e, OwnRecallsSucceedOrExplainTheRefusal)
{
    Load("g-engineering", FixtureMsgId(3));
    QSignalSpy recalled(m_model.get(), &CSessionModel::onRevokeMsgSucc);
    QSignalSpy refused(m_model.get(), &CSessionModel::onRevokeMsgFail);

    RevokeMsgShowInfo info;
    info.content = R"({"msgType":3,"name":"plan.txt"})";
    info.isSelf = true;
    m_model->RevokeSessionMsg("g-engineering", FixtureMsgId(2), info);
    ASSERT_TRUE(Wait(recalled, 1));
    EXPECT_EQ(recalled[0][0].toString(), "g-engineering");
    EXPECT_EQ(recalled[0][1].toLongLong(), FixtureMsgId(2));
    EXPECT_EQ(recalled[0][2].value<RevokeMsgShowInfo>().content, info.content) << "the record as passed";
    // Read right after the signal, so the store must already hold the recalled type by the time a
    // window hears of the success.
    EXPECT_EQ(Stored("g-engineering", FixtureMsgId(2)).msgType, kMsgTypeRecall);

    // Carol's message in carol's group: the server refuses with its own text.
    Load("g-sales", FixtureMsgId(1));
    m_model->RevokeSessionMsg("g-sales", FixtureMsgId(1), {});
    ASSERT_TRUE(Wait(refused, 1));
    EXPECT_EQ(refused[0][1].toString(), "not your message");
    // A refused recall must leave the local message as it was, still type 0.
    EXPECT_EQ(Stored("g-sales", FixtureMsgId(1)).msgType, 0);

    // Past the enterprise's limit of two hours.
    Script({{"/v3/api/zrinfo/ent.common.cfg.get",
             QJsonObject{{"members", QJsonObject{{"cfg", QJsonObject{{"revokeMsgTime",
                 QJsonObject{{"onoff", 1}, {"value", 7200}, {"tip", ""}}}}}}}}},
            {"/v3/api/zrmsg/client.message.revoke", QJsonObject{{"status", 1015}, {"message", "too late"}}}});
    // Brings the scripted limit into the client. The tip is worked out from it: 7200 seconds /
    // 3600 = 2 hours. For status 1015 this text takes the place of the server's "too late",
    // whereas the refusal above showed the server's words.
    m_context->setting->GetEntComCfgLimitFromNet();
    const qint64 mine = Write("55-56", kAlice, {"see you"}).at(0);
    Load("55-56", mine);
    m_model->RevokeSessionMsg("55-56", mine, {});
    ASSERT_TRUE(Wait(refused, 2));
    EXPECT_EQ(refused[1][1].toString(), "Failed to recall, message has been sent over 2 hours");
    EXPECT_EQ(Stored("55-56", mine).msgType, 0);
    EXPECT_TRUE(recalled.size() == 1);
}

// 13 MiB of text grow by a third in base64, to about 17.3 MiB, so this message cannot arrive even
// when it is asked for alone. The range request must still deliver everything around it.
TEST_F(SessionModelHistoryE2e, AMessageOverTheReplyCapShowsAsAPlaceholderAndKeepsItsNeighbours)
{
    // Alone, the middle message makes a reply over the 16 MiB cap (base64 of its JSON).
    const std::vector<qint64> ids =
        Write("g-engineering", kBob, {"before the huge one", QString(13 * 1024 * 1024, QLatin1Char('x')), "after it"});
    ASSERT_EQ(ids.size(), 3u);
    SessMsgReq req;
    req.sessionId = "g-engineering";
    // The range starts at a fixture message and ends at the last new one, so the oversized message
    // lies inside it with deliverable messages on both sides.
    req.from = static_cast<double>(FixtureMsgId(1));
    req.to = static_cast<double>(ids[2]);
    std::vector<CMsgInfo> msgs;
    ASSERT_TRUE(m_context->session->GetSessHistoryMsgInfoList(req, msgs));
    // Looking up a missing id with [] would add an empty message. That is why the oversized
    // message's count is asserted before its fields are read; for its two neighbours a missing
    // entry shows up as a wrong text.
    std::map<qint64, CMsgInfo> byId;
    for (const CMsgInfo& msg : msgs) {
        byId[static_cast<qint64>(msg.msgId)] = msg;
    }
    EXPECT_EQ(byId.count(FixtureMsgId(1)), 1u) << "earlier messages come with the page";
    EXPECT_EQ(byId[ids[0]].ContentString(), "before the huge one");
    EXPECT_EQ(byId[ids[2]].ContentString(), "after it");
    ASSERT_EQ(byId.count(ids[1]), 1u);
    // The error mark is what tells a placeholder from a real message that happens to have the same
    // text.
    EXPECT_EQ(byId[ids[1]].contentError, ContentError::TooLarge);
    EXPECT_EQ(byId[ids[1]].ContentString(), "[This message is too large to show]");
    EXPECT_EQ(byId[ids[1]].sendTime, byId[ids[0]].sendTime) << "dated by its neighbour";
    // The placeholder has to stand at its own id between its neighbours, not be appended after the
    // messages that did arrive.
    EXPECT_TRUE(std::is_sorted(msgs.begin(), msgs.end(),
                               [](const CMsgInfo& a, const CMsgInfo& b) { return a.msgId < b.msgId; }));
    CMsgInfo stored;
    EXPECT_FALSE(m_context->session->GetSessHistoryOneMsgInfoFromLocal("g-engineering", static_cast<double>(ids[1]),
                                                                      stored))
        << "the placeholder is never stored, so a later opening asks again";
}

// Three stored files and three outcomes: a received picture in the client's image folder is
// deleted, a received file saved elsewhere stays, and alice's own file stays although it lies in
// the image folder.
TEST_F(SessionModelHistoryE2e, RecallsMadeElsewhereRemoveOnlyFilesOfTheClientsOwnFolders)
{
    Load("g-engineering", FixtureMsgId(3));
    const QString picture = Plant(ClientUtils::GetAppContext()->GetImageDir(), "logo.png");
    StoreFile("g-engineering", FixtureMsgId(3), picture);
    const qint64 bobs = Write("55-56", kBob, {"draft attached"}).at(0);
    const qint64 alices = Write("55-56", kAlice, {"my draft"}).at(0);
    // Loaded after both writes and up to the newer id, so that both messages are in the local
    // store before files are tied to them and their recalls are handled.
    Load("55-56", alices);
    const QString saved = Plant(m_dir.path() + "/Documents", "draft.docx");
    StoreFile("55-56", bobs, saved);
    const QString ownCopy = Plant(ClientUtils::GetAppContext()->GetImageDir(), "mine.png");
    StoreFile("55-56", alices, ownCopy);

    // bob recalls his picture in alice's group; alice manages it.
    ASSERT_FALSE(Act({{"as", kBob}, {"op", "revoke"}, {"sessionId", "g-engineering"}, {"msgId", FixtureMsgId(3)}})
                     .contains("error"));
    // The event comes from the server as the client would fetch it, but the test hands it to the
    // handler itself, which keeps the moment of handling under its control.
    QVector<EventInfo> events = RecallEvents(FixtureMsgId(3));
    ASSERT_EQ(events.size(), 1);
    QSignalSpy seen(m_model.get(), &CSessionModel::onGetRevokeEvent);
    SessionModelHistoryTestAccess access{*m_model};
    access.HandleRevokeEvent(events[0]);
    ASSERT_EQ(seen.size(), 1);
    const auto event = seen[0][0].value<EventInfo>();
    const auto info = seen[0][1].value<RevokeMsgShowInfo>();
    EXPECT_EQ(event.senderName, ShowName("bob", "Bob"));
    EXPECT_FALSE(info.isSelf);
    EXPECT_FALSE(info.managerRevoke);
    EXPECT_TRUE(info.isMyselfAdmin) << "an ordinary recall seen by the group's owner";
    EXPECT_EQ(Stored("g-engineering", FixtureMsgId(3)).msgType, kMsgTypeRecall);
    EXPECT_FALSE(QFile::exists(picture)) << "a received picture goes with the message";
    // The store already holds the recalled type, so the handler must stop there. Without that
    // check a repeated event would announce the recall twice.
    access.HandleRevokeEvent(events[0]);
    EXPECT_EQ(seen.size(), 1) << "a second event for a recalled message changes nothing";

    // bob's file that alice saved outside the client's folders stays; so does her own copy of a
    // message she recalled on another device.
    ASSERT_FALSE(Act({{"as", kBob}, {"op", "revoke"}, {"sessionId", "55-56"}, {"msgId", bobs}}).contains("error"));
    ASSERT_FALSE(Act({{"as", kAlice}, {"op", "revoke"}, {"sessionId", "55-56"}, {"msgId", alices}}).contains("error"));
    events.clear();
    ErrInfo error;
    ASSERT_TRUE(m_context->session->GetEventInfoListFromNet(events, error));
    // Exactly two: the picture's recall handled above must no longer be among the waiting events.
    ASSERT_EQ(events.size(), 2);
    for (EventInfo& recall : events) {
        access.HandleRevokeEvent(recall);
        EXPECT_EQ(Stored("55-56", static_cast<qint64>(recall.msgId)).msgType, kMsgTypeRecall);
    }
    // One signal from the picture and two from this loop. Index 2 is therefore the last event
    // handled, which is alice's own recall.
    ASSERT_EQ(seen.size(), 3);
    EXPECT_TRUE(seen[2][1].value<RevokeMsgShowInfo>().isSelf);
    EXPECT_TRUE(QFile::exists(saved));
    // This file lies in the same folder as the deleted picture, so its place does not protect it;
    // what does is that alice sent the message herself.
    EXPECT_TRUE(QFile::exists(ownCopy));
}

TEST_F(SessionModelHistoryE2e, DeletionTotalViewAndPictureStepsAnswerAsTheWindowsExpect)
{
    Load("g-engineering", FixtureMsgId(3));
    const QString picture = Plant(ClientUtils::GetAppContext()->GetImageDir(), "logo.png");
    StoreFile("g-engineering", FixtureMsgId(3), picture);

    QSignalSpy next(m_model.get(), &CSessionModel::onGetNextImageInOneSessSucc);
    QSignalSpy noNext(m_model.get(), &CSessionModel::onGetNextImageInOneSessFail);
    QSignalSpy previous(m_model.get(), &CSessionModel::onGetPreImageInOneSessSucc);
    // From message 1 the step passes over message 2, which has no picture, and lands on 3. From 3
    // nothing follows, which is answered by the failure signal. The backward step starts at id 4,
    // which no message has yet, so the starting id need not exist.
    m_model->GetNextImageInOneSess("g-engineering", FixtureMsgId(1));
    m_model->GetNextImageInOneSess("g-engineering", FixtureMsgId(3));
    m_model->GetPreImageInOneSess("g-engineering", FixtureMsgId(4));
    ASSERT_TRUE(Wait(next, 1) && Wait(noNext, 1) && Wait(previous, 1));
    EXPECT_EQ(next[0][2].toLongLong(), FixtureMsgId(3));
    EXPECT_EQ(next[0][1].toString(), picture);
    EXPECT_EQ(previous[0][2].toLongLong(), FixtureMsgId(3));

    QSignalSpy total(m_model.get(), &CSessionModel::onMsgInfoListForTotalViewWndSucc);
    m_model->GetSessMsgInfoListForTotalViewWnd("above", "g-engineering", FixtureMsgId(4), FixtureMsgId(9), false, 2);
    m_model->GetSessMsgInfoListForTotalViewWnd("range", "g-engineering", 0, FixtureMsgId(9), false, 7);
    ASSERT_TRUE(Wait(total, 1));
    // The first request must stay silent, and silence cannot be waited for. This pause gives a
    // wrong answer time to arrive before the count is checked.
    QTest::qWait(50);
    ASSERT_EQ(total.size(), 1) << "a range above the newest message answers nothing";
    EXPECT_EQ(total[0][0].toString(), "range");
    CSessionInfo stored;
    ASSERT_TRUE(m_context->session->GetSessionInfoFromLocal("g-engineering", stored));
    const auto shown = total[0][1].value<CMsgInfoList>();
    // The window's start is itself left out: with ids counted one by one, a start at message 1
    // would leave two messages, 2 and 3.
    ASSERT_EQ(shown.size(), static_cast<size_t>(FixtureMsgId(3) - stored.firstMsgIdLocal))
        << "only above the local window's start";
    const auto newest = std::find_if(shown.begin(), shown.end(),
                                     [](const CMsgInfo& m) { return m.msgId == double(FixtureMsgId(3)); });
    ASSERT_NE(newest, shown.end());
    EXPECT_EQ(newest->senderAccount, "bob") << "senders filled";
    // The number passed with the request comes back in the answer. The silent request carried 2,
    // so 7 confirms which of the two was answered.
    EXPECT_EQ(total[0][2].toInt(), 7);

    // The row is rebuilt before the chat window hears of the deletion.
    QObject window;
    // Both slots use the window object as their context, so they run on its thread, the main one.
    // The vector then records the order of arrival and needs no lock.
    std::vector<QString> order;
    QObject::connect(m_model.get(), &CSessionModel::onOneRecentSessUpdateSucc, &window,
                     [&](QString, int32_t kind, RecentSessShowInfo) { order.push_back(QString::number(kind)); });
    QObject::connect(m_model.get(), &CSessionModel::onDeleteMsgSucc, &window,
                     [&](QString, CSessionInfo, std::vector<qreal> ids) {
                         order.push_back("deleted");
                         EXPECT_EQ(ids, (std::vector<qreal>{qreal(FixtureMsgId(1)), qreal(FixtureMsgId(2))}));
                     });
    m_model->DeleteLocalMsgList("g-engineering", {qreal(FixtureMsgId(1)), qreal(FixtureMsgId(2))}, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 2; }, kWaitMs));
    // Kind 20 is the row update. A window that reads the session row when it hears of the deletion
    // relies on finding it already rebuilt.
    EXPECT_EQ(order, (std::vector<QString>{"20", "deleted"}));
    CMsgInfo gone;
    EXPECT_FALSE(m_context->session->GetSessHistoryOneMsgInfoFromLocal("g-engineering", FixtureMsgId(1), gone));
}

TEST_F(SessionModelHistoryE2e, ReceiptsReadByAnotherAccountReachTheDetailsWithoutTheSender)
{
    CMsgInfo msg;
    msg.reqId = "{receipt-1}";
    msg.sessionId = "g-engineering";
    msg.sessType = 1;
    msg.msgType = 0;
    msg.sender = kAlice;
    msg.content = R"({"msgType":0,"text":[{"txt":"Please confirm"}]})";
    // The message has no server id yet. Being the first one added after the group's three fixture
    // messages, it becomes number 4, which the rest of the test relies on.
    msg.msgId = -1.0;
    m_context->receiptSwitch = true; // the model asks every member for a receipt
    // Three states: 0 for pending, 1 for sent, 2 for failed. A failed send therefore ends the wait
    // at once and is reported by the ASSERT below. The value is atomic because the continuation
    // may run on another thread.
    std::atomic<int> sent{0};
    m_model->SendMsg(msg).then([&](bool ok) { sent = ok ? 1 : 2; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent.load() != 0; }, kWaitMs));
    ASSERT_EQ(sent.load(), 1);
    const qint64 id = FixtureMsgId(4);
    ASSERT_FALSE(Act({{"as", kBob}, {"op", "read_receipt"}, {"sessionId", "g-engineering"}, {"msgIds", QJsonArray{id}}})
                     .contains("error"));

    std::atomic<bool> called{false};
    CMsgInfo detail;
    CSessionModel::MemberNameMap names;
    m_model->GetReceiptStatus("g-engineering", id, [&](const CMsgInfo& m, const CSessionModel::MemberNameMap& n) {
        detail = m;
        names = n;
        // Set last, so that the message and the names are complete once the waiting thread sees
        // the flag.
        called = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return called.load(); }, kWaitMs));
    EXPECT_EQ(detail.senderInfo.account, "alice");
    EXPECT_EQ(detail.receiptMap.value(kBob), true);
    EXPECT_EQ(detail.receiptMap.value(kCarol), false);
    ASSERT_EQ(names.size(), 2u) << "the sender is not listed";
    EXPECT_EQ(names.at(kBob).first, ShowName("bob", "Bob"));
    EXPECT_EQ(names.at(kCarol).second, ":/common_res/200_004.png") << "no avatar file: by gender";

    // Dave reads carol's message in the sales group; erin (deleted) is never named.
    ASSERT_FALSE(Act({{"as", kDave}, {"op", "read_receipt"}, {"sessionId", "g-sales"}, {"msgIds", QJsonArray{FixtureMsgId(1)}}})
                     .contains("error"));
    std::vector<qint64> readers;
    ASSERT_TRUE(m_context->session->GetReceiptStatus("g-sales", FixtureMsgId(1), readers));
    // Compared as sets because the order of readers does not matter. This test adds only dave's
    // receipt; alice is expected among the readers without one being sent here.
    EXPECT_EQ(std::set<qint64>(readers.begin(), readers.end()), (std::set<qint64>{kAlice, kDave}));
    bool resolved = false;
    // A gid that cannot be named is left out of the map instead of getting an empty entry. Two
    // gids are asked for and one comes back, so callers must look an id up before using it.
    m_model->GetNameAndImgFromGidList({kDave, 59}).then([&](const CSessionModel::MemberNameMap& map) {
        EXPECT_EQ(map.size(), 1u);
        EXPECT_EQ(map.count(kDave), 1u);
        resolved = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return resolved; }, kWaitMs));
}

TEST_F(SessionModelHistoryE2e, ReadNoticesFromAnotherDeviceMoveTheReadPositionAndAnnounceOnlyTheNewest)
{
    Load("g-engineering", FixtureMsgId(3));
    QSignalSpy rows(m_model.get(), &CSessionModel::onOneRecentSessUpdateSucc);
    // Emits the hub's signal directly, standing in for the notice the server would send when alice
    // reads on another device.
    auto notice = [](qint64 msgId) {
        zr_gen::MsgReadInfo info;
        info.sessionId = "g-engineering";
        info.msgId = static_cast<double>(msgId);
        info.readTime = 1700000300000LL;
        emit CModelHub::Instance()->onMsgHasRead(info);
    };
    // Reads the session afresh from the store at each call, because the model applies a notice
    // some time after the signal is emitted.
    auto lastRead = [&] {
        CSessionInfo session;
        m_context->session->GetSessionInfoFromLocal("g-engineering", session);
        return session;
    };
    notice(FixtureMsgId(2));
    // This notice stops short of the newest message, 3, and must announce no row, so the test can
    // only watch the stored position.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastRead().lastReadMsgId == FixtureMsgId(2); }, kWaitMs));
    notice(FixtureMsgId(3));
    ASSERT_TRUE(Wait(rows, 1));
    EXPECT_EQ(rows[0][1].toInt(), 11);
    EXPECT_EQ(lastRead().lastReadMsgId, FixtureMsgId(3));

    Write("g-engineering", kBob, {"four", "five"}); // not yet fetched by alice
    notice(FixtureMsgId(5)); // beyond the newest known: the highest id moves first
    ASSERT_TRUE(Wait(rows, 2));
    // The read position may not pass the highest known id. Until this notice that id was 3; moving
    // the position to 5 first would have left it above the maximum.
    EXPECT_EQ(lastRead().maxMsgId, FixtureMsgId(5));
    EXPECT_EQ(lastRead().lastReadMsgId, FixtureMsgId(5));
    // Delivers row updates that are still queued before they are counted. The two expected ones
    // belong to the notices for 3 and 5.
    QCoreApplication::processEvents();
    EXPECT_EQ(rows.size(), 2) << "the notice short of the newest announced nothing";

    // Reading on this device: the position only moves forward, and the session is announced.
    Load("g-sales", FixtureMsgId(1));
    QSignalSpy changed(m_model.get(), &CSessionModel::onSessionChanged);
    EXPECT_TRUE(m_model->UpdateLastReadMsgId("g-sales", FixtureMsgId(1), 1700000400000LL));
    ASSERT_TRUE(Wait(changed, 1));
    const auto session = changed[0][0].value<CSessionInfo>();
    EXPECT_EQ(session.sessionId, "g-sales");
    EXPECT_EQ(session.lastReadMsgId, FixtureMsgId(1));
    EXPECT_TRUE(session.lastMsgText.contains("Quarter closed")) << session.lastMsgText.toStdString();
}

TEST_F(SessionModelHistoryE2e, HistorySearchesFindByKeywordAndSender)
{
    // Bob's two texts become messages 4 and 5 and carol's becomes 6, following the group's three
    // fixture messages.
    const std::vector<qint64> ids = Write("g-engineering", kBob, {"lunch at noon", "team lunch moved"});
    Write("g-engineering", kCarol, {"no lunch for me"});
    Load("g-engineering", FixtureMsgId(6));
    QSignalSpy found(m_model.get(), &CSessionModel::onGetSessHistoryMsgInfoListByKeyWordSucc);
    // Collects the ids into a set, so the checks cover which messages were found and not their
    // order.
    auto msgIds = [](const QJsonObject& document) {
        std::set<qint64> set;
        for (const QJsonValue& msg : document.value("msgs").toArray()) {
            set.insert(msg.toObject().value("msgId").toVariant().toLongLong());
        }
        return set;
    };

    EXPECT_TRUE(m_model->GetMsgInfoListByKeyWord("g-engineering", {"lunch"}, 1));
    ASSERT_TRUE(Wait(found, 1));
    QJsonObject document = found[0][0].toJsonObject();
    EXPECT_EQ(document.value("sessionId").toString(), "g-engineering");
    EXPECT_EQ(document.value("keywords").toArray(), QJsonArray{"lunch"});
    EXPECT_EQ(msgIds(document), (std::set<qint64>{ids[0], ids[1], FixtureMsgId(6)}));
    const QJsonObject first = document.value("msgs").toArray().at(0).toObject();
    EXPECT_TRUE(first.value("title").toString().startsWith(first.value("senderName").toString()));

    // The sender arrives as JSON text. The gid selects the messages, while the shown name goes
    // back in "keywords", where the keyword search puts its words.
    m_model->GetMsgInfoListBySender("g-engineering", R"({"showName":"Bob","gid":56})", 1);
    ASSERT_TRUE(Wait(found, 2));
    document = found[1][0].toJsonObject();
    EXPECT_EQ(document.value("keywords").toArray(), QJsonArray{"Bob"});
    EXPECT_TRUE(msgIds(document).count(FixtureMsgId(1)) == 1 && msgIds(document).count(ids[1]) == 1);
    for (const QJsonValue& msg : document.value("msgs").toArray()) {
        EXPECT_EQ(msg.toObject().value("sender").toVariant().toLongLong(), kBob);
        EXPECT_EQ(msg.toObject().value("senderAccount").toString(), "bob");
    }

    m_model->GetMsgInfoListBySenderAndKeyWord("g-engineering", R"({"gid":56,"args":["moved"]})", 1);
    ASSERT_TRUE(Wait(found, 3));
    // Sender and keyword must both match: bob wrote both lunch messages, but only the second
    // contains "moved".
    EXPECT_EQ(msgIds(found[2][0].toJsonObject()), (std::set<qint64>{ids[1]}));
    EXPECT_EQ(found[2][0].toJsonObject().value("keywords").toArray(), QJsonArray{"moved"});

    QSignalSpy global(m_model.get(), &CSessionModel::onGetGlobalSearchSucc);
    m_model->SearchGlobalByKeyWord("lunch", false);
    ASSERT_TRUE(Wait(global, 1));
    const QJsonObject all = QJsonDocument::fromJson(global[0][0].toString().toUtf8()).object();
    EXPECT_EQ(all.value("keyword").toString(), "lunch");
    EXPECT_EQ(all.value("ourGid").toVariant().toLongLong(), kAlice);
    // Global hits are grouped by session: one entry for the group, with its three messages under
    // "lists". The users are keyed by gid written as text, since JSON keys are strings.
    ASSERT_EQ(all.value("msgs").toArray().size(), 1);
    EXPECT_EQ(all.value("msgs").toArray().at(0).toObject().value("lists").toArray().size(), 3);
    EXPECT_TRUE(all.value("users").toObject().contains("56"));
}

TEST_F(SessionModelHistoryE2e, MemberPresenceAnswersAGroupWithItsHeaderAndAPairWithItsStates)
{
    Load("g-engineering", FixtureMsgId(3));
    CSessionInfo group;
    ASSERT_TRUE(m_context->session->GetSessionInfoFromLocal("g-engineering", group));
    QSignalSpy sorted(m_model.get(), &CSessionModel::onGetSessMemberStateSortSucc);
    QSignalSpy single(m_model.get(), &CSessionModel::onGetSingleSessStateSucc);
    m_model->GetSessUserState(group, {});
    ASSERT_TRUE(Wait(sorted, 1));
    EXPECT_EQ(sorted[0][1].value<IMShowInfo>().title, "Engineering");
    // Alice, bob and carol: the signed-in user counts among the members here, unlike in the SMS
    // sessions below.
    EXPECT_EQ(sorted[0][2].value<CUserInfoList>().size(), 3u);

    CSessionInfo pair;
    pair.sessionId = "55-56";
    // Type 0 with two members gets the pair's own signal instead of the sorted member list. The
    // session is built by hand, with just the fields set here.
    pair.type = 0;
    pair.members = {kAlice, kBob};
    m_model->GetSessUserState(pair, {{kBob, 1}});
    ASSERT_TRUE(Wait(single, 1));
    EXPECT_EQ(single[0][0].toString(), "55-56");
}

TEST_F(SessionModelHistoryE2e, SmsWindowsOpenOrSayWhyAndASendListsTheHistory)
{
    QSignalSpy opened(m_model.get(), &CSessionModel::onOpenSMSSucc);
    QSignalSpy refused(m_model.get(), &CSessionModel::onSendSMSArgsError);

    m_model->CreateDeptSessForSMS(2); // Engineering: alice and bob
    ASSERT_TRUE(Wait(opened, 1));
    const auto sms = opened[0][1].value<CSessionInfo>();
    EXPECT_EQ(sms.sessionId, "sms-55");
    EXPECT_EQ(sms.type, 4);
    // Alice is taken out of the recipients, although the user list delivered with the session
    // still holds both people of the department.
    EXPECT_EQ(sms.members, (std::set<qint64>{kBob}));
    EXPECT_EQ(opened[0][2].value<CUserInfoList>().size(), 2u) << "the department's users as placed there";

    // The explicit qint64 picks the overload for one person; further down a QString picks the one
    // for a session id.
    m_model->OpenSendSMS(qint64{59}); // erin has no mobile number
    ASSERT_TRUE(Wait(refused, 1));
    EXPECT_EQ(refused[0][0].toString(), "erin don't have  phone number, you can't send SMS to he");

    Script({{"/v3/api/zrinfo/ent.common.cfg.get",
             QJsonObject{{"members", QJsonObject{{"cfg", QJsonObject{{"creategroup",
                 QJsonObject{{"onoff", 1}, {"value", 2}, {"tip", ""}}}}}}}}}});
    // The value 2 refuses group creation outright and is not a cap of two: the department has just
    // two people and would have passed a cap.
    m_context->setting->GetEntComCfgLimitFromNet();
    m_model->CreateDeptSessForSMS(2);
    ASSERT_TRUE(Wait(refused, 2));
    EXPECT_EQ(refused[1][0].toString(), "No permission to create groups, please contact the administrator.");

    m_model->OpenSendSMS(QString("g-engineering"));
    ASSERT_TRUE(Wait(opened, 2));
    // Opening the SMS window from an existing group still works under that setting, and alice is
    // again left out of the recipients.
    EXPECT_EQ(opened[1][1].value<CSessionInfo>().members, (std::set<qint64>{kBob, kCarol}));

    // Received as the SMS window receives them: queued on the main thread.
    QObject window;
    std::vector<QString> order;
    QMap<QString, bool> perNumber;
    CMsgInfoList sent;
    // Starts as true so that the later check for false proves that the history slot ran and set
    // it.
    bool shown = true;
    QObject::connect(m_model.get(), &CSessionModel::onSendSMSResult, &window, [&](QMap<QString, bool> result) {
        order.push_back("result");
        perNumber = result;
    });
    QObject::connect(m_model.get(), &CSessionModel::onGetSMSHistoryMsgInfoListSucc, &window,
            [&](CMsgInfoList list, bool isToShow) {
                order.push_back("history");
                sent = list;
                shown = isToShow;
            });
    CMsgInfo text;
    text.sessionId = "sms-55";
    text.sessType = 4;
    text.msgType = kMsgTypeSms;
    text.content = R"({"msgType":7,"text":[{"txt":"Server room closed"}]})";
    m_model->ToSendSMS(text, {"13800000001", "19900000000"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 2; }, kWaitMs));
    EXPECT_EQ(order, (std::vector<QString>{"result", "history"}));
    EXPECT_TRUE(perNumber.value("13800000001"));
    // The default of true makes a missing number fail as well: the refused number has to be in the
    // result with false.
    EXPECT_FALSE(perNumber.value("19900000000", true));
    EXPECT_FALSE(shown);
    // One message is stored for the whole send, not one for each number.
    EXPECT_EQ(sent.size(), 1u);
}

} // namespace

int main(int argc, char** argv)
{
    // The application object has to exist before the tests run, since their waits and queued
    // signals need its event dispatcher. The plugin path is registered before any test can open a
    // store.
    QCoreApplication app(argc, argv);
    velmo::sqlcipher::RegisterPluginPath();
    velmo::net_test::RunTestsSignedIn(&argc, argv, &g_server, &g_startFailure);
}
