// The history window and the SMS window shown on a display (Xvfb): sizes, the table, closing.
#include "history_fixtures.h"
#include "login_page_harness.h"
#include "message_box_answer.h"
#include "ui/message_list/delegate/msg_list_delegate.h"
#include "ui/message_list/table_view/table_view.h"
#include "ui/chat/widgets/input_textedit.h"
#include "ui/history/history_msg_js_channel.h"
#include "ui/history/sms_wnd.h"
#include "ui/history/web_view.h"

#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace history_fixtures;

namespace {

// Keeps a picture of a window as a build artefact: <build>/screenshots/web/<name>@<scale>.png.
void Shoot(QWidget* window, const QString& name)
{
    QTest::qWait(300);
    const QString dir = qEnvironmentVariable("VELMO_TEST_BINARY_DIR", QDir::tempPath()) + "/screenshots/web";
    QDir().mkpath(dir);
    window->grab().save(dir + "/" + name + "@" + qEnvironmentVariable("QT_SCALE_FACTOR", "1") + ".png");
}

} // namespace

#include <algorithm>

TEST(CWebView, TheTableTakesTheWindowOrNothingAndEscapeOnlyAsks)
{
    CWebView view;
    view.resize(580, 700);
    view.show();
    QTest::qWait(20);
    const int width = view.clientWidget()->width();
    view.Channel()->HandleJsEvent("showTotalMsgViewWndState", "1");
    EXPECT_EQ(view.GetTableView()->size(), QSize(width, 578));
    EXPECT_EQ(view.GetWebView()->size(), QSize(width, 90));
    view.Channel()->HandleJsEvent("showTotalMsgViewWndState", "abc");
    EXPECT_EQ(view.GetTableView()->height(), 0);
    EXPECT_EQ(view.GetWebView()->height(), view.clientWidget()->height());

    QSignalSpy close(&view, &CWebView::onCloseWnd);
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(close.count(), 1);
    EXPECT_TRUE(view.isVisible());
}

TEST(CWebView, APageLoadedBeforeTheWindowHasItsSizeFillsItAllTheSame)
{
    // As the advanced search is made: the page starts loading (and the page switches the table off)
    // before the owner fixes the window's size and shows it.
    CWebView view;
    view.GetWebView()->page()->load(QUrl(QStringLiteral("qrc:/historymsg/global_search.html")));
    view.Channel()->HandleJsEvent("showTotalMsgViewWndState", "0");
    view.setFixedSize(800, 546);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTest::qWaitFor([&] { return view.GetWebView()->size() == view.clientWidget()->size(); }, 5000);
    EXPECT_EQ(view.GetWebView()->size(), view.clientWidget()->size());
    EXPECT_EQ(view.GetTableView()->height(), 0);
    // And the strip with the table below, then back.
    view.Channel()->HandleJsEvent("showTotalMsgViewWndState", "1");
    QTest::qWaitFor([&] { return view.GetWebView()->height() == 90; }, 5000);
    EXPECT_EQ(view.GetWebView()->width(), view.clientWidget()->width());
    EXPECT_EQ(view.GetWebView()->height(), 90);
    view.Channel()->HandleJsEvent("showTotalMsgViewWndState", "0");
    QTest::qWaitFor([&] { return view.GetWebView()->size() == view.clientWidget()->size(); }, 5000);
    EXPECT_EQ(view.GetWebView()->size(), view.clientWidget()->size());
}

