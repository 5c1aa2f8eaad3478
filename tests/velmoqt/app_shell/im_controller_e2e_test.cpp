// The chat controller over the real session model signed in as alice (gid 55) against the fake
// enterprise, on a real chat window (offscreen): the first page the server answers, bob's pushed
// messages, the sign-in's clean-up of unsent rows and sensitive words, and the drafts in the store.

#include "controller/im_controller.h"

#include "view/delegate/msg_list_delegate.h"
#include "view/im_wnd.h"
#include "view/input_textedit.h"

#include "client_utils/sensitive_words.h"
#include "client_utils/session_id.h"
#include "model/setting_model.h"
#include "model_e2e_env.h"
#include "presence_forwarding_callback.h"
#include "sqlcipher_loader.h"

#include "../ui/message_box_answer.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using velmo::model_test::FixtureMsgId;
using velmo::net_test::SignedInEnterprise;

// main hands the addresses of these two to RunTestsSignedIn, and SetUp passes them on to
// PrepareManagers. The static helpers below use g_server directly, so call them only once SetUp
// has got past its early return.
SignedInEnterprise* g_server = nullptr;
std::string g_startFailure;
// Made by the wrapper that main registers, and kept here so that each test can point the one
// callback at its own session model.
std::shared_ptr<velmo::model_test::PresenceForwardingCallback> g_pushes;

constexpr qint64 kBob = 56;
// The gids of alice and bob joined by a dash: the id of their one-to-one chat.
const QString kChat = QStringLiteral("55-56");

