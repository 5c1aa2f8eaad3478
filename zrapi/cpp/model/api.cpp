/*
 * Runs the client-facing facade: Create sets up logging, platform, network thread and curl, then
 * publishes one shared instance. Requests go to a generation of logic objects (sign-in, QR, user
 * state, push, statistics) that _InitLogics replaces as a whole, while the account and DNS
 * managers live as long as the facade. A sign-in writes its input into the current account first,
 * usually renews the generation, and then calls a sign-in method that takes no arguments. Calls
 * that start, stop or switch a connection are re-run on the main loop when they arrive on another
 * thread. The logic pointers are read through accessors that copy them under m_mutex.
 */
#include "model/api.h"

#include "core/curl_auto_init.h"
#include "core/curl_handle_pool.h"
#include "core/log_message.h"
#include "core/log_queue_holder.h"
#include "core/network_service.h"
#include "core/platform_holder.h"
#include "core/task.h"
#include "model/account_info_impl.h"
#include "model/account_mgr.h"
#include "model/auth_logic_port.h"
#include "model/buin_dns_cache.h"
#include "model/cloud_dns_address.h"
#include "model/dns_mgr.h"
#include "model/logic_factory.h"
#include "model/push_logic.h"
#include "model/qr_logic_port.h"
#include "model/statis_report_logic.h"
#include "model/user_state_logic.h"
#include "core/secret_store.h"
#include "zr_gen/api_callback.h"
#include "zr_gen/api_client.h"
#include "velmo_build_date.h"
#include "zr_gen/platform_api.h"

#include <filesystem>
#include <system_error>

namespace zr {

namespace {

// Guards g_instance alone; the facade's own state has its own mutex.
std::mutex g_instanceMutex;
// A strong reference: a facade published here lives at least until a later Create replaces it.
std::shared_ptr<zr_gen::Api> g_instance;

// Empty when the platform supplies no client object, so the start-up log line can be written
// regardless.
std::string ClientVersion(const std::shared_ptr<zr_gen::PlatformApi>& platform)
{
    const auto client = platform->GetApiClient();
    return client ? client->GetClientVersion() : std::string();
}

// Only reports: Create goes on without the bundle. The error_code overload keeps a failing lookup
// from throwing, and such a path is logged as not found.
void LogMissingCaBundle(const std::string& path)
{
    std::error_code error;
    if (!path.empty() && std::filesystem::exists(path, error)) {
        return;
    }
    // An empty path stays empty in the log; a relative one is made absolute, which shows the
    // working directory it was resolved against.
    const auto absolute = path.empty() ? std::filesystem::path() : std::filesystem::absolute(path, error);
    ZLOG_ERROR << absolute.string() << " not found, You can't connect to ssl!!!!";
}

} // namespace

// Null until the first Create has finished. The caller gets its own reference, so a later Create
// cannot destroy the facade under it.
std::shared_ptr<zr_gen::Api> GetApiInstance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    return g_instance;
}

// Returns null only for a missing platform; a missing CA bundle or a failed curl initialisation is
// logged and the facade is still built.
std::shared_ptr<Api> Api::Create(const std::shared_ptr<zr_gen::PlatformApi>& platform,
                                 const std::shared_ptr<zr_gen::ApiCallback>& callback, Parts parts)
{
    if (!platform) {
        ZLOG_ERROR << "failed to create api: no platform";
        return nullptr;
    }
    // The log queue and platform are registered before the start-up line, so that line and the
    // later ones find both in place.
    LogQueueHolder::GetInstance()->SetLogQueue(platform->GetLogQueue());
    PlatformHolder::GetInstance()->SetPlatform(platform);
    ZLOG_INFO << "----------------------------Velmo Started " << ClientVersion(platform)
              << ", Build Date: " << VELMO_BUILD_DATE << " " << VELMO_BUILD_TIME << " with rpath.";
    NetworkService::Instance()->Start();
    // Makes the main loop's thread known early, so calls from other threads are caught.
    RunOnMainLoop([] {});
    if (!CUrlAutoInit::Create()) {
        ZLOG_ERROR << "failed to init curl library";
    }
    const std::string caBundlePath = platform->GetCaBundlePath();
    const std::string dataDir = platform->GetDataDir();
    LogMissingCaBundle(caBundlePath);
    auto api = Make(caBundlePath, dataDir, callback, std::move(parts));
    // Locked just for publication: while the new facade is being built, GetApiInstance still
    // returns the earlier one, or null.
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    g_instance = api;
    return api;
}

