#pragma once

// The one way of the session model to session and message data: joins the session store (through
// its proxy, on "sess_db_thread") with the session REST service. Results are return values and
// out-parameters; it emits no signals.
//
// Threads: every operation blocks its caller and must not run on the Qt main thread. Sends with
// retries run on their own queue, "process_send_thread" (PostSendMessage), so that a failing send
// never holds up "process_msg_thread", where incoming messages are handled. An operation that
// posts to a queue and waits must not be called on that queue: GetSessionInfoListOnSubThread posts
// to "process_msg_thread".
//
// Owned by a shared_ptr (shared_from_this keeps it alive while a posted closure runs). Init once,
// before anything else; Shutdown ends the read-position flush and cuts retry pauses short.

#include "session_data_rules.h"
#include "session_sync_rules.h"

#include "client_utils/err_info.h"
#include "data/msg_info.h"
#include "data/net/session_service_records.h"
#include "data/sess_msg_req.h"
#include "data/session_info.h"
#include "data/store/session_store_records.h"

#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class HookReport;
class CAvatarService;
class CInfoService;
class CSessionService;
class CSessionStoreProxy;
struct CSmsMsgResult;

// The waits of the manager; tests replace them. Both may be called on any thread.
struct SessionDataMgrTiming {
    // Blocks for ms; empty: a wait that Shutdown cuts short.
    // own: a real pause when empty; tests set their own
    std::function<void(int ms)> sleep;
    // Runs fn once, no earlier than delayMs from now; empty: the core library's main loop.
    // own: the core library's main loop when empty; tests step it
    std::function<void(std::function<void()> fn, int delayMs)> runDelayed;
    // Milliseconds since the epoch; empty: the system clock.
    // own: the wall clock when empty; tests set their own
    std::function<qint64()> nowMs;
};

class CSessionDataMgr final : public QObject, public std::enable_shared_from_this<CSessionDataMgr> {
    Q_OBJECT

public:
    static const char kSendQueue[];
    static const char kMsgQueue[];
    // Every read-compare-write of a configuration value with its local copy runs here.
    static const char kConfigQueue[];
    static constexpr int kReadFlushIntervalMs = 2000;

    CSessionDataMgr();
    ~CSessionDataMgr() override;

    // Any worker thread (not "sess_db_thread"): opens the session database in dbDir.
    bool Init(qint64 gid, const QString& dbDir, const QString& password, SessionDataMgrTiming timing = {});
    // Stops the read-position flush and wakes retry pauses; later sends fail at once.
    void Shutdown();
    [[nodiscard]] qint64 Gid() const { return m_gid; }
    // The store Init opened (empty before), for the local search over the same sessions.
    [[nodiscard]] std::shared_ptr<CSessionStoreProxy> GetStoreProxy() const { return m_store; }

