// CWorkspaceModel: the frame (sign-in, seams, data managers) and the enterprise apps: the cached
// list and its export, app URLs, the identity token and the pass-through queries.

#include "workspace_model.h"

#include "model_hub.h"
#include "model_tasks.h"
#include "state_model.h"

#include "client_utils/time_text.h"
#include "client_utils/url_token.h"
#include "core/log_message.h"
#include "info_service.h"
#include "platform/localization.h"
#include "platform/log_stream_qt.h"
#include "workspace_data_mgr.h"
#include "zr_gen/api.h"
#include "zr_gen/cipher_http.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <algorithm>
#include <thread>

// Runs the sign-in frame of the workspace model and its enterprise-app operations. Init connects
// the hub's signals. Each sign-in then stores that session's data managers under m_mutex and
// starts a pool task that fills the cached app list. Public operations post a task to the worker
// pool, where it takes its own reference to a manager, calls it without holding m_mutex, and
// settles a promise or runs a callback. Before the first sign-in there are no managers, so
// operations that need one take their failure path. Where both locks are needed, m_appStoreMutex
// is taken before m_mutex; the reverse order could deadlock.
const QString CWorkspaceModel::kDefaultAppLogo = QStringLiteral(":/common_res/400_018.png");
const QString CWorkspaceModel::kAppMgrPath = QStringLiteral("/v3/api/zrview/appmgr/index.html");
const QString CWorkspaceModel::kSysNetdisk = QStringLiteral("sysNetdisk");
const QString CWorkspaceModel::kSysDocAssistant = QStringLiteral("sysDocAssistant");
const QString CWorkspaceModel::kSysExmailAssistant = QStringLiteral("sysExmailAssistant");

namespace {

// Signals emitted on a worker reach main-thread receivers through queued connections, which must
// copy their arguments by registered type name. The names follow the spelling in the signal
// signatures with Qt's normalized spacing, hence no blank after the comma in the QMap name. A new
// signal argument type has to be added here too, or its queued delivery fails at run time.
void RegisterWorkspaceMetaTypes()
{
    RegisterModelMetaTypes();
    qRegisterMetaType<AppMenuInfoList>("AppMenuInfoList");
    qRegisterMetaType<EntAppWebpageWndInfo>("EntAppWebpageWndInfo");
    qRegisterMetaType<QMap<QString, int32_t>>("QMap<QString,int32_t>");
}

} // namespace

std::shared_ptr<CWorkspaceModel> CWorkspaceModel::GetInstance()
{
    return model_tasks::ProcessWide<CWorkspaceModel>();
}

CWorkspaceModel::CWorkspaceModel()
{
    RegisterWorkspaceMetaTypes();
}

CWorkspaceModel::~CWorkspaceModel() = default;

// Call once per model: these connections are not marked unique, so a second call would make each
// slot run twice per hub signal.
void CWorkspaceModel::Init()
{
    CModelHub* hub = CModelHub::Instance();
    connect(hub, &CModelHub::onLoginSucc, this, &CWorkspaceModel::_onLoginSucc);
    connect(hub, &CModelHub::onTransmit, this, &CWorkspaceModel::_onTransmitSucc);
    connect(hub, &CModelHub::onNoticeSvrPush, this, &CWorkspaceModel::_onNoticeSucc);
}

void CWorkspaceModel::SetClock(std::function<qint64()> nowMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(nowMs);
}

void CWorkspaceModel::SetSleep(std::function<void(int)> sleep)
{
    m_sleep.Set(std::move(sleep));
}

void CWorkspaceModel::SetUrlOpener(std::function<bool(const QUrl&)> opener)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_urlOpener = std::move(opener);
}

void CWorkspaceModel::SetStateModel(std::shared_ptr<CStateModel> stateModel)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stateModel = std::move(stateModel);
}

qint64 CWorkspaceModel::_nowMs() const
{
    // The clock is copied under the lock and called after it is released. m_mutex is not
    // recursive, so a clock that called back into the model would otherwise deadlock.
    std::function<qint64()> clock;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        clock = m_clock;
    }
    return clock ? clock() : ClientUtils::GetCurrentMSecsSinceEpoch();
}


// A model set through SetStateModel wins. The inner scope drops m_mutex before GetInstance, so the
// lock is not held while another model's code runs.
std::shared_ptr<CStateModel> CWorkspaceModel::_stateModel() const
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stateModel) {
            return m_stateModel;
        }
    }
    return CStateModel::GetInstance();
}

