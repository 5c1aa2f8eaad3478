// Two signed-in accounts against the fake enterprise: alice in this process, bob in a second run
// of this program ("--peer"), since the core library's facade is one per process.
#include "session_service.h"
#include "leak_check_exit.h"
#include "signed_in_enterprise.h"

#include "data/msg_info.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <string>

namespace {

using velmo::net_test::SignedInEnterprise;

// Null in the peer process and after a failed start. Otherwise it points at a local of
// RunTestsSignedIn, which stays alive until the process ends.
SignedInEnterprise* g_server = nullptr;
std::string g_startFailure;

const char kSession[] = "g-engineering";
const char kSendPath[] = "/v3/api/zrmsg/client.message.send";
// The gid in bob's user record in StartBob, also the owner of kBobToken in SetUp and a key in
// TextMessage's receipt map. The four have to agree for bob's reads to show up as his.
constexpr qint64 kBob = 56;
// The fake enterprise numbers messages from 2^32 on: the fixture's first message.
constexpr qint64 kFirstMsgId = (qint64(1) << 32) + 1;
// Told to both servers: the packet side hands it out at bob's login, the HTTPS side maps it to gid
// 56.
const char kBobToken[] = "bob-http-token";

// bob's side: signs in, then answers "list SESSION FROM TO" and "read SESSION MSGID..." (the last
// id marks the session read, every id gets its receipt) with one JSON line each, until the input
// ends.
[[noreturn]] void PeerMain(const QStringList& address)
{
    // Join has to succeed before a CSessionService is used, since it installs the service context
    // that the service works through.
    SignedInEnterprise bob;
    std::string why;
    if (!bob.Join(address, "bob", "secret-2", kBob, why)) {
        // Plain printf, because bob.Print goes through the callback that is made during sign-in,
        // and Join can fail before that, on an address without three parts.
        std::printf("%s\n", QJsonDocument(QJsonObject{{"ready", false}, {"why", QString::fromStdString(why)}})
                                .toJson(QJsonDocument::Compact)
                                .constData());
        // _Exit need not flush stdio, so without this the reason could be lost on its way to the
        // first process.
        std::fflush(stdout);
        std::_Exit(3);
    }
    // Event lines of the sign-in can already be out by now. Peer::Start therefore looks for the
    // line that has "ready", not for the first one.
    bob.Print({{"ready", true}});
    CSessionService sessions;
    std::string line;
    while (std::getline(std::cin, line)) {
        // A blank line gives no words at all; words.value(0) is then an empty string and the line
        // is answered as an unknown command.
        const QStringList words = QString::fromStdString(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        CServiceError error;
        if (words.size() == 4 && words[0] == "list") {
            std::vector<CMsgInfo> msgs;
            const bool ok = sessions.GetMsgInfoList(words[1], words[2].toLongLong(), words[3].toLongLong(), msgs, error);
            QJsonArray listed;
            for (const CMsgInfo& msg : msgs) {
                // JSON numbers are doubles, exact for whole numbers up to 2^53, so ids a little
                // above 2^32 arrive unchanged.
                listed.append(QJsonObject{{"msgId", msg.msgId},
                                          {"sender", msg.sender},
                                          {"text", msg.ContentString()},
                                          {"receipts", msg.receiptMap.size()}});
            }
            bob.Print({{"command", "list"}, {"ok", ok}, {"code", error.code}, {"msgs", listed}});
        } else if (words.size() >= 3 && words[0] == "read") {
            // The set drops repeated ids and their order, which is why the last-read id below is
            // taken from the words and not from here.
            QSet<qint64> ids;
            for (int i = 2; i < words.size(); ++i) {
                ids.insert(words[i].toLongLong());
            }
            // Both calls are made whatever the first returns, and "ok" needs both. The code
            // reported is that of the last-read update, as the receipt call takes no error.
            const bool marked = sessions.UpdateLastReadMsg(words[1], words.last().toLongLong(),
                                                           QDateTime::currentMSecsSinceEpoch(), error);
            const bool receipts = sessions.SetSessReceiptMsgsHasRead(words[1], ids);
            bob.Print({{"command", "read"}, {"ok", marked && receipts}, {"code", error.code}});
        } else {
            bob.Print({{"command", words.value(0)}, {"ok", false}, {"error", "unknown command"}});
        }
    }
    // Reached when standard input closes, which is how ~Peer asks this process to leave.
    velmo::test::ExitAfterLeakCheck(0);
}

// The test's handle on bob's process: commands in, JSON lines out, each awaited with a deadline.
// Test thread.
class Peer final {
public:
    using Match = std::function<bool(const QJsonObject&)>;

    // Closing the input ends PeerMain's loop, so bob normally leaves by himself within the ten
    // seconds. The kill is for a peer that hangs, and the second wait collects it before QProcess
    // is destroyed.
    ~Peer()
    {
        if (m_process.state() == QProcess::NotRunning) {
            return;
        }
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Runs this same program with "--peer" and the three address strings. If it cannot start or
    // ends early, Wait returns an empty object, whose "ready" reads as false, and standard error
    // supplies the reason.
    bool Start(const QStringList& address, std::string& why)
    {
        m_process.start(QCoreApplication::applicationFilePath(), QStringList{"--peer"} + address);
        const QJsonObject ready = Wait([](const QJsonObject& line) { return line.contains("ready"); });
        if (!ready.value("ready").toBool()) {
            why = ready.value("why").toString().toStdString() + " " + m_process.readAllStandardError().toStdString();
            return false;
        }
        return true;
    }

    // The first line not taken yet that matches, or an empty object when none came in time.
    QJsonObject Wait(const Match& match, int timeoutMs = 20000)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            // Takes whole lines only; a half-written one stays in the process's buffer until its
            // end arrives.
            while (m_process.canReadLine()) {
                const QJsonObject line = QJsonDocument::fromJson(m_process.readLine()).object();
                // Output that is not a JSON object parses to an empty one and is dropped here.
                if (!line.isEmpty()) {
                    m_lines.push_back(line);
                }
            }
            for (auto it = m_lines.begin(); it != m_lines.end(); ++it) {
                if (match(*it)) {
                    const QJsonObject found = *it;
                    m_lines.erase(it);
                    return found;
                }
            }
            // Tested after the scan, so a line already received still counts at the deadline, and
            // a peer that has ended is not waited for.
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) {
                return {};
            }
            // Waits in slices of 1 ms to 1 s: with 20000 ms left it waits up to 1000, with 300
            // left up to 300. The lower bound keeps the argument positive, since a negative one
            // would mean no timeout.
            m_process.waitForReadyRead(int(qBound<qint64>(1, deadline.remainingTime(), 1000)));
        }
    }

