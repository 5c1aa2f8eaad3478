// Remote desktop from the chat window: the relay client and the viewer this window starts. The
// secrets of a launch (the desktop's password, the relay token) go to the helpers in files only
// their owner can read, never on a command line or into the log.

#include "im_wnd.h"
#include "ui_im_wnd.h"

#include "ui/shared/application_helpers.h"
#include "ui/message_list/delegate/msg_list_delegate.h"

#include "client_utils/session_id.h"
#include "core/log_message.h"
#include "custom_message_box.h"
#include "platform/log_stream_qt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTimer>

// Starts a remote desktop connection from a chat message: a relay process opens a local port, and
// a viewer started shortly after connects to it. The setters store server data, permission and an
// optional process killer in one shared state, created on first use; a launch reads it, so server
// data and permission have to arrive beforehand. The secrets are written to a temporary directory
// held by that state. While viewerRunning is set, further requests are turned away; the end of
// either process clears it. Process callbacks hold the state weakly and do nothing once it is
// gone.
struct RdpLaunchState {
    QString host;
    QString token;
    int tcpPort = 0;
    int udpPort = 0;
    int32_t valid = 1;
    qint64 rights = -1;
    std::string name;
    bool viewerRunning = false;
    std::function<void(const QString&)> killer;
    std::unique_ptr<QTemporaryDir> secrets;
};

namespace {

const char kRelayProgram[] = "zivur";
const char kViewerProgram[] = "vncviewer";
const char kServerProgram[] = "vncserver";
// Goes into both the relay's configuration and the viewer's address, which must agree for the two
// to meet.
const char kLocalPort[] = "6900";
// A head start for the relay, so that its local port can be open when the viewer connects.
constexpr int kViewerDelayMs = 400;

// Fixed by the first launch of the process run.
QString g_relayToken;
QString g_relayAddress;
bool g_relayFixed = false;

// Works only for enums registered with Qt's meta-object system; an unknown value gives an empty
// string.
template <typename Enum>
QString enumName(Enum value)
{
    return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(value));
}

// A relay tunnel name: what the relay server accepts, nothing that could change the helper's
// configuration file.
bool isTunnelName(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.-]{1,128}$"));
    return pattern.match(id).hasMatch();
}

// A value written into the relay's configuration: one line, no control characters.
bool isConfigValue(const QString& value)
{
    static const QRegularExpression control(QStringLiteral("[\\x00-\\x1f\\x7f]"));
    return !value.isEmpty() && !control.match(value).hasMatch();
}

bool writeSecretFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    // The rights are narrowed while the file is still empty, before any secret byte goes in.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.write(bytes) == bytes.size();
}

} // namespace

// Creates the state on first use, so the setters may be called in any order. The reference is good
// only as long as the shared pointer keeps the object.
static RdpLaunchState& rdpState(std::shared_ptr<RdpLaunchState>& state)
{
    if (!state) {
        state = std::make_shared<RdpLaunchState>();
    }
    return *state;
}

void CIMWnd::SetFrpServerAuthInfo(const QString& json)
{
    const QJsonObject outer = QJsonDocument::fromJson(json.toLocal8Bit()).object();
    // The "value" field is a string that itself holds JSON, so it is parsed a second time. Broken
    // or missing input ends in empty strings and zero ports, and a launch is then refused for lack
    // of a host and token.
    const QJsonObject inner =
        QJsonDocument::fromJson(outer.value(QStringLiteral("value")).toString().toUtf8()).object();
    RdpLaunchState& rdp = rdpState(m_rdp);
    rdp.host = inner.value(QStringLiteral("host")).toString();
    rdp.token = inner.value(QStringLiteral("token")).toString();
    rdp.tcpPort = inner.value(QStringLiteral("tcpPort")).toInt();
    rdp.udpPort = inner.value(QStringLiteral("udpPort")).toInt();
    ZLOG_INFO << "relay server:" << rdp.host << ":" << rdp.tcpPort << " token:" << (rdp.token.isEmpty() ? "none" : "***");
}

void CIMWnd::ShowVncBtn(bool allowed)
{
    // Remembered even for a session without a peer, where the button is left as it is.
    m_rdpBtnAllowed = allowed;
    if (HasPeer(m_sessInfo)) {
        ui->startVncBtn->setVisible(allowed);
    }
}

