// The chat controller's SMS side against the fake enterprise through the real session model,
// signed in as alice (gid 55) (Xvfb: the SMS window and the records hold web pages): the send-SMS
// window the model opens for bob, the SMS it sends, and the records page with that SMS.

#include "ui/chat/controller/im_controller.h"

#include "model_e2e_env.h"

#include "login_page_harness.h"
#include "ui/chat/im_wnd.h"
#include "ui/chat/widgets/input_textedit.h"
#include "ui/history/sms_wnd.h"
#include "ui/history/web_view.h"
#include "../history/web_e2e_main.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using web_e2e::g_server;
using web_e2e::g_startFailure;
// Upper limit in milliseconds for each step that goes through the server or a web page. The waits
// end as soon as their condition holds, so only a failing run takes this long.
constexpr int kWaitMs = 20000;
constexpr qint64 kBob = 56;

// Joins a signed-in session model, a real chat window and the controller. The controller is built
// only after the sign-in, because Init needs the model, and it is taken down before the model.
class IMControllerSmsE2e : public velmo::model_test::SignedInModelTest {
protected:
    void SetUp() override
    {
        PrepareManagers(g_server, g_startFailure);
        // A skip or a fatal failure inside PrepareManagers only returns from that call, so it has
        // to be checked here before anything relies on the prepared server.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        SignIn();
        m_wnd.resize(900, 700);
        m_wnd.show();
        m_ctrl = std::make_shared<CIMController>();
        CIMController::Hooks hooks;
        hooks.imWnd = [this] { return &m_wnd; };
        hooks.mainWnd = [this]() -> QWidget* { return &m_wnd; };
        m_ctrl->SetHooks(hooks);
        CIMController::Models models;
        models.session = m_model;
        EXPECT_TRUE(m_ctrl->Init(models));
    }
    void TearDown() override
    {
        // SetUp may have returned before the controller was made. Either window may also be null
        // if the test stopped early; deleting null does nothing. Both are reached through the
        // controller, so they go before m_ctrl is reset.
        if (m_ctrl) {
            delete m_ctrl->SmsWnd();
            delete m_ctrl->SmsRecordsView();
        }
        m_ctrl.reset();
        SignedInModelTest::TearDown();
    }

    CIMWnd m_wnd;
    std::shared_ptr<CIMController> m_ctrl;
};

TEST_F(IMControllerSmsE2e, AnSmsToBobReachesTheServerAndItsRecordsPage)
{
    const QString sendPath = QStringLiteral("/v3/api/zrmsg/client.message.send.sms");
    // The server's log may already hold sends to this path, so only a count above this one shows
    // that the SMS of this test arrived.
    const int sentBefore = g_server->Requests(sendPath).size();
    m_model->OpenSendSMS(kBob);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_ctrl->SmsWnd() != nullptr && m_ctrl->SmsWnd()->isVisible(); }, kWaitMs));
    CSMSWnd* wnd = m_ctrl->SmsWnd();
    EXPECT_FALSE(wnd->RecipientsEdit()->text().isEmpty()) << "bob, who has a number, is the recipient";
    wnd->ContentsEdit()->setPlainText(QStringLiteral("Server room closed"));
    wnd->SendButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return g_server->Requests(sendPath).size() > sentBefore; }, kWaitMs));
    // The log stores the request body as a string inside the request's record, so it takes a
    // second parse to get at the fields.
    const QJsonObject body = QJsonDocument::fromJson(
                                 g_server->Requests(sendPath).last().toObject().value("body").toString().toUtf8())
                                 .object();
    const QJsonObject req = body.contains("req") ? body.value("req").toObject() : body;
    // The test gave only gid 56; the number has to come from the recipient that was filled in for
    // bob.
    EXPECT_EQ(req.value("mobiles").toArray(), QJsonArray{"13800000001"});
    // The text travels as base64 of its UTF-8 bytes, so it is decoded before the comparison.
    const QString content = QString::fromUtf8(QByteArray::fromBase64(req.value("content").toString().toLatin1()));
    EXPECT_TRUE(content.contains("Server room closed")) << content.toStdString();
    // A logged request proves only the way out; the window must also show an outcome.
    ASSERT_TRUE(QTest::qWaitFor([&] { return wnd->IsResultShown(); }, kWaitMs));

    m_model->GetSmsHistoryMsgInfoList(true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_ctrl->SmsRecordsView() != nullptr && m_ctrl->SmsRecordsView()->isVisible(); }, kWaitMs));
    CWebView* records = m_ctrl->SmsRecordsView();
    EXPECT_EQ(records->windowTitle(), "SMS records");
    PageDriver page(records->GetWebView());
    // The view is visible before its page has drawn the records, so the page itself is polled for
    // the first one.
    ASSERT_TRUE(page.WaitFor("document.querySelectorAll('.sms').length >= 1", kWaitMs))
        << page.Eval("document.body.innerText").toString().left(400).toStdString();
    EXPECT_TRUE(page.Eval("document.body.innerText").toString().contains("Server room closed"));
    const QString dir = qEnvironmentVariable("VELMO_TEST_BINARY_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir + QStringLiteral("/screenshots/im_controller"));
        const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
        QTest::qWait(300);
        EXPECT_TRUE(records->grab().save(dir + QStringLiteral("/screenshots/im_controller/sms_records_%1.png").arg(scale)));
        EXPECT_TRUE(wnd->grab().save(dir + QStringLiteral("/screenshots/im_controller/sms_sent_%1.png").arg(scale)));
    }
    // The page's send button opens the same window again, emptied of bob.
    page.Click("#sendSms");
    // The box still held bob from the first opening, so its becoming empty proves that the click
    // was handled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return wnd->RecipientsEdit()->text().isEmpty(); }, kWaitMs));
    EXPECT_EQ(m_ctrl->SmsWnd(), wnd) << "one send-SMS window";
}

} // namespace

int main(int argc, char** argv)
{
    web_e2e::Run(argc, argv);
}
