// The custom menus on the real data managers against the fake enterprise, signed in as alice (gid
// 55): a menu list refreshed from the enterprise's common configuration, and a zip packed by the
// real 7z uploaded to the export path, its reply handed on with the identity token only for a
// page on the enterprise's own host.

#include "model_e2e_env.h"

#include "setting_data_mgr.h"
#include "sqlcipher_loader.h"
#include "workspace_data_mgr.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using velmo::net_test::SignedInEnterprise;

// Both are handed by address to RunTestsSignedIn in main and passed on to PrepareManagers in
// SetUp; the tests share this one server, its settings and its recorded requests.
SignedInEnterprise* g_server = nullptr;
std::string g_startFailure;

constexpr int kWaitMs = 20000;
const QString kUploadPath = QStringLiteral("/v3/api/zrapp/export/upload.complex.zip");
const QString kIdentifyPath = QStringLiteral("/v3/api/zrinfo/identify.gen");

// The outcome of one upload: reply is filled on success, code and message on failure. If neither
// signal comes in time the defaults stay, and code 0 differs from the 1 and -2 that the failing
// cases expect.
struct UploadAnswer {
    bool succeeded = false;
    int code = 0;
    QString message;
    QJsonObject reply;
};

class SessionModelMenusE2e : public velmo::model_test::SignedInModelTest {
protected:
    void SetUp() override
    {
        PrepareManagers(g_server, g_startFailure);
        // A skip or fatal failure inside PrepareManagers leaves only that function, so it has to
        // be checked here before going on with managers that may not be there.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        AddSettingManager();
        m_context->workspace = std::make_shared<CWorkspaceDataMgr>();
        // The workspace manager is set up before SignIn, so it is already in the context when the
        // model signs in.
        m_context->workspace->Init(kAlice, static_cast<int32_t>(m_context->buin));
        SignIn();
    }
    void TearDown() override
    {
        // The workspace manager added by this class is let go before the base class takes down
        // what it prepared.
        m_context->workspace.reset();
        SignedInModelTest::TearDown();
    }

    // Makes the fake server answer path with reply. The setting outlives the call, so a test that
    // needs the normal answer again has to reset the configuration.
    static void Script(const QString& path, const QJsonObject& reply)
    {
        const QJsonObject config{{"path_replies", QJsonObject{{path, reply}}}};
        g_server->Control("/control/config", QJsonDocument(config).toJson(QJsonDocument::Compact).toStdString());
    }

    UploadAnswer Upload(const QString& reqId, const QString& url, const QString& zip)
    {
        UploadAnswer answer;
        // The spies belong to this one call and are connected before the upload starts, so they
        // miss no early answer and see none from a previous upload.
        QSignalSpy succeeded(m_model.get(), &CSessionModel::onPostCustomMenuSuccAndLoadResponse);
        QSignalSpy failed(m_model.get(), &CSessionModel::onPostCustomMenuFailed);
        CustomMenuInfo menu;
        menu.menuId = QStringLiteral("m-2");
        m_model->UploadCustomMenuZip(reqId, url, zip, menu);
        // This is an EXPECT because an ASSERT returns without a value and cannot be used in a
        // function that returns an answer. Waiting for either signal lets a failure end the wait
        // at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !succeeded.isEmpty() || !failed.isEmpty(); }, kWaitMs));
        if (!succeeded.isEmpty()) {
            const QList<QVariant> args = succeeded.takeFirst();
            EXPECT_EQ(args.at(0).toString(), reqId);
            EXPECT_EQ(args.at(1).value<CustomMenuInfo>().menuId, "m-2");
            EXPECT_EQ(args.at(3).toString(), url);
            answer.succeeded = true;
            // A reply that is no JSON object becomes an empty object here, so the callers' checks
            // on its fields fail instead of crashing.
            answer.reply = QJsonDocument::fromJson(args.at(2).toByteArray()).object();
        } else if (!failed.isEmpty()) {
            const QList<QVariant> args = failed.takeFirst();
            EXPECT_EQ(args.at(0).toString(), reqId);
            answer.code = args.at(1).toInt();
            answer.message = args.at(2).toString();
        }
        return answer;
    }
};

