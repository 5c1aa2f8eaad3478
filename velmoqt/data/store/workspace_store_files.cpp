/*
 * Keeps small per-user JSON files beside the database: the chat extension vote entrance, the
 * enterprise app list and the app menus. Paths are built from the current user's folder, and
 * reading and writing go through WorkspaceStoreSupport. The app list and the menus are also cached
 * in m_entApps and m_appMenus, and the lookups answer from those caches without touching the disk.
 * The caches therefore have to be filled by a read, write or load before a lookup can find
 * anything.
 */
#include "workspace_store.h"

#include "client_utils/untrusted_json.h"
#include "workspace_store_support.h"

#include "client_utils/session_id.h"
#include "core/log_message.h"
#include "data/json_read.h"
#include "platform/log_stream_qt.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace WorkspaceStoreSupport;

namespace {

// Stands between the path and the numeric file error in the line that ReadSideFile logs.
const char kOpenError[] = " ,no open error,";

// Worked out at each call, so the path follows the current application context. Without a user
// folder it is empty, and FileIn passes that emptiness on to the file paths below.
QString CommonDir() { return UserSubDir("/common"); }
QString EntAppDir() { return UserSubDir("/entApp"); }
QString ChatExtPath() { return FileIn(CommonDir(), "/chatExt.store"); }
QString EntAppPath() { return FileIn(EntAppDir(), "/entAppSessionInfo.store"); }
QString AppMenusPath() { return FileIn(EntAppDir(), "/appMenus.store"); }

// The app's parameters: Base64 of a JSON object. Text that is no JSON keeps the defaults.
void ParseEntAppParams(const QString& param, EntAppInfo& app)
{
    QJsonParseError error;
    const QJsonDocument document = ClientUtils::ParseUntrustedJson(QByteArray::fromBase64(param.toUtf8()), &error);
    if (error.error != QJsonParseError::NoError) {
        ZLOG_ERROR << "parser app params json error";
        return;
    }
    // Valid JSON that is not an object, such as [], gives an empty object here, so the fields
    // below become 0 or empty instead of keeping their defaults. The same holds for a single
    // missing key.
    const QJsonObject params = document.object();
    app.clickGoUrl = params.value(QStringLiteral("clickGoUrl")).toInt();
    app.popDuration = params.value(QStringLiteral("popDuration")).toInt();
    app.url = params.value(QStringLiteral("url")).toString();
    app.openType = params.value(QStringLiteral("openType")).toInt();
    app.popWidth = params.value(QStringLiteral("popWidth")).toInt();
    app.popHeight = params.value(QStringLiteral("popHeight")).toInt();
    app.popPosition = params.value(QStringLiteral("popPosition")).toInt();
}

EntAppInfo ParseEntApp(const QJsonObject& object)
{
    EntAppInfo app;
    app.isSso = object.value(QStringLiteral("isSso")).toBool();
    app.enable = object.value(QStringLiteral("enable")).toBool();
    app.edit = object.value(QStringLiteral("edit")).toBool();
    // Tested first so that an entry without the key keeps the default of EntAppInfo; a plain read
    // would turn it into false.
    if (object.contains(QStringLiteral("isSysApp"))) {
        app.isSysApp = object.value(QStringLiteral("isSysApp")).toBool();
    }
    app.sortId = object.value(QStringLiteral("sortId")).toInt();
    app.appType = object.value(QStringLiteral("appType")).toInt();
    app.appName = JsonToName(object.value(QStringLiteral("appName")));
    app.logoId = object.value(QStringLiteral("logoId")).toString();
    app.appId = object.value(QStringLiteral("appId")).toString();
    app.intro = JsonText(object.value(QStringLiteral("intro")), ClientUtils::OutsideField::Text);
    const QString param = object.value(QStringLiteral("param")).toString();
    if (!param.isEmpty()) {
        ParseEntAppParams(param, app);
    }
    // Has to follow both the appId and the param parsing, which may have set popDuration: a
    // parameter value of 30 survives only for a system session id.
    if (!ClientUtils::IsSystemSessId(app.appId)) {
        app.popDuration = 0;
    }
    return app;
}

} // namespace

// Reads extInfo.version and extInfo.chatexts.ChatExtVote.entrance. A missing level acts as an
// empty object, so entrance comes back empty and the result is still true; false means the file
// was absent, unreadable or empty.
bool CWorkspaceStore::ReadChatExtVoteJSON(qint64& version, QString& entrance)
{
    QJsonObject object;
    if (!ReadSideObject(ChatExtPath(), kOpenError, "not exist chat ext vote info store file",
                        "the chat ext vote info str is empty", object)) {
        return false;
    }
    const QJsonObject extInfo = object.value(QStringLiteral("extInfo")).toObject();
    version = JsonToInt64(extInfo.value(QStringLiteral("version")));
    entrance = extInfo.value(QStringLiteral("chatexts"))
                   .toObject()
                   .value(QStringLiteral("ChatExtVote"))
                   .toObject()
                   .value(QStringLiteral("entrance"))
                   .toString();
    return true;
}

