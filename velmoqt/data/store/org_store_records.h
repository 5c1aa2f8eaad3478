#pragma once

// The records that the organisation store reads and writes beside CUserInfo: departments,
// memberships, a user's departments with positions, and the light user hit of the participant
// search. Value types, not synchronised: each thread works on its own copy.

#include "client_utils/search_match.h"

#include <QMetaType>
#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>

// One department.
struct CDeptInfo {
    CDeptInfo() = default;
    CDeptInfo(int32_t deptId, const QString& deptName, int32_t sortId, int32_t parentId)
        : deptId(deptId), parentId(parentId), deptName(deptName), sortId(sortId)
    {
    }

    int32_t entId = 0; // another enterprise's departments only; 0 for those of "org.db"
    int32_t deptId = 0;
    int32_t parentId = 0; // 0 at the top of the tree
    QString deptName;
    int32_t sortId = 0;
    int32_t reserved = 0; // never set by the store
};

using CDeptInfoList = QVector<CDeptInfo>;

// One membership of a user in a department (a row of t_deptuser).
struct CDeptUser {
    qint64 gid = 0;
    int32_t deptId = 0;
    int32_t sortId = 0; // order of the user inside the department
    QString position;
    int32_t posWeight = 0; // larger first among the user's departments
};

// One department of a user as shown with the position held there.
struct CUserDeptPosition {
    qint64 gid = 0;
    int32_t entId = 0;
    // The department id as decimal text, or its id path ("/0/3/17") where a full path is asked for.
    QString deptId;
    // The department name, or its name path ("Head Office/North/Sales").
    QString deptName;
    QString position;
    int32_t posWeight = 0;
};

// One user hit of a search as the search model shows it. The store fills gid, gender, chsName
// and account; the search model fills the rest.
struct SearchHotUserInfo {
    // Shared, so that copies of a hit never free the match twice.
    std::shared_ptr<ClientUtils::SearchMatchInfo> match;
    QString stateIcon;
    QString text1;
    QString text2;
    qint64 gid = 0;
    int32_t gender = 0;
    QString chsName;
    QString account;
    int32_t reserved = 0;
    QString depts;     // distinct department paths joined by ";"
    QString positions; // distinct positions joined by ";"
    int32_t count = 0;
    QString displayName;
    int32_t unused = 0;
    int32_t highlightOffset = 0;
};

using SearchHotUserInfoList = QVector<SearchHotUserInfo>;

Q_DECLARE_METATYPE(CDeptInfo)
Q_DECLARE_METATYPE(CDeptInfoList)
Q_DECLARE_METATYPE(SearchHotUserInfo)
Q_DECLARE_METATYPE(SearchHotUserInfoList)
