/*
 * Checks the session service against canned replies: a test sets the answer for an address, calls
 * the service, then compares the output values and the body that was posted. Each test gets its
 * own server, service, error and log capture, so nothing carries over. Codes come from three
 * places: the server's own numbers, client codes such as -2 for a failed transfer and -5 for a
 * missing result, and the negative numbers of the session status table.
 */
#include "canned_api.h"
#include "session_service.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using velmo::net_test::CannedServer;
using velmo::net_test::LogCapture;

const std::string kSend = "/v3/api/zrmsg/client.message.send";
const std::string kList = "/v3/api/zrmsg/client.message.list";

// The error object serves all calls of a test, so tests clear it before a call where an old code
// could hide the new one.
class SessionServiceTest : public ::testing::Test {
protected:
    void SetUp() override { m_log = LogCapture::Install(); }

    // Reads the "req" member of the last body posted to an address, or an empty object if there is
    // none. Some addresses take their fields at the top level; tests look at those through
    // LastRequest directly.
    QJsonObject Req(const std::string& uri) const { return server.api->LastRequest(uri).value("req").toObject(); }

    CannedServer server;
    CSessionService service;
    CServiceError error;
    std::shared_ptr<LogCapture> m_log;
};

TEST_F(SessionServiceTest, SendsCarryOnlyTheKeysTheMessageAsksForAndANewRequestIdEachTime)
{
    // The plain message leaves notifySelf and receiptMap at their defaults, so their keys must be
    // absent from the request. The full one differs only in these two.
    CMsgInfo plain;
    plain.sessionId = "g-1";
    plain.content = "{\"text\":\"hi\"}";
    plain.reqId = "{11111111-2222-4333-8444-555555555555}";
    CMsgInfo full = plain;
    full.notifySelf = true;
    full.receiptMap = {{5001, true}, {5002, false}};
    // The message id comes as text here and as a number in the next reply; both forms have to be
    // read.
    server.api->Reply(kSend, R"({"status":{"code":0},"result":{"timex":1700000000123,"msgId":"12345"}})");
    // This id is 2^53 + 1, the smallest positive whole number a double can't hold. Reading it
    // through a double would give 9007199254740992 and fail the last check of this test.
    server.api->Reply("/v3/api/zrrca/msgsend", R"({"status":{"code":0},"result":{"timex":1,"msgId":9007199254740993}})");

    qint64 timex = 0;
    qint64 msgId = 0;
    ASSERT_TRUE(service.SendMsg(plain, timex, msgId, error));
    EXPECT_EQ(msgId, 12345);
    EXPECT_EQ(timex, 1700000000123);
    QJsonObject req = Req(kSend);
    EXPECT_EQ(req.keys(), (QStringList{"content", "deviceId", "sessionId"}));
    // The content travels as Base64, not as nested JSON.
    EXPECT_EQ(req.value("content").toString(), QString::fromLatin1(QByteArray("{\"text\":\"hi\"}").toBase64()));
    const QString firstId = server.api->Posted().back().body.value("header").toObject().value("requestId").toString();
    EXPECT_NE(firstId, plain.reqId) << "the envelope's id is the request's, not the message's";

    // The same message again, as a retry sends it: a request of its own.
    ASSERT_TRUE(service.SendMsg(plain, timex, msgId, error));
    const QString againId = server.api->Posted().back().body.value("header").toObject().value("requestId").toString();
    EXPECT_NE(againId, firstId);
    EXPECT_NE(againId, plain.reqId);

    ASSERT_TRUE(service.SendMsg(full, timex, msgId, error));
    req = Req(kSend);
    EXPECT_EQ(req.value("notifySelf"), QJsonValue(true));
    // JSON object keys are text, so the numeric user ids 5001 and 5002 turn into strings.
    EXPECT_EQ(req.value("receipt").toObject(), (QJsonObject{{"5001", true}, {"5002", false}}));

    ASSERT_TRUE(service.SendRcaMsg(full, timex, msgId, error));
    // The message asks for notifySelf and receipts, yet this kind of send leaves both keys out.
    EXPECT_EQ(server.api->LastRequest("/v3/api/zrrca/msgsend").value("req").toObject().keys(),
              (QStringList{"content", "deviceId", "sessionId"}));
    EXPECT_EQ(msgId, 9007199254740993LL);
}