// Does not publish the result; Create does that, so a facade made directly through here leaves
// g_instance as it was.
std::shared_ptr<Api> Api::Make(const std::string& caBundlePath, const std::string& dataDir,
                               const std::shared_ptr<zr_gen::ApiCallback>& callback, Parts parts)
{
    // The forwarders hold the facade weakly, so the first generation is bound once it is shared.
    std::shared_ptr<Api> api(new Api(caBundlePath, dataDir, callback, std::move(parts)));
    api->_InitLogics();
    return api;
}

// Empty parts select the defaults: an account manager over the session's keyring and the default
// logic factory. The logic pointers stay null until _InitLogics runs, which is why Make calls it
// at once.
Api::Api(const std::string& caBundlePath, const std::string& dataDir,
         const std::shared_ptr<zr_gen::ApiCallback>& callback, Parts parts)
    : m_callback(callback),
      m_caBundlePath(caBundlePath),
      m_dataDir(dataDir),
      m_dnsMgr(std::make_shared<DnsMgr>()),
      m_accountMgr(parts.secrets ? std::make_shared<AccountMgr>(parts.secrets) : std::make_shared<AccountMgr>()),
      m_logicFactory(parts.logicFactory ? parts.logicFactory : LogicFactory::Default())
{
}

// Reads the logic pointers without m_mutex: the last shared owner is gone, so no call made through
// a shared pointer can still be running.
Api::~Api()
{
    // Timers and tasks of the logic objects may outlive the facade; detached, they neither report
    // nor acknowledge pushes that nobody received.
    if (m_pushLogic) {
        m_pushLogic->ResetCallbacks();
    }
    if (m_userStateLogic) {
        m_userStateLogic->ResetCallbacks();
    }
    if (m_statisReportLogic) {
        m_statisReportLogic->ResetCallbacks();
    }
    if (m_authLogic) {
        m_authLogic->Shutdown();
    }
    if (m_qrLogic) {
        m_qrLogic->Shutdown();
    }
}

// Returns a copy of the pointer, so the object survives a generation change in the middle of the
// caller's work, and m_mutex is free again before the caller uses it. The three accessors below
// work the same way.
std::shared_ptr<AuthLogicPort> Api::_Auth()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_authLogic;
}

std::shared_ptr<QrLogicPort> Api::_Qr()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_qrLogic;
}

std::shared_ptr<UserStateLogic> Api::_UserState()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_userStateLogic;
}

std::shared_ptr<StatisReportLogic> Api::_StatisReport()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_statisReportLogic;
}

