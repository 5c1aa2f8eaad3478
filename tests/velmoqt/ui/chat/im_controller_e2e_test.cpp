// The chat controller over the real session model signed in as alice (gid 55) against the fake
// enterprise, on a real chat window (offscreen): the first page the server answers, bob's pushed
// messages, the sign-in's clean-up of unsent rows and sensitive words, and the drafts in the store.

#include "ui/chat/controller/im_controller.h"

#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/chat/im_wnd.h"
#include "ui/chat/widgets/face_wnd.h"
#include "ui/chat/widgets/input_textedit.h"
#include "ui/message_list/items/msg_base_item.h"
#include "ui/message_list/items/msg_list_record_wnd.h"
#include "ui/message_list/table_view/table_view.h"
#include "ui/message_list/table_view/table_view_cell.h"
#include "ui/chat/widgets/session_setting_wnd.h"
#include "ui/shared/small_widgets.h"
#include "ui/shared/tip_wnd.h"

#include "client_utils/protected_fields.h"
#include "client_utils/sensitive_words.h"
#include "client_utils/session_id.h"
#include "client_utils/user_texts.h"
#include "model/setting_model.h"
#include "../web/desktop_handler.h"
#include "workspace_data_mgr.h"
#include "model/workspace_model.h"
#include "ui/apps/web_view_containter.h"
#include "model_e2e_env.h"
#include "model_tasks.h"
#include "session_data_mgr.h"
#include "data/text_edit_packer.h"
#include "model/file_model.h"
#include "model/model_hub.h"
#include "model/avatar_model.h"
#include "model/search_model.h"
#include "ui/chat/at_user_controller.h"
#include "ui/chat/at_user_wnd.h"
#include "ui/chat/widgets/participant_list.h"
#include "search_data_mgr.h"
#include "presence_forwarding_callback.h"
#include "sqlcipher_loader.h"
#include "platform/thread_pool.h"

#include "../message_box_answer.h"

#include <QApplication>
#include <QTimer>
#include <QPushButton>
#include <QComboBox>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QThreadPool>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>

namespace {

// Returns once every task queued to the global pool before the call has run and the signals those
// tasks queued for this thread have been delivered: one blocking task per worker, all running at
// once, means every worker is past what it held before.
bool DrainGlobalPool()
{
    const int workers = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    auto started = std::make_shared<std::atomic<int>>(0);
    std::promise<void> release;
    const std::shared_future<void> gate = release.get_future().share();
    for (int i = 0; i < workers; ++i) {
        (void)GetGlobalThreadPool()->enqueue([started, gate] {
            ++*started;
            gate.wait();
        });
    }
    const bool all = QTest::qWaitFor([&] { return started->load() == workers; }, 20000);
    release.set_value();
    QCoreApplication::sendPostedEvents();
    return all;
}

// Keeps every worker of the global pool busy until Release (or the end of the scope): what is
// queued meanwhile waits, as on a busy machine.
class GlobalPoolHeld {
public:
    GlobalPoolHeld()
    {
        const int workers = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
        auto started = std::make_shared<std::atomic<int>>(0);
        const std::shared_future<void> gate = m_release.get_future().share();
        for (int i = 0; i < workers; ++i) {
            (void)GetGlobalThreadPool()->enqueue([started, gate] {
                ++*started;
                gate.wait();
            });
        }
        m_held = QTest::qWaitFor([&] { return started->load() == workers; }, 20000);
    }
    ~GlobalPoolHeld() { Release(); }
    [[nodiscard]] bool Held() const { return m_held; }
    void Release()
    {
        if (!m_released) {
            m_released = true;
            m_release.set_value();
        }
    }

private:
    std::promise<void> m_release;
    bool m_held = false;
    bool m_released = false;
};

using velmo::model_test::FixtureMsgId;
using velmo::net_test::SignedInEnterprise;

SignedInEnterprise* g_server = nullptr;
std::string g_startFailure;
std::shared_ptr<velmo::model_test::PresenceForwardingCallback> g_pushes;

constexpr qint64 kBob = 56;
const QString kChat = QStringLiteral("55-56");

class IMControllerE2e : public velmo::model_test::SignedInModelTest {
protected:
    void SetUp() override
    {
        PrepareManagers(g_server, g_startFailure);
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        BeforeSignIn();
        SignIn();
        g_pushes->SetSessionModel(m_model);
        Config({{"packet_control", g_server->PacketControlPort()}});
        m_wnd.resize(900, 700);
        m_wnd.show();
        m_ctrl = MakeController();
    }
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
    // Models that take their managers at sign-in are made here.
    virtual void BeforeSignIn() {}
    std::shared_ptr<CIMController> MakeController(std::shared_ptr<CSearchModel> search = nullptr)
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
        models.search = std::move(search);
        EXPECT_TRUE(ctrl->Init(models));
        return ctrl;
    }
    static void Config(const QJsonObject& changes)
    {
        g_server->Control("/control/config", QJsonDocument(changes).toJson(QJsonDocument::Compact).toStdString());
    }
    static std::vector<qint64> Write(const QString& sessId, qint64 sender, int count, bool push,
                                     qint64* version = nullptr)
    {
        const QJsonObject body{{"sessionId", sessId}, {"sender", sender}, {"count", count}, {"push", push}};
        const QJsonObject reply = g_server->Control("/control/enterprise/messages",
                                                    QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
        std::vector<qint64> ids;
        for (const auto& id : reply.value("msgIds").toArray()) {
            ids.push_back(id.toVariant().toLongLong());
        }
        if (version != nullptr) {
            *version = reply.value("version").toVariant().toLongLong();
        }
        return ids;
    }
    // The requests of that path the server holds unanswered now.
    static int Held(const QString& path)
    {
        int held = 0;
        for (const QJsonValue& request : g_server->Requests(path)) {
            held += request.toObject().value("held").toBool() ? 1 : 0;
        }
        return held;
    }
    // Bob's messages written unpushed and the chat opened at them, its newest shown.
    std::vector<qint64> OpenWithBobsMessages(int count)
    {
        const std::vector<qint64> ids = Write(kChat, kBob, count, false);
        const qint64 base = ids.front() - 1;
        CSessionInfo s = Chat(base + count, base, base + count);
        ShowChat(s);
        m_ctrl->GetLastMsgList(s, false, false, QString());
        EXPECT_TRUE(QTest::qWaitFor([&] { return ShownIds().size() == static_cast<size_t>(count); }, 10000));
        return ids;
    }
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
    void ShowChat(const CSessionInfo& s)
    {
        m_wnd.SetMyGid(kAlice);
        m_wnd.SetCurSession(s);
    }

    QWidget m_main;
    CIMWnd m_wnd;
    std::shared_ptr<CIMController> m_ctrl;
};

TEST_F(IMControllerE2e, FirstPageTableAgainstTheServer)
{
    const std::vector<qint64> written = Write(kChat, kBob, 150, false);
    ASSERT_EQ(written.size(), 150u);
    const qint64 base = written.front() - 1;
    // lastRead 100, firstLocal 0, max 150: ids 81..150, the divider after 100, 101..150 unread.
    CSessionInfo s = Chat(base + 100, base, base + 150);
    ShowChat(s);
    m_ctrl->GetLastMsgList(s, false, false, QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ShownIds().empty(); }, 10000));
    std::vector<qint64> expected;
    for (qint64 id = base + 81; id <= base + 150; ++id) {
        expected.push_back(id);
    }
    EXPECT_EQ(ShownIds(), expected);
    const CMsgInfoList rows = m_wnd.GetMsgListDelegate()->GetMsgInfoList();
    for (size_t i = 1; i < rows.size(); ++i) {
        if (rows[i].msgType == kMsgTypeHistoryTip) {
            EXPECT_EQ(static_cast<qint64>(rows[i - 1].msgId), base + 100);
        }
    }
    // 101..150 were unread; the rows on screen at the bottom count as seen once the view scrolled.
    const QList<qint64> unread = m_wnd.GetUnreadMsgList();
    ASSERT_FALSE(unread.isEmpty());
    EXPECT_EQ(unread.front(), base + 101);
    EXPECT_TRUE(std::all_of(unread.begin(), unread.end(),
                            [base](qint64 id) { return id > base + 100 && id <= base + 150; }));
    EXPECT_GT(unread.size(), 30);

    // firstLocal equal to max: nothing is asked.
    m_wnd.ClearMsgList();
    const int before = g_server->Requests("/v3/api/zrmsg/client.message.list").size();
    m_ctrl->GetLastMsgList(Chat(base + 150, base + 150, base + 150), false, false, QString());
    QTest::qWait(300);
    EXPECT_TRUE(ShownIds().empty());
    EXPECT_EQ(g_server->Requests("/v3/api/zrmsg/client.message.list").size(), before);
}

TEST_F(IMControllerE2e, BobsMessagesGoInWhenPushed)
{
    const std::vector<qint64> first = OpenWithBobsMessages(20);
    ASSERT_FALSE(HasFailure());

    const std::vector<qint64> pushed = Write(kChat, kBob, 3, true);
    ASSERT_EQ(pushed.size(), 3u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownIds().back() == pushed.back(); }, 10000))
        << ShownIds().back();
    const std::vector<qint64> ids = ShownIds();
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(ids.size(), 23u);
    EXPECT_EQ(m_ctrl->SessNewestMsgId(kChat), pushed.back());
}

// A burst whose pushes come one by one while the chat shows its newest message: the first is drawn,
// and the page read that its drawing asks for below it stores the rest before their pushes come,
// so those pushes are dropped as already stored. The chat shows the burst once each, in order, and
// follows it down to its last message.
TEST_F(IMControllerE2e, ABurstThatAPageReadStoresBeforeItsPushesIsShownOnceInOrder)
{
    const std::vector<qint64> first = OpenWithBobsMessages(20);
    ASSERT_FALSE(HasFailure());

    // Kept by the server first; their pushes come one by one below.
    qint64 version = 0;
    const std::vector<qint64> burst = Write(kChat, kBob, 3, false, &version);
    ASSERT_EQ(burst.size(), 3u);
    const auto Push = [&](qint64 id) {
        const QJsonObject push{{"kind", "new_message"},
                               {"payload", QJsonObject{{"session_id", kChat}, {"session_ver", version},
                                                       {"msg_id", QString::number(id)}}}};
        ASSERT_TRUE(g_server->Packets({{"op", "push"}, {"pushes", QJsonArray{push}}}).value("ok").toBool());
    };
    Push(burst[0]);
    CMsgInfo stored;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_context->session->GetSessHistoryOneMsgInfoFromLocal(kChat, burst[2], stored); }, 10000))
        << "the page read below the first message stores the last";
    Push(burst[1]);
    Push(burst[2]);
    const int pushes = g_server->Packets({{"op", "acks"}}).value("pushes").toArray().size();
    ASSERT_TRUE(g_server->Packets({{"op", "wait_acks"}, {"count", pushes}}).value("ok").toBool());
    std::atomic<bool> drained{false};
    model_tasks::PostToQueue(CSessionDataMgr::kMsgQueue, [&drained] { drained = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return drained.load(); }, 10000));

    const auto Seen = [this] {
        std::vector<qint64> ids;
        for (CTableViewCell* cell : m_wnd.GetMsgListWidget()->GetVisibleCells()) {
            const auto* item = dynamic_cast<const IMsgBaseItem*>(cell);
            if (item && !cell->IsRecycled() && item->GetMsgId() > 0) {
                ids.push_back(item->GetMsgId());
            }
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Seen().empty() && Seen().back() == burst.back(); }, 5000))
        << "the newest row in view: " << (Seen().empty() ? 0 : Seen().back());
    std::vector<qint64> expected = first;
    expected.insert(expected.end(), burst.begin(), burst.end());
    EXPECT_EQ(ShownIds(), expected);
    EXPECT_EQ(m_ctrl->SessNewestMsgId(kChat), burst.back());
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
    m_wnd.SetCurSession(group);
    QApplication::setActiveWindow(nullptr);

    const QJsonObject poke{{"msgType", 21}, {"optType", 1}, {"zh-cn", QJsonArray{QJsonObject{{"txt", "bob shook you"}}}}};
    const QJsonObject body{{"sessionId", kChat}, {"sender", kBob}, {"contents", QJsonArray{poke}}, {"push", true}};
    const QJsonObject reply = g_server->Control("/control/enterprise/messages",
                                                QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
    ASSERT_EQ(reply.value("msgIds").toArray().size(), 1);
    // His chat is opened, and the shake waits, raising the main window, until it is active.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_wnd.GetSessionId() == kChat; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return raised >= 1; }, 5000));
    const QPoint start = target.pos();
    m_main.activateWindow();
    QApplication::setActiveWindow(&m_main);
    m_main.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return target.pos() != start; }, 3000));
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
    QTest::qWait(2500); // the read positions are flushed every 2 s
    const int before = g_server->Requests(kHasRead).size();

    // In the background: shown, but not read.
    const std::vector<qint64> unseen = Write(kChat, kBob, 2, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownIds().back() == unseen.back(); }, 10000));
    QTest::qWait(2500);
    EXPECT_EQ(g_server->Requests(kHasRead).size(), before);

    // Minimised, though still reported active (the window manager moves the activation later): not read.
    m_main.show();
    m_main.activateWindow();
    QApplication::setActiveWindow(&m_main);
    m_wnd.showMinimized();
    EXPECT_TRUE(m_ctrl->IsSessShown(kChat));
    EXPECT_FALSE(m_ctrl->IsSessInSight(kChat));
    const std::vector<qint64> away = Write(kChat, kBob, 1, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownIds().back() == away.back(); }, 10000));
    QTest::qWait(2500);
    EXPECT_EQ(g_server->Requests(kHasRead).size(), before);

    // Back and active: read up to the newest.
    m_wnd.showNormal();
    EXPECT_TRUE(m_ctrl->IsSessInSight(kChat));
    const std::vector<qint64> seen = Write(kChat, kBob, 2, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownIds().back() == seen.back(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return g_server->Requests(kHasRead).size() > before; }, 6000));
    const QJsonArray requests = g_server->Requests(kHasRead);
    const QString last = QJsonDocument(requests.last().toObject()).toJson(QJsonDocument::Compact);
    EXPECT_TRUE(last.contains(QString::number(seen.back()))) << last.toStdString();
}

