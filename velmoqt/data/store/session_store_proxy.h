/*
 * Declares a blocking front that binds the use of a CSessionStore to one thread. Its state is a
 * pool that runs the work and a shared reference to the store. A call ends up in _invoke, mostly
 * by way of _run; _invoke takes its own reference, compares the current thread with the store's,
 * and then either calls at once or queues the work and waits. Results travel back as return values
 * or through the caller's references.
 */
#pragma once

#include "data/store/session_store.h"
#include "platform/thread_pool.h"

#include <QJsonObject>
#include <QString>

#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

// The only way to the session store from other threads: each call runs the store's operation of
// the same name on "sess_db_thread" and waits for it, so out arguments are filled when it
// returns. Calls made on "sess_db_thread" itself run at once.
// Any thread, except that construction must not run on "sess_db_thread" (it waits for it).
class CSessionStoreProxy final : public std::enable_shared_from_this<CSessionStoreProxy> {
public:
    // The queue of the store's thread.
    static const QString kQueueName;

    // Builds the store on "sess_db_thread" and waits until it is open.
    CSessionStoreProxy(const QString& folder, const QString& password);
    // Releases the store on its own thread (its connection lives there) once pending calls end.
    virtual ~CSessionStoreProxy();

    // A copy would hold a second reference to the store, and destroying one proxy would then no
    // longer release it.
    CSessionStoreProxy(const CSessionStoreProxy&) = delete;
    CSessionStoreProxy& operator=(const CSessionStoreProxy&) = delete;

    // Goes through the queue as well, so from another thread it waits its turn like the other
    // operations.
    bool IsOpen();

    bool SaveSessionList(const std::vector<CSessionInfo>& sessions, bool deleteAll);
    bool UpdateSessionInfoList(const std::vector<CSessionInfo>& sessions);
    bool RemoveSessionList(const std::vector<QString>& sessionIds);
    bool UpdateLastReadMsgId(const QString& sessionId, qint64 msgId);
    bool UpdateSessMaxMsgId(const QString& sessionId, qint64 maxMsgId, qint64 activeTime);

    bool SaveHistoryMsgInfoList(const std::vector<CMsgInfo>& msgs, bool saveFile);
    bool UpdateMsgReceipt(const std::vector<MsgReceiptState>& states);
    bool UpdateSpecialMsgState(const QString& sessionId, qint64 msgId, int32_t readState);
    bool RevokeSendMsg(const QString& sessionId, qint64 msgId, QString& filePath, const RevokeMsgShowInfo& info);
    // New ids follow the order of msgIds, so pass them in the order the messages should have.
    // Messages sent later than latestSendTime are left as they are, and ids without a message are
    // skipped without an error.
    bool ChangeMsgIdToFloat(const QString& sessionId, std::vector<double> msgIds, qint64 latestSendTime);
    // Marks messages as deleted and keeps their rows, and may move the session's view bounds and
    // last-read id. An empty list returns true.
    bool DeleteMsgList(const QString& sessionId, std::vector<double> msgIds);

    bool InsertUnsendMsgInfo(const CMsgInfo& msg, qint64 parentMsgId);
    bool RemoveUnsendMsg(const QString& reqId);
    bool RequeueUnsendMsg(const CMsgInfo& msg, qint64 parentMsgId);
    bool SaveSentMsg(const CMsgInfo& msg, const QString& reqId);
    bool SettleUnsendMsg(const QString& reqId, qint64 msgId);
    bool UpdateAllUnsendMsgInfoToFail();
    bool UpdateMsgInfoToFail(const CMsgInfo& msg);

    bool UpdateLocalFileInfo(const LocalFileInfo& info);
    bool UpdateForwardLocalFileInfo(const LocalFileInfo& info, qint64 subMsgId);
    // Returns nothing, so a caller learns only that the operation has finished, not whether it
    // succeeded.
    void ResetLocalFileState();
    bool GetForwardLocalFileInfo(const QString& sessionId, qint64 msgId, qint64 subMsgId, LocalFileInfo& info);
    bool GetHistoryMsgInfoFiles(const QString& sessionId, std::vector<CMsgInfo>& files, std::vector<CMsgInfo>& images);
    bool SetFileAttachmentInfoList(const FileAttachmentInfo& info);
    bool GetFileAttachmentInfoList(const std::vector<QString>& fileIds, std::vector<FileAttachmentInfo>& infos);
    bool DelFileAttachmentInfoList(const std::vector<QString>& fileIds);
    bool InsertAvatarInfoList(const std::vector<CAvatarInfo>& avatars);
    bool GetAvatarInfoList(const std::vector<QString>& keyIds, std::vector<CAvatarInfo>& avatars);

    bool GetSessNoDisturbList(std::vector<QString>& sessionIds);
    bool IsNoDisturbSession(const QString& sessionId);
    bool AddNoDisturbSession(const QString& sessionId);
    bool SetSessNoDisturbList(const std::vector<QString>& sessionIds);
    bool RemoveNoDisturbSession(const QString& sessionId);
    bool SetStickSession(const QString& key, const QString& text, qint64 version);
    bool GetAddStickJson(const QString& key, const QString& sessionId, qint64 value, QString& json, qint64& version);
    bool SetAnnouncement(const QString& sessionId, const QString& text, qint64 version);
    bool GetAnnouncement(const QString& sessionId, QString& text, qint64& version);
    bool SetAnnouncementModifiers(const QString& sessionId, const QString& text, qint64 version);
    bool GetAnnouncementModifiers(const QString& sessionId, QString& text, qint64& version);
    bool SetSensitiveWordsInfo(const QString& json);
    bool SaveSessDraft(const QJsonObject& drafts);

