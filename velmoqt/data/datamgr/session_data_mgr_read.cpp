// Read positions (stored at once, sent to the server in batches every 2 seconds), read receipts
// and the read state of special messages.

#include "session_data_mgr.h"

#include "data/net/session_service.h"
#include "data/store/session_store_proxy.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

// Moves read progress between the local store and the server. A new read position goes into the
// store at once and into m_pendingReads, which FlushReadPositions empties and sends; a failed send
// returns to the same queue. Receipts and special message states that the user confirms take the
// opposite order, server first and store second, so a refused call leaves the local state
// unconfirmed.
bool CSessionDataMgr::UpdateSessMaxMsgId(const QString& sessionId, qint64 msgId, qint64 time)
{
    return m_store->UpdateSessMaxMsgId(sessionId, msgId, time);
}

// The session must be in the store; otherwise the result is false and nothing is queued.
bool CSessionDataMgr::UpdateLastReadMsgId(const QString& sessionId, qint64 msgId, qint64 time)
{
    CSessionInfo stored;
    if (!m_store->GetSessionInfo(sessionId, stored)) {
        return false;
    }
    // Positions only move forward: with 120 stored, 118 and 120 are both ignored, and the result
    // is still true because there is nothing left to do.
    if (stored.lastReadMsgId >= msgId) {
        ZLOG_WARNING << " sessInfo.lastReadMsgId=" << stored.lastReadMsgId << ",lastReadMsgId=" << msgId;
        return true;
    }
    // A failed store write is only logged, and the position is queued all the same so that the
    // server still learns of it.
    if (!m_store->UpdateLastReadMsgId(sessionId, msgId)) {
        ZLOG_ERROR << "UpdateSessLastReadMsgId from fail, sessId:" << sessionId;
    }
    _delayUpdateLastReadMsgId(sessionId, msgId, time);
    return true;
}

void CSessionDataMgr::_delayUpdateLastReadMsgId(const QString& sessionId, qint64 msgId, qint64 time)
{
    qint64 held = 0;
    // When the queue does not take the position, held receives the one it keeps, for the log.
    if (!m_pendingReads.Queue(sessionId, msgId, time, &held)) {
        ZLOG_INFO << " maxMsgId:" << msgId << ", cacheMaxMsgId:" << held;
    }
}

void CSessionDataMgr::FlushReadPositions()
{
    // The server calls run without the lock, so positions queued meanwhile are kept.
    for (const auto& [sessionId, entry] : m_pendingReads.TakeAll()) {
        ErrInfo error;
        if (m_service->UpdateLastReadMsg(sessionId, entry.msgId, entry.time, error)) {
            ZLOG_INFO << " update last read msgId success, sessId:" << sessionId << " msgId:" << entry.msgId;
            continue;
        }
        ZLOG_ERROR << " update last read msgId failed, sessId:" << sessionId << " msgId:" << entry.msgId
                   << " errorCode:" << error.code;
        // A newer position queued meanwhile wins over the failed one.
        _delayUpdateLastReadMsgId(sessionId, entry.msgId, entry.time);
        ZLOG_INFO << " _delayUpdateLastReadMsgId success, sessId:" << sessionId << " msgId:" << entry.msgId;
    }
}

// Confirms receipts on the server, leaving out those the store already shows as confirmed, and
// then records this user as a reader of all the given messages.
bool CSessionDataMgr::SetSessReceiptMsgsHasRead(const QString& sessionId, const std::set<qint64>& msgIds)
{
    QSet<qint64> toSend;
    for (qint64 id : msgIds) {
        QJsonObject row;
        // A message missing from the store is sent too, as its state is unknown. With ids 5, 6, 7
        // and only 5 confirmed, 6 and 7 are sent.
        if (!m_store->GetSessHistoryMsgInfoByMsgId(sessionId, id, row) ||
            !session_data::IsReceiptConfirmed(row.value(QLatin1String("receipt")).toString())) {
            toSend.insert(id);
        }
    }
    // If nothing is left to send, the server is not called. On failure the store stays unchanged,
    // so the next call sends the same ids again.
    if (!toSend.isEmpty() && !m_service->SetSessReceiptMsgsHasRead(sessionId, toSend)) {
        return false;
    }
    std::vector<MsgReceiptState> states;
    for (qint64 id : msgIds) {
        states.push_back(MsgReceiptState{sessionId, static_cast<double>(id), {m_gid}});
    }
    // Only logged, because the server already has the confirmation.
    if (!m_store->UpdateMsgReceipt(states)) {
        ZLOG_ERROR << "Update local ReceiptHasRead failed!";
    }
    return true;
}

bool CSessionDataMgr::UpdateMsgReceiptToLocal(const QVector<MsgReceiptState>& states)
{
    if (!m_store->UpdateMsgReceipt(std::vector<MsgReceiptState>(states.begin(), states.end()))) {
        ZLOG_ERROR << "Update local ReceiptHasRead failed!";
        return false;
    }
    return true;
}

bool CSessionDataMgr::GetReceiptStatus(const QString& sessionId, qint64 msgId, std::vector<qint64>& readers)
{
    return m_service->GetReceiptStatus(sessionId, msgId, readers);
}

// The version is passed by reference to the service, and the new states are appended, so entries
// already in states remain.
bool CSessionDataMgr::GetNewReceiptList(qint64& version, QVector<MsgReceiptState>& states)
{
    std::vector<MsgReceiptState> list;
    if (!m_service->GetNewReceiptList(version, list)) {
        return false;
    }
    for (MsgReceiptState& state : list) {
        states.push_back(std::move(state));
    }
    return true;
}

bool CSessionDataMgr::GetSpecialMsgStateList(const QString& sessionId, std::vector<CMsgInfo>& msgs)
{
    return m_store->GetSpecialMsgStateList(sessionId, msgs);
}

// Sets the state to 1 on the server for all the ids in one call and then in the store one by one.
// The store results do not affect the return value.
bool CSessionDataMgr::UpdateSpecialMsgState(const QString& sessionId, const std::vector<qint64>& msgIds,
                                            ErrInfo& error)
{
    if (!m_service->SetSessMsgState(sessionId, msgIds, 1, error)) {
        return false;
    }
    for (qint64 id : msgIds) {
        m_store->UpdateSpecialMsgState(sessionId, id, 1);
    }
    return true;
}
