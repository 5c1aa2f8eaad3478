// The receive road: a pushed message id becomes stored messages, a moved read position and the
// signals every view of the session listens to; and the "session changed" push.

#include "session_model.h"

#include "model_hub.h"
#include "model_tasks.h"
#include "session_model_rules.h"

#include "client_utils/msg_order.h"
#include "client_utils/session_id.h"
#include "client_utils/session_kind.h"
#include "core/log_message.h"
#include "org_data_mgr.h"
#include "platform/log_stream_qt.h"
#include "session_data_mgr.h"

#include <algorithm>

namespace {

constexpr int32_t kMsgTypeWithReceipt = 22;
constexpr int32_t kMsgTypeSmsText = 7;
constexpr int32_t kRecentKindNewMessage = 8;
constexpr int32_t kRecentKindMention = 23;
// The session's own facts changed (title, members, picture), or the session is new.
constexpr int32_t kRecentKindSessionChanged = 24;

} // namespace

bool CSessionModel::OnNewMessage(const zr_gen::PushMsgInfo& push)
{
    ZLOG_INFO << "CSessionModel::OnNewMessage";
    const QString sessId = QString::fromStdString(push.sessionId);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_waitingPushes.find(sessId);
        if (it != m_waitingPushes.end()) {
            // The queued task has not read it yet: it fetches every pushed id at once.
            if (push.msgId > it->second.msgId) {
                it->second.version = push.sessionVer;
                it->second.msgId = push.msgId;
            }
            it->second.lowestId = std::min(it->second.lowestId, push.msgId);
            return false;
        }
        m_waitingPushes[sessId] = {push.sessionVer, push.msgId, push.msgId};
    }
    auto self = shared_from_this();
    model_tasks::PostToQueue(CSessionDataMgr::kMsgQueue, [self, sessId] { self->_receiveWaitingPush(sessId); });
    return false;
}

void CSessionModel::_receiveWaitingPush(const QString& sessId)
{
    WaitingPush push;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_waitingPushes.find(sessId);
        if (it == m_waitingPushes.end()) {
            return;
        }
        push = it->second;
        m_waitingPushes.erase(it);
    }
    _receiveNewMessage(sessId, push.version, push.msgId, push.lowestId);
}

bool CSessionModel::_isStoredAlready(const QString& sessId, double msgId, const std::vector<CMsgInfo>& fetched)
{
    const auto sessions = _sessionDataMgr();
    CMsgInfo stored;
    if (fetched.empty() || !sessions->GetSessHistoryOneMsgInfoFromLocal(sessId, msgId, stored)) {
        return false;
    }
    // Never by content. One's own stored copy is the one this client sent, and may differ from the
    // server's (a picture's upload, the time of the answer): its id and sender are enough. Another
    // sender's was stored as the server handed it: its time tells a renumbered server's new message
    // under an old id.
    const CMsgInfo& server = fetched.front();
    if (server.msgId != stored.msgId || server.sender != stored.sender) {
        return false;
    }
    return server.sender == m_loginUserId || server.sendTime == stored.sendTime;
}