TEST_F(IMControllerE2e, ReceiptsAreConfirmedOnlyOnceTheirRowsAreSeenWithFocus)
{
    const char* kConfirm = "/v3/api/zrmsg/receipt.mset";
    const QJsonObject body{{"sessionId", kChat}, {"sender", kBob}, {"count", 3}, {"push", false}, {"receipt", true}};
    const QJsonArray ids = g_server->Control("/control/enterprise/messages",
                                             QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString())
                               .value("msgIds")
                               .toArray();
    ASSERT_EQ(ids.size(), 3);
    const qint64 base = ids.first().toVariant().toLongLong() - 1;
    m_ctrl->_onLoginDone(kAlice);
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
    m_ctrl->_onIMWndShow(kChat);
    // Every row on screen is confirmed, in one request or more.
    const auto confirmed = [&] {
        QString sent;
        const QJsonArray requests = g_server->Requests(kConfirm);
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

TEST_F(IMControllerE2e, LeavingAGroupWarnsOnlyWhenItFailed)
{
    {
        MessageBoxAnswer answer(QDialogButtonBox::Ok);
        emit m_model->onExitMultiSessRsp(QStringLiteral("g-sales"), true, QString());
        QTest::qWait(200);
        EXPECT_FALSE(answer.asked);
    }
    {
        MessageBoxAnswer answer(QDialogButtonBox::Ok);
        emit m_model->onExitMultiSessRsp(QStringLiteral("g-sales"), false, QString());
        EXPECT_TRUE(answer.asked);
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
    unsent.msgId = -static_cast<double>(unsent.sendTime);
    unsent.msgType = kMsgTypeText;
    unsent.content = QStringLiteral("{\"msgType\":0,\"text\":[{\"txt\":\"left sending\"}]}");
    unsent.sendState = 1;
    m_model->SaveUnsendMsg(unsent, 0);

    QSignalSpy words(m_model.get(), &CSessionModel::onGetSentiveWordsSuccess);
    m_ctrl->_onLoginDone(kAlice);
    const auto state = [&] {
        std::vector<CMsgInfo> rows;
        m_context->session->GetUnsendMsgInfoList(kChat, -1e18, 1e18, rows);
        return rows.empty() ? -1 : rows.front().sendState;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return state() == 2; }, 10000)) << state();

    ASSERT_TRUE(words.wait(10000) || words.count() > 0);
    EXPECT_TRUE(GetSensitiveWordsOnOff());
    ShowChat(Chat(0, 0, 0));
    m_wnd.GetInputEdit()->setPlainText(QStringLiteral("the confidential plan"));
    std::vector<CMsgInfo> out;
    EXPECT_EQ(m_ctrl->GetInputTextEditMsgList(out, 0), CIMController::kInputOk);
    ASSERT_EQ(out.size(), 1u);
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
    ASSERT_TRUE(m_context->session->SaveSessDraft(stored));
    ShowChat(Chat(0, 0, 0));
    m_wnd.GetInputEdit()->setPlainText(QStringLiteral("typed before the drafts came"));
    m_ctrl->SaveDraft();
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


// --- the send road against the server, with the real file model

class SendingController : public CIMController {
public:
    using CIMController::_sendInputTextEditMsgInfo;
    void CacheSess(const CSessionInfo& sess) { m_sessInfoCache[sess.sessionId] = sess; }
};

class IMControllerSendE2e : public IMControllerE2e {
protected:
    void SetUp() override
    {
        IMControllerE2e::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        for (const char* sub : {"/image", "/file", "/upload", "/send"}) {
            QDir().mkpath(m_dir.path() + QLatin1String(sub));
        }
        // The settings model outlives the test: received files go to this test's folder, not to
        // one an earlier test's rows asked for.
        CSettingModel::GetInstance()->SetRecvFilePath(QString(), m_dir.path() + QStringLiteral("/file"));
        StartClient();
    }
    // The file model and the chat controller of a signed-in session model, as the program starts them.
    void StartClient(bool signIn = true)
    {
        m_files = model_tasks::MakeSharedQObject<CFileModel>();
        m_files->SetSleep([](int) {});
        m_files->Init();
        emit CModelHub::Instance()->onLoginSucc(kAlice);
        m_ctrl.reset();
        auto sending = std::make_shared<SendingController>();
        m_sending = sending.get();
        m_ctrl = sending;
        CIMController::Hooks hooks;
        hooks.imWnd = [this] { return &m_wnd; };
        hooks.mainWnd = [this]() -> QWidget* { return &m_main; };
        m_ctrl->SetHooks(hooks);
        CIMController::Models models;
        models.session = m_model;
        models.file = m_files;
        models.setting = CSettingModel::GetInstance();
        ASSERT_TRUE(m_ctrl->Init(models));
        m_ctrl->SetUploadLimitSource([](qint64& limit) {
            limit = 20LL << 20;
            return true;
        });
        if (signIn) {
            m_ctrl->_onLoginDone(kAlice);
        }
    }
    // The client stops and starts again on the same folder: a new store, session model and
    // controller; the window is emptied as a new one would be. timing: the new store's waits.
    void Restart(SessionDataMgrTiming timing = {})
    {
        m_ctrl.reset();
        m_sending = nullptr;
        m_wnd.ClearMsgList();
        g_pushes->SetSessionModel(nullptr);
        velmo::model_test::ReleaseAndWait(m_files);
        velmo::model_test::ReleaseAndWait(m_model);
        m_context->session->Shutdown();
        m_context->session = std::make_shared<CSessionDataMgr>();
        ASSERT_TRUE(m_context->session->Init(kAlice, m_dir.path() + QStringLiteral("/db"), ClientUtils::GetDbPassword(),
                                             std::move(timing)));
        SignIn();
        g_pushes->SetSessionModel(m_model);
        StartClient();
    }
    void TearDown() override
    {
        m_ctrl.reset();
        velmo::model_test::ReleaseAndWait(m_files);
        IMControllerE2e::TearDown();
    }
    qint64 JumpToTheFifthOfSixty();
    // Opens the chat the way a click in the session list does; its first page loads.
    void OpenChat(const QString& sessId = kChat, int type = 0, std::set<qint64> members = {kAlice, kBob})
    {
        CSessionInfo s;
        s.sessionId = sessId;
        s.type = type;
        s.isGroup = type == 1;
        s.members = std::move(members);
        m_wnd.SetMyGid(kAlice);
        CUserInfo bob;
        bob.gid = kBob;
        bob.account = QStringLiteral("bob");
        bob.chsName = QStringLiteral("Bob");
        m_ctrl->_onOpenSessDone(ClientUtils::CreateUuid(), s, IMShowInfo(), {bob});
        ASSERT_EQ(m_wnd.GetSessionId(), sessId);
    }
    // Opens the chat again from its stored record, as the session list does, once its page is read.
    void ReopenChat(const QString& sessId = kChat)
    {
        CSessionInfo stored;
        ASSERT_TRUE(m_context->session->GetSessionInfo(sessId, stored));
        m_wnd.ClearMsgList();
        m_wnd.SetMyGid(kAlice);
        m_ctrl->_onOpenSessDone(ClientUtils::CreateUuid(), stored, IMShowInfo(), {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_wnd.GetMsgListDelegate()->GetMsgInfoList().empty(); }, 10000));
    }
    std::vector<CMsgInfo> OwnRows() const
    {
        std::vector<CMsgInfo> rows;
        for (const CMsgInfo& m : m_wnd.GetMsgListDelegate()->GetMsgInfoList()) {
            if (m.sender == kAlice && m.msgType < kMsgTypeTimeDivider && !m.isDelete) {
                rows.push_back(m);
            }
        }
        return rows;
    }
    std::vector<CMsgInfo> Unsent(const QString& sessId = kChat) const
    {
        std::vector<CMsgInfo> rows;
        m_context->session->GetUnsendMsgInfoList(sessId, -1e18, 1e18, rows);
        return rows;
    }
    // The decoded contents of the sends the server got.
    static QStringList SentContents()
    {
        QStringList out;
        for (const QJsonValue& request : g_server->Requests("/v3/api/zrmsg/client.message.send")) {
            const QString text = request.toObject().value("body").toString();
            const QJsonObject body = QJsonDocument::fromJson(text.toUtf8()).object();
            QString content = body.value("content").toString();
            if (content.isEmpty()) {
                content = body.value("req").toObject().value("content").toString();
            }
            const QByteArray decoded = QByteArray::fromBase64(content.toLatin1());
            out << (decoded.isEmpty() ? text : QString::fromUtf8(decoded));
        }
        return out;
    }
    void Type(const QString& text)
    {
        m_wnd.GetInputEdit()->setPlainText(text);
    }
    bool AllConfirmed() const
    {
        const auto rows = OwnRows();
        return !rows.empty() && std::all_of(rows.begin(), rows.end(), [](const CMsgInfo& m) {
            return m.msgId > 0 && m.sendState == 0;
        });
    }

    // What bob is served of a session: each message's content as its sender wrote it, oldest first.
    static QJsonArray BobsContents(const QString& sessId = kChat)
    {
        const QJsonObject act{{"as", kBob}, {"op", "history"}, {"sessionId", sessId}};
        const QJsonObject reply = g_server->Control("/control/enterprise/act",
                                                    QJsonDocument(act).toJson(QJsonDocument::Compact).toStdString());
        QJsonArray contents;
        for (const QJsonValue& msg : reply.value("messages").toArray()) {
            contents.append(msg.toObject().value("content"));
        }
        return contents;
    }
    // The enterprise changes its online-document configuration and tells the client, which reads it again.
    static void SetOnlineDocCfg(int sendMode, const QJsonArray& suffixes)
    {
        const QJsonObject value{{"sendFileMsgMode", sendMode}, {"previewUrl", "https://docs.acme.example/view"},
                                {"onlineDocSuffix", suffixes}, {"btns", QJsonArray()}};
        g_server->Control("/control/enterprise/cfg",
                          QJsonDocument(QJsonObject{{"key", "onlineDocBtnCfg"}, {"value", value}})
                              .toJson(QJsonDocument::Compact)
                              .toStdString());
        const QJsonObject notice{{"gids", QJsonArray{kAlice}}, {"dataType", CSettingModel::kSettingNoticeType},
                                 {"content", QJsonObject{{"key", "onlineDocBtnCfg"}}}};
        g_server->Control("/control/enterprise/notice", QJsonDocument(notice).toJson(QJsonDocument::Compact).toStdString());
    }
    // Waits for the settings model's answer of that mode; the controller's queued slot, connected
    // before the spy, runs with the next pass of events.
    static bool WaitDocSendMode(const QSignalSpy& answers, int mode)
    {
        const bool seen =
            QTest::qWaitFor([&] { return !answers.isEmpty() && answers.last().at(2).toInt() == mode; }, 10000);
        QCoreApplication::processEvents();
        return seen;
    }
    // The sends' decoded contents that the server took, as objects.
    static std::vector<QJsonObject> SentObjects()
    {
        std::vector<QJsonObject> out;
        for (const QString& text : SentContents()) {
            out.push_back(QJsonDocument::fromJson(text.toUtf8()).object());
        }
        return out;
    }

    // A file of these bytes in the folder the tests send from; empty when it could not be written.
    QString SendFolderFile(const QString& name, const QByteArray& bytes) const
    {
        const QString path = m_dir.path() + QStringLiteral("/send/") + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            return QString();
        }
        return path;
    }

    std::shared_ptr<CFileModel> m_files;
    SendingController* m_sending = nullptr;
};

TEST_F(IMControllerSendE2e, TextFromTheInputIsSentAndItsRowTakesTheServersId)
{
    OpenChat();
    Type(QStringLiteral("hello bob, lunch?"));
    m_ctrl->_onUISendBtnClicked(kChat);
    EXPECT_TRUE(m_wnd.GetInputEdit()->toPlainText().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return AllConfirmed(); }, 10000));
    const auto rows = OwnRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].content.contains(QStringLiteral("hello bob, lunch?")));
    EXPECT_TRUE(SentContents().join('\n').contains(QStringLiteral("hello bob, lunch?")));
    EXPECT_EQ(m_ctrl->SessNewestMsgId(kChat), static_cast<qint64>(rows[0].msgId));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Unsent().empty(); }, 5000));
}

TEST_F(IMControllerSendE2e, AnEmoticonPickedInTheFaceWindowGoesOutAsItsCodeAndBobGetsIt)
{
    OpenChat();
    QTest::mouseClick(m_wnd.findChild<QPushButton*>(QStringLiteral("faceBtn")), Qt::LeftButton);
    CFaceWnd* faces = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* candidate = qobject_cast<CFaceWnd*>(widget); candidate && candidate->isVisible()) {
            faces = candidate;
        }
    }
    ASSERT_NE(faces, nullptr);
    CSysFaceItem* smile = nullptr;
    for (CSysFaceItem* cell : faces->findChildren<CSysFaceItem*>()) {
        if (cell->SysFace() == QLatin1String("1_Smile.png")) {
            smile = cell;
        }
    }
    ASSERT_NE(smile, nullptr);
    QTest::mouseClick(smile, Qt::LeftButton);
    EXPECT_FALSE(faces->isVisible());
    m_ctrl->_onUISendBtnClicked(kChat);
    ASSERT_TRUE(QTest::qWaitFor([&] { return AllConfirmed(); }, 10000));

    // On the wire: a text message whose one run is the smile's code.
    const QJsonArray runs{QJsonObject{{"em", "/::)"}}};
    ASSERT_FALSE(SentObjects().empty());
    EXPECT_EQ(SentObjects().back().value("msgType").toInt(), kMsgTypeText);
    EXPECT_EQ(SentObjects().back().value("text").toArray(), runs) << SentContents().join('\n').toStdString();
    const QJsonArray bobs = BobsContents();
    ASSERT_FALSE(bobs.isEmpty());
    EXPECT_EQ(bobs.last().toObject().value("text").toArray(), runs);
    // Bob's client reads it back as the same emoticon.
    CMsgInfo received;
    received.sessionId = kChat;
    received.content = QString::fromUtf8(QJsonDocument(bobs.last().toObject()).toJson(QJsonDocument::Compact));
    received.ParseContent();
    ASSERT_EQ(received.segments.size(), 1u);
    const auto face = std::dynamic_pointer_cast<UISysFaceSegment>(received.segments.front());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->code, QStringLiteral("/::)"));
}

TEST_F(IMControllerSendE2e, ADocumentGoesOutAsAnOnlineDocumentOnlyInSendMode2)
{
    static const bool hooked = [] {
        CSettingModel::GetInstance()->Init();
        return true;
    }();
    EXPECT_TRUE(hooked);
    AddSettingManager();
    OpenChat();
    const QString path = SendFolderFile(QStringLiteral("report.docx"), QByteArray(2500, 'd'));
    ASSERT_FALSE(path.isEmpty());
    const auto sendDocument = [&] {
        const size_t sent = SentContents().size();
        m_wnd.InsertFileObject(path);
        m_ctrl->_onUISendBtnClicked(kChat);
        return QTest::qWaitFor([&] { return AllConfirmed() && SentContents().size() == sent + 1; }, 20000);
    };
    QSignalSpy read(CSettingModel::GetInstance().get(), &CSettingModel::onGetOnlineDocBtnInfoListSucc);

    SetOnlineDocCfg(2, QJsonArray{"docx", "xlsx"});
    ASSERT_TRUE(WaitDocSendMode(read, 2));
    const int onlineUploads = g_server->Requests("/v3/api/zrfile/upload.file.online").size();
    ASSERT_TRUE(sendDocument());
    EXPECT_EQ(g_server->Requests("/v3/api/zrfile/upload.file.online").size(), onlineUploads + 1);
    const QJsonObject doc = SentObjects().back();
    EXPECT_EQ(doc.value("msgType").toInt(), kMsgTypeOnlineDoc) << SentContents().join('\n').toStdString();
    EXPECT_EQ(doc.value("name").toString(), QStringLiteral("report.docx"));
    const QJsonArray docRuns = doc.value("text").toArray();
    ASSERT_EQ(docRuns.size(), 1);
    const QJsonObject run = docRuns.at(0).toObject();
    EXPECT_TRUE(run.value("docOwner").isDouble());
    EXPECT_EQ(run.value("docOwner").toVariant().toLongLong(), kAlice);
    EXPECT_TRUE(run.value("docOwnerName").isString());
    EXPECT_TRUE(run.value("fileSize").isDouble());
    EXPECT_EQ(run.value("fileSize").toVariant().toLongLong(), 2500);
    EXPECT_EQ(run.value("docUrlName").toString(), QStringLiteral("report.docx"));
    EXPECT_FALSE(run.value("fileId").toString().isEmpty());
    EXPECT_EQ(run.value("fileId").toString(), doc.value("id").toString()) << "the server's new id in both places";
    EXPECT_EQ(BobsContents().last().toObject().value("msgType").toInt(), kMsgTypeOnlineDoc);
    EXPECT_EQ(OwnRows().back().msgType, kMsgTypeOnlineDoc);

    // Send mode 1: the same document goes out as a file.
    SetOnlineDocCfg(1, QJsonArray{"docx", "xlsx"});
    ASSERT_TRUE(WaitDocSendMode(read, 1));
    ASSERT_TRUE(sendDocument());
    EXPECT_EQ(SentObjects().back().value("msgType").toInt(), kMsgTypeFile) << SentContents().join('\n').toStdString();
    EXPECT_FALSE(SentObjects().back().contains("text"));
    EXPECT_EQ(BobsContents().last().toObject().value("msgType").toInt(), kMsgTypeFile);
}

// The failed row's menu keeps what the server said after its tip is gone; the resend forgets it.
TEST_F(IMControllerSendE2e, AFailedSendEndsFailedAndItsResendStoresOneMessage)
{
    OpenChat();
    Config({{"send_failures", QJsonObject{{"tries", 1}, {"status", 1004}, {"match", "resend me"},
                                          {"message", "No right to write here"}}}});
    Type(QStringLiteral("resend me"));
    m_ctrl->_onUISendBtnClicked(kChat);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !OwnRows().empty() && OwnRows()[0].sendState == 2; }, 10000));
    CMsgInfo failed = OwnRows()[0];
    EXPECT_LT(failed.msgId, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Unsent().empty() && Unsent()[0].sendState == 2; }, 5000));
    EXPECT_EQ(Unsent().size(), 1u);
    const auto menu = [&](const CMsgInfo& row) {
        return CMsgMenu::Describe(CMsgMenu::TextMenu(row, CMsgMenu::kTextView, m_ctrl->MsgMenuContext(row)));
    };
    EXPECT_EQ(menu(failed).value(0), QStringLiteral("Not sent: No right to write here(off)"));

    const int before = SentContents().filter(QStringLiteral("resend me")).size();
    emit m_wnd.GetMsgListDelegate()->onResendMsg(failed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return AllConfirmed(); }, 10000));
    EXPECT_EQ(OwnRows().size(), 1u);
    EXPECT_EQ(SentContents().filter(QStringLiteral("resend me")).size(), before + 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Unsent().empty(); }, 5000)) << Unsent().size();
    EXPECT_TRUE(OwnRows()[0].failReason.isEmpty()) << "the resend forgot the words";
}

