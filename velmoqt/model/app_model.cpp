/*
 * Ties the client core to the models: it creates the core API with itself as the callback, hands
 * out models and data managers, and passes core events on as Qt signals. An event is typically
 * copied into values and emitted on the main loop, unless shutdown has begun; presence, new
 * messages and the first word of a kick-out take shorter paths. Init must run before the model
 * getters give anything, and it needs the object to be held by a shared pointer. The API pointer
 * is swapped atomically, the data managers sit behind a mutex, and m_shutdown is the flag that
 * stops late events.
 */
#include "app_model.h"

#include "avatar_model.h"
#include "feedback_model.h"
#include "file_model.h"
#include "login_model.h"
#include "model_hub.h"
#include "model_meta_types.h"
#include "model_tasks.h"
#include "org_model.h"
#include "qrcode_model.h"
#include "search_model.h"
#include "session_model.h"
#include "setting_model.h"
#include "state_model.h"
#include "workspace_model.h"

#include "client_utils/api_error.h"
#include "core/log_message.h"
#include "core/task.h"
#include "feedback_data_mgr.h"
#include "file_data_mgr.h"
#include "model/dns_mgr.h"
#include "org_data_mgr.h"
#include "platform/log_stream_qt.h"
#include "platform/main_loop.h"
#include "platform/platform.h"
#include "platform/thread_pool.h"
#include "search_data_mgr.h"
#include "session_data_mgr.h"
#include "setting_data_mgr.h"
#include "state_data_mgr.h"
#include "upgrade_data_mgr.h"
#include "workspace_data_mgr.h"

#include "zr_gen/account_info.h"
#include "zr_gen/api_client.h"
#include "zr_gen/platform_api.h"

namespace {

// Owns the instance; g_instance below is the bare pointer that GetInstance tests and returns.
std::shared_ptr<AppModel> g_owner;
AppModel* g_instance = nullptr;

void RegisterAppModelMetaTypes()
{
    // Qt can carry an argument through a queued connection only if its type is registered; without
    // this such deliveries would be dropped.
    RegisterModelMetaTypes();
    qRegisterMetaType<CEntAccount>("CEntAccount");
    qRegisterMetaType<CEntAccountList>("CEntAccountList");
}

} // namespace

// Made as a shared pointer from the start, which shared_from_this in Init and _onMainLoop relies
// on. The first call takes no lock, so it has to be over before other threads ask.
AppModel* AppModel::GetInstance()
{
    if (g_instance == nullptr) {
        g_owner = std::make_shared<AppModel>();
        g_instance = g_owner.get();
    }
    return g_instance;
}

AppModel::AppModel()
{
    // Done in the constructor, before anyone can connect to this object's signals.
    RegisterAppModelMetaTypes();
}

AppModel::~AppModel() = default;

void AppModel::Init(CoreParts parts)
{
    // A caller may bring its own platform, as a test would; without one the real platform is made.
    m_platform = parts.platform ? parts.platform : std::make_shared<CPlatform>();
    // Stored atomically because Api() may read the pointer on another thread. From here on the API
    // holds this object as its callback, so events can come before the models below exist.
    std::atomic_store(&m_api, zr::Api::Create(m_platform, shared_from_this(), std::move(parts.api)));
    m_apiClient = m_platform->GetApiClient();
    // Null when the platform's loop is not a CMainLoop, and GetMainLoop then returns null as well.
    m_mainLoop = std::dynamic_pointer_cast<CMainLoop>(m_platform->GetMainLoop());
    m_coreDataDir = QString::fromStdString(m_platform->GetDataDir());
    _installContexts();
    // Stands before the models are initialised, so a signal emitted while they start already
    // reaches the hub.
    _relayToHub();
    _initModels();
}

