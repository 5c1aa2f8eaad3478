#pragma once

#include "core/guarded_callback.h"
#include "model/base_protocol_handler.h"
#include "model/dns_svr_info.h"
#include "model/logic_environment.h"
#include "model/proto_writer.h"
#include "model/protobuf_socket.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zr {

class AccountInfoImpl;
class AccountMgr;
class DnsMgr;

// zr::AuthLogic's connection states.
enum ConnectState : int32_t {
    ConnectStateDisconnected = 0,
    // A login or relogin started: server query or connect under way.
    ConnectStateConnecting = 1,
    // Connected, and the login request was sent.
    ConnectStateConnected = 2,
    ConnectStateLoggedIn = 3,
};

// Login result codes of m_onLoginResult besides 0 (success) and 300 + the server's refusal.
enum LoginResultCode : int32_t {
    kLoginSucc = 0,
    kLoginReloginUnauthed = 1,
    kLoginServerQueryFailed = 100,
    kLoginConnectFailed = 101,
    kLoginConnectionLost = 102,
    kLoginMissingData = 103,
    // The server (discovery or the packet server) showed a certificate the CA file does not trust.
    kLoginUntrustedCertificate = 105,
    kLoginRefusedBase = 300,
};

// The signed-in packet connection: finds the front server through discovery, connects over TLS,
// signs in with the account manager's current account (every login kind, and relogin with the
// stored key), keeps the connection alive with heartbeats, recovers a lost connection, logs out,
// obeys kick-outs, and hands every packet of the connection to m_onProtocol (the owner's
// dispatcher; without one the object handles its own packets). The push, presence and
// statistics logic send through its ProtoWriter side.
// Main loop: the owner calls it there, the TLS socket reports there and every timer and server
// query result comes back there, so its state needs no lock. WriteProtocol may come from any
// thread. Callbacks are called on the main loop and may be bound and emptied from any thread.
// Owned by a shared pointer; every posted closure holds one.
class AuthLogic final : public ProtobufSocketDelegate,
                        public ProtoWriter,
                        public std::enable_shared_from_this<AuthLogic>,
                        public BaseProtocolHandler {
public:
    static constexpr int32_t kHelloIntervalMs = 180000;
    static constexpr uint32_t kMaxHelloIntervalMs = 600000;
    static constexpr uint32_t kMinHelloIntervalMs = 5000;
    static constexpr int32_t kHelloAnswerWaitMs = 5000;
    static constexpr int64_t kMaxNetWaitSec = 300;
    static constexpr int32_t kReloginDelayMs = 3000;
    // Failures before the first successful login; the next one reports kLoginServerQueryFailed.
    static constexpr int32_t kMaxReloginRetries = 2;
    static constexpr int64_t kStuckLoginMs = 60000;
    static constexpr int32_t kLogoutRetries = 3;
    static constexpr int32_t kLogoutRetryDelayMs = 5000;
    static constexpr int64_t kFrontServerTtlSec = 86400;

    AuthLogic(std::shared_ptr<DnsMgr> dnsMgr, std::shared_ptr<AccountMgr> accountMgr,
              LogicEnvironment environment = {});
    ~AuthLogic() override;

    AuthLogic(const AuthLogic&) = delete;
    AuthLogic& operator=(const AuthLogic&) = delete;

    // Disconnect, then empty every callback. The owner calls it before it lets the object go.
    void Shutdown();
    void ResetCallbacks();

    // Each signs in with what the owner stored in the current account; the outcome arrives
    // through m_onLoginResult. LoginWithMobileAndAccount also serves the mobile-and-password kind.
    void LoginWithUserName();
    void LoginWithMobile();
    void LoginWithEmail();
    void LoginWithMobileAndAccount();
    void LoginWithQrCode();
    void ReverseLogin();

    [[nodiscard]] int32_t GetConnectState() const { return m_connectState; }
    [[nodiscard]] bool IsAuthed() const { return m_connectState == ConnectStateLoggedIn; }
    // An unchanged state never notifies.
    void SetConnectState(int32_t state, bool notify);
    // Closes the connection and stops every automatic step until the next login or relogin.
    void Disconnect();
    // Sends a serialized packet as it parses; dropped (logged) without a connection.
    void SendProtocolData(const std::string& serializedPacket);
    bool WriteProtocol(std::shared_ptr<pb::KVEXPacket> packet) override;

    // Signs in again with the relogin key; an attempt older than a minute is abandoned first.
    void Relogin();
    // The network is back: a heartbeat now on a live connection, else a relogin.
    void ResumeNetwork();
    // Logs the account out locally at once and, when signed in, on the server (with retries);
    // the server's answer arrives through m_onLogoutResult.
    void Logout();
    // The next start shows the login window instead of signing in by itself.
    void SwitchAccount();

    void OnConnected(ProtobufSocket* socket) override;
    void OnConnectionFailure(ProtobufSocket* socket) override;
    void OnDisconnected(ProtobufSocket* socket) override;
    void OnPacket(ProtobufSocket* socket, const std::shared_ptr<pb::KVEXPacket>& packet) override;

    GuardedCallback<void(AuthLogic*)> m_onConnectStateChanged;
    // code, message, relateData.
    GuardedCallback<void(AuthLogic*, int32_t, const std::string&, const std::string&)> m_onLoginResult;
    // 0 when the server logged the account out, -1 when every try failed.
    GuardedCallback<void(AuthLogic*, int32_t)> m_onLogoutResult;
    // gid, reason (-1 when the server gave none), message.
    GuardedCallback<void(AuthLogic*, int64_t, int32_t, const std::string&)> m_onKickOut;
    GuardedCallback<void(AuthLogic*, const std::shared_ptr<pb::KVEXPacket>&)> m_onProtocol;
    GuardedCallback<void(AuthLogic*)> m_onReloginStart;
    GuardedCallback<void(AuthLogic*, const std::string&, int32_t)> m_onServerAddress;
    GuardedCallback<void(AuthLogic*, uint32_t)> m_onServerTime;
    // The whole packet, serialized.
    GuardedCallback<void(AuthLogic*, const std::string&)> m_onP2PProtocol;
    GuardedCallback<void(AuthLogic*, const std::string&)> m_onRemoteAccessProtocol;
    GuardedCallback<void(AuthLogic*, const std::string&)> m_onCustomStatis;

private:
    using DnsCallback = std::function<void(bool ok, const std::vector<DnsSvrInfoPtr>& servers)>;
    using PacketHandler = bool (AuthLogic::*)(const std::shared_ptr<pb::KVEXPacket>&);
    enum class LoginKind { kUserName, kMobile, kEmail, kMobileAndAccount, kQrCode, kReverse };

    void _Register(int32_t commandId, PacketHandler handler);
    std::shared_ptr<AccountInfoImpl> _Account() const;
    [[nodiscard]] int64_t _NowMs() const;
    [[nodiscard]] int64_t _NowSec() const { return _NowMs() / 1000; }
    std::shared_ptr<ProtobufSocket> _Socket() const;
    void _SetSocket(std::shared_ptr<ProtobufSocket> socket);
    bool _Send(const std::shared_ptr<ProtobufSocket>& socket, std::shared_ptr<pb::KVEXPacket> packet);

    // Sign-in (auth_logic_login.cpp).
    void _BeginLogin(const char* logLine, LoginKind kind);
    [[nodiscard]] bool _HasLoginData(LoginKind kind, AccountInfoImpl& account) const;
    void _StartLogin();
    void _AsyncDnsQuery(DnsCallback callback);
    // The code of a failed server query: said to be the certificate when the query was refused one.
    [[nodiscard]] int32_t _ServerQueryFailure() const;
    void _DoConnect(const std::string& host, int32_t port);
    std::shared_ptr<pb::KVEXPacket> _GenReloginReq();
    std::shared_ptr<pb::KVEXPacket> _GenLoginReq(bool useAesPassword);
    std::shared_ptr<pb::KVEXPacket> _GenQrLoginReq();
    bool _HandleUserLoginRsp(const std::shared_ptr<pb::KVEXPacket>& packet);
    void _OnLoginRefused(int32_t result, const std::shared_ptr<pb::KVEXPacket>& packet);
    void _OnLoginAccepted(const std::shared_ptr<pb::KVEXPacket>& packet);
    bool _HandleP2PProtocol(const std::shared_ptr<pb::KVEXPacket>& packet);
    bool _HandleRemoteAccessProtocol(const std::shared_ptr<pb::KVEXPacket>& packet);
    bool _HandleCustomStatisReq(const std::shared_ptr<pb::KVEXPacket>& packet);
    void _NotifyLoginResult(int32_t code, const std::string& message, const std::string& relateData);

    // Heartbeat, relogin, logout, kick-out (auth_logic_heartbeat.cpp).
    void _SendHelloReq(const std::shared_ptr<ProtobufSocket>& socket);
    void _CheckHelloAnswered(const std::shared_ptr<ProtobufSocket>& socket, int64_t deadlineSec,
                             const std::string& helloId);
    bool _HandleHelloRsp(const std::shared_ptr<pb::KVEXPacket>& packet);
    bool _HandleServerHelloReq(const std::shared_ptr<pb::KVEXPacket>& packet);
    bool _HandleKickOutEvent(const std::shared_ptr<pb::KVEXPacket>& packet);
    void _OnConnectionLost();
    void _AsyncLoginOrNotifyResult(int32_t delayMs, int32_t code, const std::string& message);
    void _InternalRelogin();
    void _DoRelogin();
    void _tryLogout(int32_t retry);

    const std::shared_ptr<DnsMgr> m_dnsMgr;
    const std::shared_ptr<AccountMgr> m_accountMgr;
    const LogicEnvironment m_environment;

    // Guarded: WriteProtocol reads it from any thread. Every other field is the main loop's.
    mutable std::mutex m_socketMutex;
    std::shared_ptr<ProtobufSocket> m_socket;

    // Read by the owner's request guards on any thread.
    std::atomic<int32_t> m_connectState{ConnectStateDisconnected};
    bool m_isCancelled = false;
    bool m_isRelogining = false;
    bool m_hasLoggedIn = false;
    // The last server query or connection failed on a certificate the CA file does not trust.
    bool m_certificateRefused = false;
    int32_t m_reloginRetryCount = 0;
    std::string m_helloId;
    int64_t m_lastHelloSentTime = 0;
    int64_t m_lastHelloRspTime = 0;
    // Milliseconds; 0 when no login or relogin is under way.
    int64_t m_loginStartTime = 0;
};

} // namespace zr
