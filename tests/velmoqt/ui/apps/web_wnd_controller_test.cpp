/*
 * Checks the controller that places and times pop-up windows and builds the addresses and answers
 * for file pages. The first tests call its static functions with fixed input and compare exact
 * results. The PopWnds fixture instead hooks in its own timers and screen sizes, so positions do
 * not depend on the machine and the test can read each timer or make it fire early.
 */
#include "entapp_test_env.h"

#include "ui/apps/web_wnd_controller.h"
#include "ui/web/notify_web_page.h"
#include "ui/apps/web_view_containter.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(WebWndRules, PopUpsSitInTheirCornerAndAboveTheTrayOrTheScreensBottom)
{
    const QRect screen(0, 0, 1920, 1080);
    const QRect available(0, 0, 1920, 1040);
    const QRect tray(1800, 1050, 24, 24);
    struct Case {
        int position;
        QRect tray;
        QPoint topLeft;
    };
    // The expected points follow from a 300 x 200 window. Right corners have x = 1920 - 300 =
    // 1620. With a tray the bottom edge is the tray's top, 1050 - 200 = 850; with a null tray it
    // is the bottom of the available area, 1040 - 200 = 840. Positions outside 1 to 4 are centred
    // on the whole screen: (1920 - 300) / 2 = 810 and (1080 - 200) / 2 = 440.
    for (const Case& c : {Case{1, tray, {0, 0}}, Case{2, tray, {1620, 0}}, Case{3, tray, {1620, 850}},
                          Case{4, tray, {0, 850}}, Case{3, QRect(), {1620, 840}}, Case{4, QRect(), {0, 840}},
                          Case{0, tray, {810, 440}}, Case{9, tray, {810, 440}}}) {
        const QRect rect = WebWndController::CalcPopWndRect(c.position, 300, 200, screen, available, c.tray);
        EXPECT_EQ(rect, QRect(c.topLeft, QSize(300, 200))) << c.position;
    }
    // Integer division of an odd difference.
    EXPECT_EQ(WebWndController::CalcPopWndRect(7, 301, 201, screen, available, tray).topLeft(), QPoint(809, 439));
}

TEST(WebWndRules, TranslateAnswersKeepThePagesKeyOrder)
{
    NetDiskTranslateInfo info;
    info.fileId = QStringLiteral("abc-2048");
    info.filePath = QStringLiteral("/home/u/files/报告.pdf");
    // The size comes from the file id, the digits after the dash in "abc-2048", and the name from
    // the last part of the path. The path itself travels as Base64 of its UTF-8 bytes.
    EXPECT_EQ(WebWndController::MakeTranslateResultJson(QStringLiteral("{g}"), info, 0, 5, 1700000000000),
              QStringLiteral("{\"clientGuid\":\"{g}\",\"fileId\":\"abc-2048\",\"filePath\":\"%1\",\"fileName\":\"报告.pdf\","
                             "\"fileSize\":2048,\"progress\":0,\"fileDir\":\"\",\"fileLimitSize\":0,"
                             "\"updateTime\":1700000000000,\"state\":0,\"errCode\":5}")
                  .arg(QString::fromLatin1(info.filePath.toUtf8().toBase64())));
    info.fileId = QStringLiteral("nodash");
    // An empty guid leaves its key out, an id without a dash gives size 0, and state 1 carries no
    // updateTime even though a time is passed.
    const QString failed = WebWndController::MakeTranslateResultJson(QString(), info, 1, 0, 1);
    EXPECT_TRUE(failed.startsWith(QStringLiteral("{\"fileId\":\"nodash\"")));
    EXPECT_TRUE(failed.contains(QStringLiteral("\"fileSize\":0")));
    EXPECT_FALSE(failed.contains(QStringLiteral("updateTime")));
    EXPECT_TRUE(failed.endsWith(QStringLiteral("\"state\":1,\"errCode\":0}")));
}