void CIMWnd::SetRemoteDesktopPermission(int32_t valid, qint64 rights, const std::string& name)
{
    RdpLaunchState& rdp = rdpState(m_rdp);
    rdp.valid = valid;
    rdp.rights = rights;
    rdp.name = name;
}

void CIMWnd::SetProcessKiller(std::function<void(const QString&)> killer)
{
    rdpState(m_rdp).killer = std::move(killer);
}

bool CIMWnd::HasProcessKiller() const
{
    return m_rdp && static_cast<bool>(m_rdp->killer);
}

bool CIMWnd::IsRemoteDesktopViewerRunning() const
{
    return m_rdp && m_rdp->viewerRunning;
}

// With a killer set, the file name is handed over and nothing else happens here. Without one, only
// this window's own child processes are ended, matched by program file name and only while they
// are still active.
static void killHelpers(CIMWnd* wnd, RdpLaunchState& rdp, const QString& fileName)
{
    if (rdp.killer) {
        rdp.killer(fileName);
        return;
    }
    for (QProcess* process : wnd->findChildren<QProcess*>()) {
        if (QFileInfo(process->program()).fileName() == fileName && process->state() != QProcess::NotRunning) {
            process->kill();
        }
    }
}

void CIMWnd::StopRemoteDesktopHelpers()
{
    RdpLaunchState& rdp = rdpState(m_rdp);
    // Keeps the button from sending signals while the helpers are being stopped.
    const QSignalBlocker blocker(ui->startVncBtn);
    killHelpers(this, rdp, QFileInfo(getProcessPath(QString::fromLatin1(kRelayProgram))).fileName());
    killHelpers(this, rdp, QFileInfo(getProcessPath(QString::fromLatin1(kServerProgram))).fileName());
}

