#pragma once

// The user's client settings as the user interface reads them: an in-memory copy (key to text)
// answered at once with fixed defaults, written through the settings data manager (the local
// settings store, then the server); after sign-in the enterprise's custom menus, online-document
// buttons, remote-desktop relay settings and browser-cache clearing order; the own profile,
// password and avatars, group avatars, and the enterprise switches the windows need.
//
// Main thread object. The getters and setters of the settings copy may be called from any thread
// (GetRecvFilePath is read by workers); everything that reaches the data manager runs on a worker
// and answers with a signal (emitted on the worker, or on the main thread where said), a promise
// or a callback on the main thread. Worker tasks hold a shared_ptr to the model. One per process
// through GetInstance; the settings data manager is taken from the model context the first time
// an operation needs it and kept.

#include "model_meta_types.h"

#include "data/custom_menu_info.h"
#include "data/display_user_info_attr.h"
#include "data/online_doc_btn_info.h"

#include <QtPromise>

#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

class CSettingDataMgr;
struct AuthChangeInfo;

// (key, value) rows of the settings, as the loads announce them.
using SettingKeyValueList = std::vector<std::tuple<QString, QString>>;

// The global translation setting as the settings window shows it.
struct CGlobalTranslator {
    int32_t on = 0; // 1 on
    int32_t displayMode = 0; // 0 original and translated text, other values translated text only
    QString targetLang; // such as "en-us"
};

// A password change as the settings window asks for it, in plain text; UpdateSelfPwd turns it into
// the server's digests and fills oldPwdPadded itself.
struct UserAuthInfo {
    qint64 gid = 0;
    QString oldPwd;
    QString oldPwdPadded;
    QString newPwd;
};

Q_DECLARE_METATYPE(SettingKeyValueList)
Q_DECLARE_METATYPE(CGlobalTranslator)
Q_DECLARE_METATYPE(DisplayUserInfoAttrList)
Q_DECLARE_METATYPE(OnlineDocBtnInfoList)

class CSettingModel final : public QObject, public std::enable_shared_from_this<CSettingModel> {
    Q_OBJECT

public:
    // The settings keys, stored and sent under these names.
    static const char* const kAutoDownFileSize;
    static const char* const kAwayTime;
    static const char* const kDocFileSendMode;
    static const char* const kHotKeyActiveWnd;
    static const char* const kHotKeyScreenShot;
    static const char* const kHotKeySendMsg;
    static const char* const kAllowRecvWinShake;
    static const char* const kAutoStartup;
    static const char* const kPlayMessgaeTone;
    static const char* const kPopupCard;
    static const char* const kPopupWindow;
    static const char* const kUseFreeType;
    static const char* const kMarkDateForUploadServerData;
    static const char* const kImOpenReceiptList;
    static const char* const kRecvFilePath;
    // The custom menu types, in the order LoadAllSettings fetches them, and the configuration key
    // of the online-document buttons.
    static const char* const kMenuChatMsg;
    static const char* const kMenuChatToolbar;
    static const char* const kMenuUserInfo;
    static const char* const kOnlineDocBtnCfg;
    // The notice type that announces a changed enterprise configuration entry.
    static constexpr int32_t kSettingNoticeType = 9;

    // Made on first use (on the main thread, once the application object exists).
    static std::shared_ptr<CSettingModel> GetInstance();

    CSettingModel();
    CSettingModel(const CSettingModel&) = delete;
    CSettingModel& operator=(const CSettingModel&) = delete;
    ~CSettingModel() override;

    // Listens for the server's notices (CModelHub::onNoticeSvrPush).
    void Init();

    // The settings copy: the stored text, or the default when the key is absent.
    [[nodiscard]] int GetAutoDownFileSize() const;
    [[nodiscard]] int GetAwayTime() const;
    [[nodiscard]] int GetDocFileSendMode() const;
    [[nodiscard]] QString GetHotKeyActiveWnd() const;
    [[nodiscard]] QString GetHotKeyScreenShot() const;
    [[nodiscard]] int GetSendMsgHotKey() const;
    [[nodiscard]] bool GetIsAllowRecvWinShake() const;
    [[nodiscard]] bool GetIsAutoStartup() const;
    [[nodiscard]] bool GetIsPlayMessgaeTone() const;
    [[nodiscard]] bool GetIsPopupCard() const;
    [[nodiscard]] bool GetIsPopupWindow() const;
    [[nodiscard]] QString GetMarkDateForUploadServerData() const;
    [[nodiscard]] QString GetReceiptOpenSessList() const;
    // Absent or empty: the default receive folder, which is then kept (locally, not on the server).
    QString GetRecvFilePath();

    // Each writes the copy, then stores the text through SetField.
    void SetAutoDownFileSize(const QString& reqId, int size);
    void SetAwayTime(int minutes);
    void SetDocFileSendMode(int mode);
    void SetHotKeyActiveWnd(const QString& reqId, const QString& keys);
    void SetHotKeyScreenShot(const QString& reqId, const QString& keys);
    void SetHotKeySendMsg(uint mode);
    void SetAllowRecvWinShake(bool on);
    // Also writes or removes the desktop's autostart entry.
    void SetAutoStartup(bool on);
    void SetPlayMessgaeTone(bool on);
    void SetPopupCard(bool on);
    void SetPopupWindow(bool on);
    void SetUseFreeType(bool on);
    void SetMarkDateForUploadServerData(const QString& date);
    void SetReceiptOpenSessList(const QString& sessions);
    void SetRecvFilePath(const QString& reqId, const QString& path);

    // Stores one setting on a worker (sync: the server too). A store that refuses it is answered
    // with onSetFieldFailed; the screenshot hot key, once stored, with
    // onSetScreenShotKeySequenceSucc (both on the main thread).
    void SetField(const QString& reqId, const QString& key, const QString& value, bool sync);