// Replaces the whole generation in four steps: detach the old objects, create new ones, bind them,
// install them. On the first call, from Make, there is nothing to detach. Until the final swap the
// accessors still return the old, already detached objects.
void Api::_InitLogics()
{
    std::shared_ptr<AuthLogicPort> oldAuth;
    std::shared_ptr<QrLogicPort> oldQr;
    std::shared_ptr<UserStateLogic> oldUserState;
    std::shared_ptr<PushLogic> oldPush;
    std::shared_ptr<StatisReportLogic> oldStatis;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // Handlers go first, so the lists no longer name the old objects by the time these are
        // shut down.
        m_protocolHandlers.clear();
        m_qrHandler.reset();
        oldAuth = m_authLogic;
        oldQr = m_qrLogic;
        oldUserState = m_userStateLogic;
        oldPush = m_pushLogic;
        oldStatis = m_statisReportLogic;
    }
    // Detached objects die with their last holder (a timer of their own may keep them a while).
    if (oldPush) {
        oldPush->ResetCallbacks();
    }
    if (oldUserState) {
        oldUserState->ResetCallbacks();
    }
    if (oldStatis) {
        oldStatis->ResetCallbacks();
    }
    if (oldAuth) {
        oldAuth->Shutdown();
    }
    if (oldQr) {
        oldQr->Shutdown();
    }

    std::shared_ptr<AuthLogicPort> auth;
    std::shared_ptr<QrLogicPort> qr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // Both get the same two managers as the generation before, so the account and the
        // discovered addresses carry over although the logic objects are new.
        auth = m_logicFactory->CreateAuthLogic(m_dnsMgr, m_accountMgr);
        qr = m_logicFactory->CreateQrLogic(m_dnsMgr, m_accountMgr);
    }
    // Every logic object of the generation sends through the sign-in logic of the same one.
    const auto writer = auth->Writer();
    auto userState = std::make_shared<UserStateLogic>(writer);
    auto push = std::make_shared<PushLogic>(writer);
    auto statis = std::make_shared<StatisReportLogic>(writer);
    // Bound before the swap: once installed, the objects can be reached from other threads and
    // must already have their callbacks.
    _BindAuthLogic(auth);
    _BindQrLogic(qr);
    _BindUserStateLogic(userState);
    _BindPushLogic(push);
    _BindStatisReportLogic(statis);

    // All pointers and handlers change under one hold of m_mutex, so a reader that takes the lock
    // never finds a half-installed generation. The QR handler is kept apart from the list of the
    // other four.
    m_gate.Swap([&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_authLogic = auth;
        m_qrLogic = qr;
        m_userStateLogic = userState;
        m_pushLogic = push;
        m_statisReportLogic = statis;
        m_protocolHandlers = {auth->Handler(), userState, push, statis};
        m_qrHandler = qr->Handler();
    });
}

// Clears the cache of one buin, gid and account, where ClearServerCache goes to the manager as a
// whole. Without a cache for them there is nothing to do.
void Api::_ClearServerCache(int32_t buin, int64_t gid, const std::string& account)
{
    if (auto cache = m_dnsMgr->GetBuinDnsCache(static_cast<uint32_t>(buin), gid, account)) {
        cache->Clear();
    }
}

// --- forwarding operations

bool Api::_PostedToMainLoop(const char* name, std::function<void(Api&)> call)
{
    // False means the caller is to carry on itself; true means the work is queued and the caller
    // must return at once.
    if (!IsOffMainLoop()) {
        return false;
    }
    ZLOG_ERROR << "Api::" << name << " called off the main loop; it runs there";
    // The posted call enters the same public method again, which now passes this check and does
    // the work. The weak reference drops the call if the facade is gone by then. Callers capture
    // by value, since reference arguments may no longer exist when the loop gets to it.
    RunOnMainLoop([weak = weak_from_this(), call = std::move(call)] {
        if (const auto self = weak.lock()) {
            call(*self);
        }
    });
    return true;
}

// Answers on the calling thread. Without sign-in logic it gives 0, the state in which
// _InternalRelogin allows a new attempt.
int32_t Api::GetConnectState()
{
    const auto auth = _Auth();
    return auth ? auth->GetConnectState() : 0;
}

void Api::Disconnect()
{
    if (_PostedToMainLoop("Disconnect", [=](Api& api) { api.Disconnect(); })) {
        return;
    }
    if (const auto auth = _Auth()) {
        auth->Disconnect();
    }
}

void Api::Logout()
{
    if (_PostedToMainLoop("Logout", [=](Api& api) { api.Logout(); })) {
        return;
    }
    if (const auto auth = _Auth()) {
        auth->Logout();
    }
}

