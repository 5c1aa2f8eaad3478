/*
 * Lets a test drive the code above the sign-in and QR-code logic without any network.
 * FakeLogicFactory creates the fakes and keeps a shared pointer to each, which is how a test
 * reaches the one in use. Operations called on a fake become text in its CallLog, while the event
 * set handed to Bind lands in a public member that the test raises by hand. Shutdown logs itself
 * and then empties that set, so events belong between Bind and Shutdown.
 */
#pragma once

#include "model/auth_logic_port.h"
#include "model/base_protocol_handler.h"
#include "model/logic_factory.h"
#include "model/proto_writer.h"
#include "model/qr_logic_port.h"

#include "kvex_pack_comm.pb.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zrtest {

// Keeps the packets written through it. Any thread.
class PacketSink final : public zr::ProtoWriter {
public:
    // Reports success for every packet. The pointer is stored, not a copy of the packet, so a
    // later change to the packet shows up in Commands().
    bool WriteProtocol(std::shared_ptr<pb::KVEXPacket> packet) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_packets.push_back(std::move(packet));
        return true;
    }
    // Reads cmd() of the stored packets in the order they were written. The packets must not be
    // null, because each one is dereferenced here.
    [[nodiscard]] std::vector<int32_t> Commands() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<int32_t> commands;
        for (const auto& packet : m_packets) {
            commands.push_back(packet->cmd());
        }
        return commands;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<pb::KVEXPacket>> m_packets;
};

// The operations the facade called on a fake, in order. Any thread.
class CallLog {
public:
    void Add(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
    }
    // Returns a copy made under the lock, so the caller can walk through it while other threads go
    // on adding.
    [[nodiscard]] std::vector<std::string> Calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

// A sign-in logic that records what the facade asks of it and raises the events a test wants.
// Test thread; a test may raise a copy of its events on another thread.
class FakeAuthLogic final : public zr::AuthLogicPort, public CallLog {
public:
    void Bind(zr::AuthLogicEvents bound) override { events = std::move(bound); }
    void Shutdown() override
    {
        Add("Shutdown");
        // Replacing the set also releases whatever the bound events held on to.
        events = {};
    }
    std::shared_ptr<zr::ProtoWriter> Writer() override { return writer; }
    std::shared_ptr<zr::BaseProtocolHandler> Handler() override { return handler; }

    void LoginWithUserName() override { Add("LoginWithUserName"); }
    void LoginWithMobile() override { Add("LoginWithMobile"); }
    void LoginWithEmail() override { Add("LoginWithEmail"); }
    void LoginWithMobileAndAccount() override { Add("LoginWithMobileAndAccount"); }
    void LoginWithQrCode() override { Add("LoginWithQrCode"); }
    void ReverseLogin() override { Add("ReverseLogin"); }
    int32_t GetConnectState() override { return state; }
    // Follows from state alone: a test signs the fake in by storing 3, since the login operations
    // only log their name.
    bool IsAuthed() override { return state == 3; }
    void Disconnect() override { Add("Disconnect"); }
    void Logout() override { Add("Logout"); }
    void Relogin() override { Add("Relogin"); }
    void ResumeNetwork() override { Add("ResumeNetwork"); }
    void SwitchAccount() override { Add("SwitchAccount"); }
    // The packet follows the name after one blank, so sending "abc" is kept as "SendProtocolData
    // abc".
    void SendProtocolData(const std::string& packet) override { Add("SendProtocolData " + packet); }

    zr::AuthLogicEvents events;
    // Atomic, so a test can change it while another thread asks for the connect state.
    std::atomic<int32_t> state{0};
    // One sink for the whole life of the fake; Shutdown leaves its packets readable.
    const std::shared_ptr<PacketSink> writer = std::make_shared<PacketSink>();
    const std::shared_ptr<zr::BaseProtocolHandler> handler = std::make_shared<zr::BaseProtocolHandler>();
};

// The QR-code channel's counterpart of FakeAuthLogic. Test thread.
class FakeQrLogic final : public zr::QrLogicPort, public CallLog {
public:
    void Bind(zr::QrLogicEvents bound) override { events = std::move(bound); }
    void Shutdown() override
    {
        Add("Shutdown");
        events = {};
    }
    std::shared_ptr<zr::BaseProtocolHandler> Handler() override { return handler; }
    void Connect() override { Add("Connect"); }

    zr::QrLogicEvents events;
    const std::shared_ptr<zr::BaseProtocolHandler> handler = std::make_shared<zr::BaseProtocolHandler>();
};

// Makes fakes and keeps every one it made, oldest first. Test thread only.
class FakeLogicFactory final : public zr::LogicFactory {
public:
    std::shared_ptr<zr::AuthLogicPort> CreateAuthLogic(const std::shared_ptr<zr::DnsMgr>&,
                                                       const std::shared_ptr<zr::AccountMgr>&) override
    {
        // The two managers passed in are ignored. The factory's own pointer keeps the fake and its
        // log alive after the caller has dropped it.
        auths.push_back(std::make_shared<FakeAuthLogic>());
        return auths.back();
    }
    std::shared_ptr<zr::QrLogicPort> CreateQrLogic(const std::shared_ptr<zr::DnsMgr>&,
                                                   const std::shared_ptr<zr::AccountMgr>&) override
    {
        qrs.push_back(std::make_shared<FakeQrLogic>());
        return qrs.back();
    }

    std::vector<std::shared_ptr<FakeAuthLogic>> auths;
    std::vector<std::shared_ptr<FakeQrLogic>> qrs;
};

} // namespace zrtest
