// The later parts of the chat controller: their slots are wired by the core and log until built.

#include "controller/im_controller.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

void CIMController::_onGetSingleSessStateDone(QString, zr_gen::UserStateList)
{
    ZLOG_INFO << "_onGetSingleSessStateDone: not built yet";
}

void CIMController::_onGetSessMemberStateSortDone(CSessionInfo, IMShowInfo, CUserInfoList)
{
    ZLOG_INFO << "_onGetSessMemberStateSortDone: not built yet";
}

void CIMController::_onUpdateSessMemberFail(QString, QString)
{
    ZLOG_INFO << "_onUpdateSessMemberFail: not built yet";
}

void CIMController::_onUpdateSessInfoDone(QString, CSessionInfo)
{
    ZLOG_INFO << "_onUpdateSessInfoDone: not built yet";
}

void CIMController::_onGetAnnouncementUpdate(QString)
{
    ZLOG_INFO << "_onGetAnnouncementUpdate: not built yet";
}

void CIMController::_onGetAnnouncementModifiersUpdate(QString)
{
    ZLOG_INFO << "_onGetAnnouncementModifiersUpdate: not built yet";
}

void CIMController::_onSessMuteStateUpdate(QString, qint64)
{
    ZLOG_INFO << "_onSessMuteStateUpdate: not built yet";
}

void CIMController::_onSessMuteUpdateFailed(QString, ErrInfo)
{
    ZLOG_INFO << "_onSessMuteUpdateFailed: not built yet";
}

void CIMController::_onUpdateAdminRsp(QString, bool, ErrInfo)
{
    ZLOG_INFO << "_onUpdateAdminRsp: not built yet";
}

void CIMController::_onGetRemoteAssistanceOnOff(bool)
{
    ZLOG_INFO << "_onGetRemoteAssistanceOnOff: not built yet";
}

void CIMController::_onEnterAtInTextEdit()
{
    ZLOG_INFO << "_onEnterAtInTextEdit: not built yet";
}

void CIMController::_onUiGroupFilesBtnClicked(QString)
{
    ZLOG_INFO << "_onUiGroupFilesBtnClicked: not built yet";
}

void CIMController::_onUIOpenVoteWnd(QString, int)
{
    ZLOG_INFO << "_onUIOpenVoteWnd: not built yet";
}

void CIMController::_onAvatarMenuShow(QString, int64_t)
{
    ZLOG_INFO << "_onAvatarMenuShow: not built yet";
}

void CIMController::_onParticipantMenuRequest(QModelIndex)
{
    ZLOG_INFO << "_onParticipantMenuRequest: not built yet";
}

void CIMController::_onSessParticipantTextChange(QString)
{
    ZLOG_INFO << "_onSessParticipantTextChange: not built yet";
}

void CIMController::_onUIInviteBtnClick(CSessionInfo)
{
    ZLOG_INFO << "_onUIInviteBtnClick: not built yet";
}

void CIMController::_onUIModifyMultiShowTitle(QString, QString)
{
    ZLOG_INFO << "_onUIModifyMultiShowTitle: not built yet";
}

void CIMController::_onAtBtnClicked(int64_t)
{
    ZLOG_INFO << "_onAtBtnClicked: not built yet";
}

void CIMController::_onParticipantClicked(int, QPoint)
{
    ZLOG_INFO << "_onParticipantClicked: not built yet";
}

void CIMController::_onUIOpenSessionSettingWnd(QString)
{
    ZLOG_INFO << "_onUIOpenSessionSettingWnd: not built yet";
}

void CIMController::_onTopButtonMenuItem(CustomMenuInfo, QString)
{
    ZLOG_INFO << "_onTopButtonMenuItem: not built yet";
}

void CIMController::_onShowGroupAnnouncementDetail(GroupAnnouncementInfo, bool, bool)
{
    ZLOG_INFO << "_onShowGroupAnnouncementDetail: not built yet";
}

void CIMController::_onUIAppMenuClick(QString, AppMenuInfo)
{
    ZLOG_INFO << "_onUIAppMenuClick: not built yet";
}

void CIMController::_onOpenOnlineDocLink(CMsgInfo)
{
    ZLOG_INFO << "_onOpenOnlineDocLink: not built yet";
}

void CIMController::_onOnlineDocMsgFirstBtnClicked(CMsgInfo)
{
    ZLOG_INFO << "_onOnlineDocMsgFirstBtnClicked: not built yet";
}

void CIMController::_onOnlineDocMsgSecondBtnClicked(CMsgInfo)
{
    ZLOG_INFO << "_onOnlineDocMsgSecondBtnClicked: not built yet";
}

void CIMController::_onOnlineDocMsgThirdBtnClicked(CMsgInfo)
{
    ZLOG_INFO << "_onOnlineDocMsgThirdBtnClicked: not built yet";
}

void CIMController::_onUiVoteWidgetClick(CMsgInfo)
{
    ZLOG_INFO << "_onUiVoteWidgetClick: not built yet";
}

void CIMController::_onOpenShareDrivePath(QString)
{
    ZLOG_INFO << "_onOpenShareDrivePath: not built yet";
}

void CIMController::_onUIMsgLinkSingleSignOn(int32_t, QString, int32_t)
{
    ZLOG_INFO << "_onUIMsgLinkSingleSignOn: not built yet";
}

void CIMController::_onUIJumpToAppExtLinkUrl(QString, QString)
{
    ZLOG_INFO << "_onUIJumpToAppExtLinkUrl: not built yet";
}

void CIMController::_onUiJumpToMpNewsLinkUrl(QString, QString)
{
    ZLOG_INFO << "_onUiJumpToMpNewsLinkUrl: not built yet";
}

void CIMController::_onUIExlinkClick(QString, QString)
{
    ZLOG_INFO << "_onUIExlinkClick: not built yet";
}

void CIMController::_onUIJumpToEntMailUrl(QString)
{
    ZLOG_INFO << "_onUIJumpToEntMailUrl: not built yet";
}
