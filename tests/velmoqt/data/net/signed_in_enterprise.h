#pragma once

// The fake enterprise server in full (the HTTPS side with its in-memory enterprise, the packet
// side for sign-in) and the core library's facade signed in as alice on a main loop of its own
// thread; the services reach it through an installed service context. One per process: the
// facade is process-wide. Made and used from the test thread.
//
// A second account needs a second process: it joins the servers the first one started (Address)
// and signs in there, its facade's events printed on standard output as JSON lines.

#include "net_test_env.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace zr_gen {
class ApiCallback;
}

namespace velmo::net_test {

// Set before sign-in: wraps the facade's event callback, for a program that needs the events'
// data (presence, pushes) and not only their names.
using CallbackWrapper =
    std::function<std::shared_ptr<zr_gen::ApiCallback>(std::shared_ptr<zr_gen::ApiCallback> counting)>;
void SetCallbackWrapper(CallbackWrapper wrapper);

class SignedInEnterprise final {
public:
    // Starts both servers, signs in and installs the context; false with a reason on failure.
    bool Start(std::string& why);
    // Starts both servers only, for a client that signs in by itself: its discovery and packet
    // server addresses are set to these servers, and CaBundle trusts them.
    bool StartServers(std::string& why);
    [[nodiscard]] std::string CaBundle() const { return m_caBundle; }
    // A CA file that trusts neither server (an unrelated CA): a client given it refuses them.
    [[nodiscard]] std::string UntrustedCaBundle() const;
    // Signs in to the servers of another process's Address instead, as the given user. Its storage
    // lies inside the first process's, which removes both as it stops.
    bool Join(const QStringList& address, const std::string& account, const std::string& password, qint64 gid,
              std::string& why);
    // After the server ended the sign-in (a kick-out): alice signs in again on the same facade.
    bool SignInAgain(std::string& why);
    // Ends the facade's main loop, stops the servers and removes the storage; the process should
    // then end without tearing the facade down.
    void Stop();

    // The HTTPS side's control paths (README): a JSON reply object.
    QJsonObject Control(const std::string& path, const std::string& body = {}) const;
    // Requests recorded since the last /control/reset, of one path.
    QJsonArray Requests(const QString& path) const;
    // The packet server's control commands (README); "ok" false when it failed.
    QJsonObject Packets(const QJsonObject& command);
    [[nodiscard]] int PacketControlPort() const;
    // The packet server's QR-code channel (wss), for a client that opens it.
    [[nodiscard]] int QrPort() const;
    // What Join needs to reach these servers.
    [[nodiscard]] QStringList Address() const;
    [[nodiscard]] std::string Url(const std::string& path) const;
    // The same server's pages on its "other_port" (the enterprise's host, another origin); empty in
    // a process that joined.
    [[nodiscard]] std::string OtherPortUrl(const std::string& path) const;
    [[nodiscard]] QString StorageDir() const { return m_storage->path(); }
    [[nodiscard]] std::shared_ptr<TestServiceContext> Context() const { return m_context; }

    // Events of the facade, by callback name ("OnNewMessage"), since sign-in.
    [[nodiscard]] int EventCount(const std::string& event) const;
    bool WaitEvent(const std::string& event, int count, std::chrono::seconds timeout) const;
    // One JSON line on standard output, never inside an event's line (joined side).
    void Print(const QJsonObject& line) const;

private:
    void _pointClientAtServers() const;
    bool _signIn(const std::string& account, const std::string& password, qint64 gid, bool printEvents,
                 std::string& why);

    struct Parts;
    std::shared_ptr<Parts> m_parts;
    std::unique_ptr<QTemporaryDir> m_storage = std::make_unique<QTemporaryDir>();
    std::shared_ptr<TestServiceContext> m_context;
    int m_httpsPort = 0;
    int m_packetPort = 0;
    std::string m_caBundle;
};

// The body of an e2e program's main, after its QCoreApplication: runs its tests against one
// signed-in enterprise (*server is null when the start failed, *startFailure then says why) and
// ends the process without tearing down the process-wide facade, whose threads may still wait on
// the network.
[[noreturn]] void RunTestsSignedIn(int* argc, char** argv, SignedInEnterprise** server, std::string* startFailure);

} // namespace velmo::net_test
