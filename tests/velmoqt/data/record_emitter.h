/*
 * Offers one signal for each kind of record, for lists of them and for a keyed map, so that their
 * delivery through Qt connections can be tried with a single call.
 */
#pragma once

#include "data/msg_info.h"
#include "data/session_info.h"
#include "data/user_info.h"

#include <QObject>

#include <map>

// Emits records from whatever thread it lives on.
class RecordEmitter final : public QObject {
    Q_OBJECT
public:
    // Signals go out in the order written. A queued connection copies each argument, which
    // requires its type to be registered with Qt.
    void EmitAll(const CMsgInfo& msg, const CMsgInfoList& list, const CSessionInfo& session,
        const CSessionInfoList& sessions, const CUserInfo& user, const CUserInfoList& users,
        const std::map<QString, CMsgInfoList>& byKey)
    {
        emit onMsg(msg);
        emit onMsgList(list);
        emit onSession(session);
        emit onSessionList(sessions);
        emit onUser(user);
        emit onUserList(users);
        emit onMsgListMap(byKey);
    }

signals:
    void onMsg(CMsgInfo msg);
    void onMsgList(CMsgInfoList list);
    void onSession(CSessionInfo session);
    void onSessionList(CSessionInfoList sessions);
    void onUser(CUserInfo user);
    void onUserList(CUserInfoList users);
    // Spelled out: queued connections find the type by this name.
    void onMsgListMap(std::map<QString, CMsgInfoList> byKey);
};
