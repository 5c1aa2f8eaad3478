#pragma once

#include <QCoreApplication>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace velmo::test {

// Runs one script of tests/fakeserver/ as a child process for the length of a test.
// The script announces itself with one JSON line on standard output, for example
//   {"ready": true, "ports": {"packet": 40123, "control": 40124}, "ca": "/tmp/.../ca.crt"}
// and is killed when this object goes away, or by the kernel when the test process ends without
// cleaning up (an abort, a crash, a kill). Main thread: the kernel ties the server's life to the
// thread that started it.
class FakeServer final {
public:
    FakeServer();
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    // Starts tests/fakeserver/<script> with args plus "--certs <folder> --remove-certs"; waits for
    // the ready line.
    [[nodiscard]] bool Start(const QString& script, const QStringList& args = {}, int timeoutMs = 20000);
    // Ends the server and removes its certificate folder.
    void Stop();

    [[nodiscard]] quint16 Port(const QString& name) const;
    [[nodiscard]] QString CaFile() const;            // the test CA that signed the server certificate
    [[nodiscard]] QString OtherCaFile() const;       // an unrelated CA, for "certificate refused"
    [[nodiscard]] const QJsonObject& ReadyInfo() const { return m_ready; }
    [[nodiscard]] QString StandardError() const;     // what the server wrote so far, for failure messages
    [[nodiscard]] qint64 ProcessId() const { return m_process.processId(); }

private:
    // A child that gets SIGTERM when the thread that started it ends.
    class ChildProcess final : public QProcess {
    protected:
        void setupChildProcess() override;

    private:
        const qint64 m_parent = QCoreApplication::applicationPid();
    };

    // Made by Start: an object that never starts a server (a process that only joins another's)
    // leaves no folder.
    std::unique_ptr<QTemporaryDir> m_certDir;
    ChildProcess m_process;
    QJsonObject m_ready;
};

} // namespace velmo::test