    // --- sending (session_data_mgr_send.cpp)
    // A send that stopped because the server ended the sign-in (a kick-out): whether its message
    // got there is unknown until the next sign-in asks.
    static constexpr int32_t kSendSignInEnded = -8;
    // One message with retries on the caller's thread; every try carries the message's reqId.
    // While the sign-in is ended no try starts, and a try that failed is not repeated (its reply
    // may be lost with a message stored): the error is kSendSignInEnded.
    bool SendMessageW(const CMsgInfo& msg, qint64& timex, qint64& msgId, ErrInfo& error);
    // Any thread: the server ended the sign-in (true; a retry pause ends at once), or a new one began.
    void SetSignInEnded(bool ended);
    // The whole send road: the unsent row is saved before this returns, then the send runs on
    // "process_send_thread"; on success the message goes to the history, the session's highest
    // id moves and the unsent row goes; on a final failure the row is marked failed. done (may be
    // empty) runs on "process_send_thread" with the stored message.
    using SendDone = std::function<void(bool ok, const CMsgInfo& msg, const ErrInfo& error)>;
    bool PostSendMessage(const CMsgInfo& msg, SendDone done = {});
    // Sends again, through PostSendMessage, every unsent row still marked as being sent (left by a
    // run that ended between saving and sending). Returns how many were queued.
    int ResendUnsentMessages(SendDone done = {});
    // The rows still marked as being sent that were written by writtenBefore (by an earlier
    // run): each whose message the server already holds (its answer was lost with that run: same
    // sender, type and content, after the row's parent, each server message taken once) is
    // settled, the others are marked failed. Rows written later are live sends, left alone.
    // Returns how many were settled; touched (may be null) gets the sessions of the rows changed.
    int SettleOrFailEarlierUnsent(qint64 writtenBefore, QStringList* touched = nullptr);
    // The same for the rows of those request ids still marked as being sent. verdicts (may be
    // null) gets each row's message as the server holds it, an empty record for a row marked failed.
    int SettleOrFailUnsent(const QStringList& reqIds, std::map<QString, CMsgInfo>* verdicts);
    bool SendSMS(const QSet<QString>& mobiles, const CMsgInfo& msg, CSmsMsgResult& result);
    bool RevokeSessionMsg(const QString& sessionId, qint64 msgId, const RevokeMsgShowInfo& info, ErrInfo& error);
    bool RevokeRcaSendMsg(const QString& sessionId, qint64 msgId, const RevokeMsgShowInfo& info, ErrInfo& error);
    bool RevokeLocalMsg(const QString& sessionId, qint64 msgId, QString& filePath, const RevokeMsgShowInfo& info);
    bool SaveUnsendMsg(const CMsgInfo& msg, qint64 parentMsgId);
    bool RemoveUnsendMsg(const QString& reqId);
    // A failed row sent again: stored as a send of now (Runs where the caller is; waits for the store.)
    bool RequeueUnsendMsg(const CMsgInfo& msg, qint64 parentMsgId);
    // The confirmed message into the history and its unsent row away, in one store transaction.
    bool SaveSentMsg(const CMsgInfo& msg, const QString& reqId);
    bool SettleUnsendMsg(const QString& reqId, qint64 msgId);
    bool UpdateMsgInfoToFail(const CMsgInfo& msg);
    // Every unsent row still marked as being sent turns failed (a new run: nothing sends them).
    bool UpdateAllUnsendMsgInfoToFail();
    bool GetUnsendMsgInfoList(const QString& sessionId, double from, double to, std::vector<CMsgInfo>& msgs);
    // The stored messages with exactly that id (a file message about to download).
    bool GetDownloadFileMsgInfo(const QString& sessionId, qint64 msgId, std::vector<CMsgInfo>& msgs);
    bool SaveSessDraft(const QJsonObject& drafts);
    std::map<QString, std::vector<CMsgInfo>> GetSessListDraftList();
    bool UpdateLocalFileInfo(const LocalFileInfo& info);
    // The file of a message inside a forwarded bundle (subMsgId from 1).
    bool UpdateForwardLocalFileInfo(const LocalFileInfo& info, qint64 subMsgId);
    // Every stored file state "uploading" (6) becomes "upload failed" (3): an upload cut off by
    // the end of the last run shows as failed.
    void ResetLocalFileState();
    // The remembered files of web-application transfers (t_fileAttachment).
    bool SetFileAttachmentInfo(const FileAttachmentInfo& info);
    bool GetFileAttachmentInfoList(const std::vector<QString>& fileIds, std::vector<FileAttachmentInfo>& infos);
    bool DelFileAttachmentInfoList(const std::vector<QString>& fileIds);

