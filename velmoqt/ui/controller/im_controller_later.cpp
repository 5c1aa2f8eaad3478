// The later parts of the chat controller: their slots are wired by the core and log until built.

#include "controller/im_controller.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

void CIMController::_onGetRevokeEvent(EventInfo, RevokeMsgShowInfo)
{
    ZLOG_INFO << "_onGetRevokeEvent: not built yet";
}

void CIMController::_onRevokeMsgDone(QString, qint64, RevokeMsgShowInfo)
{
    ZLOG_INFO << "_onRevokeMsgDone: not built yet";
}

void CIMController::_onRevokeMsgFailDone(QString, QString)
{
    ZLOG_INFO << "_onRevokeMsgFailDone: not built yet";
}

void CIMController::_onPrepareRecordMsgListDone(QString, CMsgInfoList, QString)
{
    ZLOG_INFO << "_onPrepareRecordMsgListDone: not built yet";
}

void CIMController::_onDeleteMsgDone(QString, CSessionInfo, std::vector<qreal>)
{
    ZLOG_INFO << "_onDeleteMsgDone: not built yet";
}

void CIMController::_onGetNextImageInOneSessDone(QString, QString, qint64)
{
    ZLOG_INFO << "_onGetNextImageInOneSessDone: not built yet";
}

void CIMController::_onGetPreImageInOneSessDone(QString, QString, qint64)
{
    ZLOG_INFO << "_onGetPreImageInOneSessDone: not built yet";
}

void CIMController::_onGetNextImageInOneSessFail(QString)
{
    ZLOG_INFO << "_onGetNextImageInOneSessFail: not built yet";
}

void CIMController::_onGetPreImageInOneSessFail(QString)
{
    ZLOG_INFO << "_onGetPreImageInOneSessFail: not built yet";
}

void CIMController::_onGetRemoteAssistanceOnOff(bool)
{
    ZLOG_INFO << "_onGetRemoteAssistanceOnOff: not built yet";
}

void CIMController::_onUIInputTextEditEnterAt(QString, QPoint)
{
    ZLOG_INFO << "_onUIInputTextEditEnterAt: not built yet";
}

void CIMController::_onEnterAtInTextEdit()
{
    ZLOG_INFO << "_onEnterAtInTextEdit: not built yet";
}

void CIMController::_onUiGroupFilesBtnClicked(QString)
{
    ZLOG_INFO << "_onUiGroupFilesBtnClicked: not built yet";
}

void CIMController::_onUiCaptureBtnClicked(QString, QString, QStringList, QString)
{
    ZLOG_INFO << "_onUiCaptureBtnClicked: not built yet";
}

void CIMController::_onInsertFileObject(QString, bool)
{
    ZLOG_INFO << "_onInsertFileObject: not built yet";
}

void CIMController::_onUIHistoryMsgShow(QString)
{
    ZLOG_INFO << "_onUIHistoryMsgShow: not built yet";
}

void CIMController::_onSessParticipantTextChange(QString)
{
    ZLOG_INFO << "_onSessParticipantTextChange: not built yet";
}

void CIMController::_onParticipantClicked(int, QPoint)
{
    ZLOG_INFO << "_onParticipantClicked: not built yet";
}

void CIMController::_onForwardMsgList(QString, CMsgInfoList, bool)
{
    ZLOG_INFO << "_onForwardMsgList: not built yet";
}

void CIMController::_onDeleteLocalMsgList(QString, std::vector<qreal>, std::vector<QString>)
{
    ZLOG_INFO << "_onDeleteLocalMsgList: not built yet";
}

void CIMController::_onCurrentMultiSelectMenuItem(CustomMenuInfo, CMsgInfoList)
{
    ZLOG_INFO << "_onCurrentMultiSelectMenuItem: not built yet";
}

void CIMController::_onUIReceiptBtnClick(QString)
{
    ZLOG_INFO << "_onUIReceiptBtnClick: not built yet";
}

void CIMController::_onUISetSendBtnType(int)
{
    ZLOG_INFO << "_onUISetSendBtnType: not built yet";
}

void CIMController::_onUserImgClicked(int64_t, QPoint)
{
    ZLOG_INFO << "_onUserImgClicked: not built yet";
}

void CIMController::_onPasteRemoteDesktopMimeData(QString)
{
    ZLOG_INFO << "_onPasteRemoteDesktopMimeData: not built yet";
}

void CIMController::_onDownloadBtnClicked(CMsgInfo&)
{
    ZLOG_INFO << "_onDownloadBtnClicked: not built yet";
}

void CIMController::_menuOpenNetDiskLink(CMsgInfo)
{
    ZLOG_INFO << "_menuOpenNetDiskLink: not built yet";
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

void CIMController::_onCancelBtnClicked(CMsgInfo&, QString, bool)
{
    ZLOG_INFO << "_onCancelBtnClicked: not built yet";
}

void CIMController::_onSaveAsBtnClicked(CMsgInfo&, QString)
{
    ZLOG_INFO << "_onSaveAsBtnClicked: not built yet";
}

void CIMController::_onReEditMsg(CMsgInfo)
{
    ZLOG_INFO << "_onReEditMsg: not built yet";
}

void CIMController::_onRevokeSessionMsg(CMsgInfo)
{
    ZLOG_INFO << "_onRevokeSessionMsg: not built yet";
}

void CIMController::_onRelpyMsgClicked(CMsgInfo)
{
    ZLOG_INFO << "_onRelpyMsgClicked: not built yet";
}

void CIMController::_onUIReDownloadFile(CMsgInfo)
{
    ZLOG_INFO << "_onUIReDownloadFile: not built yet";
}

void CIMController::_onUiAutoDownloadFile(CMsgInfo)
{
    ZLOG_INFO << "_onUiAutoDownloadFile: not built yet";
}

void CIMController::_onPrepareRecordMsgList(CMsgInfo)
{
    ZLOG_INFO << "_onPrepareRecordMsgList: not built yet";
}

void CIMController::_onUiShowMsgContextMenu(CMsgInfo, int, QWidget*, QPoint)
{
    ZLOG_INFO << "_onUiShowMsgContextMenu: not built yet";
}

void CIMController::_onUiShowMsgFileWidgetContextMenu(CMsgInfo, int, QWidget*)
{
    ZLOG_INFO << "_onUiShowMsgFileWidgetContextMenu: not built yet";
}

void CIMController::_onUiShowMsgRdpWidgetContextMenu(CMsgInfo, int)
{
    ZLOG_INFO << "_onUiShowMsgRdpWidgetContextMenu: not built yet";
}

void CIMController::_onUiShowAppLinkWidgetContextMenu(CMsgInfo, QWidget*)
{
    ZLOG_INFO << "_onUiShowAppLinkWidgetContextMenu: not built yet";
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

void CIMController::_onReplyMsg(CMsgInfo)
{
    ZLOG_INFO << "_onReplyMsg: not built yet";
}

void CIMController::_sendMsgInfo(CMsgInfo)
{
    ZLOG_INFO << "_sendMsgInfo: not built yet";
}