// This getter and the three below return a shared_ptr copy. A task can therefore go on using its
// manager after a later sign-in has replaced the member. The result is null before the first
// sign-in, so callers check it.
std::shared_ptr<CSessionDataMgr> CWorkspaceModel::_sessionDataMgr() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sessionDataMgr;
}

std::shared_ptr<COrgDataMgr> CWorkspaceModel::_orgDataMgr() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_orgDataMgr;
}

std::shared_ptr<CWorkspaceDataMgr> CWorkspaceModel::_workspaceDataMgr() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_workspaceDataMgr;
}

std::shared_ptr<CSettingDataMgr> CWorkspaceModel::_settingDataMgr() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settingDataMgr;
}

void CWorkspaceModel::_onLoginSucc(qint64 gid)
{
    const auto context = GetModelContext();
    {
        // All four managers and the gid change under one lock, so no reader sees a half-finished
        // switch within a single locked section. Two separate getter calls may still fall on
        // either side of a sign-in. Without a context the old managers are dropped rather than
        // kept for the new user.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_loginGid = gid;
        m_sessionDataMgr = context ? context->SessionDataMgr() : nullptr;
        m_orgDataMgr = context ? context->OrgDataMgr() : nullptr;
        m_workspaceDataMgr = context ? context->WorkspaceDataMgr() : nullptr;
        m_settingDataMgr = context ? context->SettingDataMgr() : nullptr;
    }
    // The weak pointer is locked here because shared_from_this would throw std::bad_weak_ptr once
    // no owner is left, and a hub signal can still arrive at that point.
    auto self = weak_from_this().lock();
    if (!self) {
        return; // the last owner let go; deletion is pending
    }
    model_tasks::PostToPool([self] { self->_getEntAppInfoList(); });
}

void CWorkspaceModel::_getEntAppInfoList()
{
    const auto workspace = _workspaceDataMgr();
    if (!workspace) {
        return;
    }
    // Held until m_appList is assigned at the end, across the store read and a possible server
    // fetch. AddEntAppInfo and the export wait meanwhile, while readers of the cache, which take
    // only m_mutex, do not.
    std::lock_guard<std::mutex> storeLock(m_appStoreMutex);
    EntAppInfoList apps;
    // The local store comes first. The server is asked only when that read fails, and its answer
    // is not used directly: a successful fetch is followed by a second local read, which supplies
    // the list.
    if (!workspace->GetEntAppInfoListFromLocal(apps)) {
        ZLOG_WARNING << "m_workspaceDataMgr->GetEntAppInfoListFromLocal failed";
        if (workspace->GetEntAppInfoListFromNet()) {
            emit onEntAppInfoChangeSucc();
            apps.clear();
            workspace->GetEntAppInfoListFromLocal(apps);
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_appList = std::move(apps);
}

// Answers from the cache alone, without touching the store or the server. The list is therefore
// empty until the task started at sign-in has filled it.
QtPromise::QPromise<std::vector<EntAppInfo>> CWorkspaceModel::GetEntAppInfoList()
{
    return _onPool<std::vector<EntAppInfo>>([](CWorkspaceModel& self, const auto& resolve, const auto&) {
        std::vector<EntAppInfo> apps;
        {
            std::lock_guard<std::mutex> lock(self.m_mutex);
            apps = self.m_appList;
        }
        resolve(apps);
    });
}

QtPromise::QPromise<QString> CWorkspaceModel::GetEntAppInfoListStrToJs()
{
    return _onPool<QString>([](CWorkspaceModel& self, const auto& resolve, const auto& reject) {
        const auto workspace = self._workspaceDataMgr();
        std::lock_guard<std::mutex> storeLock(self.m_appStoreMutex);
        EntAppInfoList apps;
        // A failed read rejects before the cache is touched, so m_appList keeps its previous
        // content.
        if (!workspace || !workspace->GetEntAppInfoListFromLocal(apps)) {
            const QString failure = QStringLiteral("m_workspaceDataMgr->GetEntAppInfoListFromLocal failed");
            ZLOG_WARNING << failure;
            reject(failure);
            return;
        }
        // The default logo goes into iconName, which the JSON does not carry. It reaches only the
        // readers of the cached list; the exported logoStr is built from logoId instead.
        for (EntAppInfo& app : apps) {
            if (app.logoPath.isEmpty()) {
                app.iconName = kDefaultAppLogo;
            }
        }
        // Built before m_mutex is taken, because it reads and re-encodes logo files. Only the
        // assignment of the finished list needs that lock.
        const QString json = self._buildAppListJson(apps);
        {
            std::lock_guard<std::mutex> lock(self.m_mutex);
            self.m_appList = apps;
        }
        resolve(json);
    });
}

QString CWorkspaceModel::_buildAppListJson(const EntAppInfoList& apps) const
{
    const auto context = GetModelContext();
    const QString folder = context ? context->GetEntAppDir() : QString();
    QJsonArray list;
    // The filter applies to the export only: the cache keeps the skipped apps. For example, three
    // stored apps of which one has appType 0 give two entries in appList, while m_appList holds
    // three.
    for (const EntAppInfo& app : apps) {
        // The document assistant has a tab of its own.
        if (app.appType == 0 || app.appId == kSysDocAssistant) {
            continue;
        }
        // The logo id comes from the server: LogoPath keeps it inside the folder.
        const QString logo = folder.isEmpty() || app.logoId.isEmpty()
                                 ? QString()
                                 : _logoBase64(CInfoService::LogoPath(folder, app.logoId));
        // activeSortId, badge and isActive are fixed values, not read from the app record. logoStr
        // is an empty string when there is no app folder, no logo id or no readable image, and the
        // app is still listed.
        list.append(QJsonObject{{QStringLiteral("appId"), app.appId},
                                {QStringLiteral("appName"), app.appName},
                                {QStringLiteral("appType"), app.appType},
                                {QStringLiteral("sortId"), app.sortId},
                                {QStringLiteral("activeSortId"), 0},
                                {QStringLiteral("logoStr"), logo},
                                {QStringLiteral("badge"), 0},
                                {QStringLiteral("isActive"), true},
                                {QStringLiteral("isSys"), app.isSysApp}});
    }
    const QJsonObject document{{QStringLiteral("appList"), list}};
    return QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact));
}

