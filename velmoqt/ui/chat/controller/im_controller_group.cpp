// The chat controller's group side: the settings dialog, its rights, owner and member lists, the group
// mute and the input block it causes, the group avatar, renaming and the server's answers to them.

#include "im_controller.h"

#include "ui/pickers/announcement_editer_select_controller.h"
#include "ui/contacts/workspace_controller.h"
#include "ui/application/application.h"
#include "ui/shared/avatar_loader.h"
#include "ui/chat/im_wnd.h"
#include "ui/dialogs/avatar/avatar_select_wnd.h"
#include "ui/chat/widgets/session_setting_wnd.h"

#include "client_utils/gui/image_reader.h"
#include "client_utils/gui/widget_helpers.h"
#include "client_utils/session_id.h"
#include "client_utils/user_texts.h"
#include "model/avatar_model.h"
#include "model/model_hub.h"
#include "model/session_model.h"
#include "model/setting_model.h"
#include "model/workspace_model.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include "custom_message_box.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>

#include <filesystem>
#include <system_error>

namespace {

constexpr int kRightModifyName = 1;
constexpr int kRightInvite = 2;
constexpr int kRightQuit = 4;
constexpr int kRightOnlyManagerUpload = 8;

constexpr int kErrVersionTooLow = -7;
constexpr int kErrParallelService = 1014;

} // namespace

// --- caches

AvatarSelectWnd* CIMController::GroupAvatarSelectWnd() const
{
    return m_avatarSelectWnd;
}

CSessionInfo CIMController::GetCacheSessInfo(const QString& sessId)
{
    return m_sessInfoCache[sessId];
}

bool CIMController::MutedFor(const SessMuteInfo& mute, qint64 gid)
{
    return mute.mute && mute.gids.count(gid) == 0;
}

bool CIMController::MuteBlocksInput(bool cached, int role, const SessMuteInfo& mute, qint64 myGid)
{
    if (cached && role > 0) {
        return false;
    }
    return MutedFor(mute, myGid);
}

bool CIMController::_isMuteSess(const QString& sessId) const
{
    const auto it = m_sessMuteMap.constFind(sessId);
    return it != m_sessMuteMap.cend() && it->mute;
}

void CIMController::_handleSessMuteInfo(bool /*ok*/, const SessMuteInfo& info)
{
    if (!m_imWnd || m_imWnd->GetSessionId() != info.sessionId) {
        return;
    }
    const bool cached = m_sessInfoCache.count(info.sessionId) != 0;
    m_imWnd->SetInputForbidden(MuteBlocksInput(cached, GetMemberRole(info.sessionId, m_myGid), info, m_myGid));
}

void CIMController::_onGetSessMuteDone(bool ok, const SessMuteInfo& info)
{
    m_sessMuteMap[info.sessionId] = info;
    _handleSessMuteInfo(ok, info);
}

void CIMController::_onSetSessMuteDone(const QString& sessId, const SessMuteInfo& info, qint64 version)
{
    // The model answers with the record in force, whether or not the save went through.
    SessMuteInfo stored = info;
    stored.sessionId = sessId;
    stored.version = version;
    m_sessMuteMap[sessId] = stored;
    _handleSessMuteInfo(true, stored);
}

void CIMController::_askSessMute(const QString& sessId)
{
    if (!m_sessionModel) {
        return;
    }
    const QPointer<CIMController> self(this);
    m_sessionModel->GetSessIsMute(sessId, [self](bool ok, const SessMuteInfo& info) {
        if (self) {
            self->_onGetSessMuteDone(ok, info);
        }
    });
}

SessSettingUserRow CIMController::_allowListUserRow(qint64 gid)
{
    const CUserInfo& user = m_userInfoCache[gid];
    SessSettingUserRow row;
    row.gid = gid;
    row.name = ClientUtils::FormatUserName(m_nameDisplayMode, user.account, user.chsName);
    row.iconPath = QStringLiteral(":/common_res/status/") +
                   (user.gender != 0 ? QStringLiteral("10000_006.png") : QStringLiteral("10000_005.png"));
    return row;
}

SessSettingUserRows CIMController::_getAllowListUserItems(const QString& sessId, E_SESS_ALLOWLIST_TYPE type)
{
    std::set<qint64> gids;
    if (type == E_SESS_ALLOWLIST_ANNOUNCEMENT) {
        gids = m_announceModifiers[sessId];
    } else if (type == E_SESS_ALLOWLIST_MUTE) {
        gids = m_sessMuteMap[sessId].gids;
    }
    SessSettingUserRows rows;
    for (const qint64 gid : gids) {
        if (!m_userInfoCache[gid].isDeleted) {
            rows.push_back(_allowListUserRow(gid));
        }
    }
    return rows;
}

