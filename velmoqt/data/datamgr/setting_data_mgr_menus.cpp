// CSettingDataMgr: custom menus, online-document buttons, single configuration entries and the
// browser-cache record.

#include "setting_data_mgr.h"

#include "org_data_mgr_queue.h"

#include "file_helpers.h"

#include "core/log_message.h"
#include "data/store/workspace_store_support.h"
#include "platform/log_stream_qt.h"

namespace {

// Fetches server-driven values and keeps local copies of some of them in the setting store.
// Network requests run on the caller's thread, except the single-entry lookup, which runs on the
// queue "default". Store reads are waited for, while menu and button texts are written back
// without waiting.
constexpr int kMenusUnchanged = 4;

} // namespace

bool CSettingDataMgr::GetCustomMenuInfoList(const QString& key, qint64& version, CustomMenuInfoList& list,
                                            ErrInfo& err)
{
    qint64 storedVersion = 0;
    CustomMenuInfoList* target = &list;
    // Fills list with the stored menus before the request, so they are what the caller gets if it
    // fails. The lambda may point at locals because _onQueue waits for it.
    _onQueue<bool>([&storedVersion, target, key](CSettingStore& store) {
        return store.ReadEntCustomMenuListJson(storedVersion, *target, key);
    }, false);

    // int64_t and qint64 can be different types of the same width, so a reference to one cannot
    // always bind to the other; hence a local and a later assignment.
    int64_t newVersion = 0;
    QString value;
    CustomMenuInfoList fetched;
    const bool ok = m_infoService->GetEntCustomMenuList(key, storedVersion, newVersion, value, fetched, err);
    // "Not changed" carries no menus: the stored ones stay, and are not overwritten with nothing.
    if (ok && err.code == kMenusUnchanged) {
        version = storedVersion;
    } else if (ok) {
        version = newVersion;
        list = fetched;
        // Captures by value, since this write may run after the function has returned. The
        // server's text is stored with its version, which the next call sends as the known one.
        _postToQueue([newVersion, value, key](CSettingStore& store) {
            store.WriteEntCustomMenuListJson(newVersion, value, key);
        });
    }

    const QString folder = WorkspaceStoreSupport::UserSubDir("/customMenu");
    // Without a folder the logos are skipped, but the result still reports the menu request.
    if (folder.isEmpty()) {
        return ok;
    }
    ClientUtils::MakeDirIfMissing(folder);
    for (const CustomMenuInfo& menu : list) {
        if (!menu.logo.isEmpty()) {
            // The logo id comes from the server: LogoPath keeps it inside the folder.
            m_infoService->GetEntCustomMenuLogo(menu.logo, CInfoService::LogoPath(folder, menu.logo));
        }
    }
    return ok;
}

bool CSettingDataMgr::GetOnlineDocBtnCfg(const QString& key, qint64& version, OnlineDocBtnInfoList& list,
                                         int32_t& sendMode, QString& previewUrl, ErrInfo& err, QString& rawValue)
{
    int64_t newVersion = 0;
    // Passes 0 as the known version instead of a stored one. On failure version stays as it was
    // and nothing is stored.
    if (!m_infoService->GetOnlineDocBtnCfg(key, 0, newVersion, rawValue, list, sendMode, previewUrl, err)) {
        return false;
    }
    version = newVersion;
    // The posted write needs its own copy: rawValue belongs to the caller and may be gone by then.
    const QString value = rawValue;
    _postToQueue([newVersion, value](CSettingStore& store) { store.WriteOnlineDocBtnListJson(newVersion, value); });
    return true;
}

QString CSettingDataMgr::GetEntCommonCfgSingle(const QString& key, qint64& version, ErrInfo& err)
{
    auto service = m_infoService;
    // Pointers to the caller's variables are usable in the task because Run waits for its result.
    qint64* versionOut = &version;
    ErrInfo* errOut = &err;
    return org_queue::Run<QString>("default", [service, key, versionOut, errOut] {
        int64_t newVersion = 0;
        QString value;
        CustomMenuInfoList ignored;
        if (!service->GetEntCustomMenuList(key, 0, newVersion, value, ignored, *errOut)) {
            return QString();
        }
        *versionOut = newVersion;
        return value;
    }, QString());
}

void CSettingDataMgr::ReadClearCacheCfgVersion(qint64& version, qint64& timestamp)
{
    _onQueue<bool>([&version, &timestamp](CSettingStore& store) {
        // Works on copies, so a failed read leaves both of the caller's values unchanged.
        qint64 readVersion = version;
        qint64 readTimestamp = timestamp;
        if (!store.ReadClearCacheCfgVersionJson(readVersion, readTimestamp)) {
            return false;
        }
        version = readVersion;
        timestamp = readTimestamp;
        return true;
    }, false);
}

void CSettingDataMgr::WriteClearCacheCfgVersion(qint64 version, qint64 timestamp)
{
    // Waits for the write, but its result is dropped, so the caller does not learn of a failure.
    _onQueue<bool>([version, timestamp](CSettingStore& store) {
        return store.WriteClearCacheCfgVersionJson(version, timestamp);
    }, false);
}

bool CSettingDataMgr::GetNeedToClearCacheCfgFromNet(const QString& key, qint64 version, bool& needClear,
                                                    qint64& newVersion, ErrInfo& err)
{
    int64_t fetched = 0;
    if (!m_infoService->GetNeedToClearCacheCfg(key, version, needClear, fetched, err)) {
        ZLOG_ERROR << "GetNeedToClearCacheCfg failed.";
        return false;
    }
    // Set only on success; after a failure the caller keeps its earlier newVersion.
    newVersion = fetched;
    return true;
}
