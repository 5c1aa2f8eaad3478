// CInfoService: enterprise apps, their logos and notices, the poll extension, custom menus and
// online-document buttons.

#include "info_service.h"

#include "client_utils/untrusted_json.h"
#include "platform/app_paths.h"
#include "client_cipher_http.h"
#include "reply_check.h"
#include "service_context.h"
#include "session_id.h"
#include "url_token.h"
#include "web_origin.h"

#include "core/log_message.h"
#include "data/json_read.h"
#include "platform/localization.h"
#include "platform/log_stream_qt.h"
#include "zr_gen/api.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QUrl>

namespace {

// Serves the enterprise apps with their logos, notices and menus, the poll entrance and the
// online-document buttons. Configuration arrives as a JSON document inside a "value" string, so
// the fetching methods check the reply, hand that text to a static reader that fills the list, and
// return the raw text as well. Notice pages take a longer path: their address gets a scheme, is
// compared with the enterprise's origins, and receives an identity token if it matches. Logos are
// written only to paths that pass IsCleanPath.
const char kCommonCfgGet[] = "/v3/api/zrinfo/get.common.cfg";
const char kAppUrlGet[] = "/v3/api/zrapp/app.url.get";
const char kAppOpen[] = "/v3/api/zrapp/ent.app.open";
const char kAppMenuMsg[] = "/v3/api/zrapp/ent.app.menumsg.get";
const char kAppLogo[] = "/v3/api/zrapp/get.logo";
const char kAppNotice[] = "/v3/api/zrapp/ent.app.notice";
const char kChatExt[] = "/v3/api/zrapp/chatext/get";
const char kEntCfgSingle[] = "/v3/api/zrinfo/get.ent.common.cfg.single";
const char kCommonLogo[] = "/v3/api/zrfile/download.common.logo";
const char kIdentifyGen[] = "/v3/api/zrinfo/identify.gen";

QString Path(const char* path)
{
    return QString::fromLatin1(path);
}

// The entry of a common-configuration key: key, version and the tag of this client.
QJsonObject CommonCfgRequest(const QString& key, int64_t version)
{
    return {{QStringLiteral("key"), key},
            {QStringLiteral("version"), qint64(version)},
            {QStringLiteral("tag"), QStringLiteral("qt")}};
}

// Logos are written only to clean paths: no ".." part may lead outside the caller's folder.
bool IsCleanPath(const QString& path)
{
    // The comparison with cleanPath rejects "a//b", "a/./b" and "a/b/../c", but cleanPath keeps a
    // leading "..", so "../x" would pass it. The search for a ".." part catches that case.
    return !path.isEmpty() && QDir::cleanPath(path) == path && !path.split(QLatin1Char('/')).contains(QLatin1String(".."));
}

// The detour through QVariant also takes numeric text, so "12" gives 12 where QJsonValue::toInt
// would give 0. A missing member gives 0.
int32_t JsonToInt32(const QJsonValue& value)
{
    return value.toVariant().toInt();
}

} // namespace

bool CInfoService::GetCommonCfgEntApps(const QString& key, int64_t version, int64_t& outVersion, QString& value,
                                       EntAppInfoList& apps, CServiceError& error)
{
    const CCipherHttpRsp reply = CCipherHttp::Post(Path(kCommonCfgGet), CommonCfgRequest(key, version), false);
    if (!_checkStatus(reply, error)) {
        return false;
    }
    outVersion = reply.json.value(QLatin1String("version")).toInt();
    // Without "value" the call still succeeds, and both the caller's text and its app list stay as
    // they were.
    if (reply.json.contains(QLatin1String("value"))) {
        value = reply.json.value(QLatin1String("value")).toString();
        ReadEntApps(value, apps);
    }
    return true;
}