// --- the dialog

void CIMController::_connectSessionSettingWnd(CSessionSettingWnd* wnd)
{
    _check(connect(wnd, &CSessionSettingWnd::onUIGroupQuit, this, &CIMController::_onUIGroupSettingQuit),
           "onUIGroupQuit");
    _check(connect(wnd, &CSessionSettingWnd::onUIGroupDismiss, this, &CIMController::_onUIGroupDismiss),
           "onUIGroupDismiss");
    _check(connect(wnd, &CSessionSettingWnd::onUIGroupBeingManager, this, &CIMController::_onUIGroupBeingManager),
           "onUIGroupBeingManager");
    _check(connect(wnd, &CSessionSettingWnd::onUiCloseWnd, this, &CIMController::_onUiCloseWnd), "onUiCloseWnd");
    _check(connect(wnd, &CSessionSettingWnd::onUiSaveSetting, this, &CIMController::_onUiSaveSetting),
           "onUiSaveSetting");
    _check(connect(wnd, &CSessionSettingWnd::onUiChangeGroupAvatar, this, &CIMController::_onUiChangeGroupAvatar),
           "onUiChangeGroupAvatar");
    _check(connect(wnd, &CSessionSettingWnd::onUiSessSelectUserSelect, this,
                   &CIMController::_onUiSessSettingAllowUserListSelect),
           "onUiSessSelectUserSelect");
    if (m_settingModel) {
        // Bound to the dialog so that an upload answered after it closed reaches nobody twice.
        _check(connect(m_settingModel.get(), &CSettingModel::onUploadGroupAvatarFail, wnd,
                       [this](int32_t errType) { _onUploadGroupAvatarFail(errType); }),
               "onUploadGroupAvatarFail");
        _check(connect(m_settingModel.get(), &CSettingModel::onUploadGroupAvatarSucc, wnd,
                       [this](const QString& path) { _onUploadGroupAvatarDone(path); }),
               "onUploadGroupAvatarSucc");
    }
}

void CIMController::_updateGroupSettingWndCombo(CSessionSettingWnd* wnd, const QString& sessId, qint64 ownerGid,
                                                bool listAll)
{
    const auto sess = m_sessInfoCache.find(sessId);
    if (sess == m_sessInfoCache.end()) {
        ZLOG_ERROR << "SessInfo not found, sessId:" << sessId;
        return;
    }
    wnd->ClearOwnerCombo();
    const auto addUser = [this, wnd](qint64 gid) {
        const auto user = m_userInfoCache.find(gid);
        if (user == m_userInfoCache.end() || user->second.isDeleted) {
            return false;
        }
        wnd->AddOwnerComboItem(
            ClientUtils::FormatUserName(m_nameDisplayMode, user->second.account, user->second.chsName), gid);
        return true;
    };
    if (listAll) {
        for (const qint64 gid : sess->second.members) {
            addUser(gid);
        }
        wnd->SetCurrentOwner(ownerGid);
    } else if (addUser(ownerGid)) {
        wnd->SetCurrentOwner(ownerGid);
    }
}

void CIMController::_updateGroupSettingWndMute(CSessionSettingWnd* wnd, const QString& sessId, bool editable)
{
    const auto it = m_sessMuteMap.constFind(sessId);
    if (it == m_sessMuteMap.cend()) {
        wnd->SetMuteSetting(editable, SessMuteInfo(), SessSettingUserRows());
        return;
    }
    const SessMuteInfo info = it.value();
    wnd->SetMuteSetting(editable, info, _getAllowListUserItems(sessId, E_SESS_ALLOWLIST_MUTE));
}

QString CIMController::_groupAvatarPath(bool refresh) const
{
    const auto avatars = CAvatarSubModel::GetInstance();
    return avatars ? avatars->GetAvatarPath(m_curSessId, refresh) : QString();
}

