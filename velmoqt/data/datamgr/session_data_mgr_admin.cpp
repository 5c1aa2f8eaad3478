// Session records from the store or the server, and the administrative changes of sessions:
// server first, then the store.

#include "session_data_mgr.h"

#include "client_utils/session_id.h"
#include "data/net/session_service.h"
#include "data/store/session_store_proxy.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"

#include <QSet>

namespace {

// Reads session records store-first or server-first and carries out the administrative changes of
// sessions. Lookups append what the store holds and ask the service just for the ids left over;
// changes go to the service first and reach the store only after it accepted them, so a refused
// change leaves the stored record as it was. Writes of session records pass through
// _saveSessionInfo, which turns away a record without an id. The variants for a sub-thread post
// their service calls to "process_msg_thread" and wait, so they must not start on that queue.
const char kFileAssistant[] = "sysFileAssistant";

// The ids of the list that have no record among the sessions.
QVector<QString> MissingIds(const QStringList& ids, const std::vector<CSessionInfo>& found)
{
    // A set makes the lookup cheap, and the check against the output list keeps a repeated id from
    // being requested twice: ids a, b, b with only a found give just b.
    QSet<QString> have;
    for (const CSessionInfo& session : found) {
        have.insert(session.sessionId);
    }
    QVector<QString> missing;
    for (const QString& id : ids) {
        if (!have.contains(id) && !missing.contains(id)) {
            missing.push_back(id);
        }
    }
    return missing;
}

} // namespace

// Appends to sessions without clearing it, so callers can collect several lookups in one vector.
QVector<QString> CSessionDataMgr::_readStoredSessions(const QStringList& sessionIds, QVector<CSessionInfo>& sessions)
{
    const std::vector<CSessionInfo> stored = m_store->GetSessInfoList(sessionIds);
    for (const CSessionInfo& session : stored) {
        sessions.push_back(session);
    }
    // With as many records as ids nothing can be left over, and the comparison is skipped. A list
    // with repeats may miss this shortcut: ids a, a, b with two records go through MissingIds,
    // which then returns nothing.
    if (stored.size() >= static_cast<size_t>(sessionIds.size())) {
        return {};
    }
    return MissingIds(sessionIds, stored);
}

bool CSessionDataMgr::GetSessionInfoFromLocal(const QString& sessionId, CSessionInfo& session)
{
    return m_store->GetSessionInfo(sessionId, session);
}

// The stored record wins even if the server has a newer one; GetSessionInfoFromNet is the way to
// force a refresh. The service is asked only on a store miss, and the result of saving its answer
// is ignored, since the caller already has the record.
bool CSessionDataMgr::GetSessionInfo(const QString& sessionId, CSessionInfo& session)
{
    if (m_store->GetSessionInfo(sessionId, session)) {
        return true;
    }
    ErrInfo error;
    if (!m_service->GetSessInfo(sessionId, session, error)) {
        return false;
    }
    _saveSessionInfo(session);
    return true;
}

// The return value covers both the fetch and the save, so false with a filled session means the
// record arrived but was not stored. memberChange is written only when members are new or differ;
// the caller must set it beforehand.
bool CSessionDataMgr::GetSessionInfoFromNet(const QString& sessionId, CSessionInfo& session, int& memberChange,
                                            ErrInfo& error, CSessionInfo* merged)
{
    if (!m_service->GetSessInfo(sessionId, session, error)) {
        ZLOG_ERROR << "GetSessInfo from net failed, session Id:" << sessionId;
        return false;
    }
    CSessionInfo stored;
    if (!m_store->GetSessionInfo(sessionId, stored)) {
        // A session new to this device (a group someone made with the user): kept as the server
        // has it, its members new.
        ZLOG_INFO << "a new session from the server, session Id:" << sessionId;
        memberChange = 2;
        if (merged != nullptr) {
            *merged = session;
        }
        return _saveSessionInfo(session);
    }
    // Compares the server's members with the stored ones while both are still separate; after the
    // save below the old members are no longer in the store to compare with.
    if (session_data::MembersDiffer(session, stored)) {
        memberChange = 2;
    }
    // The merge goes into a record of its own, because session has to keep the plain server values
    // for the caller.
    const CSessionInfo record = session_data::MergeFetchedSession(session, stored);
    if (merged != nullptr) {
        *merged = record;
    }
    return _saveSessionInfo(record);
}