// Sent from the calling thread, with no detour over the main loop; without sign-in logic the
// packet is dropped and the caller is not told.
void Api::SendProtocolData(const std::string& packet)
{
    if (const auto auth = _Auth()) {
        auth->SendProtocolData(packet);
    }
}

void Api::SendProtocolData2(const std::string& packet)
{
    SendProtocolData(packet);
}

// Shared by the four user-state and rca-state calls, which differ only in the member function
// passed in. True means the request was handed to the logic object, not that the server answered;
// false means nothing was sent, because no account is signed in or a logic object is absent.
bool Api::_RequestWhenSignedIn(void (UserStateLogic::*request)(const std::vector<int64_t>&),
                               const std::vector<int64_t>& gids)
{
    const auto auth = _Auth();
    const auto logic = _UserState();
    if (!auth || !auth->IsAuthed() || !logic) {
        return false;
    }
    ((*logic).*request)(gids);
    return true;
}

bool Api::FetchUserState(const std::vector<int64_t>& gids)
{
    return _RequestWhenSignedIn(&UserStateLogic::GetUserState, gids);
}

bool Api::FetchRcaState(const std::vector<int64_t>& gids)
{
    return _RequestWhenSignedIn(&UserStateLogic::GetRcaState, gids);
}

bool Api::UnsubscribeUserState(const std::vector<int64_t>& gids)
{
    return _RequestWhenSignedIn(&UserStateLogic::DelUserState, gids);
}

bool Api::UnsubscribeRcaState(const std::vector<int64_t>& gids)
{
    return _RequestWhenSignedIn(&UserStateLogic::DelRcaState, gids);
}

// Follows the same rule as _RequestWhenSignedIn, but for the statistics logic; false means the
// result was not passed on.
bool Api::SetStatisReportResult(bool success)
{
    const auto auth = _Auth();
    const auto logic = _StatisReport();
    if (!auth || !auth->IsAuthed() || !logic) {
        return false;
    }
    logic->SetStatisReportResult(success);
    return true;
}

bool Api::SetMyState(int32_t state)
{
    // A call from another thread returns false even if the queued run later succeeds, as the
    // result is not known yet.
    if (_PostedToMainLoop("SetMyState", [=](Api& api) { api.SetMyState(state); })) {
        return false;
    }
    const auto auth = _Auth();
    if (!auth) {
        return false;
    }
    // Signed out, it starts a relogin instead. The requested state is not stored here, so the
    // caller has to set it again after signing in.
    if (!auth->IsAuthed()) {
        auth->Relogin();
        return false;
    }
    const auto logic = _UserState();
    return logic && logic->SetMyState(state);
}

// Hands out the live account object, not a snapshot. After CreateLoginAccount or ReverseLogin a
// pointer obtained earlier refers to the former account.
std::shared_ptr<zr_gen::AccountInfo> Api::GetLoginAccountInfo()
{
    return m_accountMgr->GetCurrentAccount();
}

void Api::CreateLoginAccount()
{
    m_accountMgr->NewAccount();
}

void Api::SetLastLoginUser(int64_t gid, const std::string& loginName)
{
    m_accountMgr->SetLoginName(gid, loginName);
}

void Api::SwitchAccount()
{
    if (_PostedToMainLoop("SwitchAccount", [=](Api& api) { api.SwitchAccount(); })) {
        return;
    }
    if (const auto auth = _Auth()) {
        auth->SwitchAccount();
    }
}

void Api::ConnectQrCodeServer(const std::string& uuid)
{
    if (_PostedToMainLoop("ConnectQrCodeServer", [=](Api& api) { api.ConnectQrCodeServer(uuid); })) {
        return;
    }
    // The uuid is put on the account before the new QR logic connects, since Connect takes no
    // arguments.
    m_accountMgr->GetCurrentAccount()->SetQrCodeUuid(uuid);
    _InitLogics();
    // Fetched after _InitLogics; a pointer taken earlier would be the QR logic that was just shut
    // down.
    if (const auto qr = _Qr()) {
        qr->Connect();
    }
}