void CIMController::_onUIOpenSessionSettingWnd(QString sessId)
{
    if (m_sessSettingWnd) {
        m_sessSettingWnd->raise();
        return;
    }
    CIMWnd* imWnd = _imWnd();
    auto* wnd = new CSessionSettingWnd(nullptr);
    m_sessSettingWnd = wnd;
    wnd->SetSessId(sessId);
    const auto found = m_sessInfoCache.find(sessId);
    const bool cached = found != m_sessInfoCache.end();
    const CSessionInfo sess = cached ? found->second : CSessionInfo();
    wnd->SetSessType(sess.type, cached && sess.isGroup);
    const QPointer<CSessionSettingWnd> guarded(wnd);
    // The favourite state is filled in when the workspace answers; the dialog does not wait for it.
    const auto fillFav = [guarded](bool fav) {
        if (guarded) {
            guarded->SetFav(fav);
        }
    };
    if (ClientUtils::IsGroupSessType(sess.type)) {
        bool isOwner = false;
        bool hasOwner = false;
        int right = 0;
        if (imWnd) {
            imWnd->GetSessRight(isOwner, hasOwner, right);
        }
        const int role = std::max(0, GetMemberRole(sessId, m_myGid));
        const auto owner = m_userInfoCache.find(sess.initiator);
        if (owner != m_userInfoCache.end() && owner->second.isDeleted) {
            hasOwner = false;
        }
        wnd->SetOwnerState(hasOwner, role);
        wnd->SetAllowInvite((right & kRightInvite) != 0);
        wnd->SetAllowQuit((right & kRightQuit) != 0);
        wnd->SetAllowModifyName((right & kRightModifyName) != 0);
        wnd->SetUploadPermission(role != 0, (right & kRightOnlyManagerUpload) != 0);
        if (hasOwner) {
            _updateGroupSettingWndCombo(wnd, sessId, sess.initiator, role != 0);
        } else {
            wnd->ClearOwnerCombo();
            wnd->AddOwnerComboItem(tr("(No group owner)"), 0);
            wnd->SetCurrentOwner(0);
        }
        if (m_workspaceModel) {
            m_workspaceModel->IsFavoriteSess(sessId).then(fillFav);
        }
        SessSettingUserRows editors;
        for (const SessSettingUserRow& row : _getAllowListUserItems(sessId, E_SESS_ALLOWLIST_ANNOUNCEMENT)) {
            if (sess.members.count(row.gid) != 0) {
                editors.push_back(row);
            }
        }
        wnd->SetAnnounceEditorList(role != 0, editors);
        _updateGroupSettingWndMute(wnd, sessId, role != 0);
        const bool mayChangeAvatar =
            cached && sess.isGroup && (sess.initiator == m_myGid || sess.adminList.count(m_myGid) != 0);
        wnd->SetAvatarWidgetVisible(mayChangeAvatar);
        if (mayChangeAvatar) {
            QString path = _groupAvatarPath(true);
            if (path.isEmpty()) {
                path = sess.isGroup ? QStringLiteral(":/common_res/10000_039.png")
                                    : QStringLiteral(":/common_res/200_023.png");
            }
            wnd->SetGroupAvatar(path);
        }
    } else if (sess.type == 0 || sess.type == 10) {
        if (m_workspaceModel) {
            m_workspaceModel->IsFavoriteUser(ClientUtils::GetPeerGidFromSessId(sessId, m_myGid)).then(fillFav);
        }
        wnd->SetAvatarWidgetVisible(false);
    }
    if (m_sessionModel) {
        wnd->SetNoDisturb(m_sessionModel->IsSessNoDisturb(sessId));
    }
    _connectSessionSettingWnd(wnd);
    if (imWnd) {
        ClientUtils::MoveToParentCenter(wnd, imWnd);
    }
    wnd->exec();
    // Save and close end the dialog themselves; exec's return ends what is left of it.
    QMutexLocker lock(&m_settingWndMutex);
    if (guarded && m_sessSettingWnd == guarded) {
        guarded->deleteLater();
        m_sessSettingWnd = nullptr;
    }
}

