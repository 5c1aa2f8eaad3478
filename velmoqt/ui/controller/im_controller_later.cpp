// The later parts of the chat controller: their slots are wired by the core and log until built.

#include "controller/im_controller.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

void CIMController::_onEnterAtInTextEdit()
{
    ZLOG_INFO << "_onEnterAtInTextEdit: not built yet";
}

void CIMController::_onSessParticipantTextChange(QString)
{
    ZLOG_INFO << "_onSessParticipantTextChange: not built yet";
}

void CIMController::_onParticipantClicked(int, QPoint)
{
    ZLOG_INFO << "_onParticipantClicked: not built yet";
}

