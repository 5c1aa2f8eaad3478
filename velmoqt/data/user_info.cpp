#include "user_info.h"

#include "json_read.h"

void CUserInfo::ParseFromJson(const QJsonObject& object)
{
    gid = JsonToInt64(object.value(QLatin1String("gid")));
    account = object.value(QLatin1String("account")).toString();
    chsName = JsonToName(object.value(QLatin1String("chsName")));
    engName = JsonToName(object.value(QLatin1String("engName")));
    gender = object.value(QLatin1String("gender")).toInt();
    orgId = object.value(QLatin1String("orgId")).toInt();
    mobile = object.value(QLatin1String("mobile")).toString();
    phone = object.value(QLatin1String("phone")).toString();
    shortCode = object.value(QLatin1String("shortCode")).toString();
    email = object.value(QLatin1String("email")).toString();
    sortId = object.value(QLatin1String("sortId")).toInt();
}
