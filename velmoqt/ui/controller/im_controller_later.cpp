// The later parts of the chat controller: their slots are wired by the core and log until built.

#include "controller/im_controller.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

void CIMController::_onGetRemoteAssistanceOnOff(bool)
{
    ZLOG_INFO << "_onGetRemoteAssistanceOnOff: not built yet";
}

void CIMController::_onUiGroupFilesBtnClicked(QString)
{
    ZLOG_INFO << "_onUiGroupFilesBtnClicked: not built yet";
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

void CIMController::_onUIJumpToAppExtLinkUrl(QString, QString)
{
    ZLOG_INFO << "_onUIJumpToAppExtLinkUrl: not built yet";
}

void CIMController::_onUIExlinkClick(QString, QString)
{
    ZLOG_INFO << "_onUIExlinkClick: not built yet";
}

void CIMController::_onUIJumpToEntMailUrl(QString)
{
    ZLOG_INFO << "_onUIJumpToEntMailUrl: not built yet";
}
