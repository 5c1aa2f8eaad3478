#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace pb {
class KVEXPacket;
}

namespace zr {

class BaseProtocolHandler;
class ProtoWriter;

// The events of one sign-in logic object, as the facade binds them for a generation.
struct AuthLogicEvents {
    std::function<void()> onConnectStateChanged;
    std::function<void(int32_t code, const std::string& message, const std::string& relateData)> onLoginResult;
    std::function<void(int32_t result)> onLogoutResult;
    std::function<void(int64_t gid, int32_t reason, const std::string& message)> onKickOut;
    std::function<void(const std::shared_ptr<pb::KVEXPacket>& packet)> onProtocol;
    std::function<void()> onReloginStart;
    std::function<void(const std::string& host, int32_t port)> onServerAddress;
    std::function<void(uint32_t serverTime)> onServerTime;
    std::function<void(const std::string& packet)> onP2PProtocol;
    std::function<void(const std::string& packet)> onRemoteAccessProtocol;
    std::function<void(const std::string& data)> onCustomStatis;
};

// What the facade uses of the sign-in logic (zr::AuthLogic): the login operations, the
// connection, its packet writer and handlers, and its events. Tests put a fake in its place.
// Thread rules as zr::AuthLogic's.
class AuthLogicPort {
public:
    virtual ~AuthLogicPort() = default;

    virtual void Bind(AuthLogicEvents events) = 0;
    // Disconnects and empties the events; the object is of no further use to the facade.
    virtual void Shutdown() = 0;
    // The signed-in connection, for the logic objects of the same generation.
    [[nodiscard]] virtual std::shared_ptr<ProtoWriter> Writer() = 0;
    [[nodiscard]] virtual std::shared_ptr<BaseProtocolHandler> Handler() = 0;

    virtual void LoginWithUserName() = 0;
    virtual void LoginWithMobile() = 0;
    virtual void LoginWithEmail() = 0;
    virtual void LoginWithMobileAndAccount() = 0;
    virtual void LoginWithQrCode() = 0;
    virtual void ReverseLogin() = 0;

    [[nodiscard]] virtual int32_t GetConnectState() = 0;
    [[nodiscard]] virtual bool IsAuthed() = 0;
    virtual void Disconnect() = 0;
    virtual void Logout() = 0;
    virtual void Relogin() = 0;
    virtual void ResumeNetwork() = 0;
    virtual void SwitchAccount() = 0;
    virtual void SendProtocolData(const std::string& packet) = 0;
};

} // namespace zr