    // An msgId of 0 accepts the event for any message of kSession. Going through QVariant reads
    // the id whether the line has it as a number or as text.
    QJsonObject Event(const char* event, qint64 msgId = 0)
    {
        return Wait([=](const QJsonObject& line) {
            return line.value("event") == QLatin1String(event) && line.value("sessionId") == QLatin1String(kSession) &&
                   (msgId == 0 || line.value("msgId").toVariant().toLongLong() == msgId);
        });
    }

    // Replies are matched by the command's first word, which PeerMain echoes, and carry no request
    // number. Commands are therefore asked one at a time.
    QJsonObject Ask(const QString& command)
    {
        m_process.write(command.toUtf8() + '\n');
        const QString name = command.section(QLatin1Char(' '), 0, 0);
        return Wait([&](const QJsonObject& line) { return line.value("command") == name; });
    }

private:
    QProcess m_process;
    // Lines read but not yet claimed by a Wait, in order of arrival.
    std::vector<QJsonObject> m_lines;
};

// The content is itself JSON, with the text as a list of parts: "Lunch at noon?" becomes
// {"msgType":0,"text":[{"txt":"Lunch at noon?"}]}. The receipt map names 56 and 57 as unread,
// hence the two receipts bob later lists.
CMsgInfo TextMessage(const QString& reqId, const QString& text)
{
    CMsgInfo msg;
    msg.reqId = reqId;
    msg.sessionId = QString::fromLatin1(kSession);
    msg.sessType = 1;
    msg.msgType = 0;
    msg.content = QString::fromUtf8(
        QJsonDocument(QJsonObject{{"msgType", 0}, {"text", QJsonArray{QJsonObject{{"txt", text}}}}})
            .toJson(QJsonDocument::Compact));
    msg.receiptMap = {{kBob, false}, {57, false}};
    return msg;
}

