/*
 * Passes the page's forgot-password request on as a signal; other events are logged and dropped,
 * and the second argument is ignored.
 */
#include "pwd_page_channel_obj.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

PwdPageChannelObj::PwdPageChannelObj(QObject* parent) : QObject(parent) {}

void PwdPageChannelObj::HandleJsEvent(const QString& eventId, const QString&)
{
    if (eventId == QLatin1String("openForgotPwd_ForgotPwd")) {
        emit onJSOpenForgotPwd();
        return;
    }
    ZLOG_WARNING << "password page: request refused:" << eventId;
}