    // After sign-in, on the serial queue "default": the settings (local, unsynced rows sent, the
    // server's merged), the custom menus, the relay settings, the online-document buttons and the
    // browser-cache clearing order, each announced by its signal.
    void LoadAllSettings();
    // The local settings into the copy, on a worker; no signal.
    void LoadLocalSettings();

    // What the loads brought (empty before).
    [[nodiscard]] CustomMenuInfoList GetCustomMenuInfoList(const QString& menuType) const;
    [[nodiscard]] OnlineDocBtnInfoList GetOnlineDocBtnInfoList() const;
    [[nodiscard]] QSet<QString> GetOnlineDocSuffixes() const;

    void UpdateSelfInfo(const DisplayUserInfoAttrList& attributes);
    void UpdateSelfPwd(const UserAuthInfo& info);
    void IsAllowedModifyAvatar();
    void UploadSelfAvatar(const QString& path);
    void UploadGroupAvatar(const QString& path, const QString& sessId);
    // Reads the signed-in account's "cloud.dns.store" on the calling thread; the signal comes on
    // the main thread.
    void GetCloudDnsAddressFromFile();
    // callback(whether the user must change the password) on the main thread; false on failure.
    void GetModifyPwdSwitch(const QString& buin, qint64 gid, std::function<void(bool)> callback);
    // Enterprise switches and rules from the cached enterprise configuration.
    [[nodiscard]] bool GetEntReceiptSwitch();
    [[nodiscard]] int GetPwdModifyMode();
    QtPromise::QPromise<int> GetOrgSortRule();
    QtPromise::QPromise<int> GetUserDisplaySortRule();
    QtPromise::QPromise<bool> GetWaterMarkSwitch();
    QtPromise::QPromise<bool> GetEntCommonCfgSwitch();

    // The texts a failed password change or profile change is answered with, by error code.
    [[nodiscard]] static QString PwdErrorText(int code);
    [[nodiscard]] static QString SelfInfoErrorText(int code);
    // The server's form of a password change: lower-case hex MD5 of the old and new passwords (as
    // local 8-bit text) and the zero-padded MD5 of the old one.
    [[nodiscard]] static AuthChangeInfo MakeAuthRequest(const UserAuthInfo& info);

signals:
    void onUpdateSelfPwd();
    void onUpdateSelfInfoSucc(DisplayUserInfoAttrList userAttrList);
    void onUpdateSelfPwdFailed(QString message);
    void onUpdateSelfInfoFailed(QString message);
    void onSetScreenShotKeySequenceSucc();
    void onLoadAllSettingsSucc(std::vector<std::tuple<QString, QString>> settings);
    void onGetCustomMenuInfoListSucc(QString menuType, qint64 version, CustomMenuInfoList menuInfoList);
    void onGetCloudDnsAddressFromFileSucc(QString outerHost, QString innerHost, int32_t port, int32_t buin);
    void onAllowedModifyAvatar(bool isModifyEnable);
    void onUploadSelfAvatarSucc(QString avatarPath);
    void onUploadSelfAvatarFail(int32_t errType);
    void onUploadGroupAvatarFail(int32_t errType);
    void onUploadGroupAvatarSucc(QString avatarPath);
    // The translator and sort-rule signals are for receivers elsewhere; this class emits none.
    void onSetGlobalTranslatorSucc();
    void onSetGlobalTranslatorFail();
    void onGetGlobalTranslatorSucc(CGlobalTranslator info);
    void onSetSessTranslatorSucc(QString sessId);
    void onSetSessTranslatorFail(QString sessId);
    void onGetSessTranslatorSucc(QString sessId, int on);
    void onGetFrpServerAuthInfo(QString json);
    void onGetOnlineDocBtnInfoListSucc(qint64 version, OnlineDocBtnInfoList onlineDocBtnInfoList,
                                       int32_t docSendMode, QString previewUrl);
    void onClearWebEngineCache();
    void onGetUserDisplaySortRule(int32_t rule);
    // The settings store refused the write of reqId (main thread).
    void onSetFieldFailed(QString reqId, QString key);

private slots:
    void _onNoticeSucc(const zr_gen::NoticeInfo& noticeInfo);

private:
    [[nodiscard]] std::shared_ptr<CSettingDataMgr> _ensureDataMgr();
    // The stored text of key; absent: false.
    bool _value(const char* key, QString& value) const;
    [[nodiscard]] int _int(const char* key, int fallback) const;
    [[nodiscard]] bool _bool(const char* key, bool fallback) const;
    [[nodiscard]] QString _text(const char* key, const QString& fallback) const;
    // Writes the copy, then SetField.
    void _set(const QString& reqId, const char* key, const QString& value, bool sync);
    // The online-document configuration into the members, then its signal. On a worker.
    void _loadOnlineDocBtnCfg(CSettingDataMgr& settings);
    // fn(model) on the main thread, the model kept alive until then.
    void _onMain(std::function<void(CSettingModel&)> fn);
    template <class T>
    QtPromise::QPromise<T> _onPool(std::function<T(CSettingDataMgr&)> fn, T fallback);

    mutable std::mutex m_mutex; // guards every member below; never held while a manager is asked
    std::shared_ptr<CSettingDataMgr> m_settingDataMgr;
    std::map<QString, QString> m_settings;
    CustomMenuInfoList m_chatMsgMenus;
    CustomMenuInfoList m_userInfoMenus;
    CustomMenuInfoList m_chatToolbarMenus;
    OnlineDocBtnInfoList m_onlineDocBtns;
    QSet<QString> m_onlineDocSuffixes;
};
