/*
 * Applies search matching to whole user records: one function passes a record's fields to
 * MatchUserFields, the other turns the field names of a match back into the value to show.
 */
#include "client_utils/user_search.h"

#include "client_utils/user_texts.h"
#include "data/user_info.h"

namespace ClientUtils {

SearchMatchInfo* MatchUserSearchKey(const CUserInfo& user, const QString& key, bool searchPhones)
{
    return MatchUserFields(user.mobile, user.phone, user.account, user.chsName, key, searchPhones);
}

QString GetSearchMatchedFieldText(const QString& matchedFields, const CUserInfo& user)
{
    if (matchedFields.isEmpty()) {
        return QString();
    }
    // A case-sensitive substring test, so the order of the checks below sets the priority:
    // "phone,mobile" gives the mobile number.
    const auto mentions = [&](const char* field) { return matchedFields.contains(QLatin1String(field)); };
    if (mentions("mobile")) {
        return user.mobile;
    }
    if (mentions("phone")) {
        return user.phone;
    }
    if (mentions("shortCode")) {
        return user.shortCode;
    }
    if (mentions("email")) {
        return user.email;
    }
    if (mentions("position")) {
        return user.position;
    }
    if (mentions("online")) {
        return GetStateText(user.state);
    }
    for (const UserCustomAttr& attr : user.customAttrs) {
        // contains() is true for an empty string, so without the first test a nameless attribute
        // would always match.
        if (!attr.name.isEmpty() && matchedFields.contains(attr.name)) {
            return attr.value;
        }
    }
    return QString();
}

} // namespace ClientUtils
