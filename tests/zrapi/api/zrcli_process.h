#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

namespace zrtest {

// tools/zrcli as a child process: commands go to its standard input, and every JSON line it
// prints is kept in order. Main thread.
class ZrcliProcess final {
public:
    ~ZrcliProcess();

    [[nodiscard]] bool Start(const QStringList& args);
    void Send(const std::string& command);
    // The next line after the last one returned that matches, waiting up to timeoutMs; an empty
    // object when none came.
    QJsonObject Next(const std::function<bool(const QJsonObject&)>& match, int timeoutMs = 20000);
    // Next with the event of that name.
    QJsonObject NextEvent(const QString& event, int timeoutMs = 20000);
    // Next with the result of that command.
    QJsonObject NextResult(const QString& command, int timeoutMs = 20000);
    // Every line so far with the event of that name.
    [[nodiscard]] std::vector<QJsonObject> Events(const QString& event) const;
    // Sends "quit" and waits for the exit; its exit code, or -1.
    int Quit(int timeoutMs = 20000);
    // Everything printed so far, for failure messages.
    [[nodiscard]] std::string Transcript() const;

private:
    void _Read();

    QProcess m_process;
    QByteArray m_partial;
    std::vector<QJsonObject> m_lines;
    std::size_t m_cursor = 0;
};

} // namespace zrtest
