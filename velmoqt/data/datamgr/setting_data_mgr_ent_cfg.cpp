// CSettingDataMgr: the enterprise configuration cache and its getters.

#include "setting_data_mgr.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>

namespace {

// Holds the enterprise configuration in memory and answers questions about it. A successful fetch
// swaps in the item map and the custom attributes together under m_cfgMutex, and the getters copy
// what they need out under the same lock. Until a fetch has succeeded the getters give their
// defaults for a missing item. Of the getters, GetEntComCfgLimit alone may start a fetch itself.
constexpr int kUserInfoModifyItems[] = {12, 13, 14, 15, 16, 17, 27, 33};

bool OnMainThread()
{
    const auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

void CSettingDataMgr::GetEntComCfgLimitFromNet()
{
    EntComCfgMap fresh;
    EntCustomAttrList attrs;
    ErrInfo err;
    // The request runs before the lock is taken, so getters never wait for the network. An empty
    // answer counts as a failure and leaves the cached values in place.
    if (m_infoService->GetEntComCfgLimit(fresh, attrs, err) && !fresh.empty()) {
        QMutexLocker lock(&m_cfgMutex);
        // The old contents move into the locals and are freed after the lock is released.
        m_entCfg.swap(fresh);
        m_customAttrs.swap(attrs);
        return;
    }
    ZLOG_ERROR << " " << "GetUploadLimit failed";
    // The pause only slows a worker's retry loop; the main thread (the organisation view asks
    // for the name rule) must never stall on it.
    if (!OnMainThread()) {
        m_sleep(kEntCfgRetryPauseMs);
    }
}

bool CSettingDataMgr::_item(int number, EntComCfgItem& item) const
{
    QMutexLocker lock(&m_cfgMutex);
    const auto found = m_entCfg.find(number);
    if (found == m_entCfg.end()) {
        return false;
    }
    // Copied while locked, because a fetch on another thread may swap the map out as soon as the
    // lock is gone.
    item = found->second;
    return true;
}

bool CSettingDataMgr::_isOn(int number) const
{
    EntComCfgItem item;
    return _item(number, item) && item.onoff == 1;
}

int CSettingDataMgr::_valueWhenOn(int number) const
{
    EntComCfgItem item;
    // -1 stands for both absent and switched off: an item with value 500 and onoff 0 gives -1.
    return _item(number, item) && item.onoff == 1 ? int(item.value) : -1;
}

bool CSettingDataMgr::GetEntComCfgItem(int number, EntComCfgItem& item) const
{
    return _item(number, item);
}

QString CSettingDataMgr::GetEntComCfgString(int number) const
{
    EntComCfgItem item;
    return _item(number, item) ? item.tip : QString();
}

int CSettingDataMgr::GetEntComCfgLimit(bool noFetch)
{
    bool empty = false;
    {
        QMutexLocker lock(&m_cfgMutex);
        empty = m_entCfg.empty();
    }
    // The lock must be released by now: the fetch takes the same non-recursive mutex and would
    // deadlock.
    if (empty && !noFetch) {
        GetEntComCfgLimitFromNet();
    }
    EntComCfgItem item;
    // The low 32 bits, as the rule is an int everywhere it is used.
    return _item(kItemNameRule, item) && item.onoff == 1 ? int(item.value) : kDefaultNameRule;
}

int CSettingDataMgr::GetGroupMemberLimit() const
{
    return _valueWhenOn(kItemGroupMemberLimit);
}

int CSettingDataMgr::GetOrgSortRule() const
{
    return _valueWhenOn(kItemOrgSortRule);
}

int CSettingDataMgr::GetPwdModifyCfg() const
{
    return _valueWhenOn(kItemPwdModify);
}

bool CSettingDataMgr::GetEntReceiptSwitch() const
{
    return _isOn(kItemReceipt);
}

bool CSettingDataMgr::IsSmsEnabled() const
{
    return _isOn(kItemSms);
}

bool CSettingDataMgr::IsWaterMarkShown() const
{
    return _isOn(kItemWaterMark);
}

bool CSettingDataMgr::IsOutsideNetDownloadFileAllowed() const
{
    EntComCfgItem item;
    // Unlike _isOn, a missing item counts as allowed; only a present one with onoff other than 1
    // forbids.
    return !_item(kItemOutsideNetDownload, item) || item.onoff == 1;
}

bool CSettingDataMgr::GetUserInfoModifyCfg(EntComCfgMap& items) const
{
    items.clear();
    QMutexLocker lock(&m_cfgMutex);
    for (const int number : kUserInfoModifyItems) {
        const auto found = m_entCfg.find(number);
        if (found != m_entCfg.end()) {
            items.emplace(number, found->second);
        }
    }
    return true;
}

bool CSettingDataMgr::GetEntCustomAttrList(EntCustomAttrList& attrs) const
{
    QMutexLocker lock(&m_cfgMutex);
    attrs = m_customAttrs;
    return true;
}