    // --- history (session_data_mgr_history.cpp)
    bool GetSessHistoryMsgInfoList(const SessMsgReq& req, std::vector<CMsgInfo>& msgs);
    bool GetSessHistoryMsgInfoListFromLocal(const SessMsgReq& req, std::vector<CMsgInfo>& msgs);
    // Runs the request on the global pool and waits; nothing is stored.
    bool GetSessHistoryMsgInfoListFromNet(const SessMsgReq& req, std::vector<CMsgInfo>& msgs, ErrInfo& error);
    bool GetSessHistoryNewMsgInfoList(const SessMsgReq& req, std::vector<CMsgInfo>& msgs, ErrInfo& error);
    bool GetSessHistoryOneMsgInfoFromLocal(const QString& sessionId, double msgId, CMsgInfo& msg);
    bool GetSessHistoryLatestMsgInfo(const QString& sessionId, double msgId, CMsgInfo& msg, ErrInfo& error);
    bool GetSessLaterMsgInfoListFromLocal(const QString& sessionId, double fromId, std::vector<CMsgInfo>& msgs);
    bool SaveHistoryMsgInfoList(const CMsgInfo& msg);
    bool DeleteMsgList(const QString& sessionId, const std::vector<double>& msgIds, CSessionInfo& session);
    bool ChangeMsgIdToFloat(const QString& sessionId, const std::vector<double>& msgIds, qint64 time);
    bool GetLastMsgInfoList(const QStringList& sessionIds, std::vector<CMsgInfo>& msgs);

    // --- sessions (session_data_mgr_admin.cpp)
    bool GetSessionInfoFromLocal(const QString& sessionId, CSessionInfo& session);
    bool GetSessionInfo(const QString& sessionId, CSessionInfo& session);
    // memberChange: set to 2 when the server's members differ from the stored ones.
    // merged (optional): the record stored, the server's with the positions and time merged in;
    // session keeps the server's values.
    bool GetSessionInfoFromNet(const QString& sessionId, CSessionInfo& session, int& memberChange, ErrInfo& error,
                               CSessionInfo* merged = nullptr);
    bool GetSessionInfoList(const QStringList& sessionIds, QVector<CSessionInfo>& sessions);
    // Not on "process_msg_thread" (it posts there and waits).
    bool GetSessionInfoListOnSubThread(const QStringList& sessionIds, QVector<CSessionInfo>& sessions);
    bool SaveSessionList(const CSessionInfo& session);
    bool CreateSingleSession(qint64 peerGid, CSessionInfo& session);
    bool CreateAppSession(const QString& appId, CSessionInfo& session);
    bool CreateMultipleSess(const QString& title, bool isGroup, const std::vector<qint64>& members,
                            CSessionInfo& session, int& errorCode);
    bool CreateRcaSession(const QString& title, const std::vector<qint64>& members, CSessionInfo& session,
                          int& errorCode);
    bool UpdateSessInfo(CSessionInfo& session, bool isRca, int& errorCode);
    bool UpdateSessMember(const QString& sessionId, const std::vector<qint64>& added,
                          const std::vector<qint64>& removed, CSessionInfo& session, bool isRca, int& errorCode);
    bool UpdateSessAdmin(const QString& sessionId, bool isRca, qint64 initiator, const std::vector<qint64>& added,
                         const std::vector<qint64>& removed, ErrInfo& error);
    bool UpdateSessRight(const QString& sessionId, int32_t right, bool isRca, ErrInfo& error);
    bool DestoryMultipleSess(const QString& sessionId, bool isRca, ErrInfo& error);
    bool ExitMultiSess(const QString& sessionId, bool isRca, ErrInfo& error);
    bool RemoveSessionFromLocal(const QString& sessionId);
    bool RemoveSessionList(const QVector<CSessionInfo>& sessions, ErrInfo& error);
    bool ReStoreSessionList(const QVector<CSessionInfo>& sessions, ErrInfo& error);

