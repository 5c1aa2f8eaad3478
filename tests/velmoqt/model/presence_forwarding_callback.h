/*
 * Sits between the core library and another callback: the inner callback given at construction
 * gets every event, and a few events also go on to test-held models or are emitted as signals of
 * the model hub singleton. The inner callback is told first, except for a kick-out, where the
 * hub's signal goes first. The two model pointers may be set or cleared while events arrive, so a
 * mutex guards them and an event works on its own copy. The hub needs no such pointer.
 */
#pragma once

// The core library's callback of a signed-in test program, passing the presence events on to a
// presence model, the pushed messages to a session model and the server's transmit and notice
// pushes to the model hub (as the application model will), and every event to the counting
// callback. Any thread.

#include "model_hub.h"
#include "session_model.h"
#include "state_model.h"

#include "model/dns_mgr.h"
#include "zr_gen/api_callback.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace velmo::model_test {

class PresenceForwardingCallback final : public zr_gen::ApiCallback {
public:
    // The inner callback must not be null, since the overrides call it without a check. It is kept
    // for the whole life of this object.
    explicit PresenceForwardingCallback(std::shared_ptr<zr_gen::ApiCallback> inner) : m_inner(std::move(inner)) {}

    // Replaces the model under the lock; null ends the forwarding. An event that has already
    // copied the old pointer still finishes its call on the old model, so returning from here does
    // not mean that model is idle.
    void SetStateModel(std::shared_ptr<CStateModel> model)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stateModel = std::move(model);
    }

    void OnUserStateChanged(const std::vector<zr_gen::UserState>& states) override
    {
        m_inner->OnUserStateChanged(states);
        _forward(states);
    }
    // Both kinds of presence end in the same model method through _forward(), so the model cannot
    // tell from the call which event brought the states; the inner callback still gets them apart.
    void OnRcaStateChanged(const std::vector<zr_gen::UserState>& states) override
    {
        m_inner->OnRcaStateChanged(states);
        _forward(states);
    }

    void OnLoginFailed(int32_t c, const std::string& m, const std::string& r) override { m_inner->OnLoginFailed(c, m, r); }
    void OnLoginSucc(int64_t gid) override { m_inner->OnLoginSucc(gid); }
    void OnLogout(int32_t result) override { m_inner->OnLogout(result); }
    void OnConnectStateChanged() override { m_inner->OnConnectStateChanged(); }
    // The models hear of it first, as the application model tells them: the event's count then
    // says they did.
    void OnKickOutEvent(int64_t g, int32_t r, const std::string& m) override
    {
        // Slots connected directly have run when this returns. Queued ones have only been posted
        // by then, so a receiver in another thread may act after the inner callback has counted
        // the event.
        emit CModelHub::Instance()->onKickedOut();
        m_inner->OnKickOutEvent(g, r, m);
    }
    void SetSessionModel(std::shared_ptr<CSessionModel> model)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sessionModel = std::move(model);
    }
    void OnNewMessage(const std::shared_ptr<zr_gen::PushMsgInfo>& i) override
    {
        m_inner->OnNewMessage(i);
        // The pointer is copied under the lock and used after it is released: the copy keeps the
        // model alive through the call, and a model that led back to SetSessionModel() would not
        // deadlock on this non-recursive mutex.
        std::shared_ptr<CSessionModel> model;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            model = m_sessionModel;
        }
        // A null message still reaches the inner callback above, but not the model, which takes a
        // reference.
        if (model && i) {
            model->OnNewMessage(*i);
        }
    }
    // Session-changed pushes reach the models as in the program only while a test asks for them:
    // most tests count the record fetches they cause.
    void SetForwardSessionChanges(bool on) { m_forwardSessionChanges = on; }
    void OnSessionChanged(const std::shared_ptr<zr_gen::PushSessionInfo>& i) override
    {
        m_inner->OnSessionChanged(i);
        // The inner callback has the event whether or not the flag is on, so counts do not depend
        // on it.
        if (i && m_forwardSessionChanges) {
            emit CModelHub::Instance()->onSessionChanged(*i);
        }
    }
    void OnTransmit(const std::shared_ptr<zr_gen::TransmitInfo>& i) override
    {
        m_inner->OnTransmit(i);
        // The hub's signal takes the object itself, so a null push is passed to the inner callback
        // only.
        if (i) {
            emit CModelHub::Instance()->onTransmit(*i);
        }
    }
    void OnNoticeSvrPush(const std::shared_ptr<zr_gen::NoticeInfo>& i) override
    {
        m_inner->OnNoticeSvrPush(i);
        if (i) {
            emit CModelHub::Instance()->onNoticeSvrPush(*i);
        }
    }
    void OnMsgHasRead(const std::shared_ptr<zr_gen::MsgReadInfo>& i) override { m_inner->OnMsgHasRead(i); }
    void OnReloginStart() override { m_inner->OnReloginStart(); }
    void OnServerTime(uint32_t t) override { m_inner->OnServerTime(t); }
    void OnP2PProtocol(const std::string& p) override { m_inner->OnP2PProtocol(p); }
    void OnRemoteAccessProtocol(const std::string& p) override { m_inner->OnRemoteAccessProtocol(p); }
    void OnCustomStatisReq(const std::string& d) override { m_inner->OnCustomStatisReq(d); }
    void OnQrConnected() override { m_inner->OnQrConnected(); }
    void OnQrConnectFailed(int32_t c, const std::string& m) override { m_inner->OnQrConnectFailed(c, m); }
    void OnQrDisConnected() override { m_inner->OnQrDisConnected(); }
    void OnQrScan(int32_t b, int64_t g, const std::string& n, int32_t s) override { m_inner->OnQrScan(b, g, n, s); }
    void OnQrConfirm(int32_t action) override { m_inner->OnQrConfirm(action); }
    void OnLoginServerAddress(const std::string& h, int32_t p) override { m_inner->OnLoginServerAddress(h, p); }
    void OnFetchEnterpriseInfoFailed(int32_t c, const std::string& m) override
    {
        m_inner->OnFetchEnterpriseInfoFailed(c, m);
    }
    void OnFetchEnterpriseInfoSucc(const std::vector<zr::MobileEntAccount>& a) override
    {
        m_inner->OnFetchEnterpriseInfoSucc(a);
    }
    void OnSendSmsCodeFail(int32_t c, const std::string& m) override { m_inner->OnSendSmsCodeFail(c, m); }
    void OnSendSmsCodeSucc(int32_t b, int32_t t) override { m_inner->OnSendSmsCodeSucc(b, t); }
    void OnSendLoginCodeFail(int32_t c, const std::string& m) override { m_inner->OnSendLoginCodeFail(c, m); }
    void OnSendLoginCodeSucc(int32_t b, int32_t t) override { m_inner->OnSendLoginCodeSucc(b, t); }
    void OnVerifySmsCodeFail(int32_t c, const std::string& m) override { m_inner->OnVerifySmsCodeFail(c, m); }
    void OnVerifySmsCodeSucc() override { m_inner->OnVerifySmsCodeSucc(); }
    void OnQueryQrCodeServerInfoFailed(int32_t c, const std::string& m,
                                       const std::vector<zr::QrServerInfo>& s) override
    {
        m_inner->OnQueryQrCodeServerInfoFailed(c, m, s);
    }
    void OnQueryQrCodeServerInfoSucc(const std::vector<zr::QrServerInfo>& s) override
    {
        m_inner->OnQueryQrCodeServerInfoSucc(s);
    }
    void OnStatisReportReq(const std::string& d) override { m_inner->OnStatisReportReq(d); }

private:
    // Shared end of both presence events. Copies the model pointer under the lock and calls it
    // outside; without a model the states go no further.
    void _forward(const std::vector<zr_gen::UserState>& states)
    {
        std::shared_ptr<CStateModel> model;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            model = m_stateModel;
        }
        if (model) {
            model->OnUserStateChanged(states);
        }
    }

    // Const after construction, so the overrides may read it from several threads without the
    // mutex.
    const std::shared_ptr<zr_gen::ApiCallback> m_inner;
    // Guards m_stateModel and m_sessionModel only, and is not held while a model, the hub or the
    // inner callback runs.
    std::mutex m_mutex;
    std::shared_ptr<CStateModel> m_stateModel;
    std::shared_ptr<CSessionModel> m_sessionModel;
    // Atomic because a test may switch it while another thread delivers an event. Off until a test
    // asks for it.
    std::atomic<bool> m_forwardSessionChanges{false};
};

} // namespace velmo::model_test
