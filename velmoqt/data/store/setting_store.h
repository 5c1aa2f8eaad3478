#pragma once

#include "data/custom_menu_info.h"

#include <QSqlDatabase>
#include <QString>

#include <utility>
#include <vector>

// One setting row: (value, key), in this order.
using SettingPair = std::pair<QString, QString>;
using SettingPairList = std::vector<SettingPair>;

// The signed-in user's client settings (key, value and whether the server holds the value) and
// named versions ("globalVer", "ReceiptVer"), in the encrypted "setting.db"; beside it the side
// files "velmoDocVersion.store", "customMenuInfoList.store" and "onlineDocBtnList.store". The
// settings data manager decides keys, defaults and syncing; the store only reads and writes.
// Every operation answers true on success; failures are logged.
// Made, used and destroyed on "setting_db_thread" only (the connection belongs to that thread).
class CSettingStore final {
public:
    CSettingStore();
    ~CSettingStore();

    CSettingStore(const CSettingStore&) = delete;
    CSettingStore& operator=(const CSettingStore&) = delete;

    // False when the database could not be opened (the reason is logged); every database
    // operation then fails.
    [[nodiscard]] bool IsOpen() const;

    // Appends every setting, or only those not yet synced; false when the rows cannot be read.
    bool GetAllSettings(SettingPairList& settings, bool onlyUnsynced);
    // Writes every pair with the synced flag, and "globalVer", in one transaction: all or nothing.
    bool SetSettings(const SettingPairList& settings, bool synced, qint64 globalVersion);
    // True also when the name has no row; version is then left as it was.
    bool GetVersion(const QString& name, qint64& version);
    bool SetVersion(const QString& name, qint64 version);

    // "velmoDocVersion.store" in the user's "ClearCacheCfgVersion" folder.
    bool ReadClearCacheCfgVersionJson(qint64& version, qint64& timestamp);
    bool WriteClearCacheCfgVersionJson(qint64 version, qint64 timestamp);
    // "customMenuInfoList.store" in the user's "customMenu" folder, one list per menu type
    // ("chatMsgMenuCfg", "chatToolbarCfg", "userInfoMenuCfg"). The reader appends; false when
    // nothing is stored for the type.
    bool ReadEntCustomMenuListJson(qint64& version, CustomMenuInfoList& menus, const QString& menuType);
    bool WriteEntCustomMenuListJson(qint64 version, const QString& value, const QString& menuType);
    // "onlineDocBtnList.store" in the user's "onlineDocBtn" folder; written only.
    bool WriteOnlineDocBtnListJson(qint64 version, const QString& value);

private:
    void _initTables();

    QSqlDatabase m_db;
};
