#pragma once

#include "core/guarded_callback.h"
#include "model/base_protocol_handler.h"
#include "model/dns_svr_info.h"
#include "model/logic_environment.h"
#include "model/protobuf_socket.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zr {

class AccountMgr;
class DnsMgr;

// The QR-code login channel while one code is on show: a WebSocket to "/v3/api/zrqrcode/ws" on
// the discovered "zrqrcode" server, carrying the same packets as the login socket. It announces
// the code (the current account's QrCodeUuid), reports when the channel is open, who scanned the
// code and whether the phone user allowed the login; the phone's answer (account and login key)
// goes into the current account, from which the login logic builds the QR-code login.
// Scan and confirm messages are taken only for the code on show. The channel's packets are
// handled by this object's own handlers and never offered to anyone else, and it takes no packet
// of the login socket: it is no BaseProtocolHandler for an owner's dispatcher.
// Main loop: Connect, Disconnect and Shutdown are called there, the WebSocket reports its
// connection there, and arriving packets are moved there before they are handled. Callbacks are
// called on the main loop and may be bound and emptied from any thread. Owned by a shared
// pointer; every posted closure holds one.
class QrLogic final : public ProtobufSocketDelegate, public std::enable_shared_from_this<QrLogic> {
public:
    static constexpr int32_t kServerQueryFailed = 100;
    static constexpr int32_t kConnectFailed = 101;
    static constexpr int64_t kQrServerTtlSec = 86400;

    QrLogic(std::shared_ptr<DnsMgr> dnsMgr, std::shared_ptr<AccountMgr> accountMgr, LogicEnvironment environment = {});
    ~QrLogic() override;

    QrLogic(const QrLogic&) = delete;
    QrLogic& operator=(const QrLogic&) = delete;

    // Finds the server and opens the channel; the outcome arrives through the callbacks.
    void Connect();
    // Closes the channel for good: later events of its socket are dropped.
    void Disconnect();
    // Disconnect, then empty the callbacks.
    void Shutdown();

    void OnConnected(ProtobufSocket* socket) override;
    void OnConnectionFailure(ProtobufSocket* socket) override;
    void OnDisconnected(ProtobufSocket* socket) override;
    void OnPacket(ProtobufSocket* socket, const std::shared_ptr<pb::KVEXPacket>& packet) override;

    GuardedCallback<void(QrLogic*)> m_onConnected;
    // code (kServerQueryFailed, kConnectFailed), message.
    GuardedCallback<void(QrLogic*, int32_t, const std::string&)> m_onConnectFailed;
    GuardedCallback<void(QrLogic*)> m_onDisConnected;
    // buin, gid, name, gender; absent fields as 0 or empty.
    GuardedCallback<void(QrLogic*, int32_t, int64_t, const std::string&, int32_t)> m_onScan;
    // action: 0 the phone user refused, 1 allowed.
    GuardedCallback<void(QrLogic*, int32_t)> m_onConfirm;

private:
    using DnsCallback = std::function<void(bool ok, const std::vector<DnsSvrInfoPtr>& servers)>;
    using PacketHandler = bool (QrLogic::*)(const std::shared_ptr<pb::KVEXPacket>&);

    void _Register(int32_t commandId, PacketHandler handler);
    [[nodiscard]] bool _IsLive(ProtobufSocket* socket) const;
    void _AsyncDnsQuery(DnsCallback callback);
    void _DoConnect(const std::string& host, int32_t port);
    void _SendQrCodeReadyReq();
    // Handles a packet of the current channel on the main loop.
    void _Dispatch(const std::shared_ptr<ProtobufSocket>& socket, const std::shared_ptr<pb::KVEXPacket>& packet);
    // True when uuid names the code on show.
    [[nodiscard]] bool _IsCodeOnShow(const std::string& uuid, const char* what) const;
    bool _HandleQrCodeReadyRsq(const std::shared_ptr<pb::KVEXPacket>& packet);
    bool _HandleQrCodeScanReq(const std::shared_ptr<pb::KVEXPacket>& packet);
    bool _HandleQrCodeConfirmReq(const std::shared_ptr<pb::KVEXPacket>& packet);

    const std::shared_ptr<DnsMgr> m_dnsMgr;
    const std::shared_ptr<AccountMgr> m_accountMgr;
    const LogicEnvironment m_environment;
    BaseProtocolHandler m_handlers;
    std::atomic<bool> m_closed{false};
    std::shared_ptr<ProtobufSocket> m_socket;
};

} // namespace zr
