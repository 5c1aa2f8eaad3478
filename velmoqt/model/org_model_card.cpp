// COrgModel: the user card. Built whole on one pool worker, answered once on the main thread; a
// colleague's record is then refreshed from the server in the background for the next card.

#include "org_model.h"

#include "avatar_model.h"
#include "model_tasks.h"
#include "org_model_rules.h"
#include "state_model.h"

#include "client_utils/user_texts.h"
#include "org_data_mgr.h"
#include "setting_data_mgr.h"
#include "workspace_data_mgr.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

// The captured shared pointer keeps the model alive until the worker is done. The user, the tip
// and the positions are read first because the card's lines are built from all three. callback
// must be callable, as it is invoked without a test.
void COrgModel::GetUserDisplayInfo(qint64 gid, int32_t avatarStyle, bool signFlag, UserCardCallback callback)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, gid, avatarStyle, signFlag, callback = std::move(callback)] {
        CUserInfo user;
        IMShowInfo tip;
        QVector<CUserDeptPosition> positions;
        self->_getTipUserInfo(gid, user, tip, positions);
        const DisplayUserInfoAttrList lines = self->_getDisplayUserInfoAttrList(user, tip, positions, avatarStyle);

        QString sign;
        std::list<UserSignInfo> signs;
        const auto workspace = self->_workspaceDataMgr();
        // The sign is taken only when exactly one row comes back. A failed read, no row or several
        // rows leave it empty, and the card is still answered.
        if (workspace && workspace->GetUserSignList({gid}, signs, signFlag) && signs.size() == 1) {
            sign = signs.front().sign;
        }
        // The answer is handed over before the refresh is posted, so the card does not wait for
        // that request and does not show what it brings.
        self->_onMain([callback, tip, lines, sign](COrgModel&) { callback(tip, lines, sign); });

        // For the user's own gid _getTipUserInfo has already asked the server, so only other gids
        // need the background request.
        if (gid != self->m_loginUserId.load()) {
            self->_refreshUserInfo(gid);
        }
    });
}

// The user's own record is asked from the server first and from GetUserInfo if that fails; other
// gids go straight to GetUserInfo. If no read succeeds, user holds nothing but the gid, so a card
// can still be built.
void COrgModel::_getTipUserInfo(qint64 gid, CUserInfo& user, IMShowInfo& tip, QVector<CUserDeptPosition>& positions)
{
    const auto org = _orgDataMgr();
    ErrInfo err;
    bool found = false;
    if (org && gid == m_loginUserId.load()) {
        found = org->GetUserInfoWithDeptFromNet(gid, user, err);
    }
    if (!found) {
        // The record is emptied before the second read, and again if that fails, so that nothing a
        // failed call wrote reaches the card.
        user = CUserInfo();
        user.gid = gid;
        if (!org || !org->GetUserInfo(gid, user, err)) {
            ZLOG_ERROR << "get user info fail";
            user = CUserInfo();
            user.gid = gid;
        }
    }
    _fillTipInfo(user, tip);
    if (!org || !org->GetUserFullDeptPosition(gid, positions)) {
        ZLOG_ERROR << "Get Full DeptPosition fail";
        // With no positions BuildCardLines adds neither department nor title lines; the rest of
        // the card is unaffected.
        positions.clear();
    }
}

// Needs user.gid even when the rest of the record is blank, because the avatar, the presence and
// the member row all depend on it. gids and members are added to, so tip should come in empty.
void COrgModel::_fillTipInfo(const CUserInfo& user, IMShowInfo& tip)
{
    const auto settings = _settingDataMgr();
    const int nameMode = settings ? settings->GetEntComCfgLimit(false) : CSettingDataMgr::kDefaultNameRule;
    tip.title = ClientUtils::FormatUserName(nameMode, user.account, user.chsName);
    tip.avatarPath = _avatarModel()->GetSingleAvatar(user.gid, true);
    std::vector<zr_gen::UserState> states;
    _stateModel()->GetUserState({user.gid}, states);
    // Without a returned state peerState keeps the default of the tip.
    if (!states.empty()) {
        tip.peerState = states.front().state;
    }
    // This also becomes the value of the card's name line: an account "lee" without a chsName is
    // shown there as "lee".
    tip.peerChsName = user.chsName.isEmpty() ? user.account : user.chsName;
    tip.peerAccount = user.account;
    tip.peerMobile = user.mobile;
    tip.peerPhone = user.phone;
    tip.peerShortCode = user.shortCode;
    tip.peerEmail = user.email;
    tip.peerPositionText = user.position;
    tip.int1 = user.gender;
    tip.peerDeleted = user.isDeleted;
    tip.peerLeft = user.isLeft;
    tip.gids.insert(user.gid);
    IMShowMemberRow row;
    row.gid = user.gid;
    row.displayName = tip.title;
    tip.members.push_back(row);
}

// Without a settings manager both tables stay empty. A missing setting counts as hidden, so the
// built-in lines and the titles drop out, while custom attributes and departments are still
// listed, unmarked.
DisplayUserInfoAttrList COrgModel::_getDisplayUserInfoAttrList(const CUserInfo& user, const IMShowInfo& tip,
                                                               const QVector<CUserDeptPosition>& positions,
                                                               int32_t avatarStyle)
{
    EntComCfgMap attrSettings;
    EntCustomAttrList customSettings;
    if (const auto settings = _settingDataMgr()) {
        settings->GetUserInfoModifyCfg(attrSettings);
        settings->GetEntCustomAttrList(customSettings);
    }
    // Looked up for the log line only. A missing item is logged as kAttrHidden, which is also how
    // BuildCardLines treats it.
    const auto title = attrSettings.find(org_rules::kAttrPosition);
    ZLOG_INFO << "deptPostList size is" << positions.size() << ";position onOff: "
              << (title != attrSettings.end() ? title->second.onoff : org_rules::kAttrHidden);

    org_rules::CardLabels labels;
    labels.mobile = tr("Cel.:");
    labels.phone = tr("Tel.:");
    labels.shortCode = tr("ShortCode:");
    labels.email = tr("Email:");
    labels.name = tr("Name:");
    labels.gender = tr("Sex:");
    labels.dept = tr("Dept.:");
    labels.title = tr("Title:");
    return org_rules::BuildCardLines(user, tip.peerChsName, attrSettings, customSettings, positions, avatarStyle,
                                     labels);
}

// The fetched record and any error are dropped here, and no signal or callback follows.
void COrgModel::_refreshUserInfo(qint64 gid)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, gid] {
        if (const auto org = self->_orgDataMgr()) {
            CUserInfo user;
            ErrInfo err;
            (void)org->GetUserInfoWithDeptFromNet(gid, user, err);
        }
    });
}
