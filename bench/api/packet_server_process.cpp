/*
 * Runs the Python packet server as a child process and talks to it over a loopback control socket,
 * one JSON object per line each way. Start has to succeed before Call can work: it reads the ports
 * from the child's standard output and then connects the control socket. Stop also runs from the
 * destructor; once the process has ended, a further call only removes the certificate folder.
 */
#include "packet_server_process.h"

#include <QDeadlineTimer>
#include <QJsonDocument>

#include <cstdio>

PacketServerProcess::~PacketServerProcess()
{
    Stop();
}

bool PacketServerProcess::Start()
{
    m_process.setProgram(QStringLiteral("/usr/bin/python3"));
    m_process.setArguments({QStringLiteral("-u"), QStringLiteral(VELMO_SOURCE_DIR "/tests/fakeserver/packet_server.py"),
                            QStringLiteral("--certs"), m_certs.path()});
    m_process.start();
    QDeadlineTimer deadline(30000);
    // The loop also ends when the child exits, so a failed launch does not use up the 30 seconds.
    while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
        if (!m_process.canReadLine()) {
            m_process.waitForReadyRead(200);
            continue;
        }
        const QJsonObject ready = QJsonDocument::fromJson(m_process.readLine()).object();
        // A line that is not a JSON object parses to an empty one, so other output is skipped
        // here.
        if (!ready.value("ready").toBool()) {
            continue;
        }
        const QJsonObject ports = ready.value("ports").toObject();
        m_packetPort = static_cast<uint16_t>(ports.value("packet").toInt());
        m_control.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(ports.value("control").toInt()));
        return m_control.waitForConnected(10000);
    }
    std::fprintf(stderr, "packet server did not start: %s\n", m_process.readAllStandardError().constData());
    return false;
}

void PacketServerProcess::Stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_control.close();
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // The program leaves through _Exit, which runs no destructor.
    m_certs.remove();
}

QJsonObject PacketServerProcess::Call(const QJsonObject& request, int timeoutMs)
{
    // Compact JSON holds no raw line break, so the one added here ends the command.
    m_control.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    m_control.waitForBytesWritten(timeoutMs);
    QDeadlineTimer deadline(timeoutMs);
    while (!m_control.canReadLine()) {
        if (deadline.hasExpired() || m_control.state() != QAbstractSocket::ConnectedState) {
            return {{"ok", false}, {"error", "no reply"}};
        }
        // Waits in slices of 1 to 1000 ms, so a lost connection or a passed deadline is noticed
        // within about a second: 60000 ms left waits 1000, 300 left waits 300.
        m_control.waitForReadyRead(int(qBound<qint64>(1, deadline.remainingTime(), 1000)));
    }
    return QJsonDocument::fromJson(m_control.readLine()).object();
}

std::string PacketServerProcess::CaFile() const
{
    return m_certs.filePath(QStringLiteral("ca.crt")).toStdString();
}