void CIMController::_onUiSaveSetting(QString sessId)
{
    CSessionSettingWnd* wnd = m_sessSettingWnd;
    if (wnd && wnd->GetSessId() == sessId && m_sessionModel) {
        const int mode = wnd->GetOwnerMode();
        const qint64 owner = wnd->GetSelectedOwner();
        if (mode == 1 || mode == 2) {
            const int word = (wnd->IsAllowQuit() ? kRightQuit : 0) | (wnd->IsAllowInvite() ? kRightInvite : 0) |
                             (wnd->IsAllowModifyName() ? kRightModifyName : 0) |
                             (wnd->IsOnlyManagerUpload() ? kRightOnlyManagerUpload : 0);
            bool isOwner = false;
            bool hasOwner = false;
            int right = 0;
            if (m_imWnd) {
                m_imWnd->GetSessRight(isOwner, hasOwner, right);
            }
            const bool transfer = mode == 2 && owner != 0 && owner != m_myGid;
            if (word != right) {
                if (transfer) {
                    // The model's requests run side by side; the rights must land while the user
                    // still owns the group, so the owner change waits for their answer.
                    auto once = std::make_shared<QMetaObject::Connection>();
                    *once = connect(m_sessionModel.get(), &CSessionModel::onUpdateSessRightRsp, this,
                                    [this, once, sessId, owner](const QString& answered, bool) {
                                        if (answered != sessId) {
                                            return;
                                        }
                                        disconnect(*once);
                                        m_sessionModel->UpdateSessAdmin(sessId, owner);
                                    });
                }
                m_sessionModel->UpdateSessRight(sessId, word);
            } else if (transfer) {
                m_sessionModel->UpdateSessAdmin(sessId, owner);
            }
        }
        const int noDisturb = wnd->GetNoDisturbChange();
        if (noDisturb != -1) {
            m_sessionModel->SetSessNoDisturb(sessId, noDisturb != 0);
        }
        bool endsHere = false;
        const int fav = wnd->GetFavChange();
        if (fav != -1) {
            auto* app = CApplication::Instance();
            const auto workspace = app ? app->GetWorkspaceController() : nullptr;
            const auto cached = m_sessInfoCache.find(sessId);
            if (cached == m_sessInfoCache.end()) {
                // Without the record the session's kind is unknown: guessing would file a group
                // id as a contact.
                ZLOG_WARNING << "favourite change skipped, session not cached:" << sessId;
            } else if (cached->second.type == 0) {
                const qint64 peer = ClientUtils::GetPeerGidFromSessId(sessId, m_myGid);
                if (workspace) {
                    fav != 0 ? workspace->AddFavoriteUser(peer) : workspace->RemFavoriteUser(peer);
                }
                endsHere = true;
            } else if (workspace) {
                fav != 0 ? workspace->AddFavoriteSess(sessId) : workspace->RemoveFavSess(sessId);
            }
        }
        if (!endsHere) {
            std::set<qint64> editors = wnd->GetAnnounceEditors();
            editors.erase(owner);
            const auto known = m_announceModifiers.find(sessId);
            const bool changed =
                known == m_announceModifiers.end() ? !editors.empty() : known->second != editors;
            if (changed) {
                const QPointer<CIMController> self(this);
                m_sessionModel->SetAnnouncementModifiers(sessId, editors, [self, sessId, editors](bool ok) {
                    if (!self) {
                        return;
                    }
                    if (!ok) {
                        ZLOG_ERROR << "m_sessModel->SetAnnouncementModifiers failed, sessId:" << sessId;
                        return;
                    }
                    self->HandleIMWndGetAnnouncementModifiers(true, sessId, editors);
                });
            }
            const auto stored = m_sessMuteMap.constFind(sessId);
            SessMuteInfo mute;
            mute.sessionId = sessId;
            mute.version = stored == m_sessMuteMap.cend() ? 0 : stored->version;
            mute.mute = wnd->IsMuteAll();
            mute.gids = wnd->GetMuteAllowList();
            const bool muteChanged = stored == m_sessMuteMap.cend()
                                         ? mute.mute
                                         : (mute.mute != stored->mute || mute.gids != stored->gids);
            if (muteChanged) {
                const QPointer<CIMController> self(this);
                m_sessionModel->SetSessIdMute(sessId, mute,
                                              [self, sessId](bool, const SessMuteInfo& info, qint64 version) {
                                                  if (self) {
                                                      self->_onSetSessMuteDone(sessId, info, version);
                                                  }
                                              });
            }
        }
    }
    _closeSessionSettingWnd(QString());
}

void CIMController::_closeSessionSettingWnd(const QString& sessId)
{
    CSessionSettingWnd* wnd = nullptr;
    {
        QMutexLocker lock(&m_settingWndMutex);
        if (!m_sessSettingWnd || (!sessId.isEmpty() && m_sessSettingWnd->GetSessId() != sessId)) {
            return;
        }
        wnd = m_sessSettingWnd;
        m_sessSettingWnd = nullptr;
    }
    // A dialog still in exec leaves its loop first; its close signal then finds no dialog.
    wnd->close();
    wnd->done(QDialog::Rejected);
    wnd->deleteLater();
}