// The tests share one signed-in alice and one pair of servers, so SetUp puts the servers' state
// back before each test instead of signing in again.
class SessionServicesE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed start still runs the tests; this fatal failure skips the test's body and
        // reports the reason.
        ASSERT_NE(g_server, nullptr) << g_startFailure;
        g_server->Control("/control/config/reset");
        g_server->Control("/control/enterprise/reset");
        g_server->Control("/control/reset");
        // Sent after the resets, so that none of them can undo it.
        const QJsonObject scenario{{"tokens", QJsonObject{{kBobToken, kBob}}},
                                   {"packet_control", g_server->PacketControlPort()}};
        g_server->Control("/control/config", QJsonDocument(scenario).toJson().toStdString());
    }

    // bob signs in with a token of his own; alice keeps hers for any later relogin.
    static void StartBob(Peer& bob)
    {
        const QJsonObject alice{{"account", "alice"}, {"password", "secret-1"}, {"gid", "55"}, {"buin", 10001},
                                {"mobile", "13800000000"}, {"email", "alice@example.com"}, {"chs_name", "Alice"},
                                {"eng_name", "Alice A"}, {"phone", "100"}, {"gender", 2}, {"org_id", 7}};
        const QJsonObject bobUser{{"account", "bob"}, {"password", "secret-2"}, {"gid", "56"}, {"buin", 10001},
                                  {"mobile", "13800000001"}, {"email", "bob@example.com"}, {"chs_name", "Bob"},
                                  {"eng_name", "Bob B"}, {"phone", "101"}, {"gender", 1}, {"org_id", 2}};
        // The token set here is the one handed out at the next sign-in. Bob.Start returns only
        // once bob is signed in, so setting alice's token again afterwards cannot reach him by
        // mistake.
        ASSERT_TRUE(g_server
                        ->Packets({{"op", "login_config"},
                                   {"users", QJsonArray{alice, bobUser}},
                                   {"http_token", kBobToken}})
                        .value("ok")
                        .toBool());
        std::string why;
        ASSERT_TRUE(bob.Start(g_server->Address(), why)) << why;
        ASSERT_TRUE(
            g_server->Packets({{"op", "login_config"}, {"http_token", "test-http-token"}}).value("ok").toBool());
    }

    // Indexes count from the "/control/reset" in SetUp, so [0] is the running test's first send.
    static QJsonArray Sends() { return g_server->Requests(QString::fromLatin1(kSendPath)); }

    CSessionService m_sessions;
};

