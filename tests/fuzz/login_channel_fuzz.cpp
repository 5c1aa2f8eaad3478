// Feeds arbitrary bytes as the login page's channel messages (an event name and its JSON
// argument) and as the texts the client sends back into the page. The first line is the event
// name, the rest its argument. What goes into the page must stay one call with one JSON value and
// no raw line separators; anything but a clean return is a finding.
#include "ui/login/login_channel_obj.h"

#include <QApplication>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Never destroyed: Qt's GUI teardown (fonts, the offscreen platform) leaks, and the fuzzer's
    // leak check at exit is for our code.
    static auto* app = new QApplication(*argc, *argv);
    (void)app;
    return 0;
}

namespace {

void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// One call of the page's function: "fn(" + one JSON value + ");", no raw U+2028 or U+2029.
void CheckScript(const QString& script, const QString& function)
{
    Require(script.startsWith(function + QLatin1Char('(')) && script.endsWith(QLatin1String(");")));
    Require(!script.contains(QChar(0x2028)) && !script.contains(QChar(0x2029)));
    const QString inner = script.mid(function.size() + 1, script.size() - function.size() - 3);
    const QByteArray wrapped = "[" + inner.toUtf8() + "]";
    QJsonParseError error{};
    const QJsonDocument parsed = QJsonDocument::fromJson(wrapped, &error);
    Require(error.error == QJsonParseError::NoError && parsed.array().size() == 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const int split = input.indexOf(QLatin1Char('\n'));
    const QString event = split < 0 ? input : input.left(split);
    const QString argument = split < 0 ? QString() : input.mid(split + 1);

    LoginChannelObj channel;
    QString script;
    QObject::connect(&channel, &LoginChannelObj::onRunScript, [&script](const QString& text) { script = text; });
    channel.HandleJsEvent(event, argument);

    // The replies built from what a server or the page handed over.
    const QJsonObject object = LoginChannelObj::ObjectOf(argument);
    CheckScript(LoginChannelObj::ScriptCall(QStringLiteral("pageCall"), object), QStringLiteral("pageCall"));
    CheckScript(LoginChannelObj::ScriptCall(QStringLiteral("pageCall"), argument), QStringLiteral("pageCall"));
    channel.AccountVerifyRsp(argument);
    channel.LoginRspMutiIncorrectPassword(argument);
    channel.LoginRsp(1, argument);
    const QString encoded = LoginChannelObj::PercentEncode(argument);
    for (const QChar c : encoded) {
        Require(c.unicode() < 0x80 && (c.isLetterOrNumber() || QStringLiteral("-._~%").contains(c)));
    }
    Require(QByteArray::fromPercentEncoding(encoded.toLatin1()) == argument.toUtf8());
    return 0;
}