// Each test gets a fresh window and controller over the signed-in model, while the server and the
// push callback are shared by the whole program. A test writes messages through the server's
// control paths, lets the controller fetch or receive them, and then reads the window's list, the
// store or the server's request log.
class IMControllerE2e : public velmo::model_test::SignedInModelTest {
protected:
    void SetUp() override
    {
        PrepareManagers(g_server, g_startFailure);
        // A skip or fatal failure inside PrepareManagers only leaves that function, so it has to
        // be checked here before the server and the callback are used.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        SignIn();
        g_pushes->SetSessionModel(m_model);
        Config({{"packet_control", g_server->PacketControlPort()}});
        m_wnd.resize(900, 700);
        m_wnd.show();
        m_ctrl = MakeController();
    }
    // GoogleTest runs this even when SetUp returned early, so g_pushes and m_ctrl may still be
    // empty. The sensitive words are set through free functions, not on the controller, and are
    // cleared so that one test's list cannot mask text in the next. The controller goes before the
    // base class tears down, because it was given the model.
    void TearDown() override
    {
        SetSensitiveWordsOnOff(false);
        SetSensitiveWords({});
        if (g_pushes) {
            g_pushes->SetSessionModel(nullptr);
        }
        m_ctrl.reset();
        SignedInModelTest::TearDown();
    }
    // Also called by the draft test to stand for a restart. The hooks capture this fixture, so a
    // controller must not outlive it. Init is checked with EXPECT because a fatal ASSERT cannot be
    // used in a function that returns a value.
    std::shared_ptr<CIMController> MakeController()
    {
        auto ctrl = std::make_shared<CIMController>();
        CIMController::Hooks hooks;
        hooks.imWnd = [this] { return &m_wnd; };
        // The main window stays in the background: the tips keep every unread id.
        hooks.mainWnd = [this]() -> QWidget* { return &m_main; };
        ctrl->SetHooks(hooks);
        CIMController::Models models;
        models.session = m_model;
        models.setting = CSettingModel::GetInstance();
        EXPECT_TRUE(ctrl->Init(models));
        return ctrl;
    }
    static void Config(const QJsonObject& changes)
    {
        g_server->Control("/control/config", QJsonDocument(changes).toJson(QJsonDocument::Compact).toStdString());
    }
    // Has the server add count messages from sender to the chat and returns their ids in the
    // server's order. With push false the client is not told, so the messages show up only when
    // the controller asks for them.
    static std::vector<qint64> Write(const QString& sessId, qint64 sender, int count, bool push)
    {
        const QJsonObject body{{"sessionId", sessId}, {"sender", sender}, {"count", count}, {"push", push}};
        const QJsonObject reply = g_server->Control("/control/enterprise/messages",
                                                    QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
        std::vector<qint64> ids;
        for (const auto& id : reply.value("msgIds").toArray()) {
            // Server ids lie above 2^32, where QJsonValue::toInt would give its default of 0.
            ids.push_back(id.toVariant().toLongLong());
        }
        return ids;
    }
    // Ids of the real messages in list order. Unsent rows have negative ids and dividers have
    // types from kMsgTypeTimeDivider up, so both are left out. A row marked deleted is still
    // counted, since isDelete is not looked at.
    std::vector<qint64> ShownIds() const
    {
        std::vector<qint64> ids;
        for (const CMsgInfo& m : m_wnd.GetMsgListDelegate()->GetMsgInfoList()) {
            if (m.msgId > 0 && m.msgType < kMsgTypeTimeDivider) {
                ids.push_back(static_cast<qint64>(m.msgId));
            }
        }
        return ids;
    }
    // A record of the one-to-one chat with the three positions that decide what is loaded. For
    // example, Chat(base + 100, base, base + 150) has 50 unread messages, base + 101 to base +
    // 150.
    CSessionInfo Chat(qint64 lastRead, qint64 firstLocal, qint64 max) const
    {
        CSessionInfo s;
        s.sessionId = kChat;
        s.type = 0;
        s.lastReadMsgId = lastRead;
        s.firstMsgIdLocal = firstLocal;
        s.firstMsgId = FixtureMsgId(0);
        s.maxMsgId = max;
        s.members = {kAlice, kBob};
        return s;
    }
    // Prepares the window only; a test that wants messages calls GetLastMsgList afterwards with
    // the same session.
    void ShowChat(const CSessionInfo& s)
    {
        m_wnd.SetMyGid(kAlice);
        m_wnd.SetCurSession(s);
    }

    // A bare widget in the place of the main window. Tests show, hide or activate it to choose
    // whether the user counts as looking at the chat.
    QWidget m_main;
    CIMWnd m_wnd;
    std::shared_ptr<CIMController> m_ctrl;
};

TEST_F(IMControllerE2e, FirstPageTableAgainstTheServer)
{
    const std::vector<qint64> written = Write(kChat, kBob, 150, false);
    ASSERT_EQ(written.size(), 150u);
    // One below the first id, so that base + n is the nth message written. This relies on the
    // server numbering the messages in a row.
    const qint64 base = written.front() - 1;
    // lastRead 100, firstLocal 0, max 150: ids 81..150, the divider after 100, 101..150 unread.
    CSessionInfo s = Chat(base + 100, base, base + 150);
    ShowChat(s);
    m_ctrl->GetLastMsgList(s, false, false, QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ShownIds().empty(); }, 10000));
    std::vector<qint64> expected;
    // 70 rows: the 50 unread ones, 101 to 150, and the 20 read ones before them, 81 to 100.
    for (qint64 id = base + 81; id <= base + 150; ++id) {
        expected.push_back(id);
    }
    EXPECT_EQ(ShownIds(), expected);
    const CMsgInfoList rows = m_wnd.GetMsgListDelegate()->GetMsgInfoList();
    for (size_t i = 1; i < rows.size(); ++i) {
        // The tip has to come right after the last message that was read; the loop starts at 1 so
        // that there is a row before it.
        if (rows[i].msgType == kMsgTypeHistoryTip) {
            EXPECT_EQ(static_cast<qint64>(rows[i - 1].msgId), base + 100);
        }
    }
    // 101..150 were unread; the rows on screen at the bottom count as seen once the view scrolled.
    const QList<qint64> unread = m_wnd.GetUnreadMsgList();
    // Fatal, because front() below needs at least one entry.
    ASSERT_FALSE(unread.isEmpty());
    EXPECT_EQ(unread.front(), base + 101);
    EXPECT_TRUE(std::all_of(unread.begin(), unread.end(),
                            [base](qint64 id) { return id > base + 100 && id <= base + 150; }));
    // Of the 50 unread ids more than 30 must be left, so the rows on screen may have taken away 19
    // at most.
    EXPECT_GT(unread.size(), 30);

    // firstLocal equal to max: nothing is asked.
    m_wnd.ClearMsgList();
    // The log already holds the request for the first page, so the check is that the count does
    // not grow.
    const int before = g_server->Requests("/v3/api/zrmsg/client.message.list").size();
    m_ctrl->GetLastMsgList(Chat(base + 150, base + 150, base + 150), false, false, QString());
    // That nothing happens cannot be waited for, so a fixed pause gives a wrong request time to
    // show up.
    QTest::qWait(300);
    EXPECT_TRUE(ShownIds().empty());
    EXPECT_EQ(g_server->Requests("/v3/api/zrmsg/client.message.list").size(), before);
}

