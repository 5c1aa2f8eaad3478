/*
 * Carries a sign-in from the chosen login form to the server's verdict. The public login methods
 * go through _BeginLogin, which checks the account's data, and _StartLogin, which finds a server
 * with _AsyncDnsQuery and opens the socket in _DoConnect; a relogin uses these last two as well.
 * The _Gen methods build the request packets from the account, and _HandleUserLoginRsp copies the
 * answer into the account and then accepts, refuses or repeats the login. Results leave through
 * _NotifyLoginResult, which is silent once m_isCancelled is set, so the order of setting that flag
 * and notifying matters.
 */
#include "model/auth_logic.h"

#include "core/http_request.h"

#include "core/crypto_util.h"
#include "core/log_message.h"
#include "core/platform_holder.h"
#include "core/task.h"
#include "model/account_info_impl.h"
#include "model/account_mgr.h"
#include "model/buin_dns_cache.h"
#include "model/cloud_dns_address.h"
#include "model/dns_mgr.h"
#include "model/dns_resolver.h"
#include "model/json_text.h"
#include "model/make_packet.h"
#include "model/request_ids.h"
#include "model/service_config.h"
#include "zr_gen/api_client.h"
#include "zr_gen/platform_api.h"

#include "kvex_client_login.pb.h"
#include "kvex_pack_comm.pb.h"

#include <rapidjson/document.h>