    // Reads: history pages, message lists, searches, sessions and side-file caches.
    bool GetHistoryMsgInfoListA(const QString& sessionId, double firstId, double lastId, std::vector<CMsgInfo>& msgs,
                                std::vector<qint64>& missingIds);
    // Takes a double because ChangeMsgIdToFloat leaves ids such as 100.000001. The reads that take
    // a qint64 id can name whole ids only, and a fractional id converted for them would lose its
    // fraction.
    bool GetHistoryMsgInfo(const QString& sessionId, double msgId, CMsgInfo& msg);
    bool GetDownloadFileMsgInfo(const QString& sessionId, qint64 msgId, std::vector<CMsgInfo>& msgs);
    bool GetLaterMsgInfoList(const QString& sessionId, double msgId, std::vector<CMsgInfo>& msgs);
    bool GetIntIdLaterMsgInfoList(const QString& sessionId, double msgId, std::vector<CMsgInfo>& msgs, int32_t count);
    bool GetLastMsgInfoList(const QStringList& sessionIds, std::vector<CMsgInfo>& msgs);
    bool GetSessHistoryMsgInfoByMsgId(const QString& sessionId, qint64 msgId, QJsonObject& object);
    bool GetNextImage(const QString& sessionId, qint64 msgId, qint64& nextMsgId, QString& filePath);
    bool GetPreImage(const QString& sessionId, qint64 msgId, qint64& preMsgId, QString& filePath);
    bool GetRecentSessLastestMsgInfoList(const std::vector<SessLatestMsgReq>& reqs, std::vector<CMsgInfo>& msgs,
                                         std::vector<SessLatestMsgReq>& unresolved);
    bool GetSessLastestMsgInfoList(const std::vector<SessMsgReq>& reqs, std::vector<CMsgInfo>& msgs,
                                   std::vector<SessMsgReq>& unresolved);
    bool GetGlobalSearchListByKeyWord(const QString& keyword, QJsonObject& result);
    bool GetAllSessionTitles(SearchShowSessionInfoList& titles);
    bool GetHistoryMsgInfoListByKeyWord(const QString& sessionId, const QStringList& keywords,
                                        std::vector<CMsgInfo>& msgs);
    bool GetHistoryMsgInfoListBySender(const QString& sessionId, qint64 sender, std::vector<CMsgInfo>& msgs);
    bool GetHistoryMsgInfoListBySenderAndKeyWord(const QString& sessionId, qint64 sender, const QStringList& keywords,
                                                 std::vector<CMsgInfo>& msgs);
    // Hands its list back by value with no success flag, unlike the reads that return bool and
    // fill a reference.
    std::vector<CSessionInfo> GetRecentSessInfoList();
    std::vector<CSessionInfo> GetSessInfoList(const QStringList& sessionIds);
    bool GetSessionInfo(const QString& sessionId, CSessionInfo& info);
    bool GetStickSession(const QString& key, QString& text, qint64& version);
    bool GetRemoveStickJson(const QString& key, const QString& sessionId, QString& json, qint64& version);
    bool GetSessIsMute(const QString& key, QString& text, qint64& version);
    bool GetSensitiveWordsInfo(SentiveWordsInfo& info);
    std::map<QString, std::vector<CMsgInfo>> GetSessDraftList();
    bool GetUnsendMsgInfoList(const QString& sessionId, qint64 lowParentId, qint64 highParentId,
                              std::vector<CMsgInfo>& msgs);
    bool GetSendingUnsendMsgs(std::vector<CMsgInfo>& msgs);
    bool GetSMSMsgInfoList(qint64 sender, std::vector<CMsgInfo>& msgs);
    bool GetSpecialMsgStateList(const QString& sessionId, std::vector<CMsgInfo>& msgs);

private:
    friend class SessionStoreTestPeer;

    // Runs fn(store) on the store's thread and waits for its result. What fn refers to is used
    // in place: the caller is blocked until the call has run.
    template <class F>
    auto _invoke(F&& fn) -> std::invoke_result_t<F&, CSessionStore&>;
    // The body stands in the .cpp file, so only code there can instantiate it, while _invoke is
    // defined below for whatever includes this header. Params come from the method and Args from
    // the call, and the two need not be the same types.
    template <class Result, class... Params, class... Args>
    Result _run(Result (CSessionStore::*method)(Params...), Args&&... args);

    // Not owned: nothing here deletes it, and the destructor still queues work on it, so the pool
    // has to outlive the proxy.
    ThreadPool* m_pool;
    // Set once by the constructor and given up only by the destructor. Calls copy it, so the store
    // lives until the proxy and the last pending call have let go.
    std::shared_ptr<CSessionStore> m_store;
};

// Invokes fn as an lvalue, hence F& in the return type, and works for void results too. The queued
// task holds fn by reference, so fn and the arguments it refers to stay valid only because get()
// blocks; without that wait the task could use a stack frame that is gone.
template <class F>
auto CSessionStoreProxy::_invoke(F&& fn) -> std::invoke_result_t<F&, CSessionStore&>
{
    const std::shared_ptr<CSessionStore> store = m_store;
    // A call from the store's own thread would wait for itself in the queue.
    if (std::this_thread::get_id() == store->ThreadId()) {
        // Runs ahead of calls still waiting in the queue, as part of whatever the store's thread
        // is executing now.
        return fn(*store);
    }
    return m_pool->enqueue([store, &fn] { return fn(*store); }).get();
}