TEST_F(IMControllerE2e, BobsMessagesGoInWhenPushed)
{
    const std::vector<qint64> first = Write(kChat, kBob, 20, false);
    const qint64 base = first.front() - 1;
    CSessionInfo s = Chat(base + 20, base, base + 20);
    ShowChat(s);
    m_ctrl->GetLastMsgList(s, false, false, QString());
    // Waiting for the whole first page keeps the pushed rows apart from the fetched ones, and
    // makes sure that back() below is never called on an empty list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownIds().size() == 20u; }, 10000));

    // No further page is asked for after this, so the three new rows can come in only because of
    // the push.
    const std::vector<qint64> pushed = Write(kChat, kBob, 3, true);
    ASSERT_EQ(pushed.size(), 3u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownIds().back() == pushed.back(); }, 10000))
        << ShownIds().back();
    const std::vector<qint64> ids = ShownIds();
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    // 20 fetched and 3 pushed: a message put in twice would make the count larger.
    EXPECT_EQ(ids.size(), 23u);
    EXPECT_EQ(m_ctrl->SessNewestMsgId(kChat), pushed.back());
}

TEST_F(IMControllerE2e, APokeFromBobOpensHisChatAndShakesTheMainWindow)
{
    // The main window stands in as a child: offscreen top-level moves keep no consistent frame.
    QWidget target(&m_main);
    target.setGeometry(40, 30, 100, 100);
    m_main.show();
    m_wnd.SetShakeTarget([&target]() -> QWidget* { return &target; });
    int raised = 0;
    m_wnd.SetMainWndRaiser([&raised] { ++raised; });
    CSessionInfo group;
    group.sessionId = QStringLiteral("g-engineering");
    group.type = 1;
    // Another chat is open at first, so that the poke has to switch the window to bob's.
    m_wnd.SetCurSession(group);
    // With no active window the shake cannot start at once, which lets the test see the raising
    // that comes before it.
    QApplication::setActiveWindow(nullptr);

    const QJsonObject poke{{"msgType", 21}, {"optType", 1}, {"zh-cn", QJsonArray{QJsonObject{{"txt", "bob shook you"}}}}};
    const QJsonObject body{{"sessionId", kChat}, {"sender", kBob}, {"contents", QJsonArray{poke}}, {"push", true}};
    const QJsonObject reply = g_server->Control("/control/enterprise/messages",
                                                QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
    ASSERT_EQ(reply.value("msgIds").toArray().size(), 1);
    // His chat is opened, and the shake waits, raising the main window, until it is active.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_wnd.GetSessionId() == kChat; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return raised >= 1; }, 5000));
    // Taken while the shake still waits, so it is the resting position the movement is compared
    // with.
    const QPoint start = target.pos();
    m_main.activateWindow();
    QApplication::setActiveWindow(&m_main);
    m_main.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return target.pos() != start; }, 3000));
    // Long enough for the shake to end. The target comes to rest 3 pixels left of and above its
    // start: from (40, 30) to (37, 27).
    QTest::qWait(1700);
    EXPECT_EQ(target.pos(), start - QPoint(3, 3));
}