TEST_F(SessionServicesE2e, OneSendsTheOtherGetsThePushPagesTheHistoryAndReadsBack)
{
    Peer bob;
    StartBob(bob);
    // A failed ASSERT inside StartBob returns from StartBob only, so the test has to stop itself.
    if (HasFatalFailure()) {
        return;
    }
    // The counter runs since sign-in, across tests, so the wait below is for one more than the
    // count before sending.
    const int ownPushes = g_server->EventCount("OnNewMessage");
    qint64 timex = 0;
    qint64 lunch = 0;
    CServiceError error;
    ASSERT_TRUE(m_sessions.SendMsg(TextMessage("{e2e-lunch}", "Lunch at noon?"), timex, lunch, error))
        << error.message.toStdString();
    // The fixture holds 4294967297 to 4294967299, so this message is 4294967300 and the agenda
    // 4294967301.
    EXPECT_EQ(lunch, kFirstMsgId + 3) << "after the fixture's three";
    EXPECT_GT(timex, 0);
    EXPECT_FALSE(bob.Event("OnNewMessage", lunch).isEmpty());
    EXPECT_FALSE(bob.Event("OnSessionChanged").isEmpty());
    // The sender's own device hears of it too; carol is not signed in.
    EXPECT_TRUE(g_server->WaitEvent("OnNewMessage", ownPushes + 1, std::chrono::seconds(20)));
    EXPECT_EQ(Sends()[0].toObject().value("pushed_to").toInt(), 2);

    qint64 agenda = 0;
    ASSERT_TRUE(m_sessions.SendMsg(TextMessage("{e2e-agenda}", "Agenda attached"), timex, agenda, error));
    EXPECT_EQ(agenda, kFirstMsgId + 4);
    EXPECT_FALSE(bob.Event("OnNewMessage", agenda).isEmpty());

    // bob pages back from the newest, two at a time, and past the end.
    std::map<qint64, QJsonObject> seen;
    // Both ends of a range are included. With F the first id, the pages are F+3 to F+4, F+1 to F+2
    // and F-1 to F; the last one reaches below the history and brings a single message.
    for (qint64 to = agenda; to >= kFirstMsgId; to -= 2) {
        const QJsonObject page = bob.Ask(QStringLiteral("list %1 %2 %3").arg(kSession).arg(to - 1).arg(to));
        ASSERT_TRUE(page.value("ok").toBool()) << QJsonDocument(page).toJson().toStdString();
        for (const QJsonValue& msg : page.value("msgs").toArray()) {
            seen[msg.toObject().value("msgId").toVariant().toLongLong()] = msg.toObject();
        }
    }
    EXPECT_EQ(seen.size(), 5U);
    EXPECT_EQ(seen[kFirstMsgId].value("text").toString(), "Welcome to the team");
    EXPECT_EQ(seen[lunch].value("sender").toInt(), 55);
    EXPECT_EQ(seen[lunch].value("text").toString(), "Lunch at noon?");
    EXPECT_EQ(seen[lunch].value("receipts").toInt(), 2);
    // A range with no messages in it is a success with an empty list, not an error.
    const QJsonObject beyond =
        bob.Ask(QStringLiteral("list %1 %2 %3").arg(kSession).arg(agenda + 1).arg(agenda + 4));
    EXPECT_TRUE(beyond.value("ok").toBool());
    EXPECT_TRUE(beyond.value("msgs").toArray().isEmpty());

    // bob reads both: his devices hear of it, alice sees the receipts.
    ASSERT_TRUE(bob.Ask(QStringLiteral("read %1 %2 %3").arg(kSession).arg(lunch).arg(agenda)).value("ok").toBool());
    EXPECT_FALSE(bob.Event("OnMsgHasRead", agenda).isEmpty());
    std::vector<qint64> readers;
    ASSERT_TRUE(m_sessions.GetReceiptStatus(kSession, lunch, readers));
    // Only bob: 57 is in the receipt map too but has read nothing.
    EXPECT_EQ(readers, std::vector<qint64>{kBob});
    // Passed in and updated by the call: 0 brings both receipt changes, and the raised version
    // then brings none. The list is cleared in between so that its emptiness comes from the second
    // call.
    qint64 version = 0;
    std::vector<MsgReceiptState> states;
    ASSERT_TRUE(m_sessions.GetNewReceiptList(version, states));
    EXPECT_GT(version, 0);
    ASSERT_EQ(states.size(), 2U);
    EXPECT_EQ(states[0].sessionId, kSession);
    EXPECT_EQ(states[0].msgId, double(lunch));
    EXPECT_EQ(states[1].msgId, double(agenda));
    EXPECT_EQ(states[1].readers, std::vector<qint64>{kBob});
    states.clear();
    ASSERT_TRUE(m_sessions.GetNewReceiptList(version, states));
    EXPECT_TRUE(states.empty());
}

