// The login page's channel object: which signal each page event becomes, and the exact scripts
// of the calls into the page, above all with server texts that try to leave their string.

#include "ui/login/login_channel_obj.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// One spy per signal of the channel object, by signal name.
std::map<QString, std::unique_ptr<QSignalSpy>> SpyAll(LoginChannelObj& channel)
{
    // Keyed by name, so two signals of the same name would share one entry and the later spy would
    // replace the earlier.
    std::map<QString, std::unique_ptr<QSignalSpy>> spies;
    const QMetaObject* meta = channel.metaObject();
    // Starting at methodOffset() leaves out inherited signals such as QObject's destroyed, so the
    // map holds just those LoginChannelObj declares itself.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal) {
            // A QSignalSpy can be neither copied nor moved, hence the unique_ptr. Each spy listens
            // to the channel passed in, so callers declare the channel first and the map is
            // destroyed before it.
            spies[QString::fromLatin1(method.name())] = std::make_unique<QSignalSpy>(&channel, method);
        }
    }
    return spies;
}

// The JSON value a "fn(<json>);" script carries.
QJsonValue ArgumentOf(const QString& script, const QString& function)
{
    // A script of another form gives Undefined, which toObject() turns into an empty object, so
    // the caller's comparison fails instead of reading the wrong text.
    const QString prefix = function + QLatin1Char('(');
    if (!script.startsWith(prefix) || !script.endsWith(QLatin1String(");"))) {
        return QJsonValue(QJsonValue::Undefined);
    }
    // Cuts off the prefix and the closing two characters: in "loginRsp({});" of 13 characters the
    // prefix takes 9, leaving 13 - 9 - 2 = 2, the "{}".
    const QString json = script.mid(prefix.size(), script.size() - prefix.size() - 2);
    // The array brackets let a bare string or number parse too, as a JSON document may need an
    // object or array at its top. Invalid JSON gives an empty array, whose at(0) is Undefined.
    return QJsonDocument::fromJson((QLatin1Char('[') + json + QLatin1Char(']')).toUtf8()).array().at(0);
}

// The scripts emitted while fn runs.
template <class Fn>
QStringList ScriptsOf(LoginChannelObj& channel, Fn fn)
{
    // The spy lives only for this call, so earlier scripts are not counted. No event loop runs
    // here, so fn has to cause the signals before it returns.
    QSignalSpy spy(&channel, &LoginChannelObj::onRunScript);
    fn();
    QStringList scripts;
    for (const auto& args : spy) {
        scripts << args.at(0).toString();
    }
    return scripts;
}

// Every signal is watched for every event, so a second signal sent along with the right one fails
// the test as well as a missing one.
TEST(LoginChannelEvents, EachEventEmitsItsOneSignalWithThePassedOrEmptiedArgument)
{
    // Pass means the signal carries the page's argument unchanged, Empty that it has a parameter
    // but gets an empty text, None that it has no parameter at all.
    enum Kind { Pass, Empty, None };
    struct Case {
        const char* event;
        const char* signal;
        Kind kind;
    };
    const Case cases[] = {
        {"setWebViewTitle", "onJsSetWindowTitle", Pass},
        {"removeAccountLoginInfo", "onRemoveAccountLoginInfo", Pass},
        {"login", "onLogin", Pass},
        {"cancelLogin", "onCancelLogin", Pass},
        {"getEntList", "onGetEntList", Pass},
        {"sendSmsCode", "onSendSmsCode", Pass},
        {"sendLoginCode", "onSendLoginCode", Pass},
        {"verifiSmsCode", "onVerifiSmsCode", Pass},
        {"setServerInfo", "onSetServerInfo", Pass},
        {"getQRCode", "onGetQRCode", Pass},
        {"qrcodeMouseEnter", "onQrcodeMouseEnter", Pass},
        {"qrcodeMouseLeave", "onQrcodeMouseLeave", Empty},
        {"readyPage", "onReadyPage", Pass},
        {"webReady", "onWebReady", Pass},
        {"goBackToLogin", "onGoBackToLoginTab", None},
        {"cancelSet", "onCancelSet", None},
        {"openForgotPwd_ForgotPwd", "onOpenForgotPwd", None},
        {"accountVerify_ForgotPwd", "onAccountVerify", Pass},
        {"getVerifycode_ForgotPwd", "onGetVerifycode", Pass},
        {"verifycodeCheck_ForgotPwd", "onVerifycodeCheck", Pass},
        {"pwdUpdate_ForgotPwd", "onPwdUpdate", Pass},
        {"verifiSmsCode_MutiIncorrectPassword", "onVerifiSmsCode_MutiIncorrectPassword", Pass},
        {"verifiEmailCode_MutiIncorrectPassword", "onVerifiEmailCode_MutiIncorrectPassword", Pass},
        {"cannotReciveVerifyCode", "onCannotReciveVerifyCode", None},
    };
    // Sent with every event, also the Empty and None ones, so that a dropped argument can be told
    // from one that was never there.
    const QString argument = QStringLiteral("{\"mobile\":\"13800000000\"}");
    for (const Case& c : cases) {
        // A new channel and new spies for each row keep the counts from adding up across events.
        LoginChannelObj channel;
        auto spies = SpyAll(channel);
        channel.HandleJsEvent(QString::fromLatin1(c.event), argument);
        for (const auto& [name, spy] : spies) {
            const bool expected = name == QLatin1String(c.signal);
            // This must be an ASSERT: the at(0) calls below would read past the end if the
            // expected signal had not come.
            ASSERT_EQ(spy->count(), expected ? 1 : 0) << c.event << " -> " << name.toStdString();
            if (expected && c.kind != None) {
                EXPECT_EQ(spy->at(0).at(0).toString(), c.kind == Pass ? argument : QString()) << c.event;
            }
            if (expected && c.kind == None) {
                EXPECT_TRUE(spy->at(0).isEmpty()) << c.event;
            }
        }
    }
}

