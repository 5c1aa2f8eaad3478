// The real velmoqt against the fake enterprise, in a throw-away profile on this X display, with
// openbox and, where asked, Debian's trayer as the tray host: signing in by password through the
// login page (driven over the web engine's remote-debugging port), the tray icon and its tooltip,
// a pushed message that makes it flash, the pointer resting on it (XTest) that opens the unread
// popup, and "&Exit" from the tray menu that ends the program with code 0, its last log line
// written and no child left. Pictures of the popup go to <build>/screenshots/app_shell.

#include "process_alive.h"
#include "signed_in_enterprise.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <memory>
#include <optional>

namespace {

using velmo::net_test::SignedInEnterprise;

constexpr int kWaitMs = 60000;

SignedInEnterprise* g_server = nullptr;
std::string g_startFailure;

int FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QString Xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void Stop(QProcess& process)
{
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished();
        }
    }
}

// The login page of the running program, over its remote-debugging port (cdp_page.py).
class PageDriver {
public:
    bool Open(int port)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {velmo::test::SourceDir() + QStringLiteral("/tests/velmoqt/ui/application/cdp_page.py"), QString::number(port), QStringLiteral("login")});
        return ReadLine().value("ready").toBool();
    }
    ~PageDriver()
    {
        m_process.closeWriteChannel();
        Stop(m_process);
    }
    QJsonValue Eval(const QString& script)
    {
        m_process.write(script.toUtf8() + "\n");
        return ReadLine().value("value");
    }
    bool WaitFor(const QString& condition)
    {
        return QTest::qWaitFor([&] { return Eval(condition).toBool(); }, kWaitMs);
    }
    void Type(const char* selector, const QString& text)
    {
        Eval(QStringLiteral("(function(){var e=document.querySelector('%1');e.value='%2';"
                            "e.dispatchEvent(new Event('input'));return 1;})()")
                 .arg(selector, text));
    }
    void Choose(const char* selector, const char* value)
    {
        Eval(QStringLiteral("(function(){var e=document.querySelector('%1');e.value='%2';"
                            "e.dispatchEvent(new Event('change'));return 1;})()")
                 .arg(selector, value));
    }
    void Click(const char* selector)
    {
        Eval(QStringLiteral("(function(){document.querySelector('%1').click();return 1;})()").arg(selector));
    }

private:
    QJsonObject ReadLine()
    {
        QTest::qWaitFor([&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; },
                        kWaitMs);
        return QJsonDocument::fromJson(m_process.readLine()).object();
    }

    QProcess m_process;
};

struct Variant {
    const char* name;
    bool trayHost;
    const char* scale;
};

