#pragma once

#include "data/msg_info.h"
#include "data/session_info.h"
#include "data/store/session_store_records.h"
#include "data/store/store_connection.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "data/sess_msg_req.h"
#include "data/store/session_store_read_records.h"

#include <QStringList>

#include <map>

class QSqlQuery;
class QJsonArray;
namespace session_store_detail {
struct HistoryColumns;
}

// The signed-in user's sessions and message history in the encrypted "session.db", and the small
// JSON side files of session settings in the user's common folder.
// Runs on "sess_db_thread": built there by CSessionStoreProxy, and touched by no other thread
// (so the connection and the side-file objects need no lock).
class CSessionStore final : public std::enable_shared_from_this<CSessionStore> {
public:
    static constexpr int kSchemaVersion = 8;

    // Opens folder + "/session.db" with the password as its key, creates the tables, loads the
    // side files and brings the schema to kSchemaVersion. Never on the main thread (ends the
    // process there). A file the key does not open is moved aside and a new one started; any
    // other open failure keeps the file and leaves the store closed (every operation then fails).
    CSessionStore(const QString& folder, const QString& password);
    virtual ~CSessionStore();

    CSessionStore(const CSessionStore&) = delete;
    CSessionStore& operator=(const CSessionStore&) = delete;

    [[nodiscard]] bool IsOpen() const;
    [[nodiscard]] std::thread::id ThreadId() const { return m_threadId; }

    // Session list. Each call is one transaction: a failure rolls back every session of the call.
    // SaveSessionList writes the records as they are (optionally after deleting every session);
    // UpdateSessionInfoList keeps the stored view bounds and first local id.
    bool SaveSessionList(const std::vector<CSessionInfo>& sessions, bool deleteAll);
    bool UpdateSessionInfoList(const std::vector<CSessionInfo>& sessions);
    bool RemoveSessionList(const std::vector<QString>& sessionIds);
    bool UpdateLastReadMsgId(const QString& sessionId, qint64 msgId);
    bool UpdateLastReadMsgIdForce(const QString& sessionId, qint64 msgId);
    bool UpdateSessMaxMsgId(const QString& sessionId, qint64 maxMsgId, qint64 activeTime);

    // History. A result of true means every row was written and committed; rows that failed are
    // logged and the others still kept.
    bool SaveHistoryMsgInfoList(const std::vector<CMsgInfo>& msgs, bool saveFile);
    bool UpdateMsgReceipt(const std::vector<MsgReceiptState>& states);
    bool UpdateSpecialMsgState(const QString& sessionId, qint64 msgId, int32_t readState);
    // Turns the stored message into a recall notice; filePath gets its stored file's path.
    bool RevokeSendMsg(const QString& sessionId, qint64 msgId, QString& filePath, const RevokeMsgShowInfo& info);
    // Moves stored messages to fractional ids just above a whole number, in the order given
    // (messages sent after latestSendTime keep theirs); all or nothing.
    bool ChangeMsgIdToFloat(const QString& sessionId, std::vector<double> msgIds, qint64 latestSendTime);
    // Marks messages deleted on this device and moves the session's view bounds past them.
    bool DeleteMsgList(const QString& sessionId, std::vector<double> msgIds);

    // Unsent messages.
    bool InsertUnsendMsgInfo(const CMsgInfo& msg, qint64 parentMsgId);
    bool RemoveUnsendMsg(const QString& reqId);
    // A resend: the row of msg's request id becomes a send of now (msg's id and time, this parent,
    // sending, no server words); written as a new row when there is none.
    bool RequeueUnsendMsg(const CMsgInfo& msg, qint64 parentMsgId);
    // The server's answer to a send in one transaction: the message into the history under its
    // server id and time, the session's highest id moved to it, and the unsent row reqId gone.
    bool SaveSentMsg(const CMsgInfo& msg, const QString& reqId);
    // The unsent row reqId is gone, its message stored under msgId (by a push that came first):
    // the unsent rows sent after it move behind that id, where they stood.
    bool SettleUnsendMsg(const QString& reqId, qint64 msgId);
    bool UpdateAllUnsendMsgInfoToFail();
    // The row's send state and the server's words for its failure (empty when none were given).
    bool UpdateMsgInfoToFail(const CMsgInfo& msg);

