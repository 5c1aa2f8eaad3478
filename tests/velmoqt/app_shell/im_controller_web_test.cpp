// The chat controller's web windows under Xvfb: the chat-history window (one per session, its
// language, the pages of its message list) and the to-do page receiving its Base64 content.

#include "controller/im_controller.h"

#include "client_utils/session_id.h"

#include "view/delegate/msg_list_delegate.h"
#include "view/web_history/web_view.h"
#include "view/webapp/web_view_containter.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// This is 2^32 + 1000: an id squeezed through 32 bits would come back as 1000, and the checks on
// list ids and on the to-do key would fail.
constexpr double kBase = 4294968296.0; // ids above 2^32

// Derives from the controller to fill the session cache, the to-do address and the set of pending
// request ids directly, so the tests need no server to reach the window code.
class WebController : public CIMController {
public:
    void Cache(const CSessionInfo& sess) { m_sessInfoCache[sess.sessionId] = sess; }
    void SetTodo(const QString& url) { m_todoUrl = url; }
    // Registers a new request id as pending, as if the controller had asked for a page. The test
    // takes a fresh one for each page that should get past the id check.
    QString Ask()
    {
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
    // Id and time grow together, one second per step of n: Row("g1", 10) has id 4294968306 and is
    // ten seconds later than Row("g1", 0).
    CMsgInfo m;
    m.sessionId = sessId;
    m.msgId = kBase + n;
    m.sender = 4294967352LL;
    m.msgType = kMsgTypeText;
    m.sendState = 0;
    m.sendTime = 1765000000000 + static_cast<qint64>(n) * 1000;
    m.content = QStringLiteral("{\"msgType\":0,\"text\":[{\"txt\":\"m\"}]}");
    m.ParseContent();
    return m;
}

std::vector<double> Ids(CWebView* wnd)
{
    // Expected lists can stay small because kBase is taken off again. Whole numbers of this size
    // are exact in a double, so comparing with == is sound. Rows without a positive id are passed
    // over.
    std::vector<double> ids;
    for (const CMsgInfo& m : wnd->GetMsgListDelegate()->GetMsgInfoList()) {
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
    // The QPointer turns null when the window is destroyed, which the check after the switch to g2
    // relies on.
    QPointer<CWebView> wnd = ctrl->HistoryWnd();
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(wnd->objectName(), "HistoryMsgView");
    QStringList scripts;
    wnd->SetScriptObserver([&scripts](const QString& s) { scripts << s; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !scripts.filter(QStringLiteral("setLanguage(")).isEmpty(); }, 20000))
        << scripts.join('\n').toStdString();

    ctrl->_onUIHistoryMsgShow(QStringLiteral("g1"));
    EXPECT_EQ(ctrl->HistoryWnd(), wnd.data()) << "the same session keeps its window";

    wnd->SetMsgList({Row("g1", 10), Row("g1", 11)});
    // The last argument places the page: 1 puts it below the list, 0 above it, and 5 further down
    // replaces the list.
    ctrl->_onTotalViewPage(ctrl->Ask(), {Row("g1", 12), Row("g1", 13)}, 1);
    EXPECT_EQ(Ids(wnd), (std::vector<double>{10, 11, 12, 13})) << "a newer page goes below";
    ctrl->_onTotalViewPage(ctrl->Ask(), {Row("g1", 8), Row("g1", 9)}, 0);
    EXPECT_EQ(Ids(wnd), (std::vector<double>{8, 9, 10, 11, 12, 13})) << "an older page goes above";
    // Rows 20 and 21 each miss one condition: the first comes under an id that was never
    // registered, the second belongs to g2 while the window shows g1.
    ctrl->_onTotalViewPage(QStringLiteral("{not asked}"), {Row("g1", 20)}, 1);
    ctrl->_onTotalViewPage(ctrl->Ask(), {Row("g2", 21)}, 1);
    CMsgInfo unsent = Row("g1", 0);
    unsent.msgId = 0;
    ctrl->_onTotalViewPage(ctrl->Ask(), {unsent}, 1);
    EXPECT_EQ(Ids(wnd).size(), 6u) << "unasked, other-session and id-less pages are dropped";
    ctrl->_onTotalViewPage(ctrl->Ask(), {Row("g1", 30), Row("g1", 31)}, 5);
    EXPECT_EQ(Ids(wnd), (std::vector<double>{30, 31})) << "a reload replaces the list";

    ctrl->_onUIHistoryMsgShow(QStringLiteral("g2"));
    EXPECT_NE(ctrl->HistoryWnd(), nullptr);
    EXPECT_EQ(ctrl->HistoryWnd()->SessionInfo().sessionId, "g2");
    // Runs the event loop, where a deferred deletion of the old window would take effect.
    QTest::qWait(50);
    EXPECT_TRUE(wnd.isNull()) << "another session's window replaces the old one";
    emit ctrl->HistoryWnd()->onCloseWnd();
    EXPECT_EQ(ctrl->HistoryWnd(), nullptr);
}

TEST(IMControllerWeb, TodoPageGetsItsContentInBase64AndClosesOnlyOnItsOwnKey)
{
    auto ctrl = std::make_shared<WebController>();
    ctrl->SetTodo(QStringLiteral("about:blank?app=todo"));
    CMsgInfo msg = Row("g1", 0);
    // Both kinds of quote would need escaping inside a script's string literal; Base64 contains
    // neither.
    msg.text = QStringLiteral("ship it \"today\" 'now'");
    ctrl->_onAddTodo(msg);
    CWebViewContainter* todo = nullptr;
    // The to-do window is looked up among the application's visible top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* c = qobject_cast<CWebViewContainter*>(w); c && c->isVisible()) {
            todo = c;
        }
    }
    ASSERT_NE(todo, nullptr);
    EXPECT_EQ(todo->objectName(), "g1-4294968296");
    QPointer<CWebViewContainter> guard(todo);
    // A spy records only what is emitted after it is made, so it has to precede the ready signal
    // that triggers the script.
    QSignalSpy scripts(todo, &CWebViewContainter::scriptRun);
    emit todo->onUIJSReadyForAddTodo(QString());
    ASSERT_EQ(scripts.count(), 1);
    const QString script = scripts.at(0).at(0).toString();
    ASSERT_TRUE(script.startsWith("onGetVmToDoContent('") && script.endsWith("');")) << script.toStdString();
    // The opening "onGetVmToDoContent('" is 20 characters and the closing "');" is 3, hence 20 and
    // 23: a script of 123 characters holds 100 of Base64.
    const QByteArray b64 = script.mid(20, script.size() - 23).toLatin1();
    const QJsonObject content = QJsonDocument::fromJson(QByteArray::fromBase64(b64)).object();
    EXPECT_EQ(content.value("sessionidMsgid").toString(), "g1-4294968296");
    EXPECT_EQ(content.value("message").toString(), msg.text);

    QSignalSpy toast(ctrl.get(), &CIMController::onShowAddTodoSuccToast);
    // Same session but another message id, so comparing the session alone would wrongly close the
    // window. The wait gives a deferred close time to show up in guard.
    emit todo->onUIJSAddTodoSucc(QStringLiteral("{\"sessionidMsgid\":\"g1-42\"}"));
    QTest::qWait(30);
    EXPECT_FALSE(guard.isNull()) << "another to-do's key leaves this window open";
    emit todo->onUIJSAddTodoSucc(QStringLiteral("{\"sessionidMsgid\":\"g1-4294968296\"}"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 5000));
    EXPECT_GE(toast.count(), 1);
}

} // namespace