// Failed rows stand in the order they were typed or last resent, the same after a restart: a
// resend is a send of now, in the store as on screen.
TEST_F(IMControllerSendE2e, AResentRowStaysBelowTheRowsFailedBeforeItAcrossARestart)
{
    OpenChat();
    Config({{"send_failures", QJsonObject{{"tries", 100}, {"status", 1004}, {"match", "order kept"}}}});
    const auto texts = [&] {
        QStringList out;
        for (const CMsgInfo& m : OwnRows()) {
            out << QStringLiteral("%1:%2").arg(m.ContentString().section(QLatin1Char(' '), -1)).arg(m.sendState);
        }
        return out.join(QLatin1Char(' '));
    };
    for (const char* text : {"order kept first", "order kept second"}) {
        const size_t before = OwnRows().size();
        Type(QLatin1String(text));
        m_ctrl->_onUISendBtnClicked(kChat);
        ASSERT_TRUE(QTest::qWaitFor([&] { return OwnRows().size() == before + 1 && OwnRows().back().sendState == 2; }, 10000));
    }
    const CMsgInfo first = OwnRows().front();
    emit m_wnd.GetMsgListDelegate()->onResendMsg(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return texts() == "second:2 first:2"; }, 10000)) << texts().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto unsent = Unsent();
        return unsent.size() == 2u && unsent[0].sendState == 2 && unsent[1].sendState == 2;
    }, 5000));

    Restart();
    OpenChat();
    ASSERT_TRUE(QTest::qWaitFor([&] { return OwnRows().size() == 2u; }, 10000));
    EXPECT_EQ(texts().toStdString(), "second:2 first:2");
    Config({{"send_failures", QJsonValue()}});
}

// The server's words for a refused send stay with the failed row: the cell's menu says them at
// once, and the row read back after a restart still does, plain and on one line.
TEST_F(IMControllerSendE2e, AFailedRowStillSaysWhyAfterARestart)
{
    OpenChat();
    Config({{"send_failures", QJsonObject{{"tries", 1}, {"status", 1004}, {"match", "kept words"},
                                          {"message", QStringLiteral("\u202eWriting\nhere is <b>closed</b>")}}}});
    Type(QStringLiteral("kept words"));
    m_ctrl->_onUISendBtnClicked(kChat);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !OwnRows().empty() && OwnRows()[0].sendState == 2; }, 10000));
    const QString said = QStringLiteral("Not sent: Writing here is <b>closed</b>(off)");
    const auto menu = [&](const CMsgInfo& row) {
        return CMsgMenu::Describe(CMsgMenu::TextMenu(row, CMsgMenu::kTextView, m_ctrl->MsgMenuContext(row)));
    };
    const QString reqId = OwnRows()[0].reqId;
    const auto cell = [&]() -> IMsgBaseItem* {
        for (CTableViewCell* visible : m_wnd.GetMsgListWidget()->GetVisibleCells()) {
            auto* item = dynamic_cast<IMsgBaseItem*>(visible);
            if (item && item->GetReqId() == reqId) {
                return item;
            }
        }
        return nullptr;
    };
    ASSERT_NE(cell(), nullptr);
    EXPECT_EQ(menu(*cell()->GetMsgInfo()).value(0), said) << "what the cell's menu is built from";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Unsent().empty() && !Unsent()[0].failReason.isEmpty(); }, 5000));

    Restart();
    OpenChat();
    ASSERT_TRUE(QTest::qWaitFor([&] { return OwnRows().size() == 1u; }, 10000));
    const CMsgInfo row = OwnRows()[0];
    EXPECT_EQ(row.reqId, reqId);
    EXPECT_EQ(row.sendState, 2);
    EXPECT_EQ(menu(row).value(0), said);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell() != nullptr; }, 5000));
    EXPECT_EQ(menu(*cell()->GetMsgInfo()).value(0), said);
}

QString Describe(const std::vector<CMsgInfo>& rows)
{
    QStringList out;
    for (const CMsgInfo& m : rows) {
        out << QStringLiteral("%1/%2/%3/%4").arg(static_cast<qint64>(m.msgId)).arg(m.sendState).arg(m.reqId, m.text);
    }
    return out.join(QLatin1String(", "));
}

// One's own messages are never unread: after restarts, with sends whose own push came before
// their answer, the divider of the chat reopened stands below them, never among or above them.
TEST_F(IMControllerSendE2e, TheUnreadDividerNeverStandsAmongOwnMessagesAfterARestart)
{
    const std::vector<qint64> bobs = Write(kChat, kBob, 2, true);
    ASSERT_EQ(bobs.size(), 2u);
    // Opened from the session list with the session as stored, its read position at bob's last
    // message: where the server keeps it when sends do not move it, and where a list loaded
    // before the sends has it.
    const auto open = [&] {
        CSessionInfo stored;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_context->session->GetSessionInfo(kChat, stored) && stored.maxMsgId >= bobs.back(); },
            10000));
        stored.lastReadMsgId = bobs.back();
        m_wnd.SetMyGid(kAlice);
        m_ctrl->_onOpenSessDone(ClientUtils::CreateUuid(), stored, IMShowInfo(), {});
    };
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownIds().size() >= 2u; }, 10000));
    // The answers come late: each message's own push is here first.
    Config({{"send_failures", QJsonObject{{"late_reply_ms", 400}}}});
    const auto dividerAmongOwn = [&] {
        const std::vector<CMsgInfo> rows = m_wnd.GetMsgListDelegate()->GetMsgInfoList();
        const auto divider = std::find_if(rows.begin(), rows.end(),
                                          [](const CMsgInfo& m) { return m.msgType == kMsgTypeHistoryTip; });
        return std::any_of(divider, rows.end(), [](const CMsgInfo& m) {
            return m.sender == kAlice && m.msgType < kMsgTypeTimeDivider;
        });
    };
    size_t sent = 0;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        for (const char* text : {"one", "two", "three"}) {
            Type(QStringLiteral("%1 of run %2").arg(QLatin1String(text)).arg(run));
            m_ctrl->_onUISendBtnClicked(kChat);
            ++sent;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    const auto rows = OwnRows();
                    return rows.size() == sent &&
                           std::all_of(rows.begin(), rows.end(), [](const CMsgInfo& m) { return m.msgId > 0; });
                },
                10000))
                << Describe(OwnRows()).toStdString();
        }
        Restart();
        open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return OwnRows().size() == sent; }, 10000))
            << Describe(m_wnd.GetMsgListDelegate()->GetMsgInfoList()).toStdString();
        EXPECT_FALSE(dividerAmongOwn()) << Describe(m_wnd.GetMsgListDelegate()->GetMsgInfoList()).toStdString();
    }
}

// A chat read to its end has nothing for the divider to mark: opened after a restart it has none,
// and a message the user sends then stands below no divider.
TEST_F(IMControllerSendE2e, AChatReadToItsEndOpensWithoutADividerAndOwnMessagesStandBelowNone)
{
    const std::vector<qint64> bobs = Write(kChat, kBob, 3, true);
    ASSERT_EQ(bobs.size(), 3u);
    Restart();
    CSessionInfo stored;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_context->session->GetSessionInfo(kChat, stored) && stored.maxMsgId >= bobs.back(); }, 10000));
    stored.lastReadMsgId = bobs.back();
    m_wnd.SetMyGid(kAlice);
    m_ctrl->_onOpenSessDone(ClientUtils::CreateUuid(), stored, IMShowInfo(), {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownIds().size() >= 3u && ShownIds().back() == bobs.back(); }, 10000));
    const auto dividers = [&] {
        const std::vector<CMsgInfo> rows = m_wnd.GetMsgListDelegate()->GetMsgInfoList();
        return std::count_if(rows.begin(), rows.end(), [](const CMsgInfo& m) { return m.msgType == kMsgTypeHistoryTip; });
    };
    EXPECT_EQ(dividers(), 0) << Describe(m_wnd.GetMsgListDelegate()->GetMsgInfoList()).toStdString();
    Type(QStringLiteral("after everything was read"));
    m_ctrl->_onUISendBtnClicked(kChat);
    ASSERT_TRUE(QTest::qWaitFor([&] { return AllConfirmed(); }, 10000));
    const std::vector<CMsgInfo> rows = m_wnd.GetMsgListDelegate()->GetMsgInfoList();
    const auto divider = std::find_if(rows.begin(), rows.end(), [](const CMsgInfo& m) { return m.msgType == kMsgTypeHistoryTip; });
    EXPECT_TRUE(std::none_of(divider, rows.end(), [](const CMsgInfo& m) { return m.sender == kAlice; }))
        << Describe(rows).toStdString();
}

// A chat that has no message of the server yet: the row that failed there is shown when the chat
// is opened again.
TEST_F(IMControllerSendE2e, AFailedRowOfAChatWithoutMessagesShowsWhenItIsOpenedAgain)
{
    const QString quiet = QStringLiteral("g-quiet");
    g_server->Control("/control/enterprise/session",
                      QJsonDocument(QJsonObject{{"sessionId", quiet}, {"members", QJsonArray{kAlice, kBob}}, {"type", 1},
                                                {"title", "Quiet"}, {"isGroup", true}})
                          .toJson(QJsonDocument::Compact)
                          .toStdString());
    CSessionInfo stored;
    ASSERT_TRUE(m_context->session->GetSessionInfo(quiet, stored));
    ASSERT_EQ(stored.maxMsgId, 0);
    OpenChat(quiet, 1, {kAlice, kBob});
    Config({{"send_failures", QJsonObject{{"tries", 1}, {"status", 1004}, {"match", "nobody saw it"}}}});
    Type(QStringLiteral("nobody saw it"));
    m_ctrl->_onUISendBtnClicked(quiet);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Unsent(quiet).size() == 1u && Unsent(quiet)[0].sendState == 2; }, 10000));

    // The other chat's page drawn first: the window no longer holds the row when the chat comes back.
    const auto shownHere = [&] {
        const std::vector<CMsgInfo> rows = OwnRows();
        return std::any_of(rows.begin(), rows.end(),
                           [](const CMsgInfo& m) { return m.content.contains(QStringLiteral("nobody saw it")); });
    };
    OpenChat();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shownHere(); }, 10000));
    OpenChat(quiet, 1, {kAlice, kBob});
    ASSERT_TRUE(QTest::qWaitFor([&] { return OwnRows().size() == 1u; }, 10000));
    EXPECT_TRUE(OwnRows()[0].content.contains(QStringLiteral("nobody saw it")));
    EXPECT_EQ(OwnRows()[0].sendState, 2);
}

// While the server holds the read of a chat's first page, bob's message is pushed and alice's send
// is refused: both are drawn at once, and both stay below the page when it comes.
TEST_F(IMControllerSendE2e, WhatArrivesWhileTheFirstPageIsReadStaysBelowThePage)
{
    const std::vector<qint64> first = Write(kChat, kBob, 20, false);
    ASSERT_EQ(first.size(), 20u);
    const qint64 base = first.front() - 1;
    const QString historyPath = QStringLiteral("/v3/api/zrmsg/client.message.list");
    // Only the page's read: it asks up to the newest of the twenty, a push's fetch asks for its own id.
    g_server->Control("/control/hold", QJsonDocument(QJsonObject{{"path", historyPath},
                                                                 {"match", QString::number(first.back())}})
                                           .toJson(QJsonDocument::Compact)
                                           .toStdString());
    m_wnd.SetMyGid(kAlice);
    m_ctrl->_onOpenSessDone(ClientUtils::CreateUuid(), Chat(base + 20, base, base + 20), IMShowInfo(), {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Held(historyPath) >= 1; }, 10000));

    const QString own = QStringLiteral("typed while the page is read");
    Config({{"send_failures", QJsonObject{{"tries", 1}, {"status", 1004}, {"match", own}}}});
    Type(own);
    m_ctrl->_onUISendBtnClicked(kChat);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Unsent().size() == 1u && Unsent()[0].sendState == 2; }, 10000));
    const std::vector<qint64> pushed = Write(kChat, kBob, 1, true);
    ASSERT_EQ(pushed.size(), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownIds() == pushed; }, 10000)) << "the push drawn while the page is read";
    g_server->Control("/control/release", "{}");

    std::vector<qint64> expected = first;
    expected.push_back(pushed.front());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShownIds() == expected; }, 10000))
        << "shown: " << ::testing::PrintToString(ShownIds());
    EXPECT_EQ(m_ctrl->SessNewestMsgId(kChat), pushed.front());
    EXPECT_TRUE(QTest::qWaitFor([&] { return OwnRows().size() == 1u; }, 5000)) << OwnRows().size();
    ASSERT_FALSE(OwnRows().empty());
    EXPECT_TRUE(OwnRows()[0].content.contains(own));
    EXPECT_EQ(OwnRows()[0].sendState, 2);
}

// A send refused once is retried; the server pushes it to alice's device before it answers the
// retry. Text, picture and file each end in one confirmed row and no unsent copy.
TEST_F(IMControllerSendE2e, ARetriedSendWhosePushComesFirstEndsInOneConfirmedRow)
{
    OpenChat();
    const QString picture = m_dir.path() + QStringLiteral("/image/retried.png");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(picture));
    const QString file = SendFolderFile(QStringLiteral("retried.txt"), QByteArray(3000, 'r'));
    ASSERT_FALSE(file.isEmpty());
    const struct {
        const char* match;
        std::function<void()> send;
    } cases[] = {
        {"retried text",
         [&] {
             Type(QStringLiteral("retried text"));
             m_ctrl->_onUISendBtnClicked(kChat);
         }},
        {"retried.png",
         [&] {
             CMsgInfo msg;
             msg.sessionId = kChat;
             msg.sender = kAlice;
             msg.msgType = kMsgTypeImage;
             msg.content = QStringLiteral("{\"msgType\":16,\"name\":\"retried.png\"}");
             msg.fileInfo.filePath = picture;
             msg.fileInfo.fileName = QStringLiteral("retried.png");
             msg.fileInfo.fileSize = QFileInfo(picture).size();
             std::vector<CMsgInfo> list{msg};
             m_sending->_sendInputTextEditMsgInfo(list, 0);
         }},
        {"retried.txt", [&] { m_ctrl->_onSendFile(kChat, file); }},
    };
    size_t rows = 0;
    for (const auto& c : cases) {
        Config({{"send_failures",
                 QJsonObject{{"tries", 1}, {"status", 9}, {"match", c.match}, {"late_reply_ms", 1200}}}});
        const int tries = SentContents().filter(QLatin1String(c.match)).size();
        c.send();
        ++rows;
        EXPECT_TRUE(QTest::qWaitFor([&] { return SentContents().filter(QLatin1String(c.match)).size() == tries + 2; },
                                    20000))
            << c.match;
        EXPECT_TRUE(QTest::qWaitFor([&] { return OwnRows().size() == rows && AllConfirmed() && Unsent().empty(); },
                                    20000))
            << c.match << ": " << OwnRows().size() << " rows, " << Unsent().size() << " unsent" << [&] {
                   QStringList out;
                   for (const CMsgInfo& m : OwnRows()) {
                       out << QStringLiteral("%1/%2/%3").arg(qint64(m.msgId)).arg(m.reqId).arg(m.sendState);
                   }
                   return out.join(' ').toStdString();
               }();
    }
    Config({{"send_failures", QJsonValue()}});
}