// Names match exactly: case, a trailing space and the empty name all count as different. One set
// of spies serves the whole loop because each count must stay at zero.
TEST(LoginChannelEvents, UnknownOrDifferentlyCasedNamesDoNothing)
{
    LoginChannelObj channel;
    auto spies = SpyAll(channel);
    for (const char* name : {"Login", "LOGIN", "unknown", "", "login "}) {
        channel.HandleJsEvent(QString::fromLatin1(name), QStringLiteral("{}"));
    }
    for (const auto& [name, spy] : spies) {
        EXPECT_EQ(spy->count(), 0) << name.toStdString();
    }
}

TEST(LoginChannelCalls, ServerTextsTravelAsJsonValuesThatCannotLeaveTheirString)
{
    // The texts try quotes, backslashes, the separators U+2028 and U+2029, and markup with a
    // closing brace. The last is ordinary Chinese text, which must come through the encoding
    // unchanged.
    const QString hostile[] = {
        QStringLiteral("it's '); alert(1); ('"),
        QStringLiteral("back\\slash \\'); x('"),
        QStringLiteral("line\u2028sep\u2029para"),
        QStringLiteral("<img src=x onerror=alert(1)></script>\"})"),
        QStringLiteral("密码错误 311 次"),
    };
    for (const QString& text : hostile) {
        LoginChannelObj channel;
        // The order of these calls must match the functions array below, which is paired with the
        // scripts by index.
        const QStringList scripts = ScriptsOf(channel, [&] {
            channel.LoginRsp(311, text);
            channel.VerifiSmsCodeRsp(1, text);
            channel.GetEntListRsp(1, text, QJsonArray{});
        });
        ASSERT_EQ(scripts.size(), 3);
        const char* functions[] = {"loginRsp", "verifiSmsCodeRsp", "getEntListRsp"};
        for (int i = 0; i < 3; ++i) {
            const QJsonObject reply = ArgumentOf(scripts[i], QLatin1String(functions[i])).toObject();
            EXPECT_EQ(reply.value(QStringLiteral("msg")).toString(), text) << scripts[i].toStdString();
            // Parsing alone would not notice these characters, since JSON allows them raw inside
            // strings, while JavaScript before ES2019 took them as line ends there.
            EXPECT_FALSE(scripts[i].contains(QChar(0x2028)) || scripts[i].contains(QChar(0x2029)));
            EXPECT_FALSE(scripts[i].contains(QLatin1Char('\n')));
        }
        // toInt() gives 0 for a JSON string, so this also proves that the code travels as a
        // number.
        EXPECT_EQ(ArgumentOf(scripts[0], QStringLiteral("loginRsp")).toObject().value(QStringLiteral("code")).toInt(),
                  311);
    }
}

