/*
 * Carries sign-in requests to the core library and its answers back to the login interface. Most
 * requests go through _post, which runs them on the core library's main loop; the answers arrive
 * as AppModel signals, and the private slots pass them on. Init must come first, since without the
 * application model there is no API and posted requests are dropped. HasBeenLoggined takes the
 * account guard before a sign-in and keeps the server's hosts; _onLoginSucc uses both to check the
 * account that really signed in, and undoes the sign-in if another process holds it.
 */
#include "login_model.h"

#include "app_model.h"
#include "model_tasks.h"

#include "core/log_message.h"
#include "core/task.h"
#include "model/account_mgr.h"
#include "model/api.h"
#include "platform/app_paths.h"
#include "run_guard.h"
#include "zr_gen/account_info.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace {

constexpr qint64 kLogKeepSeconds = 1209600; // 14 days

std::string Utf8(const QString& text)
{
    return text.toStdString();
}

} // namespace

// The instance is held by a shared pointer, which shared_from_this in _post and
// LoadAllUserPreLoginInfoList depends on.
std::shared_ptr<CLoginModel> CLoginModel::GetInstance()
{
    return model_tasks::ProcessWide<CLoginModel>();
}

CLoginModel::CLoginModel()
{
    // Queued connections copy their arguments by registered type, so the types are made known
    // before a signal can carry them.
    qRegisterMetaType<LoginInfo>("LoginInfo");
    qRegisterMetaType<LoginInfoList>("LoginInfoList");
    qRegisterMetaType<E_FORGOT_PWD_PERMISSION>("E_FORGOT_PWD_PERMISSION");
}

CLoginModel::~CLoginModel() = default;

// The application model owns this one, so only a weak pointer to it is kept; a shared one would
// form a cycle and neither would be freed. A second call would connect the signals again and
// deliver the answers twice.
void CLoginModel::Init(const std::shared_ptr<AppModel>& app)
{
    m_app = app;
    AppModel* source = app.get();
    connect(source, &AppModel::onKickOutEvent, this, &CLoginModel::_onKickOut);
    connect(source, &AppModel::onLoginSuccFromAppModel, this, &CLoginModel::_onLoginSucc);
    connect(source, &AppModel::onLoginFailed, this, &CLoginModel::_onLoginFailed);
    connect(source, &AppModel::onFetchEnterpriseInfoSucc, this, &CLoginModel::_onFetchEnterpriseInfoSucc);
    connect(source, &AppModel::onFetchEnterpriseInfoFailed, this, &CLoginModel::_onFetchEnterpriseInfoFailed);
    connect(source, &AppModel::onSendSmsCodeSucc, this, &CLoginModel::_onSendSmsCodeSucc);
    connect(source, &AppModel::onSendSmsCodeFail, this, &CLoginModel::_onSendSmsCodeFail);
    connect(source, &AppModel::onSendLoginCodeSucc, this, &CLoginModel::_onSendLoginCodeSucc);
    connect(source, &AppModel::onSendLoginCodeFail, this, &CLoginModel::_onSendLoginCodeFail);
    connect(source, &AppModel::onVerifySmsCodeSucc, this, &CLoginModel::_onVerifySmsCodeSucc);
    connect(source, &AppModel::onVerifySmsCodeFail, this, &CLoginModel::_onVerifySmsCodeFail);
}

// Null before Init, and again once the application model is gone, so callers test the result.
std::shared_ptr<zr::Api> CLoginModel::_api() const
{
    const auto app = m_app.lock();
    return app ? app->Api() : nullptr;
}

void CLoginModel::_post(std::function<void(zr::Api&)> call)
{
    auto self = shared_from_this();
    zr::RunOnMainLoop([self, call = std::move(call)] {
        // The API is looked up when the task runs, not when it is posted, because the application
        // model may go away in between. The request is then dropped and no signal answers it.
        if (const auto api = self->_api()) {
            call(*api);
        }
    });
}

// --- sign-in

void CLoginModel::LoginWithAccountPwd(const QString& account, int buin, const QString& password, bool autoLogin,
                                      bool rememberPassword)
{
    // The texts are converted while the capture is built, so the task holds its own strings and no
    // reference to the caller's arguments.
    _post([account = Utf8(account), buin, password = Utf8(password), autoLogin, rememberPassword](zr::Api& api) {
        api.LoginWithUserName(account, buin, password, autoLogin, rememberPassword);
    });
}