// Decodes any image format Qt can read and encodes it again as PNG, so the page always gets PNG
// data whatever the file was. The result is bare base64 without a "data:" prefix. A missing file,
// an undecodable image or a failed save each give an empty string.
QString CWorkspaceModel::_logoBase64(const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        return {};
    }
    const QImage image(path);
    QByteArray png;
    QBuffer buffer(&png);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        return {};
    }
    return QString::fromLatin1(png.toBase64());
}

// The appId argument is ignored; the id that counts is the one inside info. info is captured by
// value because the task runs after this call has returned.
QtPromise::QPromise<bool> CWorkspaceModel::AddEntAppInfo(const QString& /*appId*/, const EntAppInfo& info)
{
    return _onPool<bool>([info](CWorkspaceModel& self, const auto& resolve, const auto&) {
        const auto workspace = self._workspaceDataMgr();
        std::lock_guard<std::mutex> storeLock(self.m_appStoreMutex);
        // Without a manager the && stops early and the promise resolves with false, just as when
        // the store refuses the app.
        const bool stored = workspace && workspace->AddEntAppInfo(info);
        // The cache mirrors the store: an app the store refused is not listed.
        if (stored) {
            std::lock_guard<std::mutex> lock(self.m_mutex);
            self.m_appList.push_back(info);
        }
        resolve(stored);
    });
}

QtPromise::QPromise<bool> CWorkspaceModel::IsSysNetdiskExist()
{
    // Looks only at the cache, so the answer is false until the list has been loaded after
    // sign-in.
    return _onPool<bool>([](CWorkspaceModel& self, const auto& resolve, const auto&) {
        bool found = false;
        {
            std::lock_guard<std::mutex> lock(self.m_mutex);
            found = std::any_of(self.m_appList.begin(), self.m_appList.end(),
                                [](const EntAppInfo& app) { return app.appId == kSysNetdisk; });
        }
        resolve(found);
    });
}

QString CWorkspaceModel::_withLang(const QString& url)
{
    QUrl parsed(url, QUrl::TolerantMode);
    QUrlQuery query(parsed);
    query.addQueryItem(QStringLiteral("lang"), CLocalization::GetLangLocaleName());
    parsed.setQuery(query);
    return parsed.toString(QUrl::FullyEncoded);
}

std::pair<bool, QString> CWorkspaceModel::_appUrl(const QString& appId, bool strict)
{
    QString url;
    ErrInfo err;
    if (const auto workspace = _workspaceDataMgr()) {
        workspace->GetAppUrl(appId, QString(), url, err);
    }
    // An empty URL is no app page, whatever the code says.
    if (url.isEmpty() || (strict && err.code != 0)) {
        ZLOG_WARNING << "WorkspaceModel::GetCEntAppUrl GetAppUrl fail, appId:" << appId;
        return {false, url};
    }
    return {true, _withLang(url)};
}

