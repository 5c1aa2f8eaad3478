/*
 * Drives zrcli as a child process and turns its standard output into a list of JSON objects. Next
 * searches that list from m_cursor onwards and reads more output until something matches; lines it
 * skipped on the way to a match are not offered again, though Events and Transcript still include
 * them. Output is read only inside Next and Quit, so Events knows nothing newer than the last of
 * those calls.
 */
#include "zrcli_process.h"

#include "test_support.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>

namespace zrtest {

ZrcliProcess::~ZrcliProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool ZrcliProcess::Start(const QStringList& args)
{
    m_process.setProgram(QDir(velmo::test::BinaryDir()).filePath(QStringLiteral("tools/zrcli/zrcli")));
    m_process.setArguments(args);
    m_process.start();
    return m_process.waitForStarted(10000);
}

void ZrcliProcess::Send(const std::string& command)
{
    m_process.write(QByteArray::fromStdString(command) + '\n');
    m_process.waitForBytesWritten(5000);
}

// A piece without a line break stays in m_partial until the rest arrives. A line that is not a
// JSON object is kept as an empty one.
void ZrcliProcess::_Read()
{
    m_partial += m_process.readAllStandardOutput();
    int end = 0;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        const QByteArray line = m_partial.left(end);
        m_partial.remove(0, end + 1);
        m_lines.push_back(QJsonDocument::fromJson(line).object());
    }
}

QJsonObject ZrcliProcess::Next(const std::function<bool(const QJsonObject&)>& match, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        _Read();
        for (std::size_t i = m_cursor; i < m_lines.size(); ++i) {
            if (match(m_lines[i])) {
                m_cursor = i + 1;
                return m_lines[i];
            }
        }
        // Tested after the scan, so output that came just before the exit is still searched.
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) {
            return {};
        }
        // Waits in slices of 1 to 500 ms, so the deadline and the process state are looked at
        // again.
        m_process.waitForReadyRead(int(qBound<qint64>(1, deadline.remainingTime(), 500)));
    }
}

QJsonObject ZrcliProcess::NextEvent(const QString& event, int timeoutMs)
{
    return Next([&event](const QJsonObject& line) { return line.value("event").toString() == event; }, timeoutMs);
}

QJsonObject ZrcliProcess::NextResult(const QString& command, int timeoutMs)
{
    return Next([&command](const QJsonObject& line) { return line.value("command").toString() == command; },
                timeoutMs);
}

std::vector<QJsonObject> ZrcliProcess::Events(const QString& event) const
{
    std::vector<QJsonObject> events;
    for (const auto& line : m_lines) {
        if (line.value("event").toString() == event) {
            events.push_back(line);
        }
    }
    return events;
}

int ZrcliProcess::Quit(int timeoutMs)
{
    Send("quit");
    if (!m_process.waitForFinished(timeoutMs)) {
        return -1;
    }
    _Read();
    // -1 stands for a crash as well as for a timeout above.
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

std::string ZrcliProcess::Transcript() const
{
    std::string text;
    for (const auto& line : m_lines) {
        text += QJsonDocument(line).toJson(QJsonDocument::Compact).toStdString() + "\n";
    }
    return text + "stderr: " + const_cast<QProcess&>(m_process).readAllStandardError().toStdString();
}

} // namespace zrtest
