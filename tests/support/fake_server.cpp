#include "fake_server.h"

#include "test_support.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

namespace velmo::test {

void FakeServer::ChildProcess::setupChildProcess()
{
    // Runs in the child between fork and exec: only async-signal-safe calls.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != static_cast<pid_t>(m_parent)) {
        ::_exit(1);  // the parent is already gone
    }
}

FakeServer::FakeServer() = default;

FakeServer::~FakeServer()
{
    Stop();
}

bool FakeServer::Start(const QString& script, const QStringList& args, int timeoutMs)
{
    const QString path = QDir(SourceDir()).filePath(QStringLiteral("tests/fakeserver/") + script);
    // The system interpreter: its python3-protobuf, cryptography and websockets come from Debian,
    // whatever other python3 comes first on PATH.
    m_process.setProgram(QStringLiteral("/usr/bin/python3"));
    if (!m_certDir)
        m_certDir = std::make_unique<QTemporaryDir>();
    m_process.setArguments(QStringList{QStringLiteral("-u"), path} + args
                           + QStringList{QStringLiteral("--certs"), m_certDir->path(), QStringLiteral("--remove-certs")});
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(timeoutMs))
        return false;

    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        while (m_process.canReadLine()) {
            const QJsonDocument doc = QJsonDocument::fromJson(m_process.readLine());
            if (doc.isObject() && doc.object().value(QStringLiteral("ready")).toBool()) {
                m_ready = doc.object();
                return true;
            }
        }
        if (m_process.state() != QProcess::Running)
            return false;
        m_process.waitForReadyRead(int(qBound<qint64>(1, deadline.remainingTime(), 200)));
    }
    return false;
}

void FakeServer::Stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    // The server removes the folder as it stops, also when the kernel ends it with an aborted test
    // process; this covers a server that never started.
    m_certDir.reset();
}

quint16 FakeServer::Port(const QString& name) const
{
    return quint16(m_ready.value(QStringLiteral("ports")).toObject().value(name).toInt());
}

QString FakeServer::CaFile() const
{
    return m_certDir ? QDir(m_certDir->path()).filePath(QStringLiteral("ca.crt")) : QString();
}

QString FakeServer::OtherCaFile() const
{
    return m_certDir ? QDir(m_certDir->path()).filePath(QStringLiteral("other_ca.crt")) : QString();
}

QString FakeServer::StandardError() const
{
    return QString::fromUtf8(const_cast<ChildProcess&>(m_process).readAllStandardError());
}

} // namespace velmo::test