namespace zr {

namespace {

// The account's login type (as the owner stored it) to the request's login_type.
int32_t RequestLoginType(int32_t accountLoginType)
{
    // A number without a case, such as 0 or 6, is sent as the plain password login.
    switch (accountLoginType) {
    case 2:
        return pb::UserLoginReq::Smscode;
    case 3:
        return pb::UserLoginReq::Reverse_login;
    case 4:
        return pb::UserLoginReq::AccountPasswd_smscode;
    case 5:
        return pb::UserLoginReq::Smscode_passwd;
    case 7:
        // Passed through as a bare number. For this type _GenLoginReq puts the email address into
        // the mobile field.
        return 7;
    default:
        return pb::UserLoginReq::AccountPasswd_base;
    }
}

// Gives null while no platform is set, so callers have to test the client before using it.
std::shared_ptr<zr_gen::ApiClient> PlatformApiClient()
{
    const auto platform = PlatformHolder::GetInstance()->GetPlatform();
    return platform ? platform->GetApiClient() : nullptr;
}

// Without a client only the fixed device_type_desc is filled in, and the other fields stay unset.
void FillClientInfo(pb::ClientInfo* info, zr_gen::ApiClient* client)
{
    if (client) {
        info->set_client_ver(client->GetClientVersion());
        info->set_os_ver(client->GetOsVersion());
        info->set_lcid(client->GetLcid());
        info->set_device_id(client->GetDeviceId());
        info->set_device_type(client->GetDeviceType());
        info->set_device_name(client->GetDeviceName());
        info->set_mac_address(client->GetMacAddress());
        info->set_client_os(client->GetClientOs());
        info->set_client_arch(client->GetClientArch());
    }
    info->set_device_type_desc("qt");
}

std::string DeviceId(zr_gen::ApiClient* client)
{
    return client ? client->GetDeviceId() : std::string();
}

// The password enciphered under a key that the packet id makes unique to this request.
std::string _AesPassword(const std::string& password, const std::string& packetId)
{
    // The key is the MD5 of the configured word followed by the packet id, written as 32 hex
    // characters. The id must therefore be that of the very packet that carries the password; with
    // another id the key would differ.
    const std::string seed = ServiceConfig::LoginPasswordWord() + packetId;
    const std::string key = HexEncode(Md5(seed.data(), seed.size()));
    std::string out;
    if (!AesEncrypt(password, key, out)) {
        ZLOG_ERROR << "password encrypt failed";
    }
    return out;
}

// {"email":..,"mobile":..}: the keys in sorted order, as the server's clients expect them.
std::string BindingData(const pb::UserLoginRsp& rsp)
{
    rapidjson::Document object(rapidjson::kObjectType);
    auto& allocator = object.GetAllocator();
    object.AddMember("email", JsonString(rsp.user_info().email(), allocator), allocator);
    object.AddMember("mobile", JsonString(rsp.user_info().mobile(), allocator), allocator);
    return CompactJson(object);
}

} // namespace

void AuthLogic::LoginWithUserName()
{
    _BeginLogin("login with account", LoginKind::kUserName);
}

void AuthLogic::LoginWithMobile()
{
    _BeginLogin("login with mobile", LoginKind::kMobile);
}

void AuthLogic::LoginWithEmail()
{
    _BeginLogin("login with email", LoginKind::kEmail);
}

void AuthLogic::LoginWithMobileAndAccount()
{
    _BeginLogin("login with mobile and account", LoginKind::kMobileAndAccount);
}

void AuthLogic::LoginWithQrCode()
{
    _BeginLogin("start login with qr code", LoginKind::kQrCode);
}

void AuthLogic::ReverseLogin()
{
    _BeginLogin("login with reverse key", LoginKind::kReverse);
}

// Clears m_isCancelled first, because a refused login or a logout leaves it set and
// _NotifyLoginResult would then swallow the new attempt's result.
void AuthLogic::_BeginLogin(const char* logLine, LoginKind kind)
{
    ZLOG_INFO << logLine;
    m_isCancelled = false;
    if (kind != LoginKind::kQrCode) {
        m_isRelogining = false;
    }
    SetConnectState(ConnectStateConnecting, false);
    if (!_HasLoginData(kind, *_Account())) {
        _NotifyLoginResult(kLoginMissingData, "", "");
        return;
    }
    _StartLogin();
}

// A Buin of 0 passes, only a negative one is refused. The QR-code and reverse forms are not
// checked here; their keys are added to the request only when present.
bool AuthLogic::_HasLoginData(LoginKind kind, AccountInfoImpl& account) const
{
    const auto filled = [](const std::string& value) { return !value.empty(); };
    switch (kind) {
    case LoginKind::kUserName:
        return account.Buin() >= 0 && filled(account.Account()) && filled(account.AesPassword())
               && filled(account.VezPassword());
    case LoginKind::kMobile:
        return account.Buin() >= 0 && filled(account.SmsCode());
    case LoginKind::kEmail:
        return account.Buin() >= 0 && filled(account.Email()) && filled(account.SmsCode());
    case LoginKind::kMobileAndAccount:
        return account.Buin() >= 0 && filled(account.Mobile()) && filled(account.SmsCode())
               && filled(account.Account()) && filled(account.AesPassword()) && filled(account.VezPassword());
    case LoginKind::kQrCode:
    case LoginKind::kReverse:
        return true;
    }
    return true;
}

void AuthLogic::_StartLogin()
{
    auto self = shared_from_this();
    _AsyncDnsQuery([self](bool ok, const std::vector<DnsSvrInfoPtr>& servers) {
        // The query runs in the background, so the login may have been cancelled before its result
        // arrives. Then neither a connection nor a result follows.
        if (self->m_isCancelled) {
            return;
        }
        if (ok && !servers.empty()) {
            // The clock starts only when a server is known, so the time spent on the query does
            // not count towards Relogin's limit for a stuck attempt.
            self->m_loginStartTime = self->_NowMs();
            self->_DoConnect(servers.front()->host, servers.front()->port);
            return;
        }
        ZLOG_INFO << "start login query dns failed, suss:" << ok << " server size:" << servers.size();
        self->SetConnectState(ConnectStateDisconnected, false);
        self->_NotifyLoginResult(self->_ServerQueryFailure(), "", "");
    });
}

// Runs the blocking lookup on a task thread and hands the result back on the main loop, where the
// callback may touch the members. The cache is fetched before the task starts, for the account as
// it is at the time of the call.
void AuthLogic::_AsyncDnsQuery(DnsCallback callback)
{
    const auto account = _Account();
    const int32_t buin = account->Buin();
    ZLOG_INFO << "AuthLogic start to query server info from velmoqt dns server for " << buin;
    std::shared_ptr<DnsCache> cache =
        m_dnsMgr->GetBuinDnsCache(static_cast<uint32_t>(buin), account->Gid(), account->Account());
    PostTask([self = shared_from_this(), cache, callback = std::move(callback), buin] {
        // Every request of the query runs on this task's thread.
        const CertificateRefusalWatch refusals;
        // The refusal watch is created before this first request so that it covers the address
        // switch as well as the server lookup.
        const int32_t switched = SwitchDnsAddressIfNeed();
        if (switched == kDnsSwitchNoHostAnswered) {
            // Seen() is evaluated while the lambda is being built, still on the task's thread and
            // with the watch alive. Inside the lambda it would run on the main loop, after the
            // requests' thread has moved on.
            RunOnMainLoop([self, callback, buin, refused = refusals.Seen()] {
                ZLOG_ERROR << "switch dnsAddr failed, buin:" << buin;
                self->m_certificateRefused = refused;
                callback(false, {});
            });
            return;
        }
        if (switched == kDnsSwitchChanged) {
            // What the cache holds came from the previous address, so it is emptied before the
            // lookup that follows.
            cache->Clear();
        }
        auto result = DnsResolver(cache).GetServerArray("zrmfront");
        RunOnMainLoop([self, callback, result = std::move(result), buin, refused = refusals.Seen()] {
            ZLOG_INFO << "end to query server info from velmoqt dns server " << buin;
            // Set before the callback, which may ask _ServerQueryFailure for the code. A refusal
            // seen on the way to a successful lookup does not count, and success resets the flag.
            self->m_certificateRefused = !result.ok && refused;
            callback(result.ok, result.servers);
        });
    });
}

// Speaks of the latest finished query only, as each one overwrites m_certificateRefused.
int32_t AuthLogic::_ServerQueryFailure() const
{
    return m_certificateRefused ? kLoginUntrustedCertificate : kLoginServerQueryFailed;
}

void AuthLogic::_DoConnect(const std::string& host, int32_t port)
{
    // Closes the old connection before its replacement is set, so that two are not open side by
    // side.
    if (const auto previous = _Socket()) {
        previous->Disconnect();
    }
    const std::string caPath = PlatformCaBundlePath();
    auto socket = std::make_shared<ProtobufSocket>(m_environment.makeTransport(caPath));
    // Made the current socket before connecting, since the heartbeat steps and _HandleUserLoginRsp
    // work on whatever _Socket() returns. This object is handed to Connect as a shared pointer.
    _SetSocket(socket);
    socket->Connect(std::make_shared<SocketConnectInfo>(host, static_cast<uint16_t>(port)), shared_from_this());
}

// Identifies the user by the stored relogin key alone; no password or account name is included.
std::shared_ptr<pb::KVEXPacket> AuthLogic::_GenReloginReq()
{
    const auto account = _Account();
    const auto client = PlatformApiClient();
    auto packet = MakePacket(pb::user_re_login_req.number());
    auto* request = packet->MutableExtension(pb::user_re_login_req);
    request->set_relogin_key(account->ReloginKey());
    request->set_device_id(DeviceId(client.get()));
    if (client) {
        request->set_version(client->GetClientVersion());
    }
    FillClientInfo(request->mutable_client_info(), client.get());
    return packet;
}

// With useAesPassword the password itself goes out enciphered, otherwise its two stored digests
// do. The enciphered form is asked for by the server's THRID_AUTH_TYPE answer. Empty account,
// mobile, password and code values leave their fields unset rather than sending empty strings.
std::shared_ptr<pb::KVEXPacket> AuthLogic::_GenLoginReq(bool useAesPassword)
{
    const auto account = _Account();
    const auto client = PlatformApiClient();
    const int32_t loginType = account->LoginType();
    auto packet = MakePacket(pb::user_login_req.number());
    auto* request = packet->MutableExtension(pb::user_login_req);
    request->set_login_type(RequestLoginType(loginType));
    request->set_buin(account->Buin());
    if (const auto name = account->Account(); !name.empty()) {
        request->set_account(name);
    }
    if (const auto mobile = loginType == 7 ? account->Email() : account->Mobile(); !mobile.empty()) {
        request->set_mobile(mobile);
    }
    if (useAesPassword) {
        if (const auto password = account->Password(); !password.empty()) {
            // MakePacket has already given the packet its id here, and the key is derived from it.
            request->set_aes_pwd(_AesPassword(password, packet->packet_id()));
        }
    } else {
        request->set_vez_md5_pwd(account->VezPassword());
        request->set_std_md5_pwd(account->AesPassword());
    }
    request->set_state(1);
    if (const auto code = account->SmsCode(); !code.empty()) {
        request->set_sms_code(code);
    }
    // The reverse key is sent for login type 3 only, so one left over in the account does not slip
    // into another kind of login.
    if (const auto reverseKey = account->ReverseKey(); loginType == 3 && !reverseKey.empty()) {
        request->set_reverse_key(reverseKey);
    }
    FillClientInfo(request->mutable_client_info(), client.get());
    ZLOG_INFO << "velmoqt prepare to login, deviceId:" << DeviceId(client.get());
    return packet;
}

// Leaves login_type unset; the uuid and the login key from the QR code take the place of a
// password.
std::shared_ptr<pb::KVEXPacket> AuthLogic::_GenQrLoginReq()
{
    const auto account = _Account();
    const auto client = PlatformApiClient();
    auto packet = MakePacket(pb::user_login_req.number());
    auto* request = packet->MutableExtension(pb::user_login_req);
    request->set_buin(account->Buin());
    if (const auto name = account->Account(); !name.empty()) {
        request->set_account(name);
    }
    if (const auto uuid = account->QrCodeUuid(); !uuid.empty()) {
        request->set_uuid(uuid);
    }
    if (const auto key = account->QrLoginKey(); !key.empty()) {
        request->set_qrcode_login_key(key);
    }
    request->set_state(1);
    FillClientInfo(request->mutable_client_info(), client.get());
    // The QR-code form names no network card.
    request->mutable_client_info()->clear_mac_address();
    ZLOG_INFO << "velmoqt prepare to qrcode login, deviceId:" << DeviceId(client.get());
    return packet;
}

bool AuthLogic::_HandleUserLoginRsp(const std::shared_ptr<pb::KVEXPacket>& packet)
{
    const auto account = _Account();
    // The code is dropped on any answer, before the result is known, so a later mobile or email
    // login must be given a new one to pass _HasLoginData.
    account->SetSmsCode("");
    if (!packet->HasExtension(pb::user_login_rsp) || !packet->GetExtension(pb::user_login_rsp).has_result()) {
        // Without a result nothing was accepted: the connection is dropped and the login goes on
        // as after a lost connection.
        ZLOG_ERROR << "login result missing in the server's answer, packet id:" << packet->packet_id();
        if (const auto socket = _Socket()) {
            socket->Disconnect();
        }
        SetConnectState(ConnectStateDisconnected, account->IsAuthed());
        _AsyncLoginOrNotifyResult(kReloginDelayMs, kLoginConnectionLost, "");
        m_accountMgr->SaveAccount();
        return true;
    }
    const auto& rsp = packet->GetExtension(pb::user_login_rsp);
    // These fields are copied whatever the result is, even for a refused login. An absent field
    // keeps the account's stored value. Where both carry a gid, the one in user_info is written
    // last and wins: 5 here and 7 there leaves 7.
    if (rsp.has_gid()) {
        account->SetGid(rsp.gid());
    }
    if (rsp.has_buin()) {
        account->SetBuin(rsp.buin());
    }
    if (rsp.has_user_info()) {
        const auto& info = rsp.user_info();
        if (info.has_gid()) {
            account->SetGid(info.gid());
        }
        if (info.has_account()) {
            account->SetAccount(info.account());
        }
        if (info.has_mobile()) {
            account->SetMobile(info.mobile());
        }
        if (info.has_chs_name()) {
            account->SetChsName(info.chs_name());
        }
        if (info.has_eng_name()) {
            account->SetEngName(info.eng_name());
        }
        if (info.has_phone()) {
            account->SetPhone(info.phone());
        }
        if (info.has_email()) {
            account->SetEmail(info.email());
        }
        if (info.has_gender()) {
            account->SetGender(info.gender());
        }
        if (info.has_org_id()) {
            account->SetOrgId(info.org_id());
        }
    }
    if (rsp.has_server_info()) {
        if (rsp.server_info().has_server_ver()) {
            account->SetServerVer(rsp.server_info().server_ver());
        }
        if (rsp.server_info().has_server_type()) {
            account->SetServerType(rsp.server_info().server_type());
        }
    }

    const int32_t result = rsp.result();
    ZLOG_INFO << "login result:" << result;
    if (result == pb::UserLoginRsp::THRID_AUTH_TYPE) {
        // The server wants the password in the form only it can read: the same login again.
        _Send(_Socket(), _GenLoginReq(true));
    } else if (result == pb::UserLoginRsp::SERVER_BUSY) {
        if (const auto socket = _Socket()) {
            socket->Disconnect();
        }
        // A busy server is not a refusal: an authed account keeps its sign-in data and tries again
        // after the delay, while any other gets the code and the server's message at once.
        _AsyncLoginOrNotifyResult(kReloginDelayMs, kLoginRefusedBase + result, rsp.error_message());
    } else if (result != pb::UserLoginRsp::SUCC) {
        _OnLoginRefused(result, packet);
    } else {
        _OnLoginAccepted(packet);
    }
    // Saved after the branches, so that the flags, keys and tokens they set or clear are stored
    // too.
    m_accountMgr->SaveAccount();
    return true;
}

// The two MOBILEBIND results keep the account's flags and token; other refusals clear them, which
// also stops later relogins because those need an authed account.
void AuthLogic::_OnLoginRefused(int32_t result, const std::shared_ptr<pb::KVEXPacket>& packet)
{
    const auto& rsp = packet->GetExtension(pb::user_login_rsp);
    const auto account = _Account();
    if (result == pb::UserLoginRsp::RELOGIN_KEY_INVALID) {
        ZLOG_ERROR << "local reloginKey refused, length:" << account->ReloginKey().size();
    }
    SetConnectState(ConnectStateDisconnected, false);
    std::string relateData = rsp.has_custom_data() ? rsp.custom_data() : std::string();
    if (result != pb::UserLoginRsp::MOBILEBIND_NOMOBILE && result != pb::UserLoginRsp::MOBILEBIND_UNBIND) {
        account->SetAuthed(false);
        account->SetAutoLogin(false);
        account->SetRememberPassword(false);
        account->SetHttpToken("");
    }
    // For this result the email and mobile replace any custom data from the answer.
    if (result == 22) {
        relateData = BindingData(rsp);
    }
    // Must come before m_isCancelled is set, or the refusal would not be reported. The flag in
    // turn is set before the disconnect, so that _OnConnectionLost does not start a relogin.
    _NotifyLoginResult(kLoginRefusedBase + result, rsp.error_message(), relateData);
    // A refused login is never retried by itself.
    m_isCancelled = true;
    if (const auto socket = _Socket()) {
        socket->Disconnect();
    }
}

void AuthLogic::_OnLoginAccepted(const std::shared_ptr<pb::KVEXPacket>& packet)
{
    const auto& rsp = packet->GetExtension(pb::user_login_rsp);
    const auto account = _Account();
    m_hasLoggedIn = true;
    // A first login is announced by its result alone; a relogin also by the state.
    SetConnectState(ConnectStateLoggedIn, account->IsAuthed());
    // Follows SetConnectState, which needs the earlier value to tell a relogin from a first login,
    // and precedes _SendHelloReq, which sends nothing for an account that is not authed.
    account->SetAuthed(true);
    account->SetReloginKey(rsp.reloginkey());
    account->SetHttpToken(rsp.httptoken());
    account->SetIdentifyToken(rsp.identifytoken());
    // Stops the stuck-attempt clock; otherwise a Relogin much later would take this finished login
    // for a hung one.
    m_loginStartTime = 0;
    _NotifyLoginResult(kLoginSucc, "", "");
    const auto socket = _Socket();
    _SendHelloReq(socket);
    if (socket) {
        m_onServerAddress.Call(this, socket->GetHost(), static_cast<int32_t>(socket->GetPort()));
    }
}

void AuthLogic::_NotifyLoginResult(int32_t code, const std::string& message, const std::string& relateData)
{
    // Cleared even when the result is suppressed, since a flag left set would make later Relogin
    // calls return early.
    m_isRelogining = false;
    if (!m_isCancelled) {
        m_onLoginResult.Call(this, code, message, relateData);
    }
}

} // namespace zr