TEST_F(IMControllerE2e, PushedMessagesAreMarkedReadOnlyWhileShownAndActive)
{
    const char* kHasRead = "/v3/api/zrmsg/client.message.set.has.read";
    const std::vector<qint64> first = Write(kChat, kBob, 5, false);
    const qint64 base = first.front() - 1;
    CSessionInfo s = Chat(base + 5, base, base + 5);
    ShowChat(s);
    m_ctrl->GetLastMsgList(s, false, false, QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownIds().size() == 5u; }, 10000));
    // The main window is hidden: it cannot be the active one.
    m_main.hide();
    // Longer than one flush, so a position left over from loading the page is sent before the
    // requests are counted.
    QTest::qWait(2500); // the read positions are flushed every 2 s
    const int before = g_server->Requests(kHasRead).size();

    // In the background: shown, but not read.
    const std::vector<qint64> unseen = Write(kChat, kBob, 2, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownIds().back() == unseen.back(); }, 10000));
    // Again longer than one flush: had the pushed rows been taken as read, the request would be in
    // the log by now.
    QTest::qWait(2500);
    EXPECT_EQ(g_server->Requests(kHasRead).size(), before);

    // Active: read up to the newest.
    m_main.show();
    m_main.activateWindow();
    QApplication::setActiveWindow(&m_main);
    // New messages are pushed after the activation, so the chat is already active when they
    // arrive.
    const std::vector<qint64> seen = Write(kChat, kBob, 2, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownIds().back() == seen.back(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return g_server->Requests(kHasRead).size() > before; }, 6000));
    const QJsonArray requests = g_server->Requests(kHasRead);
    const QString last = QJsonDocument(requests.last().toObject()).toJson(QJsonDocument::Compact);
    // The id is looked for in the text of the whole request, so the check does not depend on which
    // field carries it.
    EXPECT_TRUE(last.contains(QString::number(seen.back()))) << last.toStdString();
}

TEST_F(IMControllerE2e, ReceiptsAreConfirmedOnlyOnceTheirRowsAreSeenWithFocus)
{
    const char* kConfirm = "/v3/api/zrmsg/receipt.mset";
    // Sent by hand because Write has no way to ask for receipts.
    const QJsonObject body{{"sessionId", kChat}, {"sender", kBob}, {"count", 3}, {"push", false}, {"receipt", true}};
    const QJsonArray ids = g_server->Control("/control/enterprise/messages",
                                             QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString())
                               .value("msgIds")
                               .toArray();
    ASSERT_EQ(ids.size(), 3);
    const qint64 base = ids.first().toVariant().toLongLong() - 1;
    m_ctrl->_onLoginDone(kAlice);
    // Counted after the sign-in step and before the rows are shown, so requests made up to here
    // are not taken for confirmations of these rows.
    const int before = g_server->Requests(kConfirm).size();
    // The main window in the background: the rows are on screen but nobody looks.
    m_main.hide();
    CSessionInfo s = Chat(base + 3, base, base + 3);
    ShowChat(s);
    m_ctrl->GetLastMsgList(s, false, false, QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownIds().size() == 3u; }, 10000));
    QTest::qWait(500);
    EXPECT_EQ(g_server->Requests(kConfirm).size(), before);

    // The user comes back to the chat: its rows are seen.
    m_main.show();
    m_main.activateWindow();
    QApplication::setActiveWindow(&m_main);
    m_wnd.activateWindow();
    QApplication::setActiveWindow(&m_wnd);
    m_wnd.GetInputEdit()->setFocus();
    // Called directly, as the step that follows the window being shown; by now the chat window is
    // active and its input has the focus.
    m_ctrl->_onIMWndShow(kChat);
    // Every row on screen is confirmed, in one request or more.
    const auto confirmed = [&] {
        QString sent;
        const QJsonArray requests = g_server->Requests(kConfirm);
        // Starts at the earlier count, so only requests made since then are joined. The ids can
        // then be found however they are spread over the requests.
        for (int i = before; i < requests.size(); ++i) {
            sent += QJsonDocument(requests.at(i).toObject()).toJson(QJsonDocument::Compact);
        }
        return sent;
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QString sent = confirmed();
            return sent.contains(QString::number(base + 1)) && sent.contains(QString::number(base + 2)) &&
                   sent.contains(QString::number(base + 3));
        },
        6000))
        << confirmed().toStdString();
}