// Appends to apps without clearing it. Text that is not a JSON array adds nothing and reports
// nothing.
void CInfoService::ReadEntApps(const QString& value, EntAppInfoList& apps)
{
    const QJsonDocument document = ClientUtils::ParseUntrustedJson(value.toUtf8());
    if (!document.isArray()) {
        return;
    }
    for (const QJsonValue element : document.array()) {
        const QJsonObject object = element.toObject();
        const int32_t appType = object.value(QLatin1String("appType")).toInt();
        // A missing, non-numeric or zero appType drops the whole element, so no listed app has
        // type 0.
        if (appType == 0) {
            continue;
        }
        EntAppInfo app;
        app.isSso = object.value(QLatin1String("isSso")).toBool();
        app.enable = object.value(QLatin1String("enable")).toBool();
        app.edit = object.value(QLatin1String("edit")).toBool();
        // Read just when present, so that an app without the member keeps the default of
        // EntAppInfo instead of being turned to false.
        if (object.contains(QLatin1String("isSysApp"))) {
            app.isSysApp = object.value(QLatin1String("isSysApp")).toBool();
        }
        app.sortId = object.value(QLatin1String("sortId")).toInt();
        app.appType = appType;
        app.appName = JsonToName(object.value(QLatin1String("appName")));
        app.logoId = JsonRaw(object.value(QLatin1String("logoId")));
        app.appId = JsonRaw(object.value(QLatin1String("appId")));
        app.intro = JsonText(object.value(QLatin1String("intro")), ClientUtils::OutsideField::Text);
        app.param = JsonRaw(object.value(QLatin1String("param")));
        apps.push_back(app);
    }
}

// An empty result has two causes: a refusal, which fills the error record, or a successful reply
// without "url". Callers that need to know which must look at the error.
QString CInfoService::GetAppUrl(const QString& appId, const QString& params, CServiceError& error)
{
    QJsonObject request{{QStringLiteral("appId"), appId}};
    if (!params.isEmpty()) {
        request.insert(QStringLiteral("params"), params);
    }
    const CCipherHttpRsp reply = CCipherHttp::Post(Path(kAppUrlGet), request, false);
    if (!_checkStatus(reply, error)) {
        return {};
    }
    return reply.json.value(QLatin1String("url")).toString();
}

bool CInfoService::OpenEntApp(const QString& appId)
{
    const CCipherHttpRsp reply = CCipherHttp::Post(Path(kAppOpen), {{QStringLiteral("appId"), appId}}, false);
    // The error record is local, so the caller learns whether the app was opened but not why it
    // was refused.
    CServiceError error;
    return _handleRsp(reply, error, {});
}

bool CInfoService::GetAppMenuCfg(const QString& appId, int64_t version, int64_t& outVersion, QString& value,
                                 CServiceError& error)
{
    // Menus share the common-configuration path with the app list and are told apart by the key:
    // app "42" is asked for as "appMenu:42".
    const QString key = QStringLiteral("appMenu:") + appId;
    const CCipherHttpRsp reply = CCipherHttp::Post(Path(kCommonCfgGet), CommonCfgRequest(key, version), false);
    if (!_checkStatus(reply, error)) {
        return false;
    }
    // Version and value are taken over together or not at all. Storing a new version beside an old
    // menu would make the next request claim a state the client does not have.
    if (reply.json.contains(QLatin1String("version")) && reply.json.contains(QLatin1String("value"))) {
        outVersion = JsonToInt64(reply.json.value(QLatin1String("version")));
        value = reply.json.value(QLatin1String("value")).toString();
    }
    return true;
}

bool CInfoService::GetAppMenuMsg(const QString& appId, const QString& key)
{
    CCipherHttp::Post(Path(kAppMenuMsg), {{QStringLiteral("appId"), appId}, {QStringLiteral("key"), key}}, true);
    return true;
}

bool CInfoService::GetEntAppLogo(const QString& logoId, const QString& path)
{
    // Checked before the request, so a refused path causes neither traffic nor a file.
    if (!IsCleanPath(path)) {
        ZLOG_ERROR << "app logo path refused: " << path;
        return false;
    }
    // The transfer helper counts only a 200 reply that is the file itself, never a JSON refusal.
    const CCipherHttpRsp reply =
        CCipherHttp::DownloadFile(ClientUtils::CreateUuid(), Path(kAppLogo), logoId, path, nullptr, true);
    // MakePrivateFile runs just after a successful download, and its failure makes the whole call
    // fail even though the file has arrived. The transfer's key is a fresh UUID that is not handed
    // out, so callers have no key with which to cancel it.
    return reply.code == 0 && MakePrivateFile(path);
}

bool CInfoService::GetEntAppNotice(QMap<QString, int32_t>& counts, EntAppWebpageWndInfoList& popups,
                                   CServiceError& error)
{
    const CCipherHttpRsp reply = CCipherHttp::Post(Path(kAppNotice), QJsonObject(), false);
    if (!_checkStatus(reply, error)) {
        return false;
    }
    _parseEntAppNotice(reply.json, counts, popups);
    return true;
}

