#pragma once

// One row of the recent-session list and one pinned session. Copyable values carried by queued
// signals; the unnamed fields keep the widths and defaults the list controllers expect and the
// session model leaves them alone. Any thread (each thread its own copy).

#include <QMetaType>
#include <QString>
#include <QVector>

#include <cstdint>
#include <vector>

struct RecentSessShowInfo {
    QString sessionId;
    int32_t peerGender = 0;
    bool isGroup = false;
    bool noMessage = false; // "No messages in this session"
    bool peerDeleted = false;
    bool isSticky = false;
    bool atMe = false;
    bool announcePending = false;
    int32_t sessType = 0;
    QString text1;
    double lastMsgId = 0;
    QString avatarPath;
    QString title;
    QString lastMsgText;
    int32_t int1 = 0;
    qint64 time = 0; // ms: activeTime, or version * 1000 when that is 0
    qint64 stickTime = 0;
    qint64 topTime = 0; // the load time for the file assistant; the order keeps it first by its id
    bool noDisturb = false;
    int32_t groupType = 0;
    int32_t unreadCount = 0;
    int32_t int2 = 0;
    double lastReadMsgId = 0;
    int32_t int3 = 0;
    qint64 peerGid = 0;
    QString text2;
    QString text3;
    QString text4;
    int32_t int4 = 0;
    int32_t int5 = 6;
    QString text5;
    int32_t int6 = 0;
    int32_t int7 = 0;
    int32_t int8 = 0;
    int32_t int9 = 0;
};

using RecentSessShowInfoList = QVector<RecentSessShowInfo>;

struct StickySessInfo {
    QString sessionId;
    qint64 stickTime = 0; // ms
};

using StickySessInfoList = std::vector<StickySessInfo>;

Q_DECLARE_METATYPE(RecentSessShowInfo)
Q_DECLARE_METATYPE(RecentSessShowInfoList)
Q_DECLARE_METATYPE(StickySessInfo)
Q_DECLARE_METATYPE(StickySessInfoList)
