/*
 * Event names are compared exactly, case included, and an unmatched one is dropped silently.
 */
#include "change_pwd_channel_obj.h"

ChangePwdChannelObj::ChangePwdChannelObj(QObject* parent) : QObject(parent) {}

void ChangePwdChannelObj::HandleJsEvent(const QString& eventId, const QString&)
{
    if (eventId == QLatin1String("goBackToLogin")) {
        emit onGoBackToLoginTab();
    }
}