// The mutex is held for the whole reading, including the token requests made inside the loop, so a
// second reading on the same instance waits for those round trips. The notice request itself is
// sent before the lock is taken.
void CInfoService::_parseEntAppNotice(const QJsonObject& reply, QMap<QString, int32_t>& counts,
                                      EntAppWebpageWndInfoList& popups)
{
    QMutexLocker lock(&m_noticeMutex);
    // No "notices" member means no news, and the old counts stay. An empty array does clear them.
    // popups is never cleared here; new windows are added behind those already in the list.
    if (!reply.contains(QLatin1String("notices"))) {
        return;
    }
    counts.clear();
    for (const QJsonValue element : reply.value(QLatin1String("notices")).toArray()) {
        const QJsonObject notice = element.toObject();
        const QString appId = notice.value(QLatin1String("appId")).toString();
        // The count is stored for each notice, with or without a popup. If an app appears twice,
        // the last count wins, while each of its popups is kept.
        counts[appId] = notice.value(QLatin1String("count")).toInt();
        if (!notice.contains(QLatin1String("pop_wind"))) {
            continue;
        }
        const QJsonObject popup = notice.value(QLatin1String("pop_wind")).toObject();
        EntAppWebpageWndInfo info;
        info.appId = appId;
        // toVariant().toString() accepts the id as a number or as text; QJsonValue::toString alone
        // would turn a number into an empty string. The url and notice_id below are read the same
        // way.
        info.reqId = popup.value(QLatin1String("req_id")).toVariant().toString();
        info.url = popup.value(QLatin1String("url")).toVariant().toString();
        info.duration = JsonToInt64(popup.value(QLatin1String("duration")));
        info.position = popup.value(QLatin1String("position")).toInt();
        info.width = popup.value(QLatin1String("width")).toInt();
        info.height = popup.value(QLatin1String("height")).toInt();
        info.noticeId = popup.value(QLatin1String("notice_id")).toVariant().toString();
        if (!info.url.isEmpty()) {
            // The scheme has to be added before the origin is judged, because
            // MayCarryIdentityToken refuses an address that is not https. Judged as sent, a bare
            // host name of the enterprise would get no token.
            const QString url = WithDefaultScheme(info.url);
            QString token;
            if (MayCarryIdentityToken(url)) {
                // Each popup with an enterprise address asks for its own token. A failed request
                // does not drop the popup: token stays empty and the window is still added to the
                // list.
                const CCipherHttpRsp tokenReply = CCipherHttp::Post(Path(kIdentifyGen), QJsonObject(), false);
                CServiceError tokenError;
                if (_checkStatus(tokenReply, tokenError)) {
                    token = tokenReply.json.value(QLatin1String("secret")).toString();
                } else {
                    ZLOG_ERROR << " get the ent identify token failed. code:" << tokenError.code;
                }
            } else {
                ZLOG_WARNING << "no identity token for the notice page of app " << appId
                             << ": its host is not the enterprise's";
            }
            // Runs in all three cases, with an empty token when the origin is foreign or the token
            // request failed.
            info.url = AppendTokenToAppUrl(url, token);
        }
        popups.push_back(info);
    }
}

QString CInfoService::WithDefaultScheme(const QString& url)
{
    if (url.isEmpty() || !QUrl(url).scheme().isEmpty()) {
        return url;
    }
    return (url.startsWith(QLatin1String("//")) ? QStringLiteral("https:") : QStringLiteral("https://")) + url;
}

// Builds the list anew on each call, so a change of the app hosts or of the resolved servers takes
// effect at the next judgement, with no stored copy to refresh.
QList<ClientUtils::WebOrigin> CInfoService::EnterpriseOrigins()
{
    QList<ClientUtils::WebOrigin> origins;
    const auto context = GetServiceContext();
    if (!context) {
        return origins;
    }
    // Several paths may resolve to the same server, so duplicates are dropped. Invalid origins are
    // left out, which keeps an address that could not be resolved from becoming an entry to match
    // against.
    const auto add = [&origins](const ClientUtils::WebOrigin& origin) {
        if (origin.IsValid() && !origins.contains(origin)) {
            origins << origin;
        }
    };
    // With a context but no API object, the servers are skipped and the configured app hosts below
    // still count.
    if (const auto api = context->Api()) {
        // The servers that hold the user's files, apps and identity, as discovery resolved them.
        for (const char* path : {kIdentifyGen, "/v3/api/zrfile/", "/v3/api/vmnetdisk/", "/v3/api/zrapp/"}) {
            add(ClientUtils::OriginOf(QUrl(QString::fromStdString(api->GetFullUrl(path)))));
        }
    }
    for (const QString& appHost : context->GetAppHosts()) {
        add(ClientUtils::OriginOfEntry(appHost));
    }
    return origins;
}