void CLoginModel::LoginWithSmsCode(const QString& smsCode, const QString& account, const QString& password,
                                   bool autoLogin)
{
    _post([code = Utf8(smsCode), account = Utf8(account), password = Utf8(password), autoLogin](zr::Api& api) {
        api.LoginWithMobileAndAccountPwd(code, account, password, autoLogin);
    });
}

void CLoginModel::LoginWithMobile(const QString& smsCode, bool autoLogin)
{
    _post([code = Utf8(smsCode), autoLogin](zr::Api& api) { api.LoginWithMobile(code, autoLogin); });
}

void CLoginModel::LoginWithEmail(const QString& code, bool autoLogin)
{
    _post([code = Utf8(code), autoLogin](zr::Api& api) { api.LoginWithEmail(code, autoLogin); });
}

void CLoginModel::LoginWithQrCode(bool autoLogin)
{
    _post([autoLogin](zr::Api& api) { api.LoginWithQrCode(autoLogin); });
}

void CLoginModel::ReverseLogin(const QString& loginKey, int buin)
{
    _post([key = Utf8(loginKey), buin](zr::Api& api) { api.ReverseLogin(key, buin); });
}

void CLoginModel::SendSmsCode(const QString& mobile, int buin, bool autoLogin)
{
    _post([mobile = Utf8(mobile), buin, autoLogin](zr::Api& api) { api.RequestSmsCodeForAccount(mobile, buin, autoLogin); });
}

void CLoginModel::SendLoginCode(int buin, const QString& email, const QString& mobile, const QString& account)
{
    _post([buin, email = Utf8(email), mobile = Utf8(mobile), account = Utf8(account)](zr::Api& api) {
        // The API takes mobile before email, the reverse of this method's parameters. Both are
        // strings, so a swap would compile unnoticed.
        api.RequestLoginCode(buin, mobile, email, account);
    });
}

void CLoginModel::RequestSmsCode()
{
    _post([](zr::Api& api) { api.RequestSmsCode(); });
}

void CLoginModel::VerifySmsCode(const QString& smsCode)
{
    _post([code = Utf8(smsCode)](zr::Api& api) { api.VerifyLoginSmsCode(code); });
}

void CLoginModel::FetchEnterpriseInfo(const QString& mobile, bool flag)
{
    _post([mobile = Utf8(mobile), flag](zr::Api& api) { api.FetchEnterpriseInfo(mobile, flag); });
}

// Does not use _post, because the signal has to come even without an API: the list is then empty
// and the waiting interface still gets its answer.
void CLoginModel::LoadAllUserPreLoginInfoList()
{
    auto self = shared_from_this();
    zr::RunOnMainLoop([self] {
        zr_gen::Api::ClearDnsCacheStoreFile();
        const auto api = self->_api();
        LoginInfoList list;
        if (api) {
            // _fillHosts is passed in as a callback that completes a record with the server
            // addresses stored for its account.
            list = login_rules::PreLoginList(api->GetAllUserPreLoginInfoList(),
                                             [&self](LoginInfo& info) { self->_fillHosts(info); });
        }
        emit self->onLoadAllUserPreLoginInfoListSucc(list);
    });
}

void CLoginModel::_fillHosts(LoginInfo& info) const
{
    const QString relative = GetUserCloudDnsStorePath(info.buin, info.gid, info.account);
    const QString full = GetDocumentsDir() + relative;
    // An empty relative path would leave just the documents folder, and an empty documents folder
    // would leave a path that starts elsewhere, so both are tested besides the file. The record
    // then keeps its default hosts and port.
    if (relative.isEmpty() || GetDocumentsDir().isEmpty() || !QFileInfo(full).isFile()) {
        ZLOG_ERROR << "get cloud dns filePath is not exist. filePath:" << Utf8(full);
        return;
    }
    std::string outerHost;
    std::string innerHost;
    int32_t port = 0;
    int32_t buin = 0;
    // The API is given the relative path, although the test above needs the full one. The buin
    // read from the file is not used; the record keeps its own.
    zr_gen::Api::GetCloudDnsAddressFromFile(Utf8(relative), outerHost, innerHost, port, buin);
    info.outerHost = QString::fromStdString(outerHost);
    info.innerHost = QString::fromStdString(innerHost);
    info.port = port;
}

void CLoginModel::Relogin(const QString& buin, qint64 gid, bool autoLogin, bool rememberPassword)
{
    const auto api = _api();
    if (!api) {
        return;
    }
    // Relogin takes no arguments, so the account and both flags have to be set, and the account
    // list applied, before it is called.
    api->SetLoginUserAccount(Utf8(buin), gid);
    api->SetIsAutoLogin(autoLogin);
    api->SetIsRememberPassword(rememberPassword);
    api->ApplyLoginAccountList();
    api->Relogin();
}

