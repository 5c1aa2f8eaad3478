/*
 * Reads a user's JSON object into the record, passing each key through the conversion its field
 * needs.
 */
#include "user_info.h"

#include "json_read.h"

void CUserInfo::ParseFromJson(const QJsonObject& object)
{
    gid = JsonToInt64(object.value(QLatin1String("gid")));
    account = JsonRaw(object.value(QLatin1String("account")));
    chsName = JsonToName(object.value(QLatin1String("chsName")));
    engName = JsonToName(object.value(QLatin1String("engName")));
    // Unlike the gid, toInt accepts no numeric string: "1" gives 0, as does an absent key or a
    // fraction.
    gender = object.value(QLatin1String("gender")).toInt();
    orgId = object.value(QLatin1String("orgId")).toInt();
    mobile = JsonText(object.value(QLatin1String("mobile")));
    phone = JsonText(object.value(QLatin1String("phone")));
    shortCode = JsonText(object.value(QLatin1String("shortCode")));
    email = JsonText(object.value(QLatin1String("email")));
    sortId = object.value(QLatin1String("sortId")).toInt();
}