bool CInfoService::MayCarryIdentityToken(const QString& url)
{
    // The scheme test comes first and stands on its own: an http page is refused even if an http
    // origin is in the list. It also saves building the origin list for such addresses.
    const QUrl parsed(url);
    return parsed.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        && ClientUtils::IsOriginIn(parsed, EnterpriseOrigins());
}

bool CInfoService::GetChatExt(int64_t version, int64_t& outVersion, QString& entrance, CServiceError& error)
{
    const CCipherHttpRsp reply =
        CCipherHttp::Post(Path(kChatExt), {{QStringLiteral("version"), qint64(version)}}, false);
    if (!_checkStatus(reply, error)) {
        return false;
    }
    // A successful reply without "extInfo" changes neither output. Inside it, version and entrance
    // are taken over independently of each other.
    if (!reply.json.contains(QLatin1String("extInfo"))) {
        return true;
    }
    const QJsonObject extInfo = reply.json.value(QLatin1String("extInfo")).toObject();
    if (extInfo.contains(QLatin1String("version"))) {
        outVersion = JsonToInt64(extInfo.value(QLatin1String("version")));
    }
    if (extInfo.contains(QLatin1String("chatexts"))) {
        // A missing level reads as an empty object, so "chatexts" without "ChatExtVote" sets
        // entrance to an empty text. Without "chatexts" the caller's entrance is kept.
        entrance = extInfo.value(QLatin1String("chatexts"))
                       .toObject()
                       .value(QLatin1String("ChatExtVote"))
                       .toObject()
                       .value(QLatin1String("entrance"))
                       .toString();
    }
    return true;
}

bool CInfoService::GetEntCustomMenuList(const QString& key, int64_t version, int64_t& outVersion, QString& value,
                                        CustomMenuInfoList& menus, CServiceError& error)
{
    const QJsonObject request{{QStringLiteral("key"), key}, {QStringLiteral("version"), qint64(version)}};
    const CCipherHttpRsp reply = CCipherHttp::Post(Path(kEntCfgSingle), request, false);
    if (!_handleRsp(reply, error, {})) {
        return false;
    }
    // From here on the outputs are replaced. Unlike GetCommonCfgEntApps, a successful reply
    // without "value" empties both the text and the menu list; a refusal has already returned and
    // leaves them alone.
    value = reply.json.value(QLatin1String("value")).toString();
    menus.clear();
    outVersion = JsonToInt32(reply.json.value(QLatin1String("version")));
    ReadCustomMenus(value, menus);
    return true;
}

void CInfoService::ReadCustomMenus(const QString& value, CustomMenuInfoList& menus)
{
    // Text that is not a JSON array yields an empty array, so the loop does not run and menus
    // stays as passed in. Elements are appended; clearing is the caller's part, as
    // GetEntCustomMenuList does.
    for (const QJsonValue element : ClientUtils::ParseUntrustedJson(value.toUtf8()).array()) {
        const QJsonObject object = element.toObject();
        CustomMenuInfo menu;
        menu.menuId = JsonRaw(object.value(QLatin1String("menu_id")));
        menu.menuName = JsonToName(object.value(QLatin1String("menu_name")));
        menu.logo = JsonRaw(object.value(QLatin1String("logo")));
        menu.menuType = JsonRaw(object.value(QLatin1String("menu_type")));
        menu.openType = object.value(QLatin1String("open_type")).toInt();
        menu.popHeight = object.value(QLatin1String("pop_height")).toInt();
        menu.popWidth = object.value(QLatin1String("pop_width")).toInt();
        menu.popPosition = object.value(QLatin1String("pop_position")).toInt();
        if (object.contains(QLatin1String("plugin_url"))) {
            menu.pluginUrl = JsonRaw(object.value(QLatin1String("plugin_url")));
        }
        if (object.contains(QLatin1String("menu_url"))) {
            menu.menuUrl = JsonRaw(object.value(QLatin1String("menu_url")));
        }
        menus.push_back(menu);
    }
}

