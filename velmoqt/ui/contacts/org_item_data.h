#pragma once

// The row records of the organisation-style trees and lists (the organisation and frequent-contacts
// trees, the pickers' session trees, the group list) and the roles they live under. Value types
// registered with Qt under their own names. Any thread (each its own copy).

#include <QMetaType>
#include <QString>

#include <cstdint>

namespace OrgItemRole {
enum : int {
    OrgDataRole = Qt::UserRole + 1,  // 257: COrgItemData, every row
    SessDataRole = Qt::UserRole + 2, // 258: CSessItemData, kinds 4, 5, -10 and -8
    CheckStateRole = Qt::UserRole + 3, // 259: 0 unchecked, 2 checked
    CheckEnabledRole = Qt::UserRole + 4, // 260: the check-box row reacts to clicks
};
} // namespace OrgItemRole

// Row kinds (COrgItemData::type).
namespace OrgItemKind {
enum : int32_t {
    EntHeader = 0,
    Dept = 1,
    User = 2,
    GroupHeader = 3,
    FavSess = 4,
    FavUser = 5,
    FreqDeptUser = 7,
    CheckSess = -10,
    CheckPerson = -8,
};
} // namespace OrgItemKind

struct COrgItemData {
    int32_t type = 0;
    QString text1;
    QString subText;
    int32_t entId = 0;
    int32_t deptId = 0; // -10 own enterprise header, -(company id) - 11 a company's, -1 "Unsorted"
    int32_t parentDeptId = 0;
    QString name;
    int32_t int1 = 0;
    int32_t nestUserCount = -2;
    bool isRca = false;
    qint64 gid = 0;
    QString avatarPath;
    QString account;
    QString chsName;
    QString text2;
    QString displayName;
    int32_t state = -1; // -1 unknown
    int32_t gender = 0;
    int32_t int2 = 0;
    QString mobile;
    QString text3;
    QString shortCode;
    QString email;
    QString position;
    QString text4;
    bool flag1 = false;
    int32_t level = 0; // indents kinds 3 and 7
};

struct CSessItemData {
    QString sessId;
    int32_t int1 = 0;
    int32_t int2 = 0;
    qint64 gid = -1;
    int32_t int3 = -1;
    int32_t int4 = 0;
    QString account;
    QString chsName;
    QString title;
    int32_t deptGroupKind = 0; // 2 all staff, 3 department (group list)
    int32_t state = 0;
    int32_t gender = 0;
    QString text1;
    bool iconFlag = false; // the session is a group
    bool interconnected = false;
};

Q_DECLARE_METATYPE(COrgItemData)
Q_DECLARE_METATYPE(CSessItemData)

// Registers both under their names; any thread, once is enough, again does nothing new.
void RegisterOrgItemMetaTypes();
