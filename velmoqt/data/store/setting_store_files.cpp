/*
 * Reads and writes small JSON files in folders of the user, through the WorkspaceStoreSupport
 * helpers and without using the database connection. Each operation builds its path, then reads or
 * writes one whole object. The clear-cache and online-doc files are replaced outright, whereas the
 * custom menu file is read, changed for one menu type and written back. Menu and button lists
 * travel as JSON text inside a string field, so reading the menus takes a second parse.
 */
#include "setting_store.h"

#include "client_utils/untrusted_json.h"
#include "workspace_store_support.h"

#include "core/log_message.h"
#include "data/json_read.h"
#include "platform/log_stream_qt.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace WorkspaceStoreSupport;

namespace {

const char kOpenError[] = ", no open error,";
// Inside "customMenuInfoList.store": one {"version", "value"} per menu type. The top-level
// "version" and "value" repeat the last list written, the layout of files written before.
const QString kMenusByType = QStringLiteral("menus");

QString ClearCacheDir() { return UserSubDir("/ClearCacheCfgVersion"); }
QString CustomMenuDir() { return UserSubDir("/customMenu"); }
QString OnlineDocBtnDir() { return UserSubDir("/onlineDocBtn"); }

// No entry is rejected: a missing key or a value of the wrong type gives an empty string or 0. A
// pop_height of "400" in quotes, for instance, reads as 0, because toInt does not convert strings.
CustomMenuInfo ParseCustomMenu(const QJsonObject& object)
{
    CustomMenuInfo menu;
    menu.menuId = object.value(QStringLiteral("menu_id")).toString();
    menu.menuName = JsonToName(object.value(QStringLiteral("menu_name")));
    menu.logo = object.value(QStringLiteral("logo")).toString();
    menu.menuType = object.value(QStringLiteral("menu_type")).toString();
    menu.openType = object.value(QStringLiteral("open_type")).toInt();
    menu.popHeight = object.value(QStringLiteral("pop_height")).toInt();
    menu.popWidth = object.value(QStringLiteral("pop_width")).toInt();
    menu.popPosition = object.value(QStringLiteral("pop_position")).toInt();
    if (object.contains(QStringLiteral("plugin_url"))) {
        menu.pluginUrl = object.value(QStringLiteral("plugin_url")).toString();
    }
    // plugin_url wins. With plugin_url "a" and menu_url "b" only pluginUrl is set; menu_url is
    // taken when plugin_url is missing, empty or not a string.
    if (menu.pluginUrl.isEmpty() && object.contains(QStringLiteral("menu_url"))) {
        menu.menuUrl = object.value(QStringLiteral("menu_url")).toString();
    }
    return menu;
}

} // namespace

bool CSettingStore::ReadClearCacheCfgVersionJson(qint64& version, qint64& timestamp)
{
    QJsonObject object;
    // On failure version and timestamp keep the caller's values, as they are assigned only once
    // the object has been read.
    if (!ReadSideObject(FileIn(ClearCacheDir(), "/velmoDocVersion.store"), kOpenError, nullptr,
                        "the json str is empty", object)) {
        return false;
    }
    version = JsonToInt64(object.value(QStringLiteral("version")));
    timestamp = JsonToInt64(object.value(QStringLiteral("timestamp")));
    return true;
}

bool CSettingStore::WriteClearCacheCfgVersionJson(qint64 version, qint64 timestamp)
{
    const QString folder = ClearCacheDir();
    const QString path = FileIn(folder, "/velmoDocVersion.store");
    const QJsonObject object{{QStringLiteral("version"), version}, {QStringLiteral("timestamp"), timestamp}};
    if (!WriteSideFile(folder, path, object, QJsonDocument::Compact)) {
        ZLOG_ERROR << path << kOpenError << 5;
        return false;
    }
    return true;
}

// Both false answers come before the outputs are touched, so version and menus then stay as the
// caller passed them.
bool CSettingStore::ReadEntCustomMenuListJson(qint64& version, CustomMenuInfoList& menus, const QString& menuType)
{
    QJsonObject object;
    if (!ReadSideObject(FileIn(CustomMenuDir(), "/customMenuInfoList.store"), kOpenError,
                        "custom menu store file not exist", "the custom menu str is empty", object)) {
        return false;
    }
    // A file of the earlier layout holds one list, {"version", "value"}, with no type: it serves
    // every type until the next write brings the file to the current layout.
    const bool earlierLayout = !object.contains(kMenusByType) && object.contains(QStringLiteral("value"));
    // A missing "menus" key gives an empty object here, which is why the earlier layout is
    // excluded from the test below.
    const QJsonObject byType = object.value(kMenusByType).toObject();
    // Once "menus" exists, the top-level list no longer stands in for a missing type: a file
    // holding only "chatToolbarCfg" answers false for "chatMsgMenuCfg".
    if (!earlierLayout && !byType.contains(menuType)) {
        ZLOG_INFO << "no custom menus stored for " << menuType;
        return false;
    }
    const QJsonObject entry = earlierLayout ? object : byType.value(menuType).toObject();
    version = JsonToInt64(entry.value(QStringLiteral("version")));
    // The list is a string that itself contains JSON. Text that is not a JSON array gives an empty
    // list, and the answer is still true.
    const QJsonArray list = ClientUtils::ParseUntrustedJson(entry.value(QStringLiteral("value")).toString().toUtf8()).array();
    for (const QJsonValue& element : list) {
        menus.push_back(ParseCustomMenu(element.toObject()));
    }
    return true;
}

bool CSettingStore::WriteEntCustomMenuListJson(qint64 version, const QString& value, const QString& menuType)
{
    const QString folder = CustomMenuDir();
    const QString path = FileIn(folder, "/customMenuInfoList.store");
    // The other types' lists stay: each type is read back on its own.
    QJsonObject object;
    QByteArray content;
    // When there is no content to read, object stays empty and the file is written with this type
    // alone.
    if (ReadSideFile(path, kOpenError, content)) {
        object = ParseObject(content);
    }
    // This is a copy, so the changed object has to be inserted back under "menus". For a file of
    // the earlier layout it starts empty: after this write only menuType has an entry, and the
    // reader answers false for the other types.
    QJsonObject byType = object.value(kMenusByType).toObject();
    byType.insert(menuType, QJsonObject{{QStringLiteral("version"), version}, {QStringLiteral("value"), value}});
    object.insert(kMenusByType, byType);
    object.insert(QStringLiteral("version"), version);
    object.insert(QStringLiteral("value"), value);
    return WriteSideFile(folder, path, object, QJsonDocument::Compact);
}

// value is stored as the text it is given and is not parsed here, so malformed JSON would not be
// noticed at this point.
bool CSettingStore::WriteOnlineDocBtnListJson(qint64 version, const QString& value)
{
    const QString folder = OnlineDocBtnDir();
    const QJsonObject object{{QStringLiteral("version"), version}, {QStringLiteral("value"), value}};
    return WriteSideFile(folder, FileIn(folder, "/onlineDocBtnList.store"), object, QJsonDocument::Compact);
}
