/*
 * Turns calls from other threads into calls on one CSessionStore that is built, used and released
 * through a single queue. The constructor creates the store there and keeps a shared reference.
 * Apart from IsOpen, the forwarding methods hand a member pointer and their arguments to _run,
 * which wraps them in a callable for _invoke. _invoke calls the store directly or queues the
 * callable and blocks, so the store's result comes straight back to the caller. The destructor
 * drops the reference through the same queue.
 */
#include "data/store/session_store_proxy.h"

#include "platform/thread_pool.h"

#include <thread>
#include <utility>

// The constructor looks up the pool under this name, so the string must be initialised before the
// first proxy is built; a proxy that is a global in another source file could come too early.
const QString CSessionStoreProxy::kQueueName = QStringLiteral("sess_db_thread");

// Takes the method's parameter types and the given arguments as separate packs, so an argument
// only has to convert to its parameter. Arguments are captured by reference and forwarded once: a
// moved vector ends up in the store's by-value parameter without a copy, and an lvalue reaches a
// reference parameter as the caller's own object.
template <class Result, class... Params, class... Args>
Result CSessionStoreProxy::_run(Result (CSessionStore::*method)(Params...), Args&&... args)
{
    return _invoke([method, &args...](CSessionStore& store) -> Result {
        return (store.*method)(std::forward<Args>(args)...);
    });
}

// get() hands back the store once it has been built on the pool's thread, so m_store is set before
// any other method can run.
CSessionStoreProxy::CSessionStoreProxy(const QString& folder, const QString& password)
    : m_pool(GetNamedThreadPool(kQueueName))
{
    m_store = m_pool->enqueue([folder, password] { return std::make_shared<CSessionStore>(folder, password); }).get();
}

// The queued task takes m_store by move, which leaves the member empty, and is mutable so that it
// can reset its captured reference. wait() holds the destructor until that has run.
CSessionStoreProxy::~CSessionStoreProxy()
{
    // Waiting for the queue here would block the very thread that has to serve it. Returning lets
    // the member's own destruction drop the reference, already on the right thread.
    if (std::this_thread::get_id() == m_store->ThreadId()) {
        return;
    }
    // Calls still queued hold their own reference; the last one to finish closes the store, on
    // the store's thread either way.
    m_pool->enqueue([store = std::move(m_store)]() mutable { store.reset(); }).wait();
}

// _run accepts pointers to non-const methods only; a lambda given to _invoke, as here, fits const
// ones as well.
bool CSessionStoreProxy::IsOpen()
{
    return _invoke([](CSessionStore& store) { return store.IsOpen(); });
}

// sessions is not copied for the queue: the store reads the caller's own vector, possibly on
// another thread, so nobody else may change it until the call returns. The same holds for the
// other reference arguments below.
bool CSessionStoreProxy::SaveSessionList(const std::vector<CSessionInfo>& sessions, bool deleteAll)
{
    return _run(&CSessionStore::SaveSessionList, sessions, deleteAll);
}

bool CSessionStoreProxy::UpdateSessionInfoList(const std::vector<CSessionInfo>& sessions)
{
    return _run(&CSessionStore::UpdateSessionInfoList, sessions);
}

bool CSessionStoreProxy::RemoveSessionList(const std::vector<QString>& sessionIds)
{
    return _run(&CSessionStore::RemoveSessionList, sessionIds);
}

bool CSessionStoreProxy::UpdateLastReadMsgId(const QString& sessionId, qint64 msgId)
{
    return _run(&CSessionStore::UpdateLastReadMsgId, sessionId, msgId);
}

// The store's ChangeMsgIdToFloat calls the store method of this name directly, with activeTime 0,
// instead of queuing a second call.
bool CSessionStoreProxy::UpdateSessMaxMsgId(const QString& sessionId, qint64 maxMsgId, qint64 activeTime)
{
    return _run(&CSessionStore::UpdateSessMaxMsgId, sessionId, maxMsgId, activeTime);
}

