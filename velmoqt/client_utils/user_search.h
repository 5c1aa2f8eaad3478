#pragma once

#include "client_utils/search_match.h"

#include <QString>

class CUserInfo;

// Search matching on user records. Stateless: any thread.
namespace ClientUtils {

// Mobile and phone (with searchPhones), account, then the Chinese name; null when nothing
// matches. The caller owns the record.
SearchMatchInfo* MatchUserSearchKey(const CUserInfo& user, const QString& key, bool searchPhones);

// The user's value of the first field the matched-field names mention ("mobile", "phone",
// "shortCode", "email", "position", "online", then the names of the extra attributes).
QString GetSearchMatchedFieldText(const QString& matchedFields, const CUserInfo& user);

} // namespace ClientUtils