TEST_F(SessionServiceTest, AFailedSendKeepsTheServersCodeAndANetworkFailureGetsAClientCode)
{
    CMsgInfo msg;
    msg.sessionId = "g-1";
    qint64 timex = 0;
    qint64 msgId = 0;
    // The send check does not map 1007 through the session table: the data manager stops retrying on it.
    server.api->Reply(kSend, R"({"status":{"code":1007,"message":"gone"}})");
    // The session table would turn 1007 into -6 with a fixed text; here both the number and the
    // server's words must come through.
    EXPECT_FALSE(service.SendMsg(msg, timex, msgId, error));
    EXPECT_EQ(error.code, 1007);
    EXPECT_EQ(error.message, "gone");

    error = {};
    // The third argument is a transfer result other than 0, so there is no usable reply. The count
    // of 1 below shows that the service does not retry by itself.
    server.api->Reply("/v3/api/zrmsg/appsession.send", "", 7);
    EXPECT_FALSE(service.SendAppMsg(msg, timex, msgId, error));
    EXPECT_EQ(server.api->Count("/v3/api/zrmsg/appsession.send"), 1);
    EXPECT_EQ(error.code, -2);
}

// Replies that a server may send but that do not say the message was stored under an id.
TEST_F(SessionServiceTest, ASendReplyWithoutAPositiveIdOrWithATextCodeIsAFailure)
{
    CMsgInfo msg;
    msg.sessionId = "g-1";
    // The first five replies report status 0 but have no usable id, which gives -5. The last three
    // carry the valid id 7 with a malformed status code and give -3, so the status is judged
    // before the result.
    const struct {
        const char* name;
        const char* body;
        int code;
    } cases[] = {
        {"no msgId", R"({"status":{"code":0},"result":{"timex":5}})", -5},
        {"msgId 0", R"({"status":{"code":0},"result":{"timex":5,"msgId":0}})", -5},
        {"negative msgId", R"({"status":{"code":0},"result":{"timex":5,"msgId":-4}})", -5},
        {"msgId of text", R"({"status":{"code":0},"result":{"timex":5,"msgId":"none"}})", -5},
        {"no result", R"({"status":{"code":0}})", -5},
        {"code as text", R"({"status":{"code":"1007","message":"gone"},"result":{"timex":5,"msgId":7}})", -3},
        {"code as a fraction", R"({"status":{"code":0.5},"result":{"timex":5,"msgId":7}})", -3},
        {"code null", R"({"status":{"code":null},"result":{"timex":5,"msgId":7}})", -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.api->Reply(kSend, c.body);
        error = {};
        qint64 timex = 0;
        qint64 msgId = 0;
        EXPECT_FALSE(service.SendMsg(msg, timex, msgId, error));
        EXPECT_EQ(error.code, c.code);
        // A rejected id such as -4 or 7 must not reach the output, where a caller could take it
        // for a stored message.
        EXPECT_EQ(msgId, 0);
    }
}

// A status code that is not a number fails every kind of check the services use.
TEST_F(SessionServiceTest, ATextStatusCodeIsAMalformedReplyForEveryCheck)
{
    const struct {
        const char* name;
        const char* code;
    } codes[] = {{"text", R"("1007")"}, {"text zero", R"("0")"}, {"fraction", "0.5"}, {"bool", "false"}};
    for (const auto& c : codes) {
        SCOPED_TRACE(c.name);
        // The code is pasted in as raw JSON, so "0" stays a string and 0.5 a number. The result
        // object is present, which leaves the code as the only thing wrong.
        const std::string body = std::string(R"({"status":{"code":)") + c.code + R"(,"message":"x"},"result":{}})";
        server.api->Reply("/v3/api/zrmsg/client.message.revoke", body);
        server.api->Reply("/v3/api/zrmsg/client.message.set.has.read", body);
        server.api->Reply(kList, body);
        error = {};
        // The three calls below go to different addresses, and the error is cleared before each,
        // so every -3 belongs to its own call.
        EXPECT_FALSE(service.RevokeSelfSendMsg("g-1", 5, error));
        EXPECT_EQ(error.code, -3);
        error = {};
        EXPECT_FALSE(service.UpdateLastReadMsg("g-1", 5, 1, error));
        EXPECT_EQ(error.code, -3);
        error = {};
        std::vector<CMsgInfo> msgs;
        // The range 1 to 5 is valid, so the request does go out and the failure comes from the
        // reply.
        EXPECT_FALSE(service.GetMsgInfoList("g-1", 1, 5, msgs, error));
        EXPECT_EQ(error.code, -3);
    }
}

TEST_F(SessionServiceTest, TheSessionStatusTableMapsCodesAndTextsAndFailsOnEverythingButZero)
{
    // The status is what the server sends, the code what the caller gets. For example 1004 becomes
    // -3 with a fixed text, while 1014 keeps its number and the server's words. Both 4 and 1001
    // pass the table of CServiceBase but fail here. A malformed reply also gives -3, so the number
    // alone does not tell the two cases apart.
    const struct {
        int status;
        int code;
        const char* message;
    } cases[] = {
        {0, 0, ""},
        {1002, -1, "Number of members exceeds limit"},
        {1004, -3, "Operator is not a group administrator"},
        {1007, -6, "Chat session does not exist"},
        {1013, -11, "Illegal operation"},
        {1014, 1014, "server text"},
        {1105, 1105, "server text"},
        {4, 4, "server text"},
        {1001, 1001, "server text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        server.api->Reply("/v3/api/zrmsg/client.session.get.info",
                          QString(R"({"status":{"code":%1,"message":"%2"},"sessInfo":{"commSession":{"sessionId":"s"}}})")
                              .arg(c.status)
                              .arg(c.status == 0 ? "" : "server text")
                              .toStdString());
        CSessionInfo session;
        error = {};
        EXPECT_EQ(service.GetSessInfo("s", session, error), c.status == 0);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, QString(c.message));
        // Each reply contains a session, even a refusal, but only a success may fill the output.
        EXPECT_EQ(session.sessionId, c.status == 0 ? "s" : "");
    }
    // A reply without a status fails with a client code, never with 0.
    server.api->Reply("/v3/api/zrmsg/client.session.get.info", "{}");
    CSessionInfo session;
    error = {};
    EXPECT_FALSE(service.GetSessInfo("s", session, error));
    EXPECT_NE(error.code, 0);
}

