// The recent-session list from the server: numbering repair, merge with the stored records,
// full records where needed, the unread notices of broadcast and system sessions; and the newest
// message of many sessions at once.

#include "session_data_mgr.h"

#include "client_utils/msg_order.h"
#include "data/net/session_service.h"
#include "data/store/session_store_proxy.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QDateTime>

#include <algorithm>

// Works in stages: page the snippets in, repair local numbering, split off the dropped ones, merge
// the rest with the stored records and fetch full records for those the merge cannot settle. A
// failed page returns before sessions or dropped are touched. A failed fetch of the full records
// returns after both may have been filled, but before the session records are written to the
// store.
bool CSessionDataMgr::GetRecentSessListFromNet(QVector<CSessionInfo>& sessions, QVector<CSessionInfo>& dropped,
                                               int count, int& errorCode)
{
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    QVector<CSessionInfo> snippets;
    // Page after page until a short one: a large enterprise's older sessions (the file assistant,
    // the notices, groups quiet for a while) are on the later pages. Bounded, so that a server that
    // keeps answering full pages cannot keep the load going.
    const int pageSize = qMax(1, count);
    // The offset counts sessions, not pages: with a count of 50, the third request starts at 100.
    // A count of 0 or less becomes a page size of 1.
    for (int page = 0; page < session_data::kMostSessionPages; ++page) {
        QVector<CSessionInfo> got;
        ErrInfo error;
        if (!m_service->GetHistorySnippetList(got, page * pageSize, pageSize, error)) {
            errorCode = error.code;
            ZLOG_ERROR << "\nget history session list from net failed " << "errCode:" << error.code << " page:" << page;
            return false;
        }
        const int before = snippets.size();
        session_data::AppendNewSnippets(snippets, got);
        // A short page is the last; a page of nothing new means the server repeats itself.
        if (got.size() < pageSize || snippets.size() == before) {
            break;
        }
    }
    ZLOG_INFO << " " << "GetHistorySessList, time spend:" << QDateTime::currentMSecsSinceEpoch() - start
              << " sessions:" << snippets.size();

    // Runs for dropped snippets too, and before the stored records are read, so the merge sees the
    // store as the repair left it.
    for (const CSessionInfo& snippet : snippets) {
        _repairNumbering(snippet);
    }

    QStringList keptIds;
    for (const CSessionInfo& snippet : snippets) {
        if (session_data::IsDroppedSnippet(snippet)) {
            dropped.push_back(snippet);
        } else {
            keptIds << snippet.sessionId;
        }
    }
    // With no kept ids the store is not asked at all.
    const std::vector<CSessionInfo> stored = keptIds.isEmpty() ? std::vector<CSessionInfo>()
                                                                : m_store->GetSessInfoList(keptIds);
    QVector<QString> refetch;
    // None of the kept sessions has a stored record, so there is nothing to merge with and each
    // needs its full record from the server.
    if (stored.empty()) {
        refetch = QVector<QString>(keptIds.begin(), keptIds.end());
    } else {
        session_data::MergeSnippetList(snippets, stored, sessions, refetch);
    }

    if (!refetch.isEmpty()) {
        QVector<CSessionInfo> full;
        // This request hands back no error code, so the caller gets -1.
        if (!m_service->GetSessInfoList(refetch, full)) {
            ZLOG_ERROR << " " << " get full session list from net failed " << "errorCode:" << -1;
            errorCode = -1;
            return false;
        }
        sessions += full;
    }
    if (!sessions.isEmpty()) {
        // Must run before the store update below. It finds the unread notices by comparing the
        // server's maxMsgId with the stored one; once the new records are saved the two would be
        // equal and the notices would never be asked for.
        _getUnreadBroadAndSysMsgInfoListFromNet(sessions);
        m_store->UpdateSessionInfoList(std::vector<CSessionInfo>(sessions.begin(), sessions.end()));
    }
    return true;
}

// Handles a store whose messages are numbered beyond the server's highest id. It looks for a
// message both sides agree on, the anchor, and has the store renumber the messages after it. When
// no anchor is found or a needed request fails, the store is left unchanged.
void CSessionDataMgr::_repairNumbering(const CSessionInfo& snippet)
{
    const QString& sessionId = snippet.sessionId;
    std::vector<CMsgInfo> newest;
    m_store->GetLastMsgInfoList({sessionId}, newest);
    // With a server maximum of 100, a newest stored id of 100 ends the check here, while 100.5 or
    // 105 goes on. The cheap store read thus spares most sessions a request.
    if (newest.empty() || newest.front().msgId <= static_cast<double>(snippet.maxMsgId)) {
        return;
    }
    const double top = static_cast<double>(snippet.maxMsgId);
    // Straight to the service: this may already run on the global pool, which the pooled fetch
    // would wait for.
    auto fetchNet = [this, &sessionId](double from, double to, std::vector<CMsgInfo>& msgs) {
        ErrInfo error;
        return m_service->GetSessMsgList(SessMsgReq{sessionId, from, to, 0, 0.0}, msgs, error);
    };
    // A range with equal ends asks for just the message at the server's highest id.
    std::vector<CMsgInfo> atTop;
    if (!fetchNet(top, top, atTop)) {
        ZLOG_ERROR << "GetSessHistoryMsgInfoListFromNet failed!" << " msgId:" << snippet.maxMsgId;
    } else if (!atTop.empty()) {
        CMsgInfo local;
        // The same send time under the same id means both sides still number alike up to the
        // server's top, so nothing is changed. When the request failed or the store lacks that id,
        // the anchor search below decides instead.
        if (m_store->GetHistoryMsgInfo(sessionId, top, local) && local.sendTime == atTop.front().sendTime) {
            return;
        }
    }
    auto readStored = [this, &sessionId](double after, std::vector<CMsgInfo>& msgs) {
        m_store->GetIntIdLaterMsgInfoList(sessionId, after, msgs, session_data::kRenumberWindow);
    };
    double anchor = 0.0;
    if (!session_data::FindRenumberAnchor(snippet.maxMsgId, fetchNet, readStored, anchor)) {
        return;
    }
    // FindRenumberAnchor gives back only the id, so the anchor is fetched once more for its send
    // time, which the renumbering call needs.
    std::vector<CMsgInfo> anchorMsg;
    if (!fetchNet(anchor, anchor, anchorMsg)) {
        ZLOG_ERROR << "GetSessHistoryMsgInfoListFromNet failed!" << " msgId:" << anchor;
        return;
    }
    if (anchorMsg.empty()) {
        ZLOG_ERROR << "msgFromNetListGetTime is empty!" << " msgId:" << anchor;
        return;
    }
    std::vector<CMsgInfo> later;
    m_store->GetLaterMsgInfoList(sessionId, anchor, later);
    // Puts the ids in message order before they are handed over for renumbering.
    std::sort(later.begin(), later.end(), ClientUtils::MsgLessThan);
    std::vector<double> ids;
    for (const CMsgInfo& msg : later) {
        ids.push_back(msg.msgId);
    }
    if (!ids.empty()) {
        m_store->ChangeMsgIdToFloat(sessionId, ids, anchorMsg.front().sendTime);
    }
}

