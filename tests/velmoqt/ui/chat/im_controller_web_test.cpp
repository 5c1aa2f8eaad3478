// The chat controller's web windows under Xvfb: the chat-history window (one per session, its
// language, the pages of its message list) and the to-do page receiving its Base64 content.

#include "ui/chat/controller/im_controller.h"

#include "client_utils/session_id.h"

#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/history/web_view.h"
#include "ui/apps/web_view_containter.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Three tests drive a controller by calling its slots directly and emitting the windows' own
// signals, so no server or real user takes part. WebController opens the controller's protected
// state to seed sessions, a to-do address and pending request ids, while Group and Row build the
// data that is fed in. Results are read back from the window's message list, from the scripts it
// runs, and from QPointers that turn null once a window is destroyed. A session has to be cached
// before its history window is shown, and a request id registered before its page arrives.
constexpr double kBase = 4294968296.0; // ids above 2^32

class WebController : public CIMController {
public:
    void Cache(const CSessionInfo& sess) { m_sessInfoCache[sess.sessionId] = sess; }
    void SetTodo(const QString& url) { m_todoUrl = url; }
    QString Ask()
    {
        // Registers a fresh id as a pending request without sending anything, so a page delivered
        // under it counts as asked for. Each call yields a new id, so pages in a test don't share
        // one.
        const QString reqId = ClientUtils::CreateUuid();
        m_totalViewReqIds.insert(reqId);
        return reqId;
    }
};

CSessionInfo Group(const QString& id)
{
    CSessionInfo s;
    s.sessionId = id;
    s.type = 1;
    s.title = id;
    return s;
}

// The message kBase + n.
CMsgInfo Row(const QString& sessId, double n)
{
    CMsgInfo m;
    m.sessionId = sessId;
    // A double holds whole numbers exactly up to 2^53, so these ids lose nothing. Row 10 gets
    // 4294968306, which would be cut to 1010 in 32 bits.
    m.msgId = kBase + n;
    m.sender = 4294967352LL;
    m.msgType = kMsgTypeText;
    m.sendState = 0;
    // Time grows with the id, 1000 per step, so ordering rows by either gives the same sequence:
    // row 10 has 1765000010000 and row 11 has 1765000011000.
    m.sendTime = 1765000000000 + static_cast<qint64>(n) * 1000;
    m.content = QStringLiteral("{\"msgType\":0,\"text\":[{\"txt\":\"m\"}]}");
    m.ParseContent();
    return m;
}

std::vector<double> Ids(CWebView* wnd)
{
    std::vector<double> ids;
    for (const CMsgInfo& m : wnd->GetMsgListDelegate()->GetMsgInfoList()) {
        // Entries with a zero or negative id are skipped, so the result covers only rows with a
        // positive id, given as offsets from kBase in list order.
        if (m.msgId > 0) {
            ids.push_back(m.msgId - kBase);
        }
    }
    return ids;
}