class VelmoqtE2e : public ::testing::TestWithParam<Variant> {
protected:
    void SetUp() override
    {
        if (g_server == nullptr) {
            GTEST_SKIP() << "fake server: " << g_startFailure;
        }
        // The client finds the packet server through discovery, and the written messages are pushed.
        const QJsonObject config{
            {"servers", QJsonObject{{"zrmfront", QJsonArray{QJsonObject{{"host", "127.0.0.1"},
                                                                        {"port", g_server->Address().at(1).toInt()},
                                                                        {"proto", "https"}}}}}},
            {"packet_control", g_server->PacketControlPort()}};
        g_server->Control("/control/config/reset");
        g_server->Control("/control/config", QJsonDocument(config).toJson(QJsonDocument::Compact).toStdString());

        // The program beside its CA bundle, as an installation has it.
        m_program = m_bin.filePath(QStringLiteral("velmoqt"));
        const QString velmoqt = velmo::test::BuildPath("VELMOQT_PATH");
        if (::link(velmoqt.toLocal8Bit().constData(), m_program.toLocal8Bit().constData()) != 0) {
            ASSERT_TRUE(QFile::copy(velmoqt, m_program));
        }
        ASSERT_TRUE(QFile::copy(QString::fromStdString(g_server->CaBundle()), m_bin.filePath("ca-bundle.crt")));
        QDir(m_home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(m_home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("HOME"), m_home.path());
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath("run"));
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "QT_QPA_PLATFORM"}) {
            m_env.remove(QString::fromLatin1(name));
        }
        m_env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--no-sandbox --disable-gpu"));
        m_env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(GetParam().scale));

        // The keyring unlocked with an empty password: a locked one would hold the sign-in at a prompt.
        m_keyring.setProcessEnvironment(m_env);
        m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                        {"--replace", "--unlock", "--foreground", "--components=secrets"});
        ASSERT_TRUE(m_keyring.waitForStarted());
        m_keyring.write("\n");
        m_keyring.closeWriteChannel();
        m_windowManager.start(QStringLiteral("openbox"), QStringList());
        if (GetParam().trayHost) {
            m_trayHost.start(QStringLiteral("trayer"), {"--edge", "bottom", "--align", "right", "--widthtype",
                                                        "request", "--height", "24"});
            ASSERT_TRUE(m_trayHost.waitForStarted()) << "trayer (scripts/setup-deps installs it)";
        }
        QTest::qWait(1000);
    }

    void TearDown() override
    {
        Stop(m_client);
        Stop(m_trayHost);
        Stop(m_windowManager);
        Stop(m_keyring);
    }

    [[nodiscard]] QString Log() const
    {
        QFile file(m_home.filePath(QStringLiteral("Documents/velmoqt/log/Client.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    bool WaitLog(const QRegularExpression& line, QRegularExpressionMatch* match = nullptr)
    {
        return QTest::qWaitFor(
            [&] {
                const QRegularExpressionMatch found = line.match(Log());
                if (match != nullptr) {
                    *match = found;
                }
                return found.hasMatch();
            },
            kWaitMs);
    }

    // The middle of the tray icon on the X screen, once it flashes (none when it never does).
    std::optional<QPoint> FlashingIconCentre()
    {
        QRegularExpressionMatch flash;
        if (!WaitLog(QRegularExpression(
                         "tray flashes for session:\\S+, icon geometry:(-?\\d+),(-?\\d+),(\\d+),(\\d+) scale:([\\d.]+)"),
                     &flash)) {
            return std::nullopt;
        }
        const double scale = flash.captured(5).toDouble();
        return QPoint(int((flash.captured(1).toInt() + flash.captured(3).toInt() / 2.0) * scale),
                      int((flash.captured(2).toInt() + flash.captured(4).toInt() / 2.0) * scale));
    }

    // Starts the client and signs in as alice through its login page; remember: the account is
    // kept and signs in by itself at the next start.
    void SignIn(bool remember = false)
    {
        const int port = FreePort();
        m_env.insert(QStringLiteral("QTWEBENGINE_REMOTE_DEBUGGING"), QString::number(port));
        m_client.setProcessEnvironment(m_env);
        m_client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_client.start(m_program, QStringList());
        ASSERT_TRUE(m_client.waitForStarted());
        PageDriver page;
        ASSERT_TRUE(page.Open(port));
        ASSERT_TRUE(page.WaitFor(QStringLiteral("typeof vm !== 'undefined' && vm !== null")));
        page.Type("#account", QStringLiteral("alice"));
        page.Type("#password", QStringLiteral("secret-1"));
        if (remember) {
            page.Eval(QStringLiteral("(function(){vm.setRemember(true);vm.setAutoLogin(true);return 1;})()"));
        }
        page.Click("#loginBtn");
        // A first start knows no server: the address of the enterprise's own.
        ASSERT_TRUE(page.WaitFor(QStringLiteral("document.querySelector('#serverPanel') !== null")));
        page.Choose("#serverType", "custom");
        ASSERT_TRUE(page.WaitFor(QStringLiteral("document.querySelector('#innerHost') !== null")));
        page.Type("#innerHost", QStringLiteral("127.0.0.1"));
        page.Type("#port", g_server->Address().at(0));
        page.Click("#serverOk");
    }

    QTemporaryDir m_home;
    QTemporaryDir m_bin{velmo::test::BinaryDir() + QStringLiteral("/velmoqt_e2e-XXXXXX")};
    QString m_program;
    QProcessEnvironment m_env;
    QProcess m_keyring;
    QProcess m_windowManager;
    QProcess m_trayHost;
    QProcess m_client;
};

// The hooks that velmoqt's headers declare and what the composition root's sources do
// (hook_scan.py), read here so that a hook or a connection nobody listed is found all the same.
QJsonObject ScanSources()
{
    QProcess scan;
    scan.start(QStringLiteral("/usr/bin/python3"),
               {velmo::test::SourceDir() + QStringLiteral("/tests/velmoqt/ui/application/hook_scan.py"),
                velmo::test::SourceDir() + QStringLiteral("/velmoqt"), QStringLiteral("--composition"),
                velmo::test::SourceDir() + QStringLiteral("/velmoqt/ui/application")});
    scan.waitForFinished(60000);
    return QJsonDocument::fromJson(scan.readAllStandardOutput()).object();
}

// The wiring faults of the running program's report against the sources: a hook neither marked as
// its owner's own nor found set, an own hook without its reason or that the program sets, a relied
// on signal whose receivers are not the ones listed, a signal the root connects that nobody counts,
// a connection made by name.
QStringList WiringFaults(const QJsonObject& report, const QJsonObject& scan)
{
    QStringList faults;
    const QJsonObject hooks = report.value("hooks").toObject();
    const QJsonObject composition = scan.value("composition").toObject();
    QSet<QString> rootSets;
    for (const QJsonValue& name : composition.value("sets").toArray()) {
        rootSets.insert(name.toString());
    }
    const QJsonArray scanned = scan.value("hooks").toArray();
    const auto lastName = [](const QJsonObject& hook) {
        const QString setter = hook.value("setter").toString();
        return setter.isEmpty() ? hook.value("name").toString().section(QLatin1Char('.'), -1) : setter;
    };
    QSet<QString> needNames;
    for (const QJsonValue& value : scanned) {
        if (!value.toObject().value("own").toBool()) {
            needNames.insert(lastName(value.toObject()));
        }
    }
    for (const QJsonValue& value : scanned) {
        const QJsonObject hook = value.toObject();
        const QString name = hook.value("name").toString();
        const QString where = QStringLiteral(" (%1:%2)").arg(hook.value("file").toString()).arg(hook.value("line").toInt());
        if (hook.value("own").toBool()) {
            if (hook.value("reason").toString().trimmed().isEmpty()) {
                faults << name + QStringLiteral(" is marked own without a reason") + where;
            }
            if (hooks.contains(name)) {
                faults << name + QStringLiteral(" is marked own but the program reports it") + where;
            }
            if (rootSets.contains(lastName(hook)) && !needNames.contains(lastName(hook))) {
                faults << name + QStringLiteral(" is marked own but the composition root sets it") + where;
            }
        } else if (!hooks.contains(name)) {
            faults << name + QStringLiteral(" is neither marked own nor reported by the program") + where;
        }
    }
    for (auto it = hooks.begin(); it != hooks.end(); ++it) {
        if (!it.value().toBool()) {
            faults << it.key() + QStringLiteral(" is not set in the program");
        }
    }
    const QJsonObject table = report.value("signals").toObject();
    for (auto it = table.begin(); it != table.end(); ++it) {
        const QJsonArray expected = it.value().toObject().value("expected").toArray();
        const int receivers = it.value().toObject().value("receivers").toInt();
        if (receivers != expected.size()) {
            QStringList names;
            for (const QJsonValue& receiver : expected) {
                names << receiver.toString();
            }
            faults << QStringLiteral("%1 has %2 receivers, not the %3 listed (%4)")
                          .arg(it.key())
                          .arg(receivers)
                          .arg(expected.size())
                          .arg(names.join(QStringLiteral(", ")));
        }
    }
    for (const QJsonValue& signal : composition.value("connects").toArray()) {
        if (!table.contains(signal.toString())) {
            faults << signal.toString() + QStringLiteral(" is connected by the composition root but not counted");
        }
    }
    for (const QJsonValue& place : composition.value("byName").toArray()) {
        faults << QStringLiteral("a connection by name at ") + place.toString();
    }
    if (scanned.isEmpty()) {
        faults << QStringLiteral("the scan of the sources found no hooks");
    }
    return faults;
}

// The pids of a process's children.
QList<qint64> ChildrenOf(qint64 parent)
{
    QList<qint64> pids;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == parent) {
            pids.append(entry.toLongLong());
        }
    }
    return pids;
}

void SavePopupPicture(const QString& name)
{
    const QString id = Xdotool({"search", "--onlyvisible", "--name", "^(Unread|未读)$"}).section('\n', 0, 0);
    ASSERT_FALSE(id.isEmpty()) << "no popup window";
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(id.toULongLong(nullptr, 0));
    const QString dir = qEnvironmentVariable("VELMO_TEST_BINARY_DIR") + QStringLiteral("/screenshots/app_shell");
    QDir().mkpath(dir);
    EXPECT_TRUE(picture.save(dir + "/" + name + ".png"));
}

TEST_P(VelmoqtE2e, SignsInFlashesShowsThePopupAndExitsFromTheTray)
{
    // The pointer off the icon: the popup opens only when the test rests it there.
    Xdotool({"mousemove", "0", "0"});
    SignIn();
    ASSERT_TRUE(WaitLog(QRegularExpression(QStringLiteral("tray icon shown, tray host:%1, tooltip:(Velmo: |维墨即时通：)alice")
                                               .arg(GetParam().trayHost ? 1 : 0))))
        << Log().toStdString();
    EXPECT_FALSE(Log().contains("meta-type not registered")) << Log().toStdString();
    // The recent-session list feeds the tray and the popup: the server's list brings Engineering's
    // unread messages, and the icon flashes (for whichever unread session comes first).
    const std::optional<QPoint> icon = FlashingIconCentre();
    ASSERT_TRUE(icon) << Log().toStdString();

    // bob writes three times: a session new to the store starts its local window at the first message
    // fetched; his row waits unread.
    const QJsonObject message{{"sessionId", "55-56"}, {"sender", 56},
                              {"texts", QJsonArray{"hi alice", "are you there", "ping"}}};
    g_server->Control("/control/enterprise/messages", QJsonDocument(message).toJson(QJsonDocument::Compact).toStdString());
    // Both messages fetched (the pushes may be merged into one fetch), then the list's recount.
    ASSERT_TRUE(WaitLog(QRegularExpression(QStringLiteral("_receiveNewMessage sessionId:55-56")))) << Log().toStdString();
    QTest::qWait(1500);

    if (!GetParam().trayHost) {
        // No host tells where an icon is: resting the pointer anywhere opens nothing.
        Xdotool({"mousemove", "1900", "1070"});
        QTest::qWait(2000);
        EXPECT_FALSE(Log().contains("unread popup shown"));
        return;
    }
    const QString x = QString::number(icon->x());
    const QString y = QString::number(icon->y());
    Xdotool({"mousemove", x, y});
    // bob's session, Engineering and Sales, which alice has not read yet.
    QRegularExpressionMatch shownAt;
    ASSERT_TRUE(WaitLog(
                    QRegularExpression(QStringLiteral("unread popup shown, rows:3, at:(-?\\d+),(-?\\d+),(\\d+),(\\d+)")),
                    &shownAt))
        << Log().toStdString();
    QTest::qWait(500);
    SavePopupPicture(QStringLiteral("unread_popup_%1").arg(GetParam().scale));
    // The list stays clear of the tray's panel at every scale: a right click on the icon reaches the
    // icon's menu, not the list over it.
    const double scale = QString::fromLatin1(GetParam().scale).toDouble();
    const QRectF list(shownAt.captured(1).toInt() * scale, shownAt.captured(2).toInt() * scale,
                      shownAt.captured(3).toInt() * scale, shownAt.captured(4).toInt() * scale);
    const QString panelId = Xdotool({"search", "--onlyvisible", "--name", "^panel$"}).section('\n', 0, 0);
    QMap<QString, int> at;
    for (const QString& line : Xdotool({"getwindowgeometry", "--shell", panelId}).split('\n')) {
        at.insert(line.section('=', 0, 0), line.section('=', 1).toInt());
    }
    const QRect panel(at.value("X"), at.value("Y"), at.value("WIDTH"), at.value("HEIGHT"));
    ASSERT_FALSE(panel.isEmpty()) << "no tray panel on the screen";
    EXPECT_FALSE(list.intersects(QRectF(panel)))
        << "the list " << list.x() << "," << list.y() << " " << list.width() << "x" << list.height()
        << " covers the panel " << panel.x() << "," << panel.y() << " " << panel.width() << "x" << panel.height();

    const QList<qint64> children = ChildrenOf(m_client.processId());
    // The menu may take a while to open on a loaded machine: the right click and "e" are repeated.
    for (int attempt = 0; attempt < 4 && m_client.state() != QProcess::NotRunning; ++attempt) {
        Xdotool({"mousemove", x, y});
        Xdotool({"click", "3"});
        QTest::qWait(1000 + 1000 * attempt);
        Xdotool({"key", "e"});
        m_client.waitForFinished(8000);
    }
    ASSERT_EQ(m_client.state(), QProcess::NotRunning) << "the tray menu's \"&Exit\" did not end the program";
    EXPECT_EQ(m_client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_client.exitCode(), 0);
    EXPECT_TRUE(Log().trimmed().section('\n', -1).contains("PrepareQuitApp normal!!!")) << Log().toStdString();
    for (const qint64 child : children) {
        EXPECT_TRUE(QTest::qWaitFor([child] { return !ProcessAlive(child); }, 10000)) << "child " << child << " left";
    }
}

// The main window after sign-in: placed in the middle of the screen with the enterprise's own
// pages, a pushed password notice, a new message while the window is behind (tone, urgency hint
// on the X server, a card whose click opens the session), the show-window hotkey, and a kick-out
// that signs out and starts the program again.
using VelmoqtMainWndE2e = VelmoqtE2e;

TEST_P(VelmoqtMainWndE2e, MainWindowNoticesCardsHotkeyAndKickOut)
{
    SignIn();
    QRegularExpressionMatch shown;
    ASSERT_TRUE(WaitLog(QRegularExpression(
                            "main window shown at:(-?\\d+),(-?\\d+) size:(\\d+)x(\\d+) screen:(\\d+)x(\\d+)"),
                        &shown))
        << Log().toStdString();
    const int width = shown.captured(3).toInt();
    const int height = shown.captured(4).toInt();
    EXPECT_EQ(shown.captured(1).toInt(), (shown.captured(5).toInt() - width) / 2);
    EXPECT_EQ(shown.captured(2).toInt(), (shown.captured(6).toInt() - height) / 2);
    EXPECT_TRUE(WaitLog(QRegularExpression("todo page:https://127\\.0\\.0\\.1:\\d+/panel/todo"))) << Log().toStdString();
    EXPECT_TRUE(WaitLog(QRegularExpression("workbench page:https://127\\.0\\.0\\.1:\\d+/panel/workbench")))
        << Log().toStdString();
    EXPECT_TRUE(WaitLog(QRegularExpression("SMS records entry:(1|true)"))) << Log().toStdString();
    QString window;
    QTest::qWaitFor(
        [&] {
            window = Xdotool({"search", "--onlyvisible", "--name", "^(Velmo|维墨)"}).section('\n', 0, 0);
            return !window.isEmpty();
        },
        kWaitMs);
    ASSERT_FALSE(window.isEmpty()) << "no main window on the X server";

    // A pushed notice: the password has expired.
    const QJsonObject notice{{"dataType", 3}, {"content", QJsonObject{{"content", QJsonObject{{"pwdExpired", 0},
                                                                                             {"deviceType", 0}}}}}};
    g_server->Control("/control/enterprise/notice", QJsonDocument(notice).toJson(QJsonDocument::Compact).toStdString());
    EXPECT_TRUE(WaitLog(QRegularExpression("password notice shown, days:0 modal:(1|true)"))) << Log().toStdString();
    // Modal, without a close button: its one button ("go to modify") closes it and opens the modal
    // password-change page, which has no buttons either; the window manager's close ends it here.
    QTest::qWait(1000);
    Xdotool({"key", "Return"});
    QRegularExpressionMatch pwdWnd;
    ASSERT_TRUE(WaitLog(QRegularExpression("password-change window shown, window:(\\d+)"), &pwdWnd)) << Log().toStdString();
    QTest::qWait(1000);
    Xdotool({"windowactivate", "--sync", pwdWnd.captured(1)});
    Xdotool({"key", "alt+F4"});

    // bob writes while the main window is minimised.
    Xdotool({"windowminimize", window});
    QTest::qWait(1000);
    const QJsonObject message{{"sessionId", "55-56"}, {"sender", 56}, {"texts", QJsonArray{"hi alice"}}};
    g_server->Control("/control/enterprise/messages", QJsonDocument(message).toJson(QJsonDocument::Compact).toStdString());
    EXPECT_TRUE(WaitLog(QRegularExpression("message tone:.*/voice/msgvm~3\\.wav"))) << Log().toStdString();
    QRegularExpressionMatch card;
    ASSERT_TRUE(WaitLog(QRegularExpression("new-message card for session:55-56 box:(-?\\d+),(-?\\d+),(\\d+),(\\d+)"),
                        &card))
        << Log().toStdString();
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {"-id", window, "WM_HINTS", "_NET_WM_STATE"});
    xprop.waitForFinished(10000);
    const QString hints = QString::fromUtf8(xprop.readAllStandardOutput());
    EXPECT_TRUE(hints.contains(QStringLiteral("urgen"), Qt::CaseInsensitive) ||
                hints.contains(QStringLiteral("DEMANDS_ATTENTION")))
        << hints.toStdString();
    Xdotool({"mousemove", QString::number(card.captured(1).toInt() + 150), QString::number(card.captured(2).toInt() + 40)});
    Xdotool({"click", "1"});
    EXPECT_TRUE(WaitLog(QRegularExpression("card clicked, session:55-56"))) << Log().toStdString();

    // The show-window hotkey (Alt+1 by default) hides the window and brings it back.
    EXPECT_TRUE(WaitLog(QRegularExpression("hotkeys: screenshot .*, show window Alt\\+1 registered:(1|true)")))
        << Log().toStdString();
    const auto visible = [&] { return !Xdotool({"search", "--onlyvisible", "--name", "^(Velmo|维墨)"}).isEmpty(); };
    Xdotool({"windowactivate", window});
    ASSERT_TRUE(QTest::qWaitFor(visible, 10000));
    QTest::qWait(500);
    Xdotool({"key", "alt+1"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !visible(); }, 10000));
    Xdotool({"key", "alt+1"});
    EXPECT_TRUE(QTest::qWaitFor(visible, 10000));

    // Kicked out: the notice, then signing out and a new start of the program.
    g_server->Packets({{"op", "kick"}, {"reason", 2}, {"message", "by admin"}});
    ASSERT_TRUE(WaitLog(QRegularExpression("kick-out notice, reason:2"))) << Log().toStdString();
    QTest::qWait(1000);
    Xdotool({"key", "Return"});
    EXPECT_TRUE(WaitLog(QRegularExpression("Restart\\s+Current pid:"))) << Log().toStdString();
    EXPECT_TRUE(m_client.waitForFinished(kWaitMs));
    // The new start runs the program file of this test's own folder; it is ended here.
    bool restarted = false;
    QTest::qWaitFor(
        [&] {
            for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget();
                if (!exe.isEmpty() && exe == QFileInfo(m_program).absoluteFilePath()) {
                    restarted = true;
                    ::kill(entry.toInt(), SIGTERM);
                }
            }
            return restarted;
        },
        20000);
    EXPECT_TRUE(restarted) << "no new start of the program";
}

