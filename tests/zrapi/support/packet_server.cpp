/*
 * Runs the packet server script through FakeServer and steers it over a TCP control connection
 * that carries one JSON object per line in each direction. Start has to succeed before Call or
 * Must can get an answer. Calls block the caller and are strictly one request, then one reply.
 */
#include "packet_server.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zrtest {

bool PacketServer::Start()
{
    if (!m_server.Start(QStringLiteral("packet_server.py"))) {
        ADD_FAILURE() << "packet server did not start: " << m_server.StandardError().toStdString();
        return false;
    }
    m_control.connectToHost(QStringLiteral("127.0.0.1"), m_server.Port(QStringLiteral("control")));
    if (!m_control.waitForConnected(10000)) {
        ADD_FAILURE() << "no control connection: " << m_control.errorString().toStdString();
        return false;
    }
    return true;
}

void PacketServer::Stop()
{
    m_control.abort();
    m_server.Stop();
}

uint16_t PacketServer::PacketPort() const
{
    return m_server.Port(QStringLiteral("packet"));
}

uint16_t PacketServer::QrPort() const
{
    return m_server.Port(QStringLiteral("qr"));
}

uint16_t PacketServer::ControlPort() const
{
    return m_server.Port(QStringLiteral("control"));
}

std::string PacketServer::CaFile() const
{
    return m_server.CaFile().toStdString();
}

std::string PacketServer::OtherCaFile() const
{
    return m_server.OtherCaFile().toStdString();
}

QJsonObject PacketServer::Call(const QJsonObject& request, int timeoutMs)
{
    // Compact JSON contains no line break, so the added newline marks the end of the request.
    m_control.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    m_control.waitForBytesWritten(timeoutMs);
    QDeadlineTimer deadline(timeoutMs);
    // Part of a line does not count, so a reply split over several reads is awaited until its
    // newline arrives.
    while (!m_control.canReadLine()) {
        if (deadline.hasExpired() || m_control.state() != QAbstractSocket::ConnectedState) {
            return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("no reply")}};
        }
        // Each wait lasts 1 to 1000 ms, so the deadline and the connection state are checked again
        // at least about once a second.
        m_control.waitForReadyRead(int(qBound<qint64>(1, deadline.remainingTime(), 1000)));
    }
    return QJsonDocument::fromJson(m_control.readLine()).object();
}

QJsonObject PacketServer::Must(const QJsonObject& request, int timeoutMs)
{
    const QJsonObject reply = Call(request, timeoutMs);
    // An unparsable reply becomes an empty object, whose missing "ok" reads as false and so fails
    // here too.
    if (!reply.value(QStringLiteral("ok")).toBool()) {
        ADD_FAILURE() << "control command " << QJsonDocument(request).toJson(QJsonDocument::Compact).toStdString()
                      << " failed: " << reply.value(QStringLiteral("error")).toString().toStdString()
                      << "\nserver stderr:\n" << m_server.StandardError().toStdString();
    }
    return reply;
}

} // namespace zrtest