bool CInfoService::GetEntCustomMenuLogo(const QString& logoId, const QString& path)
{
    if (!IsCleanPath(path)) {
        ZLOG_ERROR << "custom menu logo path refused: " << path;
        return false;
    }
    // A logo already on disk is not fetched again, so a changed picture needs a different path,
    // which LogoPath gives for a different id. The path check comes first and applies to existing
    // files too.
    if (QFileInfo::exists(path)) {
        return true;
    }
    const QJsonObject request{{QStringLiteral("logo_id"), logoId},
                              {QStringLiteral("logo_type"), QStringLiteral("custom_menu_logo")}};
    const CCipherHttpRsp reply = CCipherHttp::Post(Path(kCommonLogo), request, false);
    CServiceError error;
    if (!_handleRsp(reply, error, {})) {
        return false;
    }
    // This server path returns the picture as Base64 text inside the JSON reply, so it is decoded
    // here and does not go through the file transfer used by GetEntAppLogo.
    return SaveCustomMenuLogo(reply.json.value(QLatin1String("logo_str")).toString(), path);
}

bool CInfoService::SaveCustomMenuLogo(const QString& logoText, const QString& path)
{
    // The format is detected from the decoded bytes, and saving converts the picture to PNG. The
    // format is named in the save call because a path need not end in ".png". Broken Base64 shows
    // up as a null image, so no file is written for it.
    const QImage image = QImage::fromData(QByteArray::fromBase64(logoText.toLatin1()));
    if (image.isNull() || !image.save(path, "PNG")) {
        ZLOG_ERROR << "save custom menu logo png error";
        return false;
    }
    return true;
}

QString CInfoService::LogoPath(const QString& folder, const QString& logoId)
{
    // Slashes are not allowed, and the first character may not be a dot or a hyphen, so ".." does
    // not count as a plain name. "logo_1.png" is kept as it is; "../x" becomes 40 hex digits of
    // its SHA-1. The same id gives the same name each time, which the check for an existing logo
    // file relies on.
    static const QRegularExpression kPlainName(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]{0,127}$"));
    const QString name = kPlainName.match(logoId).hasMatch()
                             ? logoId
                             : QString::fromLatin1(
                                   QCryptographicHash::hash(logoId.toUtf8(), QCryptographicHash::Sha1).toHex());
    // Cleaning makes the result pass IsCleanPath, as long as the folder itself contains no ".."
    // part.
    return QDir::cleanPath(folder + QLatin1Char('/') + name);
}

bool CInfoService::GetOnlineDocBtnCfg(const QString& key, int64_t version, int64_t& outVersion, QString& value,
                                      OnlineDocBtnInfoList& buttons, int32_t& sendFileMode, QString& previewUrl,
                                      CServiceError& error)
{
    const QJsonObject request{{QStringLiteral("key"), key}, {QStringLiteral("version"), qint64(version)}};
    const CCipherHttpRsp reply = CCipherHttp::Post(Path(kEntCfgSingle), request, false);
    if (!_handleRsp(reply, error, {})) {
        return false;
    }
    value = reply.json.value(QLatin1String("value")).toString();
    // Cleared after the reply has been accepted, so a refusal leaves the caller's buttons in
    // place. The reader itself just appends.
    buttons.clear();
    outVersion = JsonToInt32(reply.json.value(QLatin1String("version")));
    ReadOnlineDocBtns(value, CLocalization::GetLangCode(), buttons, sendFileMode, previewUrl);
    return true;
}

void CInfoService::ReadOnlineDocBtns(const QString& value, const QString& langCode, OnlineDocBtnInfoList& buttons,
                                     int32_t& sendFileMode, QString& previewUrl)
{
    const QJsonObject object = ClientUtils::ParseUntrustedJson(value.toUtf8()).object();
    // Both settings are written on each run. Text that is not a JSON object therefore resets them
    // to 0 and an empty address, and adds no button.
    sendFileMode = JsonToInt32(object.value(QLatin1String("sendFileMsgMode")));
    previewUrl = object.value(QLatin1String("previewUrl")).toString();
    // A button carries its caption under a member named after the language variant, so the code is
    // lowered and mapped once, before the loop, and the result serves as the member name for each
    // button.
    const QString variant = CLocalization::GetLangVariant(langCode.toLower());
    for (const QJsonValue element : object.value(QLatin1String("btns")).toArray()) {
        const QJsonObject button = element.toObject();
        OnlineDocBtnInfo info;
        info.url = button.value(QLatin1String("url")).toString();
        info.openWay = JsonToInt32(button.value(QLatin1String("openWay")));
        info.name = JsonToName(button.value(variant));
        buttons.push_back(info);
    }
}