void AppModel::_initModels()
{
    // The models, each made and then initialised in this order.
    m_loginModel = CLoginModel::GetInstance();
    m_sessionModel = CSessionModel::GetInstance();
    m_orgModel = COrgModel::GetInstance();
    m_fileModel = CFileModel::GetInstance();
    m_workspaceModel = CWorkspaceModel::GetInstance();
    (void)CSearchModel::GetInstance(); // held by its own process-wide pointer
    m_avatarModel = CAvatarSubModel::GetInstance();
    m_settingModel = CSettingModel::GetInstance();
    m_stateModel = CStateModel::GetInstance();
    m_feedbackModel = CFeedbackModel::GetInstance();
    // Made here rather than taken from a GetInstance, so each application model has its own.
    m_qrcodeModel = model_tasks::MakeSharedQObject<QrcodeModel>();

    // The login and QR-code models listen to this application model itself.
    m_loginModel->Init(shared_from_this());
    // Both calls stay outside the call_once below, so a second application model is passed to
    // these two as well.
    m_qrcodeModel->Init(shared_from_this());
    // The others are process-wide: another application model (in tests) must not connect them to
    // the hub a second time, or each would handle every sign-in and push twice.
    static std::once_flag initialised;
    // A later application model skips this whole block but still holds the shared pointers taken
    // above.
    std::call_once(initialised, [this] {
        m_sessionModel->Init();
        m_orgModel->Init();
        m_workspaceModel->Init();
        m_avatarModel->Init();
        m_settingModel->Init();
        CSearchModel::GetInstance()->Init();
        m_feedbackModel->Init();
        // Not in the order above, yet without it the file model never takes the data managers of
        // a sign-in and every transfer fails.
        m_fileModel->Init();
    });
}

void AppModel::Shutdown()
{
    // exchange returns the old value: the first caller sees false and goes on, a repeated or
    // simultaneous one sees true and leaves. Tasks of _onMainLoop that have not started yet are
    // dropped from here on.
    if (m_shutdown.exchange(true)) {
        return;
    }
    // Undoes _relayToHub, so a late signal of this object no longer reaches the models through the
    // hub.
    disconnect(this, nullptr, CModelHub::Instance(), nullptr);
    _uninstallContexts();
    {
        // Declared outside the lock's scope, so the managers are shut down and released without
        // the mutex held; code they run may then call a getter here without locking it twice. The
        // block ends before the pools are drained, so these references are gone by then.
        DataMgrs released;
        {
            std::lock_guard<std::mutex> lock(m_dataMgrMutex);
            // From here the data manager getters return null.
            std::swap(released, m_dataMgrs);
        }
        if (released.session) {
            released.session->Shutdown();
        }
    }
    // Api() gives null from now on. Code that loaded the pointer earlier keeps the API alive
    // through its own copy.
    std::atomic_store(&m_api, std::shared_ptr<zr::Api>());
    // Work still queued may hold the last reference to a store: it must finish before the
    // process's static destructors (the database driver's among them) run under it.
    if (!DrainThreadPools(std::chrono::steady_clock::now() + std::chrono::milliseconds(kPoolDrainMs))) {
        // The wait is bounded: past the deadline shutdown goes on with this warning instead of
        // hanging.
        ZLOG_WARNING << "background work still running at shutdown";
    }
}

// Connects signal to signal, once for each object: a second call would add the connections again
// and deliver each event twice.
void AppModel::_relayToHub()
{
    // Direct: the hub's signal leaves from the thread this one does, so the models see the login
    // from "default" once the data managers exist, like every other receiver.
    CModelHub* hub = CModelHub::Instance();
    connect(this, &AppModel::onLoginSuccFromAppModel, hub, &CModelHub::onLoginSucc, Qt::DirectConnection);
    connect(this, &AppModel::onSessionChanged, hub, &CModelHub::onSessionChanged, Qt::DirectConnection);
    connect(this, &AppModel::onNoticeSvrPush, hub, &CModelHub::onNoticeSvrPush, Qt::DirectConnection);
    connect(this, &AppModel::onMsgHasRead, hub, &CModelHub::onMsgHasRead, Qt::DirectConnection);
    connect(this, &AppModel::onSocketDisconnect, hub, &CModelHub::onSocketDisconnect, Qt::DirectConnection);
    connect(this, &AppModel::onTransmit, hub, &CModelHub::onTransmit, Qt::DirectConnection);
    connect(this, &AppModel::OnCustomStatisreq, hub, &CModelHub::onCustomStatisReq, Qt::DirectConnection);
}

