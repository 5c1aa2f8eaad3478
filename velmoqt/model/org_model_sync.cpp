// COrgModel: organisation synchronisation, the enterprise configuration refresh and the server's
// notices (configuration changes, a new organisation database).

#include "org_model.h"

#include "model_tasks.h"
#include "org_model_rules.h"

#include "client_utils/data_folder_ini.h"
#include "org_data_mgr.h"
#include "setting_data_mgr.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <optional>

void COrgModel::SyncOrg()
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self] { self->_syncOrgOnWorker(); });
}

void COrgModel::_syncOrgOnWorker()
{
    const auto org = _orgDataMgr();
    const int result = org ? int(org->SyncOrg()) : int(COrgDataMgr::kSyncFailed);
    emit onSyncOrgFinished(result);
}

void COrgModel::_refreshEntCommonCfg()
{
    auto self = shared_from_this();
    // One queue, so that refreshes never overlap.
    model_tasks::PostToQueue(kCfgRefreshQueue, [self] {
        const auto settings = self->_settingDataMgr();
        if (!settings) {
            return;
        }
        // Whether the reload succeeded is not checked: what the settings then hold is announced.
        settings->GetEntComCfgLimitFromNet();
        self->m_groupMemberLimit = settings->GetGroupMemberLimit();
        emit self->onEntCommonCfgChanged();

        const auto item = [&settings](int number) -> std::optional<EntComCfgItem> {
            EntComCfgItem value;
            return settings->GetEntComCfgItem(number, value) ? std::optional<EntComCfgItem>(value) : std::nullopt;
        };
        const org_rules::RevokeSignals revoke =
            org_rules::ReadRevokeSignals(item(kItemAdminRevoke), item(kItemRevokeTime));
        self->_onMain([revoke](COrgModel& model) {
            if (revoke.adminRevokeEnabled) {
                emit model.onGetAdminRevokeMsgEnableSucc(*revoke.adminRevokeEnabled);
            }
            if (revoke.revokeTime) {
                emit model.onGetRevokeMsgTimeSucc(*revoke.revokeTime);
            }
        });
    });
}

void COrgModel::_onNoticeSucc(zr_gen::NoticeInfo notifyInfo)
{
    if (notifyInfo.dataType == kNoticeEntCfgChanged) {
        _refreshEntCommonCfg();
    } else if (notifyInfo.dataType == kNoticeImEvent) {
        auto self = shared_from_this();
        model_tasks::PostToPool([self, notifyInfo] { self->_handleImEventNotice(notifyInfo); });
    }
}

void COrgModel::_handleImEventNotice(const zr_gen::NoticeInfo& notice)
{
    _handleImEventOrgNotify(
        QByteArray(reinterpret_cast<const char*>(notice.content.data()), int(notice.content.size())));
}

void COrgModel::_handleImEventOrgNotify(const QByteArray& content)
{
    const auto announcement = org_rules::ParseOrgDbAnnouncement(content);
    const auto org = _orgDataMgr();
    if (!announcement || !org) {
        return;
    }
    // The data manager checks the download in its temporary folder (it must open as an
    // organisation database with the store's key) before it replaces org.db by rename.
    ErrInfo err;
    if (org->HandleOrgUpdateEvent(announcement->fileId, err)) {
        WriteFileVersionIni(QString::number(announcement->version));
        ZLOG_INFO << "OrgModel DownloadOrg succ";
        return;
    }
    ZLOG_ERROR << "down org db failed,file id:" << announcement->fileId << "devId:" << announcement->devId
               << "version:" << announcement->version;
}