void CIMController::_onUiCloseWnd(QString /*sessId*/)
{
    _closeSessionSettingWnd(QString());
}

void CIMController::_onUIGroupSettingQuit(QString sessId)
{
    const auto sess = m_sessInfoCache.find(sessId);
    if (sess == m_sessInfoCache.end()) {
        ZLOG_ERROR << "SessInfo not found, sessId:" << sessId;
        return;
    }
    if (sess->second.initiator == m_myGid) {
        CCustomMessageBox::showInformation(
            _mainWnd(), tr("Tip"), tr("You are the group owner, please transfer your ownership before quiting the group."),
            QMessageBox::Ok);
        return;
    }
    if (m_sessionModel) {
        m_sessionModel->ExitMultiSess(sessId);
    }
}

void CIMController::_onUIGroupDismiss(QString sessId)
{
    if (m_sessionModel) {
        m_sessionModel->DestoryMultipleSess(ClientUtils::CreateUuid(), sessId);
    }
}

void CIMController::_onUIGroupBeingManager(QString sessId)
{
    if (m_sessionModel) {
        m_sessionModel->ApplyGroupManager(sessId, m_myGid);
    }
}

void CIMController::_onUiSessSettingAllowUserListSelect(QString sessId, std::set<qint64> gidsList,
                                                        E_SESS_ALLOWLIST_TYPE type)
{
    const auto show = m_imShowInfoCache.find(sessId);
    if (show == m_imShowInfoCache.end()) {
        ZLOG_ERROR << "no imShowINfo" << sessId;
        return;
    }
    auto picker = std::make_shared<CSessAllowListGidsSelectController>(nullptr, show->second, sessId, gidsList);
    const auto sess = m_sessInfoCache.find(sessId);
    if (sess != m_sessInfoCache.end()) {
        picker->SetSessInfo(sess->second);
    }
    const QPointer<CIMController> self(this);
    picker->SetAllowDoneCallback([self, sessId, type](const QSet<qint64>& gids, bool) {
        if (!self || !self->m_sessSettingWnd || self->m_sessSettingWnd->GetSessId() != sessId) {
            return;
        }
        SessSettingUserRows rows;
        for (const qint64 gid : gids) {
            if (!self->m_userInfoCache[gid].isDeleted) {
                rows.push_back(self->_allowListUserRow(gid));
            }
        }
        self->m_sessSettingWnd->SetAllowUserList(rows, type);
    });
    picker->ShowSelectWnd();
}

// --- the group avatar

void CIMController::_onUiChangeGroupAvatar()
{
    if (!m_avatarSelectWnd) {
        m_avatarSelectWnd = new AvatarSelectWnd(nullptr);
        connect(m_avatarSelectWnd.data(), &AvatarSelectWnd::onUiUpdateAvatar, this,
                &CIMController::_onUiUpdateGroupAvatar);
        connect(m_avatarSelectWnd.data(), &AvatarSelectWnd::onClose, this, &CIMController::_onAvatarSelectWndClose);
    }
    QString path = _groupAvatarPath(false);
    if (path.isEmpty()) {
        const auto sess = m_sessInfoCache.find(m_curSessId);
        path = sess != m_sessInfoCache.end() && sess->second.isGroup ? QStringLiteral(":/common_res/10000_039.png")
                                                                      : QStringLiteral(":/common_res/200_023.png");
    }
    const QPointer<AvatarSelectWnd> picker = m_avatarSelectWnd;
    picker->SetAvatarPixmap(QPixmap::fromImage(ClientUtils::CImageReader(path)));
    picker->exec();
}

void CIMController::_onUiUpdateGroupAvatar(QPixmap avatar)
{
    // Beside the avatars, so that the upload's file can be renamed over the group's in place.
    const auto context = GetModelContext();
    const QString folder = context ? context->GetAvatarPath(QStringLiteral("tmp")) : QString();
    if (folder.isEmpty()) {
        ZLOG_ERROR << "no avatar folder, sessId:" << m_curSessId;
        return;
    }
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/%1_tmp").arg(m_curSessId);
    if (!avatar.save(file, "PNG", 64)) {
        ZLOG_ERROR << "save avatar path:" << file;
        return;
    }
    if (m_settingModel) {
        m_settingModel->UploadGroupAvatar(file, m_curSessId);
    }
}