// The program's own composition, signed in: every hook that velmoqt's headers declare either set
// in the running program or marked as its owner's own, every signal the program relies on with
// the receivers listed for it, and each wired part working as the user meets it. The program here
// is velmoqt's own start with the test's eyes inside (velmoqt_wiring_driver).
class VelmoqtWiringE2e : public VelmoqtE2e {
protected:
    void UseDriver()
    {
        QFile::remove(m_program);
        const QString driver = velmo::test::BuildPath("WIRING_DRIVER_PATH");
        if (::link(driver.toLocal8Bit().constData(), m_program.toLocal8Bit().constData()) != 0) {
            ASSERT_TRUE(QFile::copy(driver, m_program));
        }
        // The screenshot kit beside the program, as an installation has it.
        ASSERT_TRUE(QFile::copy(velmo::test::BuildPath("CAPTURE_KIT_PATH"), m_bin.filePath(QStringLiteral("libvelmocapture.so"))));
    }
    QJsonObject ReadReply(const char* key)
    {
        QJsonObject reply;
        (void)QTest::qWaitFor(
            [&] {
                while (m_client.canReadLine()) {
                    const QJsonObject line = QJsonDocument::fromJson(m_client.readLine()).object();
                    if (line.contains(QLatin1String(key))) {
                        reply = line;
                        return true;
                    }
                }
                return m_client.state() == QProcess::NotRunning;
            },
            kWaitMs * 2);
        return reply;
    }
    // Asks the program for one check and gives its answer as a failure text, empty when it passed.
    std::string Check(const QString& check, const QString& sessionId = QString(), const QString& action = QString())
    {
        return Check(QJsonObject{{"check", check}, {"sessionId", sessionId}, {"action", action}});
    }
    std::string Check(const QJsonObject& request)
    {
        const QString check = request.value("check").toString();
        m_client.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + "\n");
        const QJsonObject reply = ReadReply("check");
        if (reply.value("ok").toBool()) {
            return {};
        }
        return (check + QStringLiteral(": ") + reply.value("detail").toString()).toStdString();
    }
    void Post(const std::string& path, const QJsonObject& body)
    {
        g_server->Control(path, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
    }
    // The program started again on the same profile, as after a crash: it signs in by itself.
    void StartAgain()
    {
        m_client.setProcessEnvironment(m_env);
        m_client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_client.start(m_program, QStringList());
        ASSERT_TRUE(m_client.waitForStarted());
    }
    // The texts of a session's messages on the server, oldest first, as bob is served them.
    static QStringList ServedTexts(const QString& sessId)
    {
        const QJsonObject act{{"as", 56}, {"op", "history"}, {"sessionId", sessId}};
        const QJsonObject reply = g_server->Control("/control/enterprise/act",
                                                    QJsonDocument(act).toJson(QJsonDocument::Compact).toStdString());
        QStringList texts;
        for (const QJsonValue& msg : reply.value("messages").toArray()) {
            QString text;
            for (const QJsonValue& run : msg.toObject().value("content").toObject().value("text").toArray()) {
                text += run.toObject().value("txt").toString();
            }
            texts << text;
        }
        return texts;
    }
    // The check of a chat's rows: each "text:state", top to bottom.
    std::string Rows(const QString& sessId, const QStringList& expected)
    {
        return Check(QJsonObject{{"check", "rows"}, {"sessionId", sessId}, {"expect", QJsonArray::fromStringList(expected)}});
    }
    std::string Send(const QString& sessId, const QString& text)
    {
        return Check(QJsonObject{{"check", "send"}, {"sessionId", sessId}, {"text", text}});
    }
};