QtPromise::QPromise<std::pair<bool, QString>> CWorkspaceModel::GetCEntAppUrl(const QString& appId)
{
    return _onPool<std::pair<bool, QString>>([appId](CWorkspaceModel& self, const auto& resolve, const auto&) {
        resolve(self._appUrl(appId, false));
    });
}

void CWorkspaceModel::AsyncGetCEntAppUrl(const QString& appId, std::function<void(bool, QString)> callback)
{
    // The shared_ptr keeps the model alive while the worker uses it. It also means the model must
    // already be owned by a shared_ptr, since shared_from_this throws otherwise.
    auto self = shared_from_this();
    model_tasks::PostToPool([self, appId, callback = std::move(callback)] {
        auto [ok, url] = self->_appUrl(appId, true);
        // ok and url are structured bindings, which C++17 lambdas cannot capture by plain name,
        // hence the init-captures.
        model_tasks::RunOnObjectThread(self.get(), [callback, ok = ok, url = url] {
            if (callback) {
                callback(ok, url);
            }
        });
    });
}

QtPromise::QPromise<std::pair<bool, QString>> CWorkspaceModel::GetCEntAppUrlWithParams(const QString& appId,
                                                                                       const QString& params)
{
    return _onPool<std::pair<bool, QString>>([appId, params](CWorkspaceModel& self, const auto& resolve,
                                                             const auto&) {
        QString url;
        ErrInfo err;
        if (const auto workspace = self._workspaceDataMgr()) {
            workspace->GetAppUrl(appId, params, url, err);
        }
        // Only an empty URL counts as failure; the error code is just logged. Unlike
        // GetCEntAppUrl, this adds no lang item, so a caller that needs one must pass it in
        // params.
        const bool failed = url.isEmpty();
        if (failed) {
            ZLOG_WARNING << " InfoService::Instance()->GetAppUrl2 fail,errCode:" << err.code;
        }
        resolve(std::make_pair(!failed, url));
    });
}

QtPromise::QPromise<std::pair<QString, int>> CWorkspaceModel::GetEntServerInfoWithToken()
{
    return _onPool<std::pair<QString, int>>([](CWorkspaceModel& self, const auto& resolve, const auto&) {
        QString url;
        ErrInfo err;
        if (const auto workspace = self._workspaceDataMgr()) {
            workspace->GetAppUrl(kSysExmailAssistant, QString(), url, err);
        }
        // Changes url in place and reports nothing back. The code in the result belongs to the
        // GetAppUrl request alone: when no token is put in, url stays as received and err.code is
        // the same.
        self.replaceEntIdentifyToken(url);
        resolve(std::make_pair(url, err.code));
    });
}

// Each step from context to API to HTTP object may yield null, and created tells that case apart
// from an object whose URL is empty. Callers must test created, not the returned text.
QString CWorkspaceModel::_fullUrl(const QString& path, bool& created)
{
    const auto context = GetModelContext();
    const auto api = context ? context->Api() : nullptr;
    const auto http = api ? api->CreateCipherHttp(path.toStdString()) : nullptr;
    created = http != nullptr;
    if (!http) {
        ZLOG_WARNING << "g_appModel->Api()->CreateCipherHttp return cipherHttp is nullptr.";
        return {};
    }
    return QString::fromStdString(http->GetFullUrl());
}

QtPromise::QPromise<QString> CWorkspaceModel::GetEntFullUrl(const QString& path)
{
    return _onPool<QString>([path](CWorkspaceModel& self, const auto& resolve, const auto& reject) {
        bool created = false;
        const QString url = self._fullUrl(path, created);
        if (!created) {
            reject(QStringLiteral("no HTTP object"));
            return;
        }
        const auto context = GetModelContext();
        const auto api = context ? context->Api() : nullptr;
        // A path can name another host ("@host/..."): the session token stays with our servers.
        const bool mayCarry = CInfoService::MayCarryIdentityToken(url);
        const QString token = api && mayCarry ? QString::fromStdString(api->GetHttpToken()) : QString();
        if (!mayCarry) {
            ZLOG_WARNING << "no HTTP token for a URL outside the enterprise's hosts: " << QUrl(url).host();
        }
        resolve(AppendTokenToAppUrl(url, token));
    });
}

// Resolves with the bare URL: unlike GetEntFullUrl, it adds no HTTP token.
QtPromise::QPromise<QString> CWorkspaceModel::GetEntAppMgrFullUrl()
{
    return _onPool<QString>([](CWorkspaceModel& self, const auto& resolve, const auto& reject) {
        bool created = false;
        const QString url = self._fullUrl(kAppMgrPath, created);
        if (!created) {
            reject(QStringLiteral("no HTTP object"));
            return;
        }
        resolve(url);
    });
}

