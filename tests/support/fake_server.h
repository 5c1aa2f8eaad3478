#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace velmo::test {

// Runs one script of tests/fakeserver/ as a child process for the length of a test.
// The script announces itself with one JSON line on standard output, for example
//   {"ready": true, "ports": {"packet": 40123, "control": 40124}, "ca": "/tmp/.../ca.crt"}
// and is killed when this object goes away. Main thread.
class FakeServer final {
public:
    FakeServer();
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    // Starts tests/fakeserver/<script> with args plus "--certs <folder>"; waits for the ready line.
    [[nodiscard]] bool Start(const QString& script, const QStringList& args = {}, int timeoutMs = 20000);
    void Stop();

    [[nodiscard]] quint16 Port(const QString& name) const;
    [[nodiscard]] QString CaFile() const;            // the test CA that signed the server certificate
    [[nodiscard]] QString OtherCaFile() const;       // an unrelated CA, for "certificate refused"
    [[nodiscard]] const QJsonObject& ReadyInfo() const { return m_ready; }
    [[nodiscard]] QString StandardError() const;     // what the server wrote so far, for failure messages

private:
    QTemporaryDir m_certDir;
    QProcess m_process;
    QJsonObject m_ready;
};

} // namespace velmo::test