TEST_P(VelmoqtWiringE2e, EveryHookIsSetAndEachWiredPartWorksInTheProgram)
{
    // The fixture as it stands, whatever the programs of the tests before wrote; a system and a
    // broadcast session of the enterprise's own beside its chats, an announcement of Sales that
    // carol wrote, and a one-to-one chat with erin, who has left the enterprise.
    g_server->Control("/control/enterprise/reset");
    Post("/control/enterprise/session", {{"sessionId", "system-wiring"}, {"members", QJsonArray{55}}, {"type", 3},
                                         {"title", "System"}, {"isGroup", false}});
    Post("/control/enterprise/session", {{"sessionId", "broadcast-wiring"}, {"members", QJsonArray{55, 56}},
                                         {"type", 2}, {"title", "All staff"}, {"isGroup", false}});
    Post("/control/enterprise/messages",
         {{"sessionId", "broadcast-wiring"}, {"sender", 56}, {"texts", QJsonArray{"Fire drill at ten"}}, {"push", false}});
    Post("/control/enterprise/cfg",
         {{"table", "common_cfg"}, {"key", "announcement:g-sales"},
          {"value", QJsonObject{{"gid", 57}, {"time", 1700000300000.0}, {"title", "Quarter"},
                                {"content", "Targets are in the plan"}, {"isNeedCheck", true}}}});
    Post("/control/enterprise/session",
         {{"sessionId", "55-59"}, {"members", QJsonArray{55, 59}}, {"type", 0}, {"title", ""}, {"isGroup", false}});
    Post("/control/enterprise/messages", {{"sessionId", "55-59"}, {"sender", 59}, {"texts", QJsonArray{"Goodbye all"}},
                                          {"push", false}});
    g_server->Packets({{"op", "presence_config"}, {"answer", true}});
    g_server->Packets({{"op", "presence"}, {"states", QJsonArray{QJsonObject{{"gid", 56}, {"state", 2}}}}});
    UseDriver();
    SignIn();
    const QJsonObject ready = ReadReply("ready");
    ASSERT_TRUE(ready.value("ready").toBool())
        << "the program did not report signed in\n"
        << (ready.contains("report") ? WiringFaults(ready.value("report").toObject(), ScanSources()) : QStringList())
               .join(QLatin1Char('\n'))
               .toStdString();

    m_client.write(QJsonDocument(QJsonObject{{"check", "wiring"}}).toJson(QJsonDocument::Compact) + "\n");
    const QStringList faults = WiringFaults(ReadReply("check").value("report").toObject(), ScanSources());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Check("made"), "");
    // The tray and its unread popup hear of a message in a chat not shown.
    Post("/control/enterprise/messages",
         {{"sessionId", "g-engineering"}, {"sender", 56}, {"texts", QJsonArray{"Stand-up moved to eleven"}}});
    EXPECT_EQ(Check("trayPopup", "g-engineering"), "");
    EXPECT_EQ(Check("sendKey"), "");                          // 1: the saved send key reaches the chat
    EXPECT_EQ(Check("docTab"), "");                           // 3: the Document tab of the enterprise
    EXPECT_EQ(Check("ownCard"), "");                          // 5: the own avatar opens the own card
    EXPECT_EQ(Check("imageStep", "55-56"), "");               // 6: the picture viewer's Next reaches the model
    EXPECT_EQ(Check("hideForShot"), "");                      // 10: the screenshot that hides the window, and back
    EXPECT_EQ(Check("todo", "55-56"), "");                    // 9: "Add to-do" has its page
    EXPECT_EQ(Check("multiSelect", "55-56", "Share to wiki"), ""); // 11: the server's multi-select action
    // 14: the quick search's user rows read whether the colleague left.
    EXPECT_EQ(Check(QJsonObject{{"check", "dimission"}, {"text", "bo"}, {"gid", 56}, {"dimission", false}}), "");
    EXPECT_EQ(Check(QJsonObject{{"check", "dimission"}, {"sessionId", "55-59"}, {"text", "erin"}, {"gid", 59},
                                {"dimission", true}}),
              "");
    // 2: the system-message and broadcast pages, not a chat.
    EXPECT_EQ(Check("systemPage", "system-wiring"), "");
    EXPECT_EQ(Check(QJsonObject{{"check", "systemPage"}, {"sessionId", "broadcast-wiring"}, {"text", "Fire drill at ten"}}),
              "");
    // A broadcast's card: "Show detail" shows the message.
    Post("/control/enterprise/messages",
         {{"sessionId", "broadcast-wiring"}, {"sender", 56}, {"texts", QJsonArray{"Lunch is served"}}});
    EXPECT_EQ(Check(QJsonObject{{"check", "cardDetail"}, {"text", "Lunch is served"}}), "");
    // ... and a link card in it opens signed on, in the client's own tab.
    const QJsonObject link{{"title", "Open benefits"}, {"url", "https://apps.acme.example/benefits"}, {"action", 1},
                           {"openmodel", 2}};
    Post("/control/enterprise/messages",
         {{"sessionId", "broadcast-wiring"}, {"sender", 56},
          {"contents", QJsonArray{QJsonObject{{"msgType", 0},
                                              {"text", QJsonArray{QJsonObject{{"txt", "Benefits: "}},
                                                                  QJsonObject{{"link", link}}}}}}}});
    EXPECT_EQ(Check(QJsonObject{{"check", "cardSignOn"}, {"title", "Open benefits"}, {"path", "/benefits"}}), "");
    // A colleague's name where a message asks for it: his remote-help request, taken in before the
    // chat opens (a push that lands while its chat is opening is another matter than the name).
    const QRegularExpression received(QStringLiteral("_receiveNewMessage sessionId:55-56,"));
    const int receivedBefore = Log().count(received);
    Post("/control/enterprise/messages",
         {{"sessionId", "55-56"}, {"sender", 56}, {"contents", QJsonArray{QJsonObject{{"msgType", 27}}}}});
    EXPECT_TRUE(QTest::qWaitFor([&] { return Log().count(received) > receivedBefore; }, 30000))
        << "the request never reached the client";
    EXPECT_EQ(Check(QJsonObject{{"check", "userName"}, {"sessionId", "55-56"}, {"name", "Bob"}}), "")
        << Log().right(12000).toStdString();
    // "Reply" in a muted group: greyed for a member it silences, there for one it exempts.
    for (const bool exempt : {false, true}) {
        Post("/control/enterprise/cfg", {{"table", "common_cfg"}, {"key", "mute:g-sales"},
                                         {"value", QJsonObject{{"mute", true}, {"gids", QJsonArray{exempt ? 55 : 58}}}}});
        EXPECT_EQ(Check(QJsonObject{{"check", "muteReply"}, {"sessionId", "g-sales"}, {"next", "55-56"},
                                    {"exempt", exempt}}),
                  "");
    }
    // The announcement's banner opens it, and its count of confirmations the list over the chat.
    EXPECT_EQ(Check("announcement", "g-sales"), "");
    // The member popup of "@" follows the main window.
    EXPECT_EQ(Check("mentionFollows", "g-engineering"), "");
    // bob, under Engineering among the Common departments: busy, then back.
    EXPECT_EQ(Check(QJsonObject{{"check", "commonPresence"}, {"deptId", 2}, {"gid", 56}, {"state", 2}}), "");
    g_server->Packets({{"op", "presence"}, {"states", QJsonArray{QJsonObject{{"gid", 56}, {"state", 1}}}}});
    EXPECT_EQ(Check(QJsonObject{{"check", "commonPresence"}, {"deptId", 2}, {"gid", 56}, {"state", 1}}), "");
    g_server->Packets({{"op", "presence_config"}, {"answer", false}});
    // A send the server refuses once the user has gone on to another chat: told there in the
    // server's words, naming the chat it was sent in.
    Post("/control/config", {{"send_failures", QJsonObject{{"tries", 1}, {"status", 1004},
                                                            {"message", "Sending is not allowed here"},
                                                            {"match", "refused in wiring"}, {"late_failure_ms", 4000}}}});
    EXPECT_EQ(Check(QJsonObject{{"check", "sendRefused"}, {"sessionId", "g-engineering"}, {"next", "55-56"},
                                {"text", "refused in wiring"}, {"reason", "Sending is not allowed here"},
                                {"title", "Engineering"}}),
              "");
    Post("/control/config", {{"send_failures", QJsonValue()}});
    // 8: a dissolved group leaves the recent-session list.
    EXPECT_EQ(Check("listed", "g-sales"), "");
    Post("/control/enterprise/notice",
         {{"events", QJsonArray{QJsonObject{{"eventType", 13}, {"content", QJsonObject{{"sessionId", "g-sales"}}}}}},
          {"dataType", 4}});
    EXPECT_EQ(Check("gone", "g-sales"), "");
    // A favourite group's page counts its members.
    EXPECT_EQ(Check(QJsonObject{{"check", "groupPage"}, {"sessionId", "g-engineering"}, {"members", 3}}), "");
    // Pages of the enterprise's host on another port and of a foreign host in the enterprise's app
    // window get no channel and nothing pushed, however the program binds the window.
    const QString probe = QString::fromStdString(g_server->Url("/apps/probe"));
    EXPECT_EQ(Check(QJsonObject{{"check", "appOrigins"},
                                {"urls", QJsonArray{QString::fromStdString(g_server->OtherPortUrl("/apps/probe")),
                                                    QString(probe).replace("127.0.0.1", "localhost")}},
                                {"popup", QString::fromStdString(g_server->OtherPortUrl("/apps/probe?window=1"))}}),
              "");
    EXPECT_EQ(Check("quitAsks"), "");                         // 7: quitting asks about a running transfer
    // "Sign out" ends the program.
    EXPECT_EQ(Check("signOut"), "");
    EXPECT_TRUE(m_client.waitForFinished(kWaitMs)) << "\"Sign out\" did not end the program";
    EXPECT_EQ(m_client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_client.exitCode(), 0);
    if (m_client.state() != QProcess::NotRunning) {
        Check("quit");
    }
    g_server->Control("/control/enterprise/reset");
}

