/*
 * Wraps the logic objects that own a connection in adapters, so that callers work with the port
 * interfaces and not with the concrete classes. The factory creates a logic object together with
 * its adapter; the caller then binds its event functions, which Bind moves into the logic object's
 * callback members by way of Drop. The other calls go straight through to the logic object, so the
 * adapters add no state of their own.
 */
#include "model/logic_factory.h"

#include "model/auth_logic.h"
#include "model/auth_logic_port.h"
#include "model/qr_logic.h"
#include "model/qr_logic_port.h"

namespace zr {

namespace {

// An event of the logic object handed to the bound function without its source; nothing when
// the function is empty.
template <class... Args>
auto Drop(std::function<void(Args...)> function)
{
    // The unnamed auto* accepts a source of any type, so one template serves both logic classes.
    // The arguments are passed on as lvalues, so a function that takes one by value gets its own
    // copy.
    return [function = std::move(function)](auto*, auto&&... args) {
        if (function) {
            function(args...);
        }
    };
}

class AuthLogicAdapter final : public AuthLogicPort {
public:
    explicit AuthLogicAdapter(std::shared_ptr<AuthLogic> logic) : m_logic(std::move(logic)) {}

    void Bind(AuthLogicEvents events) override
    {
        // A function left empty in events is bound as well, and the check in Drop turns its event
        // into a no-op. Bind before starting a login, or the bound functions miss the events
        // raised until then.
        m_logic->m_onConnectStateChanged = Drop(std::move(events.onConnectStateChanged));
        m_logic->m_onLoginResult = Drop(std::move(events.onLoginResult));
        m_logic->m_onLogoutResult = Drop(std::move(events.onLogoutResult));
        m_logic->m_onKickOut = Drop(std::move(events.onKickOut));
        m_logic->m_onProtocol = Drop(std::move(events.onProtocol));
        m_logic->m_onReloginStart = Drop(std::move(events.onReloginStart));
        m_logic->m_onServerAddress = Drop(std::move(events.onServerAddress));
        m_logic->m_onServerTime = Drop(std::move(events.onServerTime));
        m_logic->m_onP2PProtocol = Drop(std::move(events.onP2PProtocol));
        m_logic->m_onRemoteAccessProtocol = Drop(std::move(events.onRemoteAccessProtocol));
        m_logic->m_onCustomStatis = Drop(std::move(events.onCustomStatis));
    }
    void Shutdown() override { m_logic->Shutdown(); }
    // Writer and Handler both return the logic object itself with shared ownership, so whoever
    // holds either result keeps it alive after the adapter is gone.
    std::shared_ptr<ProtoWriter> Writer() override { return m_logic; }
    std::shared_ptr<BaseProtocolHandler> Handler() override { return m_logic; }

    void LoginWithUserName() override { m_logic->LoginWithUserName(); }
    void LoginWithMobile() override { m_logic->LoginWithMobile(); }
    void LoginWithEmail() override { m_logic->LoginWithEmail(); }
    void LoginWithMobileAndAccount() override { m_logic->LoginWithMobileAndAccount(); }
    void LoginWithQrCode() override { m_logic->LoginWithQrCode(); }
    void ReverseLogin() override { m_logic->ReverseLogin(); }

    int32_t GetConnectState() override { return m_logic->GetConnectState(); }
    bool IsAuthed() override { return m_logic->IsAuthed(); }
    void Disconnect() override { m_logic->Disconnect(); }
    void Logout() override { m_logic->Logout(); }
    void Relogin() override { m_logic->Relogin(); }
    void ResumeNetwork() override { m_logic->ResumeNetwork(); }
    void SwitchAccount() override { m_logic->SwitchAccount(); }
    void SendProtocolData(const std::string& packet) override { m_logic->SendProtocolData(packet); }

private:
    // Set once by the constructor and used without a null check, so the adapter must be given an
    // existing object.
    const std::shared_ptr<AuthLogic> m_logic;
};

// The QR-code channel handles its own packets and offers none to the facade's dispatcher.
class QrLogicAdapter final : public QrLogicPort {
public:
    explicit QrLogicAdapter(std::shared_ptr<QrLogic> logic) : m_logic(std::move(logic)) {}

    void Bind(QrLogicEvents events) override
    {
        m_logic->m_onConnected = Drop(std::move(events.onConnected));
        m_logic->m_onConnectFailed = Drop(std::move(events.onConnectFailed));
        m_logic->m_onDisConnected = Drop(std::move(events.onDisConnected));
        m_logic->m_onScan = Drop(std::move(events.onScan));
        m_logic->m_onConfirm = Drop(std::move(events.onConfirm));
    }
    void Shutdown() override { m_logic->Shutdown(); }
    // Callers have to test the result before using it.
    std::shared_ptr<BaseProtocolHandler> Handler() override { return nullptr; }
    void Connect() override { m_logic->Connect(); }

private:
    const std::shared_ptr<QrLogic> m_logic;
};

class DefaultLogicFactory final : public LogicFactory {
public:
    std::shared_ptr<AuthLogicPort> CreateAuthLogic(const std::shared_ptr<DnsMgr>& dnsMgr,
                                                   const std::shared_ptr<AccountMgr>& accountMgr) override
    {
        // Each call makes a new logic object, so two generations never share one, though they may
        // share the managers passed in.
        return std::make_shared<AuthLogicAdapter>(std::make_shared<AuthLogic>(dnsMgr, accountMgr));
    }
    std::shared_ptr<QrLogicPort> CreateQrLogic(const std::shared_ptr<DnsMgr>& dnsMgr,
                                               const std::shared_ptr<AccountMgr>& accountMgr) override
    {
        return std::make_shared<QrLogicAdapter>(std::make_shared<QrLogic>(dnsMgr, accountMgr));
    }
};

} // namespace

std::shared_ptr<LogicFactory> LogicFactory::Default()
{
    // Created on the first call, which the language makes thread-safe for a local static. The
    // factory has no state, so one instance can serve all callers.
    static const auto factory = std::make_shared<DefaultLogicFactory>();
    return factory;
}

} // namespace zr