// One's own message received while a send of its words waits for its answer may be that send:
// the chat draws the sending row alone for both, and the answer decides. The same id: one sent
// row. Another id (another device sent the same words first, or a try the server stored before it
// refused and the send was tried again): both. A refusal: the failed row and the message. A failed
// row is never drawn for a message, nor changed by one. The chat opened again shows the same.
TEST_F(IMControllerSendE2e, AnOwnMessageReceivedBeforeItsSendsAnswerIsDrawnOnceUntilTheAnswer)
{
    OpenChat();
    const QString sendPath = QStringLiteral("/v3/api/zrmsg/client.message.send");
    enum class Hold { Answer, Request, None };
    const struct {
        const char* words;
        QJsonValue failures;
        Hold hold;
        bool otherDevice; // the same words written by another device of alice's, pushed
        QStringList beforeAnswer;
        QStringList afterAnswer;
    } cases[] = {
        {"paired then answered", QJsonValue(), Hold::Answer, false, {"sending"}, {"sent"}},
        {"another device first", QJsonValue(), Hold::Request, true, {"sending"}, {"sent", "sent"}},
        {"pushed then refused",
         QJsonObject{{"tries", 1}, {"status", 1004}, {"after_store", true}, {"pushed", true}, {"match", "pushed then refused"}},
         Hold::Answer, false, {"sending"}, {"failed", "sent"}},
        {"stored then tried again",
         QJsonObject{{"tries", 1}, {"status", 9}, {"after_store", true}, {"pushed", true}, {"match", "stored then tried again"}},
         Hold::Answer, false, {"sending"}, {"sent", "sent"}},
        {"failed before the push", QJsonObject{{"tries", 1}, {"status", 1004}, {"match", "failed before the push"}},
         Hold::None, true, {"failed", "sent"}, {"failed", "sent"}},
    };
    const auto rowsOf = [&](const QString& words, bool listed) {
        QStringList states;
        for (const CMsgInfo& m : m_wnd.GetMsgListDelegate()->GetMsgInfoList()) {
            if (m.msgType < kMsgTypeTimeDivider && (listed || !m.isDelete) && m.ContentString().contains(words)) {
                states << (m.sendState == 2 ? "failed" : (m.msgId > 0 ? "sent" : "sending"));
            }
        }
        return states;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        const QString words = QLatin1String(c.words);
        Config({{"send_failures", c.failures}});
        if (c.hold != Hold::None) {
            g_server->Control("/control/hold", QJsonDocument(QJsonObject{{"path", sendPath}, {"answer", c.hold == Hold::Answer}})
                                                   .toJson(QJsonDocument::Compact)
                                                   .toStdString());
        }
        Type(words);
        m_ctrl->_onUISendBtnClicked(kChat);
        CMsgInfo failed;
        if (c.hold == Hold::None) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return rowsOf(words, true) == QStringList{"failed"}; }, 10000));
            failed = OwnRows().back();
        }
        if (c.otherDevice) {
            const QJsonObject body{{"sessionId", kChat}, {"sender", kAlice}, {"texts", QJsonArray{words}}};
            g_server->Control("/control/enterprise/messages", QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
        }
        // The message of the server is in the list, drawn or not.
        ASSERT_TRUE(QTest::qWaitFor([&] { return rowsOf(words, true).contains("sent"); }, 10000)) << rowsOf(words, true).join(',').toStdString();
        EXPECT_EQ(rowsOf(words, false).join(',').toStdString(), c.beforeAnswer.join(',').toStdString()) << "before the answer";
        g_server->Control("/control/release", "{}");
        EXPECT_TRUE(QTest::qWaitFor([&] { return rowsOf(words, false) == c.afterAnswer; }, 15000))
            << rowsOf(words, false).join(',').toStdString();
        if (c.hold == Hold::None) {
            const std::vector<CMsgInfo> unsent = Unsent();
            const auto stored = std::find_if(unsent.begin(), unsent.end(),
                                             [&](const CMsgInfo& m) { return m.reqId == failed.reqId; });
            ASSERT_NE(stored, unsent.end());
            EXPECT_EQ(stored->sendState, 2) << "the failed row is left as it was";
            const std::vector<CMsgInfo> own = OwnRows();
            const auto still = std::find_if(own.begin(), own.end(), [&](const CMsgInfo& m) { return m.reqId == failed.reqId; });
            ASSERT_NE(still, own.end());
            EXPECT_EQ(still->msgId, failed.msgId);
        }
        // What the server holds is what the chat shows, live and opened again.
        ReopenChat();
        EXPECT_TRUE(QTest::qWaitFor([&] { return rowsOf(words, false) == c.afterAnswer; }, 10000))
            << "opened again: " << rowsOf(words, false).join(',').toStdString();
    }
    Config({{"send_failures", QJsonValue()}});
}


// A burst typed faster than its answers come (each answer late, after the push of its message),
// bob writing in between: at every moment the chat shows one's own messages in the order typed,
// in its rows and on screen, sending or sent; at the end each once, sent, and the server holds
// them in that order.
TEST_F(IMControllerSendE2e, OwnMessagesOfABurstWithLateAnswersStandInTheOrderTypedAtEveryMoment)
{
    Write(kChat, kBob, 2, false);
    Config({{"send_failures", QJsonObject{{"tries", 0}, {"late_reply_ms", 300}, {"match", "burst"}}}});
    // The chat's first page comes late too: the first messages are typed while it is read.
    const QString pagePath = QStringLiteral("/v3/api/zrmsg/client.message.list");
    g_server->Control("/control/hold", QJsonDocument(QJsonObject{{"path", pagePath}, {"match", kChat}})
                                           .toJson(QJsonDocument::Compact)
                                           .toStdString());
    OpenChat();
    QStringList typed;
    for (int i = 1; i <= 10; ++i) {
        typed << QStringLiteral("burst %1").arg(i, 2, 10, QLatin1Char('0'));
    }
    const auto typedIndex = [&](const CMsgInfo& m) {
        for (int i = 0; i < typed.size(); ++i) {
            if (m.ContentString().contains(typed[i])) {
                return i;
            }
        }
        return -1;
    };
    const auto stateOf = [](const CMsgInfo& m) {
        return m.sendState == 2 ? QStringLiteral("failed") : (m.msgId > 0 ? QStringLiteral("sent") : QStringLiteral("sending"));
    };
    QStringList faults;
    int samples = 0;
    // What the chat shows now: its rows, and the cells drawn, top to bottom.
    const auto sample = [&] {
        ++samples;
        std::vector<std::pair<int, QString>> rows;
        for (const CMsgInfo& m : m_wnd.GetMsgListDelegate()->GetMsgInfoList()) {
            if (!m.isDelete && m.sender == kAlice && m.msgType < kMsgTypeTimeDivider && typedIndex(m) >= 0) {
                rows.emplace_back(typedIndex(m), stateOf(m));
            }
        }
        std::vector<std::pair<int, std::pair<int, QString>>> cells;
        for (CTableViewCell* cell : m_wnd.GetMsgListWidget()->GetVisibleCells()) {
            auto* item = dynamic_cast<IMsgBaseItem*>(cell);
            if (item && cell->isVisible() && item->GetMsgInfo()->sender == kAlice && typedIndex(*item->GetMsgInfo()) >= 0) {
                cells.push_back({cell->y(), {typedIndex(*item->GetMsgInfo()), stateOf(*item->GetMsgInfo())}});
            }
        }
        std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::pair<int, QString>> drawn;
        for (const auto& cell : cells) {
            drawn.push_back(cell.second);
        }
        for (const auto* seen : {&rows, &drawn}) {
            if (std::is_sorted(seen->begin(), seen->end(), [](const auto& a, const auto& b) { return a.first < b.first; }) &&
                std::adjacent_find(seen->begin(), seen->end(), [](const auto& a, const auto& b) {
                    return a.first == b.first;
                }) == seen->end()) {
                continue;
            }
            QStringList shown;
            for (const auto& [index, state] : *seen) {
                shown << QStringLiteral("%1 %2").arg(index + 1, 2, 10, QLatin1Char('0')).arg(state);
            }
            faults << QStringLiteral("%1: %2").arg(seen == &rows ? "rows" : "drawn", shown.join(QStringLiteral(", ")));
        }
    };
    for (int i = 0; i < typed.size(); ++i) {
        Type(typed[i]);
        m_ctrl->_onUISendBtnClicked(kChat);
        sample();
        if (i == 2) {
            EXPECT_GE(Held(pagePath), 1) << "the page was read before the burst";
            g_server->Control("/control/release", "{}");
        }
        if (i == 4 || i == 7) {
            Write(kChat, kBob, 1, true);
        }
        QTest::qWaitFor([&] {
            sample();
            return false;
        }, 60);
    }
    const auto served = [&] { return SentContents().filter(QStringLiteral("burst ")).size(); };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            sample();
            const auto rows = OwnRows();
            // Sent: the server's id (a row the page brought from the store keeps the record's state).
            return served() == typed.size() && rows.size() == static_cast<size_t>(typed.size()) &&
                   std::all_of(rows.begin(), rows.end(), [&](const CMsgInfo& m) { return stateOf(m) == "sent"; });
        },
        30000))
        << served() << " sent, " << OwnRows().size() << " rows";
    sample();
    EXPECT_GT(samples, 100);
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " samples out of the order typed, the first: "
                                  << faults.mid(0, 3).join(QStringLiteral("\n")).toStdString();
    QStringList shown;
    for (const CMsgInfo& m : OwnRows()) {
        shown << typed.value(typedIndex(m));
    }
    EXPECT_EQ(shown, typed);
    const QStringList sent = SentContents().filter(QStringLiteral("burst "));
    for (int i = 0; i < typed.size() && i < sent.size(); ++i) {
        EXPECT_TRUE(sent[i].contains(typed[i])) << sent[i].toStdString();
    }
    Config({{"send_failures", QJsonValue()}});
}
// Messages sent while the chat shows an older page are stored and shown the moment they are sent,
// each with its own text; they go out in the order sent, a message sent at the newest page waits
// behind them, and once the newest page is shown they stand after it. The input, holding the next
// message by then, is left alone.
TEST_F(IMControllerSendE2e, MessagesSentAtAnOlderPageAreStoredAndShownAtOnceAndGoOutInOrder)
{
    const qint64 shownNewest = Write(kChat, kBob, 3, true).back();
    OpenChat();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ShownIds().empty() && ShownIds().back() == shownNewest; }, 10000));
    const qint64 newest = Write(kChat, kBob, 3, false).back();
    CSessionInfo sess = m_wnd.GetSessInfo();
    sess.maxMsgId = newest;
    sess.firstMsgIdLocal = FixtureMsgId(1);
    m_sending->CacheSess(sess);
    // Their answers come late: the newest page and a later Enter come before them.
    Config({{"send_failures", QJsonObject{{"tries", 0}, {"late_reply_ms", 700}, {"match", "message 00"}}}});

    const QStringList texts = {QStringLiteral("message 001"), QStringLiteral("message 002")};
    for (int i = 0; i < texts.size(); ++i) {
        Type(texts[i]);
        m_ctrl->_onUISendBtnClicked(kChat);
        EXPECT_TRUE(m_wnd.GetInputEdit()->toPlainText().isEmpty()) << "taken by the send";
        // Before anything else happens to it: in the store and on screen, sending.
        const auto stored = Unsent();
        ASSERT_EQ(stored.size(), size_t(i + 1));
        EXPECT_TRUE(stored.back().content.contains(texts[i]));
        ASSERT_EQ(OwnRows().size(), size_t(i + 1));
        EXPECT_TRUE(OwnRows().back().content.contains(texts[i]));
        EXPECT_EQ(OwnRows().back().sendState, 1);
    }
    Type(QStringLiteral("ren"));
    // The newest page is in; a message typed now joins the line behind the two.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto ids = ShownIds();
        return std::count(ids.begin(), ids.end(), newest) == 1;
    }, 15000));
    const QString input = m_wnd.GetInputEdit()->toPlainText();
    Type(QStringLiteral("message 003"));
    m_ctrl->_onUISendBtnClicked(kChat);
    Type(input);
    ASSERT_TRUE(QTest::qWaitFor([&] { return SentContents().filter(QStringLiteral("message 00")).size() == 3; }, 15000))
        << SentContents().join('\n').toStdString();
    const QStringList sent = SentContents().filter(QStringLiteral("message 00"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(sent[i].contains(QStringLiteral("message 00%1").arg(i + 1))) << sent[i].toStdString();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return OwnRows().size() == 3 && AllConfirmed(); }, 15000));
    // Shown after the newest page, in the order sent, once each.
    QStringList shown;
    for (const CMsgInfo& m : m_wnd.GetMsgListDelegate()->GetMsgInfoList()) {
        if (m.msgType >= kMsgTypeTimeDivider || m.isDelete) {
            continue;
        }
        shown << (m.sender == kAlice ? m.ContentString() : QString::number(static_cast<qint64>(m.msgId) - newest));
    }
    EXPECT_EQ(shown.mid(shown.indexOf(QStringLiteral("0"))).join(QLatin1Char('|')).toStdString(),
              "0|message 001|message 002|message 003");
    EXPECT_EQ(m_wnd.GetInputEdit()->toPlainText(), QStringLiteral("ren"));
    Config({{"send_failures", QJsonValue()}});
}

// The user leaves a chat while its page (asked for a message sent at an older page), and the
// previous group's presence answer, are on their way: the page waits behind a pushed message of
// that chat whose fetch the server holds until the other chat is shown. The chat shown then keeps
// its rows, its input and its member list, and the message still reaches its own chat.
TEST_F(IMControllerSendE2e, LateAnswersOfTheChatLeftTouchNeitherTheShownChatNorItsInput)
{
    ASSERT_TRUE(g_server->Packets({{"op", "presence_config"}, {"answer", true}}).value("ok").toBool(true));
    const qint64 salesNewest = Write(QStringLiteral("g-sales"), 57, 2, true).back();
    CSessionInfo sales;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return m_context->session->GetSessionInfoFromLocal(QStringLiteral("g-sales"), sales) &&
                   sales.maxMsgId == salesNewest;
        },
        10000));
    OpenChat(QStringLiteral("g-engineering"), 1, {kAlice, kBob, 57});
    const qint64 shownNewest = Write(kChat, kBob, 3, true).back();
    OpenChat();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ShownIds().empty() && ShownIds().back() == shownNewest; }, 10000));
    const qint64 newest = Write(kChat, kBob, 3, false).back();
    CSessionInfo sess = m_wnd.GetSessInfo();
    sess.maxMsgId = newest;
    sess.firstMsgIdLocal = FixtureMsgId(1);
    m_sending->CacheSess(sess);

    // A message of bob's chat pushed now is fetched on the queue that answers pages: the server
    // holds that fetch, and the page asked next waits behind it.
    const std::string historyPath = "/v3/api/zrmsg/client.message.list";
    g_server->Control("/control/hold", QJsonDocument(QJsonObject{{"path", QString::fromStdString(historyPath)},
                                                                 {"match", kChat}})
                                           .toJson(QJsonDocument::Compact)
                                           .toStdString());
    Write(kChat, kBob, 1, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Held(QString::fromStdString(historyPath)) >= 1; }, 10000));
    QSignalSpy pages(m_model.get(), &CSessionModel::onGetSessHistoryMsgInfoListSucc);
    Type(QStringLiteral("parked for bob"));
    m_ctrl->_onUISendBtnClicked(kChat);
    CSessionInfo engineering;
    engineering.sessionId = QStringLiteral("g-engineering");
    engineering.type = 1;
    engineering.members = {kAlice, kBob, 57};
    QSignalSpy presence(m_model.get(), &CSessionModel::onGetSessMemberStateSortSucc);
    m_model->GetSessUserState(engineering, {});
    // Before either answer is handled, the user is in the sales group and types there.
    m_ctrl->_onOpenSessDone(ClientUtils::CreateUuid(), sales, IMShowInfo(), {});
    ASSERT_EQ(m_wnd.GetSessionId(), QStringLiteral("g-sales"));
    Type(QStringLiteral("typed in sales"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return SentContents().filter(QStringLiteral("parked for bob")).size() == 1; },
                                15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !presence.isEmpty(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ShownIds().empty() && ShownIds().back() == salesNewest; }, 10000));
    const std::vector<qint64> salesShown = ShownIds();
    // Only now, with the sales group shown, the page of bob's chat comes.
    EXPECT_TRUE(pages.isEmpty());
    g_server->Control("/control/release", "{}");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pages.isEmpty(); }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(ShownIds(), salesShown) << "the page of the chat left";
    EXPECT_EQ(m_wnd.GetSessionId(), QStringLiteral("g-sales"));
    EXPECT_EQ(m_wnd.GetInputEdit()->toPlainText(), QStringLiteral("typed in sales"));
    std::vector<qint64> members;
    if (CParticipantListView* list = m_wnd.GetParticipantListView(); list && list->model()) {
        for (int i = 0; i < list->model()->rowCount(); ++i) {
            members.push_back(list->model()->index(i, 0).data(kParticipantInfoRole).value<ParticipantItemInfo>().userId);
        }
    }
    EXPECT_EQ(std::count(members.begin(), members.end(), kBob), 0) << "the engineering group's members";
    EXPECT_TRUE(QTest::qWaitFor([&] { return Unsent().empty(); }, 10000));
    EXPECT_TRUE(QJsonDocument(BobsContents()).toJson().contains("parked for bob")) << "the message reached bob's chat";
}