// For types 2 and 3, which MergeSnippetList gives to broadcast and system sessions, fetches the
// messages between the stored maxMsgId and the server's. The first failure ends the pass, so
// sessions later in the list are not looked at.
bool CSessionDataMgr::_getUnreadBroadAndSysMsgInfoListFromNet(const QVector<CSessionInfo>& sessions)
{
    for (const CSessionInfo& session : sessions) {
        if (session.type != 2 && session.type != 3) {
            continue;
        }
        CSessionInfo stored;
        if (!m_store->GetSessionInfo(session.sessionId, stored)) {
            ZLOG_ERROR << "can not find local session:" << session.sessionId;
            // Cleared again because the failed read may have left something in it; the range then
            // starts after the maxMsgId of a default record.
            stored = CSessionInfo();
        }
        if (session.maxMsgId <= stored.maxMsgId) {
            continue;
        }
        // With 40 stored and 43 on the server, ids 41 to 43 are requested, both ends included.
        const qint64 from = stored.maxMsgId + 1;
        const qint64 to = session.maxMsgId;
        if (to - from > session_data::kMaxNetRange) {
            ZLOG_ERROR << " failed, get msg range more than 10000, sessId:" << session.sessionId;
            return false;
        }
        std::vector<CMsgInfo> msgs;
        ErrInfo error;
        const SessMsgReq req{session.sessionId, static_cast<double>(from), static_cast<double>(to), 0, 0.0};
        if (!m_service->GetSessMsgList(req, msgs, error)) {
            ZLOG_ERROR << " GetSessMsgList failed" << "errorCode:" << error.code;
            return false;
        }
        // Comes before the save, so that whatever it sets on the messages is stored with them.
        _getSpecialMsgReadStateList(session.sessionId, msgs);
        m_store->SaveHistoryMsgInfoList(msgs, true);
    }
    return true;
}

// Reads the store alone and appends to what the caller passed in. The result is true for an empty
// store too, so an empty list does not mean failure.
bool CSessionDataMgr::GetRecentSessInfoList(QVector<CSessionInfo>& sessions, int count)
{
    Q_UNUSED(count)
    for (const CSessionInfo& session : m_store->GetRecentSessInfoList()) {
        sessions.push_back(session);
    }
    return true;
}

// Answers from the store first and asks the server, in one request, only for the sessions the
// store could not resolve. If that request fails, msgs still holds what the store gave.
bool CSessionDataMgr::GetRecentSessHistoryLastestMsgInfo(const std::vector<SessMsgReq>& reqs,
                                                         std::vector<CMsgInfo>& msgs,
                                                         std::vector<QString>& absentIds, int& errorCode)
{
    std::vector<SessMsgReq> unresolved;
    // A failed store read counts as nothing resolved, so all requests go on to the filter below.
    if (!m_store->GetSessLastestMsgInfoList(reqs, msgs, unresolved)) {
        unresolved = reqs;
    }
    std::vector<QString> ids;
    for (const SessMsgReq& req : unresolved) {
        // These requests are answered from the store or not at all. A session skipped here is
        // added neither to msgs nor to absentIds, and the call can still return true.
        if ((req.from == 0.0 && req.to == 0.0) || req.kind == 5) {
            continue;
        }
        ids.push_back(req.sessionId);
    }
    if (ids.empty()) {
        return true;
    }
    ErrInfo error;
    std::vector<CMsgInfo> fetched;
    if (!m_service->GetSessLastestMsg(ids, fetched, absentIds, error)) {
        errorCode = error.code;
        ZLOG_ERROR << " get multi session latest message from net failed" << " errorCode:" << error.code;
        return false;
    }
    msgs.insert(msgs.end(), fetched.begin(), fetched.end());
    return true;
}

// The store-only variant: what stays open is handed back in unresolved, with no request to the
// server.
bool CSessionDataMgr::GetRecentSessHistoryLastestMsgInfoFromLocal(const std::vector<SessLatestMsgReq>& reqs,
                                                                  std::vector<CMsgInfo>& msgs,
                                                                  std::vector<SessLatestMsgReq>& unresolved)
{
    return m_store->GetRecentSessLastestMsgInfoList(reqs, msgs, unresolved);
}