    // Local files, attachments and avatars. Stored paths start with "$RecvPath$" in place of
    // the base folder they lay in; reads put the folder back.
    bool UpdateLocalFileInfo(const LocalFileInfo& info);
    bool UpdateForwardLocalFileInfo(const LocalFileInfo& info, qint64 subMsgId);
    void ResetLocalFileState();
    bool GetForwardLocalFileInfo(const QString& sessionId, qint64 msgId, qint64 subMsgId, LocalFileInfo& info);
    // A session's file and picture messages, newest first; rows whose file has gone are marked.
    bool GetHistoryMsgInfoFiles(const QString& sessionId, std::vector<CMsgInfo>& files, std::vector<CMsgInfo>& images);
    bool SetFileAttachmentInfoList(const FileAttachmentInfo& info);
    bool GetFileAttachmentInfoList(const std::vector<QString>& fileIds, std::vector<FileAttachmentInfo>& infos);
    bool DelFileAttachmentInfoList(const std::vector<QString>& fileIds);
    bool InsertAvatarInfoList(const std::vector<CAvatarInfo>& avatars);
    bool GetAvatarInfoList(const std::vector<QString>& keyIds, std::vector<CAvatarInfo>& avatars);

    // Side files. Setters change the in-memory object, then replace the file atomically; the
    // result says whether the file was written.
    bool GetSessNoDisturbList(std::vector<QString>& sessionIds);
    bool IsNoDisturbSession(const QString& sessionId);
    bool AddNoDisturbSession(const QString& sessionId);
    bool SetSessNoDisturbList(const std::vector<QString>& sessionIds);
    bool RemoveNoDisturbSession(const QString& sessionId);
    bool SetStickSession(const QString& key, const QString& text, qint64 version);
    // The sticky setting under key with sessionId added; the stored one is not changed.
    bool GetAddStickJson(const QString& key, const QString& sessionId, qint64 value, QString& json, qint64& version);
    bool SetAnnouncement(const QString& sessionId, const QString& text, qint64 version);
    bool GetAnnouncement(const QString& sessionId, QString& text, qint64& version);
    bool SetAnnouncementModifiers(const QString& sessionId, const QString& text, qint64 version);
    bool GetAnnouncementModifiers(const QString& sessionId, QString& text, qint64& version);
    bool SetSensitiveWordsInfo(const QString& json);
    bool SaveSessDraft(const QJsonObject& drafts);

private:
    friend class SessionStoreTestPeer;

    // Transactions: a failure is logged; a failed commit is rolled back.
    bool _begin();
    bool _commit(const char* failure);
    // Runs body in a transaction: rolled back when body answers false, else committed.
    // Unsent rows of reqId's session sent after it and parented before msgId move behind msgId.
    bool _reparentUnsentAfter(const QString& reqId, qint64 msgId);
    void _readUnsendRows(QSqlQuery& query, std::vector<CMsgInfo>& msgs);
    bool _runInTransaction(const std::function<bool()>& body, const char* commitFailure);

    // Opening and schema.
    void _initDB(const QString& password);
    void _initTables();
    void _initSchemaVersion();
    [[nodiscard]] int _getVersion(bool* ok = nullptr);
    bool _setVersion(int version);
    bool _updateToVersion(int version);
    bool _updateTo2();
    bool _updateTo3();
    bool _updateTo4();
    bool _updateTo5();
    bool _updateTo6();
    bool _updateTo7();
    bool _updateTo8();
    bool _hasColumn(const QString& table, const QString& column, bool* ok);
    bool _addColumnIfMissing(const QString& table, const QString& column, const QString& sql, const char* failure);

