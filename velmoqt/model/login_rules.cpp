/*
 * Turns stored accounts, server replies and server settings into the plain values that sign-in
 * works with. PreLoginList builds its records through FromAccount, and the GuardKey overload for a
 * login record hands its fields to the one that takes texts. The reply readers report a failure as
 * a value or an empty text, so callers need no separate error path. AdjustServerSetting has to run
 * before WriteServerSettingIni, which stores the fields exactly as given.
 */
#include "login_rules.h"

#include "zr_gen/account_info.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>

namespace login_rules {

namespace {

constexpr int kLastServerWithoutForgotPwd = 23208023;
constexpr int kCloudPort = 80;
// A status the page shows as a network error, for a step that got no readable answer.
constexpr int kNoAnswerCode = -2;

QString Utf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// Removes whitespace inside the text as well as at its ends: "Ann Lee" becomes "AnnLee". The
// expression is compiled once, on the first call.
QString WithoutSpace(const std::string& text)
{
    static const QRegularExpression space(QStringLiteral("\\s"));
    return Utf8(text).remove(space);
}

// Drops signs, brackets and dashes too, so "+1 (555) 010" becomes "1555010". A text without digits
// gives an empty string.
QString DigitsOnly(const std::string& text)
{
    static const QRegularExpression notDigit(QStringLiteral("\\s|\\D"));
    return Utf8(text).remove(notDigit);
}

} // namespace

QString GuardKey(const QString& outerHost, const QString& innerHost, const QString& account, const QString& buin)
{
    // With outer "a" and inner "b" the key starts with "b","a", and it does so as well when the
    // two are swapped. Equal hosts may go in either order.
    const bool outerFirst = !(outerHost < innerHost);
    const QJsonArray fields{outerFirst ? outerHost : innerHost, outerFirst ? innerHost : outerHost, account, buin};
    return QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact)).toLower();
}

QString GuardKey(const LoginInfo& info)
{
    return GuardKey(info.outerHost, info.innerHost, info.account, info.buin);
}

LoginInfo FromAccount(zr_gen::AccountInfo& account)
{
    LoginInfo info;
    info.loginType = account.LoginType();
    info.buin = WithoutSpace(std::to_string(account.Buin()));
    info.account = WithoutSpace(account.Account());
    info.chsName = WithoutSpace(account.ChsName());
    info.mobile = DigitsOnly(account.Mobile());
    info.phone = DigitsOnly(account.Phone());
    info.email = WithoutSpace(account.Email());
    info.entName = WithoutSpace(account.LoginName());
    info.gid = account.Gid();
    info.gender = account.Gender();
    info.orgId = account.OrgId();
    info.serverVer = account.ServerVer();
    info.autoLogin = account.IsAutoLogin();
    info.rememberPassword = account.IsRememberPassword();
    info.isAuthed = account.IsAuthed();
    info.serverType = WithoutSpace(account.ServerType());
    return info;
}

LoginInfoList PreLoginList(const std::vector<std::shared_ptr<zr_gen::AccountInfo>>& accounts,
                           const std::function<void(LoginInfo&)>& fillHosts)
{
    LoginInfoList list;
    QSet<QString> seen;
    for (const auto& account : accounts) {
        if (!account) {
            continue;
        }
        // Separated so that buin 1 with gid 23 and buin 12 with gid 3 stay apart.
        const QString key = QStringLiteral("%1/%2/%3").arg(account->Buin()).arg(account->Gid()).arg(Utf8(account->Account()));
        if (seen.contains(key)) {
            continue;
        }
        seen.insert(key);
        LoginInfo info = FromAccount(*account);
        // An empty std::function is allowed and leaves the hosts unset; calling it unchecked would
        // throw.
        if (fillHosts) {
            fillHosts(info);
        }
        list.push_back(info);
    }
    return list;
}

bool IsCustomServer(const QString& outerHost, const QString& innerHost, int port, const QString& buin)
{
    // Text that is not a number converts to 0 and therefore counts as custom. Without hosts,
    // "12345" gives false, while "1" and an empty buin give true; one host with port 8080 gives
    // true for any buin.
    return ((!outerHost.isEmpty() || !innerHost.isEmpty()) && port > 0) || buin.toLongLong() < 2;
}

