// The session store's reads, each run on "sess_db_thread" while the caller waits.

#include "data/store/session_store_proxy.h"

// The lambda takes every argument by reference, which holds only because the caller stays blocked
// until the store has run it; an _invoke that returned early would leave these references
// dangling. The out lists are written straight from the store's thread, so no other thread may
// touch them during the call. Messages are appended newest first, missing ids in ascending order.
bool CSessionStoreProxy::GetHistoryMsgInfoListA(const QString& sessionId, double firstId, double lastId,
    std::vector<CMsgInfo>& msgs, std::vector<qint64>& missingIds)
{
    return _invoke([&](CSessionStore& store) {
        return store.GetHistoryMsgInfoListA(sessionId, firstId, lastId, msgs, missingIds);
    });
}

// False covers a failed query as well as an id that is absent or marked deleted. In each of these
// cases msg keeps what it held before.
bool CSessionStoreProxy::GetHistoryMsgInfo(const QString& sessionId, double msgId, CMsgInfo& msg)
{
    return _invoke([&](CSessionStore& store) { return store.GetHistoryMsgInfo(sessionId, msgId, msg); });
}

// The result is true whenever msgs holds something on return, entries from before the call
// included. Pass an empty list to learn whether this id was found.
bool CSessionStoreProxy::GetDownloadFileMsgInfo(const QString& sessionId, qint64 msgId, std::vector<CMsgInfo>& msgs)
{
    return _invoke([&](CSessionStore& store) { return store.GetDownloadFileMsgInfo(sessionId, msgId, msgs); });
}

// The rows come oldest first, without an upper limit, and rows marked deleted are among them, so
// the caller has to look at isDelete.
bool CSessionStoreProxy::GetLaterMsgInfoList(const QString& sessionId, double msgId, std::vector<CMsgInfo>& msgs)
{
    return _invoke([&](CSessionStore& store) { return store.GetLaterMsgInfoList(sessionId, msgId, msgs); });
}

// Both ends are excluded: msgId 100 with count 10 covers the ids 101 to 109, newest first. Ids
// with a fraction are left out.
bool CSessionStoreProxy::GetIntIdLaterMsgInfoList(
    const QString& sessionId, double msgId, std::vector<CMsgInfo>& msgs, int32_t count)
{
    return _invoke([&](CSessionStore& store) { return store.GetIntIdLaterMsgInfoList(sessionId, msgId, msgs, count); });
}

// Sessions without a readable message are skipped and the result is still true. msgs can thus be
// shorter than sessionIds; match the two by each message's sessionId, not by position.
bool CSessionStoreProxy::GetLastMsgInfoList(const QStringList& sessionIds, std::vector<CMsgInfo>& msgs)
{
    return _invoke([&](CSessionStore& store) { return store.GetLastMsgInfoList(sessionIds, msgs); });
}

// object is assigned only when the result is true. A stored content that does not parse as JSON
// gives false, just like a missing row.
bool CSessionStoreProxy::GetSessHistoryMsgInfoByMsgId(const QString& sessionId, qint64 msgId, QJsonObject& object)
{
    return _invoke([&](CSessionStore& store) { return store.GetSessHistoryMsgInfoByMsgId(sessionId, msgId, object); });
}

// False means a failed query or no later picture, and both out values then stay as they were.
bool CSessionStoreProxy::GetNextImage(const QString& sessionId, qint64 msgId, qint64& nextMsgId, QString& filePath)
{
    return _invoke([&](CSessionStore& store) { return store.GetNextImage(sessionId, msgId, nextMsgId, filePath); });
}

// Mirrors GetNextImage in the other direction, with the same meaning of false.
bool CSessionStoreProxy::GetPreImage(const QString& sessionId, qint64 msgId, qint64& preMsgId, QString& filePath)
{
    return _invoke([&](CSessionStore& store) { return store.GetPreImage(sessionId, msgId, preMsgId, filePath); });
}

// The result is true whatever was found, so the outcome has to be read from the lists: each
// request ends either as one message in msgs or as itself in unresolved.
bool CSessionStoreProxy::GetRecentSessLastestMsgInfoList(
    const std::vector<SessLatestMsgReq>& reqs, std::vector<CMsgInfo>& msgs, std::vector<SessLatestMsgReq>& unresolved)
{
    return _invoke([&](CSessionStore& store) { return store.GetRecentSessLastestMsgInfoList(reqs, msgs, unresolved); });
}

// Same contract as GetRecentSessLastestMsgInfoList, for the other request type.
bool CSessionStoreProxy::GetSessLastestMsgInfoList(
    const std::vector<SessMsgReq>& reqs, std::vector<CMsgInfo>& msgs, std::vector<SessMsgReq>& unresolved)
{
    return _invoke([&](CSessionStore& store) { return store.GetSessLastestMsgInfoList(reqs, msgs, unresolved); });
}

