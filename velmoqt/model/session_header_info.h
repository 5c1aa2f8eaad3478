#pragma once

// The chat header of a session: title and picture, the peer of a one-to-one session with its
// contact data, the members of a group with their presence. A copyable value carried by queued
// signals; fields the builders never write keep their initial values. Any thread (own copies).

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <set>
#include <vector>

struct IMShowMemberRow {
    qint64 gid = 0;
    QString stateIconPath;
    QString displayName;
};

struct IMShowInfo {
    int32_t kind = 1;
    QString title;
    QString avatarPath;
    QString text1;
    int32_t peerState = 0;
    QString peerChsName;
    QString peerAccount;
    QString peerMobile;
    QString peerPhone;
    QString peerShortCode;
    QString peerEmail;
    QString peerDeptText; // department paths joined by ";"
    QString peerEntName; // only for a peer of another enterprise
    QString peerPositionText; // positions joined by ";"
    QString appText; // an application session's description
    int32_t int1 = 0;
    bool peerDeleted = false;
    bool peerLeft = false;
    bool peerOtherEnt = false;
    std::vector<IMShowMemberRow> members;
    std::vector<IMShowMemberRow> members2;
    std::set<qint64> gids;
    int32_t onlineCount = 0;
};

Q_DECLARE_METATYPE(IMShowInfo)
