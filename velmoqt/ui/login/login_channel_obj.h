#pragma once

// The login page's channel object, registered on the page's web channel as "JsChannelObj". The
// page calls HandleJsEvent(event name, argument); each known event becomes one signal below.
// The client answers through the call methods further down: each builds one script that calls a
// global function of the page and hands it out as onRunScript, which the login window runs in
// the page. Every argument travels as a JSON value serialised here (never text pasted inside
// quotes), so texts from the server cannot run script in a page that holds this channel.
// Main thread; no state.

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

class LoginChannelObj final : public QObject {
    Q_OBJECT

public:
    explicit LoginChannelObj(QObject* parent = nullptr);

    Q_INVOKABLE void HandleJsEvent(const QString& eventId, const QString& json);

    // --- calls into the page
    // The start data: {"loginInfoList": [...], "parama": "OpenForgotPwd" when asked}, sent
    // percent-encoded inside quotes as the page expects it.
    void LoginInit(const QJsonObject& startData);
    void SetLanguage(const QString& langCode);
    void LoginRsp(int code, const QString& msg);
    // relateData as the login model gave it; anything but a JSON object is sent as {}.
    void LoginRspMutiIncorrectPassword(const QString& relateData);
    void SendSmsCodeRsp(int code, const QString& msg);
    void SendLoginCodeRsp(int code, const QString& msg);
    void VerifiSmsCodeRsp(int code, const QString& msg);
    void GetEntListRsp(int code, const QString& msg, const QJsonArray& entList);
    void SetServerInfoRsp();
    void ShowServerInfo();
    void GetQRCodeRsp(int code, const QString& qrcodeBase64);
    void QrcodeScanCallback(const QJsonObject& scanned);
    void QrcodeScanAcceptCallback();
    void QrcodeScanRejectCallback();
    void RemoveAccountLoginInfoCallback(const QString& buin, qint64 gid, const QString& account);
    void OpenForgotPwdRsp();
    // The server's reply text of a forgot-password step; anything but a JSON object is sent as {}.
    void AccountVerifyRsp(const QString& reply);
    void GetVerifycodeRsp(const QString& reply);
    void VerifycodeCheckRsp(const QString& reply);
    void PwdUpdateRsp(const QString& reply);

    // "fn(<compact JSON of value>);", with U+2028 and U+2029 escaped as well.
    [[nodiscard]] static QString ScriptCall(const QString& function, const QJsonValue& value);
    // RFC 3986 percent-encoding of the UTF-8 bytes, every byte but the unreserved ones.
    [[nodiscard]] static QString PercentEncode(const QString& text);
    // A reply text as a JSON object; {} when it is not one.
    [[nodiscard]] static QJsonObject ObjectOf(const QString& text);

signals:
    void onJsSetWindowTitle(QString title);
    void onRemoveAccountLoginInfo(QString json);
    void onLogin(QString json);
    void onCancelLogin(QString json);
    void onGetEntList(QString json);
    void onSendSmsCode(QString json);
    void onSendLoginCode(QString json);
    void onVerifiSmsCode(QString json);
    void onVerifiSmsCode_MutiIncorrectPassword(QString json);
    void onVerifiEmailCode_MutiIncorrectPassword(QString json);
    void onSetServerInfo(QString json);
    void onGetQRCode(QString json);
    void onQrcodeMouseLeave(QString json);
    void onQrcodeMouseEnter(QString json);
    void onReadyPage(QString json);
    void onWebReady(QString json);
    void onGoBackToLoginTab();
    void onCancelSet();
    void onOpenForgotPwd();
    void onAccountVerify(QString json);
    void onGetVerifycode(QString json);
    void onVerifycodeCheck(QString json);
    void onPwdUpdate(QString json);
    void onCannotReciveVerifyCode();

    // A script for the page, to be run without waiting for its result.
    void onRunScript(QString script);

private:
    void _call(const QString& function, const QJsonValue& value);
    void _callCodeMsg(const QString& function, int code, const QString& msg);
};