    // Row readers and column encodings.
    bool _GetSessionInfo(const QString& sessionId, CSessionInfo& info);
    void _parseSessInfo(const QSqlQuery& query, CSessionInfo& info);
    void _parseSessMember(QSqlQuery& query, CSessionInfo& info);
    static QString _makeAdminListStr(const CSessionInfo& info);
    static void _parseAdminListStr(const QString& text, CSessionInfo& info);
    static QString _makeReceiptStr(QMap<qint64, bool> receipts);
    static QMap<qint64, bool> _parseReceiptStr(const QString& text);
    int32_t _getSpecialMsgState(const QString& sessionId, qint64 msgId);
    static QString _makeRevokeMsgContentStr(const RevokeMsgShowInfo& info);

    // Session rows, inside the caller's transaction; false at the first failing statement.
    qint64 _firstMsgIdLocal(const CSessionInfo& info);
    bool _saveSessionRows(const std::vector<CSessionInfo>& sessions);
    bool _updateSessionRows(const std::vector<CSessionInfo>& sessions);
    bool _writeSessionRow(const CSessionInfo& info, qint64 firstMsgIdLocal, bool withUiBounds, qint64 uiFirstMsgId,
                          qint64 uiMaxMsgId, QString* error);
    bool _writeSessionMembers(const CSessionInfo& info, const char* deleteFailure, int deleteLevel);
    bool _setLastReadMsgId(const QString& sql, const QVariantList& values, const QString& sessionId);

    // History, inside the caller's transaction.
    bool _saveHistoryMsg(QSqlQuery& insert, const CMsgInfo& msg, bool saveFile);
    bool _renumberMsgs(const QString& sessionId, const std::vector<double>& msgIds, qint64 base, qint64 latestSendTime);

    // Files. _execFileWrite runs a t_file write; a file without the later columns gets them and
    // the write runs again.
    bool _execFileWrite(const QString& sql, const QVariantList& values);
    // One visible row by its whole-number id, without decoding the content.
    bool GetFileMsgInfo(const QString& sessionId, qint64 msgId, CMsgInfo& msg);
    // Where a stored path's placeholder points: the user data folder for pictures (and avatars,
    // attachments), for other files the receive folder unless it lies inside the user data folder.
    [[nodiscard]] QString _recvBaseDir() const;
    [[nodiscard]] QString _fileBaseDir(int32_t imgWidth, int32_t imgHeight) const;
    [[nodiscard]] QString _userDataDir() const;

    // Side files.
    void _initNoDisturbSessions();
    [[nodiscard]] QString _sideFilePath(const QString& name) const;
    bool _readStoreFile(const QString& name, QByteArray& bytes);
    bool _loadStoreObject(const QString& name, QJsonObject& object);
    bool _writeStoreFile(const QString& name, const QByteArray& bytes);
    static void _setVersionedEntry(QJsonObject& object, const QString& key, const QString& text, qint64 version);
    static bool _getVersionedEntry(const QJsonObject& object, const QString& key, QString& text, qint64& version,
                                   const char* notObject);

    QString m_folder;
    QSqlDatabase m_db;
    QString m_connectionName;
    std::thread::id m_threadId;
    // Every session's id and title as last read, and the change stamp they were read at: a quick
    // search asks for them at each keystroke, and they change only with a write.
    struct Titles {
        store_connection::ChangeStamp stamp;
        SearchShowSessionInfoList list;
    };
    Titles m_titles;

    QJsonObject m_stickySessions; // "stickySession.store"
    QJsonObject m_noDisturbSessions; // "noDisturbSession.store"
    QJsonObject m_announcements; // "announcement.store"
    QJsonObject m_announcementModifiers; // "announcementModifiers.store"
    QJsonObject m_sessMuteInfo; // "sessMuteInfo.store", read only
    QJsonObject m_sessTranslateInfo; // "sessTranslateInfo.store", read only
    QJsonObject m_sensitiveWords; // "sentiveWordsInfo.store"

