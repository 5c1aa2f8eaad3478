// The sign-in's set-up, the current account and the signed-in user's folders.

#include "app_model.h"
#include "setting_model.h"

#include "login_model.h"

#include "client_utils/protected_fields.h"
#include "client_utils/session_id.h"
#include "client_utils/time_text.h"
#include "client_utils/user_texts.h"
#include "core/log_message.h"
#include "core/task.h"
#include "feedback_data_mgr.h"
#include "file_data_mgr.h"
#include "org_data_mgr.h"
#include "platform/app_paths.h"
#include "platform/localization.h"
#include "data/record_context.h"
#include "platform/log_stream_qt.h"
#include "search_data_mgr.h"
#include "session_data_mgr.h"
#include "setting_data_mgr.h"
#include "state_data_mgr.h"
#include "upgrade_data_mgr.h"
#include "workspace_data_mgr.h"

#include "zr_gen/account_info.h"

#include "qbreakpad_handler.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

// Tasks posted under this name run one after another in posting order. _handleLoginSucc relies on
// that: its announcements must use the same queue as _initDataMgrs, or listeners could run before
// the data managers exist.
constexpr char kDefaultQueue[] = "default";

std::string ToUtf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// What records decode and pack with: the signed-in user and the interface language, fixed for the
// session (a snapshot, so any thread may read it).
class SignedInRecordContext final : public IRecordContext {
public:
    SignedInRecordContext(qint64 gid, QString chsName, QString account)
        : m_gid(gid), m_chsName(std::move(chsName).trimmed()), m_account(std::move(account)),
          m_langCode(CLocalization::GetLangCode()), m_langVariant(CLocalization::GetLangVariant(m_langCode).toLower())
    {
    }
    qint64 SignedInGid() const override { return m_gid; }
    QString SignedInChsName() const override { return m_chsName; }
    QString SignedInAccount() const override { return m_account; }
    QString LangCode() const override { return m_langCode; }
    QString LangVariant() const override { return m_langVariant; }

private:
    const qint64 m_gid;
    const QString m_chsName;
    const QString m_account;
    // Must stay declared above m_langVariant: members are initialised in declaration order, and
    // the variant is worked out from this code.
    const QString m_langCode;
    const QString m_langVariant;
};

// Without an application object the answer is false, so such a caller is treated like a worker
// thread.
bool OnMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

} // namespace

// Runs the steps of a finished sign-in in a fixed order: what later work reads (record context,
// folders, account folder) is set up on the calling thread first, then the slow opening of the
// data managers goes to the serial queue, and the announcements are posted behind it. Without an
// API object nothing happens at all.
void AppModel::_handleLoginSucc(qint64 gid)
{
    const auto api = Api();
    if (!api) {
        return;
    }
    // A missing account record does not stop the sign-in: the steps below then run with buin 0 and
    // an empty account text.
    const auto info = api->GetLoginAccountInfo();
    const int32_t buin = info ? info->Buin() : 0;
    const std::string account = info ? info->Account() : std::string();
    const QString accountText = _fromUtf8(account);
    ZLOG_INFO << "buin:" << buin << " account:" << account << " gid:" << gid;

    // Set before anything is posted, so the data managers' task already finds the signed-in user
    // and language.
    SetRecordContext(std::make_shared<const SignedInRecordContext>(
        gid, info ? _fromUtf8(info->ChsName()) : QString(), accountText));
    // Must come before _initDataMgrs is posted, which opens its stores under the /db folder made
    // here.
    _createUserDirs();
    api->SetupAccountDir(buin, gid, account);
    // The tasks hold this shared pointer, so the model stays alive until the last of them has run.
    auto self = shared_from_this();
    // exchange returns the former value: the first sign-in gets false and posts the creation, a
    // repeated one gets true and skips it. The announcements further down are posted each time.
    if (!m_dataMgrsPosted.exchange(true)) {
        zr::PostSerialTask(kDefaultQueue, [self, gid] { self->_initDataMgrs(gid); });
    }
    zr::PostTask([self] { self->_setCrashUploadUrl(); });
    SetCurrentUserKey(QString::number(buin), gid, accountText);
    // An own gid in global form names the own enterprise before the rca list does, so that
    // colleagues' global gids are not taken for a connected enterprise's.
    if (ClientUtils::IsGlobalGid(gid) && ClientUtils::GetCurrentBuin() == 0) {
        // Zero stands for not set yet, so a value that is already there is kept.
        ClientUtils::SetCurrentBuin(ClientUtils::GetBuinFromGid(gid));
    }
    api->SetUserAccout(buin, gid, account);
    api->SaveLoginAccountIndex(ClientUtils::GetCurrentMSecsSinceEpoch());
    _removeUserDnsStore(buin, gid, accountText);
    _moveCloudDnsFileToAccount(buin);
    zr_gen::Api::ClearDnsCacheStoreFile();
    // Behind the data managers' creation on the same queue: every model's login handling finds them.
    zr::PostSerialTask(kDefaultQueue, [self, gid] { emit self->onLoginSuccFromAppModel(gid); });
    // Posted after the login signal because it waits for two requests; in this order they do not
    // hold the signal back.
    zr::PostSerialTask(kDefaultQueue, [self, gid] { self->_announceEntNameAndSign(gid); });
    // While the data managers open: the sign-in's news comes back to this thread after them.
    if (m_signedInHandler) {
        m_signedInHandler();
    }
}