bool CSessionStoreProxy::SaveHistoryMsgInfoList(const std::vector<CMsgInfo>& msgs, bool saveFile)
{
    return _run(&CSessionStore::SaveHistoryMsgInfoList, msgs, saveFile);
}

bool CSessionStoreProxy::UpdateMsgReceipt(const std::vector<MsgReceiptState>& states)
{
    return _run(&CSessionStore::UpdateMsgReceipt, states);
}

bool CSessionStoreProxy::UpdateSpecialMsgState(const QString& sessionId, qint64 msgId, int32_t readState)
{
    return _run(&CSessionStore::UpdateSpecialMsgState, sessionId, msgId, readState);
}

bool CSessionStoreProxy::RevokeSendMsg(const QString& sessionId, qint64 msgId, QString& filePath, const RevokeMsgShowInfo& info)
{
    return _run(&CSessionStore::RevokeSendMsg, sessionId, msgId, filePath, info);
}

// The renumbering and the session updates after it run as one queued call, so no other call on the
// store's thread comes between them.
bool CSessionStoreProxy::ChangeMsgIdToFloat(const QString& sessionId, std::vector<double> msgIds, qint64 latestSendTime)
{
    return _run(&CSessionStore::ChangeMsgIdToFloat, sessionId, std::move(msgIds), latestSendTime);
}

bool CSessionStoreProxy::DeleteMsgList(const QString& sessionId, std::vector<double> msgIds)
{
    return _run(&CSessionStore::DeleteMsgList, sessionId, std::move(msgIds));
}

bool CSessionStoreProxy::InsertUnsendMsgInfo(const CMsgInfo& msg, qint64 parentMsgId)
{
    return _run(&CSessionStore::InsertUnsendMsgInfo, msg, parentMsgId);
}

bool CSessionStoreProxy::RequeueUnsendMsg(const CMsgInfo& msg, qint64 parentMsgId)
{
    return _run(&CSessionStore::RequeueUnsendMsg, msg, parentMsgId);
}

bool CSessionStoreProxy::RemoveUnsendMsg(const QString& reqId)
{
    return _run(&CSessionStore::RemoveUnsendMsg, reqId);
}

bool CSessionStoreProxy::SaveSentMsg(const CMsgInfo& msg, const QString& reqId)
{
    return _run(&CSessionStore::SaveSentMsg, msg, reqId);
}

bool CSessionStoreProxy::SettleUnsendMsg(const QString& reqId, qint64 msgId)
{
    return _run(&CSessionStore::SettleUnsendMsg, reqId, msgId);
}

bool CSessionStoreProxy::UpdateAllUnsendMsgInfoToFail()
{
    return _run(&CSessionStore::UpdateAllUnsendMsgInfoToFail);
}

bool CSessionStoreProxy::UpdateMsgInfoToFail(const CMsgInfo& msg)
{
    return _run(&CSessionStore::UpdateMsgInfoToFail, msg);
}

bool CSessionStoreProxy::UpdateLocalFileInfo(const LocalFileInfo& info)
{
    return _run(&CSessionStore::UpdateLocalFileInfo, info);
}

bool CSessionStoreProxy::UpdateForwardLocalFileInfo(const LocalFileInfo& info, qint64 subMsgId)
{
    return _run(&CSessionStore::UpdateForwardLocalFileInfo, info, subMsgId);
}

// Returning the void result of _run is legal C++ and keeps the form of the other methods. The
// caller still blocks until the store's method is done.
void CSessionStoreProxy::ResetLocalFileState()
{
    return _run(&CSessionStore::ResetLocalFileState);
}

bool CSessionStoreProxy::GetForwardLocalFileInfo(const QString& sessionId, qint64 msgId, qint64 subMsgId, LocalFileInfo& info)
{
    return _run(&CSessionStore::GetForwardLocalFileInfo, sessionId, msgId, subMsgId, info);
}