    // --- read position, receipts and message states (session_data_mgr_read.cpp)
    bool UpdateSessMaxMsgId(const QString& sessionId, qint64 msgId, qint64 time);
    bool UpdateLastReadMsgId(const QString& sessionId, qint64 msgId, qint64 time);
    bool SetSessReceiptMsgsHasRead(const QString& sessionId, const std::set<qint64>& msgIds);
    bool UpdateMsgReceiptToLocal(const QVector<MsgReceiptState>& states);
    bool GetReceiptStatus(const QString& sessionId, qint64 msgId, std::vector<qint64>& readers);
    bool GetNewReceiptList(qint64& version, QVector<MsgReceiptState>& states);
    bool GetSpecialMsgStateList(const QString& sessionId, std::vector<CMsgInfo>& msgs);
    bool UpdateSpecialMsgState(const QString& sessionId, const std::vector<qint64>& msgIds, ErrInfo& error);
    // One flush of the queued read positions, as the 2-second cycle runs it. Any worker thread.
    void FlushReadPositions();

    // --- values kept on the server: mute, sticky, sensitive words, no-disturb (session_data_mgr_flags.cpp)
    // Not on "config_file_thread" (GetSessIdMute and GetSentiveWords post there and wait).
    bool GetSessIdMute(const QString& sessionId, SessMuteInfo& info, ErrInfo& error);
    bool SetSessIdMute(const QString& sessionId, const SessMuteInfo& info, qint64& newVersion, ErrInfo& error);
    bool GetStickSessionFromNet(const QString& key, QString& value, ErrInfo& error);
    bool GetStickSession(const QString& key, QString& value, qint64& version);
    bool SetStickSession(const QString& key, const QString& value, int version, int unused, ErrInfo& error);
    bool AddToStick(const QString& key, const QString& sessionId, qint64 stickTime, QString& json, qint64& version);
    bool RemoveFromStick(const QString& key, const QString& sessionId, QString& json, qint64& version);
    bool GetSentiveWords(const QString& key, SentiveWordsInfo& info, ErrInfo& error);
    bool GetRemoteAssistanceDisplay(bool& shown, ErrInfo& error);
    bool GetSessNoDisturb(std::vector<QString>& sessionIds);
    bool SetSessNoDisturb(const QString& sessionId, bool on);
    bool IsSessNoDisturb(const QString& sessionId);

    // --- announcements and server events (session_data_mgr_events.cpp)
    // The queue operations must not be called on "config_file_thread".
    bool GetAnnouncement(const QString& key, QString& value, ErrInfo& error);
    bool GetAnnouncementModifiers(const QString& key, QString& value, ErrInfo& error);
    bool GetAnnouncementFromLocal(const QString& key, QString& value);
    bool GetAnnouncementModifiersFromLocal(const QString& key, QString& value);
    bool SetAnnouncement(const QString& key, const QString& value, const QString& sessionId, ErrInfo& error);
    bool SetAnnouncementModifiers(const QString& key, const QString& value, const QString& sessionId, ErrInfo& error);
    bool DeleteAnnouncement(const QString& key, const QString& value, const QString& sessionId, ErrInfo& error);
    bool SetAnnouncementChecked(const QString& sessionId, qint64 gid);
    bool GetAnnouncementCheckStatus(const QString& sessionId, qint64 gid, bool& isConfirm);
    bool GetAnnouncementTodoList(qint64 gid, std::vector<QString>& sessionIds);
    bool GetAnnouncementCheckedList(const QString& sessionId, std::set<qint64>& gids);
    bool GetAnnouncementConfirmCount(const QString& sessionId, int32_t& count);
    // Fetches the waiting events and marks them read up to the largest id; a failed fetch marks nothing.
    bool GetEventInfoListFromNet(QVector<EventInfo>& events, ErrInfo& error);

    // --- the recent-session list from the server (session_data_mgr_recent.cpp)
    bool GetRecentSessListFromNet(QVector<CSessionInfo>& sessions, QVector<CSessionInfo>& dropped, int count,
                                  int& errorCode);
    bool GetRecentSessInfoList(QVector<CSessionInfo>& sessions, int count);
    bool GetRecentSessHistoryLastestMsgInfo(const std::vector<SessMsgReq>& reqs, std::vector<CMsgInfo>& msgs,
                                            std::vector<QString>& absentIds, int& errorCode);
    bool GetRecentSessHistoryLastestMsgInfoFromLocal(const std::vector<SessLatestMsgReq>& reqs,
                                                     std::vector<CMsgInfo>& msgs,
                                                     std::vector<SessLatestMsgReq>& unresolved);