TEST_F(SessionServiceTest, HistoryRangesNoMessagesAndTruncatedIds)
{
    std::vector<CMsgInfo> msgs;
    // A range that runs backwards is refused before anything is sent, and only the log tells why.
    EXPECT_FALSE(service.GetMsgInfoList("s", 200, 100, msgs, error));
    EXPECT_EQ(server.api->Count(kList), 0);
    EXPECT_TRUE(m_log->Contains("getmsginfolist range error:from:200,to:100"));

    // The code 1002201 counts as success with an empty list, unlike 1007 further down. A range
    // with equal ends is valid.
    server.api->Reply(kList, R"({"status":{"code":1002201,"message":"none"}})");
    EXPECT_TRUE(service.GetMsgInfoList("s", 100, 100, msgs, error));
    EXPECT_TRUE(msgs.empty());
    EXPECT_EQ(Req(kList), (QJsonObject{{"sessionId", "s"}, {"from", 100}, {"to", 100}}));

    server.api->Reply(kList, R"({"status":{"code":1007}})");
    EXPECT_FALSE(service.GetMsgInfoList("s", 1, 2, msgs, error));
    // The history call does use the session table, so 1007 arrives as -6.
    EXPECT_EQ(error.code, -6);

    // Message content also arrives as Base64. One call of arg fills both places marked %1, so the
    // two messages share the same content.
    const QString content = QString::fromLatin1(QByteArray(R"({"msgType":0,"text":"a"})").toBase64());
    server.api->Reply(kList, QString(R"({"status":{"code":0},"msgList":[{"sessionId":"s","msgId":11,"sender":5,"content":"%1"},
        {"sessionId":"s","msgId":12,"sender":6,"content":"%1"}]})").arg(content).toStdString());
    // The range holds doubles, and the request carries them cut to whole numbers: 10.9 becomes 10
    // and 20.2 becomes 20.
    EXPECT_TRUE(service.GetSessMsgList({"s", 10.9, 20.2}, msgs, error));
    EXPECT_EQ(Req(kList).value("from").toInt(), 10);
    EXPECT_EQ(Req(kList).value("to").toInt(), 20);
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[1].msgId, 12.0);
    EXPECT_EQ(msgs[1].sender, 6);
    // Cut to whole numbers, both ends would be 20 and form a valid range. The call still fails, so
    // the ends are compared before they are cut.
    EXPECT_FALSE(service.GetSessMsgList({"s", 20.5, 20.2}, msgs, error));
}