bool CSessionStoreProxy::GetGlobalSearchListByKeyWord(const QString& keyword, QJsonObject& result)
{
    return _invoke([&](CSessionStore& store) { return store.GetGlobalSearchListByKeyWord(keyword, result); });
}

bool CSessionStoreProxy::GetAllSessionTitles(SearchShowSessionInfoList& titles)
{
    return _invoke([&](CSessionStore& store) { return store.GetAllSessionTitles(titles); });
}

bool CSessionStoreProxy::GetHistoryMsgInfoListByKeyWord(
    const QString& sessionId, const QStringList& keywords, std::vector<CMsgInfo>& msgs)
{
    return _invoke(
        [&](CSessionStore& store) { return store.GetHistoryMsgInfoListByKeyWord(sessionId, keywords, msgs); });
}

bool CSessionStoreProxy::GetHistoryMsgInfoListBySender(
    const QString& sessionId, qint64 sender, std::vector<CMsgInfo>& msgs)
{
    return _invoke([&](CSessionStore& store) { return store.GetHistoryMsgInfoListBySender(sessionId, sender, msgs); });
}

bool CSessionStoreProxy::GetHistoryMsgInfoListBySenderAndKeyWord(
    const QString& sessionId, qint64 sender, const QStringList& keywords, std::vector<CMsgInfo>& msgs)
{
    return _invoke([&](CSessionStore& store) {
        return store.GetHistoryMsgInfoListBySenderAndKeyWord(sessionId, sender, keywords, msgs);
    });
}

// _invoke passes on whatever the lambda returns, here the list itself instead of a bool. There is
// no separate failure flag for the caller to test.
std::vector<CSessionInfo> CSessionStoreProxy::GetRecentSessInfoList()
{
    return _invoke([&](CSessionStore& store) { return store.GetRecentSessInfoList(); });
}

std::vector<CSessionInfo> CSessionStoreProxy::GetSessInfoList(const QStringList& sessionIds)
{
    return _invoke([&](CSessionStore& store) { return store.GetSessInfoList(sessionIds); });
}

bool CSessionStoreProxy::GetSessionInfo(const QString& sessionId, CSessionInfo& info)
{
    return _invoke([&](CSessionStore& store) { return store.GetSessionInfo(sessionId, info); });
}

// Text and version are filled by one task on the store's thread, so they need no second call that
// other work could come before.
bool CSessionStoreProxy::GetStickSession(const QString& key, QString& text, qint64& version)
{
    return _invoke([&](CSessionStore& store) { return store.GetStickSession(key, text, version); });
}

bool CSessionStoreProxy::GetRemoveStickJson(
    const QString& key, const QString& sessionId, QString& json, qint64& version)
{
    return _invoke([&](CSessionStore& store) { return store.GetRemoveStickJson(key, sessionId, json, version); });
}

bool CSessionStoreProxy::GetSessIsMute(const QString& key, QString& text, qint64& version)
{
    return _invoke([&](CSessionStore& store) { return store.GetSessIsMute(key, text, version); });
}

bool CSessionStoreProxy::GetSensitiveWordsInfo(SentiveWordsInfo& info)
{
    return _invoke([&](CSessionStore& store) { return store.GetSensitiveWordsInfo(info); });
}

std::map<QString, std::vector<CMsgInfo>> CSessionStoreProxy::GetSessDraftList()
{
    return _invoke([&](CSessionStore& store) { return store.GetSessDraftList(); });
}

// The two parent ids are neighbours of the same type, so swapping them would compile without a
// warning. Keep the low one first, here and in the forwarded call.
bool CSessionStoreProxy::GetUnsendMsgInfoList(
    const QString& sessionId, qint64 lowParentId, qint64 highParentId, std::vector<CMsgInfo>& msgs)
{
    return _invoke(
        [&](CSessionStore& store) { return store.GetUnsendMsgInfoList(sessionId, lowParentId, highParentId, msgs); });
}

bool CSessionStoreProxy::GetSendingUnsendMsgs(std::vector<CMsgInfo>& msgs)
{
    return _invoke([&](CSessionStore& store) { return store.GetSendingUnsendMsgs(msgs); });
}

bool CSessionStoreProxy::GetSMSMsgInfoList(qint64 sender, std::vector<CMsgInfo>& msgs)
{
    return _invoke([&](CSessionStore& store) { return store.GetSMSMsgInfoList(sender, msgs); });
}

bool CSessionStoreProxy::GetSpecialMsgStateList(const QString& sessionId, std::vector<CMsgInfo>& msgs)
{
    return _invoke([&](CSessionStore& store) { return store.GetSpecialMsgStateList(sessionId, msgs); });
}