// Answers with the stored records first and the fetched ones after them, so the result does not
// follow the order of sessionIds. True does not mean complete: after a failed fetch the missing
// ids are only logged, and a caller that needs them all must compare ids.
bool CSessionDataMgr::GetSessionInfoList(const QStringList& sessionIds, QVector<CSessionInfo>& sessions)
{
    const QVector<QString> missing = _readStoredSessions(sessionIds, sessions);
    if (missing.isEmpty()) {
        return true;
    }
    QVector<CSessionInfo> fetched;
    if (!m_service->GetSessInfoList(missing, fetched)) {
        QString list;
        for (const QString& id : missing) {
            list += id + QLatin1Char(';');
        }
        ZLOG_ERROR << " " << "get session info list from net failed, sessIdList:" << list;
        return true;
    }
    for (const CSessionInfo& session : fetched) {
        SaveSessionList(session);
        sessions.push_back(session);
    }
    return true;
}

// Works in three steps: the store, one fetch of all missing ids on the message queue, then a
// creation for each id still without a record. The return value is true in each case, so gaps show
// only in sessions.
bool CSessionDataMgr::GetSessionInfoListOnSubThread(const QStringList& sessionIds, QVector<CSessionInfo>& sessions)
{
    const QVector<QString> missing = _readStoredSessions(sessionIds, sessions);
    if (missing.isEmpty()) {
        return true;
    }
    QVector<CSessionInfo> fetched;
    // The closure may hold references to locals because _runOnQueue returns only after it has run.
    const bool ok = _runOnQueue(kMsgQueue, [this, &missing, &fetched] {
        if (!m_service->GetSessInfoList(missing, fetched)) {
            ZLOG_ERROR << "CSessionService::GetSessInfoList() failed";
            return false;
        }
        return true;
    });
    // Stays empty when the fetch failed, so the loop below then tries every missing id, not just
    // those the server left out.
    QSet<QString> have;
    if (ok) {
        // The fetched records are kept: groups would otherwise be missing from the answer.
        for (const CSessionInfo& session : fetched) {
            SaveSessionList(session);
            sessions.push_back(session);
            have.insert(session.sessionId);
        }
    }
    // This loop stays on the caller's thread because the creation helpers post to the same queue
    // and wait; inside the closure above they would wait for themselves. An id that is neither a
    // file assistant nor a single session, such as a group's, cannot be created from its id and is
    // left out.
    for (const QString& id : missing) {
        if (have.contains(id)) {
            continue;
        }
        CSessionInfo session;
        if (id.contains(QLatin1String(kFileAssistant))) {
            int code = 0;
            // The app id is the part before the first hyphen: "sysFileAssistant-10001" gives
            // "sysFileAssistant".
            if (_createAppSessionOnSubThread(id.section(QLatin1Char('-'), 0, 0), session, code)) {
                sessions.push_back(session);
            } else {
                ZLOG_ERROR << "create app session from net failed errCode:" << code;
            }
        } else if (session_data::IsSingleSessionId(id)) {
            if (_createSingleSessionOnSubThread(ClientUtils::GetPeerGidFromSessId(id, m_gid), session)) {
                sessions.push_back(session);
            } else {
                ZLOG_ERROR << "create single session from net failed";
            }
        }
    }
    return true;
}

