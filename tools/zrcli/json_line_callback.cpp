/*
 * Turns the library's callbacks into JSON lines on stdout and passes the event names to an
 * observer. A callback gives _Event its name and a closure that builds the line; _Event prints the
 * line if printing is on and then calls the observer. Print is also the way out for command
 * replies, and its mutex keeps lines from different threads apart. The callbacks change no state
 * of this object, so they need no lock of their own.
 */
#include "json_line_callback.h"

#include "json_line.h"

#include "core/crypto_util.h"
#include "model/dns_mgr.h"

#include <cstdio>

namespace zrcli {

namespace {

// Plain fields go to the line as they are; byte contents as Base64.
std::string Base64(const std::vector<uint8_t>& bytes)
{
    return zr::Base64Encode(reinterpret_cast<const char*>(bytes.data()), static_cast<int32_t>(bytes.size()));
}

// The object is built directly in the caller's place, which is why this works although JsonLine
// cannot be copied or moved. Storing it in a named local first would not compile.
JsonLine Event(const char* name)
{
    return JsonLine("event", name);
}

// Called by AddArray between the start and end of an array element, so it only adds members;
// calling Text here would close the object too early.
void WriteStates(JsonLine& line, const zr_gen::UserState& state)
{
    line.Add("gid", state.gid).Add("state", state.state);
}

void WriteServer(JsonLine& line, const zr::QrServerInfo& server)
{
    line.Add("buin", server.buin).Add("name", server.name).Add("addr", server.addr).Add("port", server.port);
}

} // namespace

// The print flag silences event lines only: Print does not look at it, so command replies still
// appear. An empty observer is allowed.
JsonLineCallback::JsonLineCallback(Observer observer, bool print) : m_observer(std::move(observer)), m_print(print) {}

void JsonLineCallback::Print(const std::string& line)
{
    // Held over the text, the line break and the flush, so a reply from a task thread cannot land
    // in the middle of an event line.
    std::lock_guard<std::mutex> lock(m_mutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    // Output to a pipe is usually buffered in blocks; without the flush a program reading it would
    // get the lines late.
    std::fflush(stdout);
}

void JsonLineCallback::_Event(const std::string& event, const std::function<std::string()>& line)
{
    // The line is built only when it is printed, so with printing off the conversions, such as
    // Base64, cost nothing.
    if (m_print) {
        Print(line());
    }
    if (m_observer) {
        // Comes after the print, so the event's line precedes any output it leads to. Print's
        // mutex is free again by now, so the observer may itself call Print.
        m_observer(event);
    }
}

void JsonLineCallback::OnLoginFailed(int32_t code, const std::string& message, const std::string& relateData)
{
    // The closure can capture the arguments by reference because _Event runs it before returning;
    // it must not be kept for later. The name appears twice, once for the observer and once for
    // the line, and both have to match for a wait to name what the output shows.
    _Event("OnLoginFailed", [&] {
        return Event("OnLoginFailed").Add("code", code).Add("message", message).Add("relateData", relateData).Text();
    });
}

void JsonLineCallback::OnLoginSucc(int64_t gid)
{
    _Event("OnLoginSucc", [&] { return Event("OnLoginSucc").Add("gid", gid).Text(); });
}

void JsonLineCallback::OnLogout(int32_t result)
{
    _Event("OnLogout", [&] { return Event("OnLogout").Add("result", result).Text(); });
}

void JsonLineCallback::OnConnectStateChanged()
{
    // The line carries no state; the "state" command reads the current one.
    _Event("OnConnectStateChanged", [&] { return Event("OnConnectStateChanged").Text(); });
}

void JsonLineCallback::OnKickOutEvent(int64_t gid, int32_t reason, const std::string& message)
{
    _Event("OnKickOutEvent", [&] {
        return Event("OnKickOutEvent").Add("gid", gid).Add("reason", reason).Add("message", message).Text();
    });
}

void JsonLineCallback::OnUserStateChanged(const std::vector<zr_gen::UserState>& states)
{
    // Two users give "states":[{"gid":1,"state":0},{"gid":2,"state":1}], and an empty list gives
    // "states":[], so the key is present either way.
    _Event("OnUserStateChanged",
           [&] { return Event("OnUserStateChanged").AddArray("states", states, WriteStates).Text(); });
}

void JsonLineCallback::OnRcaStateChanged(const std::vector<zr_gen::UserState>& states)
{
    // Same layout as OnUserStateChanged; only the event name tells the two apart.
    _Event("OnRcaStateChanged",
           [&] { return Event("OnRcaStateChanged").AddArray("states", states, WriteStates).Text(); });
}

void JsonLineCallback::OnNewMessage(const std::shared_ptr<zr_gen::PushMsgInfo>& info)
{
    // The info pointer is read only inside the closure, so it must not be null when printing is
    // on.
    _Event("OnNewMessage", [&] {
        return Event("OnNewMessage")
            .Add("sessionId", info->sessionId)
            .Add("sessionVer", info->sessionVer)
            .Add("msgId", static_cast<int64_t>(info->msgId))
            .Text();
    });
}

void JsonLineCallback::OnSessionChanged(const std::shared_ptr<zr_gen::PushSessionInfo>& info)
{
    _Event("OnSessionChanged", [&] {
        return Event("OnSessionChanged").Add("sessionId", info->sessionId).Add("sessionVer", info->sessionVer).Text();
    });
}

void JsonLineCallback::OnTransmit(const std::shared_ptr<zr_gen::TransmitInfo>& info)
{
    _Event("OnTransmit", [&] {
        // The content is raw bytes, which need not be valid text for a JSON string, so it is
        // encoded; a reader has to decode it.
        return Event("OnTransmit").Add("dataType", info->dataType).Add("content", Base64(info->content)).Text();
    });
}

void JsonLineCallback::OnNoticeSvrPush(const std::shared_ptr<zr_gen::NoticeInfo>& info)
{
    _Event("OnNoticeSvrPush", [&] {
        return Event("OnNoticeSvrPush").Add("dataType", info->dataType).Add("content", Base64(info->content)).Text();
    });
}

void JsonLineCallback::OnMsgHasRead(const std::shared_ptr<zr_gen::MsgReadInfo>& info)
{
    _Event("OnMsgHasRead", [&] {
        return Event("OnMsgHasRead")
            .Add("sessionId", info->sessionId)
            .Add("msgId", static_cast<int64_t>(info->msgId))
            .Add("readTime", info->readTime)
            .Text();
    });
}

void JsonLineCallback::OnReloginStart()
{
    _Event("OnReloginStart", [&] { return Event("OnReloginStart").Text(); });
}

void JsonLineCallback::OnServerTime(uint32_t serverTime)
{
    // Goes through the uint32_t overload, which widens to 64 bits: 4000000000 is written as such
    // and does not turn negative.
    _Event("OnServerTime", [&] { return Event("OnServerTime").Add("serverTime", serverTime).Text(); });
}

void JsonLineCallback::OnP2PProtocol(const std::string& packet)
{
    _Event("OnP2PProtocol", [&] {
        return Event("OnP2PProtocol")
            .Add("packet", zr::Base64Encode(packet.data(), static_cast<int32_t>(packet.size())))
            .Text();
    });
}

void JsonLineCallback::OnRemoteAccessProtocol(const std::string& packet)
{
    _Event("OnRemoteAccessProtocol", [&] {
        return Event("OnRemoteAccessProtocol")
            .Add("packet", zr::Base64Encode(packet.data(), static_cast<int32_t>(packet.size())))
            .Text();
    });
}

void JsonLineCallback::OnCustomStatisReq(const std::string& data)
{
    // Unlike the packets above, the data is written as plain text, with only JSON escaping.
    _Event("OnCustomStatisReq", [&] { return Event("OnCustomStatisReq").Add("data", data).Text(); });
}

void JsonLineCallback::OnQrConnected()
{
    _Event("OnQrConnected", [&] { return Event("OnQrConnected").Text(); });
}

void JsonLineCallback::OnQrConnectFailed(int32_t code, const std::string& message)
{
    _Event("OnQrConnectFailed",
           [&] { return Event("OnQrConnectFailed").Add("code", code).Add("message", message).Text(); });
}

void JsonLineCallback::OnQrDisConnected()
{
    _Event("OnQrDisConnected", [&] { return Event("OnQrDisConnected").Text(); });
}

void JsonLineCallback::OnQrScan(int32_t buin, int64_t gid, const std::string& name, int32_t gender)
{
    _Event("OnQrScan", [&] {
        return Event("OnQrScan").Add("buin", buin).Add("gid", gid).Add("name", name).Add("gender", gender).Text();
    });
}

void JsonLineCallback::OnQrConfirm(int32_t action)
{
    // The action is passed on as a bare number, without interpretation.
    _Event("OnQrConfirm", [&] { return Event("OnQrConfirm").Add("action", action).Text(); });
}

void JsonLineCallback::OnLoginServerAddress(const std::string& host, int32_t port)
{
    _Event("OnLoginServerAddress",
           [&] { return Event("OnLoginServerAddress").Add("host", host).Add("port", port).Text(); });
}

void JsonLineCallback::OnFetchEnterpriseInfoFailed(int32_t code, const std::string& message)
{
    _Event("OnFetchEnterpriseInfoFailed",
           [&] { return Event("OnFetchEnterpriseInfoFailed").Add("code", code).Add("message", message).Text(); });
}

void JsonLineCallback::OnFetchEnterpriseInfoSucc(const std::vector<zr::MobileEntAccount>& accounts)
{
    _Event("OnFetchEnterpriseInfoSucc", [&] {
        // One object per account inside "accounts"; no entry is filtered or merged, so the array
        // has as many elements as the list, in the same order.
        return Event("OnFetchEnterpriseInfoSucc")
            .AddArray("accounts", accounts,
                      [](JsonLine& line, const zr::MobileEntAccount& account) {
                          line.Add("buin", account.buin)
                              .Add("entName", account.entName)
                              .Add("gid", account.gid)
                              .Add("account", account.account)
                              .Add("username", account.username);
                      })
            .Text();
    });
}

void JsonLineCallback::OnSendSmsCodeFail(int32_t code, const std::string& message)
{
    // Failure and success are separate events. A wait that names only the success is not ended by
    // this one and runs until its timeout.
    _Event("OnSendSmsCodeFail",
           [&] { return Event("OnSendSmsCodeFail").Add("code", code).Add("message", message).Text(); });
}

void JsonLineCallback::OnSendSmsCodeSucc(int32_t buin, int32_t ttlSeconds)
{
    // The lifetime in seconds is written under the shorter key "ttl", the same key as for login
    // codes.
    _Event("OnSendSmsCodeSucc",
           [&] { return Event("OnSendSmsCodeSucc").Add("buin", buin).Add("ttl", ttlSeconds).Text(); });
}

void JsonLineCallback::OnSendLoginCodeFail(int32_t code, const std::string& message)
{
    _Event("OnSendLoginCodeFail",
           [&] { return Event("OnSendLoginCodeFail").Add("code", code).Add("message", message).Text(); });
}

void JsonLineCallback::OnSendLoginCodeSucc(int32_t buin, int32_t ttlSeconds)
{
    _Event("OnSendLoginCodeSucc",
           [&] { return Event("OnSendLoginCodeSucc").Add("buin", buin).Add("ttl", ttlSeconds).Text(); });
}

void JsonLineCallback::OnVerifySmsCodeFail(int32_t code, const std::string& message)
{
    _Event("OnVerifySmsCodeFail",
           [&] { return Event("OnVerifySmsCodeFail").Add("code", code).Add("message", message).Text(); });
}

void JsonLineCallback::OnVerifySmsCodeSucc()
{
    _Event("OnVerifySmsCodeSucc", [&] { return Event("OnVerifySmsCodeSucc").Text(); });
}

void JsonLineCallback::OnQueryQrCodeServerInfoFailed(int32_t code, const std::string& message,
                                                     const std::vector<zr::QrServerInfo>& servers)
{
    // A failure can still bring servers, so the list is written beside the code and message; it is
    // [] when there are none.
    _Event("OnQueryQrCodeServerInfoFailed", [&] {
        return Event("OnQueryQrCodeServerInfoFailed")
            .Add("code", code)
            .Add("message", message)
            .AddArray("servers", servers, WriteServer)
            .Text();
    });
}

void JsonLineCallback::OnQueryQrCodeServerInfoSucc(const std::vector<zr::QrServerInfo>& servers)
{
    // The "servers" array has the same layout as in the failed case, so a reader can treat both
    // alike.
    _Event("OnQueryQrCodeServerInfoSucc",
           [&] { return Event("OnQueryQrCodeServerInfoSucc").AddArray("servers", servers, WriteServer).Text(); });
}

void JsonLineCallback::OnStatisReportReq(const std::string& data)
{
    _Event("OnStatisReportReq", [&] { return Event("OnStatisReportReq").Add("data", data).Text(); });
}

} // namespace zrcli