TEST(CWebView, InsertMsgListKeepsTheViewAndRefusesDuplicates)
{
    CWebView view;
    view.resize(580, 700);
    view.show();
    view.Channel()->HandleJsEvent("showTotalMsgViewWndState", "1");
    std::vector<CMsgInfo> newest;
    for (int i = 0; i < 30; ++i) {
        newest.push_back(TextMsg(kBase + 100 + i, 100 + i));
    }
    view.SetMsgList(newest);
    CTableView* table = view.GetTableView();
    const int rows = view.GetMsgListDelegate()->NumberOfRowsInSection(table, 0);
    table->SetScrollValue(table->GetScrollMaximum() / 2);
    const int scroll = table->GetScrollValue();

    view.InsertMsgList({}, true);
    EXPECT_EQ(table->GetScrollValue(), scroll);

    // Older messages above: what was shown stays in sight, moved down by the rows added before
    // the last one.
    view.InsertMsgList({TextMsg(kBase + 99, 99), TextMsg(kBase + 98, 98), TextMsg(kBase + 97, 97)}, true);
    const int added = view.GetMsgListDelegate()->NumberOfRowsInSection(table, 0) - rows;
    EXPECT_GE(added, 3);
    EXPECT_GT(table->GetScrollValue(), scroll);

    // Newer ones below, offered last first; those already held are refused.
    const int before = view.GetMsgListDelegate()->NumberOfRowsInSection(table, 0);
    view.InsertMsgList({TextMsg(kBase + 131, 131), TextMsg(kBase + 129, 129), TextMsg(kBase + 130, 130)}, false);
    EXPECT_EQ(view.GetMsgListDelegate()->NumberOfRowsInSection(table, 0), before + 2);
    std::vector<double> ids;
    for (const CMsgInfo& m : view.GetMsgListDelegate()->GetMsgInfoList()) {
        if (m.msgType == 0) {
            ids.push_back(m.msgId - kBase);
        }
    }
    ASSERT_EQ(ids.size(), 35u);
    EXPECT_EQ(ids.front(), 97);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 129.0), 1);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));

    // A click in the table opens the record with the id as a JSON number.
    QSignalSpy record(&view, &CWebView::onOpenMsgRecordWnd);
    emit view.GetMsgListDelegate()->onTotalMsgViewWndClicked(TextMsg(kBase + 100, 100));
    ASSERT_EQ(record.count(), 1);
    EXPECT_EQ(record.at(0).at(0).toString(),
              QStringLiteral(R"({"msgId":%1,"sessionId":"4294967301-4294967302"})").arg(qint64(kBase + 100)));
}

TEST(CSMSWnd, ClosingAsksUnlessAResultWasJustShown)
{
    CSMSWnd wnd(SmsSession(), {});
    wnd.show();
    wnd.RecipientsEdit()->setText("13900000001;13900000002");
    wnd.ContentsEdit()->setPlainText("draft");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
    Shoot(&wnd, "sms_window");
    {
        MessageBoxAnswer no(QDialogButtonBox::No);
        wnd.CloseButton()->click();
        EXPECT_EQ(no.text, "Do you really want to close send SMS windows?");
    }
    EXPECT_TRUE(wnd.isVisible());
    EXPECT_EQ(wnd.ContentsEdit()->toPlainText(), "draft");

    wnd.showSendSMSResult({{"13900000002", false}, {"13900000001", true}});
    EXPECT_TRUE(wnd.IsResultShown());
    ASSERT_NE(wnd.ResultView(), nullptr);
    // The results page lists the numbers in ascending order with their outcome.
    PageDriver results(wnd.ResultView()->GetWebView());
    ASSERT_TRUE(results.WaitFor("document.querySelectorAll('tr.row').length === 2", 20000));
    EXPECT_EQ(results.Eval("Array.prototype.map.call(document.querySelectorAll('tr.row'), function(r){"
                           "return r.textContent.replace(/\\s+/g, ' ').trim();}).join('|')")
                  .toString(),
              QString::fromUtf8("13900000001 成功|13900000002 失败")); // the client's default language
    EXPECT_EQ(results.Text("#failed"), QString::fromUtf8("失败: 1"));
    Shoot(wnd.ResultView(), "sms_results");
    wnd.CloseButton()->click(); // no question
    EXPECT_FALSE(wnd.isVisible());
    EXPECT_TRUE(wnd.ContentsEdit()->toPlainText().isEmpty());

    wnd.show();
    wnd.ContentsEdit()->setPlainText("again");
    EXPECT_FALSE(wnd.IsResultShown());
    {
        MessageBoxAnswer yes(QDialogButtonBox::Yes);
        wnd.CloseButton()->click();
        EXPECT_TRUE(yes.asked);
    }
    EXPECT_FALSE(wnd.isVisible());
}
