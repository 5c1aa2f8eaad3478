/*
 * Carries messages between the login page's script and Qt signals in both directions. Inbound, an
 * event name is looked up in a constant table of signal pointers and the signal found there is
 * emitted with the page's text unparsed. Outbound, most replies are shaped into one JSON value,
 * wrapped as a script call and emitted through onRunScript; the start data and the calls without
 * arguments build their script text directly. Nothing is remembered between calls, so the order of
 * replies is up to the caller.
 */
#include "login_channel_obj.h"

#include <QJsonArray>
#include <QJsonDocument>


namespace {

// Pass forwards the page's argument, Empty emits a text signal with an empty string whatever the
// page sent, and None emits a signal that has no parameter.
enum class Arg { Pass, Empty, None };

// Exactly one pointer is set per row and it must agree with arg: withText for Pass and Empty,
// noArg for None. A mismatch would call through a null member pointer.
struct Event {
    const char* name;
    Arg arg;
    void (LoginChannelObj::*withText)(QString);
    void (LoginChannelObj::*noArg)();
};

using L = LoginChannelObj;
// Names are unique, so row order has no effect on the result. A new page event needs a row here
// and a signal with the matching signature.
const Event kEvents[] = {
    {"setWebViewTitle", Arg::Pass, &L::onJsSetWindowTitle, nullptr},
    {"removeAccountLoginInfo", Arg::Pass, &L::onRemoveAccountLoginInfo, nullptr},
    {"login", Arg::Pass, &L::onLogin, nullptr},
    {"cancelLogin", Arg::Pass, &L::onCancelLogin, nullptr},
    {"getEntList", Arg::Pass, &L::onGetEntList, nullptr},
    {"sendSmsCode", Arg::Pass, &L::onSendSmsCode, nullptr},
    {"sendLoginCode", Arg::Pass, &L::onSendLoginCode, nullptr},
    {"verifiSmsCode", Arg::Pass, &L::onVerifiSmsCode, nullptr},
    {"setServerInfo", Arg::Pass, &L::onSetServerInfo, nullptr},
    {"getQRCode", Arg::Pass, &L::onGetQRCode, nullptr},
    {"qrcodeMouseEnter", Arg::Pass, &L::onQrcodeMouseEnter, nullptr},
    {"qrcodeMouseLeave", Arg::Empty, &L::onQrcodeMouseLeave, nullptr},
    {"readyPage", Arg::Pass, &L::onReadyPage, nullptr},
    {"webReady", Arg::Pass, &L::onWebReady, nullptr},
    {"goBackToLogin", Arg::None, nullptr, &L::onGoBackToLoginTab},
    {"cancelSet", Arg::None, nullptr, &L::onCancelSet},
    {"openForgotPwd_ForgotPwd", Arg::None, nullptr, &L::onOpenForgotPwd},
    {"accountVerify_ForgotPwd", Arg::Pass, &L::onAccountVerify, nullptr},
    {"getVerifycode_ForgotPwd", Arg::Pass, &L::onGetVerifycode, nullptr},
    {"verifycodeCheck_ForgotPwd", Arg::Pass, &L::onVerifycodeCheck, nullptr},
    {"pwdUpdate_ForgotPwd", Arg::Pass, &L::onPwdUpdate, nullptr},
    {"verifiSmsCode_MutiIncorrectPassword", Arg::Pass, &L::onVerifiSmsCode_MutiIncorrectPassword, nullptr},
    {"verifiEmailCode_MutiIncorrectPassword", Arg::Pass, &L::onVerifiEmailCode_MutiIncorrectPassword, nullptr},
    {"cannotReciveVerifyCode", Arg::None, nullptr, &L::onCannotReciveVerifyCode},
};

QJsonObject CodeMsg(int code, const QString& msg)
{
    return QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("msg"), msg}};
}

} // namespace

LoginChannelObj::LoginChannelObj(QObject* parent) : QObject(parent) {}

// Scans the table for an exact name; an unknown event emits nothing. The argument is not checked
// here, so receivers must cope with malformed JSON.
void LoginChannelObj::HandleJsEvent(const QString& eventId, const QString& json)
{
    for (const Event& event : kEvents) {
        if (eventId != QLatin1String(event.name)) {
            continue;
        }
        switch (event.arg) {
        case Arg::Pass:
            emit(this->*event.withText)(json);
            break;
        case Arg::Empty:
            emit(this->*event.withText)(QString());
            break;
        case Arg::None:
            emit(this->*event.noArg)();
            break;
        }
        return;
    }
}

// The function name is pasted in as it is, so it must come from code and not from data. The two
// separators can occur only inside JSON strings, where the escape stands for the same character.
QString LoginChannelObj::ScriptCall(const QString& function, const QJsonValue& value)
{
    // Qt 5 serialises only arrays and objects: serialise [value] and take the brackets off.
    QString text = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    // For "en-us" the array text is ["en-us"], 9 characters; taking 7 from index 1 leaves the
    // quoted string.
    text = text.mid(1, text.size() - 2);
    // Line and paragraph separators end a line in older script engines.
    text.replace(QChar(0x2028), QLatin1String("\\u2028")).replace(QChar(0x2029), QLatin1String("\\u2029"));
    return function + QLatin1Char('(') + text + QLatin1String(");");
}