bool CSessionStoreProxy::GetHistoryMsgInfoFiles(const QString& sessionId, std::vector<CMsgInfo>& files, std::vector<CMsgInfo>& images)
{
    return _run(&CSessionStore::GetHistoryMsgInfoFiles, sessionId, files, images);
}

bool CSessionStoreProxy::SetFileAttachmentInfoList(const FileAttachmentInfo& info)
{
    return _run(&CSessionStore::SetFileAttachmentInfoList, info);
}

bool CSessionStoreProxy::GetFileAttachmentInfoList(const std::vector<QString>& fileIds, std::vector<FileAttachmentInfo>& infos)
{
    return _run(&CSessionStore::GetFileAttachmentInfoList, fileIds, infos);
}

bool CSessionStoreProxy::DelFileAttachmentInfoList(const std::vector<QString>& fileIds)
{
    return _run(&CSessionStore::DelFileAttachmentInfoList, fileIds);
}

bool CSessionStoreProxy::InsertAvatarInfoList(const std::vector<CAvatarInfo>& avatars)
{
    return _run(&CSessionStore::InsertAvatarInfoList, avatars);
}

bool CSessionStoreProxy::GetAvatarInfoList(const std::vector<QString>& keyIds, std::vector<CAvatarInfo>& avatars)
{
    return _run(&CSessionStore::GetAvatarInfoList, keyIds, avatars);
}

bool CSessionStoreProxy::GetSessNoDisturbList(std::vector<QString>& sessionIds)
{
    return _run(&CSessionStore::GetSessNoDisturbList, sessionIds);
}

bool CSessionStoreProxy::IsNoDisturbSession(const QString& sessionId)
{
    return _run(&CSessionStore::IsNoDisturbSession, sessionId);
}

bool CSessionStoreProxy::AddNoDisturbSession(const QString& sessionId)
{
    return _run(&CSessionStore::AddNoDisturbSession, sessionId);
}

bool CSessionStoreProxy::SetSessNoDisturbList(const std::vector<QString>& sessionIds)
{
    return _run(&CSessionStore::SetSessNoDisturbList, sessionIds);
}

bool CSessionStoreProxy::RemoveNoDisturbSession(const QString& sessionId)
{
    return _run(&CSessionStore::RemoveNoDisturbSession, sessionId);
}

bool CSessionStoreProxy::SetStickSession(const QString& key, const QString& text, qint64 version)
{
    return _run(&CSessionStore::SetStickSession, key, text, version);
}

bool CSessionStoreProxy::GetAddStickJson(const QString& key, const QString& sessionId, qint64 value, QString& json, qint64& version)
{
    return _run(&CSessionStore::GetAddStickJson, key, sessionId, value, json, version);
}

bool CSessionStoreProxy::SetAnnouncement(const QString& sessionId, const QString& text, qint64 version)
{
    return _run(&CSessionStore::SetAnnouncement, sessionId, text, version);
}

bool CSessionStoreProxy::GetAnnouncement(const QString& sessionId, QString& text, qint64& version)
{
    return _run(&CSessionStore::GetAnnouncement, sessionId, text, version);
}

bool CSessionStoreProxy::SetAnnouncementModifiers(const QString& sessionId, const QString& text, qint64 version)
{
    return _run(&CSessionStore::SetAnnouncementModifiers, sessionId, text, version);
}

bool CSessionStoreProxy::GetAnnouncementModifiers(const QString& sessionId, QString& text, qint64& version)
{
    return _run(&CSessionStore::GetAnnouncementModifiers, sessionId, text, version);
}

bool CSessionStoreProxy::SetSensitiveWordsInfo(const QString& json)
{
    return _run(&CSessionStore::SetSensitiveWordsInfo, json);
}

bool CSessionStoreProxy::SaveSessDraft(const QJsonObject& drafts)
{
    return _run(&CSessionStore::SaveSessDraft, drafts);
}

