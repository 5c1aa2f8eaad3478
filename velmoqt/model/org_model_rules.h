#pragma once

// The rules of the organisation model that need no data manager: department aliases, the shape of
// a department's children, the user card's lines, the organisation-database announcement and the
// revoke settings a configuration refresh announces. Pure functions; any thread.

#include "data/display_user_info_attr.h"
#include "data/store/org_store_records.h"
#include "data/user_info.h"
#include "data/net/info_service.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>
#include <optional>
#include <vector>

namespace org_rules {

// The root of the tree, the pseudo-department of the root's own users, and a caller's root alias.
constexpr int32_t kRootDeptId = 0;
constexpr int32_t kUnspecifiedDeptId = -1;
constexpr int32_t kRootAliasDeptId = -10;

// Line kinds of the user card beside the record's own (0 built-in, 1 custom attribute).
constexpr int32_t kCardDeptLine = 2;
constexpr int32_t kCardTitleLine = 3;
// Enterprise configuration items of the card's built-in lines and of the titles.
constexpr int kAttrMobile = 12;
constexpr int kAttrName = 13;
constexpr int kAttrPhone = 14;
constexpr int kAttrGender = 15;
constexpr int kAttrEmail = 16;
constexpr int kAttrPosition = 17;
constexpr int kAttrShortCode = 33;
// A display setting whose on/off word is this hides its attribute.
constexpr int32_t kAttrHidden = -1;
// The avatar style of cards and the main window, which shows no gender line.
constexpr int32_t kCardAvatarStyle = 3;

// The department whose children are asked for: the root for -1 and -10.
[[nodiscard]] int32_t QueriedDeptId(int32_t deptId);

// Ascending sort id (not stable).
void SortDeptsBySortId(CDeptInfoList& depts);

// Orders the children by ascending sort id; adds "Group Unspecified" (name given) when the root
// was queried and has users of its own; leaves no departments when the pseudo-department itself
// was asked for, so that it shows only its users.
void ShapeChildDepts(int32_t requestedDeptId, bool hasUsers, const QString& unspecifiedName, CDeptInfoList& depts);

// A user's departments as callers see them: the root (0) reported as -1.
void RootToUnspecified(std::vector<int32_t>& deptIds);

// The texts of the card's fixed labels (translated by the caller).
struct CardLabels {
    QString mobile;
    QString phone;
    QString shortCode;
    QString email;
    QString name;
    QString gender;
    QString dept;
    QString title;
};

// The card's lines in order: built-in attributes 12, 14, 33, 16, 13, 15 that the settings show,
// the user's custom attributes, then for each department position a department line and, when
// titles are shown (item 17 not hidden), a title line. Style 3 drops the gender line. editable
// carries the enterprise's marking of a line; visible stays false.
DisplayUserInfoAttrList BuildCardLines(const CUserInfo& user, const QString& tipName, const EntComCfgMap& attrSettings,
                                       const std::vector<CustomAttrSwitch>& customSettings,
                                       const QVector<CUserDeptPosition>& positions, int32_t avatarStyle,
                                       const CardLabels& labels);

// A notice of type 5 that announces a new organisation database.
struct OrgDbAnnouncement {
    QString devId;
    QString fileId;
    qint64 version = 0;
};
// The announcement of a type-5 notice's content; none for malformed JSON, another event "type" or
// an absent "content" object.
[[nodiscard]] std::optional<OrgDbAnnouncement> ParseOrgDbAnnouncement(const QByteArray& content);

// What a configuration refresh announces of items 28 (administrator revoke) and 29 (revoke time).
struct RevokeSignals {
    std::optional<bool> adminRevokeEnabled;
    std::optional<int32_t> revokeTime;
};
[[nodiscard]] RevokeSignals ReadRevokeSignals(const std::optional<EntComCfgItem>& item28,
                                              const std::optional<EntComCfgItem>& item29);

} // namespace org_rules