// The server keeps a message and pushes it but holds its answer; two more are typed and sent, and
// the program is killed. Started again on the same profile it shows the three once, in the order
// typed: the first sent, the two others failed with their resend. Each resend delivers its message
// once, and the server holds each once, in the order typed.
// Controls a user met doing nothing or saying nothing, each used where the user uses it in the
// program: the chat header's history clock, the screenshot button, the picture viewer, the Common
// tab's rows, a workbench tile, the feedback entry, the remote-desktop button, a link card in a
// chat of people, an announcement's confirmation, a screen that shrinks, and the kick-out notice.
TEST_P(VelmoqtWiringE2e, ControlsThatDidNothingDoWhatTheySayOrSayWhyNot)
{
    g_server->Control("/control/enterprise/reset");
    // bob's announcement in a group alice started: waiting for her confirmation, with Delete beside
    // the confirmation as she manages the group.
    Post("/control/enterprise/session", {{"sessionId", "g-notes"}, {"members", QJsonArray{55, 56}}, {"type", 1},
                                         {"title", "Notes"}, {"isGroup", true},
                                         {"announcement", QJsonObject{{"confirmed", QJsonArray{56}}}}});
    Post("/control/enterprise/cfg",
         {{"table", "common_cfg"}, {"key", "announcement:g-notes"},
          {"value", QJsonObject{{"gid", 56}, {"time", 1700000300000.0}, {"title", "Stand-up"},
                                {"content", "Stand-up moves to eleven"}, {"isNeedCheck", true}}}});
    // A group whose only picture has nothing before or after it.
    Post("/control/enterprise/session", {{"sessionId", "g-pictures"}, {"members", QJsonArray{55, 56}}, {"type", 1},
                                         {"title", "Pictures"}, {"isGroup", true}});
    const QJsonObject picture{{"id", "image-dot-000000000001"}, {"name", "dot.png"}, {"width", 40}, {"height", 30},
                              {"size", 106}, {"isGif", 0}};
    Post("/control/enterprise/messages", {{"sessionId", "g-pictures"}, {"sender", 56}, {"push", false},
                                          {"contents", QJsonArray{QJsonObject{{"msgType", 16}, {"img", picture}}}}});
    UseDriver();
    SignIn();
    ASSERT_TRUE(ReadReply("ready").value("ready").toBool()) << Log().toStdString();
    EXPECT_EQ(Check("historyButton", "g-engineering"), "");
    EXPECT_EQ(Check("shotDimmed", "g-engineering"), "");
    EXPECT_EQ(Check("viewerButtons", "g-pictures"), "");
    EXPECT_EQ(Check("leafExpanders"), "");
    // The fixture's Expenses app has no address of its own.
    EXPECT_EQ(Check(QJsonObject{{"check", "tileWithoutAddress"}, {"appId", "app-expenses"}}), "");
    EXPECT_EQ(Check("feedbackSays"), "");
    EXPECT_EQ(Check("remoteSays", "55-56"), "");
    EXPECT_EQ(Check(QJsonObject{{"check", "linkCardOfPeople"}, {"sessionId", "55-56"},
                                {"url", "https://news.acme.example/story"}}),
              "");
    EXPECT_EQ(Check("confirmKeepsDelete", "g-notes"), "");

    // A panel takes the right third and the bottom third of the screen: the main window moves in.
    {
        QWidget panel;
        panel.setGeometry(1280, 0, 640, 1080);
        const QString id = QString::number(panel.winId());
        QProcess::execute(QStringLiteral("xprop"), {"-id", id, "-f", "_NET_WM_WINDOW_TYPE", "32a", "-set",
                                                    "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK"});
        QProcess::execute(QStringLiteral("xprop"), {"-id", id, "-f", "_NET_WM_STRUT_PARTIAL", "32c", "-set",
                                                    "_NET_WM_STRUT_PARTIAL", "0,640,0,360,0,0,0,1079,0,0,0,1919"});
        panel.show();
        EXPECT_EQ(Check("inView"), "");
    }

    // Last, as it ends the program: the kick-out notice takes a real click on its OK button.
    g_server->Packets({{"op", "kick"}, {"reason", 2}, {"message", "by admin"}});
    // The notice waits in its own loop; the check is asked inside it.
    ASSERT_TRUE(WaitLog(QRegularExpression("kick-out notice, reason:2"))) << Log().toStdString();
    m_client.write(QJsonDocument(QJsonObject{{"check", "kickNotice"}}).toJson(QJsonDocument::Compact) + "\n");
    const QJsonObject notice = ReadReply("check");
    EXPECT_TRUE(notice.value("ok").toBool()) << notice.value("detail").toString().toStdString();
    Xdotool({"mousemove", QString::number(notice.value("x").toInt()), QString::number(notice.value("y").toInt())});
    QTest::qWait(200);
    Xdotool({"click", "1"});
    EXPECT_TRUE(WaitLog(QRegularExpression("Restart\\s+Current pid:"))) << "the click on OK did not close the notice";
    m_client.waitForFinished(kWaitMs);
    // The new start runs the program file of this test's own folder; it is ended here.
    QTest::qWait(2000);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget();
        if (!exe.isEmpty() && exe == QFileInfo(m_program).absoluteFilePath()) {
            ::kill(entry.toInt(), SIGTERM);
        }
    }
    g_server->Control("/control/enterprise/reset");
}