bool CLoginModel::IsKeyringAvailable() const
{
    const auto api = _api();
    const auto accounts = api ? api->GetAccountMgr() : nullptr;
    // A missing account manager also counts as available, so false is returned only when the
    // manager itself says so.
    return !accounts || accounts->IsKeyringAvailable();
}

void CLoginModel::CancelLogin()
{
    if (const auto api = _api()) {
        api->Disconnect();
        api->ClearServerCache();
    }
    // A static call that needs no API, so the DNS cache file is cleared even when there is no
    // connection to end.
    zr_gen::Api::ClearDnsCacheStoreFile();
}

void CLoginModel::CreateLoginAccount()
{
    if (const auto api = _api()) {
        api->CreateLoginAccount();
    }
}

void CLoginModel::Logout()
{
    if (const auto api = _api()) {
        api->Logout();
    }
}

void CLoginModel::SwitchAccount()
{
    // This call is made directly and the logout is posted, so the account switch is noted before
    // the main loop gets to the logout.
    if (const auto api = _api()) {
        api->SwitchAccount();
    }
    _post([](zr::Api& api) { api.Logout(); });
}

void CLoginModel::RemoveAccountLoginInfo(qint64 gid)
{
    if (const auto api = _api()) {
        api->RemoveAccountLoginInfo(gid);
    }
}

// --- the same-account guard

LoginInfo CLoginModel::GetLoginInfo() const
{
    return m_loginInfo;
}

// To be called before the sign-in request, which should go out only on true. On false the new
// guard object stays in m_guard without holding the account, until it is replaced or dropped.
bool CLoginModel::HasBeenLoggined(const LoginInfo& loginInfo)
{
    m_loginInfo.innerHost = loginInfo.innerHost;
    m_loginInfo.port = loginInfo.port;
    // The whole record is kept because _guardSignedInAccount needs its hosts later; the password
    // is not needed for that and would otherwise stay in memory with the model.
    m_guardHosts = loginInfo;
    m_guardHosts.password.clear();
    ZLOG_INFO << "storage account, outerHost:" << Utf8(loginInfo.outerHost) << " innerHost:"
              << Utf8(loginInfo.innerHost) << " account:" << Utf8(loginInfo.account) << " buin:" << Utf8(loginInfo.buin);
    // The old guard goes before the next is built, so this model does not have two RunGuards for
    // the same account at once.
    _dropGuard();
    m_guard = std::make_unique<RunGuard>(login_rules::GuardKey(loginInfo));
    return m_guard->tryToRun();
}

// Gives up the hold but keeps the object, unlike _dropGuard. A guard that exists may therefore
// hold nothing, which is why _guardSignedInAccount asks IsHolding as well as the key.
void CLoginModel::ReleaseLoginGuard()
{
    if (m_guard) {
        m_guard->release();
    }
}

void CLoginModel::_dropGuard()
{
    m_guard.reset();
}

bool CLoginModel::_guardSignedInAccount()
{
    const auto api = _api();
    const auto account = api ? api->GetLoginAccountInfo() : nullptr;
    // With no account known there is nothing to guard, and the sign-in is let through.
    if (!account) {
        return true;
    }
    // The key of the account that did sign in: a QR, SMS, e-mail or reverse sign-in learns it only
    // now, and a guard taken for the typed-in record may name another account.
    const bool guarded = !m_guardHosts.outerHost.isEmpty() || !m_guardHosts.innerHost.isEmpty();
    // The hosts of the last HasBeenLoggined call come first. If it named none, or was not made,
    // those in m_loginInfo are used.
    const LoginInfo& hosts = guarded ? m_guardHosts : m_loginInfo;
    const QString key = login_rules::GuardKey(hosts.outerHost, hosts.innerHost,
                                              QString::fromStdString(account->Account()),
                                              QString::number(account->Buin()));
    // A guard is reused only if it names this very account and still holds it. After a typed-in
    // e-mail sign-in, for example, the key built from the account's real name and number can
    // differ, and the guard is taken anew.
    if (m_guard && m_guard->Key() == key && m_guard->IsHolding()) {
        return true;
    }
    _dropGuard();
    m_guard = std::make_unique<RunGuard>(key);
    return m_guard->tryToRun();
}

// --- the application model's answers