    // Reads: history pages, message lists, searches, sessions and side-file caches. Out vectors
    // are appended to; outputs that a read does not reach keep what the caller passed.
public:
    // The newest visible messages at or below lastId, newest first: at most lastId - firstId + 1
    // of them, or 20 when a bound is fractional (the page has no lower bound). missingIds gets
    // each whole id of [firstId, lastId] that is neither stored nor marked deleted.
    bool GetHistoryMsgInfoListA(const QString& sessionId, double firstId, double lastId, std::vector<CMsgInfo>& msgs,
                                std::vector<qint64>& missingIds);
    // The visible message stored under exactly msgId; false when there is none.
    bool GetHistoryMsgInfo(const QString& sessionId, double msgId, CMsgInfo& msg);
    // Appends the visible message stored under exactly msgId; true when msgs is not empty after.
    bool GetDownloadFileMsgInfo(const QString& sessionId, qint64 msgId, std::vector<CMsgInfo>& msgs);

    // The local file of one message, found by its id or by the request id of an unsent message;
    // only the store's own reads use them (no proxy function).
    bool GetLocalFileInfo(const QString& sessionId, double msgId, LocalFileInfo& info);
    bool GetLocalFileInfoByReqId(const QString& sessionId, const QString& reqId, LocalFileInfo& info);

    // Every message above msgId, deleted ones included, ascending.
    bool GetLaterMsgInfoList(const QString& sessionId, double msgId, std::vector<CMsgInfo>& msgs);
    // The whole-number ids strictly between msgId and msgId + count, newest first.
    bool GetIntIdLaterMsgInfoList(const QString& sessionId, double msgId, std::vector<CMsgInfo>& msgs, int32_t count);
    // The newest visible message of each session (ids without their fraction); its receipt map
    // holds only the signed-in user. Always true.
    bool GetLastMsgInfoList(const QStringList& sessionIds, std::vector<CMsgInfo>& msgs);
    // The stored row of one message as a JSON object, its content embedded as JSON.
    bool GetSessHistoryMsgInfoByMsgId(const QString& sessionId, qint64 msgId, QJsonObject& object);
    // The nearest later (earlier) visible picture with a local file.
    bool GetNextImage(const QString& sessionId, qint64 msgId, qint64& nextMsgId, QString& filePath);
    bool GetPreImage(const QString& sessionId, qint64 msgId, qint64& preMsgId, QString& filePath);
    // For each request the newest message of its range when the range misses no id; otherwise
    // the request goes to unresolved. Always true.
    bool GetRecentSessLastestMsgInfoList(const std::vector<SessLatestMsgReq>& reqs, std::vector<CMsgInfo>& msgs,
                                         std::vector<SessLatestMsgReq>& unresolved);
    bool GetSessLastestMsgInfoList(const std::vector<SessMsgReq>& reqs, std::vector<CMsgInfo>& msgs,
                                   std::vector<SessMsgReq>& unresolved);

    // Text messages and file names holding the keyword, in every session, as the history page's
    // JSON: {"msgs": [per session], "files": [...]}. The keyword is matched literally.
    bool GetGlobalSearchListByKeyWord(const QString& keyword, QJsonObject& result);
    // Every session's id and title, with its version and active time in sessionInfo (a record
    // kept elsewhere is stale when they differ), most recently active first.
    bool GetAllSessionTitles(SearchShowSessionInfoList& titles);
    // One session's messages (files left out) whose visible text holds every keyword (case
    // ignored), by a sender, or both; newest first.
    bool GetHistoryMsgInfoListByKeyWord(const QString& sessionId, const QStringList& keywords,
                                        std::vector<CMsgInfo>& msgs);
    bool GetHistoryMsgInfoListBySender(const QString& sessionId, qint64 sender, std::vector<CMsgInfo>& msgs);
    bool GetHistoryMsgInfoListBySenderAndKeyWord(const QString& sessionId, qint64 sender, const QStringList& keywords,
                                                 std::vector<CMsgInfo>& msgs);

