/*
 * Checks how a token is put into a meeting address, and how the window of a meeting call is
 * placed, times out and hands a joined meeting to the outside browser. The fixture names one
 * enterprise origin, and the tests tell addresses apart by it without loading them. Join requests
 * go straight into the window's channel object, while FakePelkin records what was started.
 */
#include "entapp_test_env.h"

#include "ui/apps/web_meeting_controller.h"
#include "ui/web/web_notify_wnd.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

using namespace entapp_test;

class WebMeeting : public ::testing::Test {
protected:
    void SetUp() override { UseTestEnterprise({QStringLiteral("http://127.0.0.1:9")}); }
    void TearDown() override { LeaveTestEnterprise(); }
};

TEST_F(WebMeeting, TheTokenGoesOnlyIntoEnterpriseMeetingAddresses)
{
    EXPECT_EQ(WebMeetingController::ReplaceUrlToken(QStringLiteral("http://127.0.0.1:9/m?t=$TOKEN$"), QStringLiteral("a b")),
              QStringLiteral("http://127.0.0.1:9/m?t=a+b&devtype=pc"));
    // Outside the enterprise the placeholder is emptied, not left in place, and devtype is still
    // added.
    EXPECT_EQ(WebMeetingController::ReplaceUrlToken(QStringLiteral("http://elsewhere.test/m?t=$TOKEN$"), QStringLiteral("ab")),
              QStringLiteral("http://elsewhere.test/m?t=&devtype=pc"));
}

TEST_F(WebMeeting, ACallShowsInTheCornerAndTheJoinedMeetingGoesOutsideAndTakesTheWindow)
{
    FakePelkin pelkin;
    BrowserWndCtr::SetAvatarPath(QStringLiteral("/home/u/a"));
    WebMeetingController controller;
    MeetingCallTipInfo info;
    info.content = QStringLiteral("about:blank");
    QPointer<WebNofityWnd> first = controller.ShowMeetingCallWnd(info);
    // Set between the two calls, so the second window gets the 300 ms life and the first keeps the
    // one it was shown with.
    controller.SetCallWndMs(300);
    QPointer<WebNofityWnd> second = controller.ShowMeetingCallWnd(info);
    ASSERT_TRUE(first && second);
    const QRect screen = QGuiApplication::screens().first()->geometry();
    // QRect's own bottomRight() is one pixel short of left plus width, so both corners are built
    // from top left and size.
    EXPECT_EQ(first->frameGeometry().topLeft() + QPoint(first->width(), first->height()),
              screen.topLeft() + QPoint(screen.width(), screen.height()));
    EXPECT_TRUE(first->isVisible());

    // The second closes on its own; the first stays for its minute.
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.isNull(); }, 5000));
    EXPECT_TRUE(first);

    const QString outside = QStringLiteral("http://elsewhere.test/velmo_meeting/meeting?meetingId=1");
    first->Channel()->HandleJsEvent(QStringLiteral("openUrlWithPelkin"),
                                    QStringLiteral("{\"url\":\"%1\"}").arg(QString::fromLatin1(outside.toUtf8().toBase64())));
    // A start that must not happen gives no signal, so a fixed wait comes before the check.
    QTest::qWait(300);
    EXPECT_FALSE(pelkin.Ran());
    EXPECT_TRUE(first);

    const QString meeting = QStringLiteral("http://127.0.0.1:9/velmo_meeting/meeting?meetingId=1");
    first->Channel()->HandleJsEvent(QStringLiteral("openUrlWithPelkin"),
                                    QStringLiteral("{\"url\":\"%1\",\"appId\":\"meet\"}")
                                        .arg(QString::fromLatin1(meeting.toUtf8().toBase64())));
    EXPECT_EQ(pelkin.WaitForArgs(), QStringList({WebAppSupport::PelkinArgument(meeting, QStringLiteral("/home/u/a"))}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 5000));
}

} // namespace