TEST_F(SessionModelMenusE2e, AnAppWhoseIdHoldsADashOpensItsSessionWithItsOwnHeader)
{
    // The app list is fetched first so that the workspace manager holds the enterprise's apps when
    // the session is created.
    ASSERT_TRUE(m_context->workspace->GetEntAppInfoListFromNet());
    QSignalSpy created(m_model.get(), &CSessionModel::onCreateAppSessionSucc);
    QSignalSpy failed(m_model.get(), &CSessionModel::onSessFail);
    m_model->CreateAppSession("vm-notices", false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !created.isEmpty() || !failed.isEmpty(); }, kWaitMs));
    // The message after << is evaluated only when the check fails, which is when failed has an
    // entry to read.
    ASSERT_TRUE(failed.isEmpty()) << failed.at(0).at(1).toString().toStdString();
    // The app id "vm-notices" must survive whole in front of the next dash; cutting at the first
    // dash would leave only "vm".
    EXPECT_TRUE(created.at(0).at(0).value<CSessionInfo>().sessionId.startsWith("vm-notices-"));
    EXPECT_EQ(created.at(0).at(1).value<IMShowInfo>().title, "Notices");
}

TEST_F(SessionModelMenusE2e, AMenuListIsRefreshedFromTheEnterprisesCommonConfiguration)
{
    QSignalSpy updated(m_model.get(), &CSessionModel::onCustomMenuInfoListUpdateSucc);
    m_model->UpdateCustomMenuItemInfoList("chatMsgMenuCfg");
    // wait counts only a signal that arrives while it runs; the qWaitFor further down also accepts
    // one that is already recorded.
    ASSERT_TRUE(updated.wait(kWaitMs));
    EXPECT_EQ(updated.at(0).at(0).toString(), "chatMsgMenuCfg");
    EXPECT_EQ(updated.at(0).at(1).toLongLong(), 6);
    const auto menus = updated.at(0).at(2).value<CustomMenuInfoList>();
    ASSERT_EQ(menus.size(), 1U);
    EXPECT_EQ(menus[0].menuId, "m-2");
    EXPECT_EQ(menus[0].menuName, "Share to wiki");
    EXPECT_EQ(menus[0].menuUrl, "https://apps.acme.example/wiki");

    // The user-card menus of the enterprise.
    m_model->UpdateCustomMenuItemInfoList("userInfoMenuCfg");
    // The spy still holds the first list, so the second answer is there when the count reaches 2,
    // and it is read at index 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return updated.size() == 2; }, kWaitMs));
    EXPECT_EQ(updated.at(1).at(0).toString(), "userInfoMenuCfg");
    const auto cardMenus = updated.at(1).at(2).value<CustomMenuInfoList>();
    // The size is asserted, not just expected, because the next line reads the second entry.
    ASSERT_EQ(cardMenus.size(), 2U);
    EXPECT_EQ(cardMenus[1].menuName, "Mail");
}