TEST_F(SessionServiceTest, LatestMessagesFailWhenTheRequestFails)
{
    const std::string uri = "/v3/api/zrmsg/client.message.list.lasts";
    std::vector<CMsgInfo> msgs;
    std::vector<QString> absent;
    server.api->Reply(uri, "", 28);
    // A failed transfer must not look like an empty answer, so the call returns false and puts no
    // session in either list.
    EXPECT_FALSE(service.GetSessLastestMsg({"a", "b"}, msgs, absent, error));
    EXPECT_EQ(error.code, -2);
    EXPECT_TRUE(msgs.empty() && absent.empty());

    // The reply splits the sessions asked for: "a" has a latest message, "b" is named as absent
    // and goes to the second list.
    server.api->Reply(uri, R"({"status":{"code":0},"ack":{"msgs":[{"sessionId":"a","msgId":3}],"Absence":["b"]}})");
    EXPECT_TRUE(service.GetSessLastestMsg({"a", "b"}, msgs, absent, error));
    EXPECT_EQ(server.api->LastRequest(uri), (QJsonObject{{"sessions", QJsonArray{"a", "b"}}}));
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(absent, std::vector<QString>{"b"});
}

TEST_F(SessionServiceTest, SmsResultsMergeWithFailuresLast)
{
    const std::string uri = "/v3/api/zrmsg/client.message.send.sms";
    // The number "2" is in both lists. Failures are applied after successes, so it ends as false:
    // a failure wins over a success for the same number.
    server.api->Reply(uri, R"({"status":{"code":0},"result":{"timex":5,"msgId":"77","version":3,"status":{"code":2},
        "success":{"mobiles":["1","2"]},"fail":{"mobiles":["2","3"]}}})");
    CSmsMsgResult result;
    // An entry from before the call; it must survive, because results are merged into the map.
    result.mobileResults.insert("0", true);
    ASSERT_TRUE(service.SendSms({"1"}, "hello", result, error));
    EXPECT_EQ(result.mobileResults, (QMap<QString, bool>{{"0", true}, {"1", true}, {"2", false}, {"3", false}}));
    EXPECT_EQ(result.msgId, 77.0);
    EXPECT_EQ(result.version, 3);
    EXPECT_EQ(result.statusCode, 2);
    // The text goes out as Base64 here too: "hello" becomes "aGVsbG8=".
    EXPECT_EQ(Req(uri), (QJsonObject{{"mobiles", QJsonArray{"1"}}, {"content", "aGVsbG8="}}));

    // An SMS result without an id or lists is still a success, whereas SendMsg fails with -5 when
    // the id is missing.
    server.api->Reply(uri, R"({"status":{"code":0},"result":{}})");
    CSmsMsgResult empty;
    EXPECT_TRUE(service.SendSms({"1"}, "x", empty, error));
    EXPECT_TRUE(empty.mobileResults.isEmpty());
}

