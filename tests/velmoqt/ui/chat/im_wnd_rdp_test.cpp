// The chat window's remote-desktop launch with fake helper programs: what they are given (no
// secret on a command line), the refusals, and the end of the helpers (our own children only).

#include "test_support.h"
#include "ui/application/application.h"
#include "ui/shared/application_helpers.h"
#include "ui/chat/im_wnd.h"

#include "client_utils/session_id.h"

#include "../message_box_answer.h"
#include "../application/process_alive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace {

constexpr qint64 kAlice = 4294967351LL;
constexpr qint64 kBob = 4294967352LL;

class IMWndRdp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char* name : {"zivur", "vncviewer"}) {
            ASSERT_TRUE(QFile::copy(velmo::test::BuildPath("RDP_FAKE_HELPER"), m_dir.filePath(QString::fromLatin1(name))));
        }
        setHelperProgramDir(m_dir.path());
        m_sessId = ClientUtils::MakeSingleSessId(kAlice, kBob);
        CSessionInfo sess;
        sess.sessionId = m_sessId;
        sess.type = 0;
        m_wnd.SetMyGid(kAlice);
        m_wnd.SetCurSession(sess);
        m_wnd.SetProcessKiller(&CApplication::KillProcessByName);
        m_wnd.SetRemoteDesktopPermission(1, 1, std::string());
        const QJsonObject relay{{"host", "relay.example"}, {"token", "relay-token-1"}, {"tcpPort", 7000}, {"udpPort", 7001}};
        const QJsonObject outer{{"value", QString::fromUtf8(QJsonDocument(relay).toJson(QJsonDocument::Compact))}};
        m_wnd.SetFrpServerAuthInfo(QString::fromUtf8(QJsonDocument(outer).toJson(QJsonDocument::Compact)));
    }
    void TearDown() override
    {
        m_wnd.StopRemoteDesktopHelpers();
        CApplication::KillProcessByName(QStringLiteral("vncviewer"));
        setHelperProgramDir(QString());
    }
    CMsgInfo Request(qint64 sender, const QJsonObject& extra = {})
    {
        QJsonObject content{{"pwd", "desk-pass-9"}, {"id", "bob_desk.1"}};
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            content.insert(it.key(), it.value());
        }
        CMsgInfo msg;
        msg.sessionId = m_sessId;
        msg.sender = sender;
        msg.msgId = 4294968300.0;
        msg.msgType = 27;
        msg.content = QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact));
        return msg;
    }
    QString Read(const QString& name)
    {
        QFile file(m_dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    bool WaitFor(const QString& name)
    {
        return QTest::qWaitFor([&] { return QFileInfo::exists(m_dir.filePath(name)); }, 5000);
    }

    QTemporaryDir m_dir;
    QString m_sessId;
    CIMWnd m_wnd;
};

TEST_F(IMWndRdp, LaunchGivesTheHelpersTheirSecretsInPrivateFiles)
{
    m_wnd._onConnectRemoteDesktop(Request(kBob));
    ASSERT_TRUE(WaitFor("zivur.secret"));
    ASSERT_TRUE(WaitFor("vncviewer.secret"));
    QTest::qWait(100);
    const QString relayArgs = Read("zivur.args");
    const QString viewerArgs = Read("vncviewer.args");
    for (const QString& args : {relayArgs, viewerArgs}) {
        EXPECT_FALSE(args.contains("desk-pass-9")) << args.toStdString();
        EXPECT_FALSE(args.contains("relay-token-1")) << args.toStdString();
    }
    EXPECT_TRUE(relayArgs.startsWith("-c ")) << relayArgs.toStdString();
    EXPECT_TRUE(viewerArgs.startsWith("-host=127.0.0.1:6900 -passwordfile=")) << viewerArgs.toStdString();
    const QString config = Read("zivur.secret");
    EXPECT_TRUE(config.contains("server_addr = relay.example")) << config.toStdString();
    EXPECT_TRUE(config.contains("server_port = 7000"));
    EXPECT_TRUE(config.contains("token = relay-token-1"));
    EXPECT_TRUE(config.contains("server_name = bob_desk.1"));
    EXPECT_TRUE(config.contains("sk = desk-pass-9"));
    EXPECT_TRUE(config.contains("bind_port = 6900"));
    EXPECT_EQ(Read("zivur.mode").trimmed(), "600");
    EXPECT_EQ(Read("vncviewer.secret"), "desk-pass-9");
    EXPECT_TRUE(m_wnd.IsRemoteDesktopViewerRunning());

    // A second request while the viewer runs is refused.
    MessageBoxAnswer answer(QDialogButtonBox::Ok);
    m_wnd._onConnectRemoteDesktop(Request(kBob));
    EXPECT_TRUE(answer.asked);
    EXPECT_EQ(answer.text, "You are have a connecting desktop, can not open the other.");
}

TEST_F(IMWndRdp, RequestsNotFitToOpenAreRefused)
{
    struct Case {
        const char* what;
        CMsgInfo msg;
    } cases[] = {
        {"used", Request(kBob, {{"invalid", true}})},
        {"not the peer", Request(77)},
        {"own", Request(kAlice)},
        {"bad id", Request(kBob, {{"id", "x\n[common]"}})},
        {"bad id characters", Request(kBob, {{"id", "a b"}})},
        {"password with a line break", Request(kBob, {{"pwd", "p\ntoken = x"}})},
    };
    for (Case& c : cases) {
        MessageBoxAnswer answer(QDialogButtonBox::Ok);
        m_wnd._onConnectRemoteDesktop(c.msg);
        EXPECT_TRUE(answer.asked) << c.what;
        EXPECT_EQ(answer.text, "This remote desktop request is not valid.") << c.what;
        EXPECT_FALSE(m_wnd.IsRemoteDesktopViewerRunning()) << c.what;
    }
    CMsgInfo other = Request(kBob);
    other.sessionId = ClientUtils::MakeSingleSessId(kAlice, 99);
    {
        MessageBoxAnswer answer(QDialogButtonBox::Ok);
        m_wnd._onConnectRemoteDesktop(other);
        EXPECT_TRUE(answer.asked);
    }
    // Without the right, or the relay's information, nothing starts either.
    m_wnd.SetRemoteDesktopPermission(1, -1, std::string());
    {
        MessageBoxAnswer answer(QDialogButtonBox::Ok);
        m_wnd._onConnectRemoteDesktop(Request(kBob));
        EXPECT_EQ(answer.text, "You have no permission to open remote desktop, Please contact your administrator.");
    }
    m_wnd.SetRemoteDesktopPermission(1, 1, std::string());
    m_wnd.SetFrpServerAuthInfo(QStringLiteral("{}"));
    {
        MessageBoxAnswer answer(QDialogButtonBox::Ok);
        m_wnd._onConnectRemoteDesktop(Request(kBob));
        EXPECT_EQ(answer.text, "Can not get rdp server info");
    }
    QTest::qWait(600);
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("zivur.args")));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("vncviewer.args")));
}

TEST_F(IMWndRdp, StoppingEndsOurRelayButNotAnotherProgramOfThatName)
{
    qint64 stranger = 0;
    ASSERT_TRUE(QProcess::startDetached(m_dir.filePath("zivur"), {QStringLiteral("stranger")}, QString(), &stranger));
    m_wnd._onConnectRemoteDesktop(Request(kBob));
    ASSERT_TRUE(WaitFor("zivur.mode"));
    QProcess* ours = nullptr;
    for (QProcess* process : m_wnd.findChildren<QProcess*>()) {
        if (QFileInfo(process->program()).fileName() == "zivur") {
            ours = process;
        }
    }
    ASSERT_NE(ours, nullptr);
    ASSERT_TRUE(ours->waitForStarted());
    const qint64 ourPid = ours->processId();
    m_wnd.StopRemoteDesktopHelpers();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ProcessAlive(ourPid); }, 5000));
    EXPECT_TRUE(ProcessAlive(stranger));
    ::kill(static_cast<pid_t>(stranger), SIGKILL);
}

} // namespace
