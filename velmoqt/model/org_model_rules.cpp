/*
 * Works on its arguments alone and keeps no state, so the functions need no order of calls between
 * them. The department helpers change the caller's list in place, while the card builder and the
 * two readers return new values. Missing input is mostly answered by leaving something out: a
 * built-in attribute without a setting gets no line, an unusable announcement gives no value, and
 * an absent configuration item leaves its signal unset.
 */
#include "org_model_rules.h"
#include "client_utils/untrusted_json.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>

namespace org_rules {

int32_t QueriedDeptId(int32_t deptId)
{
    // The || binds tighter than the ?:, so both -1 and -10 give 0, while an id such as 42 comes
    // back unchanged.
    return deptId == kUnspecifiedDeptId || deptId == kRootAliasDeptId ? kRootDeptId : deptId;
}

void SortDeptsBySortId(CDeptInfoList& depts)
{
    std::sort(depts.begin(), depts.end(), [](const CDeptInfo& a, const CDeptInfo& b) { return a.sortId < b.sortId; });
}

// Asking for 0 or -10 with users gives the sorted children followed by the -1 entry; asking for 42
// gives just its sorted children.
void ShapeChildDepts(int32_t requestedDeptId, bool hasUsers, const QString& unspecifiedName, CDeptInfoList& depts)
{
    // Sorted before the extra entry is appended, so that the entry stays last whatever its own
    // sort id is.
    SortDeptsBySortId(depts);
    if (QueriedDeptId(requestedDeptId) == kRootDeptId && hasUsers) {
        CDeptInfo unspecified;
        unspecified.deptId = kUnspecifiedDeptId;
        unspecified.deptName = unspecifiedName;
        depts.append(unspecified);
    }
    // Tests the id as requested, not the queried one: -10 also means the root but keeps its list,
    // while -1 loses it, including the entry just appended.
    if (requestedDeptId == kUnspecifiedDeptId) {
        depts.clear();
    }
}

// Works in place and keeps order and count: {0, 7} becomes {-1, 7}.
void RootToUnspecified(std::vector<int32_t>& deptIds)
{
    std::replace(deptIds.begin(), deptIds.end(), kRootDeptId, kUnspecifiedDeptId);
}

namespace {

// The id has a different meaning for each kind: an item number, a custom attribute's key, a
// department path or the last part of that path. Readers must look at kind before using it.
DisplayUserInfoAttr Line(const QString& label, const QString& value, int32_t kind, const QString& key, bool marked)
{
    DisplayUserInfoAttr line;
    line.label = label;
    line.value = value;
    line.kind = kind;
    line.id = key;
    line.editable = marked;
    return line;
}

} // namespace

DisplayUserInfoAttrList BuildCardLines(const CUserInfo& user, const QString& tipName, const EntComCfgMap& attrSettings,
                                       const std::vector<CustomAttrSwitch>& customSettings,
                                       const QVector<CUserDeptPosition>& positions, int32_t avatarStyle,
                                       const CardLabels& labels)
{
    // label refers into the caller's labels, which outlive this local table; value is a copy
    // because the name and the gender are computed.
    struct BuiltIn {
        int id;
        const QString& label;
        QString value;
        bool byValue; // marked by the setting's value, not by its on/off word
    };
    // The order of this table is the order on the card. The gender is passed as its number in text
    // form, so 1 becomes "1".
    const BuiltIn builtIns[] = {
        {kAttrMobile, labels.mobile, user.mobile, false},
        {kAttrPhone, labels.phone, user.phone, false},
        {kAttrShortCode, labels.shortCode, user.shortCode, false},
        {kAttrEmail, labels.email, user.email, false},
        {kAttrName, labels.name, tipName.isEmpty() ? user.account : tipName, true},
        {kAttrGender, labels.gender, QString::number(user.gender), true},
    };
    DisplayUserInfoAttrList lines;
    for (const BuiltIn& attr : builtIns) {
        // An attribute without a setting is treated like a hidden one.
        const auto setting = attrSettings.find(attr.id);
        if (setting == attrSettings.end() || setting->second.onoff == kAttrHidden) {
            continue;
        }
        if (attr.id == kAttrGender && avatarStyle == kCardAvatarStyle) {
            continue;
        }
        // The record keeps one value per item: "marked" means that value is not 0.
        const bool marked = attr.byValue ? setting->second.value != 0 : setting->second.onoff == 1;
        lines.push_back(Line(attr.label, attr.value, DisplayUserInfoAttr::kStandardField, QString::number(attr.id),
                             marked));
    }

    for (const UserCustomAttr& attr : user.customAttrs) {
        // A custom attribute is listed even when no switch is found for its key; the switch
        // decides only the mark.
        const auto setting = std::find_if(customSettings.begin(), customSettings.end(),
                                          [&attr](const CustomAttrSwitch& s) { return s.first == attr.key; });
        const bool marked = setting != customSettings.end() && setting->second.onoff == 1;
        lines.push_back(Line(attr.name + QLatin1Char(':'), attr.value, DisplayUserInfoAttr::kCustomAttr, attr.key,
                             marked));
    }

    const auto title = attrSettings.find(kAttrPosition);
    const bool showTitles = title != attrSettings.end() && title->second.onoff != kAttrHidden;
    // title may be the end iterator, so it is read only after showTitles has proved that the item
    // exists.
    const bool titleMarked = showTitles && title->second.onoff == 1;
    for (const CUserDeptPosition& position : positions) {
        lines.push_back(Line(labels.dept, position.deptName, kCardDeptLine, position.deptId, false));
        if (showTitles) {
            // A deptId of "1/20/305" gives the title line the id "305". An id without a slash is
            // used whole, since split then returns one part and last() has something to return.
            const QString lastPart = position.deptId.split(QLatin1Char('/')).last();
            lines.push_back(Line(labels.title, position.position, kCardTitleLine, lastPart, titleMarked));
        }
    }
    return lines;
}

std::optional<OrgDbAnnouncement> ParseOrgDbAnnouncement(const QByteArray& content)
{
    QJsonParseError error{};
    const QJsonDocument document = ClientUtils::ParseUntrustedJson(content, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject event = document.object();
    const QJsonValue type = event.value(QLatin1String("type"));
    // The type must be a JSON number equal to 1; the string "1" is refused.
    if (!type.isDouble() || type.toDouble() != 1) {
        return std::nullopt;
    }
    const QJsonValue body = event.value(QLatin1String("content"));
    if (!body.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = body.toObject();
    OrgDbAnnouncement announcement;
    // A missing or non-string devId or fileId becomes an empty string and does not reject the
    // announcement.
    announcement.devId = object.value(QLatin1String("devId")).toString();
    announcement.fileId = object.value(QLatin1String("fileId")).toString();
    // Going through a variant accepts the version as a number or as a numeric string; a missing
    // one gives 0.
    announcement.version = object.value(QLatin1String("version")).toVariant().toLongLong();
    return announcement;
}

RevokeSignals ReadRevokeSignals(const std::optional<EntComCfgItem>& item28, const std::optional<EntComCfgItem>& item29)
{
    RevokeSignals out;
    // A present item 28 is reported whether on or off, so listeners also learn of a switch-off.
    if (item28) {
        out.adminRevokeEnabled = item28->onoff != 0;
    }
    // Item 29 is reported only while it is on: on with the value 120 gives 120, and switched off
    // it gives no signal at all.
    if (item29 && item29->onoff != 0) {
        out.revokeTime = int32_t(item29->value);
    }
    return out;
}

} // namespace org_rules
