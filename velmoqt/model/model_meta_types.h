#pragma once

// The value types the models' signals carry, declared to Qt under the names their signal
// signatures use, and the one call that registers them all (with the records' own). Any thread;
// RegisterModelMetaTypes may be called again and does nothing new.

#include "recent_session_row.h"
#include "session_header_info.h"

#include "client_utils/err_info.h"
#include "data/custom_menu_info.h"
#include "data/msg_info.h"
#include "data/session_info.h"
#include "data/store/session_store_read_records.h"
#include "data/store/session_store_records.h"
#include "session_service_records.h"

#include "zr_gen/msg_read_info.h"
#include "zr_gen/notice_info.h"
#include "zr_gen/push_session_info.h"
#include "zr_gen/transmit_info.h"
#include "zr_gen/user_state.h"

#include <QEventLoop>
#include <QMap>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace zr_gen {
using UserStateList = std::vector<UserState>;
}

// One row of the recent-session list as its view and controller keep it; the session model reads
// the id and the active time and hands the row back unchanged. Rows are equal when their session
// ids are. The comments name the list model's item-data roles.
struct SessionItemInfo {
    SessionItemInfo() = default;
    SessionItemInfo(QString id, qint64 active) : sessionId(std::move(id)), activeTime(active) {}

    bool operator==(const SessionItemInfo& other) const { return sessionId == other.sessionId; }
    bool operator!=(const SessionItemInfo& other) const { return !(*this == other); }

    bool isSticky = false;          // 261 (an int)
    bool isNoDisturb = false;       // 262
    qint64 stickyTime = 0;          // ms
    bool isAtMe = false;            // 269
    bool isUncheckedAnnoce = false; // 273
    int32_t unreadCount = 0;        // 267; may be 0 or below, shown only when positive
    int32_t sessType = 0;           // 258
    int32_t reserved = 0;           // 259
    int32_t userState = 0;          // 260; the peer's presence, one-to-one sessions only
    QString sessionId;              // 257
    qint64 maxMsgId = 0;
    QString avatarPath;             // 263
    QString title;                  // 264
    QString timeText;               // 265
    qint64 activeTime = 0;          // ms; the sort key of the list
    int32_t reserved2 = 0;
    bool hasDraft = false;          // 270
    bool hasSessBadge = false;      // 271
    int32_t groupType = 0;          // 268: 2 all staff, 3 department
    QString lastMsgText;            // 266
    int32_t gender = 0;
    bool isGroup = false;
    bool peerFlag = false;
    bool isRcaSess = false;         // 272
};

// An incoming meeting call as a group event announces it.
struct MeetingCallTipInfo {
    int32_t stayDuration = 0;
    QString title;
    QString content;
    QString popSessionId;
    int32_t width = 0;
    int32_t height = 0;
};

// A nested event loop that a custom-menu upload spins while it reports progress.
class CAutoTimeOutEventLoop : public QEventLoop {
    Q_OBJECT

public:
    using QEventLoop::QEventLoop;
};

using MsgListBySession = std::map<QString, CMsgInfoList>;

Q_DECLARE_METATYPE(zr_gen::UserState)
Q_DECLARE_METATYPE(zr_gen::UserStateList)
Q_DECLARE_METATYPE(zr_gen::NoticeInfo)
Q_DECLARE_METATYPE(zr_gen::PushSessionInfo)
Q_DECLARE_METATYPE(zr_gen::MsgReadInfo)
Q_DECLARE_METATYPE(SessionItemInfo)
Q_DECLARE_METATYPE(MeetingCallTipInfo)
Q_DECLARE_METATYPE(ErrInfo)
Q_DECLARE_METATYPE(MsgListBySession)
Q_DECLARE_METATYPE(std::vector<QString>)
Q_DECLARE_METATYPE(std::vector<qreal>)
Q_DECLARE_METATYPE(std::vector<qint64>)
Q_DECLARE_METATYPE(std::set<qint64>)
Q_DECLARE_METATYPE(zr_gen::TransmitInfo)

void RegisterModelMetaTypes();