// A server that sends its status codes as texts: its refusal is no success, and neither is its "0".
TEST_F(SessionServicesE2e, StatusCodesSentAsTextsAreMalformedReplies)
{
    // Stays in force until the null at the end of the test. The checks in between are EXPECTs,
    // which do not return early, so that line is reached.
    g_server->Control("/control/config", R"({"hostile_reply":"text_code"})");
    qint64 timex = 0;
    qint64 msgId = 0;
    CServiceError error;
    CMsgInfo refused = TextMessage("{e2e-text-1}", "Nobody's session");
    refused.sessionId = QStringLiteral("g-nowhere");
    EXPECT_FALSE(m_sessions.SendMsg(refused, timex, msgId, error));
    EXPECT_EQ(error.code, -3) << "1007 as a text";
    // Cleared so that the next -3 comes from the next call and is not left over.
    error = {};
    EXPECT_FALSE(m_sessions.SendMsg(TextMessage("{e2e-text-2}", "Kept all the same"), timex, msgId, error));
    EXPECT_EQ(error.code, -3) << "0 as a text";
    EXPECT_EQ(msgId, 0);
    error = {};
    EXPECT_FALSE(m_sessions.UpdateLastReadMsg(kSession, kFirstMsgId, 1, error));
    EXPECT_EQ(error.code, -3);
    g_server->Control("/control/config", R"({"hostile_reply":null})");
}

// Each post is a request of its own: a new envelope id every time, never the message's. The server
// keeps what it accepts, so posting one message twice stores it twice.
TEST_F(SessionServicesE2e, EachPostOfAMessageHasItsOwnRequestIdAndIsStored)
{
    const CMsgInfo msg = TextMessage("{e2e-retry}", "Sent twice");
    qint64 firstTime = 0;
    qint64 firstId = 0;
    qint64 againTime = 0;
    qint64 againId = 0;
    CServiceError error;
    ASSERT_TRUE(m_sessions.SendMsg(msg, firstTime, firstId, error)) << error.message.toStdString();
    ASSERT_TRUE(m_sessions.SendMsg(msg, againTime, againId, error)) << error.message.toStdString();
    EXPECT_GT(firstId, qint64(1) << 32) << "ids of a real size";
    EXPECT_EQ(againId, firstId + 1);
    const QJsonArray sends = Sends();
    ASSERT_EQ(sends.size(), 2);
    // The request id sits in the first header of the recorded envelope.
    auto requestId = [&sends](int i) {
        return sends[i].toObject().value("envelope").toObject().value("headers").toArray()[0].toObject()
            .value("requestId").toString();
    };
    EXPECT_NE(requestId(0), requestId(1));
    EXPECT_NE(requestId(0), "{e2e-retry}");
    // Compares the two posts with each other, so the test does not depend on how many devices are
    // signed in.
    EXPECT_EQ(sends[1].toObject().value("pushed_to").toInt(), sends[0].toObject().value("pushed_to").toInt());

    std::vector<CMsgInfo> history;
    // From 1 to 2^62 - 1, wide enough to take in the fixture's messages as well. The history comes
    // oldest first, so the two copies are its last two entries.
    ASSERT_TRUE(m_sessions.GetMsgInfoList(kSession, 1, std::numeric_limits<qint64>::max() / 2, history, error));
    ASSERT_GE(history.size(), 2U);
    EXPECT_EQ(history[history.size() - 2].msgId, double(firstId));
    EXPECT_EQ(history.back().msgId, double(againId));
}

} // namespace

int main(int argc, char** argv)
{
    // Needed in both roles: it gives the arguments, and Peer asks it for the program's path.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Decided before GoogleTest is initialised, so the peer never runs tests. The address starts
    // at the third argument, and neither branch returns.
    if (args.size() > 1 && args[1] == "--peer") {
        PeerMain(args.mid(2));
    }
    velmo::net_test::RunTestsSignedIn(&argc, argv, &g_server, &g_startFailure);
}