// Called for its side effect, so the returned paths are dropped. While there is no account with a
// non-zero gid, _userPath returns early and no folder is made.
void AppModel::_createUserDirs() const
{
    for (const char* sub : {"", "/avatar", "/db", "/image", "/audio", "/imgcard", "/file"}) {
        _userPath(QLatin1String(sub), true);
    }
}

// _initDataMgrs reads the handler once and passes it to the session data manager, so it has to be
// set before that task runs.
void AppModel::SetAvatarRefreshedHandler(std::function<void(const QString& keyId)> handler)
{
    std::lock_guard<std::mutex> lock(m_dataMgrMutex);
    m_avatarRefreshedHandler = std::move(handler);
}

// Returns a copy, so the caller can use the handler without holding the mutex.
std::function<void(const QString& keyId)> AppModel::AvatarRefreshedHandler() const
{
    std::lock_guard<std::mutex> lock(m_dataMgrMutex);
    return m_avatarRefreshedHandler;
}

// Builds the whole set in a local object, starts each store and publishes the set in one step at
// the end, so a reader taking the mutex finds either no new managers or the complete set. It
// blocks while the session store opens and therefore belongs on the queue, not on the main thread.
void AppModel::_initDataMgrs(qint64 gid)
{
    const auto info = _account();
    const int32_t buin = info ? info->Buin() : 0;
    const int32_t orgId = info ? info->OrgId() : 0;
    const QString dbDir = GetDbDir();
    const QString password = ClientUtils::GetDbPassword();

    DataMgrs made;
    made.session = std::make_shared<CSessionDataMgr>();
    made.session->SetAvatarRefreshed(AvatarRefreshedHandler());
    made.org = std::make_shared<COrgDataMgr>();
    // The search sources below keep weak pointers, so the search manager does not prolong the life
    // of the other managers. Each source locks its pointer for the length of one call and gives
    // null or an empty list once the manager is gone.
    std::weak_ptr<COrgDataMgr> org = made.org;
    std::weak_ptr<CSessionDataMgr> session = made.session;
    std::weak_ptr<CWorkspaceDataMgr> workspace;
    made.workspace = std::make_shared<CWorkspaceDataMgr>();
    workspace = made.workspace;
    CSearchDataMgr::Sources sources;
    sources.orgDataMgr = [org] { return org.lock(); };
    sources.sessionStore = [session] {
        const auto mgr = session.lock();
        return mgr ? mgr->GetStoreProxy() : nullptr;
    };
    sources.entApps = [workspace] {
        EntAppInfoList apps;
        if (const auto mgr = workspace.lock()) {
            mgr->GetEntAppInfoListFromLocal(apps);
        }
        return QVector<EntAppInfo>(apps.begin(), apps.end());
    };
    sources.entAppDir = GetEntAppDir();
    made.search = std::make_shared<CSearchDataMgr>(std::move(sources));
    made.setting = std::make_shared<CSettingDataMgr>();
    made.upgrade = std::make_shared<CUpgradeDataMgr>();
    made.state = std::make_shared<CStateDataMgr>();
    made.file = std::make_shared<CFileDataMgr>();
    made.feedback = std::make_shared<CFeedbackDataMgr>();

    // Each open derives its database key, which takes a while: the organisation, workspace and
    // setting stores open on their own queues, ahead of all later work there, while the session
    // store opens here, since the recent sessions are read from it first.
    made.org->Init(dbDir, password, orgId);
    made.workspace->Init(gid, buin);
    made.setting->Init(gid);
    // A failed open is only logged. The manager is still published with the others, so users of
    // the set get an object whose store did not open, not a null pointer.
    if (!made.session->Init(gid, dbDir, password)) {
        ZLOG_ERROR << "session data manager did not open its store in " << dbDir;
    }
    made.setting->SetOrgDataMgr(made.org);
    made.file->Init();
    made.feedback->Init();

    std::lock_guard<std::mutex> lock(m_dataMgrMutex);
    // Shutdown may have begun while the stores were opening; the new set is then not published. It
    // is declared before the lock and so destroyed after it, which means the managers are released
    // with the mutex free.
    if (!m_shutdown) {
        m_dataMgrs = std::move(made);
    }
}