// Builds the same nesting that ReadChatExtVoteJSON walks down, so the two must change together.
bool CWorkspaceStore::WriteChatExtVoteJSON(qint64 version, const QString& entrance)
{
    const QJsonObject vote{{QStringLiteral("entrance"), entrance}};
    const QJsonObject extInfo{{QStringLiteral("version"), version},
                              {QStringLiteral("chatexts"), QJsonObject{{QStringLiteral("ChatExtVote"), vote}}}};
    const QString path = ChatExtPath();
    if (!WriteSideFile(CommonDir(), path, QJsonObject{{QStringLiteral("extInfo"), extInfo}}, QJsonDocument::Compact)) {
        ZLOG_WARNING << "open file error,filePath:" << path;
        return false;
    }
    return true;
}

// The app list is JSON text inside a JSON string, such as "value": "[{...}]", so it is parsed
// twice. Version is already set when neither key is found and false is returned.
bool CWorkspaceStore::ReadEntAppJson(qint64& version, EntAppInfoList& apps)
{
    QJsonObject object;
    if (!ReadSideObject(EntAppPath(), kOpenError, nullptr, "the app info str is empty", object)) {
        return false;
    }
    version = JsonToInt64(object.value(QStringLiteral("version")));
    QString listText;
    // "value" is the key WriteEntAppJson writes and wins when both are present; "json" is accepted
    // for reading only.
    if (object.contains(QStringLiteral("value"))) {
        listText = object.value(QStringLiteral("value")).toString();
    } else if (object.contains(QStringLiteral("json"))) {
        listText = object.value(QStringLiteral("json")).toString();
    } else {
        return false;
    }
    const QJsonArray list = ClientUtils::ParseUntrustedJson(listText.toUtf8()).array();
    for (const QJsonValue& element : list) {
        const QJsonObject appObject = element.toObject();
        // Also skips elements that are no objects or lack a numeric appType, since those read as 0
        // too.
        if (appObject.value(QStringLiteral("appType")).toInt() == 0) {
            continue;
        }
        apps.push_back(ParseEntApp(appObject));
    }
    // The loop appends to apps, so entries the caller passed in are cached as well; start with an
    // empty list to cache only the file's apps.
    m_entApps = apps;
    return true;
}

// The caller supplies the list twice, as text for the file and parsed for the cache, and nothing
// here compares them. The cache is replaced first, so it holds the new list even when writing
// fails.
bool CWorkspaceStore::WriteEntAppJson(qint64 version, const QString& value, const EntAppInfoList& apps)
{
    m_entApps = apps;
    const QJsonObject object{{QStringLiteral("version"), version}, {QStringLiteral("value"), value}};
    return WriteSideFile(EntAppDir(), EntAppPath(), object, QJsonDocument::Indented);
}

// Changes memory only; the file is untouched. Duplicates are not checked, and GetEntAppInfo
// returns the first match, so an earlier entry with the same appId wins.
bool CWorkspaceStore::AddEntAppInfo(const EntAppInfo& app)
{
    m_entApps.push_back(app);
    return true;
}

bool CWorkspaceStore::GetEntAppInfo(qint64 gid, const QString& id, EntAppInfo& app)
{
    // An app session's id is the app id followed by "-" and the user's gid; only that ending is
    // the session's, an app id may itself hold "-<digits>".
    QString appId = id;
    // With gid 42, "app-7-42" becomes "app-7", while "app-7" does not end in "-42" and is looked
    // up unchanged.
    const QString suffix = QStringLiteral("-%1").arg(gid);
    if (appId.endsWith(suffix)) {
        appId.chop(suffix.size());
    }
    for (const EntAppInfo& candidate : m_entApps) {
        if (candidate.appId == appId) {
            app = candidate;
            return true;
        }
    }
    return false;
}

// A missing file leaves m_appMenus as it is, but a file that exists and cannot be read or parsed
// gives an empty object and so empties the map.
void CWorkspaceStore::_loadAppMenuCfg()
{
    const QString path = AppMenusPath();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        return;
    }
    QByteArray content;
    ReadSideFile(path, kOpenError, content);
    const QJsonObject object = ParseObject(content);
    m_appMenus.clear();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        m_appMenus[it.key()] = AppMenuCfg{JsonToInt64(entry.value(QStringLiteral("version"))),
                                          entry.value(QStringLiteral("button")).toString()};
    }
}

// Writes the whole map, not one entry, in the layout _loadAppMenuCfg reads: one member per app
// key, holding button and version.
bool CWorkspaceStore::_writeAppMenuCfg()
{
    QJsonObject object;
    for (const auto& [key, cfg] : m_appMenus) {
        object.insert(key,
                      QJsonObject{{QStringLiteral("button"), cfg.button}, {QStringLiteral("version"), cfg.version}});
    }
    return WriteSideFile(EntAppDir(), AppMenusPath(), object, QJsonDocument::Compact);
}

bool CWorkspaceStore::GetAppMenuCfg(const QString& appKey, qint64& version, QString& button)
{
    const auto it = m_appMenus.find(appKey);
    if (it == m_appMenus.end()) {
        return false;
    }
    version = it->second.version;
    button = it->second.button;
    return true;
}

// The map is changed before the file, so GetAppMenuCfg sees the new values even if false reports a
// failed write.
bool CWorkspaceStore::UpdateAppMenuCfg(const QString& appKey, qint64 version, const QString& button)
{
    m_appMenus[appKey] = AppMenuCfg{version, button};
    return _writeAppMenuCfg();
}