TEST(IMControllerWeb, HistoryWindowIsOnePerSessionSpeaksTheLanguageAndPlacesItsPages)
{
    auto ctrl = std::make_shared<WebController>();
    ctrl->Cache(Group(QStringLiteral("g1")));
    ctrl->Cache(Group(QStringLiteral("g2")));
    ctrl->_onUIHistoryMsgShow(QStringLiteral("g1"));
    QPointer<CWebView> wnd = ctrl->HistoryWnd();
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(wnd->objectName(), "HistoryMsgView");
    QStringList scripts;
    // The observer keeps a reference to the local list, which therefore has to outlive its use.
    // The wait below runs the event loop, because the page loads asynchronously.
    wnd->SetScriptObserver([&scripts](const QString& s) { scripts << s; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !scripts.filter(QStringLiteral("setLanguage(")).isEmpty(); }, 20000))
        << scripts.join('\n').toStdString();

    ctrl->_onUIHistoryMsgShow(QStringLiteral("g1"));
    EXPECT_EQ(ctrl->HistoryWnd(), wnd.data()) << "the same session keeps its window";

    wnd->SetMsgList({Row("g1", 10), Row("g1", 11)});
    // The last argument selects the placement: 1 appends, 0 puts the page in front, and 5 further
    // down discards the present rows.
    ctrl->_onTotalViewPage(ctrl->Ask(), {Row("g1", 12), Row("g1", 13)}, 1);
    EXPECT_EQ(Ids(wnd), (std::vector<double>{10, 11, 12, 13})) << "a newer page goes below";
    ctrl->_onTotalViewPage(ctrl->Ask(), {Row("g1", 8), Row("g1", 9)}, 0);
    EXPECT_EQ(Ids(wnd), (std::vector<double>{8, 9, 10, 11, 12, 13})) << "an older page goes above";
    ctrl->_onTotalViewPage(QStringLiteral("{not asked}"), {Row("g1", 20)}, 1);
    // The request id is valid here, so only the row's session can be the reason for dropping the
    // page.
    ctrl->_onTotalViewPage(ctrl->Ask(), {Row("g2", 21)}, 1);
    CMsgInfo unsent = Row("g1", 0);
    // Row gave this message the id kBase, so it is cleared afterwards to leave a row of the right
    // session without an id.
    unsent.msgId = 0;
    ctrl->_onTotalViewPage(ctrl->Ask(), {unsent}, 1);
    EXPECT_EQ(Ids(wnd).size(), 6u) << "unasked, other-session and id-less pages are dropped";
    ctrl->_onTotalViewPage(ctrl->Ask(), {Row("g1", 30), Row("g1", 31)}, 5);
    EXPECT_EQ(Ids(wnd), (std::vector<double>{30, 31})) << "a reload replaces the list";

    ctrl->_onUIHistoryMsgShow(QStringLiteral("g2"));
    EXPECT_NE(ctrl->HistoryWnd(), nullptr);
    EXPECT_EQ(ctrl->HistoryWnd()->SessionInfo().sessionId, "g2");
    // The old window goes away through the event loop, not within the call, so the test waits for
    // the QPointer to turn null.
    EXPECT_TRUE(QTest::qWaitFor([&] { return wnd.isNull(); })) << "another session's window replaces the old one";
    emit ctrl->HistoryWnd()->onCloseWnd();
    EXPECT_EQ(ctrl->HistoryWnd(), nullptr);
}

TEST(IMControllerWeb, FileReportsReachTheHistoryWindowsRowsOfItsSessionOnly)
{
    auto ctrl = std::make_shared<WebController>();
    ctrl->Cache(Group(QStringLiteral("g1")));
    ctrl->_onUIHistoryMsgShow(QStringLiteral("g1"));
    QPointer<CWebView> wnd = ctrl->HistoryWnd();
    ASSERT_NE(wnd, nullptr);
    const auto file = [](double n, const QString& reqId) {
        CMsgInfo m = Row(QStringLiteral("g1"), n);
        m.msgType = kMsgTypeFile;
        m.reqId = reqId;
        m.content = QStringLiteral("{\"msgType\":3,\"name\":\"plan.txt\",\"id\":\"f-27\",\"size\":27}");
        m.ParseContent();
        // Set after parsing, so the starting state is known whatever ParseContent leaves in
        // fileInfo.
        m.fileInfo.fileState = kFileNone;
        return m;
    };
    CMsgInfo unsent = file(0, QStringLiteral("u1"));
    // Unsent rows carry a negative local id, which the report further down repeats together with
    // the request id.
    unsent.msgId = -1765000000000.0;
    wnd->SetMsgList({file(5, QStringLiteral("r5")), unsent});
    const auto state = [&](const QString& reqId) {
        for (const CMsgInfo& m : wnd->GetMsgListDelegate()->GetMsgInfoList()) {
            if (m.reqId == reqId) {
                return std::make_pair(m.fileInfo.fileState, m.fileInfo.filePath);
            }
        }
        // A missing row yields -100, which matches none of the expected states, so a lost row
        // fails the comparison. Both returns must have the same pair type, hence the casts to int
        // in the expectations.
        return std::make_pair(-100, QString());
    };
    // The id of the row built with offset 5, 4294968301, as the integer the file reports carry.
    const qint64 served = static_cast<qint64>(kBase) + 5;

    // Another session's message of the same id, and a message inside a chat record, are not these rows.
    ctrl->_onFileChanged(QStringLiteral("g2"), served, 0, QStringLiteral("f-27"), QStringLiteral("/r/x"), kFileSucc,
                         QStringLiteral("r5"));
    // Session, id and request id all match the row here, so the nonzero third argument alone must
    // keep the report away from it.
    ctrl->_onFileChanged(QStringLiteral("g1"), served, 2, QStringLiteral("f-27"), QStringLiteral("/r/x"), kFileSucc,
                         QStringLiteral("r5"));
    EXPECT_EQ(state(QStringLiteral("r5")), std::make_pair(static_cast<int>(kFileNone), QString()));

    // A server message is found by its id, an unsent one by its request id.
    ctrl->_onFileChanged(QStringLiteral("g1"), served, 0, QStringLiteral("f-27"), QStringLiteral("/recv/plan.txt"),
                         kFileRecving, QString());
    EXPECT_EQ(state(QStringLiteral("r5")), std::make_pair(static_cast<int>(kFileRecving), QStringLiteral("/recv/plan.txt")));
    ctrl->_onFileChanged(QStringLiteral("g1"), served, 0, QStringLiteral("f-27"), QStringLiteral("/recv/plan.txt"),
                         kFileSucc, QString());
    EXPECT_EQ(state(QStringLiteral("r5")).first, kFileSucc);
    ctrl->_onFileChanged(QStringLiteral("g1"), -1765000000000LL, 0, QString(), QString(), kFileSending,
                         QStringLiteral("u1"));
    EXPECT_EQ(state(QStringLiteral("u1")).first, kFileSending);
    emit wnd->onCloseWnd();
}

