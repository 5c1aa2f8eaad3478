// CSettingDataMgr: the own profile, password, avatars and the remote-desktop relay settings.

#include "setting_data_mgr.h"

#include "org_data_mgr.h"
#include "org_data_mgr_queue.h"

#include "avatar_service.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QVector>

namespace {

// Attribute ids that ApplyProfileChanges copies into a CUserInfo. An id outside this set is
// ignored there, so a new editable field needs both an id here and a case in the switch.
enum ProfileField : int { kMobile = 12, kName = 13, kPhone = 14, kGender = 15, kEmail = 16, kShortCode = 33 };

} // namespace

// Overwrites only the fields named by a recognised change and leaves the rest of the record alone.
// Changes are applied in list order, so the last of two changes to one field wins.
void CSettingDataMgr::ApplyProfileChanges(const DisplayUserInfoAttrList& changes, CUserInfo& user)
{
    for (const DisplayUserInfoAttr& change : changes) {
        // Department positions travel in the same list but are no part of the user record;
        // _patchOrgStore writes them separately.
        if (change.kind != DisplayUserInfoAttr::kStandardField) {
            continue;
        }
        // An id that is no number converts to 0, which matches no case and is skipped.
        switch (change.id.toInt()) {
        case kMobile:
            user.mobile = change.value;
            break;
        case kName:
            user.chsName = change.value;
            break;
        case kPhone:
            user.phone = change.value;
            break;
        case kGender:
            user.gender = change.value.toInt();
            break;
        case kEmail:
            user.email = change.value;
            break;
        case kShortCode:
            user.shortCode = change.value;
            break;
        default:
            break;
        }
    }
}

// The server decides: the local copy is patched only after it accepts. True therefore means that
// the server took the change, not that the local store already shows it.
bool CSettingDataMgr::UpdateSelfInfo(qint64 gid, const DisplayUserInfoAttrList& changes, ErrInfo& err)
{
    if (changes.empty()) {
        return true;
    }
    if (!m_infoService->UpdateAccountInfo(gid, changes, err)) {
        return false;
    }
    _patchOrgStore(gid, changes);
    return true;
}

// The organisation store's connection belongs to the organisation's main queue, so the patch
// runs there (not on the settings queue); nobody waits for it.
void CSettingDataMgr::_patchOrgStore(qint64 gid, const DisplayUserInfoAttrList& changes)
{
    // The weak pointer keeps a waiting task from prolonging the organisation manager's life; the
    // lists are copied into the task because the caller has moved on by then.
    const std::weak_ptr<COrgDataMgr> weakOrg = m_orgDataMgr;
    org_queue::Post(COrgDataMgr::kMainQueue, [weakOrg, gid, changes] {
        const auto org = weakOrg.lock();
        const auto store = org ? org->GetOrgStore() : nullptr;
        if (!store) {
            ZLOG_ERROR << "SettingDataMgr::UpdateSelfInfo orgMainStore is nullptr.";
            return;
        }
        CUserInfo user;
        // A user the file does not hold yet comes with the next sync; no half record is made.
        if (store->GetUserInfo(gid, user) && user.gid == gid) {
            // The changes are laid over the full stored record, so that saving it back keeps the
            // fields that were not edited.
            ApplyProfileChanges(changes, user);
            store->SaveUsers({user});
        }
        // Positions are collected even when the user record was not found above.
        QVector<CUserDeptPosition> positions;
        for (const DisplayUserInfoAttr& change : changes) {
            if (change.kind == DisplayUserInfoAttr::kDeptPosition) {
                CUserDeptPosition position;
                position.gid = gid;
                // The id goes through a number and back, so "0042" is stored as "42".
                position.deptId = QString::number(change.id.toInt());
                position.position = change.value;
                positions.append(position);
            }
        }
        if (!positions.isEmpty()) {
            store->UpdateDeptPositionList(positions);
        }
    });
}

bool CSettingDataMgr::UpdateUserAuthInfo(const AuthChangeInfo& info, ErrInfo& err)
{
    return m_infoService->UpdateAuthInfo(info, err);
}

bool CSettingDataMgr::GetModifyPwdSwitch(qint64 gid, const QString& buin, bool& allowed, ErrInfo& err)
{
    return m_infoService->GetModifyPwdSwitch(buin, gid, allowed, err);
}

// The return value tells whether the question was answered, and allowed holds the answer; read
// allowed only after true.
bool CSettingDataMgr::IsAllowedModifyAvatar(bool& allowed)
{
    const auto service = m_avatarService ? m_avatarService : CAvatarService::GetInstance();
    ErrInfo err;
    allowed = service->GetAvatarSwitch(err);
    return err.code == 0;
}

bool CSettingDataMgr::UploadSelfAvatar(const QString& imagePath, const QString& fileId, ErrInfo& err)
{
    const auto service = m_avatarService ? m_avatarService : CAvatarService::GetInstance();
    return service->UploadSelfAvatarSmall(imagePath, fileId, err);
}

bool CSettingDataMgr::UploadGroupAvatar(const QString& sessionId, const QString& imagePath, const QString& fileId,
                                        ErrInfo& err)
{
    // The service takes the session id third, while this method takes it first. All three are
    // strings, so a mix-up would still compile.
    const auto service = m_avatarService ? m_avatarService : CAvatarService::GetInstance();
    return service->UploadGroupAvatarSmall(imagePath, fileId, sessionId, err);
}

bool CSettingDataMgr::GetFrpServerAuthInfo(QString& replyText)
{
    return m_infoService->GetFrpServerAuthInfo(replyText);
}
