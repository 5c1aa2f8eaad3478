#pragma once

// The login user interface's way to the core library's sign-in: each sign-in request becomes a
// call of the core library's API on its main loop, and the application model's answers come back
// as this model's signals. It lists the accounts remembered on the machine, keeps one account
// from being signed in by two processes of the machine (a RunGuard per account), makes the
// login REST calls of the forgot-password flow and sets the server address (login_model_rest.cpp).
// Main thread, except GetEntShortName and GetSignList (blocking, worker threads) and the
// forgot-password tasks (the core library's task queue). One per process, owned by AppModel.

#include "login_info.h"
#include "login_rules.h"

#include "QtPromise"

#include <QObject>
#include <QString>

#include <memory>

class AppModel;
class RunGuard;
struct CEntAccount;
using CEntAccountList = QVector<CEntAccount>;

namespace zr {
class Api;
}

class CLoginModel final : public QObject, public std::enable_shared_from_this<CLoginModel> {
    Q_OBJECT

public:
    static std::shared_ptr<CLoginModel> GetInstance();
    CLoginModel();
    ~CLoginModel() override;

    // Once, by the application model that the model answers for.
    void Init(const std::shared_ptr<AppModel>& app);

    // --- sign-in: posted to the core library's main loop, answered by the signals.
    void LoginWithAccountPwd(const QString& account, int buin, const QString& password, bool autoLogin,
                             bool rememberPassword);
    void LoginWithSmsCode(const QString& smsCode, const QString& account, const QString& password, bool autoLogin);
    void LoginWithMobile(const QString& smsCode, bool autoLogin);
    void LoginWithEmail(const QString& code, bool autoLogin);
    void LoginWithQrCode(bool autoLogin);
    void ReverseLogin(const QString& loginKey, int buin);
    void SendSmsCode(const QString& mobile, int buin, bool autoLogin);
    void SendLoginCode(int buin, const QString& email, const QString& mobile, const QString& account);
    void RequestSmsCode();
    void VerifySmsCode(const QString& smsCode);
    void FetchEnterpriseInfo(const QString& mobile, bool flag);
    void LoadAllUserPreLoginInfoList();
    // Direct calls.
    void Relogin(const QString& buin, qint64 gid, bool autoLogin, bool rememberPassword);
    // Whether the session's keyring can keep passwords; true without a core library.
    [[nodiscard]] bool IsKeyringAvailable() const;
    void CancelLogin();
    void CreateLoginAccount();
    void Logout();
    // Clears the account's auto-login at once, then logs out on the main loop.
    void SwitchAccount();
    void RemoveAccountLoginInfo(qint64 gid);

    [[nodiscard]] LoginInfo GetLoginInfo() const;
    // Takes the same-account guard for loginInfo: true when this account may sign in here, false
    // when another process (or an earlier sign-in of this one) holds it.
    [[nodiscard]] bool HasBeenLoggined(const LoginInfo& loginInfo);
    void ReleaseLoginGuard();

    // --- login_model_rest.cpp
    QtPromise::QPromise<E_FORGOT_PWD_PERMISSION> GetOpenForgotPwdPermission();
    // Each settles with the server's reply as JSON text, or with a network-error status.
    QtPromise::QPromise<QString> GetAccountVerifyResult(const QString& json);
    QtPromise::QPromise<QString> GetVerifycodeRsp(const QString& json);
    QtPromise::QPromise<QString> GetVerifycodeCheckRsp(const QString& json);
    QtPromise::QPromise<QString> GetPwdUpdateRsp(const QString& json);
    // Blocking; worker threads. Empty on failure.
    [[nodiscard]] QString GetEntShortName();
    [[nodiscard]] QString GetSignList();
    [[nodiscard]] QString GetOpenUrl(const QString& url);
    void SetServerInfo(const QString& outerHost, const QString& innerHost, int port, int buin);
    void GetTmpCloudDnsAddressFromFile();
    void SaveServerSetting(int serverType, int buin, const QString& innerHost, const QString& outerHost, int port);

signals:
    void onDisconnect();
    void onKickOut(qint64 gid, int32_t reason, QString message);
    void onLoginSucc(qint64 gid);
    void onLoginFailed(int32_t errorCode, QString errorMessage, QString releData);
    void onFetchEnterpriseInfoSucc(CEntAccountList entAccountList);
    void onFetchEnterpriseInfoFailed(int32_t errCode, QString errMsg);
    void onSendSmsCodeSucc(int32_t code, int32_t ttl);
    void onSendSmsCodeFail(QString errMsg);
    void onSendLoginCodeSucc(int32_t code, int32_t ttl);
    void onSendLoginCodeFail(QString errMsg);
    void onVerifySmsCodeSucc();
    void onVerifySmsCodeFailed(QString errMsg);
    void onLoadAllUserPreLoginInfoListSucc(LoginInfoList loginInfoList);
    void onGetTmpCloudDnsAddressFromFileSucc(QString outerHost, QString innerHost, int32_t port, int32_t buin);

public:
    // The code of onLoginFailed when the signed-in account turned out to be signed in by another
    // process of this machine (the sign-in is undone).
    static constexpr int32_t kAlreadySignedInCode = -100;

private slots:
    void _onKickOut(qint64 gid, int32_t reason, QString message);
    void _onLoginSucc(qint64 gid);
    void _onLoginFailed(int32_t errorCode, QString errorMessage, QString releData);
    void _onFetchEnterpriseInfoSucc(CEntAccountList entAccountList);
    void _onFetchEnterpriseInfoFailed(int32_t errCode, QString errMsg);
    void _onSendSmsCodeSucc(int32_t code, int32_t ttl);
    void _onSendSmsCodeFail(int32_t code, QString errMsg);
    void _onSendLoginCodeSucc(int32_t code, int32_t ttl);
    void _onSendLoginCodeFail(int32_t code, QString errMsg);
    void _onVerifySmsCodeSucc();
    void _onVerifySmsCodeFail(int32_t code, QString errMsg);
    void _onDisconnect();

private:
    [[nodiscard]] std::shared_ptr<zr::Api> _api() const;
    // Runs call with the API on the core library's main loop, the model held alive meanwhile.
    void _post(std::function<void(zr::Api&)> call);
    // The guard for the signed-in account: kept when it is the one held, else taken; false when
    // another process holds it.
    bool _guardSignedInAccount();
    void _dropGuard();
    void _fillHosts(LoginInfo& info) const;
    void _removeExpiredLogs() const;
    void _removeCustomMenuZips() const;
    // login_model_rest.cpp: one forgot-password step on the task queue.
    QtPromise::QPromise<QString> _forgotPwdStep(const char* path, const QString& json, const char* failureText);

    std::weak_ptr<AppModel> m_app;
    LoginInfo m_loginInfo;
    // The server of the last guarded sign-in, for the guard of the account that then signed in.
    LoginInfo m_guardHosts;
    std::unique_ptr<RunGuard> m_guard;
};