TEST_P(VelmoqtWiringE2e, MessagesTypedAroundAKillShowOnceInOrderAndResendOnce)
{
    g_server->Control("/control/enterprise/reset");
    UseDriver();
    SignIn(true);
    ASSERT_TRUE(ReadReply("ready").value("ready").toBool()) << "the program did not report signed in";
    const QString chat = QStringLiteral("55-56");
    const QStringList typed = {QStringLiteral("040 held at the kill"), QStringLiteral("041 typed after it"),
                               QStringLiteral("042 typed after that")};
    Post("/control/config", {{"send_failures", QJsonObject{{"tries", 0}, {"late_reply_ms", 120000},
                                                           {"match", "held at the kill"}}}});
    ASSERT_EQ(Send(chat, typed[0]), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ServedTexts(chat).contains(typed[0]); }, kWaitMs));
    ASSERT_EQ(Send(chat, typed[1]), "");
    ASSERT_EQ(Send(chat, typed[2]), "");
    m_client.kill();
    ASSERT_TRUE(m_client.waitForFinished(kWaitMs));
    Post("/control/config", {{"send_failures", QJsonValue()}});

    StartAgain();
    ASSERT_TRUE(ReadReply("ready").value("ready").toBool())
        << "the program did not sign in again by itself\n" << Log().right(12000).toStdString();
    EXPECT_EQ(Rows(chat, {typed[0] + ":sent", typed[1] + ":failed", typed[2] + ":failed"}), "") << Log().toStdString();
    // A resend is a send of now: its row goes to the foot of the chat.
    EXPECT_EQ(Check(QJsonObject{{"check", "resend"}, {"sessionId", chat}, {"text", typed[1]}}), "");
    EXPECT_EQ(Rows(chat, {typed[0] + ":sent", typed[2] + ":failed", typed[1] + ":sent"}), "");
    EXPECT_EQ(Check(QJsonObject{{"check", "resend"}, {"sessionId", chat}, {"text", typed[2]}}), "");
    EXPECT_EQ(Rows(chat, {typed[0] + ":sent", typed[1] + ":sent", typed[2] + ":sent"}), "");
    QStringList served = ServedTexts(chat);
    served = served.filter(QRegularExpression(QStringLiteral("^04[0-2] ")));
    EXPECT_EQ(served, typed);
    Check("quit");
    g_server->Control("/control/enterprise/reset");
}

