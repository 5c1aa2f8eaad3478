#pragma once

// The signed-in user's personal settings (kept in "setting.db", mirrored on the server), the
// enterprise configuration switches held in memory, the server-driven custom menus and
// online-document buttons with their side files, and the own profile, password, avatar and
// remote-desktop requests.
// Owned through std::shared_ptr. Every operation blocks its caller: call from worker threads,
// never from "setting_db_thread" itself (operations wait for that queue). The configuration getters
// are cheap and may be called from any thread, the main thread included.
// The store is made, used and destroyed on "setting_db_thread" only.

#include "data/store/setting_store.h"
#include "err_info.h"
#include "info_service.h"

#include <QMutex>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CAvatarService;
class CUserInfo;
class COrgDataMgr;

// One enterprise custom-attribute switch: the attribute's key and its switch (only onoff is set).
using EntCustomAttr = CustomAttrSwitch;
using EntCustomAttrList = std::vector<EntCustomAttr>;

class CSettingDataMgr final : public std::enable_shared_from_this<CSettingDataMgr> {
public:
    static const char* const kQueue;
    // Pause after a failed configuration fetch, so that a caller in a retry loop does not hammer
    // the server.
    static constexpr int kEntCfgRetryPauseMs = 2000;

    // Enterprise configuration item numbers read by the getters.
    enum EntCfgItem : int {
        kItemFileSize = 1,
        kItemPwdModify = 6,
        kItemNameRule = 8,
        kItemGroupMemberLimit = 9,
        kItemSms = 20,
        kItemOrgSortRule = 21,
        kItemReceipt = 22,
        kItemWaterMark = 32,
        kItemOutsideNetDownload = 34,
    };
    // The name display rule when the enterprise has not set one.
    static constexpr int kDefaultNameRule = 2;

    CSettingDataMgr();
    ~CSettingDataMgr();

    CSettingDataMgr(const CSettingDataMgr&) = delete;
    CSettingDataMgr& operator=(const CSettingDataMgr&) = delete;

    // Returns at once: the store opens on the manager's queue, ahead of every call made after Init.
    void Init(qint64 gid);
    // The profile update patches the organisation database of this manager once the server took
    // the change; without one the local copy waits for the next organisation sync.
    void SetOrgDataMgr(std::weak_ptr<COrgDataMgr> orgDataMgr);
    // Tests: the pause after a failed configuration fetch (milliseconds).
    // own: a real pause when empty; tests set their own
    void SetSleep(std::function<void(int)> sleep);

    // Keys kept on this computer only: a server copy never replaces them.
    [[nodiscard]] static bool IsLocalOnlyKey(const QString& key);

    // Personal settings.
    // Always true; the list is empty or short when the read failed.
    bool LoadLocalSettings(SettingPairList& out);
    // Sends unsynced rows, then merges the server's copy; out: the local rows afterwards.
    bool LoadAllSettings(SettingPairList& out, ErrInfo& err);
    // The local write's result: a failed server call leaves the row unsynced for the next
    // LoadAllSettings.
    bool SetField(const QString& key, const QString& value, bool syncToServer, ErrInfo& err);
    // 0 when nothing is stored under the name.
    qint64 GetVersion(const QString& name);
    bool SetVersion(const QString& name, qint64 version);

    // Enterprise configuration (any thread).
    void GetEntComCfgLimitFromNet();
    bool GetEntComCfgItem(int number, EntComCfgItem& item) const;
    [[nodiscard]] QString GetEntComCfgString(int number) const;
    // The name display rule; fetches first when nothing is cached and noFetch is false.
    int GetEntComCfgLimit(bool noFetch);
    [[nodiscard]] int GetGroupMemberLimit() const;
    [[nodiscard]] int GetOrgSortRule() const;
    [[nodiscard]] int GetPwdModifyCfg() const;
    [[nodiscard]] bool GetEntReceiptSwitch() const;
    [[nodiscard]] bool IsSmsEnabled() const;
    [[nodiscard]] bool IsWaterMarkShown() const;
    [[nodiscard]] bool IsOutsideNetDownloadFileAllowed() const;
    bool GetUserInfoModifyCfg(EntComCfgMap& items) const;
    bool GetEntCustomAttrList(EntCustomAttrList& attrs) const;

    // Custom menus, online-document buttons and other server values.
    // list: the server's menus, or the stored ones when the request failed; their logos are
    // fetched into the user's "customMenu" folder either way.
    bool GetCustomMenuInfoList(const QString& key, qint64& version, CustomMenuInfoList& list, ErrInfo& err);
    bool GetOnlineDocBtnCfg(const QString& key, qint64& version, OnlineDocBtnInfoList& list, int32_t& sendMode,
                            QString& previewUrl, ErrInfo& err, QString& rawValue);
    // The entry's "value" text; empty when the request failed. Runs its request on the queue
    // "default": never call it from there.
    QString GetEntCommonCfgSingle(const QString& key, qint64& version, ErrInfo& err);
    void ReadClearCacheCfgVersion(qint64& version, qint64& timestamp);
    void WriteClearCacheCfgVersion(qint64 version, qint64 timestamp);
    bool GetNeedToClearCacheCfgFromNet(const QString& key, qint64 version, bool& needClear, qint64& newVersion,
                                       ErrInfo& err);

    // Own profile, password, avatars and remote desktop.
    bool UpdateSelfInfo(qint64 gid, const DisplayUserInfoAttrList& changes, ErrInfo& err);
    bool UpdateUserAuthInfo(const AuthChangeInfo& info, ErrInfo& err);
    bool GetModifyPwdSwitch(qint64 gid, const QString& buin, bool& allowed, ErrInfo& err);
    bool IsAllowedModifyAvatar(bool& allowed);
    bool UploadSelfAvatar(const QString& imagePath, const QString& fileId, ErrInfo& err);
    bool UploadGroupAvatar(const QString& sessionId, const QString& imagePath, const QString& fileId, ErrInfo& err);
    bool GetFrpServerAuthInfo(QString& replyText);

    // Applies the standard-field changes (mobile, name, phone, gender, email, short code) to user.
    static void ApplyProfileChanges(const DisplayUserInfoAttrList& changes, CUserInfo& user);

private:
    // fn(store) on "setting_db_thread", waiting; fallback when the store is missing or the queue
    // refused the work.
    template <class R>
    R _onQueue(std::function<R(CSettingStore&)> fn, R fallback);
    // fn(store) on "setting_db_thread", not waiting.
    void _postToQueue(std::function<void(CSettingStore&)> fn);
    void _patchOrgStore(qint64 gid, const DisplayUserInfoAttrList& changes);
    // Copy of item number under the lock; false when absent.
    bool _item(int number, EntComCfgItem& item) const;
    [[nodiscard]] bool _isOn(int number) const;
    [[nodiscard]] int _valueWhenOn(int number) const;

    mutable QMutex m_cfgMutex; // guards m_entCfg and m_customAttrs
    std::shared_ptr<CAvatarService> m_avatarService;
    std::shared_ptr<CInfoService> m_infoService;
    std::unique_ptr<CSettingStore> m_store; // "setting_db_thread" only
    EntCustomAttrList m_customAttrs;
    EntComCfgMap m_entCfg;
    qint64 m_gid = 0;
    std::weak_ptr<COrgDataMgr> m_orgDataMgr;
    std::function<void(int)> m_sleep;
};