void CLoginModel::_onKickOut(qint64 gid, int32_t reason, QString message)
{
    emit onKickOut(gid, reason, message);
}

void CLoginModel::_onLoginSucc(qint64 gid)
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // Qt quits by default when the last window closes, so closing the login window after a
        // sign-in could end the program. The property is set before onLoginSucc, whose receivers
        // may close that window.
        app->setProperty("quitOnLastWindowClosed", false);
    }
    // Checked before onLoginSucc is emitted, so the interface sees a refused account as a failed
    // login and not as a success followed by an error.
    if (!_guardSignedInAccount()) {
        ZLOG_INFO << "signed-in account is already signed in by another process; logging out";
        if (const auto api = _api()) {
            api->Logout();
        }
        // The guard that could not take the account is discarded, so the next attempt starts
        // without one.
        _dropGuard();
        emit onLoginFailed(kAlreadySignedInCode, tr("This ID is already signed in."), QString());
        return;
    }
    emit onLoginSucc(gid);
    // The clean-up waits until the success has been signalled, and is skipped for a sign-in that
    // was undone.
    _removeExpiredLogs();
    _removeCustomMenuZips();
}

void CLoginModel::_onLoginFailed(int32_t errorCode, QString errorMessage, QString releData)
{
    // The account did not sign in, so its guard is freed and another process, or a new attempt
    // here, can take it.
    _dropGuard();
    // The server's words may name the user: the code alone goes to the log.
    ZLOG_ERROR << " OnLoginFailed errorCode::" << errorCode;
    emit onLoginFailed(errorCode, errorMessage, releData);
}

void CLoginModel::_onFetchEnterpriseInfoSucc(CEntAccountList entAccountList)
{
    emit onFetchEnterpriseInfoSucc(entAccountList);
}

void CLoginModel::_onFetchEnterpriseInfoFailed(int32_t errCode, QString errMsg)
{
    emit onFetchEnterpriseInfoFailed(errCode, errMsg);
}

void CLoginModel::_onSendSmsCodeSucc(int32_t code, int32_t ttl)
{
    emit onSendSmsCodeSucc(code, ttl);
}

void CLoginModel::_onSendSmsCodeFail(int32_t /*code*/, QString errMsg)
{
    // The interface's signal carries the text alone, so the code ends here; the login-code and
    // verify failures do the same.
    emit onSendSmsCodeFail(errMsg);
}

void CLoginModel::_onSendLoginCodeSucc(int32_t code, int32_t ttl)
{
    emit onSendLoginCodeSucc(code, ttl);
}

void CLoginModel::_onSendLoginCodeFail(int32_t /*code*/, QString errMsg)
{
    emit onSendLoginCodeFail(errMsg);
}

void CLoginModel::_onVerifySmsCodeSucc()
{
    emit onVerifySmsCodeSucc();
}

void CLoginModel::_onVerifySmsCodeFail(int32_t /*code*/, QString errMsg)
{
    emit onVerifySmsCodeFailed(errMsg);
}

void CLoginModel::_onDisconnect() {}

// --- housekeeping after a sign-in

void CLoginModel::_removeExpiredLogs() const
{
    const QString folder = GetLogDir();
    // QDir takes an empty path as the working directory, so without this check the log files there
    // would be deleted.
    if (folder.isEmpty()) {
        return;
    }
    const QDateTime oldest = QDateTime::currentDateTime().addSecs(-kLogKeepSeconds);
    const QFileInfoList logs = QDir(folder).entryInfoList({QStringLiteral("*.log")}, QDir::Files);
    for (const QFileInfo& log : logs) {
        // Age is counted from the last write: a log last written 15 days ago goes, one written 13
        // days ago stays, however old its first entry is.
        if (log.lastModified() < oldest) {
            QFile::remove(log.absoluteFilePath());
        }
    }
}

void CLoginModel::_removeCustomMenuZips() const
{
    const auto app = m_app.lock();
    // With the application model gone the folder is empty and nothing is removed; the check below
    // also keeps QDir away from the working directory.
    const QString folder = app ? app->GetCustomMenuUploadDir() : QString();
    if (folder.isEmpty()) {
        return;
    }
    // No age test here: the zip files directly in the folder go at each successful sign-in, so
    // nothing that must outlast one may be kept there as a zip.
    const QFileInfoList zips = QDir(folder).entryInfoList({QStringLiteral("*.zip")}, QDir::Files);
    for (const QFileInfo& zip : zips) {
        QFile::remove(zip.absoluteFilePath());
    }
}