// A one-to-one peer deleted from the enterprise: the chat still lists both users, but neither a
// text nor a file is sent to them.
TEST_F(IMControllerSendE2e, ADeletedPeerIsRefusedAtSend)
{
    CSessionInfo s;
    s.sessionId = kChat;
    s.type = 0;
    s.members = {kAlice, kBob};
    m_wnd.SetMyGid(kAlice);
    CUserInfo bob;
    bob.gid = kBob;
    bob.account = QStringLiteral("bob");
    bob.isDeleted = true;
    m_ctrl->_onOpenSessDone(ClientUtils::CreateUuid(), s, IMShowInfo(), {bob});
    ASSERT_EQ(m_wnd.GetSessionId(), kChat);
    const QString path = SendFolderFile(QStringLiteral("for-a-deleted-peer.txt"), QByteArray(100, 'd'));
    ASSERT_FALSE(path.isEmpty());
    const std::function<void()> sends[] = {[&] {
                                               Type(QStringLiteral("to a deleted peer"));
                                               m_ctrl->_onUISendBtnClicked(kChat);
                                           },
                                           [&] { m_ctrl->_onSendFile(kChat, path); }};
    for (const auto& send : sends) {
        MessageBoxAnswer answer(QDialogButtonBox::Ok);
        send();
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.asked; }, 5000));
        EXPECT_EQ(answer.text, QStringLiteral("The member has been deleted"));
    }
    EXPECT_TRUE(OwnRows().empty());
    EXPECT_TRUE(Unsent().empty());
    EXPECT_TRUE(SentContents().filter(QStringLiteral("deleted peer")).isEmpty());
}

// A relogin of the same run while a file uploads: its row stays "sending" in the store (only rows
// an earlier run left are failed) and the upload goes on to one confirmed message.
TEST_F(IMControllerSendE2e, ARelogInDuringAnUploadLeavesTheUploadLive)
{
    OpenChat();
    Config({{"upload_stall", 2}});
    m_ctrl->SetUploadStallMs(20000);
    const QString path = SendFolderFile(QStringLiteral("long upload.bin"), QByteArray(3000, 'u'));
    ASSERT_FALSE(path.isEmpty());
    m_ctrl->_onSendFile(kChat, path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Unsent().size() == 1u; }, 5000));
    m_ctrl->_onLoginDone(kAlice);
    bool failedMeanwhile = false;
    const bool confirmed = QTest::qWaitFor(
        [&] {
            for (const CMsgInfo& row : Unsent()) {
                failedMeanwhile = failedMeanwhile || row.sendState == 2;
            }
            return AllConfirmed();
        },
        20000);
    Config({{"upload_stall", 0}});
    EXPECT_TRUE(confirmed);
    EXPECT_FALSE(failedMeanwhile) << "the relogin failed a live send";
    EXPECT_EQ(OwnRows().size(), 1u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Unsent().empty(); }, 5000));
}

// Opening a group reads its announcement for the side panel (and the unconfirmed banner).
TEST_F(IMControllerSendE2e, OpeningAGroupReadsItsAnnouncement)
{
    const auto asked = [] {
        int count = 0;
        for (const QJsonValue& request : g_server->Requests("/v3/api/zrinfo/get.common.cfg")) {
            count += request.toObject().value("body").toString().contains(QStringLiteral("announcement:g-sales"));
        }
        return count;
    };
    const int before = asked();
    OpenChat(QStringLiteral("g-sales"), 1, {kAlice, 57, 58});
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked() > before; }, 10000));
}

// A text and a picture made from one input at one instant of a frozen clock keep apart: each has
// its own local id in the window and in its stored unsent copy.
TEST_F(IMControllerSendE2e, TwoMessagesOfOneInputGetDistinctLocalIdsUnderAFrozenClock)
{
    OpenChat();
    Config({{"send_failures", QJsonObject{{"tries", 10}, {"status", 1004}}}});
    m_ctrl->SetClock([] { return qint64(1765000000000); });
    const QString path = m_dir.path() + QStringLiteral("/image/frozen.png");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    ASSERT_TRUE(image.save(path));
    CMsgInfo text;
    text.sessionId = kChat;
    text.sender = kAlice;
    text.msgType = kMsgTypeText;
    text.content = QStringLiteral("{\"msgType\":0,\"text\":[{\"txt\":\"and a picture\"}]}");
    text.ParseContent();
    CMsgInfo picture = text;
    picture.msgType = kMsgTypeImage;
    picture.content = QStringLiteral("{\"msgType\":16,\"name\":\"frozen.png\"}");
    picture.fileInfo.filePath = path;
    picture.fileInfo.fileName = QStringLiteral("frozen.png");
    picture.fileInfo.fileSize = QFileInfo(path).size();
    std::vector<CMsgInfo> list{text, picture};
    m_sending->_sendInputTextEditMsgInfo(list, 0);
    const auto rows = OwnRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[0].msgId, rows[1].msgId);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto stored = Unsent();
            return stored.size() == 2 && stored[0].sendState == 2 && stored[1].sendState == 2;
        },
        20000));
    const auto stored = Unsent();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_NE(stored[0].msgId, stored[1].msgId);
    Config({{"send_failures", QJsonValue()}});
}

// The window's "@" in a group that includes the user opens the mention popup through the controller
// with the group's other members only.
TEST_F(IMControllerSendE2e, TheMentionPopupOpenedThroughTheControllerLeavesTheUserOut)
{
    auto popup = std::make_shared<CAtUserController>();
    popup->Init();
    popup->SetIMWnd(&m_wnd);
    popup->SetUserSource([](const std::set<qint64>& gids, QVector<CUserInfo>& out) {
        for (const qint64 gid : gids) {
            CUserInfo user;
            user.gid = gid;
            user.account = QStringLiteral("user%1").arg(gid);
            user.chsName = user.account;
            out.append(user);
        }
        return true;
    });
    OpenChat(QStringLiteral("g-engineering"), 1, {kAlice, kBob, 57});
    m_wnd.GetInputEdit()->textCursor().insertText(QStringLiteral("@"));
    emit m_wnd.onUIInputRichEditEnterAt(QStringLiteral("g-engineering"), QPoint(10, 10));
    std::set<qint64> offered;
    QAbstractItemModel* rows = popup->GetAtUserWnd()->GetListView()->model();
    for (int i = 0; rows && i < rows->rowCount(); ++i) {
        offered.insert(rows->index(i, 0).data(kParticipantInfoRole).value<ParticipantItemInfo>().userId);
    }
    EXPECT_EQ(offered, (std::set<qint64>{1, kBob, 57})) << "all members, then the others";
    popup->SetAtUserWndVisible(false);
}

TEST_F(IMControllerSendE2e, ASessionGoneOnTheServerOffersToCreateItAgain)
{
    OpenChat();
    Config({{"send_failures", QJsonObject{{"tries", 1}, {"status", 1007}}}});
    MessageBoxAnswer answer(QDialogButtonBox::No);
    Type(QStringLiteral("are you there"));
    m_ctrl->_onUISendBtnClicked(kChat);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.asked; }, 10000));
    EXPECT_EQ(answer.text, QStringLiteral("The session no longer exists, should it be recreated?"));
    EXPECT_EQ(OwnRows().at(0).sendState, 2);

    // Yes: the one-to-one session with bob is made again.
    Config({{"send_failures", QJsonObject{{"tries", 1}, {"status", 1007}, {"match", "still there"}}}});
    QSignalSpy created(m_model.get(), &CSessionModel::onCreateSingleSessSucc);
    MessageBoxAnswer yes(QDialogButtonBox::Yes);
    Type(QStringLiteral("still there?"));
    m_ctrl->_onUISendBtnClicked(kChat);
    ASSERT_TRUE(QTest::qWaitFor([&] { return yes.asked; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return created.size() > 0; }, 10000));
    EXPECT_EQ(created[0][1].value<CSessionInfo>().sessionId, kChat);
}

TEST_F(IMControllerSendE2e, UnsentMessagesShowFailedAfterARestartAndResendOnce)
{
    OpenChat();
    // A send that never got its answer: the first run ends with the row stored "sending".
    Config({{"send_failures", QJsonObject{{"tries", 1}, {"status", 1004}}}});
    Type(QStringLiteral("left behind"));
    m_ctrl->_onUISendBtnClicked(kChat);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Unsent().size() == 1u && Unsent()[0].sendState == 2; }, 10000));
    // The restart: rows of the earlier run read failed; a resend sends it once.
    m_wnd.ClearMsgList();
    m_ctrl->_onLoginDone(kAlice);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Unsent().size() == 1u && Unsent()[0].sendState == 2; }, 5000));
    CMsgInfo stored = Unsent()[0];
    stored.ParseContent();
    const int before = SentContents().filter(QStringLiteral("left behind")).size();
    m_ctrl->_onUiResendMsg(stored);
    ASSERT_TRUE(QTest::qWaitFor([&] { return AllConfirmed(); }, 10000));
    QTest::qWait(300);
    EXPECT_EQ(SentContents().filter(QStringLiteral("left behind")).size(), before + 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Unsent().empty(); }, 5000));
}

// The sign-in's check of the rows an earlier run left sending waits for a worker (a busy machine).
// The chat opened before it ends shows such a row sending; once the check failed it (its message
// never reached the server), the chat is read again and shows it failed. A message sent while the
// check waits is a live send, stored before the check reads the rows: the check leaves it alone
// (its request is held, so the server does not hold it yet), and its answer settles it.
TEST_F(IMControllerSendE2e, TheSignInCheckReadsTheChatShownAgainAndLeavesASendMadeMeanwhileLive)
{
    const QString left = QStringLiteral("left sending by the last run");
    const QString live = QStringLiteral("sent while the check runs");
    // The chat as the last run knew it, and the row it left.
    const qint64 bobs = Write(kChat, kBob, 1, true).back();
    OpenChat();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ShownIds().empty() && ShownIds().back() == bobs; }, 10000));
    CMsgInfo unsent;
    unsent.reqId = ClientUtils::CreateUuid();
    unsent.sessionId = kChat;
    unsent.sender = kAlice;
    unsent.sendTime = QDateTime::currentMSecsSinceEpoch() - 600000;
    unsent.msgId = -static_cast<double>(unsent.sendTime);
    unsent.msgType = kMsgTypeText;
    unsent.content = QStringLiteral("{\"msgType\":0,\"text\":[{\"txt\":\"%1\"}]}").arg(left);
    unsent.text = left;
    unsent.sendState = 1;
    m_model->SaveUnsendMsg(unsent, bobs);
    const auto stored = [&](const QString& words) {
        for (const CMsgInfo& row : Unsent()) {
            if (row.ContentString().contains(words)) {
                return row.sendState;
            }
        }
        return -1;
    };
    const auto shown = [&](const QString& words) {
        for (const CMsgInfo& m : OwnRows()) {
            if (m.ContentString().contains(words)) {
                return m.sendState == 2 ? QStringLiteral("failed") : (m.msgId > 0 ? QStringLiteral("sent") : QStringLiteral("sending"));
            }
        }
        return QStringLiteral("none");
    };
    const QString sendPath = QStringLiteral("/v3/api/zrmsg/client.message.send");
    const std::shared_ptr<void> releaseAll(nullptr, [](void*) { g_server->Control("/control/release", "{}"); });

    // A new run of the client: the chat opens before its sign-in's check has begun.
    m_ctrl.reset();
    m_wnd.ClearMsgList();
    velmo::model_test::ReleaseAndWait(m_files);
    StartClient(false);
    ReopenChat();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(left) == "sending"; }, 10000)) << shown(left).toStdString();
    GlobalPoolHeld busy;
    ASSERT_TRUE(busy.Held());
    m_ctrl->_onLoginDone(kAlice);
    g_server->Control("/control/hold", QJsonDocument(QJsonObject{{"path", sendPath}}).toJson(QJsonDocument::Compact).toStdString());
    Type(live);
    m_ctrl->_onUISendBtnClicked(kChat);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Held(sendPath) == 1; }, 10000));
    ASSERT_EQ(stored(live), 1);

    busy.Release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored(left) == 2; }, 10000)) << stored(left);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(left) == "failed"; }, 10000))
        << "the chat was not read again: " << shown(left).toStdString();
    EXPECT_EQ(stored(live), 1) << "the check took the live send for one of the last run";
    EXPECT_EQ(shown(live), "sending");

    g_server->Control("/control/release", "{}");
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(live) == "sent" && stored(live) == -1; }, 10000))
        << shown(live).toStdString() << " " << stored(live);
    EXPECT_EQ(shown(left), "failed");
    EXPECT_EQ(SentContents().filter(live).size(), 1);
}

TEST_F(IMControllerSendE2e, AFileIsStoredUploadedThenSent)
{
    OpenChat();
    const QString path = SendFolderFile(QStringLiteral("plan.txt"), QByteArray(4000, 'p'));
    ASSERT_FALSE(path.isEmpty());
    const int uploads = g_server->Requests("/v3/api/zrfile/upload.file").size();
    m_ctrl->_onSendFile(kChat, path);
    // Stored before the upload finished.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Unsent().empty() || AllConfirmed(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return AllConfirmed(); }, 20000));
    EXPECT_EQ(g_server->Requests("/v3/api/zrfile/upload.file").size(), uploads + 1);
    EXPECT_TRUE(SentContents().join('\n').contains(QStringLiteral("plan.txt")));
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(IMControllerSendE2e, AStalledUploadEndsFailedNotSending)
{
    OpenChat();
    Config({{"upload_stall", 6}});
    m_ctrl->SetUploadStallMs(1500);
    const QString path = SendFolderFile(QStringLiteral("slow.bin"), QByteArray(3000, 's'));
    ASSERT_FALSE(path.isEmpty());
    m_ctrl->_onSendFile(kChat, path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !OwnRows().empty() && OwnRows()[0].sendState == 2; }, 10000));
    EXPECT_EQ(OwnRows()[0].fileInfo.fileState, kFileSendCancel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Unsent().empty() && Unsent()[0].sendState == 2; }, 5000));
    Config({{"upload_stall", 0}});
}