void Api::PrefetchServerAddress()
{
    if (_PostedToMainLoop("PrefetchServerAddress", [=](Api& api) { api.PrefetchServerAddress(); })) {
        return;
    }
    // Starts over without signing in: a fresh generation, then an emptied address cache for the
    // current account.
    _InitLogics();
    const auto account = m_accountMgr->GetCurrentAccount();
    _ClearServerCache(account->Buin(), account->Gid(), account->Account());
}

// --- login operations

void Api::LoginWithUserName(const std::string& account, int32_t buin, const std::string& password, bool autoLogin,
                            bool rememberPassword)
{
    if (_PostedToMainLoop("LoginWithUserName", [=](Api& api) { api.LoginWithUserName(account, buin, password, autoLogin, rememberPassword); })) {
        return;
    }
    // The mobile number is blank and the login type is 0. The type tells the sign-ins apart: 2
    // mobile code, 3 reverse key, 4 mobile code with account, 5 the same with a password, 6 QR
    // code, 7 email code.
    m_accountMgr->SetAccountPassword(account, "", buin, password, autoLogin, rememberPassword, 0);
    m_accountMgr->SetLoginName(0, "");
    _InitLogics();
    // Uses gid 0 because a sign-in by name brings no gid with it.
    _ClearServerCache(buin, 0, account);
    // Needs no null check: _InitLogics has just installed the sign-in logic.
    _Auth()->LoginWithUserName();
}

void Api::LoginWithMobile(const std::string& code, bool autoLogin)
{
    if (_PostedToMainLoop("LoginWithMobile", [=](Api& api) { api.LoginWithMobile(code, autoLogin); })) {
        return;
    }
    const auto account = m_accountMgr->GetCurrentAccount();
    account->SetLoginType(2);
    account->SetSmsCode(code);
    account->SetAutoLogin(autoLogin);
    // Saved before the sign-in starts; the SMS code stays in memory and is not written to the
    // account's store.
    m_accountMgr->SaveAccount();
    _InitLogics();
    _Auth()->LoginWithMobile();
}

void Api::LoginWithEmail(const std::string& code, bool autoLogin)
{
    if (_PostedToMainLoop("LoginWithEmail", [=](Api& api) { api.LoginWithEmail(code, autoLogin); })) {
        return;
    }
    const auto account = m_accountMgr->GetCurrentAccount();
    account->SetLoginType(7);
    // The email code travels in the same field as an SMS code; login type 7 marks the difference.
    account->SetSmsCode(code);
    account->SetAutoLogin(autoLogin);
    m_accountMgr->SaveAccount();
    _InitLogics();
    _Auth()->LoginWithEmail();
}

void Api::LoginWithMobileAndAccount(const std::string& code, bool autoLogin)
{
    if (_PostedToMainLoop("LoginWithMobileAndAccount", [=](Api& api) { api.LoginWithMobileAndAccount(code, autoLogin); })) {
        return;
    }
    const auto account = m_accountMgr->GetCurrentAccount();
    account->SetSmsCode(code);
    account->SetLoginType(4);
    account->SetAutoLogin(autoLogin);
    m_accountMgr->SaveAccount();
    // No _InitLogics here, unlike LoginWithMobile: the sign-in continues on the current logic
    // objects and whatever connection they hold.
    _Auth()->LoginWithMobileAndAccount();
}

void Api::LoginWithMobileAndAccountPwd(const std::string& code, const std::string& accountName,
                                       const std::string& password, bool autoLogin)
{
    if (_PostedToMainLoop("LoginWithMobileAndAccountPwd", [=](Api& api) { api.LoginWithMobileAndAccountPwd(code, accountName, password, autoLogin); })) {
        return;
    }
    const auto account = m_accountMgr->GetCurrentAccount();
    account->SetSmsCode(code);
    account->SetAccount(accountName);
    account->SetPassword(password);
    account->SetLoginType(5);
    account->SetAutoLogin(autoLogin);
    m_accountMgr->SaveAccount();
    // The same sign-in method as LoginWithMobileAndAccount; the account carries type 5 instead of
    // 4, plus the name and password set above.
    _Auth()->LoginWithMobileAndAccount();
}

