#pragma once

// The REST calls for what the client keeps on the server besides messages, sessions, files and
// the organisation: the user's settings, the enterprise's common configuration and permission
// switches, the enterprise apps with their notices and custom menus, and the account's identity
// token, profile and password. Every operation is one synchronous request on the calling worker
// thread (never the Qt main thread); the service keeps nothing of what it fetches. Each data
// manager makes its own instance; different instances and operations may run at the same time.
//
// Failures: an operation answers false (or an empty text) and, where it takes one, fills the error
// record with the server's refusal or a client code (-2 nothing readable came back, -5 the reply's
// data could not be read). A refusal is never an answer of true.

#include "service_base.h"

#include "data/custom_menu_info.h"
#include "data/display_user_info_attr.h"
#include "data/ent_app_info.h"
#include "data/ent_app_webpage_wnd_info.h"
#include "data/online_doc_btn_info.h"
#include "web_origin.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

#include <map>
#include <memory>
#include <utility>
#include <vector>

// One enterprise permission switch.
struct EntComCfgItem {
    int32_t onoff = 1;
    int64_t value = -1;
    QString tip;
};

using EntComCfgMap = std::map<int32_t, EntComCfgItem>;
// A custom profile attribute's switch, by the attribute's key.
using CustomAttrSwitch = std::pair<QString, EntComCfgItem>;

// One user setting: the value first, the key second (the settings database's order).
using SettingPair = std::pair<QString, QString>;

// What the password change sends: lower-case hex MD5 digests made by the settings data manager.
// Digests of passwords are as good as the passwords: never logged.
struct AuthChangeInfo {
    int64_t gid = 0;
    QString oldStdPwd;
    QString oldVezPwd;
    QString newStdPwd;
};

class CInfoService final : public CServiceBase, public std::enable_shared_from_this<CInfoService> {
public:
    CInfoService() = default;
    ~CInfoService() override = default;

    // Settings and common configuration.
    bool GetAllSettings(std::vector<SettingPair>& pairs, int64_t& version, CServiceError& error);
    bool SetSettings(const std::vector<SettingPair>& pairs, int64_t& version, CServiceError& error);
    bool GetCommonCfg(const QString& key, int64_t version, int64_t& outVersion, QString& value, CServiceError& error);
    // sessionId and gid are sent only when both are given.
    bool SetCommonCfg(const QString& key, int64_t version, const QString& value, const QString& sessionId,
                      int64_t gid, int64_t& outVersion, CServiceError& error);
    // Only "browserCacheNeedClean" is served; any other key answers false without a request.
    bool GetNeedToClearCacheCfg(const QString& key, int64_t version, bool& changed, int64_t& outVersion,
                                CServiceError& error);
    bool GetEntComCfgLimit(EntComCfgMap& limits, std::vector<CustomAttrSwitch>& customAttrs, CServiceError& error);

    // Enterprise apps, notices and menus.
    bool GetCommonCfgEntApps(const QString& key, int64_t version, int64_t& outVersion, QString& value,
                             EntAppInfoList& apps, CServiceError& error);
    QString GetAppUrl(const QString& appId, const QString& params, CServiceError& error);
    bool OpenEntApp(const QString& appId);
    bool GetAppMenuCfg(const QString& appId, int64_t version, int64_t& outVersion, QString& value,
                       CServiceError& error);
    // The reply is not examined: the menu's answer arrives as a message.
    bool GetAppMenuMsg(const QString& appId, const QString& key);
    // Downloads the logo into path, which must be a clean path (LogoPath makes one).
    bool GetEntAppLogo(const QString& logoId, const QString& path);
    bool GetEntAppNotice(QMap<QString, int32_t>& counts, EntAppWebpageWndInfoList& popups, CServiceError& error);
    bool GetChatExt(int64_t version, int64_t& outVersion, QString& entrance, CServiceError& error);
    bool GetEntCustomMenuList(const QString& key, int64_t version, int64_t& outVersion, QString& value,
                              CustomMenuInfoList& menus, CServiceError& error);
    // An existing file at path counts as fetched; path as for GetEntAppLogo.
    bool GetEntCustomMenuLogo(const QString& logoId, const QString& path);
    bool GetOnlineDocBtnCfg(const QString& key, int64_t version, int64_t& outVersion, QString& value,
                            OnlineDocBtnInfoList& buttons, int32_t& sendFileMode, QString& previewUrl,
                            CServiceError& error);

    // Account and identity.
    // A new identity token for the signed-in user; never stored.
    bool GetEntIdentifyToken(QString& token);
    bool GetModifyPwdSwitch(const QString& buin, int64_t gid, bool& allowed, CServiceError& error);
    bool UpdateAccountInfo(int64_t gid, const DisplayUserInfoAttrList& lines, CServiceError& error);
    bool UpdateAuthInfo(const AuthChangeInfo& info, CServiceError& error);
    // replyText: the whole reply as compact JSON ("{}" when nothing readable came back).
    bool GetFrpServerAuthInfo(QString& replyText);

    // The status of a reply: "status"."code" and "message" ("prompt" while no code replaces it).
    bool _parseStatus(const QJsonObject& reply, CServiceError& error) override;

    // Readers and builders of the operations above; no request.
    static void ReadEntComCfg(const QJsonObject& cfg, EntComCfgMap& limits, std::vector<CustomAttrSwitch>& attrs);
    static void ReadEntApps(const QString& value, EntAppInfoList& apps);
    static void ReadCustomMenus(const QString& value, CustomMenuInfoList& menus);
    // langCode: the interface language code, in any case.
    static void ReadOnlineDocBtns(const QString& value, const QString& langCode, OnlineDocBtnInfoList& buttons,
                                  int32_t& sendFileMode, QString& previewUrl);
    static QJsonObject BuildAccountInfoRequest(int64_t gid, const DisplayUserInfoAttrList& lines);
    // Writes the Base64 image text as a PNG file.
    static bool SaveCustomMenuLogo(const QString& logoText, const QString& path);
    // The logo file of id inside folder: the id itself when it is a plain name, else a digest of
    // it, so that no id from the server reaches outside the folder.
    static QString LogoPath(const QString& folder, const QString& logoId);
    // A URL without a scheme is taken as https.
    static QString WithDefaultScheme(const QString& url);
    // The enterprise's origins: its servers (the file, net-disk, app and identity paths as the core
    // library resolves them) and the configured app hosts. Empty before the core library started.
    static QList<ClientUtils::WebOrigin> EnterpriseOrigins();
    // The one judgement of which addresses are the enterprise's own: an https URL of one of those
    // origins (scheme, host and port). Only such a URL may carry the identity token or receive
    // the user's files, and only such a page may hold the client's channel.
    static bool MayCarryIdentityToken(const QString& url);

    // Status 0, else the refusal (or a client code) in the error and false.
    bool _checkStatus(const CCipherHttpRsp& reply, CServiceError& error);
    void _parseEntAppNotice(const QJsonObject& reply, QMap<QString, int32_t>& counts,
                            EntAppWebpageWndInfoList& popups);

private:
    // Serialises the reading of app notices.
    QMutex m_noticeMutex;
};