// The server ends a file's upload half-way (the connection closes, nothing is kept), every try of
// it: the row fails. Its resend, in the same run or after a restart, uploads the file again, and
// the message the server and the store hold carry the id the file was uploaded under.
TEST_F(IMControllerSendE2e, AFileWhoseUploadWasCutOffIsUploadedAgainWhenResent)
{
    const QString uploadPath = QStringLiteral("/v3/api/zrfile/upload.file");
    const auto uploadedId = [&](const QJsonValue& request) {
        for (const QJsonValue& part : request.toObject().value("parts").toArray()) {
            if (part.toObject().value("name").toString() == "fileId") {
                return part.toObject().value("value").toString();
            }
        }
        return QString();
    };
    // Bytes that do not shrink when packed, so that the upload is long enough to be cut inside.
    QByteArray bytes(400 * 1024, Qt::Uninitialized);
    quint32 seed = 12345;
    for (char& byte : bytes) {
        seed = seed * 1664525U + 1013904223U;
        byte = static_cast<char>(seed >> 24);
    }
    const struct {
        const char* name;
        bool restarts;
    } cases[] = {{"cut then resent.bin", false}, {"cut, restarted, resent.bin", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenChat();
        bytes[0] = c.restarts ? 'r' : 's'; // a file of its own each time
        const QString path = SendFolderFile(QLatin1String(c.name), bytes);
        ASSERT_FALSE(path.isEmpty());
        const int uploads = g_server->Requests(uploadPath).size();
        Config({{"upload_cuts", 5}});
        // As the input hands a chosen file on.
        CMsgInfo msg;
        msg.sessionId = kChat;
        msg.sender = kAlice;
        msg.msgType = kMsgTypeFile;
        msg.content = QStringLiteral("{\"msgType\":3,\"name\":\"%1\"}").arg(QLatin1String(c.name));
        msg.fileInfo.filePath = path;
        msg.fileInfo.fileName = QLatin1String(c.name);
        msg.ParseContent();
        msg.fileInfo.fileSize = bytes.size();
        std::vector<CMsgInfo> list{msg};
        m_sending->_sendInputTextEditMsgInfo(list, 0);
        const auto rowOf = [&] {
            for (const CMsgInfo& m : OwnRows()) {
                if (m.content.contains(QLatin1String(c.name))) {
                    return m;
                }
            }
            return CMsgInfo();
        };
        const bool failed = QTest::qWaitFor([&] { return rowOf().sendState == 2; }, 20000);
        Config({{"upload_cuts", 0}});
        ASSERT_TRUE(failed) << (g_server->Requests(uploadPath).size() - uploads) << " uploads";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Unsent().empty() && Unsent().back().sendState == 2; }, 5000));
        const int cut = g_server->Requests(uploadPath).size() - uploads;
        ASSERT_GE(cut, 1);
        EXPECT_TRUE(g_server->Requests(uploadPath).last().toObject().contains("cut_after"));
        if (c.restarts) {
            Restart();
            ReopenChat();
            ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf().sendState == 2; }, 10000));
        }

        emit m_wnd.GetMsgListDelegate()->onResendMsg(rowOf());
        ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf().msgId > 0 && Unsent().empty(); }, 20000));
        const QJsonArray sent = g_server->Requests(uploadPath);
        ASSERT_EQ(sent.size(), uploads + cut + 1) << "the resend did not upload the file again";
        EXPECT_FALSE(sent.last().toObject().contains("cut_after"));
        const QString fileId = uploadedId(sent.last());
        ASSERT_FALSE(fileId.isEmpty());
        EXPECT_TRUE(SentContents().last().contains(fileId)) << SentContents().last().toStdString();
        std::vector<CMsgInfo> stored;
        const CMsgInfo row = rowOf();
        ASSERT_TRUE(m_context->session->GetDownloadFileMsgInfo(kChat, static_cast<qint64>(row.msgId), stored));
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].fileInfo.fileId, fileId);
        EXPECT_TRUE(stored[0].content.contains(fileId)) << stored[0].content.toStdString();
        EXPECT_EQ(row.fileInfo.fileId, fileId);
    }
}

TEST_F(IMControllerSendE2e, APictureFromOutsideIsCopiedUnderAFreeName)
{
    OpenChat();
    const QString image = m_dir.path() + QStringLiteral("/image");
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString outside = m_dir.path() + QStringLiteral("/send/shot.png");
    ASSERT_TRUE(picture.save(outside));
    ASSERT_TRUE(picture.save(image + QStringLiteral("/shot.png")));
    CMsgInfo msg;
    msg.sessionId = kChat;
    msg.sender = kAlice;
    msg.msgType = kMsgTypeImage;
    msg.content = QStringLiteral("{\"msgType\":16,\"name\":\"shot.png\"}");
    msg.fileInfo.filePath = outside;
    msg.fileInfo.fileName = QStringLiteral("shot.png");
    msg.fileInfo.fileSize = QFileInfo(outside).size();
    std::vector<CMsgInfo> list{msg};
    m_sending->_sendInputTextEditMsgInfo(list, 0);
    EXPECT_TRUE(QFileInfo::exists(image + QStringLiteral("/shot(1).png")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return AllConfirmed(); }, 20000));
    EXPECT_TRUE(QFileInfo::exists(outside));
}

TEST_F(IMControllerSendE2e, ReplyMentionsTheSenderInGroupsOnly)
{
    OpenChat(QStringLiteral("g-engineering"), 1, {kAlice, kBob, 57});
    CMsgInfo bobs;
    bobs.sessionId = QStringLiteral("g-engineering");
    bobs.msgId = static_cast<double>(velmo::model_test::FixtureMsgId(1));
    bobs.sender = kBob;
    bobs.senderName = QStringLiteral("Bob");
    bobs.msgType = kMsgTypeText;
    bobs.content = QStringLiteral("{\"msgType\":0,\"text\":[{\"txt\":\"ship it\"}]}");
    bobs.ParseContent();
    // {quoted, mentioned gids} of what the input holds.
    const auto input = [this] {
        std::vector<CTextEditPacker> packers;
        m_wnd.GetTextEditPackerList(packers, true);
        bool quoted = false;
        std::set<qint64> mentioned;
        for (const CTextEditPacker& packer : packers) {
            quoted = quoted || packer.HasReference();
            for (const AtUser& at : packer.GetAtList()) {
                mentioned.insert(at.gid);
            }
        }
        return std::make_pair(quoted, mentioned);
    };
    m_ctrl->_onReplyMsg(bobs);
    EXPECT_EQ(input(), std::make_pair(true, std::set<qint64>{kBob}));
    m_wnd.ClearInputEdit();
    OpenChat();
    bobs.sessionId = kChat;
    m_ctrl->_onReplyMsg(bobs);
    EXPECT_EQ(input(), std::make_pair(true, std::set<qint64>{}));
    // A message the server never took cannot be quoted.
    m_wnd.ClearInputEdit();
    bobs.msgId = -5;
    m_ctrl->_onReplyMsg(bobs);
    EXPECT_EQ(input(), std::make_pair(false, std::set<qint64>{}));
}


TEST_F(IMControllerSendE2e, AFolderIsZippedUploadedAndOnlyItsZipDeleted)
{
    const QString zip = QStandardPaths::findExecutable("7z");
    if (zip.isEmpty()) {
        GTEST_SKIP() << "7z (p7zip-full) is not installed";
    }
    m_files->SetZipProgram(zip);
    OpenChat();
    const QString folder = m_dir.path() + QStringLiteral("/send/photos");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
    for (const char* name : {"/a.txt", "/sub/b.txt"}) {
        QFile file(folder + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("some bytes");
    }
    const auto folderMsg = [&](const QString& path) {
        CMsgInfo msg;
        msg.sessionId = kChat;
        msg.sender = kAlice;
        msg.msgType = kMsgTypeFile;
        msg.content = QStringLiteral("{\"msgType\":3,\"name\":\"%1\"}").arg(QFileInfo(path).fileName());
        msg.fileInfo.filePath = path;
        msg.fileInfo.folderPath = path;
        msg.fileInfo.isFolder = true;
        msg.fileInfo.fileName = QFileInfo(path).fileName();
        msg.ParseContent();
        return std::vector<CMsgInfo>{msg};
    };
    auto list = folderMsg(folder);
    m_sending->_sendInputTextEditMsgInfo(list, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return AllConfirmed(); }, 30000));
    EXPECT_TRUE(SentContents().join('\n').contains(QStringLiteral("photos.zip"))) << SentContents().join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/sub/b.txt")));
    QDirIterator zips(m_dir.path() + QStringLiteral("/upload"), {QStringLiteral("*.zip")}, QDir::Files,
                      QDirIterator::Subdirectories);
    EXPECT_FALSE(zips.hasNext()) << zips.next().toStdString();

    // An empty folder ends failed, with its reason, and stays resendable.
    const QString empty = m_dir.path() + QStringLiteral("/send/empty");
    ASSERT_TRUE(QDir().mkpath(empty));
    auto nothing = folderMsg(empty);
    m_sending->_sendInputTextEditMsgInfo(nothing, 0);
    const auto failedRow = [&] {
        for (const CMsgInfo& m : OwnRows()) {
            if (m.sendState == 2) {
                return m;
            }
        }
        return CMsgInfo();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return failedRow().sendState == 2; }, 10000));
    EXPECT_EQ(failedRow().fileInfo.fileState, kFileEmptyFolder);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto rows = Unsent();
            return rows.size() == 1u && rows[0].sendState == 2;
        },
        5000));
}

// Sixty of bob's messages, the chat opened at the newest of them, then the quote of the fifth in a
// reply clicked. Returns the id below the first.
qint64 IMControllerSendE2e::JumpToTheFifthOfSixty()
{
    const std::vector<qint64> ids = Write(kChat, kBob, 60, false);
    EXPECT_EQ(ids.size(), 60u);
    const qint64 base = ids.front() - 1;
    CSessionInfo s = Chat(base + 60, base, base + 60);
    OpenChat();
    m_ctrl->GetLastMsgList(s, false, false, QString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ShownIds().empty() && ShownIds().back() == base + 60; }, 10000));
    EXPECT_GT(ShownIds().front(), base + 5);

    CMsgInfo reply;
    reply.sessionId = kChat;
    reply.msgId = static_cast<double>(base + 60);
    reply.msgType = kMsgTypeRichText;
    auto quote = std::make_shared<UIReferenceSegment>();
    quote->msgId = static_cast<double>(base + 5);
    reply.segments.push_back(quote);
    m_ctrl->_onRelpyMsgClicked(reply);
    return base;
}

TEST_F(IMControllerSendE2e, AQuoteJumpLoadsTheWindowAroundTheQuotedMessage)
{
    const qint64 base = JumpToTheFifthOfSixty();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ShownIds().empty() && ShownIds().front() < base + 20; }, 10000));
    const std::vector<qint64> shown = ShownIds();
    EXPECT_GE(shown.front(), base + 1);
    EXPECT_LE(shown.back(), base + 15);
    EXPECT_NE(std::find(shown.begin(), shown.end(), base + 5), shown.end());
}

// Below an older page (a quote's jump) the page read under it is history: its rows wait below the
// view, which stays where the reader is, and nothing more is read until the reader scrolls there.
TEST_F(IMControllerSendE2e, APageBelowAnOlderPageWaitsBelowTheView)
{
    const qint64 base = JumpToTheFifthOfSixty();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ShownIds().empty() && ShownIds().back() == base + 15; }, 10000))
        << ShownIds().front() - base << ".." << ShownIds().back() - base;

    CTableView* view = m_wnd.GetMsgListWidget();
    view->ScrollToBottom();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownIds().back() == base + 25; }, 10000));
    std::vector<qint64> seen;
    for (CTableViewCell* cell : view->GetVisibleCells()) {
        if (const auto* item = dynamic_cast<const IMsgBaseItem*>(cell); item && !cell->IsRecycled()) {
            seen.push_back(item->GetMsgId());
        }
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_LT(*std::max_element(seen.begin(), seen.end()), base + 16) << "the view followed the page";
    EXPECT_LT(view->GetScrollValue(), view->GetScrollMaximum());
    EXPECT_EQ(m_ctrl->SessNewestMsgId(kChat), base + 60);
}

TEST_F(IMControllerSendE2e, AReceivedFileIsDownloadedIntoItsFolderAndSavedAs)
{
    OpenChat();
    CMsgInfo msg;
    msg.sessionId = kChat;
    msg.msgId = static_cast<double>(velmo::model_test::FixtureMsgId(90));
    msg.sender = kBob;
    msg.msgType = kMsgTypeFile;
    msg.content = QStringLiteral("{\"msgType\":3,\"name\":\"plan.txt\",\"id\":\"file-plan-000000000001\"}");
    msg.fileInfo.fileId = QStringLiteral("file-plan-000000000001");
    msg.fileInfo.fileName = QStringLiteral("../../plan.txt");
    msg.fileInfo.fileSize = 27;
    msg.fileInfo.compress = 0;
    // A path the sender chose is never where the download goes.
    msg.fileInfo.filePath = m_dir.path() + QStringLiteral("/send/../outside.txt");
    m_ctrl->_onDownloadBtnClicked(msg);
    const QString landed = m_dir.path() + QStringLiteral("/file/plan.txt");
    EXPECT_EQ(QDir::cleanPath(msg.fileInfo.filePath), QDir::cleanPath(landed));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(landed).size() == 27; }, 10000));
    EXPECT_FALSE(QFileInfo::exists(m_dir.path() + QStringLiteral("/outside.txt")));

    // Save as: a copy in the chosen place; the received file stays.
    const QString chosen = m_dir.path() + QStringLiteral("/send/plan-copy.txt");
    m_ctrl->SetSaveAsDialog([&](const QString&, const QString&) { return chosen; });
    m_ctrl->_menuSaveAsFile(msg);
    EXPECT_TRUE(QFileInfo::exists(chosen));
    EXPECT_TRUE(QFileInfo::exists(landed));

    // A runnable file is opened only after asking; refused, nothing starts.
    const QString script = m_dir.path() + QStringLiteral("/file/run.sh");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\ntouch opened\n");
    file.close();
    int asked = 0;
    m_ctrl->SetOpenRunnableAsk([&](const QString&) {
        ++asked;
        return false;
    });
    msg.fileInfo.filePath = script;
    msg.fileInfo.fileState = 0;
    m_ctrl->_menuOpenFile(msg);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(QFileInfo(script).permissions() & QFileDevice::ExeUser);
}

TEST_F(IMControllerSendE2e, AFileDownloadedInsideAChatRecordReachesItsRowInTheRecordWindow)
{
    OpenChat();
    const auto entry = [](const QJsonObject& inner) {
        return QJsonObject{{"sender", kBob}, {"senderName", "Bob"}, {"sendTime", 1765000000000LL},
                           {"content", QString::fromLatin1(QJsonDocument(inner).toJson(QJsonDocument::Compact).toBase64())}};
    };
    const QJsonObject text{{"msgType", 0}, {"text", QJsonArray{QJsonObject{{"txt", "the plan is attached"}}}}};
    const QJsonObject file{{"msgType", 3}, {"name", "plan.txt"}, {"id", "file-plan-000000000001"}, {"size", 27},
                           {"isFolder", false}, {"compress", 0}};
    CMsgInfo record;
    record.sessionId = kChat;
    record.msgId = static_cast<double>(velmo::model_test::FixtureMsgId(91));
    record.sender = kBob;
    record.msgType = kMsgTypeChatRecord;
    record.content = QString::fromUtf8(
        QJsonDocument(QJsonObject{{"msgType", 12}, {"title", "Bob"}, {"list", QJsonArray{entry(text), entry(file)}}})
            .toJson(QJsonDocument::Compact));
    record.ParseContent();
    m_ctrl->_onPrepareRecordMsgList(record);
    const QString key = CIMController::RecordKey(record);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_ctrl->RecordWnd(key) != nullptr; }, 10000));
    QPointer<CMsgListRecordWnd> wnd = m_ctrl->RecordWnd(key);
    const auto fileRow = [&] {
        for (const CMsgInfo& m : wnd->GetMsgListDelegate()->GetMsgInfoList()) {
            if (m.msgType == kMsgTypeFile) {
                return m;
            }
        }
        return CMsgInfo();
    };
    CMsgInfo row = fileRow();
    ASSERT_EQ(row.subMsgId, 2);
    const int chatRows = static_cast<int>(m_wnd.GetMsgListDelegate()->GetMsgInfoList().size());

    // The download starts from the record window's row, as its button does.
    emit wnd->GetMsgListDelegate()->onDownloadBtnClicked(row);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileRow().fileInfo.fileState == kFileSucc; }, 10000))
        << fileRow().fileInfo.fileState;
    // The row knows where its file landed.
    const QString landed = fileRow().fileInfo.filePath;
    EXPECT_EQ(QFileInfo(landed).fileName(), QStringLiteral("plan.txt"));
    EXPECT_EQ(QFileInfo(landed).size(), 27);
    const CMsgInfo& copy = wnd->MsgInfoList().at(1);
    EXPECT_EQ(copy.fileInfo.fileState, kFileSucc);
    EXPECT_EQ(copy.fileInfo.filePath, landed);
    EXPECT_NE(wnd->MsgInfoList().at(0).fileInfo.fileState, kFileSucc) << "the record's other message is left alone";
    // The rows as they show now, kept in <build>/screenshots/im_controller.
    const QString shots = qEnvironmentVariable("VELMO_TEST_BINARY_DIR") + QStringLiteral("/screenshots/im_controller");
    QDir().mkpath(shots);
    QTest::qWait(50);
    EXPECT_TRUE(wnd->grab().save(shots + QStringLiteral("/record_wnd_file@") +
                                 qEnvironmentVariable("QT_SCALE_FACTOR", "1") + QStringLiteral(".png")));
    EXPECT_EQ(static_cast<int>(m_wnd.GetMsgListDelegate()->GetMsgInfoList().size()), chatRows);

    // Once the window is closed, a late report for its message changes nothing.
    wnd->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return wnd.isNull(); }, 5000));
    m_ctrl->_onFileChanged(kChat, static_cast<qint64>(record.msgId), 2, row.fileInfo.fileId, landed, kFileRecvFailed,
                           row.reqId);
    EXPECT_EQ(m_ctrl->RecordWnd(key), nullptr);
}