void CIMController::_onUploadGroupAvatarDone(QString avatarId)
{
    if (avatarId.isEmpty()) {
        return;
    }
    _clearGroupAvatars(avatarId);
    if (m_sessSettingWnd) {
        m_sessSettingWnd->SetGroupAvatar(_groupAvatarPath(true));
    }
    if (m_avatarSelectWnd) {
        m_avatarSelectWnd->close();
    }
}

void CIMController::_onUploadGroupAvatarFail(int32_t errType)
{
    ZLOG_ERROR << "errType:" << errType;
    _showTipWnd(tr("Upload failed"), QString(), 1500);
}

void CIMController::_onAvatarSelectWndClose()
{
    if (m_avatarSelectWnd) {
        m_avatarSelectWnd->deleteLater();
    }
    m_avatarSelectWnd = nullptr;
}

void CIMController::_clearGroupAvatars(const QString& newFilePath)
{
    AvatarLoader::RemoveAvatarCache(m_curSessId);
    const QString avatarPath = _groupAvatarPath(false);
    if (!QFile::exists(newFilePath)) {
        // Without the new picture the old one stays: removing it would leave the group without any.
        ZLOG_INFO << "file not exist, filePath:" << newFilePath;
        return;
    }
    if (avatarPath.isEmpty()) {
        return;
    }
    // Renaming over the old file replaces it in one step; a reader never finds the group without one.
    std::error_code err;
    std::filesystem::rename(newFilePath.toStdString(), avatarPath.toStdString(), err);
    ZLOG_INFO << "rename orig:" << newFilePath << " to:" << avatarPath << (err ? " failed" : "");
}

// --- renaming and the server's answers

void CIMController::_onUIModifyMultiShowTitle(QString sessId, QString curShowTitle)
{
    const auto sess = m_sessInfoCache.find(sessId);
    if (sess == m_sessInfoCache.end()) {
        ZLOG_ERROR << "SessInfo not found, sessId:" << sessId;
        return;
    }
    CSessionInfo changed = sess->second;
    changed.title = curShowTitle;
    const QString reqId = ClientUtils::CreateUuid();
    m_reqSessIdMap[reqId] = sessId;
    if (m_sessionModel) {
        m_sessionModel->UpdateSessInfo(reqId, changed);
    }
}

void CIMController::_onUpdateSessInfoDone(QString reqId, CSessionInfo sessInfo)
{
    const auto pending = m_reqSessIdMap.find(reqId);
    if (pending == m_reqSessIdMap.end()) {
        return;
    }
    m_reqSessIdMap.erase(pending);
    if (!m_imWnd || m_imWnd->GetSessionId() != sessInfo.sessionId) {
        return;
    }
    const bool isOwner = sessInfo.initiator == m_myGid;
    const bool ownerIn = sessInfo.initiator != 0 && sessInfo.members.count(sessInfo.initiator) != 0;
    m_imWnd->SetSessRight(isOwner, ownerIn, sessInfo.right);
    m_imWnd->SetMainTitle(sessInfo.title);
}

void CIMController::_onUpdateSessMemberFail(QString sessId, QString errTip)
{
    if (sessId == m_curSessId) {
        CCustomMessageBox::showWarning(_mainWnd(), tr("Tip"), errTip, QMessageBox::Ok);
    }
}

void CIMController::_onUpdateAdminRsp(QString sessId, bool isSucc, ErrInfo errInfo)
{
    QString text;
    if (sessId == m_curSessId && errInfo.code == kErrVersionTooLow) {
        text = tr("The version is too low to manage the administrator, please contact the administrator to upgrade");
    } else if (errInfo.code == kErrParallelService) {
        text = tr("Currently, the service is parallel to VEZ, so this operation is not supported.");
    } else if (!isSucc) {
        text = tr("Failed to manage group adminstrator");
    }
    if (!text.isEmpty()) {
        CCustomMessageBox::showWarning(_mainWnd(), tr("Velmo Prompt"), text, QMessageBox::Ok);
    }
}

void CIMController::_onSessMuteStateUpdate(QString sessId, qint64 /*version*/)
{
    _askSessMute(sessId);
}

void CIMController::_onSessMuteUpdateFailed(QString sessId, ErrInfo errInfo)
{
    if (sessId == m_curSessId && errInfo.code == kErrVersionTooLow) {
        CCustomMessageBox::showWarning(
            _mainWnd(), tr("Velmo Prompt"),
            tr("The version is too low to mute the group notifications, please contact the adminis to upgrade"),
            QMessageBox::Ok);
    }
}