TEST(WebWndRules, AddressesAreBuiltAsEncodedQueries)
{
    // The & and = inside the session id must be encoded, or "a=b" would become a parameter of its
    // own. A lang already in the address stays, and the new one is added after it.
    EXPECT_EQ(WebWndController::GroupFileSpaceUrl(QStringLiteral("https://e/fs?lang=x"), QStringLiteral("2-5&a=b"),
                                                  QStringLiteral("zh_CN")),
              QStringLiteral("https://e/fs?lang=x&sessionId=2-5%26a%3Db&lang=zh_CN"));
    // An unencoded # would start the fragment and cut off the rest of the query; the space becomes
    // %20 here.
    EXPECT_EQ(WebWndController::MoveToNetDiskUrl(QStringLiteral("https://e/v3/api/zrapp/app.redirect?token=t&devtype=pc"),
                                                 QStringLiteral("{1-2}"), QStringLiteral("a b#c.txt"), 12),
              QStringLiteral("https://e/v3/api/zrapp/app.redirect?token=t&devtype=pc&clientGuid=%7B1-2%7D"
                             "&fileName=a%20b%23c.txt&fileSize=12&key=netdisk_translate"));
}

class PopWnds : public ::testing::Test {
protected:
    void SetUp() override
    {
        WebWndController::Hooks hooks;
        hooks.makeTimer = [this] {
            auto* timer = new QTimer();
            timers << timer;
            return timer;
        };
        hooks.screenRect = [] { return QRect(0, 0, 1920, 1080); };
        hooks.availableRect = [] { return QRect(0, 0, 1920, 1040); };
        // A null tray rectangle makes the bottom corners use the available area, whose lower edge
        // is 1040.
        hooks.trayRect = [] { return QRect(); };
        controller->SetHooks(hooks);
    }
    static WebPopWndInfo Notice(const QString& id, int duration)
    {
        WebPopWndInfo info;
        info.id = id;
        info.durationSec = duration;
        info.position = 3;
        info.width = 320;
        info.height = 180;
        info.title = QStringLiteral("Notice");
        info.url = QStringLiteral("about:blank");
        return info;
    }

    std::shared_ptr<WebWndController> controller = std::make_shared<WebWndController>();
    QList<QPointer<QTimer>> timers;
};

TEST_F(PopWnds, LifetimesFollowTheDurationAndASecondNoticeRestartsTheTimer)
{
    // A duration of -1 means no timer at all: the window stays until it is closed.
    controller->ShowPopWnd(Notice(QStringLiteral("stay"), -1), true);
    QPointer<CWebViewContainter> stay = controller->_isWndExist(QStringLiteral("stay"));
    ASSERT_TRUE(stay);
    EXPECT_EQ(controller->PopTimer(QStringLiteral("stay")), nullptr);
    EXPECT_TRUE(stay->windowFlags() & Qt::WindowStaysOnTopHint);
    // Position 3 is the bottom right corner: 1920 - 320 = 1600 and 1040 - 180 = 860.
    EXPECT_EQ(stay->geometry(), QRect(1600, 860, 320, 180));
    EXPECT_TRUE(stay->GetWebPage()->OpenLinksExternally());

    // A duration of 0 falls back to 5 seconds.
    controller->ShowPopWnd(Notice(QStringLiteral("n"), 0), false);
    QPointer<CWebViewContainter> window = controller->_isWndExist(QStringLiteral("n"));
    QPointer<QTimer> timer = controller->PopTimer(QStringLiteral("n"));
    ASSERT_TRUE(window && timer);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 5000);

    // The same id reuses both window and timer and only changes the interval. The list still holds
    // one timer, which also shows that "stay" never asked for one.
    controller->ShowPopWnd(Notice(QStringLiteral("n"), 7), false);
    EXPECT_EQ(controller->_isWndExist(QStringLiteral("n")), window.data());
    EXPECT_EQ(controller->PopTimer(QStringLiteral("n")), timer.data());
    EXPECT_EQ(timer->interval(), 7000);
    EXPECT_EQ(timers.size(), 1);

    timer->start(1); // the timer fires now
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 5000));
    EXPECT_EQ(controller->_isWndExist(QStringLiteral("n")), nullptr);
    // A notice after the close makes a new window under the same timer.
    controller->ShowPopWnd(Notice(QStringLiteral("n"), 2), false);
    EXPECT_NE(controller->_isWndExist(QStringLiteral("n")), nullptr);
    // The new duration replaces the 1 ms that start(1) had left as the interval.
    EXPECT_EQ(timer->interval(), 2000);

    // A window closed by the user is forgotten and goes.
    stay->close();
    // Deferred deletion normally waits for the event loop; sending these events now lets the next
    // lines check that the window is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(stay);
    EXPECT_EQ(controller->_isWndExist(QStringLiteral("stay")), nullptr);
    // This window still has its 2 seconds to run, so the test deletes it without waiting.
    delete controller->_isWndExist(QStringLiteral("n"));
}

} // namespace