void AppModel::_setCrashUploadUrl()
{
    // The address is fetched on the calling worker; just the finished URL travels to the main
    // loop.
    const QUrl url(GetCrashUploadUrl());
    // The handler is used on the main thread; it ignores an empty or non-https address.
    _onMainLoop([url] { QBreakpadHandler::instance()->setUploadUrl(url); });
}

// A missing file ends the work early, so the server cache is cleared only when this account had a
// stored file, and then even if deleting that file failed.
void AppModel::_removeUserDnsStore(int32_t buin, qint64 gid, const QString& account) const
{
    const QString path = GetUserDnsStorePath(QString::number(buin), gid, account);
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        return;
    }
    if (!QFile::remove(path)) {
        ZLOG_ERROR << "delete file error:" << path;
    }
    if (const auto api = Api()) {
        api->ClearServerCache();
    }
}

// Not a plain rename: the address is read through the API's cache, written to the account's own
// file under the signed-in buin, and the pre-login file is deleted afterwards.
void AppModel::_moveCloudDnsFileToAccount(int32_t buin) const
{
    const QString preLogin = GetDocumentsDir() + GetCloudDnsStorePath();
    // With an empty documents folder, preLogin would consist of the store path alone and could
    // name a file elsewhere.
    if (GetDocumentsDir().isEmpty() || !QFileInfo::exists(preLogin)) {
        return;
    }
    std::string outerHost;
    std::string innerHost;
    int32_t port = 0;
    int32_t cachedBuin = 0;
    zr_gen::Api::GetCloudDnsAddressFromCache(outerHost, innerHost, port, cachedBuin);
    const QString target = GetCurrentUserCloudDnsStorePath();
    // One host or a non-zero cached buin is enough to count as an address; a port is not. With
    // both hosts empty, port 443 and cached buin 0, nothing is written.
    if ((!outerHost.empty() || !innerHost.empty() || cachedBuin != 0) && !target.isEmpty()) {
        zr_gen::Api::SetCloudDnsAddress(ToUtf8(target), outerHost, innerHost, port, buin);
    }
    // Deleted whether or not an address was carried over, so the next sign-in does not pick it up
    // again.
    QFile::remove(preLogin);
}

void AppModel::_announceEntNameAndSign(qint64 gid)
{
    // Both are blocking requests of the login model; empty after a failed request, and announced
    // all the same.
    const QString shortName = m_loginModel ? m_loginModel->GetEntShortName() : QString();
    const QString sign = m_loginModel ? m_loginModel->GetSignList() : QString();
    auto self = shared_from_this();
    // Only the API call moves to the main loop. The two signals below are emitted on the queue's
    // thread.
    zr::RunOnMainLoop([self, gid, shortName] {
        if (const auto api = self->Api()) {
            api->SetLastLoginUser(gid, ToUtf8(shortName));
        }
    });
    emit onEntNameChanged(shortName);
    emit onSignNameChanged(sign);
}

// --- the current account

qint64 AppModel::GetBuin() const
{
    const auto info = _account();
    return info ? info->Buin() : 0;
}

qint64 AppModel::GetGid() const
{
    const auto info = _account();
    return info ? info->Gid() : 0;
}

QString AppModel::GetShowName(const QString& chsName, const QString& engName, const QString& account) const
{
    const auto settings = SettingDataMgr();
    int rule = CSettingDataMgr::kDefaultNameRule;
    // ShowNameByRule uses the rule only when both names are present, so otherwise the lookup,
    // which may wait for the server on a worker, is spared.
    if (settings && !chsName.isEmpty() && !engName.isEmpty()) {
        // The main thread takes the cached rule and never waits for the server.
        rule = settings->GetEntComCfgLimit(OnMainThread());
    }
    return ShowNameByRule(rule, chsName, engName, account);
}

QString AppModel::ShowNameByRule(int rule, const QString& chsName, const QString& engName, const QString& account)
{
    if (chsName.isEmpty() || engName.isEmpty()) {
        // Falls back from the Chinese name to the English one and then to the account: with no
        // Chinese name, "Ann" and "a1" give "Ann"; with neither name they give "a1".
        return ClientUtils::StripBidiControls(chsName.isEmpty() ? (engName.isEmpty() ? account : engName) : chsName);
    }
    // With both names the rules are the shared name modes, the Chinese name taking the first place.
    return ClientUtils::FormatUserName(rule, chsName, engName);
}