QString NormalizeBuin(const QString& buin)
{
    bool ok = false;
    const qlonglong value = buin.trimmed().toLongLong(&ok);
    // The ok flag also turns false when the number overflows, so such a buin falls back to "1"
    // like "abc" or "-5". Spaces around the number are accepted: " 42 " gives "42".
    return ok && value > 0 ? QString::number(value) : QStringLiteral("1");
}

E_FORGOT_PWD_PERMISSION ForgotPwdPermission(const CCipherHttpRsp& reply)
{
    if (!reply.IsSuccess()) {
        return FORGOT_PWD_REQUEST_FAILED;
    }
    const QJsonObject ack = reply.json.value(QStringLiteral("ack")).toObject();
    // The limit itself still counts as too old: 23208023 is refused and 23208024 passes. An ack
    // without a version reads as 0 and is refused, whereas a missing or empty ack skips this test.
    if (!ack.isEmpty() && ack.value(QStringLiteral("version")).toInt() <= kLastServerWithoutForgotPwd) {
        return FORGOT_PWD_SERVER_TOO_OLD;
    }
    if (reply.json.contains(QStringLiteral("commonCfg"))) {
        const QJsonObject enable =
            reply.json.value(QStringLiteral("commonCfg")).toObject().value(QStringLiteral("forgetPwdEnable")).toObject();
        const QJsonValue onOff = enable.value(QStringLiteral("onOff"));
        // The switch may come as text or as a number, so both are brought to text first. A missing
        // switch becomes "-1", and since only "0" disables the feature, it counts as allowed.
        const QString text = onOff.isString() ? onOff.toString() : QString::number(onOff.toInt(-1));
        return text == QLatin1String("0") ? FORGOT_PWD_DISABLED : FORGOT_PWD_ALLOWED;
    }
    return FORGOT_PWD_ALLOWED;
}

QString ForgotPwdAnswer(const CCipherHttpRsp* reply)
{
    QJsonObject answer = reply ? reply->json : QJsonObject();
    // Covers both a null reply and one whose JSON object is empty. A reply with content is passed
    // on unchanged, error statuses included.
    if (answer.isEmpty()) {
        answer = QJsonObject{{QStringLiteral("status"),
                              QJsonObject{{QStringLiteral("code"), kNoAnswerCode},
                                          {QStringLiteral("message"), QStringLiteral("Network error!")}}}};
    }
    return QString::fromUtf8(QJsonDocument(answer).toJson());
}

QString SignOf(const QJsonObject& reply, qint64 gid)
{
    const QJsonArray items = reply.value(QStringLiteral("itemList")).toArray();
    for (const QJsonValue& item : items) {
        const QJsonObject entry = item.toObject();
        // An entry without a numeric gid reads as -1, so it does not match an ordinary gid. The
        // first match wins, and its value is empty if it is not a string.
        if (entry.value(QStringLiteral("gid")).toDouble(-1) == static_cast<double>(gid)) {
            return entry.value(QStringLiteral("value")).toString();
        }
    }
    return QString();
}

ServerSetting AdjustServerSetting(ServerSetting setting)
{
    // Type 1 with buin 77 becomes buin 1 and keeps its hosts and port. Any other type is handled
    // as cloud: its buin is kept, but hosts typed earlier are dropped.
    if (setting.serverType == 1) {
        setting.buin = 1;
    } else {
        setting.innerHost.clear();
        setting.outerHost.clear();
        setting.port = kCloudPort;
    }
    return setting;
}

bool WriteServerSettingIni(const QString& path, const ServerSetting& setting)
{
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("tmp"));
    ini.setValue(QStringLiteral("serverType"), setting.serverType);
    ini.setValue(QStringLiteral("buin"), setting.buin);
    ini.setValue(QStringLiteral("innerHost"), setting.innerHost);
    ini.setValue(QStringLiteral("outerHost"), setting.outerHost);
    ini.setValue(QStringLiteral("port"), setting.port);
    ini.endGroup();
    // QSettings holds changes in memory until it syncs, so without this call the status read next
    // would not yet reflect a failed write.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

} // namespace login_rules