bool CSessionModel::_receiveNewMessage(const QString& s, int32_t version, double id, double lowestId)
{
    ZLOG_INFO << "sessionId:" << s << ", msgId:" << static_cast<qint64>(id);
    const auto sessions = _sessionDataMgr();
    if (!sessions) {
        return false;
    }
    CSessionInfo info;
    if (!sessions->GetSessionInfo(s, info)) {
        ZLOG_ERROR << "get session info from local failed!  sessId: " << s << " msgId:  " << id;
        return false;
    }
    const bool sms = ClientUtils::IsSmsSessId(s);
    if (sms) {
        info.type = 4;
    }
    // The gap is measured from what is stored: a refreshed record already carries the server's
    // highest id.
    const qint64 storedMax = info.maxMsgId;
    if (version != info.version) {
        int memberChange = 0;
        ErrInfo error;
        if (!sessions->GetSessionInfoFromNet(s, info, memberChange, error)) {
            ZLOG_ERROR << "get session info from net failed! , drop this new message, sessId:" << s
                       << " msgId:" << id;
            return false;
        }
        if (sms) {
            info.type = 4;
        }
    }
    const QString keptLastText = info.lastMsgText;

    // A stored message at or above the pushed id: the push came again, or the server's
    // numbering went back.
    std::vector<CMsgInfo> newest;
    sessions->GetLastMsgInfoList({s}, newest);
    // Ids are compared exactly: a double holds every id below 2^53, and a tolerance is finer than
    // its resolution above 2^30.
    if (!newest.empty() && newest.front().msgId >= id) {
        std::vector<CMsgInfo> later;
        const bool overtaken = newest.front().msgId > id;
        if (!overtaken || sessions->GetSessLaterMsgInfoListFromLocal(s, id - 1.0, later)) {
            std::vector<CMsgInfo> fetched;
            ErrInfo error;
            if (!sessions->GetSessHistoryMsgInfoListFromNet({s, id, id, 0, 0.0}, fetched, error)) {
                ZLOG_ERROR << "GetSessHistoryMsgInfoListFromNet failed!" << s << " msgId:" << id;
            } else if (_isStoredAlready(s, id, fetched)) {
                ZLOG_INFO << "message already stored, push dropped, sessId:" << s << " msgId:" << id;
                if (!overtaken) {
                    // A page read stored the newest message before its push came: the row still
                    // moves to it, as the push would have moved it.
                    _readUpToOwnMsg(info, newest.front());
                    _prepareSessionByMsg(info, newest.front());
                    emit onSessionChanged(info);
                }
                return false;
            } else if (overtaken && !fetched.empty()) {
                std::sort(later.begin(), later.end(), ClientUtils::MsgLessThan);
                std::vector<double> ids;
                for (const CMsgInfo& msg : later) {
                    ids.push_back(msg.msgId);
                }
                sessions->ChangeMsgIdToFloat(s, ids, fetched.front().sendTime);
                auto self = shared_from_this();
                model_tasks::RunOnObjectThread(this, [self, info] { emit self->onChangeMsgIdToFloatSucc(info); });
                return false;
            }
        }
    }

    std::vector<CMsgInfo> list;
    ErrInfo error;
    const SessMsgReq req{s, session_rules::FirstIdToFetch(id, storedMax, lowestId), id, 0, 0.0};
    if (!sessions->GetSessHistoryNewMsgInfoList(req, list, error)) {
        ZLOG_ERROR << "GetSessHistoryNewMsgInfoList failed:" << error.message;
        return false;
    }
    // Oldest first whatever order the server answered in: the last one moves the positions.
    std::sort(list.begin(), list.end(), ClientUtils::MsgLessThan);
    _fillMsgSenderInfo(list);
    if (list.empty()) {
        return false;
    }
    CMsgInfo last = list.back();
    if (info.type == 4) {
        last.msgType = kMsgTypeSmsText;
    }
    const qint64 lastId = static_cast<qint64>(last.msgId);
    if (last.msgId > static_cast<double>(info.maxMsgId)) {
        if (!sessions->UpdateSessMaxMsgId(s, lastId, last.sendTime)) {
            ZLOG_ERROR << "update max msgId failed, drop this new message, sessId:" << s << " msgId:" << lastId;
            return false;
        }
        info.maxMsgId = lastId;
        info.activeTime = last.sendTime;
    }
    // One's own message among the fetched ones (written on another device) reads up to itself.
    for (auto own = list.rbegin(); own != list.rend() && last.sender != m_loginUserId; ++own) {
        if (own->sender == m_loginUserId) {
            _readUpToOwnMsg(info, *own);
            break;
        }
    }
    // Written on another device of the user: never unread. Any other sender's message counts one,
    // whatever its kind: marking it read would take the unread messages before it along.
    if (last.sender == m_loginUserId) {
        if (!sessions->UpdateLastReadMsgId(s, lastId, last.sendTime)) {
            ZLOG_ERROR << "update last read msgId failed, drop this new message, sessId:" << s << " msgId:" << lastId;
            return false;
        }
        info.lastReadMsgId = lastId;
    }
    _prepareSessionByMsg(info, last);
    if (info.lastMsgText.isEmpty() && info.type == 6) {
        info.lastMsgText = last.text;
    }
    if (last.isDelete) {
        info.lastMsgText = keptLastText;
    }
    emit onSessionChanged(info);
    for (CMsgInfo& msg : list) {
        if (msg.msgType == kMsgTypeWithReceipt) {
            _initMsgReceiptMap(msg, info);
        }
    }
    emit onNewMessage(s, list);

    // Pushes merged into one fetch: a mention in any of them marks the row.
    const qint64 own = m_loginUserId;
    const bool mentioned = std::any_of(list.begin(), list.end(),
                                       [own](const CMsgInfo& msg) { return ClientUtils::MsgMentionsGid(msg, own); });
    auto self = shared_from_this();
    model_tasks::PostToPool([self, info, mentioned] {
        self->_updateOneRecentSess(mentioned ? kRecentKindMention : kRecentKindNewMessage, info);
    });
    return true;
}

void CSessionModel::_onSessionChanged(zr_gen::PushSessionInfo push)
{
    const QString s = QString::fromStdString(push.sessionId);
    ZLOG_INFO << "Sess Change, sessId:" << s;
    auto self = shared_from_this();
    model_tasks::PostToPool([self, s] {
        const auto sessions = self->_sessionDataMgr();
        const auto org = self->_orgDataMgr();
        if (!sessions || !org) {
            return;
        }
        CSessionInfo fetched;
        CSessionInfo info;
        int memberChange = 0;
        ErrInfo error;
        // The rows take the record as stored: the server's may lag behind this device's newest message.
        if (!sessions->GetSessionInfoFromNet(s, fetched, memberChange, error, &info)) {
            ZLOG_ERROR << "get session info from net failed, drop this session changed notification, sessId:" << s;
            return;
        }
        if (memberChange == 2) {
            CAvatarInfoList avatars;
            sessions->GetAvatarInfoList(s, avatars);
        }
        QVector<CUserInfo> users;
        if (!org->GetUserInfoListFromNet(info.members, users)) {
            ZLOG_ERROR << "get user info list failed";
            return;
        }
        CUserInfoList members(users.begin(), users.end());
        IMShowInfo show;
        self->_getGroupSessionImShowInfo(info, members, show);
        emit self->onRecvSessChangedSucc(info, show, members);
        // The recent list names and pictures the session as the chat does, a new one included.
        self->_updateOneRecentSess(kRecentKindSessionChanged, info);
    });
}