    // --- avatars (session_data_mgr_avatar.cpp)
    // Called with the key of every refreshed avatar (the avatar loader drops its cached images);
    // set before the avatar operations run. Runs on the caller's thread.
    void SetAvatarRefreshed(std::function<void(const QString& keyId)> refreshed);
    // The hooks the program must set, and whether they are (its wiring check).
    void ReportHooks(HookReport& report) const;
    bool GetAvatarInfo(const QVector<CSessionInfo>& sessions, CAvatarInfoList& avatars);
    bool GetAvatarInfoList(const QString& sessionId, CAvatarInfoList& avatars);
    bool GetChangedAvatarInfoList(const std::vector<qint64>& gids, CAvatarInfoList& avatars, bool onlyDue);

private:
    void _sleep(int ms);
    [[nodiscard]] bool _stopped() const { return m_stopped.load(); }
    // By session: settled or failed as SettleOrFailEarlierUnsent says.
    int _settleOrFail(const std::map<QString, std::vector<CMsgInfo>>& bySession, QStringList* touched,
                      std::map<QString, CMsgInfo>* verdicts);
    bool _sendOnce(const CMsgInfo& msg, qint64& timex, qint64& msgId, ErrInfo& error);
    void _sendAndRecord(CMsgInfo msg, const SendDone& done);
    bool _saveSessionInfo(const CSessionInfo& session);
    // Appends the stored records of the ids; returns the ids without one.
    QVector<QString> _readStoredSessions(const QStringList& sessionIds, QVector<CSessionInfo>& sessions);
    bool _removeSessions(const QVector<CSessionInfo>& sessions, bool restore, ErrInfo& error);
    bool _createAppSessionOnSubThread(const QString& appId, CSessionInfo& session, int& errorCode);
    bool _createSingleSessionOnSubThread(qint64 peerGid, CSessionInfo& session);
    void _getSpecialMsgReadStateList(const QString& sessionId, std::vector<CMsgInfo>& msgs);
    void _delayUpdateLastReadMsgId(const QString& sessionId, qint64 msgId, qint64 time);
    void _doUpdateLastReadMsgId();
    // Runs fn on the named queue and waits for its result; never from that queue itself.
    bool _runOnQueue(const char* queue, std::function<bool()> fn);
    [[nodiscard]] qint64 _nowMs() const;
    enum class CfgFile { Announcement, Modifiers };
    bool _fetchWithLocalCopy(CfgFile file, const QString& key, QString& value, ErrInfo& error);
    bool _writeWithLocalCopy(CfgFile file, const QString& key, const QString& value, const QString& sessionId,
                             ErrInfo& error);
    void _repairNumbering(const CSessionInfo& snippet);
    bool _getUnreadBroadAndSysMsgInfoListFromNet(const QVector<CSessionInfo>& sessions);
    void _downloadSessAvatarInfo(const std::vector<QString>& sessionIds, CAvatarInfoList& avatars, bool onlyDue);
    void _downloadUserAvatarInfo(const std::vector<qint64>& gids, CAvatarInfoList& avatars, bool onlyDue);
    void _avatarRefreshed(const QString& keyId);

    std::shared_ptr<CSessionStoreProxy> m_store;
    std::shared_ptr<CSessionService> m_service;
    std::shared_ptr<CAvatarService> m_avatar;
    std::shared_ptr<CInfoService> m_info;
    mutable std::mutex m_avatarHookMutex;
    std::function<void(const QString&)> m_avatarRefreshed;
    session_data::SessionPendingReads m_pendingReads;
    qint64 m_gid = 0;
    SessionDataMgrTiming m_timing;
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_signInEnded{false};
    std::mutex m_stopMutex;
    std::condition_variable m_stopWake;
};