TEST_F(IMControllerSendE2e, ResendingAFailedPictureKeepsItsLocalFile)
{
    OpenChat();
    Config({{"send_failures", QJsonObject{{"tries", 1}, {"status", 1004}}}});
    const QString path = m_dir.path() + QStringLiteral("/image/cat.png");
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(path));
    CMsgInfo msg;
    msg.sessionId = kChat;
    msg.sender = kAlice;
    msg.msgType = kMsgTypeImage;
    msg.content = QStringLiteral("{\"msgType\":16,\"name\":\"cat.png\"}");
    msg.fileInfo.filePath = path;
    msg.fileInfo.fileName = QStringLiteral("cat.png");
    msg.fileInfo.fileSize = QFileInfo(path).size();
    std::vector<CMsgInfo> list{msg};
    m_sending->_sendInputTextEditMsgInfo(list, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !OwnRows().empty() && OwnRows()[0].sendState == 2; }, 20000));
    emit m_wnd.GetMsgListDelegate()->onResendMsg(OwnRows()[0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return AllConfirmed(); }, 20000));
    EXPECT_EQ(OwnRows().size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Unsent().empty(); }, 5000));
}


TEST_F(IMControllerSendE2e, AMentionInAGroupGoesOutAsAMentionOfThatMember)
{
    OpenChat(QStringLiteral("g-engineering"), 1, {kAlice, kBob, 57});
    m_wnd.InsertAtObject(QStringLiteral("@Bob"), kBob, QString());
    m_wnd.GetInputEdit()->insertPlainText(QStringLiteral("please review"));
    m_ctrl->_onUISendBtnClicked(QStringLiteral("g-engineering"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return AllConfirmed(); }, 10000));
    const auto rows = OwnRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].msgType, kMsgTypeRichText);
    const QString sent = SentContents().join('\n');
    EXPECT_TRUE(sent.contains(QStringLiteral("please review"))) << sent.toStdString();
    EXPECT_TRUE(sent.contains(QString::number(kBob))) << sent.toStdString();
}


TEST_F(IMControllerSendE2e, AnAnsweredCaptureRequestIsForgotten)
{
    OpenChat();
    const QString truePath = QStandardPaths::findExecutable(QStringLiteral("true"));
    ASSERT_FALSE(truePath.isEmpty());
    m_ctrl->_onUiCaptureBtnClicked(kChat, truePath, {}, m_dir.path() + QStringLiteral("/capture.json"));
    EXPECT_EQ(m_ctrl->PendingCaptureCount(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_ctrl->PendingCaptureCount() == 0; }, 10000));
}

// A refusal told over the chat it was sent in says only why; one that comes once the user has
// gone on to another chat also names the chat it was sent in.
TEST_F(IMControllerSendE2e, ALateRefusalToldOverAnotherChatNamesItsChat)
{
    const auto tips = [&] {
        QStringList texts;
        for (const CTipWnd* tip : m_wnd.GetMsgListWidget()->findChildren<CTipWnd*>()) {
            if (tip->isVisible() && tip->TextEdit()) {
                texts << tip->TextEdit()->toPlainText();
            }
        }
        return texts;
    };
    const QString reason = QStringLiteral("Sending is closed here");
    const struct {
        const char* words;
        bool leaves;
        const char* told;
    } cases[] = {
        {"refused where it was sent", false, "Failed to send: Sending is closed here"},
        {"refused after the user left", true, "Failed to send to \"Bob\": Sending is closed here"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        OpenChat();
        Config({{"send_failures", QJsonObject{{"tries", 1}, {"status", 1004}, {"message", reason}, {"match", c.words},
                                              {"late_failure_ms", 1500}}}});
        Type(QLatin1String(c.words));
        m_ctrl->_onUISendBtnClicked(kChat);
        if (c.leaves) {
            OpenChat(QStringLiteral("g-sales"), 1, {kAlice, 57, 58});
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return tips().contains(QLatin1String(c.told)); }, 10000))
            << tips().join(" | ").toStdString();
    }
    Config({{"send_failures", QJsonValue()}});
}

// The server ends the sign-in (a kick-out) while a send waits for its answer: the server stored
// the message and its answer, when it comes, is a failure to try again (the reply lost on the
// way). Neither that send nor the one queued behind it is tried again or marked failed under the
// ended sign-in (the store's retries do not pause here, so the old road failed both at once); the
// next sign-in asks the server: the first is sent, once, the second failed, and its resend
// delivers it once.
TEST_F(IMControllerSendE2e, SendsCutOffByAKickOutWaitForTheNextSignInToBeSettled)
{
    SessionDataMgrTiming timing;
    timing.sleep = [](int) {};
    Restart(std::move(timing));
    OpenChat();
    const QString sendPath = QStringLiteral("/v3/api/zrmsg/client.message.send");
    const QString stored = QStringLiteral("kicked but stored");
    const QString queued = QStringLiteral("kicked before it left");
    Config({{"send_failures", QJsonObject{{"tries", 1}, {"status", 9}, {"after_store", true}, {"pushed", true},
                                          {"match", stored}}}});
    g_server->Control("/control/hold", QJsonDocument(QJsonObject{{"path", sendPath}, {"answer", true}})
                                           .toJson(QJsonDocument::Compact)
                                           .toStdString());
    Type(stored);
    m_ctrl->_onUISendBtnClicked(kChat);
    Type(queued);
    m_ctrl->_onUISendBtnClicked(kChat);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QJsonDocument(BobsContents()).toJson().contains(stored.toUtf8()); }, 10000));

    const int kicks = g_server->EventCount("OnKickOutEvent");
    ASSERT_TRUE(g_server->Packets({{"op", "kick"}, {"reason", 2}}).value("ok").toBool(true));
    ASSERT_TRUE(g_server->WaitEvent("OnKickOutEvent", kicks + 1, std::chrono::seconds(10)));
    // The held answer comes now, a failure that would have the send tried again.
    g_server->Control("/control/release", "{}");
    const auto states = [&] {
        QStringList out;
        for (const CMsgInfo& m : OwnRows()) {
            out << QStringLiteral("%1:%2").arg(m.ContentString().contains(stored) ? stored : queued,
                                                m.sendState == 2 ? "failed" : (m.msgId > 0 ? "sent" : "sending"));
        }
        return out;
    };
    const QStringList waiting = {stored + ":sending", queued + ":sending"};
    EXPECT_FALSE(QTest::qWaitFor([&] { return states() != waiting; }, 3000)) << states().join(", ").toStdString();
    EXPECT_EQ(SentContents().filter(stored).size(), 1) << "tried again after the kick-out";
    EXPECT_EQ(SentContents().filter(queued).size(), 0) << "sent under the ended sign-in";
    for (const CMsgInfo& row : Unsent()) {
        EXPECT_EQ(row.sendState, 1) << row.ContentString().toStdString();
    }

    Config({{"send_failures", QJsonValue()}});
    std::string why;
    ASSERT_TRUE(g_server->SignInAgain(why)) << why;
    emit CModelHub::Instance()->onLoginSucc(kAlice);
    m_ctrl->_onLoginDone(kAlice);
    EXPECT_TRUE(QTest::qWaitFor([&] { return states() == QStringList({stored + ":sent", queued + ":failed"}); }, 15000))
        << states().join(", ").toStdString();
    const QJsonArray held = BobsContents();
    EXPECT_EQ(QJsonDocument(held).toJson().count(stored.toUtf8()), 1);
    EXPECT_EQ(QJsonDocument(held).toJson().count(queued.toUtf8()), 0);

    CMsgInfo failed;
    for (const CMsgInfo& m : OwnRows()) {
        if (m.sendState == 2) {
            failed = m;
        }
    }
    m_ctrl->_onUiResendMsg(failed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return states() == QStringList({stored + ":sent", queued + ":sent"}); }, 15000))
        << states().join(", ").toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QJsonDocument(BobsContents()).toJson().count(queued.toUtf8()) == 1; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Unsent().empty(); }, 10000));
}

// --- what the user does with shown messages: forwards, local delete, recalls by others

class IMControllerActionsE2e : public IMControllerE2e {
protected:
    void SetUp() override
    {
        IMControllerE2e::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The send step of the chat controller comes with the send road: the forwards go through
        // the session model's send here, as that step will.
        CIMController::ForwardHooks hooks;
        hooks.pickTargets = [this](bool) { return m_targets; };
        hooks.send = [this](const CMsgInfo& msg) {
            m_handed.push_back(msg);
            m_model->SaveUnsendMsg(msg, 0);
            m_model->SendMsg(msg);
        };
        m_ctrl->SetForwardHooks(hooks);
        m_ctrl->_onLoginDone(kAlice);
        QObject::connect(m_model.get(), &CSessionModel::onSendMsgSucc, &m_main,
                         [this](QString reqId, CMsgInfo msg) { m_confirmed[reqId] = static_cast<qint64>(msg.msgId); });
    }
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
        EXPECT_EQ(m.sessionId, "g-engineering");
        EXPECT_EQ(m.sessType, 1) << "the target's own type, read before the copies were made";
        EXPECT_EQ(m.sender, kAlice);
    }
    EXPECT_GT(m_confirmed.value(m_handed[0].reqId), 0xFFFFFFFFLL) << "server ids above 2^32";

    m_handed.clear();
    m_ctrl->_onForwardMsgList(kChat, {Text(kChat, "three"), Text(kChat, "four")}, true);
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
        MessageBoxAnswer yes(QDialogButtonBox::Yes);
        m_ctrl->_onDeleteLocalMsgList(kChat, {static_cast<qreal>(base + 2)}, {});
        EXPECT_TRUE(yes.asked);
    }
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

    const QJsonObject act{{"as", kBob}, {"op", "revoke"}, {"sessionId", kChat}, {"msgId", base + 4}};
    ASSERT_FALSE(g_server->Control("/control/enterprise/act", QJsonDocument(act).toJson(QJsonDocument::Compact).toStdString())
                     .contains("error"));
    // The server tells alice that events wait; the recall is one of them.
    const QJsonObject notice{{"dataType", 4}, {"content", QJsonValue()}, {"events", QJsonArray()}};
    g_server->Control("/control/enterprise/notice", QJsonDocument(notice).toJson(QJsonDocument::Compact).toStdString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return row(base + 4).msgType == kMsgTypeRecall; }, 15000));
}

// --- the group settings dialog

// The paths of the requests recorded after the first `skip`, in arrival order.
QStringList RequestPathsAfter(int skip)
{
    QStringList paths;
    const QJsonArray all = g_server->Control("/control/requests").value("requests").toArray();
    for (int i = skip; i < all.size(); ++i) {
        paths << all.at(i).toObject().value("path").toString();
    }
    return paths;
}

int RequestCount()
{
    return g_server->Control("/control/requests").value("requests").toArray().size();
}

QJsonObject LastBody(const QString& path)
{
    const QJsonArray requests = g_server->Requests(path);
    if (requests.isEmpty()) {
        return {};
    }
    const QJsonObject body =
        QJsonDocument::fromJson(requests.last().toObject().value("body").toString().toUtf8()).object();
    return body.contains("req") ? body.value("req").toObject() : body;
}

// Runs `operate` on the settings dialog once it shows, from inside its modal loop.
void OnSettingWnd(CIMController& ctrl, std::function<void(CSessionSettingWnd&)> operate)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &ctrl, operate] {
        CSessionSettingWnd* wnd = ctrl.SessionSettingWnd();
        if (wnd && wnd->isVisible()) {
            poll->deleteLater();
            operate(*wnd);
        }
    });
    poll->start(20);
}

template <typename T>
T* Child(QWidget& wnd, const char* name)
{
    T* found = wnd.findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

TEST_F(IMControllerE2e, SavingTheGroupSettingsSendsOnlyWhatChangedInOrder)
{
    const QString group = QStringLiteral("g-engineering");
    m_ctrl->_onLoginDone(kAlice);
    // A server new enough for the group mute.
    Config({{"path_replies",
             QJsonObject{{"/v3/api/zrinfo/serverinfo",
                          QJsonObject{{"members", QJsonObject{{"ack", QJsonObject{{"type", "private"},
                                                                                  {"version", 20207073}}}}}}}}}});
    m_ctrl->OpenSessById(group);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_wnd.GetSessionId() == group; }, 10000));
    // The mute read the window asked for has come back (none stored: unmuted).
    QTest::qWait(300);

    // Unchanged: OK sends nothing.
    int before = RequestCount();
    OnSettingWnd(*m_ctrl, [](CSessionSettingWnd& wnd) {
        EXPECT_EQ(wnd.GetOwnerMode(), 2);
        Child<QPushButton>(wnd, "okBtn")->click();
    });
    m_ctrl->_onUIOpenSessionSettingWnd(group);
    EXPECT_EQ(m_ctrl->SessionSettingWnd(), nullptr);
    QTest::qWait(300);
    for (const QString& path : RequestPathsAfter(before)) {
        EXPECT_FALSE(path.contains("session.update") || path.contains("pushmode/set") ||
                     path.contains("set.common.cfg"))
            << path.toStdString();
    }

    // Invite on, no-disturb on, mute all with bob exempt, ownership to bob.
    before = RequestCount();
    OnSettingWnd(*m_ctrl, [](CSessionSettingWnd& wnd) {
        Child<QCheckBox>(wnd, "allowInviteCheckbox")->setChecked(true);
        Child<QCheckBox>(wnd, "noDisturbBtn")->setChecked(true);
        Child<QCheckBox>(wnd, "muteAllBtn")->setChecked(true);
        SessSettingUserRow bob;
        bob.gid = kBob;
        wnd.SetAllowUserList({bob}, E_SESS_ALLOWLIST_MUTE);
        auto* owners = Child<QComboBox>(wnd, "comboBox");
        for (int i = 0; i < owners->count(); ++i) {
            if (owners->itemData(i).toLongLong() == kBob) {
                owners->setCurrentIndex(i);
            }
        }
        EXPECT_EQ(wnd.GetSelectedOwner(), kBob);
        Child<QPushButton>(wnd, "okBtn")->click();
    });
    m_ctrl->_onUIOpenSessionSettingWnd(group);
    const QString right = QStringLiteral("/v3/api/zrmsg/session.updateright");
    const QString admin = QStringLiteral("/v3/api/zrmsg/session.updateadmin");
    const QString push = QStringLiteral("/v3/api/zrpush/pushmode/set");
    const QString cfg = QStringLiteral("/v3/api/zrinfo/set.common.cfg");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QStringList paths = RequestPathsAfter(before);
            return paths.contains(right) && paths.contains(admin) && paths.contains(push) && paths.contains(cfg);
        },
        10000))
        << RequestPathsAfter(before).join(' ').toStdString();
    const QStringList paths = RequestPathsAfter(before);
    EXPECT_LT(paths.indexOf(right), paths.indexOf(admin)) << "the rights go before the owner change";
    EXPECT_EQ(paths.count(right), 1);
    EXPECT_EQ(paths.count(admin), 1);
    EXPECT_EQ(LastBody(right).value("right").toInt(), 2);
    EXPECT_EQ(LastBody(admin).value("initiator").toVariant().toLongLong(), kBob);
    EXPECT_EQ(LastBody(push).value("on").toBool(), true);
    // Only the mute was written: the editors were left as they were.
    EXPECT_EQ(paths.count(cfg), 1);
    const QJsonObject mute = LastBody(cfg);
    EXPECT_EQ(mute.value("key").toString(), "mute:" + group);
    EXPECT_TRUE(mute.value("value").toString().contains("\"mute\":true")) << mute.value("value").toString().toStdString();
    // The saved record is cached as the model returned it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_ctrl->CachedMuteInfo(group).mute; }, 5000));
    EXPECT_EQ(m_ctrl->CachedMuteInfo(group).gids, (std::set<qint64>{kBob}));
}

