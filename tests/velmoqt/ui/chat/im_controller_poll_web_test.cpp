// The chat controller's one poll window under Xvfb: the hidden preload, a poll click showing the
// same window with its poll, and the window forgotten once its page closes it.

#include "ui/chat/controller/im_controller.h"

#include "client_utils/session_id.h"
#include "ui/apps/web_view_containter.h"

#include "../../../support/page_server.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

class PollController : public CIMController {
public:
    // A request the controller made for that session, as the poll button or the preload would.
    QString Asked(const QString& sessId)
    {
        const QString reqId = ClientUtils::CreateUuid();
        m_reqSessIdMap[reqId] = sessId;
        return reqId;
    }
    QString AskedFor(const CMsgInfo& msg)
    {
        const QString reqId = Asked(msg.sessionId);
        m_voteMsgs[reqId] = msg;
        return reqId;
    }
};

TEST(IMControllerPoll, ThePreloadStaysHiddenAndALaterPollShowsTheSameWindow)
{
    LocalPageServer pages;
    pages.Set(QStringLiteral("/poll.html"), "<html><body>poll</body></html>");
    const QString base = pages.Url(QStringLiteral("/poll.html"));
    const QString preloadUrl = base + QStringLiteral("?sessionId=appPreload");

    auto ctrl = std::make_shared<PollController>();
    const QString preload = ctrl->Asked(QStringLiteral("appPreload"));
    ctrl->_onGetChatExtVoteDone(QStringLiteral("{not asked}"), base);
    EXPECT_EQ(ctrl->VoteWnd(), nullptr);
    ctrl->_onGetChatExtVoteDone(preload, preloadUrl);
    QPointer<CWebViewContainter> wnd = ctrl->VoteWnd();
    ASSERT_NE(wnd, nullptr);
    EXPECT_FALSE(wnd->isVisible());
    EXPECT_EQ(wnd->windowTitle(), "Group poll");
    EXPECT_EQ(wnd->size(), QSize(700, 640));
    EXPECT_EQ(wnd->GetWebView()->contextMenuPolicy(), Qt::NoContextMenu);

    CMsgInfo poll;
    poll.sessionId = QStringLiteral("g1");
    auto vote = std::make_shared<UIVoteSegment>();
    vote->voteId = 42;
    poll.segments = {vote};
    ctrl->_onGetChatExtVoteDone(ctrl->AskedFor(poll), base + QStringLiteral("?sessionId=g1"));
    EXPECT_EQ(ctrl->VoteWnd(), wnd.data()) << "one poll window";
    EXPECT_TRUE(wnd->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QUrlQuery(wnd->GetWebView()->url()).hasQueryItem("voteId"); }, 20000))
        << wnd->GetWebView()->url().toString().toStdString();
    EXPECT_EQ(QUrlQuery(wnd->GetWebView()->url()).queryItemValue("voteId"), "42");

    // A preload answer that comes late leaves the shown poll alone.
    ctrl->_onGetChatExtVoteDone(preload, preloadUrl);
    QTest::qWait(300);
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_EQ(QUrlQuery(wnd->GetWebView()->url()).queryItemValue("voteId"), "42");

    emit wnd->onUiWebWndCloseOptAbort(QString());
    EXPECT_EQ(ctrl->VoteWnd(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return wnd.isNull(); }, 5000)) << "the closed window is deleted";
}

} // namespace