TEST_F(SessionServiceTest, SessionRequestsHaveTheirExactShapes)
{
    // No reply is set in this test, so its successful calls rest on the default answer of the
    // canned server. What counts is the exact body, and whether the fields sit under "req" or at
    // the top level.
    CSessionInfo session;
    EXPECT_TRUE(service.CreateSingleSession(42, session, error));
    EXPECT_EQ(server.api->LastRequest("/v3/api/zrmsg/client.session.open.single"),
              (QJsonObject{{"req", QJsonObject{{"member", QJsonArray{42}}}}}));
    EXPECT_TRUE(service.CreateAppSession("app-1", session, error));
    EXPECT_EQ(server.api->LastRequest("/v3/api/zrmsg/appsession.open"), (QJsonObject{{"appId", "app-1"}}));

    session.sessionId = "r-1";
    session.title = "T";
    // The session object was passed to the two calls before, but only its id and title may be
    // sent. With true the update goes to the zrrca address.
    EXPECT_TRUE(service.UpdateSessInfo(session, true, error));
    EXPECT_EQ(Req("/v3/api/zrrca/sessionupdate"), (QJsonObject{{"sessionId", "r-1"}, {"title", "T"}}));

    // Empty lists are left out of this request altogether, while UpdateSessMember sends an empty
    // "add" array.
    EXPECT_TRUE(service.UpdateSessAdmin("g", false, 7, {}, {}, error));
    EXPECT_EQ(Req("/v3/api/zrmsg/session.updateadmin"), (QJsonObject{{"sessionId", "g"}, {"initiator", 7}}));
    // With true and a member in the list the call fails locally: the number of posted requests
    // stays the same.
    const auto before = server.api->Posted().size();
    EXPECT_FALSE(service.UpdateSessAdmin("g", true, 7, {1}, {}, error));
    EXPECT_EQ(server.api->Posted().size(), before);

    // An empty list is not a shortcut; the request is still sent, with an empty array.
    EXPECT_TRUE(service.RemoveSessionList({}, error));
    EXPECT_EQ(server.api->LastRequest("/v3/api/zrmsg/client.session.remove"), (QJsonObject{{"session", QJsonArray{}}}));
    QVector<CSessionInfo> sessions;
    // The 0 is the start and the 100 the count. Both are plain numbers, so a swap would compile
    // and show only in the body.
    EXPECT_TRUE(service.GetHistorySnippetList(sessions, 0, 100, error));
    EXPECT_EQ(Req("/v3/api/zrmsg/client.session.history.snippet"), (QJsonObject{{"count", 100}, {"from", 0}}));
    EXPECT_TRUE(service.ExitSession("g", false, error));
    EXPECT_EQ(server.api->LastRequest("/v3/api/zrmsg/session.exit"), (QJsonObject{{"sessionId", "g"}}));
}

TEST_F(SessionServiceTest, MemberUpdatesReplaceTheMemberSet)
{
    const std::string uri = "/v3/api/zrmsg/client.session.update.member";
    server.api->Reply(uri, R"({"status":{"code":0},"commSession":{"sessionId":"g","activeTime":9,"maxMsgId":4,
        "isGroup":true,"member":[]}})");
    CSessionInfo session;
    // The reply lists no members, so 1 and 2 must both disappear: the server's list replaces the
    // local one and is not merged with it.
    session.members = {1, 2};
    session.firstMsgIdLocal = 3;
    ASSERT_TRUE(service.UpdateSessMember("g", {}, {2}, session, false, error));
    EXPECT_EQ(Req(uri), (QJsonObject{{"sessionId", "g"}, {"add", QJsonArray{}}, {"rem", QJsonArray{2}}}));
    EXPECT_TRUE(session.members.empty());
    // The reply has no such field; the 3 comes from firstMsgIdLocal, set before the call.
    EXPECT_EQ(session.uiFirstMsgId, 3);
    EXPECT_EQ(session.maxMsgId, 4);

    // The table turns 1005 into -4 and puts its own text in place of the server's "owner".
    server.api->Reply(uri, R"({"status":{"code":1005,"message":"owner"}})");
    EXPECT_FALSE(service.UpdateSessMember("g", {}, {1}, session, false, error));
    EXPECT_EQ(error.code, -4);
    EXPECT_EQ(error.message, "Can't remove owner");
}