std::shared_ptr<zr::Api> AppModel::Api() const
{
    // The caller gets a reference of its own, so the API cannot vanish in the middle of its use
    // when Shutdown clears the member.
    return std::atomic_load(&m_api);
}

std::shared_ptr<zr_gen::AccountInfo> AppModel::_account() const
{
    // Loaded once into a local: with two separate loads the first could find the API and the
    // second null.
    const auto api = Api();
    return api ? api->GetLoginAccountInfo() : nullptr;
}

std::shared_ptr<zr_gen::ApiClient> AppModel::GetApiClient() const
{
    return m_apiClient;
}

std::shared_ptr<CMainLoop> AppModel::GetMainLoop() const
{
    return m_mainLoop;
}

// Defines a getter that copies the shared pointer under the lock, so a caller may go on using its
// manager after Shutdown has swapped the set out. The first use below becomes
// AppModel::SessionDataMgr(), which returns m_dataMgrs.session. The result can be null and has to
// be tested.
#define VELMO_DATA_MGR_GETTER(Type, getter, member)       \
    std::shared_ptr<Type> AppModel::getter() const        \
    {                                                     \
        std::lock_guard<std::mutex> lock(m_dataMgrMutex); \
        return m_dataMgrs.member;                         \
    }

VELMO_DATA_MGR_GETTER(CSessionDataMgr, SessionDataMgr, session)
VELMO_DATA_MGR_GETTER(COrgDataMgr, OrgDataMgr, org)
VELMO_DATA_MGR_GETTER(CSearchDataMgr, SearchDataMgr, search)
VELMO_DATA_MGR_GETTER(CWorkspaceDataMgr, WorkspaceDataMgr, workspace)
VELMO_DATA_MGR_GETTER(CSettingDataMgr, SettingDataMgr, setting)
VELMO_DATA_MGR_GETTER(CUpgradeDataMgr, UpgradeDataMgr, upgrade)
VELMO_DATA_MGR_GETTER(CStateDataMgr, StateDataMgr, state)
VELMO_DATA_MGR_GETTER(CFileDataMgr, FileDataMgr, file)
VELMO_DATA_MGR_GETTER(CFeedbackDataMgr, FeedbackDataMgr, feedback)

#undef VELMO_DATA_MGR_GETTER

std::shared_ptr<COrgModel> AppModel::GetOrgModel() const
{
    // The model getters take no lock. _initModels sets the members, so they give null before Init,
    // and Init has to be over before another thread asks.
    return m_orgModel;
}

std::shared_ptr<CSessionModel> AppModel::GetSessionModel() const
{
    return m_sessionModel;
}

std::shared_ptr<CFileModel> AppModel::GetFileModel() const
{
    return m_fileModel;
}

std::shared_ptr<CWorkspaceModel> AppModel::GetWorkspaceModel() const
{
    return m_workspaceModel;
}

std::shared_ptr<CAvatarSubModel> AppModel::GetAvatarModel() const
{
    return m_avatarModel;
}

std::shared_ptr<CSettingModel> AppModel::GetSettingModel() const
{
    return m_settingModel;
}

std::shared_ptr<CStateModel> AppModel::GetStateModel() const
{
    return m_stateModel;
}

std::shared_ptr<CFeedbackModel> AppModel::GetFeedbackModel() const
{
    return m_feedbackModel;
}

std::shared_ptr<CLoginModel> AppModel::GetLoginModel() const
{
    return m_loginModel;
}