TEST(IMControllerWeb, TodoPageGetsItsContentInBase64AndClosesOnlyOnItsOwnKey)
{
    auto ctrl = std::make_shared<WebController>();
    ctrl->SetTodo(QStringLiteral("about:blank?app=todo"));
    CMsgInfo msg = Row("g1", 0);
    // Double quotes need escaping in JSON and single quotes would end the script's string literal.
    // Base64 contains neither, so the text must come back unchanged.
    msg.text = QStringLiteral("ship it \"today\" 'now'");
    ctrl->_onAddTodo(msg);
    CWebViewContainter* todo = nullptr;
    // The controller hands out no pointer to the to-do window, so it is looked up among the
    // visible top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* c = qobject_cast<CWebViewContainter*>(w); c && c->isVisible()) {
            todo = c;
        }
    }
    ASSERT_NE(todo, nullptr);
    EXPECT_EQ(todo->objectName(), "g1-4294968296");
    // The raw pointer dangles once the window is deleted; the guard turns null instead and can be
    // tested afterwards.
    QPointer<CWebViewContainter> guard(todo);
    QSignalSpy scripts(todo, &CWebViewContainter::scriptRun);
    // The content is sent in answer to the page's ready signal, so the spy has to be attached
    // before this emit.
    emit todo->onUIJSReadyForAddTodo(QString());
    ASSERT_EQ(scripts.count(), 1);
    const QString script = scripts.at(0).at(0).toString();
    ASSERT_TRUE(script.startsWith("onGetVmToDoContent('") && script.endsWith("');")) << script.toStdString();
    // The opening part of the call is 20 characters and the closing part 3, so dropping 23 from
    // the length leaves just the Base64 text.
    const QByteArray b64 = script.mid(20, script.size() - 23).toLatin1();
    const QJsonObject content = QJsonDocument::fromJson(QByteArray::fromBase64(b64)).object();
    EXPECT_EQ(content.value("sessionidMsgid").toString(), "g1-4294968296");
    EXPECT_EQ(content.value("message").toString(), msg.text);

    QSignalSpy toast(ctrl.get(), &CIMController::onShowAddTodoSuccToast);
    emit todo->onUIJSAddTodoSucc(QStringLiteral("{\"sessionidMsgid\":\"g1-42\"}"));
    // Closing may be deferred to the event loop, so it gets time to run; without the wait the next
    // check could pass before a wrong close took effect.
    QTest::qWait(30);
    EXPECT_FALSE(guard.isNull()) << "another to-do's key leaves this window open";
    emit todo->onUIJSAddTodoSucc(QStringLiteral("{\"sessionidMsgid\":\"g1-4294968296\"}"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 5000));
    EXPECT_GE(toast.count(), 1);
}

} // namespace
