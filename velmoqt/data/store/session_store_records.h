#pragma once

// Records that go in and out of the session store besides messages and sessions. Value types,
// copied between threads; not synchronised.

#include "data/revoke_msg_show_info.h"

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <vector>

// One downloaded avatar (a row of t_avatar).
struct CAvatarInfo {
    QString keyId; // the session id, or a user id in decimal, that the avatar belongs to
    int32_t isSmall = 0; // 1 for a small session avatar; not stored
    QString fileId; // the avatar's file id on the server
    QString filePath; // the local picture file
    qint64 updateTime = 0; // ms since 1970-01-01 UTC
};

using CAvatarInfoList = std::vector<CAvatarInfo>;

// One file attached to a web-app transfer (a row of t_fileAttachment).
struct FileAttachmentInfo {
    QString fileId;
    QString path;
    int32_t state = 0;
};

// The members that have read one receipt message, as the server reports them.
struct MsgReceiptState {
    QString sessionId;
    double msgId = 0.0;
    std::vector<qint64> readers;
};

Q_DECLARE_METATYPE(CAvatarInfo)
Q_DECLARE_METATYPE(CAvatarInfoList)
Q_DECLARE_METATYPE(MsgReceiptState)