// The model's signal is emitted by the test itself, so no group is left on the server; only the
// controller's reaction to each result is checked.
TEST_F(IMControllerE2e, LeavingAGroupWarnsOnlyWhenItFailed)
{
    {
        MessageBoxAnswer answer(QDialogButtonBox::Ok);
        emit m_model->onExitMultiSessRsp(QStringLiteral("g-sales"), true, QString());
        // Leaves time for a message box that is opened late. The failing cases need no pause: the
        // box has been answered by the time emit returns.
        QTest::qWait(200);
        EXPECT_FALSE(answer.asked);
    }
    {
        MessageBoxAnswer answer(QDialogButtonBox::Ok);
        emit m_model->onExitMultiSessRsp(QStringLiteral("g-sales"), false, QString());
        EXPECT_TRUE(answer.asked);
        // Without a reason from the server the controller shows its own text.
        EXPECT_EQ(answer.text, "Vez agent is online, can not exit session");
    }
    // The server's own reason, when it gave one.
    MessageBoxAnswer answer(QDialogButtonBox::Ok);
    emit m_model->onExitMultiSessRsp(QStringLiteral("g-sales"), false, QStringLiteral("The owner cannot leave"));
    EXPECT_TRUE(answer.asked);
    EXPECT_EQ(answer.text, "The owner cannot leave");
}

TEST_F(IMControllerE2e, SignInFailsTheRowsLeftSendingAndReadsSensitiveWords)
{
    CMsgInfo unsent;
    unsent.reqId = ClientUtils::CreateUuid();
    unsent.sessionId = kChat;
    unsent.sender = kAlice;
    unsent.sendTime = QDateTime::currentMSecsSinceEpoch();
    // A row the server has not numbered yet: its id is the negative send time, which keeps it
    // apart from the positive server ids.
    unsent.msgId = -static_cast<double>(unsent.sendTime);
    unsent.msgType = kMsgTypeText;
    unsent.content = QStringLiteral("{\"msgType\":0,\"text\":[{\"txt\":\"left sending\"}]}");
    // Still sending. The sign-in clean-up is expected to turn this into 2, failed.
    unsent.sendState = 1;
    m_model->SaveUnsendMsg(unsent, 0);

    // Set up before the sign-in step, since a spy only records signals emitted after it was made.
    QSignalSpy words(m_model.get(), &CSessionModel::onGetSentiveWordsSuccess);
    m_ctrl->_onLoginDone(kAlice);
    const auto state = [&] {
        std::vector<CMsgInfo> rows;
        // The wide range takes in the negative ids of unsent rows. With no row the result is -1,
        // so a row that was lost is not mistaken for one in state 1 or 2.
        m_context->session->GetUnsendMsgInfoList(kChat, -1e18, 1e18, rows);
        return rows.empty() ? -1 : rows.front().sendState;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return state() == 2; }, 10000)) << state();

    // The words may arrive while the loop above is still waiting. wait() only notices a new signal
    // and would then time out, so the count is looked at as well.
    ASSERT_TRUE(words.wait(10000) || words.count() > 0);
    EXPECT_TRUE(GetSensitiveWordsOnOff());
    ShowChat(Chat(0, 0, 0));
    m_wnd.GetInputEdit()->setPlainText(QStringLiteral("the confidential plan"));
    std::vector<CMsgInfo> out;
    EXPECT_EQ(m_ctrl->GetInputTextEditMsgList(out, 0), CIMController::kInputOk);
    ASSERT_EQ(out.size(), 1u);
    // The word is masked in the content made for sending, which shows that the list fetched at
    // sign-in is in use.
    EXPECT_FALSE(out[0].content.contains(QStringLiteral("confidential")));
    EXPECT_TRUE(out[0].content.contains(QStringLiteral("***")));
}