// Blocks the calling worker for the requests and the pauses. If the first attempt fails and the
// second succeeds, the cost is one pause of 200 ms and the result is true. A missing manager
// returns false at once, since retrying would not help.
bool CWorkspaceModel::_getIdentifyToken(QString& token)
{
    const auto workspace = _workspaceDataMgr();
    if (!workspace) {
        return false;
    }
    for (int attempt = 1; attempt <= kTokenAttempts; ++attempt) {
        if (workspace->GetEntIdentifyToken(token)) {
            return true;
        }
        // The token text never goes to the log.
        ZLOG_WARNING << "m_workspaceDataMgr->GetEntIdentifyToken failed, attempt:" << attempt;
        m_sleep(kTokenRetryPauseMs);
    }
    return false;
}

// url is written only on success, and then it also gains the default scheme. In the other two
// cases it stays exactly as passed in. A true result therefore does not prove that url carries a
// token: it also covers a host that may not have one.
bool CWorkspaceModel::_putIdentityToken(QString& url)
{
    const QString target = CInfoService::WithDefaultScheme(url);
    // Tested before a token is requested, so URLs of other hosts cost neither a request nor retry
    // pauses. The test uses target because a host can be told from the path only once a scheme is
    // present.
    if (!CInfoService::MayCarryIdentityToken(target)) {
        ZLOG_INFO << "no identity token for a URL outside the enterprise's hosts: " << QUrl(target).host();
        return true;
    }
    QString token;
    if (!_getIdentifyToken(token)) {
        return false;
    }
    ZLOG_INFO << ", url:" << url << ", Identify token: ****** (" << token.size() << " characters)";
    url = AppendTokenToAppUrl(target, token);
    return true;
}

void CWorkspaceModel::replaceEntIdentifyToken(QString& url)
{
    (void)_putIdentityToken(url);
}

// Token failure does not reject; callers have to test the bool before using the text.
QtPromise::QPromise<std::pair<bool, QString>> CWorkspaceModel::GetEntIdentifyToken()
{
    return _onPool<std::pair<bool, QString>>([](CWorkspaceModel& self, const auto& resolve, const auto&) {
        QString token;
        const bool ok = self._getIdentifyToken(token);
        resolve(std::make_pair(ok, token));
    });
}

// Fire and forget: the report's result is not passed on, and without a manager nothing is sent.
void CWorkspaceModel::SendAppOpenMsg(const QString& appId)
{
    ZLOG_INFO << "send app open msg";
    auto self = shared_from_this();
    model_tasks::PostToPool([self, appId] {
        if (const auto workspace = self->_workspaceDataMgr()) {
            workspace->ReportEntAppOpen(appId);
        }
    });
}

QtPromise::QPromise<std::pair<QStringList, QStringList>> CWorkspaceModel::GetRAsignalServerInfo()
{
    return _onPool<std::pair<QStringList, QStringList>>([](CWorkspaceModel& self, const auto& resolve,
                                                           const auto&) {
        QStringList arguments;
        QStringList secretArguments;
        const auto workspace = self._workspaceDataMgr();
        if (!workspace || !workspace->GetSignalServerInfo(arguments, secretArguments)) {
            ZLOG_WARNING << "GetRAsignalServerInfo failed";
            // A failed call may have filled one list or part of it. Clearing both keeps a caller
            // from starting with incomplete options.
            arguments.clear();
            secretArguments.clear();
        }
        resolve(std::make_pair(arguments, secretArguments));
    });
}

QtPromise::QPromise<bool> CWorkspaceModel::GetGroupAnnouncementSwitch()
{
    return _onPool<bool>([](CWorkspaceModel& self, const auto& resolve, const auto& reject) {
        bool on = false;
        ErrInfo err;
        const auto workspace = self._workspaceDataMgr();
        // Failure rejects instead of resolving with false, so that a switch that is off can be
        // told from one that could not be read. The fixed text stands in when the error has no
        // message, as can happen when there was no manager to ask.
        if (!workspace || !workspace->GetGroupAnnouncementCfg(on, err)) {
            ZLOG_WARNING << "GetGroupAnnouncementSwitch failed, code:" << err.code;
            reject(err.message.isEmpty() ? QStringLiteral("group announcement switch unknown") : err.message);
            return;
        }
        resolve(on);
    });
}
