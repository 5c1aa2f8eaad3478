/*
 * Makes the record types known to Qt by name, so that queued calls can copy them.
 */
#include "record_meta_types.h"

#include "msg_info.h"
#include "session_info.h"
#include "user_info.h"

#include <QMetaType>

#include <map>

void RegisterRecordMetaTypes()
{
    qRegisterMetaType<CMsgInfo>("CMsgInfo");
    qRegisterMetaType<CMsgInfoList>("CMsgInfoList");
    qRegisterMetaType<CSessionInfo>("CSessionInfo");
    qRegisterMetaType<CSessionInfoList>("CSessionInfoList");
    qRegisterMetaType<CUserInfo>("CUserInfo");
    qRegisterMetaType<CUserInfoList>("CUserInfoList");
    // Spelt without a blank after the comma, as Qt's normalised signatures write it.
    qRegisterMetaType<std::map<QString, CMsgInfoList>>("std::map<QString,CMsgInfoList>");
}