// Refusals come first, each with a warning and a return. After them the secret files are written,
// the message is marked as used, an earlier relay is stopped, and relay and viewer are started in
// that order.
void CIMWnd::_onConnectRemoteDesktop(CMsgInfo msg)
{
    RdpLaunchState& rdp = rdpState(m_rdp);
    QWidget* parent = window();
    const auto refuse = [parent](const QString& text) {
        CCustomMessageBox::showWarning(parent, tr("Tip"), text, QMessageBox::Ok);
    };
    if (rdp.viewerRunning) {
        refuse(tr("You are have a connecting desktop, can not open the other."));
        return;
    }
    // Bit 0 of the rights grants access: 5 passes, 4 does not. The sign test is needed because the
    // default of -1 has every bit set and would otherwise pass.
    if (rdp.valid == 0 || rdp.rights < 0 || (rdp.rights & 1) == 0) {
        refuse(tr("You have no permission to open remote desktop, Please contact your administrator."));
        return;
    }
    if (!isConfigValue(rdp.host) || !isConfigValue(rdp.token)) {
        refuse(tr("Can not get rdp server info"));
        return;
    }
    QJsonObject content = msg.ContentObject();
    const QString pwd = content.value(QStringLiteral("pwd")).toString();
    const QString id = content.value(QStringLiteral("id")).toString();
    // Only a fresh request of the peer of the shown one-to-one chat opens a connection.
    const bool single = m_sessInfo.type == 0 || m_sessInfo.type == 10;
    const qint64 peer = ClientUtils::GetPeerGidFromSessId(m_sessionId, m_myGid);
    if (content.contains(QStringLiteral("invalid")) || !single || msg.sessionId != m_sessionId || peer == 0 ||
        msg.sender != peer || !isTunnelName(id) || !isConfigValue(pwd)) {
        ZLOG_WARNING << "remote desktop request refused, session:" << msg.sessionId << " sender:" << msg.sender;
        refuse(tr("This remote desktop request is not valid."));
        return;
    }
    // Later launches keep using the first address and token, even if SetFrpServerAuthInfo has
    // stored others since.
    if (!g_relayFixed) {
        g_relayFixed = true;
        g_relayToken = rdp.token;
        g_relayAddress = QStringLiteral("%1:%2").arg(rdp.host).arg(rdp.tcpPort);
    }
    const QString relayPath = getProcessPath(QString::fromLatin1(kRelayProgram));
    const QString viewerPath = getProcessPath(QString::fromLatin1(kViewerProgram));
    if (!QFileInfo::exists(relayPath) || !QFileInfo::exists(viewerPath)) {
        refuse(tr("Remote desktop modules missing"));
        return;
    }
    // Replacing the object also removes the previous launch's directory and the files in it.
    rdp.secrets = std::make_unique<QTemporaryDir>();
    const QString relayConfig = rdp.secrets->filePath(QStringLiteral("relay.ini"));
    const QString viewerSecret = rdp.secrets->filePath(QStringLiteral("viewer.pwd"));
    // Splits at the last colon, so a host that contains colons stays whole: "a:b:70" gives "a:b"
    // and "70".
    const QString serverHost = g_relayAddress.section(QLatin1Char(':'), 0, -2);
    const QString serverPort = g_relayAddress.section(QLatin1Char(':'), -1);
    // All values go in through one arg call, which replaces in a single pass. With chained calls,
    // a "%5" inside the token would be taken for a placeholder.
    const QByteArray ini = QStringLiteral("[common]\nserver_addr = %1\nserver_port = %2\ntoken = %3\ntls_enable = true\n\n"
                                          "[%4_visitor]\ntype = stcp\nrole = visitor\nserver_name = %4\nsk = %5\n"
                                          "use_encryption = true\nuse_compression = true\nbind_addr = 127.0.0.1\n"
                                          "bind_port = %6\n")
                               .arg(serverHost, serverPort, g_relayToken, id, pwd, QString::fromLatin1(kLocalPort))
                               .toUtf8();
    if (!rdp.secrets->isValid() || !writeSecretFile(relayConfig, ini) || !writeSecretFile(viewerSecret, pwd.toUtf8())) {
        refuse(tr("Remote desktop modules missing"));
        return;
    }

    // Marked only after the files are written, so a failed write does not use up the request. The
    // check above looks for the key itself, so a marked message cannot start a second connection.
    content.insert(QStringLiteral("invalid"), true);
    CMsgInfo used = msg;
    used.content = QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact));
    if (m_delegate) {
        emit m_delegate->onUpdateRdpMsgState(used);
    }

    const QString relayName = QFileInfo(relayPath).fileName();
    // An earlier relay would still hold the local port that the new one has to bind.
    killHelpers(this, rdp, relayName);
    const QStringList relayArgs{QStringLiteral("-c"), relayConfig};
    ZLOG_DEBUG << " arguments: " << relayArgs.join(QLatin1Char(' '));
    auto* relay = new QProcess(this);
    connect(relay, &QProcess::started, this, [] { ZLOG_INFO << "visitor frpc started"; });
    connect(relay, &QProcess::errorOccurred, this, [relay](QProcess::ProcessError error) {
        ZLOG_DEBUG << "visitor" << " frpc error " << relay->errorString() << " code " << enumName(error);
    });
    const std::weak_ptr<RdpLaunchState> weak = m_rdp;
    connect(relay, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [weak](int, QProcess::ExitStatus status) {
                ZLOG_DEBUG << "visitor" << " frpc exit: code " << enumName(status);
                if (const auto state = weak.lock()) {
                    state->viewerRunning = false;
                }
            });
    relay->start(relayPath, relayArgs, QIODevice::ReadWrite);

    const QStringList viewerArgs{QStringLiteral("-host=127.0.0.1:%1").arg(QString::fromLatin1(kLocalPort)),
                                 QStringLiteral("-passwordfile=%1").arg(viewerSecret)};
    auto* viewer = new QProcess(this);
    connect(viewer, &QProcess::started, this, [] { ZLOG_INFO << "vncviewer started"; });
    connect(viewer, &QProcess::errorOccurred, this, [viewer](QProcess::ProcessError error) {
        ZLOG_DEBUG << " vncviewer error " << viewer->errorString() << " code " << enumName(error);
    });
    connect(viewer, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this, weak, relayName](int, QProcess::ExitStatus status) {
                ZLOG_DEBUG << " vncviewer exit: code " << enumName(status);
                // Once the viewer ends, the relay has no further use and is stopped, new requests
                // are accepted again, and dropping the directory object deletes the secret files.
                if (const auto state = weak.lock()) {
                    killHelpers(this, *state, relayName);
                    state->viewerRunning = false;
                    state->secrets.reset();
                }
            });
    // With the viewer as context object, the delayed start is dropped if the viewer is destroyed
    // first.
    QTimer::singleShot(kViewerDelayMs, viewer, [viewer, viewerPath, viewerArgs] {
        viewer->start(viewerPath, viewerArgs, QIODevice::ReadWrite);
    });
    // Set at once and not when the viewer reports its start, so a second request during the delay
    // is refused.
    rdp.viewerRunning = true;
}