// Looks in the store again before asking the server, so an app session that is already recorded is
// not created a second time. errorCode is written only when the service was asked.
bool CSessionDataMgr::_createAppSessionOnSubThread(const QString& appId, CSessionInfo& session, int& errorCode)
{
    if (m_store->GetSessionInfo(ClientUtils::MakeKeyWithId(appId, m_gid), session)) {
        return true;
    }
    ErrInfo error;
    const bool ok = _runOnQueue(kMsgQueue, [this, &appId, &session, &error] {
        return m_service->CreateAppSession(appId, session, error);
    });
    errorCode = error.code;
    if (ok) {
        // Runs on the caller's thread once the queue has delivered the answer, and only for a
        // creation that succeeded.
        _saveSessionInfo(session);
    }
    return ok;
}

// The session id follows from the two gids, so the store can be asked before the server. The
// service's error stays inside the closure; the caller learns only success or failure.
bool CSessionDataMgr::_createSingleSessionOnSubThread(qint64 peerGid, CSessionInfo& session)
{
    if (m_store->GetSessionInfo(ClientUtils::MakeSingleSessId(m_gid, peerGid), session)) {
        return true;
    }
    return _runOnQueue(kMsgQueue, [this, peerGid, &session] {
        ErrInfo error;
        return m_service->CreateSingleSession(peerGid, session, error);
    });
}

bool CSessionDataMgr::SaveSessionList(const CSessionInfo& session)
{
    return _saveSessionInfo(session);
}

// Stores one record. The refusal of an empty id also reaches GetSessionInfoFromNet, which returns
// this result to its caller.
bool CSessionDataMgr::_saveSessionInfo(const CSessionInfo& session)
{
    if (session.sessionId.isEmpty()) {
        // An empty record would be stored under no id and shadow nothing useful.
        return false;
    }
    return m_store->SaveSessionList({session}, false);
}

bool CSessionDataMgr::CreateSingleSession(qint64 peerGid, CSessionInfo& session)
{
    if (m_store->GetSessionInfo(ClientUtils::MakeSingleSessId(m_gid, peerGid), session)) {
        return true;
    }
    ErrInfo error;
    return m_service->CreateSingleSession(peerGid, session, error);
}

bool CSessionDataMgr::CreateAppSession(const QString& appId, CSessionInfo& session)
{
    if (m_store->GetSessionInfo(ClientUtils::MakeKeyWithId(appId, m_gid), session)) {
        return true;
    }
    ErrInfo error;
    if (!m_service->CreateAppSession(appId, session, error)) {
        return false;
    }
    _saveSessionInfo(session);
    return true;
}

// There is no store lookup first, as the new session has no id until the server answers. errorCode
// is written only on failure, so the caller should start it at 0.
bool CSessionDataMgr::CreateMultipleSess(const QString& title, bool isGroup, const std::vector<qint64>& members,
                                         CSessionInfo& session, int& errorCode)
{
    ErrInfo error;
    if (!m_service->CreateMultipleSession(title, isGroup, members, session, error)) {
        errorCode = error.code;
        ZLOG_ERROR << " " << "create multiple session from net failed" << " errCode:" << error.code;
        return false;
    }
    // The session exists on the server by now, so a failed local save does not turn the creation
    // into a failure.
    _saveSessionInfo(session);
    return true;
}

bool CSessionDataMgr::CreateRcaSession(const QString& title, const std::vector<qint64>& members,
                                       CSessionInfo& session, int& errorCode)
{
    ErrInfo error;
    if (!m_service->CreateRcaSession(title, members, session, error)) {
        errorCode = error.code;
        ZLOG_ERROR << " " << "open rca session from net failed, errCode:" << error.code;
        return false;
    }
    _saveSessionInfo(session);
    return true;
}

// The object handed to the service is also the one stored, as it stands after the call, so it must
// be a full record and not just the changed fields.
bool CSessionDataMgr::UpdateSessInfo(CSessionInfo& session, bool isRca, int& errorCode)
{
    ErrInfo error;
    if (!m_service->UpdateSessInfo(session, isRca, error)) {
        errorCode = error.code;
        ZLOG_ERROR << " " << "update session info to server failed" << "errCode:" << error.code;
        return false;
    }
    _saveSessionInfo(session);
    return true;
}