TEST_F(IMControllerE2e, DraftsReachTheStoreAndAnEarlyQuitKeepsThem)
{
    m_ctrl->_onLoginDone(kAlice);
    // An early quit: the stored drafts were never read, so none are written over them.
    const QJsonObject stored{{"draft", QJsonArray{QJsonObject{
                                           {"sessId", "g-sales"},
                                           {"msgList", QJsonArray{QJsonObject{{"jsonContent", "{\"text\":\"kept\"}"},
                                                                              {"content", "kept"},
                                                                              {"msgType", 0}}}}}}}};
    // Puts a draft of another chat into the store behind the controller's back; it would be lost
    // if the controller wrote its own drafts too early.
    ASSERT_TRUE(m_context->session->SaveSessDraft(stored));
    ShowChat(Chat(0, 0, 0));
    m_wnd.GetInputEdit()->setPlainText(QStringLiteral("typed before the drafts came"));
    m_ctrl->SaveDraft();
    // Time for a wrong write to reach the store; without it the checks below could pass too soon.
    QTest::qWait(300);
    auto drafts = m_context->session->GetSessListDraftList();
    ASSERT_EQ(drafts.count("g-sales"), 1u);
    EXPECT_EQ(drafts.count(kChat), 0u);

    // Once they came, the typed one joins them.
    m_ctrl->SetSessDraftList(m_context->session->GetSessListDraftList());
    m_ctrl->SaveDraft();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_context->session->GetSessListDraftList().count(kChat) == 1; }, 10000));
    drafts = m_context->session->GetSessListDraftList();
    EXPECT_EQ(drafts.count("g-sales"), 1u);
    EXPECT_EQ(drafts[kChat].front().text, "typed before the drafts came");

    // A restart: a new controller with the stored drafts shows the draft again when the chat opens.
    m_wnd.ClearInputEdit();
    m_wnd.ResetWnd();
    auto restarted = MakeController();
    restarted->SetSessDraftList(m_context->session->GetSessListDraftList());
    CMsgInfo draft;
    ASSERT_TRUE(restarted->GetSessDraft(kChat, draft));
    EXPECT_EQ(draft.text, "typed before the drafts came");
}

// --- what the user does with shown messages: forwards, local delete, recalls by others

class IMControllerActionsE2e : public IMControllerE2e {
protected:
    void SetUp() override
    {
        // As in the base fixture, a skip or failure there does not stop this function, and m_ctrl
        // would be empty.
        IMControllerE2e::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The send step of the chat controller comes with the send road: the forwards go through
        // the session model's send here, as that step will.
        CIMController::ForwardHooks hooks;
        hooks.pickTargets = [this](bool) { return m_targets; };
        // The copy is stored as unsent before it is sent, so its row is there when the answer
        // comes back.
        hooks.send = [this](const CMsgInfo& msg) {
            m_handed.push_back(msg);
            m_model->SaveUnsendMsg(msg, 0);
            m_model->SendMsg(msg);
        };
        m_ctrl->SetForwardHooks(hooks);
        m_ctrl->_onLoginDone(kAlice);
        // m_main is the context object, so the connection ends with the fixture's widget and
        // cannot write to m_confirmed after that.
        QObject::connect(m_model.get(), &CSessionModel::onSendMsgSucc, &m_main,
                         [this](QString reqId, CMsgInfo msg) { m_confirmed[reqId] = static_cast<qint64>(msg.msgId); });
    }
    // A message as if received from bob. All of them share one id, 2^32 + 1000, which is too large
    // for 32 bits. The text goes into the JSON as it is, so it must hold no quotes or backslashes.
    static CMsgInfo Text(const QString& sessId, const QString& text)
    {
        CMsgInfo m;
        m.sessionId = sessId;
        m.msgId = 4294968296.0;
        m.sender = kBob;
        m.msgType = kMsgTypeText;
        m.sendState = 0;
        m.sendTime = 1765000000000;
        m.content = QStringLiteral("{\"msgType\":0,\"text\":[{\"txt\":\"%1\"}]}").arg(text);
        m.ParseContent();
        return m;
    }
    // A request id without an answer gives 0 and so counts as open. An empty m_handed gives false,
    // otherwise a wait could end before anything was forwarded.
    bool AllConfirmed() const
    {
        for (const CMsgInfo& m : m_handed) {
            if (m_confirmed.value(m.reqId) <= 0) {
                return false;
            }
        }
        return !m_handed.empty();
    }
    QSet<QString> m_targets;
    std::vector<CMsgInfo> m_handed;
    QMap<QString, qint64> m_confirmed;
};

