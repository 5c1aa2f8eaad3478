/*
 * Formats callbacks as single lines of text and stores them for a test to read back. An override
 * builds its line with Line, using States or Servers to flatten a list into one argument, and
 * hands it to _Record. That function appends it under the mutex and then tells onEvent, outside
 * the mutex. The formats are what tests compare against, so changing a separator or the order of
 * arguments here changes what they must expect.
 */
#include "recording_callback.h"

#include "model/dns_mgr.h"

#include <sstream>

namespace zrtest {

namespace {

// The fold writes a blank before each argument, even an empty one, so Line("OnStatisReportReq",
// std::string()) ends in a blank. Arguments are not quoted: a blank inside a message looks the
// same as a separator.
template <class... Args>
std::string Line(const char* name, const Args&... args)
{
    std::ostringstream out;
    out << name;
    ((out << ' ' << args), ...);
    return out.str();
}

// Joins the entries as gid:state, for example "55:1,56:0". An empty list gives an empty string, so
// the recorded line then ends right after the blank behind the name.
std::string States(const std::vector<zr_gen::UserState>& states)
{
    std::ostringstream out;
    for (const auto& state : states) {
        // tellp() is 0 until something has been written, which keeps the comma away from the first
        // entry.
        out << (out.tellp() > 0 ? "," : "") << state.gid << ':' << state.state;
    }
    return out.str();
}

std::string Servers(const std::vector<zr::QrServerInfo>& servers)
{
    std::ostringstream out;
    for (const auto& server : servers) {
        out << (out.tellp() > 0 ? "," : "") << server.buin << '@' << server.addr << ':' << server.port;
    }
    return out.str();
}

} // namespace

std::vector<std::string> RecordingCallback::Lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

// Filters the copy that the other Lines() returns. That call takes the mutex itself, and locking
// it here as well would deadlock, since std::mutex is not recursive.
std::vector<std::string> RecordingCallback::Lines(const std::string& name) const
{
    std::vector<std::string> lines;
    for (const auto& line : Lines()) {
        // A prefix test, not a comparison of whole names: "OnLogin" finds OnLoginFailed as well as
        // OnLoginSucc, "OnLoginFailed 310" narrows the search by argument, and an empty name
        // matches every line.
        if (line.compare(0, name.size(), name) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

void RecordingCallback::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
}

void RecordingCallback::_Record(std::string line)
{
    {
        // The inner scope ends the lock before onEvent runs, so a handler may call Lines() or
        // Clear() on this object without deadlock.
        std::lock_guard<std::mutex> lock(m_mutex);
        // Stored as a copy, because the same line is still needed for onEvent below.
        m_lines.push_back(line);
    }
    // Read without the lock, so onEvent has to be set before callbacks can arrive on another
    // thread.
    if (onEvent) {
        onEvent(line);
    }
}

void RecordingCallback::OnLoginFailed(int32_t code, const std::string& message, const std::string& relateData)
{
    _Record(Line("OnLoginFailed", code, message, relateData));
}

void RecordingCallback::OnLoginSucc(int64_t gid)
{
    _Record(Line("OnLoginSucc", gid));
}

void RecordingCallback::OnLogout(int32_t result)
{
    _Record(Line("OnLogout", result));
}

void RecordingCallback::OnConnectStateChanged()
{
    // With no arguments the line is the bare name, without a trailing blank. The new state is not
    // part of the call, so the line cannot show it.
    _Record(Line("OnConnectStateChanged"));
}

void RecordingCallback::OnKickOutEvent(int64_t gid, int32_t reason, const std::string& message)
{
    _Record(Line("OnKickOutEvent", gid, reason, message));
}

void RecordingCallback::OnUserStateChanged(const std::vector<zr_gen::UserState>& states)
{
    _Record(Line("OnUserStateChanged", States(states)));
}

void RecordingCallback::OnRcaStateChanged(const std::vector<zr_gen::UserState>& states)
{
    _Record(Line("OnRcaStateChanged", States(states)));
}

void RecordingCallback::OnNewMessage(const std::shared_ptr<zr_gen::PushMsgInfo>& info)
{
    // The cast settles how msgId is printed, as a signed 64-bit number. info is dereferenced
    // unchecked and must not be null.
    _Record(Line("OnNewMessage", info->sessionId, static_cast<int64_t>(info->msgId)));
}

void RecordingCallback::OnSessionChanged(const std::shared_ptr<zr_gen::PushSessionInfo>& info)
{
    _Record(Line("OnSessionChanged", info->sessionId, info->sessionVer));
}

void RecordingCallback::OnTransmit(const std::shared_ptr<zr_gen::TransmitInfo>& info)
{
    // The content is copied byte for byte into a string, so zero bytes and line breaks in it end
    // up in the recorded line too.
    _Record(Line("OnTransmit", info->dataType, std::string(info->content.begin(), info->content.end())));
}

void RecordingCallback::OnNoticeSvrPush(const std::shared_ptr<zr_gen::NoticeInfo>& info)
{
    _Record(Line("OnNoticeSvrPush", info->dataType, std::string(info->content.begin(), info->content.end())));
}

void RecordingCallback::OnMsgHasRead(const std::shared_ptr<zr_gen::MsgReadInfo>& info)
{
    _Record(Line("OnMsgHasRead", info->sessionId, static_cast<int64_t>(info->msgId)));
}

void RecordingCallback::OnReloginStart()
{
    _Record(Line("OnReloginStart"));
}

void RecordingCallback::OnServerTime(uint32_t serverTime)
{
    _Record(Line("OnServerTime", serverTime));
}

void RecordingCallback::OnP2PProtocol(const std::string& packet)
{
    // Only the length is kept: a packet of 12 bytes gives "OnP2PProtocol 12".
    _Record(Line("OnP2PProtocol", packet.size()));
}

void RecordingCallback::OnRemoteAccessProtocol(const std::string& packet)
{
    _Record(Line("OnRemoteAccessProtocol", packet.size()));
}

void RecordingCallback::OnCustomStatisReq(const std::string& data)
{
    _Record(Line("OnCustomStatisReq", data));
}

void RecordingCallback::OnQrConnected()
{
    _Record(Line("OnQrConnected"));
}

void RecordingCallback::OnQrConnectFailed(int32_t code, const std::string& message)
{
    _Record(Line("OnQrConnectFailed", code, message));
}

void RecordingCallback::OnQrDisConnected()
{
    _Record(Line("OnQrDisConnected"));
}

void RecordingCallback::OnQrScan(int32_t buin, int64_t gid, const std::string& name, int32_t gender)
{
    _Record(Line("OnQrScan", buin, gid, name, gender));
}

void RecordingCallback::OnQrConfirm(int32_t action)
{
    _Record(Line("OnQrConfirm", action));
}

void RecordingCallback::OnLoginServerAddress(const std::string& host, int32_t port)
{
    _Record(Line("OnLoginServerAddress", host, port));
}

void RecordingCallback::OnFetchEnterpriseInfoFailed(int32_t code, const std::string& message)
{
    _Record(Line("OnFetchEnterpriseInfoFailed", code, message));
}

void RecordingCallback::OnFetchEnterpriseInfoSucc(const std::vector<zr::MobileEntAccount>& accounts)
{
    // Entries take the form buin/gid/account, joined with commas, for example
    // "10001/55/alice,10001/56/bob".
    std::ostringstream out;
    for (const auto& account : accounts) {
        out << (out.tellp() > 0 ? "," : "") << account.buin << '/' << account.gid << '/' << account.account;
    }
    _Record(Line("OnFetchEnterpriseInfoSucc", out.str()));
}

void RecordingCallback::OnSendSmsCodeFail(int32_t code, const std::string& message)
{
    _Record(Line("OnSendSmsCodeFail", code, message));
}

void RecordingCallback::OnSendSmsCodeSucc(int32_t buin, int32_t ttlSeconds)
{
    _Record(Line("OnSendSmsCodeSucc", buin, ttlSeconds));
}

void RecordingCallback::OnSendLoginCodeFail(int32_t code, const std::string& message)
{
    _Record(Line("OnSendLoginCodeFail", code, message));
}

void RecordingCallback::OnSendLoginCodeSucc(int32_t buin, int32_t ttlSeconds)
{
    _Record(Line("OnSendLoginCodeSucc", buin, ttlSeconds));
}

void RecordingCallback::OnVerifySmsCodeFail(int32_t code, const std::string& message)
{
    _Record(Line("OnVerifySmsCodeFail", code, message));
}

void RecordingCallback::OnVerifySmsCodeSucc()
{
    _Record(Line("OnVerifySmsCodeSucc"));
}

void RecordingCallback::OnQueryQrCodeServerInfoFailed(int32_t code, const std::string& message,
                                                      const std::vector<zr::QrServerInfo>& servers)
{
    // The server list comes last, so with no servers the line ends in a blank after the message.
    _Record(Line("OnQueryQrCodeServerInfoFailed", code, message, Servers(servers)));
}

void RecordingCallback::OnQueryQrCodeServerInfoSucc(const std::vector<zr::QrServerInfo>& servers)
{
    _Record(Line("OnQueryQrCodeServerInfoSucc", Servers(servers)));
}

void RecordingCallback::OnStatisReportReq(const std::string& data)
{
    _Record(Line("OnStatisReportReq", data));
}

} // namespace zrtest