void Api::LoginWithQrCode(bool autoLogin)
{
    if (_PostedToMainLoop("LoginWithQrCode", [=](Api& api) { api.LoginWithQrCode(autoLogin); })) {
        return;
    }
    const auto account = m_accountMgr->GetCurrentAccount();
    // The current account may still count as signed in from before; it is marked signed out before
    // the new sign-in.
    account->SetAuthed(false);
    account->SetLoginType(6);
    account->SetAutoLogin(autoLogin);
    // Also shuts down the QR logic that ConnectQrCodeServer connected. The account is not saved
    // here, unlike in the code sign-ins.
    _InitLogics();
    _Auth()->LoginWithQrCode();
}

void Api::ReverseLogin(const std::string& reverseKey, int32_t buin)
{
    if (_PostedToMainLoop("ReverseLogin", [=](Api& api) { api.ReverseLogin(reverseKey, buin); })) {
        return;
    }
    // Begins with an empty account, which also closes the previous account's store, so nothing of
    // this sign-in can land there.
    const auto account = m_accountMgr->NewAccount();
    account->SetBuin(buin);
    account->SetReverseKey(reverseKey);
    account->SetLoginType(3);
    _InitLogics();
    _ClearServerCache(buin, account->Gid(), account->Account());
    _Auth()->ReverseLogin();
}

// --- relogin and network state

void Api::Relogin()
{
    if (_PostedToMainLoop("Relogin", [=](Api& api) { api.Relogin(); })) {
        return;
    }
    const auto account = m_accountMgr->GetCurrentAccount();
    // Read before SetUserAccout, so the choice below rests on the state the account had when the
    // call came in.
    const bool authed = account->IsAuthed();
    ZLOG_INFO << "Api::Relogin buin:" << account->Buin() << ", gid:" << account->Gid()
              << ", account:" << account->Account() << ", IsAuth:" << (authed ? 1 : 0);
    m_accountMgr->SetUserAccout(account->Buin(), account->Gid(), account->Account());
    if (authed) {
        _InternalRelogin();
        return;
    }
    // An account that is not signed in is reported as a failed login with code 1, and no
    // connection is tried.
    if (m_callback) {
        m_callback->OnLoginFailed(1, "", "");
        ZLOG_ERROR << "OnLoginFailed: ReloginWithUnauthedAccount";
    }
}

void Api::_InternalRelogin()
{
    const auto auth = _Auth();
    if (!auth) {
        return;
    }
    const int32_t state = auth->GetConnectState();
    ZLOG_INFO << "current connect state:" << state;
    // Any state other than 0 blocks a new attempt, so repeated network notifications do not stack
    // up relogins.
    if (state != 0) {
        ZLOG_INFO << "already in progress of relogin";
        return;
    }
    ZLOG_INFO << "prepare to relogin";
    auth->Relogin();
}

void Api::NotifyNetworkState(bool first, bool second)
{
    if (_PostedToMainLoop("NotifyNetworkState", [=](Api& api) { api.NotifyNetworkState(first, second); })) {
        return;
    }
    // Connections made on the old network must not be reused.
    CUrlHandlePool::Instance()->Reset();
    // Both flags must be true to reconnect, and then only a signed-in account does; (true, false),
    // for example, disconnects. The curl handles are reset in either case.
    if (first && second) {
        if (m_accountMgr->GetCurrentAccount()->IsAuthed()) {
            _InternalRelogin();
        }
        return;
    }
    // Already on the main loop, so Disconnect's own check passes and it runs immediately.
    Disconnect();
}

void Api::ResumeNetwork()
{
    if (_PostedToMainLoop("ResumeNetwork", [=](Api& api) { api.ResumeNetwork(); })) {
        return;
    }
    if (const auto auth = _Auth()) {
        auth->ResumeNetwork();
    }
}

