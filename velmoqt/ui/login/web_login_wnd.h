#pragma once

// The login folder (ui/login/): the sign-in window, its page's channel objects, its controller
// and tips.

// The sign-in window: a frameless shadow dialog whose client area is the login page
// (":/login/index.html") in a web view. It owns the page's channel object, turns page events into
// parsed onUI signals for the login controller and offers one method per call into the page. It
// holds no sign-in logic; the controller creates, shows and deletes it. Main thread.
#include "login_channel_obj.h"
#include "model/login_info.h"

#include "custom_dialog.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEngineView>

#include <memory>

class CQrSideTip;
class ChangePwdChannelObj;
struct CEntAccount;

class LoginWebView : public QWebEngineView {
    Q_OBJECT

public:
    explicit LoginWebView(QWidget* parent);
};

class WebLoginWnd : public CCustomDialog {
    Q_OBJECT

public:
    explicit WebLoginWnd(QWidget* parent = nullptr);
    ~WebLoginWnd() override;

    void SetLoginInfo(const LoginInfo& info);
    [[nodiscard]] const LoginInfo& GetLoginInfo() const { return m_loginInfo; }

    // --- calls into the page
    void LoginInit(const LoginInfoList& list);
    void LoginRsp(int code, const QString& msg);
    void LoginRsp_MutiIncorrectPassword(const QString& relateData);
    void SendSmsCodeRsp(int code, const QString& msg);
    void SendLoginCodeRsp(int code, const QString& msg);
    void VerifiSmsCodeRsp(int code, const QString& msg);
    void GetEntListRsp(int code, const QString& msg, const QJsonArray& entList);
    void SetServerInfoRsp(int code);
    void SetQrCodeImage(int code, const QString& base64Png);
    void GetQRCodeRsp(const QJsonObject& reply);
    void QrcodeScanCallback(qint64 gid, const QString& chsName, int gender, const QString& account,
                            const QString& entName, const QString& headImg);
    void QrcodeScanAcceptCallback();
    void QrcodeScanRejectCallback();
    void RemoveAccountLoginInfoCallback(const QString& buin, qint64 gid, const QString& account);
    void OpenForgotPwdRsp_ForgotPwd();
    void AccountVerifyRsp_ForgotPwd(const QString& json);
    void GetVerifycodeRsp_ForgotPwd(const QString& json);
    void VerifycodeCheckRsp_ForgotPwd(const QString& json);
    void PwdUpdateRsp_ForgotPwd(const QString& json);

    // A page of the enterprise server over the login page; it may only go back to the login
    // page and stays on the origin of url.
    void ShowChangePwdWnd(const QUrl& url);
    void GoBackToLoginTab();

    // The page's start data for a list of remembered accounts (before percent-encoding).
    [[nodiscard]] static QJsonObject StartData(const LoginInfoList& list, const QStringList& arguments);
    // "custom" or "cloud" for a remembered record.
    [[nodiscard]] static QString ServerTypeOf(const LoginInfo& info);
    // The integer value of a buin text, or 1 when it is not greater than 0, as decimal text.
    [[nodiscard]] static QString NormalisedBuin(const QString& buin);

    // For the controller and tests: the page's channel object and the two views.
    [[nodiscard]] LoginChannelObj* Channel() { return &m_channel; }
    [[nodiscard]] LoginWebView* WebView() const { return m_webView; }
    [[nodiscard]] LoginWebView* ChangePwdView() const { return m_changePwdView; }
    [[nodiscard]] int CloseButtonMode() const { return m_closeMode; }

signals:
    void onUIWndInitDone();
    // The page has built its first screen: the user can type.
    void onUIPageReady();
    void onUILoginWithAccountPwd(const LoginInfo& loginInfo);
    void onUILoginWithQrCode(bool isAutoLoginNextTime);
    void onUILoginWithSmsCode(const LoginInfo& loginInfo);
    void onUIGetQrCode();
    void onUIGetSmsCode(const QString& mobile);
    void onUIGetLoginCode(const QString& email, const QString& mobile, const QString& account);
    void onUIVerifySmsCode(const QString& smsCode, bool isAutoLoginNextTime);
    void onUIVerifySmsCode_MutiIncorrectPassword(const QString& smsCode);
    void onUIVerifyEmailCode_MutiIncorrectPassword(const QString& emailCode);
    void onUIGetEntList(const QString& mobile);
    void onUIEntSettingDone(const LoginInfo& loginInfo);
    void onUIRemoveAccountLoginInfo(const QString& buin, qint64 gid, const QString& account);
    void onUICancelLogin();
    void onUIGoBackToLoginTab();
    void onOpenForgotPwd();
    void onAccountVerify(const QString& json);
    void onGetVerifycode(const QString& json);
    void onVerifycodeCheck(const QString& json);
    void onPwdUpdate(const QString& json);
    // The close button in normal mode: the window is going. connecting tells whether the core
    // library is connecting or connected (the program goes on) or disconnected (it quits).
    void onUIAppQuit(bool connecting);

private:
    void _onJsWebReady();
    void _onJsReadyPage();
    void _onJsSetWindowTitle(const QString& title);
    void _onJsLogin(const QString& json);
    void _onJsCancelLogin();
    void _onJsRemoveAccountLoginInfo(const QString& json);
    void _onJsGetEntList(const QString& json);
    void _onJsSendSmsCode(const QString& json);
    void _onJsSendLoginCode(const QString& json);
    void _onJsVerifiSmsCode(const QString& json);
    void _onJsVerifiSmsCode_MutiIncorrectPassword(const QString& json);
    void _onJsVerifiEmailCode_MutiIncorrectPassword(const QString& json);
    void _onJsSetServerInfo(const QString& json);
    void _onJsGetQRCode(const QString& json);
    void _onJsQrcodeMouseEnter();
    void _onJsQrcodeMouseLeave();
    void _onGoBackToLoginTab();
    void _onCancelSet();
    void _onAppQuit();
    void _onCannotReciveVerifyCode();

    bool _parseLoginJson(const QString& json, int* loginType);
    bool _parseRemoveAccountLoginInfo(const QString& json, QString* buin, qint64* gid, QString* account);
    bool _parseSendSmsCodeJson(const QString& json);
    bool _parseSendLoginCodeJson(const QString& json);
    bool _parseVerifySmsCodeJson(const QString& json);
    bool _parseServerSettingJson(const QString& json);
    void _setCloseButtonMode(int mode);
    // "Velmo" in the interface language, with the product name where the translation has a place
    // for it.
    static QString _loginTitle();

    LoginInfo m_loginInfo;
    QString m_smsCode;
    QPushButton* m_closeButton = nullptr;
    QPushButton* m_settingButton = nullptr;
    LoginWebView* m_webView = nullptr;
    LoginWebView* m_changePwdView = nullptr;
    LoginChannelObj m_channel;
    ChangePwdChannelObj* m_changePwdChannel = nullptr;
    std::unique_ptr<CQrSideTip> m_sideTip;
    qint64 m_lastQrRequestMs = 0;
    QJsonObject m_cachedQrReply;
    bool m_freshQrNeeded = true;
    int m_closeMode = 0;
};
