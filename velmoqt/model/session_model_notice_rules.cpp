/*
 * Reads notice contents into small structs and maps a changed configuration key to one action,
 * keeping no state between calls. ParseCommonCfgEvent parses its text itself, because it reports
 * broken text to its caller. The other parsers go through ObjectOf, which yields an empty object
 * for broken text or for a root that is no object, so the fields they look up are then simply
 * absent. MatchCommonCfgKey works on the key that ParseCommonCfgEvent delivers.
 */
#include "session_model_notice_rules.h"

#include "client_utils/untrusted_json.h"
#include "data/json_read.h"
#include "setting_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QVariant>

namespace notice_rules {

namespace {

QJsonObject ObjectOf(const QByteArray& json)
{
    return ClientUtils::ParseUntrustedJson(json).object();
}

// Ids may come as numbers or as decimal text; both read as 64-bit integers.
qint64 ReadInt64(const QJsonValue& value)
{
    return value.toVariant().toLongLong();
}

// Counts from the start of the key: "mute:s1:x" gives "s1", and a key without a colon gives an
// empty string.
QString SecondField(const QString& key)
{
    const QStringList fields = key.split(QLatin1Char(':'));
    return fields.size() < 2 ? QString() : fields.at(1);
}

} // namespace

bool ParseNoDisturbNotice(const QByteArray& content, NoDisturbChange& out)
{
    const QJsonObject object = ObjectOf(QByteArray::fromBase64(content));
    if (!object.contains(QLatin1String("sessionId")) || !object.contains(QLatin1String("on"))) {
        return false;
    }
    out.sessionId = object.value(QLatin1String("sessionId")).toString();
    // Read through QVariant, a JSON true, the number 1 and the text "true" all count as on.
    out.on = object.value(QLatin1String("on")).toVariant().toBool();
    return true;
}

SpecialRead ParseSpecialReadNotice(const QByteArray& content)
{
    // The inner JSON arrives as a string value, so it has to be parsed a second time.
    const QString inner = ObjectOf(content).value(QLatin1String("content")).toString();
    const QJsonObject read = ObjectOf(inner.toUtf8());
    SpecialRead out;
    out.sessionId = read.value(QLatin1String("sessionid")).toVariant().toString();
    for (const QJsonValue& id : JsonArray(read.value(QLatin1String("msgid")))) {
        out.msgIds.push_back(ReadInt64(id));
    }
    return out;
}

bool ParseAnnounceCheckNotice(const QByteArray& content, QString& sessionId)
{
    const QJsonObject object = ObjectOf(content);
    const qint64 type = ReadInt64(object.value(QLatin1String("type")));
    sessionId = object.value(QLatin1String("sessionId")).toString();
    return type == 1 || type == 2;
}

bool ParseCommonCfgEvent(const QString& text, CommonCfgEvent& out)
{
    QJsonParseError error{};
    const QJsonDocument doc = ClientUtils::ParseUntrustedJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        return false;
    }
    const QJsonObject object = doc.object();
    if (object.contains(QLatin1String("key"))) {
        out.key = object.value(QLatin1String("key")).toString();
    }
    if (object.contains(QLatin1String("version"))) {
        out.version = ReadInt64(object.value(QLatin1String("version")));
    }
    return true;
}

CfgMatch MatchCommonCfgKey(const QString& key, const QString& stickyKey)
{
    const auto has = [&key](const char* part) { return key.contains(QLatin1String(part), Qt::CaseSensitive); };
    if (has("remoteAssistanceDisplay")) {
        return {CfgAction::RemoteAssistance, {}, {}};
    }
    // The colon is part of the test, so "announcementModifiers:s1" does not match here and reaches
    // the next rule.
    if (has("announcement:")) {
        return {CfgAction::Announcement, SecondField(key), {}};
    }
    if (has("announcementModifiers:")) {
        return {CfgAction::AnnouncementModifiers, SecondField(key), {}};
    }
    // Before sign-in there is no sticky key, and an empty one would take every key.
    if (!stickyKey.isEmpty() && key.startsWith(stickyKey, Qt::CaseSensitive)) {
        return {CfgAction::StickySessions, {}, {}};
    }
    if (has("sensitiveWordCfg")) {
        return {CfgAction::SensitiveWords, {}, {}};
    }
    for (const char* menu : {CSettingModel::kMenuChatMsg, CSettingModel::kMenuUserInfo,
                             CSettingModel::kMenuChatToolbar}) {
        if (has(menu)) {
            return {CfgAction::CustomMenu, {}, QString::fromLatin1(menu)};
        }
    }
    // Tested last, so a key that also meets an earlier rule never counts as mute.
    if (has("mute:")) {
        return {CfgAction::Mute, SecondField(key), {}};
    }
    return {};
}

} // namespace notice_rules