QString AppModel::GetRecvFilePath() const
{
    return m_settingModel ? m_settingModel->GetRecvFilePath() : GetDefaultRecvFileDir();
}

QString AppModel::GetFileLastSaveAsDir() const
{
    std::string dir;
    if (const auto api = Api()) {
        api->GetUserFileSaveAsDir(dir);
    }
    if (dir.empty()) {
        ZLOG_INFO << "last save as dir is empty";
    }
    return _fromUtf8(dir);
}

void AppModel::UpdateFileLastSaveAsDir(const QString& dir)
{
    // The write is queued, so GetFileLastSaveAsDir may still return the former folder right after
    // this call. Several updates are applied in the order they were made.
    auto self = shared_from_this();
    zr::PostDefaultSerialTask([self, dir] {
        if (const auto api = self->Api()) {
            api->SetUserFileSaveAsDir(ToUtf8(dir));
        }
    });
}

// --- the user's folders

QString AppModel::_userPath(const QString& sub, bool make) const
{
    // An empty path means that no user folder is known; callers that append a name must test for
    // it first.
    const auto info = _account();
    if (!info || info->Gid() == 0) {
        return {};
    }
    // The user folder holds the account's server-cache file, so its name comes with that file's
    // path, encoded as the foundation encodes every per-user name.
    const QString dnsStore = GetUserDnsStorePath(QString::number(info->Buin()), info->Gid(), _fromUtf8(info->Account()));
    if (dnsStore.isEmpty()) {
        return {};
    }
    // sub is appended as it stands and needs its own leading slash: "/d/u/x.store" with "/db"
    // gives "/d/u/db".
    const QString path = QFileInfo(dnsStore).path() + sub;
    if (make) {
        MakePrivateDir(path);
    }
    return path;
}

// Getters that leave out the second argument only name a path. Whoever writes there needs the
// folder made elsewhere, as _createUserDirs does for some of them.
QString AppModel::GetUserDataDir() const { return _userPath({}); }
QString AppModel::GetAudioDir() const { return _userPath(QStringLiteral("/audio")); }
QString AppModel::GetAvatarDir() const { return _userPath(QStringLiteral("/avatar")); }
// Passing true creates the folder on the call itself, since _createUserDirs does not cover it.
QString AppModel::GetClearCacheCfgVersionDir() const { return _userPath(QStringLiteral("/ClearCacheCfgVersion"), true); }
QString AppModel::GetCommonDir() const { return _userPath(QStringLiteral("/common")); }
QString AppModel::GetCustomMenuDir() const { return _userPath(QStringLiteral("/customMenu")); }
QString AppModel::GetCustomMenuUploadDir() const { return _userPath(QStringLiteral("/customMenu/upload")); }
QString AppModel::GetDbDir() const { return _userPath(QStringLiteral("/db")); }
// This names a file, so make must stay false; otherwise a folder would be requested under the
// file's name.
QString AppModel::GetOrgDbPath() const { return _userPath(QStringLiteral("/db/org.db")); }
QString AppModel::GetDbTmpDir() const { return _userPath(QStringLiteral("/db/tmp")); }
QString AppModel::GetOrgTmpDbPath() const { return _userPath(QStringLiteral("/db/tmp/org.db")); }
QString AppModel::GetDefaultRecvFileDir() const { return _userPath(QStringLiteral("/file")); }
QString AppModel::GetEntAppDir() const { return _userPath(QStringLiteral("/entApp")); }
QString AppModel::GetEntAppMenusStorePath() const { return _userPath(QStringLiteral("/entApp/appMenus.store")); }
QString AppModel::GetImageCardDir() const { return _userPath(QStringLiteral("/imgcard")); }
QString AppModel::GetImageDir() const { return _userPath(QStringLiteral("/image")); }
QString AppModel::GetImageTempDir() const { return _userPath(QStringLiteral("/image/temp")); }
QString AppModel::GetOnlineDocBtnDir() const { return _userPath(QStringLiteral("/onlineDocBtn"), true); }
QString AppModel::GetUploadDir() const { return _userPath(QStringLiteral("/upload"), true); }

// name is joined unchanged and must already be a plain file name; CAvatarSubModel passes it
// through SafeFileIdName first. The empty test keeps a signed-out call from yielding "/name" at
// the file system root.
QString AppModel::GetAvatarPath(const QString& name) const
{
    const QString dir = GetAvatarDir();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + name;
}

QString AppModel::GetImagePath(const QString& name) const
{
    const QString dir = GetImageDir();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + name;
}

QString AppModel::GetImageTempPath(const QString& name) const
{
    // The temp folder is only named here, not created.
    const QString dir = GetImageTempDir();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + name;
}