// The server stores and pushes a message but holds the send's answer: the chat draws the message
// once, sending, while the answer waits (bob's message pushed after it shows the push was handled),
// and once, sent, after it came.
TEST_P(VelmoqtWiringE2e, AMessagePushedBeforeItsAnswerShowsOnce)
{
    g_server->Control("/control/enterprise/reset");
    UseDriver();
    SignIn();
    ASSERT_TRUE(ReadReply("ready").value("ready").toBool()) << "the program did not report signed in";
    const QString chat = QStringLiteral("55-56");
    const QString sendPath = QStringLiteral("/v3/api/zrmsg/client.message.send");
    const QString own = QStringLiteral("043 pushed before its answer");
    const QString bobs = QStringLiteral("044 bob after that push");
    Post("/control/hold", {{"path", sendPath}, {"answer", true}});
    ASSERT_EQ(Send(chat, own), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ServedTexts(chat).contains(own); }, kWaitMs));
    Post("/control/enterprise/messages", {{"sessionId", chat}, {"sender", 56}, {"texts", QJsonArray{bobs}}});
    EXPECT_EQ(Rows(chat, {own + ":sending", bobs + ":sent"}), "") << "while its answer is held";
    Post("/control/release", {{"path", sendPath}});
    EXPECT_EQ(Rows(chat, {own + ":sent", bobs + ":sent"}), "") << "after its answer";
    EXPECT_EQ(ServedTexts(chat).filter(QRegularExpression(QStringLiteral("^04[34] "))), QStringList({own, bobs}));
    Check("quit");
    g_server->Control("/control/release", "{}");
    g_server->Control("/control/enterprise/reset");
}