// --- account and discovery members the client calls directly

void Api::ClearServerCache()
{
    m_dnsMgr->ClearCache();
}

std::vector<std::shared_ptr<zr_gen::AccountInfo>> Api::GetAllUserPreLoginInfoList()
{
    const auto accounts = m_accountMgr->GetAccountList();
    // Converts to the interface type; the elements still point to the manager's account objects,
    // newest login first.
    return {accounts.begin(), accounts.end()};
}

// This and the other plain forwards to the account manager run on the calling thread; the
// manager's own recursive mutex protects them.
void Api::ApplyLoginAccountList()
{
    m_accountMgr->ApplyLoginAccountList();
}

// The removed account still appears in GetAllUserPreLoginInfoList until the next start.
void Api::RemoveAccountLoginInfo(int64_t gid)
{
    m_accountMgr->RemoveAccount(gid);
}

void Api::SetLoginUserAccount(const std::string& buin, int64_t gid)
{
    m_accountMgr->SetLoginUserAccount(buin, gid);
}

void Api::SetUserAccout(int32_t buin, int64_t gid, const std::string& account)
{
    m_accountMgr->SetUserAccout(buin, gid, account);
}

void Api::SetupAccountDir(int32_t buin, int64_t gid, const std::string& account)
{
    m_accountMgr->SetupAccountDir(buin, gid, account);
}

void Api::SaveLoginAccountIndex(int64_t lastLoginTime)
{
    m_accountMgr->SaveLoginAccountIndex(lastLoginTime);
}

// Changes the account in memory; nothing is saved by this call.
void Api::SetIsAutoLogin(bool value)
{
    m_accountMgr->GetCurrentAccount()->SetAutoLogin(value);
}

// Password forms already in the keyring are not touched here; the flag counts when the account's
// secrets are next saved or loaded.
void Api::SetIsRememberPassword(bool value)
{
    m_accountMgr->GetCurrentAccount()->SetRememberPassword(value);
}

// An in-out argument: without a settings file the folder keeps its value, so the caller can pass
// in a default.
void Api::GetUserFileSaveAsDir(std::string& folder)
{
    m_accountMgr->GetUserFileSaveAsDir(folder);
}

void Api::SetUserFileSaveAsDir(const std::string& folder)
{
    m_accountMgr->SetUserFileSaveAsDir(folder);
}

} // namespace zr

namespace zr_gen {

// Empty parts mean the session's keyring and the default logic objects. Null when no platform is
// given.
std::shared_ptr<Api> Api::CreateApi(const std::shared_ptr<PlatformApi>& platform,
                                    const std::shared_ptr<ApiCallback>& callback)
{
    return zr::Api::Create(platform, callback, {});
}

void Api::ClearDnsCacheStoreFile()
{
    zr::DnsMgr::ClearDnsCacheStoreFile();
}

void Api::GetCloudDnsAddressFromCache(std::string& outerHost, std::string& innerHost, int32_t& port, int32_t& buin)
{
    // The zr:: prefix matters here and in the forwards below: without it the name would resolve to
    // this member, which would call itself.
    zr::GetCloudDnsAddressFromCache(outerHost, innerHost, port, buin);
}

void Api::GetCloudDnsAddressFromFile(const std::string& filePath, std::string& outerHost, std::string& innerHost,
                                     int32_t& port, int32_t& buin)
{
    zr::GetCloudDnsAddressFromFile(filePath, outerHost, innerHost, port, buin);
}

void Api::SetCloudDnsAddress(const std::string& filePath, const std::string& outerHost, const std::string& innerHost,
                             int32_t port, int32_t buin)
{
    zr::SetCloudDnsAddress(filePath, outerHost, innerHost, port, buin);
}

int32_t Api::SwitchDnsAddressIfNeed()
{
    return zr::SwitchDnsAddressIfNeed();
}

} // namespace zr_gen