TEST_F(IMControllerActionsE2e, ForwardsOneByOneAndCombinedReachTheServerTypedByTheirTarget)
{
    // g-engineering is not in the controller's cache: its record comes from the store before the
    // copies are made.
    m_targets = {QStringLiteral("g-engineering")};
    m_ctrl->_onForwardMsgList(QStringLiteral("g-elsewhere"), {Text("g-elsewhere", "one"), Text("g-elsewhere", "two")},
                              false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_handed.size() == 2 && AllConfirmed(); }, 20000));
    for (const CMsgInfo& m : m_handed) {
        // Checks the copies, not the originals: those came from bob in g-elsewhere, while the
        // copies must carry the target chat and alice as sender.
        EXPECT_EQ(m.sessionId, "g-engineering");
        EXPECT_EQ(m.sessType, 1) << "the target's own type, read before the copies were made";
        EXPECT_EQ(m.sender, kAlice);
    }
    EXPECT_GT(m_confirmed.value(m_handed[0].reqId), 0xFFFFFFFFLL) << "server ids above 2^32";

    // Only the handed copies are cleared. Old confirmations can stay, because AllConfirmed looks
    // up just the request ids in m_handed.
    m_handed.clear();
    m_ctrl->_onForwardMsgList(kChat, {Text(kChat, "three"), Text(kChat, "four")}, true);
    // Combined, the two messages become a single chat record with both in its list, so one copy is
    // expected and not two.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_handed.size() == 1 && AllConfirmed(); }, 20000));
    EXPECT_EQ(m_handed[0].msgType, kMsgTypeChatRecord);
    const QJsonObject content = QJsonDocument::fromJson(m_handed[0].content.toUtf8()).object();
    EXPECT_EQ(content.value("list").toArray().size(), 2);
}

TEST_F(IMControllerActionsE2e, LocalDeleteRemovesTheRowAndBobsRecallTurnsItsRowIntoANotice)
{
    const std::vector<qint64> written = Write(kChat, kBob, 5, false);
    ASSERT_EQ(written.size(), 5u);
    const qint64 base = written.front() - 1;
    CSessionInfo s = Chat(base + 5, base, base + 5);
    ShowChat(s);
    m_ctrl->GetLastMsgList(s, false, false, QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownIds().size() == 5; }, 10000));

    {
        // Has to exist before the call, because the delete asks first and goes on only after the
        // answer.
        MessageBoxAnswer yes(QDialogButtonBox::Yes);
        m_ctrl->_onDeleteLocalMsgList(kChat, {static_cast<qreal>(base + 2)}, {});
        EXPECT_TRUE(yes.asked);
    }
    // Looks the row up afresh each time, since the list changes while the test waits. An id that
    // is not in the list gives a default record.
    const auto row = [&](qint64 id) {
        for (const CMsgInfo& m : m_wnd.GetMsgListDelegate()->GetMsgInfoList()) {
            if (static_cast<qint64>(m.msgId) == id) {
                return m;
            }
        }
        return CMsgInfo();
    };
    // The list keeps the row, marked deleted (not drawn), once the store removed the message.
    ASSERT_TRUE(QTest::qWaitFor([&] { return row(base + 2).isDelete; }, 10000));
    EXPECT_FALSE(row(base + 3).isDelete);

    // Bob takes back his fourth message on the server; alice's client hears nothing of it until
    // the notice below.
    const QJsonObject act{{"as", kBob}, {"op", "revoke"}, {"sessionId", kChat}, {"msgId", base + 4}};
    ASSERT_FALSE(g_server->Control("/control/enterprise/act", QJsonDocument(act).toJson(QJsonDocument::Compact).toStdString())
                     .contains("error"));
    // The server tells alice that events wait; the recall is one of them.
    const QJsonObject notice{{"dataType", 4}, {"content", QJsonValue()}, {"events", QJsonArray()}};
    g_server->Control("/control/enterprise/notice", QJsonDocument(notice).toJson(QJsonDocument::Compact).toStdString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return row(base + 4).msgType == kMsgTypeRecall; }, 15000));
}

} // namespace

// The order matters: the application object comes first, as widgets need it, and the plugin path
// and the callback wrapper have to be in place before RunTestsSignedIn signs in and runs the
// tests.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velmo::sqlcipher::RegisterPluginPath();
    velmo::net_test::SetCallbackWrapper([](std::shared_ptr<zr_gen::ApiCallback> counting) {
        // Wraps the callback it is given, so that one still gets its calls, and keeps a second
        // owner in g_pushes for the fixtures.
        g_pushes = std::make_shared<velmo::model_test::PresenceForwardingCallback>(std::move(counting));
        return std::static_pointer_cast<zr_gen::ApiCallback>(g_pushes);
    });
    velmo::net_test::RunTestsSignedIn(&argc, argv, &g_server, &g_startFailure);
}
