/*
 * Builds small message, user and session values for the window tests, each returned by value so
 * that a test can change its own copy freely.
 */
#pragma once
// Messages, users and a session for the history and SMS windows' tests (ids above 2^32).
#include "data/msg_info.h"
#include "data/session_info.h"
#include "data/user_info.h"

namespace history_fixtures {

// 5 * 2^32 = 21474836480 needs more than 32 bits but is far below 2^53, so a double holds it and
// small offsets from it exactly.
constexpr double kBase = 4294967296.0 * 5;
constexpr qint64 kT = 1765000000000;

inline CMsgInfo TextMsg(double id, qint64 secondsLater)
{
    CMsgInfo msg;
    msg.sessionId = QStringLiteral("4294967301-4294967302");
    msg.msgId = id;
    // kT is in milliseconds: secondsLater = 2 gives kT + 2000.
    msg.sendTime = kT + secondsLater * 1000;
    msg.msgType = 0;
    // Format 'f' with precision 0 writes every digit of the id instead of an exponent.
    msg.text = QStringLiteral("message %1").arg(id, 0, 'f', 0);
    msg.content = QStringLiteral(R"({"text":[{"txt":"hello"}]})");
    return msg;
}

inline CUserInfo User(qint64 gid, const char* name, const char* mobile)
{
    CUserInfo user;
    user.gid = gid;
    user.account = QStringLiteral("u%1").arg(gid);
    user.chsName = QString::fromUtf8(name);
    user.mobile = QString::fromUtf8(mobile);
    return user;
}

inline CSessionInfo SmsSession()
{
    CSessionInfo session;
    session.sessionId = QStringLiteral("4294967301-4294967302");
    return session;
}

} // namespace history_fixtures