std::shared_ptr<QrcodeModel> AppModel::GetQrcodeModel() const
{
    return m_qrcodeModel;
}

LoginInfo AppModel::GetLoginInfo() const
{
    LoginInfo info = m_loginModel ? m_loginModel->GetLoginInfo() : LoginInfo();
    // The signed-in account overrides what the login model holds; without an API or an account the
    // login model's values stay.
    if (const auto account = _account()) {
        info.chsName = _fromUtf8(account->ChsName()).trimmed();
        info.account = _fromUtf8(account->Account()).trimmed();
        info.entName = _fromUtf8(account->LoginName()).trimmed();
        info.gid = account->Gid();
        info.serverVer = account->ServerVer();
        // A QR or reverse sign-in learns the enterprise number only from the account.
        if (account->Buin() != 0) {
            // A Buin of 0 keeps the login model's number: with "123" there, 0 leaves "123" and 456
            // gives "456".
            info.buin = QString::number(account->Buin());
        }
    }
    return info;
}

void AppModel::_onMainLoop(std::function<void()> fn)
{
    // The task holds this pointer, so the bare this captured by the callbacks' functions stays
    // valid until they have run.
    auto self = shared_from_this();
    zr::RunOnMainLoop([self, fn = std::move(fn)] {
        // Tested when the task runs, not when it is posted, so an event queued just before
        // Shutdown is dropped too.
        if (!self->m_shutdown) {
            fn();
        }
    });
}