TEST_F(IMControllerE2e, AnOwnerLeavingOnlySeesTheBoxAndAdminAnswersPickTheirText)
{
    const QString group = QStringLiteral("g-sales");
    m_ctrl->_onLoginDone(kAlice);
    m_ctrl->OpenSessById(group);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_wnd.GetSessionId() == group; }, 10000));
    const QString exitPath = QStringLiteral("/v3/api/zrmsg/session.exit");
    const int exits = g_server->Requests(exitPath).size();
    // Alice made owner in the controller's record: leaving only shows the box.
    CSessionInfo sess = m_ctrl->GetCacheSessInfo(group);
    ASSERT_FALSE(sess.sessionId.isEmpty());
    sess.initiator = kAlice;
    emit m_model->onSessionChanged(sess);
    ASSERT_EQ(m_ctrl->GetCacheSessInfo(group).initiator, kAlice);
    {
        MessageBoxAnswer answer(QDialogButtonBox::Ok);
        m_ctrl->_onUIGroupSettingQuit(group);
        EXPECT_TRUE(answer.asked);
        EXPECT_EQ(answer.text, "You are the group owner, please transfer your ownership before quiting the group.");
    }
    QTest::qWait(300);
    EXPECT_EQ(g_server->Requests(exitPath).size(), exits);

    const struct Case {
        const char* sess;
        bool isSucc;
        int code;
        const char* text; // nullptr: no box
    } cases[] = {
        {"g-sales", false, -7,
            "The version is too low to manage the administrator, please contact the administrator to upgrade"},
        {"g-other", false, -7, "Failed to manage group adminstrator"},
        {"g-other", true, 1014, "Currently, the service is parallel to VEZ, so this operation is not supported."},
        {"g-sales", false, 5, "Failed to manage group adminstrator"},
        {"g-sales", true, 0, nullptr},
    };
    for (const Case& c : cases) {
        MessageBoxAnswer answer(QDialogButtonBox::Ok);
        ErrInfo err;
        err.code = c.code;
        m_ctrl->_onUpdateAdminRsp(QString::fromLatin1(c.sess), c.isSucc, err);
        QTest::qWait(c.text ? 0 : 200);
        EXPECT_EQ(answer.asked, c.text != nullptr) << c.sess << " " << c.code;
        if (c.text) {
            EXPECT_EQ(answer.text, QString::fromLatin1(c.text)) << c.sess << " " << c.code;
            EXPECT_EQ(answer.title, "Velmo Prompt");
        }
    }
}

// The member side against the fake enterprise: the packet server answers presence, and the
// member search runs on alice's organisation store.
class IMControllerMembersE2e : public IMControllerE2e {
protected:
    static constexpr qint64 kCarol = 57;

    void BeforeSignIn() override
    {
        AddSearchManager();
        // The group avatar's upload goes through the settings.
        AddSettingManager();
        m_search = model_tasks::MakeSharedQObject<CSearchModel>();
        m_search->Init();
    }
    void SetUp() override
    {
        IMControllerE2e::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(g_server->Packets({{"op", "presence_config"}, {"answer", true}}).value("ok").toBool(true));
        g_pushes->SetStateModel(m_states);
        m_ctrl.reset();
        m_ctrl = MakeController(m_search);
        m_ctrl->_onLoginDone(kAlice);
    }
    void TearDown() override
    {
        if (g_pushes) {
            g_pushes->SetStateModel(nullptr);
        }
        m_ctrl.reset();
        velmo::model_test::ReleaseAndWait(m_search);
        m_context->search.reset();
        IMControllerE2e::TearDown();
    }
    // Sets the packet server's presence table (and tells the subscribed connection).
    static void Presence(const std::vector<std::pair<qint64, int>>& states)
    {
        QJsonArray list;
        for (const auto& [gid, state] : states) {
            list.append(QJsonObject{{"gid", gid}, {"state", state}});
        }
        ASSERT_TRUE(g_server->Packets({{"op", "presence"}, {"states", list}, {"rca", false}}).value("ok").toBool(true));
    }
    bool WaitStates(const std::map<qint64, int>& expected)
    {
        return QTest::qWaitFor(
            [&] {
                for (const auto& [gid, state] : expected) {
                    if (m_states->GetUserState(gid) != state) {
                        return false;
                    }
                }
                return true;
            },
            10000);
    }
    static std::vector<qint64> Gids(CParticipantListView* list)
    {
        std::vector<qint64> gids;
        for (int i = 0; list && list->model() && i < list->model()->rowCount(); ++i) {
            gids.push_back(list->model()->index(i, 0).data(kParticipantInfoRole).value<ParticipantItemInfo>().userId);
        }
        return gids;
    }
    QString MemberCount() const
    {
        const auto* label = m_wnd.findChild<QLabel*>(QStringLiteral("memberNumLabel"));
        return label ? label->text() : QString();
    }
    QString MemberPage() const
    {
        const auto* stack = m_wnd.findChild<QStackedWidget*>(QStringLiteral("participantStackWidget"));
        return stack && stack->currentWidget() ? stack->currentWidget()->objectName() : QString();
    }
    // Lets the presence timer tick (as it does every 6 s) until the member list shows `gids`.
    bool TickUntil(const std::vector<qint64>& gids)
    {
        for (int i = 0; i < 50; ++i) {
            m_ctrl->_onGetUserStateTimer();
            if (QTest::qWaitFor([&] { return Gids(m_wnd.GetParticipantListView()) == gids; }, 200)) {
                return true;
            }
        }
        return false;
    }

    std::shared_ptr<CSearchModel> m_search;
};

TEST_F(IMControllerMembersE2e, MemberPresenceComesFromThePacketServerAndIsNotAskedWhileTheWindowIsHidden)
{
    const QString group = QStringLiteral("g-engineering");
    Presence({{kAlice, 1}, {kBob, 0}, {kCarol, 1}});
    m_ctrl->OpenSessById(group);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_wnd.GetSessionId() == group; }, 10000));
    // The owner first, then the members online before the one who is not.
    ASSERT_TRUE(TickUntil({kAlice, kCarol, kBob})) << ::testing::PrintToString(Gids(m_wnd.GetParticipantListView()));
    EXPECT_EQ(MemberCount(), "(2/3)");

    // Hidden, the window's members are not asked for, whatever the server says meanwhile.
    m_wnd.hide();
    // Answers to the ticks made while the window was shown may still be on their way.
    ASSERT_TRUE(DrainGlobalPool());
    QSignalSpy sorted(m_model.get(), &CSessionModel::onGetSessMemberStateSortSucc);
    Presence({{kBob, 1}, {kCarol, 0}});
    ASSERT_TRUE(WaitStates({{kBob, 1}, {kCarol, 0}}));
    for (int i = 0; i < 3; ++i) {
        m_ctrl->_onGetUserStateTimer();
        QTest::qWait(100);
    }
    EXPECT_EQ(sorted.count(), 0);
    EXPECT_EQ(Gids(m_wnd.GetParticipantListView()), (std::vector<qint64>{kAlice, kCarol, kBob}));

    // Shown again, the next tick brings the change.
    m_wnd.show();
    ASSERT_TRUE(TickUntil({kAlice, kBob, kCarol})) << ::testing::PrintToString(Gids(m_wnd.GetParticipantListView()));
    EXPECT_EQ(MemberCount(), "(2/3)");
    EXPECT_GE(sorted.count(), 1);
}

TEST_F(IMControllerMembersE2e, TypingInTheMemberSearchListsTheGroupsMatchingMembers)
{
    const QString group = QStringLiteral("g-engineering");
    m_ctrl->OpenSessById(group);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_wnd.GetSessionId() == group; }, 10000));
    auto* box = m_wnd.findChild<QLineEdit*>(QStringLiteral("searchLineEdit"));
    ASSERT_NE(box, nullptr);
    CParticipantListView* results = m_wnd.GetParticipantSearchListView();

    QTest::keyClicks(box, QStringLiteral("bob"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Gids(results) == std::vector<qint64>{kBob}; }, 10000))
        << ::testing::PrintToString(Gids(results));
    EXPECT_EQ(MemberPage(), "searchPage");
    const auto row = results->model()->index(0, 0).data(kParticipantInfoRole).value<ParticipantItemInfo>();
    EXPECT_EQ(row.name, ClientUtils::FormatUserName(m_ctrl->GetNameDisplayMode(), "bob", "Bob"));
    EXPECT_EQ(results->currentIndex().row(), 0);

    // A colleague outside the group is not found in it (dave, 58, is not a member).
    box->setText(QStringLiteral("dave"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Gids(results).empty(); }, 10000));
    QTest::qWait(200);
    EXPECT_TRUE(Gids(results).empty());
    EXPECT_EQ(MemberPage(), "searchPage");

    box->clear();
    EXPECT_EQ(MemberPage(), "participantPage");
    QTest::qWait(200);
    EXPECT_EQ(MemberPage(), "participantPage");
}

TEST_F(IMControllerMembersE2e, ANewGroupAvatarIsUploadedForTheGroupAndReplacesItsFile)
{
    const QString group = QStringLiteral("g-engineering");
    m_ctrl->OpenSessById(group);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_wnd.GetSessionId() == group; }, 10000));
    // The group's present avatar, as the avatar model keeps it.
    const auto avatars = CAvatarSubModel::GetInstance();
    avatars->GetAvatarPath(group, true);
    QString avatarFile;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            avatarFile = avatars->GetAvatarPath(group, false);
            return !avatarFile.isEmpty();
        },
        10000));
    const QString uploadPath = QStringLiteral("/v3/api/zrfile/upload.group.client.avatar");
    const int uploads = g_server->Requests(uploadPath).size();

    QPixmap picked(64, 64);
    picked.fill(QColor(0, 160, 0));
    bool replaced = false;
    OnSettingWnd(*m_ctrl, [&](CSessionSettingWnd& wnd) {
        m_ctrl->_onUiUpdateGroupAvatar(picked);
        // The answer reaches the open dialog: wait for it there.
        replaced = QTest::qWaitFor(
            [&] { return QImage(avatarFile).pixelColor(32, 32) == QColor(0, 160, 0); }, 10000);
        Child<QPushButton>(wnd, "cancelBtn")->click();
    });
    m_ctrl->_onUIOpenSessionSettingWnd(group);
    EXPECT_TRUE(replaced) << "the uploaded picture took the place of the group's avatar file";

    const QJsonArray sent = g_server->Requests(uploadPath);
    ASSERT_EQ(sent.size(), uploads + 1);
    QJsonObject fields;
    bool withFile = false;
    for (const auto& part : sent.last().toObject().value("parts").toArray()) {
        const QJsonObject p = part.toObject();
        if (p.value("filename").isString()) {
            withFile = p.value("size").toInt() > 0;
        } else {
            fields.insert(p.value("name").toString(), p.value("value"));
        }
    }
    EXPECT_TRUE(withFile);
    EXPECT_EQ(fields.value("bucketId").toString(), group) << "the upload names its group";
    // Renamed, not copied: nothing is left in the avatars' temporary folder (once a fetch of the new
    // avatar that may be under way there has ended).
    const QDir tmp(QFileInfo(avatarFile).absolutePath() + "/tmp");
    EXPECT_TRUE(QTest::qWaitFor([&] { return tmp.entryList(QDir::Files).isEmpty(); }, 10000))
        << tmp.entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
}

TEST_F(IMControllerE2e, ReceiptModeFollowsWholeSessionKeysAndAGroupPreloadsItsPollHidden)
{
    const auto settings = CSettingModel::GetInstance();
    auto* receipt = m_wnd.findChild<QPushButton*>(QStringLiteral("receiptBtn"));
    ASSERT_NE(receipt, nullptr);
    // Keys that only contain the chat's id.
    settings->SetReceiptOpenSessList(QStringLiteral("155-56;55-567;"));
    m_ctrl->OpenSessById(kChat);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_wnd.GetSessionId() == kChat; }, 10000));
    EXPECT_FALSE(receipt->isChecked());

    QSignalSpy sms(&m_wnd, &CIMWnd::onSendSMSPermissionChanged);
    settings->SetReceiptOpenSessList(QStringLiteral("155-56;55-56;"));
    m_ctrl->_onEntCommonCfgChanged();
    EXPECT_TRUE(QTest::qWaitFor([&] { return receipt->isChecked(); }, 5000)) << "the change follows a second later";
    EXPECT_GE(sms.count(), 1);

    EXPECT_EQ(m_ctrl->VoteWnd(), nullptr);
    m_ctrl->OpenSessById(QStringLiteral("g-sales"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_ctrl->VoteWnd() != nullptr; }, 10000));
    EXPECT_FALSE(m_ctrl->VoteWnd()->isVisible()) << "the preload loads out of sight";
    delete m_ctrl->VoteWnd();
    settings->SetReceiptOpenSessList(QString());
}

TEST_F(IMControllerE2e, AFolderAMessageLinksToIsShownOnlyInsideTheUsersFoldersAndAfterAsking)
{
    DesktopHandler desktop;
    QStringList asked;
    CIMController::LinkHooks hooks;
    hooks.askOpenFolder = [&asked](const QString& path) {
        asked << path;
        return true;
    };
    m_ctrl->SetLinkHooks(hooks);
    const QString inside = m_dir.path() + QStringLiteral("/image/shared");
    ASSERT_TRUE(QDir().mkpath(inside));
    m_ctrl->_onOpenShareDrivePath(QStringLiteral("/etc"));
    m_ctrl->_onOpenShareDrivePath(inside);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop.opened.isEmpty(); }, 10000));
    QTest::qWait(200);
    ASSERT_EQ(desktop.opened.size(), 1) << "a folder outside the user's folders is refused";
    EXPECT_EQ(desktop.opened.first(), QUrl::fromLocalFile(inside));
    EXPECT_EQ(asked, QStringList{QDir::toNativeSeparators(inside)});
}

// The chat controller with the workspace model beside the session model: links that ask for
// the identity token.
class IMControllerLinksE2e : public IMControllerE2e {
protected:
    void SetUp() override
    {
        IMControllerE2e::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        m_context->workspace = std::make_shared<CWorkspaceDataMgr>();
        m_context->workspace->Init(kAlice, g_server->Context()->buin);
        m_workspace = model_tasks::MakeSharedQObject<CWorkspaceModel>();
        m_workspace->SetSleep([](int) {});
        m_workspace->Init();
        // The workspace model takes its data managers at the sign-in.
        emit CModelHub::Instance()->onLoginSucc(kAlice);
        m_links = std::make_shared<CIMController>();
        CIMController::Hooks hooks;
        hooks.imWnd = [this] { return &m_wnd; };
        hooks.mainWnd = [this]() -> QWidget* { return &m_main; };
        m_links->SetHooks(hooks);
        CIMController::Models models;
        models.session = m_model;
        models.workspace = m_workspace;
        EXPECT_TRUE(m_links->Init(models));
    }
    void TearDown() override
    {
        m_links.reset();
        velmo::model_test::ReleaseAndWait(m_workspace);
        m_context->workspace.reset();
        IMControllerE2e::TearDown();
    }

    std::shared_ptr<CWorkspaceModel> m_workspace;
    std::shared_ptr<CIMController> m_links;
};

TEST_F(IMControllerLinksE2e, ASingleSignOnLinkGetsTheTokenOnlyOnTheEnterprisesHttpsHost)
{
    DesktopHandler desktop;
    const QString enterprise = QString::fromStdString(g_server->Url("/apps/sso?x=1"));
    ASSERT_TRUE(enterprise.startsWith("https://")) << enterprise.toStdString();
    QUrl plain(enterprise);
    plain.setScheme(QStringLiteral("http"));
    const struct {
        QString url;
        bool token;
    } links[] = {
        {enterprise, true},
        {QStringLiteral("https://elsewhere.example.org/sso?x=1"), false},
        {plain.toString(), false},
    };
    for (const auto& link : links) {
        const int opened = desktop.opened.size();
        m_links->_onUIMsgLinkSingleSignOn(1, link.url, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.opened.size() > opened; }, 10000))
            << link.url.toStdString();
        const QUrl url = desktop.opened.last();
        const QUrlQuery query(url);
        EXPECT_EQ(url.scheme(), QUrl(link.url).scheme()) << "never another scheme";
        EXPECT_EQ(url.host(), QUrl(link.url).host());
        EXPECT_EQ(query.queryItemValue("x"), "1");
        if (link.token) {
            EXPECT_FALSE(query.queryItemValue("token").isEmpty()) << url.toString().toStdString();
            EXPECT_EQ(query.queryItemValue("devtype"), "pc");
        } else {
            EXPECT_EQ(url, QUrl(link.url)) << "opened as it stands, without the token";
        }
    }
    EXPECT_GE(g_server->Requests("/v3/api/zrinfo/identify.gen").size(), 1);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velmo::sqlcipher::RegisterPluginPath();
    velmo::net_test::SetCallbackWrapper([](std::shared_ptr<zr_gen::ApiCallback> counting) {
        g_pushes = std::make_shared<velmo::model_test::PresenceForwardingCallback>(std::move(counting));
        return std::static_pointer_cast<zr_gen::ApiCallback>(g_pushes);
    });
    velmo::net_test::RunTestsSignedIn(&argc, argv, &g_server, &g_startFailure);
}
