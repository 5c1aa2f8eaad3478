#pragma once
// Runs the sign-in flow: asks the login model for the remembered accounts, then signs in at once
// with a reverse-login token from the command line or opens the login window; from then on turns
// the window's requests into calls of the login and QR models and their answers into calls into
// the login page. It deletes the window after a successful sign-in. Main thread; the application
// holds it in a shared pointer.
#include "model/app_model.h"
#include "model/login_info.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class HookReport;
class CLoginModel;
class QrcodeModel;
class WebLoginWnd;

class CWebLoginController final : public QObject, public std::enable_shared_from_this<CWebLoginController> {
    Q_OBJECT

public:
    CWebLoginController();
    ~CWebLoginController() override;
    CWebLoginController(const CWebLoginController&) = delete;
    CWebLoginController& operator=(const CWebLoginController&) = delete;

    void Init(const std::shared_ptr<AppModel>& app);
    // The same over the two models as given (tests bring models of their own).
    void Init(std::shared_ptr<CLoginModel> loginModel, std::shared_ptr<QrcodeModel> qrcodeModel);
    bool ActivateLoginWnd();

    // The data of a reverse-login token.
    struct ReverseLoginData {
        QString dnshost;
        int dnsport = 0;
        QString loginkey;
        int buin = 0;
    };
    // Decodes the lower-case hexadecimal token and reads its four keys; false when it cannot.
    static bool ParseReverseToken(const QString& token, ReverseLoginData* data);
    // The token of the first "zurizov://" argument, or empty.
    static QString ReverseTokenOf(const QStringList& arguments);
    // An argument as it may be logged: a "zurizov://" link loses its token.
    static QString Redacted(const QString& argument);

    // --- seams for the application and tests
    // The program's arguments (QCoreApplication::arguments by default).
    void SetArguments(const QStringList& arguments) { m_arguments = arguments; }
    // How the program quits (QCoreApplication::quit when unset; the program quits its own way).
    void SetQuitHandler(std::function<void()> quit) { m_quit = std::move(quit); }
    // What tells whether the keyring is reachable; the login model by default.
    // own: the login model's answer when empty; tests set theirs
    void SetKeyringCheck(std::function<bool()> check) { m_keyringAvailable = std::move(check); }
    // Called once: just after the login page has shown its first screen, or at the latest when a
    // sign-in is asked for (a reverse login goes without the page). The application makes there
    // what the login window does not need and a signed-in user does.
    void SetPageUpHandler(std::function<void()> handler) { m_pageUp = std::move(handler); }
    // The hooks the program must set, and whether they are (its wiring check).
    void ReportHooks(HookReport& report) const;
    [[nodiscard]] WebLoginWnd* LoginWnd() const { return m_loginWnd; }
    [[nodiscard]] const LoginInfo& GetLoginInfo() const { return m_loginInfo; }
    [[nodiscard]] const LoginInfoList& RememberedAccounts() const { return m_loginInfoList; }
    [[nodiscard]] bool IsMultiEnterprise() const { return m_multiEnterprise; }

public slots:
    void _onLoadAllUserPreLoginInfoListSucc(const LoginInfoList& list);
    void _onLoginSucc(qint64 gid);
    void _onLoginFailed(int32_t errorCode, const QString& errorMessage, const QString& relateData);
    void _onFetchEnterpriseInfoSucceed(const CEntAccountList& list);
    void _onFetchEnterpriseInfoFailed(int32_t errCode, const QString& errMsg);
    void _onSendSmsCodeSucc(int32_t code, int32_t ttl);
    void _onSendSmsCodeFailed(const QString& errMsg);
    void _onSendLoginCodeSucc(int32_t code, int32_t ttl);
    void _onSendLoginCodeFailed(const QString& errMsg);
    void _onVerifySmsCodeSucc();
    void _onVerifySmsCodeFailed(const QString& errMsg);
    void _onGetTmpCloudDnsAddressFromFileSucc(const QString& outerHost, const QString& innerHost, int32_t port,
                                              int32_t buin);
    void _onGetQrCodeUuidSucc(const QString& uuid);
    void _onGetQrCodeFilePathSucc(const QString& filePath);
    void _onQrConfirm(int32_t action);
    void _onQrScan(int32_t buin, qint64 gid, const QString& chsName, int32_t gender);

    void _tellAboutKeyring();
    void _onUIWndInitDone();
    void _onUILoginWithAccountPwd(const LoginInfo& request);
    void _onUIGetQrCode();
    void _onUILoginWithSmsCode(const LoginInfo& request);
    void _onUILoginWithQrCode(bool autoLogin);
    void _onUICancelLogin();
    void _onUIGetSmsCode(const QString& mobile);
    void _onUIGetLoginCode(const QString& email, const QString& mobile, const QString& account);
    void _onUIVerifySmsCode(const QString& smsCode, bool autoLogin);
    void _onUIVerifySmsCode_MutiIncorrectPassword(const QString& smsCode);
    void _onUIVerifyEmailCode_MutiIncorrectPassword(const QString& code);
    void _onUIGetEntList(const QString& mobile);
    void _onUIEntSettingDone(const LoginInfo& request);
    void _onUIRemoveAccountLoginInfo(const QString& buin, qint64 gid, const QString& account);
    void _onUIGoBackToLoginTab();
    void _onOpenForgotPwd();
    void _onAccountVerify(const QString& json);
    void _onGetVerifycode(const QString& json);
    void _onVerifycodeCheck(const QString& json);
    void _onPwdUpdate(const QString& json);
    void _onUIAppQuit(bool connecting);

private:
    bool _doReverseLogin(const QString& token);
    // Whether a reverse login may use this server: a remembered one, or the user agrees.
    bool _mayUseServer(const ReverseLoginData& data);
    bool _isServerInfoComplete() const;
    void _updateCustomServerFlag();
    void _applyServerSetting(const LoginInfo& request);
    void _initLoginWnd();
    void _initLoginWndSignals();
    void _reloginByGid(qint64 gid, const LoginInfo& request);
    void _showOpenUrlWnd(const QString& relateData);
    void _setServerInfoFromRecord();
    void _alreadySignedIn();
    void _pageUp();
    void _quit();
    // A sign-in the user asked for: no relogin, and the rest of the program is made now.
    void _signInAsked();

    std::shared_ptr<CLoginModel> m_loginModel;
    std::shared_ptr<QrcodeModel> m_qrcodeModel;
    QPointer<WebLoginWnd> m_loginWnd;
    LoginInfo m_loginInfo;
    LoginInfoList m_loginInfoList;
    QString m_smsCode;
    bool m_multiEnterprise = false;
    // The window was closed while connecting: a failed attempt ends the program.
    bool m_quitOnFailure = false;
    // The running attempt signs in again with a remembered account's stored credentials.
    bool m_relogin = false;
    QStringList m_arguments;
    std::function<void()> m_quit;
    std::function<bool()> m_keyringAvailable;
    std::function<void()> m_pageUp;
    bool m_pageUpRan = false; // the handler runs once and is let go
};