    // Sessions whose first and highest ids differ, most recently active first.
    std::vector<CSessionInfo> GetRecentSessInfoList();
    // The stored sessions among the ids, in their order.
    std::vector<CSessionInfo> GetSessInfoList(const QStringList& sessionIds);
    bool GetSessionInfo(const QString& sessionId, CSessionInfo& info);
    // Cached values of the information service: the value text and its version.
    bool GetStickSession(const QString& key, QString& text, qint64& version);
    // The sticky setting under key without sessionId; the stored one is not changed. Always true.
    bool GetRemoveStickJson(const QString& key, const QString& sessionId, QString& json, qint64& version);
    bool GetSessIsMute(const QString& key, QString& text, qint64& version);
    // An empty cache gives a switched-off filter. Always true.
    bool GetSensitiveWordsInfo(SentiveWordsInfo& info);
    // The drafts of "draft.store" by session id; the file stays until the drafts are saved again.
    std::map<QString, std::vector<CMsgInfo>> GetSessDraftList();

    // Unsent messages whose parent id lies in [lowParentId, highParentId], oldest first.
    // Every unsent message still marked as being sent, oldest first.
    bool GetSendingUnsendMsgs(std::vector<CMsgInfo>& msgs);
    bool GetUnsendMsgInfoList(const QString& sessionId, qint64 lowParentId, qint64 highParentId,
                              std::vector<CMsgInfo>& msgs);
    // The SMS messages of a sender in every session, newest first, content not decoded.
    bool GetSMSMsgInfoList(qint64 sender, std::vector<CMsgInfo>& msgs);
    // Voice, pop-up and SMS messages of a session whose explicit read is outstanding.
    bool GetSpecialMsgStateList(const QString& sessionId, std::vector<CMsgInfo>& msgs);

private:
    enum class MsgIdForm { Exact, Whole }; // a message id as stored, or without its fraction

    // Runs sql and appends its rows as decoded messages completed by the full form.
    bool _readCompletedMsgs(const QString& sql, const QVariantList& values, std::vector<CMsgInfo>& msgs);
    // The history page of the one id msgId; a failure is logged.
    bool _readPageAt(const QString& sessionId, double msgId, std::vector<CMsgInfo>& page);
    // Fills the own user id from the application on first use.
    void _ensureOwnGid();
    // One t_history_msg row; with receipt, also the receipt text and its map.
    void _readHistoryRow(const QSqlQuery& query, const session_store_detail::HistoryColumns& columns, MsgIdForm idForm,
                         bool withReceipt, CMsgInfo& msg);
    // Completes a decoded message by its kind: the full form of the history reads and the
    // shorter form of the searches.
    void _completeFull(CMsgInfo& msg);
    void _completeSearch(CMsgInfo& msg);
    void _readFileOfMsg(CMsgInfo& msg);
    void _readRevokeFlags(CMsgInfo& msg);
    void _setVideoCoverPath(CMsgInfo& msg);
    void _completeNetDisk(CMsgInfo& msg);
    // The first t_file row of sql, or false; a failing statement is logged when failure is set.
    bool _readLocalFileRow(const QString& sql, const QVariantList& values, bool sizeFromFileId, LocalFileInfo& info,
                           const char* failure);
    bool _getNeighbourImage(const QString& sql, const QString& sessionId, qint64 msgId, qint64& foundMsgId,
                            QString& filePath);
    template <class Req>
    void _collectLatestMsgs(const std::vector<Req>& reqs, std::vector<CMsgInfo>& msgs, std::vector<Req>& unresolved);
    bool _searchHistory(const QString& sql, QVariantList values, const QStringList& keywords, bool withKeywords,
                        MsgIdForm idForm, bool logFailure, std::vector<CMsgInfo>& msgs);
    bool _searchTextHits(const QString& keyword, QJsonArray& sessions);
    bool _searchFileHits(const QString& keyword, QJsonArray& files);

    qint64 m_ownGid = 0;
};