TEST_F(SessionModelMenusE2e, APackedZipIsUploadedAndTheTokenGoesOnlyToAnEnterprisePage)
{
    // Packing runs the real 7z, so a machine without it skips the test instead of failing it.
    if (QStandardPaths::findExecutable("7z").isEmpty()) {
        GTEST_SKIP() << "7z (p7zip-full) is not installed";
    }
    const QString local = m_dir.path() + "/recv/report.txt";
    ASSERT_TRUE(QDir().mkpath(m_dir.path() + "/recv"));
    {
        // The inner block closes the file at its end, so the text is on disk before the packing
        // reads it.
        QFile file(local);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("quarterly report");
    }
    CMsgInfo text;
    text.sessionId = "g-engineering";
    text.senderName = "Bob";
    text.msgId = 7;
    text.content = R"({"text":[{"txt":"see the report"}]})";
    // Copying the text message gives both the same session and sender; the copy then gets its own
    // id, type and file.
    CMsgInfo file = text;
    file.msgId = 8;
    file.msgType = 3;
    file.fileInfo.fileId = "abc-16";
    file.fileInfo.filePath = local;

    QSignalSpy packed(m_model.get(), &CSessionModel::onPrepareCustomMenuDataDone);
    m_model->PrepareCustomMenuData("{pack}", {text, file}, CustomMenuInfo(), QString());
    ASSERT_TRUE(packed.wait(kWaitMs));
    // The fourth value of the signal is the path of the packed zip, which the four uploads below
    // share.
    const QString zip = packed.at(0).at(3).toString();
    ASSERT_FALSE(zip.isEmpty());

    // The address is taken from the fake server itself, so its host is the enterprise's own.
    const QString enterprisePage = QString::fromStdString(g_server->Url("/pages/wiki"));
    const UploadAnswer own = Upload("{up-1}", enterprisePage, zip);
    ASSERT_TRUE(own.succeeded) << own.code << " " << own.message.toStdString();
    const QJsonArray identities = g_server->Requests(kIdentifyPath);
    ASSERT_EQ(identities.size(), 1);
    // The token in the reply must be the one the server recorded for its single identify request.
    // The file is listed as "abc-16.txt": the file id with the suffix of report.txt, not the local
    // name.
    EXPECT_EQ(own.reply.value("token").toString(), identities.at(0).toObject().value("identity_token").toString());
    EXPECT_EQ(own.reply.value("result").toObject(),
              (QJsonObject{{"received", 2}, {"files", QJsonArray{"abc-16.txt"}}}));
    const QJsonArray uploads = g_server->Requests(kUploadPath);
    ASSERT_EQ(uploads.size(), 1);
    const QJsonArray chat = uploads.at(0).toObject().value("chat").toArray();
    ASSERT_EQ(chat.size(), 2);
    // The messages keep their order, so the file message with id 8 is second. The content of the
    // first travels as base64 and must decode to the very bytes of the original.
    EXPECT_EQ(chat.at(1).toObject().value("msgId").toDouble(), 8.0);
    EXPECT_EQ(QByteArray::fromBase64(chat.at(0).toObject().value("content").toString().toLatin1()),
              text.content.toUtf8());

    // A page elsewhere gets the reply without the token, and no token is made for it.
    const UploadAnswer foreign = Upload("{up-2}", "https://pages.elsewhere.example/wiki", zip);
    ASSERT_TRUE(foreign.succeeded) << foreign.code;
    EXPECT_FALSE(foreign.reply.contains("token"));
    EXPECT_TRUE(foreign.reply.contains("result"));
    // The count is still 1 from the first upload, so the foreign page caused no further identify
    // request.
    EXPECT_EQ(g_server->Requests(kIdentifyPath).size(), 1);

    // A refusal in the reply's status is a failure with its code and message.
    Script(kUploadPath, QJsonObject{{"status", 1}, {"message", "x"}});
    // The page is the enterprise's own again, so only the scripted status 1 can make this upload
    // fail.
    const UploadAnswer refused = Upload("{up-3}", enterprisePage, zip);
    EXPECT_FALSE(refused.succeeded);
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.message, "x");

    // Without an identity token nothing is uploaded for an enterprise page.
    g_server->Control("/control/config/reset");
    // The three uploads so far are still on record; without this reset the check for no uploads
    // below would find them. The configuration reset before it removes the scripted refusal, which
    // could otherwise cause the failure instead.
    g_server->Control("/control/reset");
    Script(kIdentifyPath, QJsonObject{{"status", 5}, {"message", "no token"}});
    const UploadAnswer noToken = Upload("{up-4}", enterprisePage, zip);
    EXPECT_FALSE(noToken.succeeded);
    // The caller gets -2 and not the status 5 of the identify reply, which tells a missing token
    // from a refusal by the upload itself.
    EXPECT_EQ(noToken.code, -2);
    EXPECT_TRUE(g_server->Requests(kUploadPath).isEmpty());
    QFile::remove(zip);
}

} // namespace

int main(int argc, char** argv)
{
    // The application object has to exist before the tests run, since waiting for signals needs
    // its event loop.
    QCoreApplication app(argc, argv);
    // The plugin path is registered before the tests start, so that the data managers can find the
    // SQLCipher driver when they open their databases.
    velmo::sqlcipher::RegisterPluginPath();
    velmo::net_test::RunTestsSignedIn(&argc, argv, &g_server, &g_startFailure);
}