TEST_F(SessionServiceTest, EventsAnnouncementsAndPushMode)
{
    const std::string events = "/v3/api/zrinfo/event.list";
    // Ids come as text or as numbers, even mixed in one array, as in members with 5 and "6". The
    // second event has no content, so its call fields must keep their defaults.
    server.api->Reply(events, R"({"status":{"code":0},"events":[{"eventType":3,"id":"9001","content":{"voipType":2,
        "action":1,"members":[5,"6"],"msgId":"12"}},{"eventType":1,"id":2}]})");
    QVector<EventInfo> list;
    ASSERT_TRUE(service.GetAllEventInfoList(list, error));
    // There is nothing to ask for, yet the empty "req" object has to be sent.
    EXPECT_EQ(server.api->LastRequest(events), (QJsonObject{{"req", QJsonObject{}}}));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].id, 9001);
    EXPECT_EQ(list[0].voipType, 2);
    EXPECT_EQ(list[0].action, 1);
    EXPECT_EQ(list[0].msgId, 12.0);
    EXPECT_EQ(list[0].members, (std::vector<qint64>{5, 6}));
    EXPECT_EQ(list[1].eventType, 1);
    EXPECT_EQ(list[1].voipType, 0);
    EXPECT_TRUE(list[1].sessionId.isEmpty());

    // Nothing waiting is a success; a reply without the list is unreadable.
    server.api->Reply(events, R"({"status":{"code":0},"events":[]})");
    EXPECT_TRUE(service.GetAllEventInfoList(list, error));
    server.api->Reply(events, R"({"status":{"code":0}})");
    EXPECT_FALSE(service.GetAllEventInfoList(list, error));
    EXPECT_EQ(error.code, -5);

    bool confirmed = false;
    server.api->Reply("/v3/api/zrinfo/session.announce.status.get", R"({"status":{"code":0},"isConfirm":true})");
    EXPECT_TRUE(service.GetAnnouncementCheckStatus("g", 55, confirmed));
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(server.api->LastRequest("/v3/api/zrinfo/session.announce.status.get"),
              (QJsonObject{{"gid", 55}, {"sessionId", "g"}}));
    std::set<qint64> gids;
    // The repeated 3 collapses because the ids are collected in a set.
    server.api->Reply("/v3/api/zrinfo/session.announce.list.get", R"({"status":{"code":0},"gids":[3,3,9]})");
    EXPECT_TRUE(service.GetAnnouncementCheckedList("g", gids));
    EXPECT_EQ(gids, (std::set<qint64>{3, 9}));
    server.api->Reply("/v3/api/zrinfo/session.announce.confirm", R"({"status":{"code":5,"message":"no"}})");
    EXPECT_FALSE(service.SetAnnouncementChecked("g", 55));
    // The announcement calls take no CServiceError, so the server's code and text can be found
    // only in the log. The string is compared exactly as the service writes it.
    EXPECT_TRUE(m_log->Contains("Set Announcement  CheckStatu error code:5error msg:no"));

    std::vector<QString> quiet;
    // An empty list means that no session is muted and is a success; the reply without the list
    // further down gives -5.
    server.api->Reply("/v3/api/zrpush/pushmode/get", R"({"status":{"code":0},"ack":{"ssnList":[]}})");
    EXPECT_TRUE(service.GetSessNoDisturb(quiet, error));
    EXPECT_TRUE(server.api->LastRequest("/v3/api/zrpush/pushmode/get").isEmpty());
    server.api->Reply("/v3/api/zrpush/pushmode/get", R"({"status":{"code":0}})");
    error = {};
    EXPECT_FALSE(service.GetSessNoDisturb(quiet, error));
    EXPECT_EQ(error.code, -5);
}

