#pragma once

#include "record_text.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <set>
#include <vector>

// One chat session with its members and the message-id positions that drive history paging and
// unread counts. A value type, not synchronised: each thread works on its own copy.
class CSessionInfo final {
public:
    // One entry of a session-list reply: positions from the entry, the rest from "commSession".
    // Members and administrators are added to the sets already held.
    void ParseFromJson(const QJsonObject& entry);
    // One entry of a history-snippet reply: positions, version, id and members only.
    void UpdateFromJson(const QJsonObject& entry);

    QString sessionId = kEmptyText;
    QString title = kEmptyText;
    int32_t right = 0;
    int32_t type = 0;
    int32_t groupType = 0; // 2 department group without a department id, 3 group of a department
    bool isGroup = false;
    bool atMe = false; // in memory only: an unread message mentions the user
    bool announcePending = false; // in memory only: an announcement awaits confirmation
    qint64 initiator = 0;
    qint64 activeTime = 0;
    qint64 version = 0;
    std::set<qint64> members;
    std::set<qint64> adminList;
    qint64 maxMsgId = 0;
    qint64 lastReadMsgId = 0;
    qint64 firstMsgId = 0;
    qint64 firstMsgIdLocal = 0;
    qint64 remMsgId = 0;
    int32_t sessionRight = 0;
    int32_t visibility = 0;
    QString lastMsgText = kEmptyText; // in memory only: the session row's one-line text
    qint64 uiFirstMsgId = 0;
    qint64 uiMaxMsgId = 0;
};

using CSessionInfoList = std::vector<CSessionInfo>;

Q_DECLARE_METATYPE(CSessionInfo)
Q_DECLARE_METATYPE(CSessionInfoList)