// The encoded bytes are plain ASCII, so the Latin-1 conversion loses nothing; é becomes %C3%A9.
QString LoginChannelObj::PercentEncode(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

// Text that fails to parse gives a null document, and object() on that or on an array root returns
// an empty object.
QJsonObject LoginChannelObj::ObjectOf(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

void LoginChannelObj::_call(const QString& function, const QJsonValue& value)
{
    emit onRunScript(ScriptCall(function, value));
}

// LoginRsp(0, "") ends up as loginRsp({"code":0,"msg":""}); through this path.
void LoginChannelObj::_callCodeMsg(const QString& function, int code, const QString& msg)
{
    _call(function, CodeMsg(code, msg));
}

void LoginChannelObj::LoginInit(const QJsonObject& startData)
{
    // The page decodes the quoted text as a URI component; percent-encoding leaves no quote,
    // backslash or line break in it.
    const QString encoded = PercentEncode(QString::fromUtf8(QJsonDocument(startData).toJson(QJsonDocument::Compact)));
    // A single arg() does not rescan the inserted text. A second chained arg() would take
    // sequences such as %22 in the encoded data for placeholders.
    emit onRunScript(QStringLiteral("loginInit('%1');").arg(encoded));
}

void LoginChannelObj::SetLanguage(const QString& langCode)
{
    _call(QStringLiteral("setLanguage"), langCode);
}

void LoginChannelObj::LoginRsp(int code, const QString& msg)
{
    _callCodeMsg(QStringLiteral("loginRsp"), code, msg);
}

void LoginChannelObj::LoginRspMutiIncorrectPassword(const QString& relateData)
{
    _call(QStringLiteral("loginRsp_MutiIncorrectPassword"), ObjectOf(relateData));
}

void LoginChannelObj::SendSmsCodeRsp(int code, const QString& msg)
{
    _callCodeMsg(QStringLiteral("sendSmsCodeRsp"), code, msg);
}

void LoginChannelObj::SendLoginCodeRsp(int code, const QString& msg)
{
    _callCodeMsg(QStringLiteral("sendLoginCodeRsp"), code, msg);
}

void LoginChannelObj::VerifiSmsCodeRsp(int code, const QString& msg)
{
    _callCodeMsg(QStringLiteral("verifiSmsCodeRsp"), code, msg);
}

// The list sits beside code and msg in the same object and is sent whatever the code is.
void LoginChannelObj::GetEntListRsp(int code, const QString& msg, const QJsonArray& entList)
{
    QJsonObject reply = CodeMsg(code, msg);
    reply.insert(QStringLiteral("entList"), entList);
    _call(QStringLiteral("getEntListRsp"), reply);
}

void LoginChannelObj::SetServerInfoRsp()
{
    _callCodeMsg(QStringLiteral("setServerInfoRsp"), 0, QString());
}

void LoginChannelObj::ShowServerInfo()
{
    _call(QStringLiteral("showServerInfo"), QString());
}

void LoginChannelObj::GetQRCodeRsp(int code, const QString& qrcodeBase64)
{
    _call(QStringLiteral("getQRCodeRsp"),
          QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("qrcode"), qrcodeBase64}});
}

void LoginChannelObj::QrcodeScanCallback(const QJsonObject& scanned)
{
    _call(QStringLiteral("qrcodeScanCallback"), scanned);
}

// Emitted directly because ScriptCall always writes one argument.
void LoginChannelObj::QrcodeScanAcceptCallback()
{
    emit onRunScript(QStringLiteral("qrcodeScanAcceptCallback();"));
}

void LoginChannelObj::QrcodeScanRejectCallback()
{
    emit onRunScript(QStringLiteral("qrcodeScanRejectCallback();"));
}

// JSON numbers travel as doubles, which hold every whole number exactly only up to 2^53
// (9007199254740992).
void LoginChannelObj::RemoveAccountLoginInfoCallback(const QString& buin, qint64 gid, const QString& account)
{
    _call(QStringLiteral("removeAccountLoginInfoCallback"),
          QJsonObject{{QStringLiteral("buin"), buin},
                      {QStringLiteral("gid"), static_cast<double>(gid)},
                      {QStringLiteral("account"), account}});
}

void LoginChannelObj::OpenForgotPwdRsp()
{
    emit onRunScript(QStringLiteral("openForgotPwdRsp_ForgotPwd();"));
}

void LoginChannelObj::AccountVerifyRsp(const QString& reply)
{
    _call(QStringLiteral("accountVerifyRsp_ForgotPwd"), ObjectOf(reply));
}

void LoginChannelObj::GetVerifycodeRsp(const QString& reply)
{
    _call(QStringLiteral("getVerifycodeRsp_ForgotPwd"), ObjectOf(reply));
}

void LoginChannelObj::VerifycodeCheckRsp(const QString& reply)
{
    _call(QStringLiteral("verifycodeCheckRsp_ForgotPwd"), ObjectOf(reply));
}

void LoginChannelObj::PwdUpdateRsp(const QString& reply)
{
    _call(QStringLiteral("pwdUpdateRsp_ForgotPwd"), ObjectOf(reply));
}