TEST_F(SessionServiceTest, ReceiptsAndMessageStates)
{
    std::vector<qint64> readers;
    // A message nobody has read gives an empty list and succeeds, while a reply without "read"
    // fails.
    server.api->Reply("/v3/api/zrmsg/receipt.status", R"({"status":{"code":0},"read":[]})");
    EXPECT_TRUE(service.GetReceiptStatus("s", 5, readers));
    server.api->Reply("/v3/api/zrmsg/receipt.status", R"({"status":{"code":0}})");
    EXPECT_FALSE(service.GetReceiptStatus("s", 5, readers));
    EXPECT_EQ(server.api->LastRequest("/v3/api/zrmsg/receipt.status"), (QJsonObject{{"sessionId", "s"}, {"msgId", 5}}));

    // The version is input and output at once. The failed call leaves it at 7, so the next request
    // asks from 7 again; only the good reply moves it to 9.
    qint64 version = 7;
    std::vector<MsgReceiptState> states;
    server.api->Reply("/v3/api/zrmsg/receipt.new", R"({"status":{"code":0}})");
    EXPECT_FALSE(service.GetNewReceiptList(version, states));
    EXPECT_EQ(version, 7);
    // In the second item "read" is a text instead of an array. The item is kept with no readers,
    // and the rest of the list is not affected.
    server.api->Reply("/v3/api/zrmsg/receipt.new", R"({"status":{"code":0},"version":9,"list":[
        {"sessionId":"s","msgId":"4","read":[56,57]},{"sessionId":"t","msgId":5,"read":"x"}]})");
    EXPECT_TRUE(service.GetNewReceiptList(version, states));
    EXPECT_EQ(server.api->LastRequest("/v3/api/zrmsg/receipt.new"), (QJsonObject{{"version", 7}}));
    EXPECT_EQ(version, 9);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].msgId, 4.0);
    EXPECT_EQ(states[0].readers, (std::vector<qint64>{56, 57}));
    EXPECT_TRUE(states[1].readers.empty());

    std::vector<std::pair<double, int32_t>> got;
    server.api->Reply("/v3/api/zrinfo/msg.state.get.multi",
                      R"({"status":{"code":0},"state":[{"msgId":7,"state":4},{"msgId":8,"state":1},{"msgId":9,"state":5}]})");
    EXPECT_TRUE(service.GetMultiMsgState("s", {7, 8, 9}, got, error));
    // State 4 is reported to the caller as 0, while 1 and 5 pass unchanged.
    EXPECT_EQ(got, (std::vector<std::pair<double, int32_t>>{{7, 0}, {8, 1}, {9, 5}}));
    // One state applies to all the ids in the list, and the fields are wrapped in "msgState"
    // rather than "req".
    EXPECT_TRUE(service.SetSessMsgState("s", {7, 8}, 1, error));
    EXPECT_EQ(server.api->LastRequest("/v3/api/zrinfo/msg.state.set"),
              (QJsonObject{{"msgState", QJsonObject{{"msgId", QJsonArray{7, 8}}, {"sessionId", "s"}, {"state", 1}}}}));
    server.api->Reply("/v3/api/zrmsg/receipt.mset", R"({"status":{"code":3,"message":"m"}})");
    EXPECT_FALSE(service.SetSessReceiptMsgsHasRead("s", {7}));
    // This call has no error argument either, so the refusal is visible in its false result and in
    // the log.
    EXPECT_TRUE(m_log->Contains("send msg to server failed,error code:3 error msg:m"));
}

} // namespace