// What gets stored is the session object after the service call, not a local edit of the member
// list from added and removed.
bool CSessionDataMgr::UpdateSessMember(const QString& sessionId, const std::vector<qint64>& added,
                                       const std::vector<qint64>& removed, CSessionInfo& session, bool isRca,
                                       int& errorCode)
{
    ErrInfo error;
    if (!m_service->UpdateSessMember(sessionId, added, removed, session, isRca, error)) {
        errorCode = error.code;
        ZLOG_ERROR << "update session member to server failed" << "errCode:" << error.code;
        return false;
    }
    _saveSessionInfo(session);
    return true;
}

// Changes the server only. The stored record keeps its former state until something saves a newer
// one, for example GetSessionInfoFromNet.
bool CSessionDataMgr::UpdateSessAdmin(const QString& sessionId, bool isRca, qint64 initiator,
                                      const std::vector<qint64>& added, const std::vector<qint64>& removed,
                                      ErrInfo& error)
{
    return m_service->UpdateSessAdmin(sessionId, isRca, initiator, added, removed, error);
}

bool CSessionDataMgr::UpdateSessRight(const QString& sessionId, int32_t right, bool isRca, ErrInfo& error)
{
    if (!m_service->UpdateSessRight(sessionId, right, isRca, error)) {
        ZLOG_ERROR << "send msg to server failed,error code:" << error.code << "error msg:" << error.message;
        return false;
    }
    return true;
}

// Leaves the stored session in place; RemoveSessionFromLocal is the call that takes it out of the
// store.
bool CSessionDataMgr::DestoryMultipleSess(const QString& sessionId, bool isRca, ErrInfo& error)
{
    return m_service->DestroySession(sessionId, isRca, error);
}

// The local record goes only after the server accepted the exit; a refused exit keeps the session
// visible with the error for the caller.
bool CSessionDataMgr::ExitMultiSess(const QString& sessionId, bool isRca, ErrInfo& error)
{
    if (!m_service->ExitSession(sessionId, isRca, error)) {
        return false;
    }
    m_store->RemoveSessionList({sessionId});
    return true;
}

bool CSessionDataMgr::RemoveSessionFromLocal(const QString& sessionId)
{
    return m_store->RemoveSessionList({sessionId});
}

bool CSessionDataMgr::RemoveSessionList(const QVector<CSessionInfo>& sessions, ErrInfo& error)
{
    return _removeSessions(sessions, false, error);
}

bool CSessionDataMgr::ReStoreSessionList(const QVector<CSessionInfo>& sessions, ErrInfo& error)
{
    return _removeSessions(sessions, true, error);
}

// Shared by removal and restore, which differ only in the message id sent with each session.
bool CSessionDataMgr::_removeSessions(const QVector<CSessionInfo>& sessions, bool restore, ErrInfo& error)
{
    std::vector<std::pair<qint64, QString>> items;
    std::vector<QString> ids;
    for (const CSessionInfo& session : sessions) {
        // For a session whose maxMsgId is 50, removal sends 50 and restore sends 49.
        items.emplace_back(restore ? session.maxMsgId - 1 : session.maxMsgId, session.sessionId);
        ids.push_back(session.sessionId);
    }
    // One request covers the whole list, so a failure returns before any stored session or read
    // position is touched.
    if (!m_service->RemoveSessionList(items, error)) {
        ZLOG_ERROR << " remove session from net failed" << " errorCode:" << error.code
                   << " errorMessage:" << error.message;
        return false;
    }
    m_store->RemoveSessionList(ids);
    for (const CSessionInfo& session : sessions) {
        // Sessions with unread messages count as read up to their highest id: lastReadMsgId 40
        // with maxMsgId 50 moves to 50, in the store at once and on the server through the queued
        // read positions. A session already at 50 is skipped.
        if (session.lastReadMsgId < session.maxMsgId) {
            m_store->UpdateLastReadMsgId(session.sessionId, session.maxMsgId);
            _delayUpdateLastReadMsgId(session.sessionId, session.maxMsgId, session.activeTime);
        }
    }
    return true;
}