// The server stores and pushes the first try of a send and then refuses it; the send is tried again
// and stored a second time. The chat shows the two messages the server holds, live as after a
// restart on the same profile.
TEST_P(VelmoqtWiringE2e, ASendTriedAgainAfterAStoredTryShowsWhatTheServerHolds)
{
    g_server->Control("/control/enterprise/reset");
    UseDriver();
    SignIn(true);
    ASSERT_TRUE(ReadReply("ready").value("ready").toBool()) << "the program did not report signed in";
    const QString chat = QStringLiteral("55-56");
    const QString own = QStringLiteral("045 stored then tried again");
    const QString sendPath = QStringLiteral("/v3/api/zrmsg/client.message.send");
    Post("/control/config", {{"send_failures", QJsonObject{{"tries", 1}, {"status", 9}, {"after_store", true},
                                                           {"pushed", true}, {"match", own}}}});
    Post("/control/hold", {{"path", sendPath}, {"answer", true}});
    ASSERT_EQ(Send(chat, own), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ServedTexts(chat).count(own) == 1; }, kWaitMs));
    EXPECT_EQ(Rows(chat, {own + ":sending"}), "") << "its first try's push drawn with the sending row";
    Post("/control/release", {{"path", sendPath}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return ServedTexts(chat).count(own) == 2; }, kWaitMs));
    EXPECT_EQ(Rows(chat, {own + ":sent", own + ":sent"}), "") << "live";
    Post("/control/config", {{"send_failures", QJsonValue()}});
    Check("quit");
    ASSERT_TRUE(m_client.waitForFinished(kWaitMs));
    StartAgain();
    ASSERT_TRUE(ReadReply("ready").value("ready").toBool())
        << "the program did not sign in again by itself\n" << Log().right(12000).toStdString();
    EXPECT_EQ(Rows(chat, {own + ":sent", own + ":sent"}), "") << "after a restart";
    Check("quit");
    g_server->Control("/control/enterprise/reset");
}

// The menu of a failed row in a group chat, opened where the row stands beside the member panel,
// shows whole: a window of its own within the screen, its first line the server's words.
TEST_P(VelmoqtWiringE2e, AFailedRowsMenuShowsWholeBesideTheMemberPanel)
{
    g_server->Control("/control/enterprise/reset");
    UseDriver();
    SignIn();
    ASSERT_TRUE(ReadReply("ready").value("ready").toBool()) << "the program did not report signed in";
    const QString chat = QStringLiteral("g-engineering");
    const QString own = QStringLiteral("046 refused beside the members");
    const QString reason = QStringLiteral("Writing in this group is closed for now by its owner");
    Post("/control/config", {{"send_failures", QJsonObject{{"tries", 1}, {"status", 1004}, {"match", own},
                                                           {"message", reason}}}});
    ASSERT_EQ(Send(chat, own), "");
    EXPECT_EQ(Rows(chat, {own + ":failed"}), "");
    EXPECT_EQ(Check(QJsonObject{{"check", "failedMenu"}, {"sessionId", chat}, {"text", own}, {"reason", reason}}), "");
    Post("/control/config", {{"send_failures", QJsonValue()}});
    Check("quit");
    g_server->Control("/control/enterprise/reset");
}

// Five messages whose answers come 700 ms late, sent one after the other: they reach the server and
// stand in the chat in the order typed.
TEST_P(VelmoqtWiringE2e, ABurstWithLateAnswersReachesTheServerAndTheChatInTheOrderTyped)
{
    g_server->Control("/control/enterprise/reset");
    UseDriver();
    SignIn();
    ASSERT_TRUE(ReadReply("ready").value("ready").toBool()) << "the program did not report signed in";
    const QString chat = QStringLiteral("55-56");
    Post("/control/config", {{"send_failures", QJsonObject{{"tries", 0}, {"late_reply_ms", 700}, {"match", "burst"}}}});
    QStringList typed;
    QStringList sent;
    for (int i = 1; i <= 5; ++i) {
        typed << QStringLiteral("burst %1").arg(i);
        sent << typed.last() + QStringLiteral(":sent");
        EXPECT_EQ(Send(chat, typed.last()), "");
    }
    EXPECT_EQ(Rows(chat, sent), "");
    EXPECT_EQ(ServedTexts(chat).filter(QStringLiteral("burst ")), typed);
    Post("/control/config", {{"send_failures", QJsonValue()}});
    Check("quit");
    g_server->Control("/control/enterprise/reset");
}

// The main window closed to the tray (a real one: trayer) while messages wait in a session that
// cannot be opened, that of an application the enterprise does not know: a click on the icon
// brings the window back, with the failure's warning over it.
using VelmoqtTrayWiringE2e = VelmoqtWiringE2e;

TEST_P(VelmoqtTrayWiringE2e, TrayClickOnASessionThatCannotOpenShowsTheWindowUnderItsWarning)
{
    g_server->Control("/control/enterprise/reset");
    Xdotool({"mousemove", "0", "0"});
    UseDriver();
    SignIn();
    ASSERT_TRUE(ReadReply("ready").value("ready").toBool()) << "the program did not report signed in";
    Post("/control/enterprise/session", {{"sessionId", "app-ghost"}, {"members", QJsonArray{55, 56}}, {"type", 6},
                                         {"title", "Ghost"}, {"isGroup", false}});
    // Three: a session new to the store starts its local window at the first message fetched.
    Post("/control/enterprise/messages",
         {{"sessionId", "app-ghost"}, {"sender", 56}, {"texts", QJsonArray{"boo", "boo!", "boo!!"}}, {"push", true}});
    ASSERT_EQ(Check("trayWaiting", "app-ghost"), "") << Log().toStdString();

    const std::optional<QPoint> icon = FlashingIconCentre();
    ASSERT_TRUE(icon) << Log().toStdString();
    // Away at once: resting on the flashing icon would open the unread popup.
    Xdotool({"mousemove", QString::number(icon->x()), QString::number(icon->y()), "click", "1", "mousemove", "0", "0"});
    EXPECT_EQ(Check("openFailedOverWindow"), "") << Log().toStdString();
    Check("quit");
    g_server->Control("/control/enterprise/reset");
}

INSTANTIATE_TEST_SUITE_P(Program, VelmoqtWiringE2e, ::testing::Values(Variant{"no_tray", false, "1"}),
                         [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Trayer, VelmoqtTrayWiringE2e, ::testing::Values(Variant{"trayer", true, "1"}),
                         [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Trayer, VelmoqtMainWndE2e, ::testing::Values(Variant{"trayer", true, "1"}),
                         [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(TrayHosts, VelmoqtE2e,
                         ::testing::Values(Variant{"trayer", true, "1"}, Variant{"trayer_scaled", true, "1.5"},
                                           Variant{"no_tray", false, "1"}),
                         [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velmo::net_test::SignedInEnterprise* server = nullptr;
    velmo::net_test::SignedInEnterprise enterprise;
    ::testing::InitGoogleTest(&argc, argv);
    if (enterprise.StartServers(g_startFailure)) {
        g_server = &enterprise;
    }
    Q_UNUSED(server)
    const int result = RUN_ALL_TESTS();
    enterprise.Stop();
    return result;
}