QString AppModel::_fromUtf8(const std::string& text)
{
    // The length is passed along, so a zero byte inside the text does not cut it short.
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

QString AppModel::_failureText(int32_t code, const std::string& message)
{
    // The server's text wins here and the code's own text fills in for an empty one. OnLoginFailed
    // has it the other way round: a text known for the code comes first.
    return message.empty() ? CApiError::GetInstance()->GetErrorText(code) : _fromUtf8(message);
}

// --- zr_gen::ApiCallback

void AppModel::OnLoginFailed(int32_t code, const std::string& message, const std::string& relateData)
{
    QString text = CApiError::GetInstance()->GetLoginErrorText(code);
    const bool known = !text.isEmpty();
    if (!known) {
        text = _fromUtf8(message);
    }
    // The related data and a server's own text may carry the user's mobile number or e-mail.
    ZLOG_ERROR << "OnLoginFailed errorCode:" << code << " kind:" << (known ? "known" : "server text")
               << ", relateData:" << relateData.size() << " bytes";
    // Converted before the hop to the main loop, because the reference need not outlive this call.
    const QString data = _fromUtf8(relateData);
    _onMainLoop([this, code, text, data] {
        // Server results 10 and 11: the account's servers are looked up afresh next time.
        if (code == 310 || code == 311) {
            const auto account = _account();
            // A Gid of 0 counts as no account, and no stored DNS entry is removed for it.
            if (account && account->Gid() != 0) {
                _removeUserDnsStore(account->Buin(), account->Gid(), _fromUtf8(account->Account()));
            } else {
                // The login page still has to hear of the failure, or it waits for ever.
                ZLOG_ERROR << "get last account info failed";
            }
        }
        emit onLoginFailed(code, text, data);
    });
}

void AppModel::OnLoginSucc(int64_t gid)
{
    // Runs on the main loop like the signals, so a sign-in reported during shutdown is not
    // handled.
    _onMainLoop([this, gid] { _handleLoginSucc(gid); });
}

void AppModel::OnLogout(int32_t /*result*/) {}

void AppModel::OnConnectStateChanged()
{
    _onMainLoop([this] {
        // The state is asked for when the task runs, not when the change was reported: if it has
        // moved on from 1 by then, nothing is emitted.
        const auto api = Api();
        if (api && api->GetConnectState() == 1) {
            ZLOG_INFO << "connState is zr::ConnectStateConnecting";
            emit onSocketDisconnect(false);
        }
    });
}

void AppModel::OnKickOutEvent(int64_t gid, int32_t reason, const std::string& message)
{
    // Before the notice: the sends in flight stop now, not after the user closed it.
    if (!m_shutdown) {
        // Emitted on the callback's own thread instead of through _onMainLoop, which is why it
        // needs a shutdown test of its own. Directly connected slots run on that thread.
        emit CModelHub::Instance()->onKickedOut();
    }
    const QString text = _fromUtf8(message);
    _onMainLoop([this, gid, reason, text] { emit onKickOutEvent(gid, reason, text); });
}

void AppModel::OnUserStateChanged(const std::vector<zr_gen::UserState>& states)
{
    // The model is called on the callback's thread. The null test covers an event that comes
    // before _initModels has set the member.
    if (m_stateModel && !m_shutdown) {
        m_stateModel->OnUserStateChanged(states);
    }
}

void AppModel::OnRcaStateChanged(const std::vector<zr_gen::UserState>& states)
{
    // Both kinds of state change take the same path, so the state model cannot tell them apart.
    OnUserStateChanged(states);
}

void AppModel::OnNewMessage(const std::shared_ptr<zr_gen::PushMsgInfo>& info)
{
    if (!info || m_shutdown) {
        return;
    }
    // This path does not use _onMainLoop, so the task carries its own reference to this object,
    // and the shutdown test stands above, before the posting.
    auto self = shared_from_this();
    // Copied by value, so the task does not depend on the record the API passed in.
    const zr_gen::PushMsgInfo push = *info;
    zr::PostTask([self, push] { self->_deliverNewMessage(push); });
}

void AppModel::_deliverNewMessage(const zr_gen::PushMsgInfo& push)
{
    if (m_sessionModel) {
        m_sessionModel->OnNewMessage(push);
    }
}

void AppModel::OnSessionChanged(const std::shared_ptr<zr_gen::PushSessionInfo>& info)
{
    if (info) {
        // The lambda runs later and takes this copy, not the API's shared record. A null record
        // emits nothing. The transmit, notice and read callbacks below work the same way.
        const zr_gen::PushSessionInfo record = *info;
        _onMainLoop([this, record] { emit onSessionChanged(record); });
    }
}

void AppModel::OnTransmit(const std::shared_ptr<zr_gen::TransmitInfo>& info)
{
    if (info) {
        const zr_gen::TransmitInfo record = *info;
        _onMainLoop([this, record] {
            ZLOG_INFO << "OnTransmit";
            emit onTransmit(record);
        });
    }
}

void AppModel::OnNoticeSvrPush(const std::shared_ptr<zr_gen::NoticeInfo>& info)
{
    if (info) {
        const zr_gen::NoticeInfo record = *info;
        _onMainLoop([this, record] { emit onNoticeSvrPush(record); });
    }
}

void AppModel::OnMsgHasRead(const std::shared_ptr<zr_gen::MsgReadInfo>& info)
{
    if (info) {
        const zr_gen::MsgReadInfo record = *info;
        _onMainLoop([this, record] { emit onMsgHasRead(record); });
    }
}

void AppModel::OnReloginStart() {}

void AppModel::OnServerTime(uint32_t /*serverTime*/) {}

void AppModel::OnP2PProtocol(const std::string& /*packet*/) {}

void AppModel::OnRemoteAccessProtocol(const std::string& /*packet*/) {}

void AppModel::OnCustomStatisReq(const std::string& data)
{
    const QString text = _fromUtf8(data);
    // Counted in bytes before the conversion; the QString counts UTF-16 units, so a two-byte "é"
    // would count as one.
    const std::size_t size = data.size();
    _onMainLoop([this, text, size] {
        ZLOG_INFO << "OnCustomStatisReq , data size: " << size;
        emit OnCustomStatisreq(text);
    });
}

void AppModel::OnQrConnected()
{
    _onMainLoop([this] {
        ZLOG_INFO << "OnQrConnected";
        emit onQrConnected();
    });
}

void AppModel::OnQrConnectFailed(int32_t code, const std::string& message)
{
    // The finished text is captured, not message, which is a reference and may be gone when the
    // lambda runs.
    const QString text = _failureText(code, message);
    _onMainLoop([this, code, text] { emit onQrConnectFailed(code, text); });
}

void AppModel::OnQrDisConnected()
{
    _onMainLoop([this] { emit onQrDisConnected(); });
}

void AppModel::OnQrScan(int32_t buin, int64_t gid, const std::string& name, int32_t gender)
{
    const QString text = _fromUtf8(name);
    _onMainLoop([this, buin, gid, text, gender] {
        ZLOG_INFO << "begin";
        emit onQrScan(buin, gid, text, gender);
    });
}

void AppModel::OnQrConfirm(int32_t action)
{
    _onMainLoop([this, action] {
        ZLOG_INFO << "begin";
        emit onQrConfirm(action);
    });
}

void AppModel::OnLoginServerAddress(const std::string& /*host*/, int32_t /*port*/) {}

void AppModel::OnFetchEnterpriseInfoFailed(int32_t code, const std::string& message)
{
    const QString text = _failureText(code, message);
    _onMainLoop([this, code, text] { emit onFetchEnterpriseInfoFailed(code, text); });
}

void AppModel::OnFetchEnterpriseInfoSucc(const std::vector<zr::MobileEntAccount>& accounts)
{
    CEntAccountList list;
    list.reserve(static_cast<int>(accounts.size()));
    for (const auto& account : accounts) {
        // Filled by position, so this order must match the fields of CEntAccount; two swapped
        // strings would still compile.
        list.append(CEntAccount{account.buin, _fromUtf8(account.entName), account.gid, _fromUtf8(account.account),
                                _fromUtf8(account.username)});
    }
    // An empty account list is still a success and is emitted, so receivers must cope with no
    // entries.
    _onMainLoop([this, list] { emit onFetchEnterpriseInfoSucc(list); });
}

void AppModel::OnSendSmsCodeFail(int32_t code, const std::string& message)
{
    const QString text = _failureText(code, message);
    _onMainLoop([this, code, text] { emit onSendSmsCodeFail(code, text); });
}

void AppModel::OnSendSmsCodeSucc(int32_t buin, int32_t ttlSeconds)
{
    _onMainLoop([this, buin, ttlSeconds] { emit onSendSmsCodeSucc(buin, ttlSeconds); });
}

void AppModel::OnSendLoginCodeFail(int32_t code, const std::string& message)
{
    const QString text = _failureText(code, message);
    _onMainLoop([this, code, text] { emit onSendLoginCodeFail(code, text); });
}

void AppModel::OnSendLoginCodeSucc(int32_t buin, int32_t ttlSeconds)
{
    _onMainLoop([this, buin, ttlSeconds] { emit onSendLoginCodeSucc(buin, ttlSeconds); });
}

void AppModel::OnVerifySmsCodeFail(int32_t code, const std::string& message)
{
    // An empty message gives CApiError's text for the code; a message such as "expired" is passed
    // on as it stands.
    const QString text = _failureText(code, message);
    _onMainLoop([this, code, text] { emit onVerifySmsCodeFail(code, text); });
}

void AppModel::OnVerifySmsCodeSucc()
{
    _onMainLoop([this] { emit onVerifySmsCodeSucc(); });
}

void AppModel::OnQueryQrCodeServerInfoFailed(int32_t /*code*/, const std::string& /*message*/,
                                             const std::vector<zr::QrServerInfo>& /*servers*/)
{
}

void AppModel::OnQueryQrCodeServerInfoSucc(const std::vector<zr::QrServerInfo>& /*servers*/) {}

// An empty body, like several callbacks above: the event is accepted, and no signal tells of it.
void AppModel::OnStatisReportReq(const std::string& /*data*/) {}