// The input is parsed and written out again, never pasted into the script, so text that is not
// JSON becomes an empty object.
TEST(LoginChannelCalls, RelatedDataAndForgotPasswordRepliesAreReserialisedOrEmptied)
{
    LoginChannelObj channel;
    const QStringList scripts = ScriptsOf(channel, [&] {
        channel.LoginRspMutiIncorrectPassword(QStringLiteral("{\"mobile\": \"138'); x('\",\n \"email\": \"a@b\"}"));
        channel.LoginRspMutiIncorrectPassword(QStringLiteral("'); alert(1); ('"));
        channel.AccountVerifyRsp(QStringLiteral("{\n    \"status\": {\"code\": 0}\n}\n"));
        channel.PwdUpdateRsp(QStringLiteral("not json"));
    });
    ASSERT_EQ(scripts.size(), 4);
    // The line break and spaces between members are gone, and email precedes mobile because
    // QJsonObject sorts its keys. The apostrophe stays, as it does not end a double-quoted string.
    EXPECT_EQ(scripts[0], QStringLiteral("loginRsp_MutiIncorrectPassword({\"email\":\"a@b\",\"mobile\":\"138'); x('\"});"));
    EXPECT_EQ(scripts[1], QStringLiteral("loginRsp_MutiIncorrectPassword({});"));
    EXPECT_EQ(scripts[2], QStringLiteral("accountVerifyRsp_ForgotPwd({\"status\":{\"code\":0}});"));
    EXPECT_EQ(scripts[3], QStringLiteral("pwdUpdateRsp_ForgotPwd({});"));
}

TEST(LoginChannelCalls, FixedFormsOfTheArgumentlessAndSimpleCalls)
{
    LoginChannelObj channel;
    // The calls run in the order of the expected list, which is compared whole, so a missing,
    // extra or misplaced script fails.
    const QStringList scripts = ScriptsOf(channel, [&] {
        channel.QrcodeScanAcceptCallback();
        channel.QrcodeScanRejectCallback();
        channel.OpenForgotPwdRsp();
        channel.ShowServerInfo();
        channel.SetServerInfoRsp();
        channel.SetLanguage(QStringLiteral("en-us"));
        channel.SendSmsCodeRsp(0, QString());
        channel.GetQRCodeRsp(0, QStringLiteral("iVBORw0KGgo="));
        // The number is 2^53 - 1, the largest integer up to which a JavaScript number is exact. It
        // must appear with all its digits, not rounded or in exponent form.
        channel.RemoveAccountLoginInfoCallback(QStringLiteral("10001"), 9007199254740991LL, QStringLiteral("alice"));
    });
    const QStringList expected = {
        QStringLiteral("qrcodeScanAcceptCallback();"),
        QStringLiteral("qrcodeScanRejectCallback();"),
        QStringLiteral("openForgotPwdRsp_ForgotPwd();"),
        QStringLiteral("showServerInfo(\"\");"),
        QStringLiteral("setServerInfoRsp({\"code\":0,\"msg\":\"\"});"),
        QStringLiteral("setLanguage(\"en-us\");"),
        QStringLiteral("sendSmsCodeRsp({\"code\":0,\"msg\":\"\"});"),
        QStringLiteral("getQRCodeRsp({\"code\":0,\"qrcode\":\"iVBORw0KGgo=\"});"),
        QStringLiteral("removeAccountLoginInfoCallback({\"account\":\"alice\",\"buin\":\"10001\",\"gid\":9007199254740991});"),
    };
    EXPECT_EQ(scripts, expected);
}

TEST(LoginChannelCalls, LoginInitIsPercentEncodedInsideItsQuotes)
{
    LoginChannelObj channel;
    // The name holds a non-ASCII character, a space, an apostrophe and a backslash; the last two
    // could end or alter a single-quoted script string.
    QJsonObject withEntry{{QStringLiteral("loginInfoList"),
                           QJsonArray{QJsonObject{{QStringLiteral("chsName"), QStringLiteral("张 '三\\")}}}},
                          {QStringLiteral("parama"), QStringLiteral("OpenForgotPwd")}};
    const QStringList scripts = ScriptsOf(channel, [&] {
        channel.LoginInit(QJsonObject{{QStringLiteral("loginInfoList"), QJsonArray{}}});
        channel.LoginInit(withEntry);
    });
    ASSERT_EQ(scripts.size(), 2);
    EXPECT_EQ(scripts[0], QStringLiteral("loginInit('%7B%22loginInfoList%22%3A%5B%5D%7D');"));
    // The opening "loginInit('" is 11 characters long and the closing "');" is 3, so this leaves
    // just the encoded text.
    const QString encoded = scripts[1].mid(11, scripts[1].size() - 11 - 3);
    EXPECT_TRUE(scripts[1].startsWith(QLatin1String("loginInit('")));
    EXPECT_FALSE(encoded.contains(QLatin1Char('\'')) || encoded.contains(QLatin1Char('\\')) ||
                 encoded.contains(QLatin1Char(' ')));
    // Decoding must give back an equal object. Percent-encoded text is plain ASCII, so toLatin1()
    // loses nothing.
    EXPECT_EQ(QJsonDocument::fromJson(QUrl::fromPercentEncoding(encoded.toLatin1()).toUtf8()).object(), withEntry);
}

} // namespace
