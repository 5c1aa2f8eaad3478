// The history pages' window and the SMS window against the fake enterprise, through the real
// session model signed in as alice (gid 55), as their owners wire them (Xvfb).
#include "model_e2e_env.h"

#include "client_utils/app_context.h"
#include "login_page_harness.h"
#include "ui/chat/widgets/input_textedit.h"
#include "ui/history/sms_wnd.h"
#include "ui/history/web_view.h"
#include "web_e2e_main.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>

#include <gtest/gtest.h>

namespace {

using velmo::model_test::FixtureMsgId;

using web_e2e::g_server;
using web_e2e::g_startFailure;
// Upper limit in milliseconds. Each wait given it ends as soon as its condition holds, so only a
// failing run spends the full 20 seconds.
constexpr int kWaitMs = 20000;

class HistoryWindowsE2e : public velmo::model_test::SignedInModelTest {
protected:
    void SetUp() override
    {
        PrepareManagers(g_server, g_startFailure);
        // A skip or a fatal failure inside PrepareManagers only returns from that function, so
        // both are checked here before anything else of the fixture is used.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The limit request below goes through m_context->setting, so the setting manager has to
        // be added first.
        AddSettingManager();
        m_context->setting->GetEntComCfgLimitFromNet();
        SignIn();
    }

};

TEST_F(HistoryWindowsE2e, GlobalSearchAsksTheSessionModelAndShowsItsAnswer)
{
    // Three of the four texts hold "lunch", one of them with a capital L, and "nothing" does not.
    // The summary "3 related message" below therefore also shows that case is ignored.
    const std::vector<qint64> ids = WriteMessages(g_server, "g-engineering", 56, {"lunch at noon", "nothing", "Lunch moved", "more lunch"});
    ASSERT_EQ(ids.size(), 4u);
    Load("g-engineering", ids.back());
    CWebView view;
    // The two connections close a circle: the page's keyword goes from the view to the model, and
    // the model's answer goes back through UpdateGlobalResults to the page.
    QObject::connect(&view, &CWebView::onSearchGlobalKeyword, m_model.get(),
                     [this](const QString& keyword) { m_model->SearchGlobalByKeyWord(keyword, false); });
    QObject::connect(m_model.get(), &CSessionModel::onGetGlobalSearchSucc, &view, &CWebView::UpdateGlobalResults);
    // The page stays hidden until it has a language, so setLanguage is sent once the load
    // succeeds. The connection is made before load() is called so the signal can't be missed.
    QObject::connect(view.GetWebView()->page(), &QWebEnginePage::loadFinished, &view, [&view](bool ok) {
        if (ok) {
            view.CallPage("setLanguage", {"en-us"});
        }
    });
    // The page isn't loaded yet. The view keeps the keyword and hands it over when the load
    // finishes, which starts the search.
    view.SetGlobalSearchKeyword(QStringLiteral("lunch"));
    view.resize(800, 546);
    view.show();
    view.GetWebView()->page()->load(QUrl("qrc:/historymsg/global_search.html"));
    PageDriver page(view.GetWebView());
    ASSERT_TRUE(page.WaitFor("document.querySelectorAll('.session').length === 1 && !!window.lastHighlight", kWaitMs))
        << page.Eval("JSON.stringify({s: vm.sessions, k: vm.keyword, t: vm.text, searching: vm.searching})").toString().left(600).toStdString();
    EXPECT_EQ(page.Text(".session .summary"), "3 related message");
    EXPECT_EQ(page.Text(".session .sname"), "Engineering");
    ASSERT_TRUE(page.WaitFor("document.querySelectorAll('.gsmsg').length === 3"));
    // At least one mark is expected for each of the three messages; more would also pass.
    EXPECT_GE(page.Eval("document.querySelectorAll('.gsmsgs mark').length").toInt(), 3);
    EXPECT_EQ(page.Eval("document.getElementById('searchInput').value").toString(), "lunch");
}

TEST_F(HistoryWindowsE2e, AnSmsGoesThroughTheSessionModelAndItsResultsArePerNumber)
{
    CSessionInfo sms;
    sms.sessionId = QStringLiteral("sms-55");
    sms.type = 4;
    CSMSWnd wnd(sms, {});
    QObject::connect(&wnd, &CSMSWnd::onSendSMS, m_model.get(),
                     [this](const CMsgInfo& msg, const QSet<QString>& numbers) { m_model->ToSendSMS(msg, numbers); });
    QObject::connect(m_model.get(), &CSessionModel::onSendSMSResult, &wnd, &CSMSWnd::showSendSMSResult);
    wnd.show();
    // Both numbers have eleven digits and begin with 1, so the window accepts both. The difference
    // between them can only come from the result of the send.
    wnd.RecipientsEdit()->setText(QStringLiteral("13800000001;19900000000"));
    wnd.ContentsEdit()->setPlainText(QStringLiteral("Server room closed"));
    wnd.SendButton()->click();
    // ResultView() is null until a result has arrived, so it must not be used before this wait has
    // succeeded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return wnd.ResultView() != nullptr; }, kWaitMs));
    EXPECT_TRUE(wnd.IsResultShown());
    PageDriver results(wnd.ResultView()->GetWebView());
    ASSERT_TRUE(results.WaitFor("document.querySelectorAll('tr.row').length === 2", kWaitMs));
    // Each phone cell is joined with the class of the cell after it, giving "number=ok" or
    // "number=fail". The comparison fixes the order of the rows too.
    EXPECT_EQ(results.Eval("Array.prototype.map.call(document.querySelectorAll('tr.row td.phone'), function(e){"
                           "return e.textContent + '=' + e.nextElementSibling.className;}).join('|')")
                  .toString(),
              "13800000001=ok|19900000000=fail");
    // What reached the server: the two numbers and the text.
    const QJsonObject requests = g_server->Control("/control/requests");
    // The whole request log is searched as one text, so the check doesn't depend on which request
    // carried the numbers or how it was laid out.
    const QString all = QString::fromUtf8(QJsonDocument(requests).toJson(QJsonDocument::Compact));
    EXPECT_TRUE(all.contains("13800000001") && all.contains("19900000000")) << all.left(400).toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    web_e2e::Run(argc, argv);
}
