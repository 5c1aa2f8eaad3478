#pragma once

// The one process-wide model of chat sessions and messages that the controllers call. Nothing here
// blocks its caller: work goes to a worker queue and comes back as one of the signals below
// (emitted on the worker or posted to the main thread; every argument is a registered meta-type,
// so main-thread receivers get them queued) or as a QPromise settled on a worker, whose
// continuations run on a later turn of the caller's event loop.
//
// Main thread object: public operations and slots are called there. Worker tasks hold a
// shared_ptr to the model, so it lives until every queued task has run; the last reference
// deletes it on the main thread. The data managers are taken at each sign-in (CModelHub's
// onLoginSucc); before that they are null and the operations that need them answer with their
// failure values.

#include "model_meta_types.h"

#include "client_utils/err_info.h"
#include "data/sess_msg_req.h"

#include "zr_gen/push_msg_info.h"

#include <QtPromise>

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class COrgDataMgr;
class CStateModel;
class CSessionDataMgr;
class CSettingDataMgr;
class CWorkspaceDataMgr;
struct EntAppInfo;

class CSessionModel final : public QObject, public std::enable_shared_from_this<CSessionModel> {
    Q_OBJECT

public:
    // The title of the assistants' sessions (file transfer, mail, drive, documents) by their ids,
    // whatever their type; empty for every other session. Rows and chat headers alike. Any thread.
    [[nodiscard]] static QString AssistantTitle(const CSessionInfo& info);

    static constexpr qint64 kPeerRefreshIntervalMs = 60000;

    // Made on first use (on the main thread, once the application object exists).
    static std::shared_ptr<CSessionModel> GetInstance();

    CSessionModel();
    CSessionModel(const CSessionModel&) = delete;
    CSessionModel& operator=(const CSessionModel&) = delete;
    ~CSessionModel() override;

    // Listens for sign-ins (CModelHub::onLoginSucc).
    void Init();
    // Milliseconds since the epoch; tests replace it.
    // own: the wall clock when empty; tests set their own
    void SetClock(std::function<qint64()> nowMs);

    // The presence model the headers read; CStateModel::GetInstance when none is set.
    void SetStateModel(std::shared_ptr<CStateModel> stateModel);

    // Resolves on the global pool with whether the enterprise allows SMS (false before sign-in).
    QtPromise::QPromise<bool> GetSmsEnabled();

    // --- receiving (session_model_receive.cpp)
    // Any thread (the core library's, for every pushed message). The push joins the session's
    // waiting push, if any (the higher id wins), else a receive task goes to "process_msg_thread".
    // Always false.
    bool OnNewMessage(const zr_gen::PushMsgInfo& push);

    // --- sending (session_model_send.cpp); main thread
    void SaveUnsendMsg(const CMsgInfo& msg, qint64 parentMsgId);
    // A failed row sent again: its stored copy becomes a send of now (msg's id and time, this
    // parent), written before this returns, so that it is read back where the chat shows it.
    void RequeueUnsendMsg(const CMsgInfo& msg, qint64 parentMsgId);
    // Each session's sends leave in the order given, one at a time: a send waits for the answer
    // (and retries) of the one before it in its session, never for another session's. The tries
    // wait on the network on workers of their own, never on "process_msg_thread", where pushes
    // and pages are handled; the answer is written there. Resolves with whether the server took
    // the message.
    QtPromise::QPromise<bool> SendMsg(const CMsgInfo& msg);
    bool RemoveUnsendMsg(const QString& reqId);
    // Whether the session's message of that id is in the local store; the caller waits for it.
    [[nodiscard]] bool IsMsgStored(const QString& sessId, qint64 msgId) const;
    void UpdateMsgInfoToFail(const CMsgInfo& msg);
    // The rows an earlier run left sending: settled when the server holds their message, else
    // failed. Resolves with the sessions whose rows changed.
    QtPromise::QPromise<QStringList> UpdateAllUnsendMsgInfoToFail();
    void SaveSessDraft(const QJsonObject& draft);

    // --- message pages (session_model_pages.cpp); main thread
    void GetSessMsgInfoList(const QString& reqId, const QString& sessId, double from, double to, bool ascending,
                            int fromType);
    QtPromise::QPromise<std::vector<CMsgInfo>> AsyncGetMsgInfoList(SessMsgReq req, bool ascending);
    void GetLastMsgList(const QString& sessId);
    QtPromise::QPromise<std::vector<CMsgInfo>> GetDownloadFileMsgInfo(const QString& sessId, qint64 msgId);

    // --- the recent-session list and its rows (session_model_recent.cpp, session_model_rows.cpp)
    void GetRecentSessListFromLocal(int32_t fromType);
    void GetRecentSessListFromNet(int32_t retryCount);
    void RemoveRecentSessList(const QStringList& sessIds);
    void UpdateRecentSessSepcialSysInfo(const QString& sessId);
    void RemoveSessIdFromList(const QString& sessId);
    // The pause before the next try of a failed server load; tests replace it.
    // own: the model's own pause when empty; tests shorten it
    void SetRecentRetryDelay(std::function<int()> delayMs);

    // The signed-in user (0 before the first sign-in) and the key of the pinned-session value.
    [[nodiscard]] qint64 LoginUserId() const { return m_loginUserId; }
    [[nodiscard]] QString StickyKey() const { return m_stickyKey; }

signals:
    void onSendSMSResult(QMap<QString, bool> sendMsgResult);
    void onSendSMSArgsError(QString msg);
    void onNewMessage(QString sessionId, CMsgInfoList msgList);
    void onSessionChanged(CSessionInfo session);
    void onGetSMSHistoryMsgInfoListSucc(CMsgInfoList smslist, bool isToShow);
    void onUpdateItemSessItemInfo(SessionItemInfo itemInfo);
    void onUpdateReceiptHasReadDone(QString sessionId);
    void onGetRecentSessListSucc(int32_t fromType, CSessionInfoList sessList, RecentSessShowInfoList showList);
    void onGetSessListDraftListSucc(std::map<QString, CMsgInfoList> drafts);
    void onGetSessHistoryMsgInfoListSucc(QString sessId, CMsgInfoList msgList, int fromType);
    void onMsgInfoListForTotalViewWndSucc(QString sessId, CMsgInfoList msgList, int fromType);
    void onOpenSMSSucc(QString reqId, CSessionInfo session, CUserInfoList users);
    void onGetGlobalSearchSucc(QString json);
    void onGetSessHistoryMsgInfoListByKeyWordSucc(QJsonObject jsonStr);
    void onGetFileHistoryMsgInfoListSucc(QJsonObject json, CMsgInfoList msgList);
    void onGetImagesHistoryMsgInfoListSucc(QJsonObject json);
    void onGetTransMsgInfoListSucc(QString sessId, CMsgInfoList msgInfoList);
    void onGetSingleSessStateSucc(QString sessId, zr_gen::UserStateList states);
    void onGetSessMemberStateSortSucc(CSessionInfo session, IMShowInfo showInfo, CUserInfoList users);
    void onRecvSessChangedSucc(CSessionInfo session, IMShowInfo showInfo, CUserInfoList users);
    void onUpdateSessMemberFail(QString sessId, QString errTip);
    void onOneRecentSessUpdateSucc(QString sessId, int32_t updateType, RecentSessShowInfo showInfo);
    void onSendMsgSucc(QString reqId, CMsgInfo msgInfo);
    // errText: the server's or the transport's words for the failure (may be empty).
    void onSendMsgFail(QString reqId, CMsgInfo msgInfo, int32_t errCode, QString errText);
    void onCreateSingleSessSucc(QString reqId, CSessionInfo session, IMShowInfo showInfo, CUserInfo user,
                                bool isFromForward);
    void onCreateMultipleSessSucc(QString reqId, CSessionInfo session, IMShowInfo showInfo, CUserInfoList users,
                                  bool isFromForward);
    void onCreateAppSessionSucc(CSessionInfo session, IMShowInfo showInfo, bool isFromForward);
    void onOpenSessSucc(QString reqId, CSessionInfo session, IMShowInfo showInfo, CUserInfoList users);
    void onSessFail(QString reqId, QString errTip);
    void onUpdateSessInfoSucc(QString reqId, CSessionInfo sessInfo);
    void onGetRevokeEvent(EventInfo event, RevokeMsgShowInfo revokeMsgShowInfo);
    void onRevokeMsgSucc(QString sessId, qint64 msgId, RevokeMsgShowInfo revokeMsgShowInfo);
    void onRevokeMsgFail(QString sessId, QString tipShow);
    void onGetStickChangedUpdate(StickySessInfoList stickySessList);
    void onDestoryGroupSessEvent(QString sessId);
    void onUpdateSessRightRsp(QString sessId, bool ret);
    void onUpdateSessAdminRsp(QString sessId, qint64 gid, qint64 opType, bool ret);
    void onDestoryMultipleSessSuss(QString reqId, QString sessId);
    void onExitMultiSessRsp(QString sessId, bool isSuccess, QString tipErr);
    void onGetSessNoDisturbSucc(std::vector<QString> added, std::vector<QString> removed);
    void onSetSessNoDisturbDone(QString getSessionId, bool getOnoff, bool isSuccess);
    void onUpdateSpecialMsgHasReadSucc(QString reqId, QString sessId, qint64 msgId);
    void onUpdateSpecialMsgHasReadFail(QString reqId, QString tipStr);
    void onUpdateSpecialMsgListHasReadSucc(QString reqId, QString sessId, std::vector<qint64> msgIds);
    void onUpdateSpecialMsgListHasReadFailed(QString reqId, QString tipStr);
    void onGetSpecialSessAllUnreadMsgInfoListSucc(QString reqId, CMsgInfoList unreadMsgInfoList, int actType);
    void onGetSpecialSessAllUnreadMsgInfoListFailed(QString reqId);
    void onPrepareRecordMsgListSucc(QString recordTitle, CMsgInfoList recordMsgList, QString sessMsgId);
    void onDeleteMsgSucc(QString sessId, CSessionInfo sessInfo, std::vector<qreal> msgIdList);
    void onDeleteMsgFail(QString sessId, QString tipShow);
    void onGetNextImageInOneSessSucc(QString sessId, QString filePath, qint64 msgId);
    void onGetNextImageInOneSessFail(QString sessId);
    void onGetPreImageInOneSessSucc(QString sessId, QString filePath, qint64 msgId);
    void onGetPreImageInOneSessFail(QString sessId);
    // Whether the session holds pictures before and after the message's (ProbeImagesInOneSess).
    void onImagesAroundInOneSess(QString sessId, qint64 msgId, bool before, bool after);
    void onUpdateReceiptStatus(CMsgInfoList msgList);
    void onGetSentiveWordsSuccess(SentiveWordsInfo sentiveWords);
    void onGetAnnouncementUpdate(QString sessId);
    void onGetAnnouncementModifiersUpdate(QString sessId);
    void onShowUncheckedAnnoce(QString sessId, bool isShow);
    void onCustomMenuPostUploadPercent(QUrl url, int percen, CAutoTimeOutEventLoop* loop);
    void onCustomMenuInfoListUpdateSucc(QString menuType, qint64 version, CustomMenuInfoList menuInfoList);
    void onCustomMenuOptPostSuccess();
    void onSessMuteStateUpdate(QString sessId, qint64 version);
    void onSessMuteUpdateFailed(QString sessId, ErrInfo errInfo);
    void onCaptureDone(QString redId, int32_t resultType, QString imagePath, qlonglong timeMs);
    void onGetChatExtVoteSucc(QString redId, QString url);
    void onGetChangedAvatarInfoListSucc(CAvatarInfoList avatarList);
    void onUpdateMultiSessAdminRsp(QString sessId, bool isSucc, ErrInfo errInfo);
    void onGetAppSessLinkPicUrlSucc(QString reqId, QString linkUrl);
    void onChangeMsgIdToFloatSucc(CSessionInfo session);
    void onOpenExternalLink(QUrl url);
    void onGetRemoteAssistanceOnOff(bool error);
    void onMeetingGetCall(MeetingCallTipInfo tipInfo);
    void onPrepareCustomMenuDataDone(QString reqId, QString url, CustomMenuInfo itemInfo, QString compressedPath);
    void onPrepareCustomMenuDataNewDone(QString reqId, QString url, CustomMenuInfo itemInfo, QString compressedPath,
                                        QString filesJson);
    void onPostCustomMenuSuccAndLoadResponse(QString reqId, CustomMenuInfo menuInfo, QByteArray responseHtml,
                                             QString url);
    void onPostCustomMenuFailed(QString reqId, int errCode, QString errTipStr);

private slots:
    void _onLoginSucc(qint64 gid);
    void _onSessionChanged(zr_gen::PushSessionInfo push);

private:
    friend struct SessionModelTestAccess;

    // --- display preparation (session_model_display.cpp); worker threads
    void _prepareSession(CSessionInfo& info, const CMsgInfo& msg, const CUserInfo& sender,
                         const CUserInfoList& members);
    bool _prepareSessionByMsg(CSessionInfo& info, const CMsgInfo& msg);
    void _handleSessionInfoLastMsg(CSessionInfo& info);
    void _fillMsgSenderInfo(CMsgInfoList& msgs);
    void _getUserInfoMap(std::set<qint64>& gids, QMap<qint64, CUserInfo>& users, bool localOnly);
    void _initMsgReceiptMap(CMsgInfo& msg, const CSessionInfo& info);
    [[nodiscard]] static bool _isSessManager(qint64 gid, const CSessionInfo& info);
    void _getSessInfo(const QString& sessId, CSessionInfo& info);
    void _updateSessAvatarInfo(const QString& sessId);
    bool _getImShowInfo(const CSessionInfo& info, const CUserInfoList& users, IMShowInfo& show, bool localOnly);
    bool _getAppSessionImShowInfo(const CSessionInfo& info, IMShowInfo& show);
    // The picture of an application: its icon in the app folder, else the default.
    QString _appPicturePath(const EntAppInfo& app) const;
    // Title of a session row, by type, then by the assistants' ids; "Undefined" when empty.
    QString _getSessDisplayName(const CUserInfoList& members, const CSessionInfo& info, const EntAppInfo& app);
    static QString _lastMsgLabel(const CMsgInfo& msg);
    static QString _voteText(const QString& content, const QString& langCode);
    [[nodiscard]] bool _isAtMeSession(const QString& sessId) const;
    void _addAtMeSession(const QString& sessId);

    // --- session headers (session_model_header.cpp); any thread
    void _getGroupSessionImShowInfo(const CSessionInfo& session, CUserInfoList& users, IMShowInfo& info);
    void _getSingleSessionImShowInfo(const CUserInfo& user, IMShowInfo& info, bool localOnly);
    QString _makeDefaultGroupTitle(CUserInfoList users, qint64 initiator, qint64 ownGid) const;
    void _sortMembersByState(const std::vector<zr_gen::UserState>& states, CUserInfoList& users);
    void _getUserDeptPositionText(qint64 gid, QString& deptText, QString& positionText);
    qint64 _getPeerGidFromMembers(const std::set<qint64>& members) const;
    void _updatePeerUserInfo(qint64 peerGid, const QString& sessId);
    [[nodiscard]] QString _showName(const QString& account, const QString& chsName) const;
    [[nodiscard]] int _nameRule(bool noFetch) const;
    [[nodiscard]] qint64 _nowMs() const;
    [[nodiscard]] std::shared_ptr<CStateModel> _stateModel() const;

    // --- receiving (session_model_receive.cpp); "process_msg_thread"
    struct WaitingPush {
        int32_t version = 0; // of the highest push
        double msgId = 0; // the highest pushed id
        double lowestId = 0; // the lowest id merged into it
    };
    void _receiveWaitingPush(const QString& sessId);
    // The receive road of one push (and the pushes merged into it, from lowestId); false when
    // nothing was announced.
    bool _receiveNewMessage(const QString& sessId, int32_t version, double msgId, double lowestId);
    // The pushed message is already stored as the server has it (a push delivered again).
    bool _isStoredAlready(const QString& sessId, double msgId, const std::vector<CMsgInfo>& fetched);

    // --- sending (session_model_send.cpp)
    using SendResolve = QtPromise::QPromiseResolve<bool>;
    // Any thread: the send joins the end of its session's line; the first of a line goes out.
    void _queueSend(const CMsgInfo& msg, const SendResolve& resolve);
    void _startSend(const CMsgInfo& msg, const SendResolve& resolve);
    // On "process_msg_thread", once the head of the session's line is answered: the next goes out.
    void _sendNext(const QString& sessId);
    // On a send worker: the tries, then the answer to "process_msg_thread".
    void _sendTask(CMsgInfo msg, const SendResolve& resolve);
    void _finishSend(CMsgInfo msg, qint64 previousMaxId, bool sent, qint64 timex, qint64 serverId,
                     const ErrInfo& error, const QtPromise::QPromiseResolve<bool>& resolve);
    // Any thread: the server ended the sign-in; sends stop where they are.
    void _onKickedOut();
    // Any thread, while signed in: the sends the end of the last sign-in stopped are settled as the
    // server holds them (answered sent), or failed (answered with code 0, nothing to tell).
    void _settleSendsAwaitingSignIn();

    // --- pages (session_model_pages.cpp); the caller's thread
    // session: the stored record of req's session, whose floor decides which unsent rows join
    // (none: only those of the range).
    bool _getMsgInfoList(const SessMsgReq& req, const CSessionInfo* session, std::vector<CMsgInfo>& out,
                         bool ascending);

    // --- the recent-session list and rows; the caller's worker thread
    void _loadRecentFromLocal(int32_t fromType);
    void _loadRecentFromNet(int32_t retryCount);
    void _reStoreRecentSessList(const QStringList& sessIds);
    void _handleStickSessList(int32_t source, RecentSessShowInfoList& rows);
    void _handleStickSession(RecentSessShowInfo& row);
    bool _prepareRecentSessShowInfoList(const QVector<CSessionInfo>& sessions, QVector<CSessionInfo>& dropped,
                                        RecentSessShowInfoList& rows, int32_t& errorCode);
    bool _prepareRecentSessShowInfo(const CSessionInfo& session, const CMsgInfo& first, const CMsgInfo& second,
                                    RecentSessShowInfo& row, int32_t& errorCode);
    bool _prepareRecentSessDeleShowInfo(const CSessionInfo& session, RecentSessShowInfo& row);
    // The members, the peer and the session's own fields of a row; false when the members are unknown.
    bool _fillRowMembers(const CSessionInfo& session, RecentSessShowInfo& row, CUserInfoList& members);
    QString _getRecentSessMsgText(const CSessionInfo& session, const CMsgInfo& msg, bool& atMe);
    void _updateOneRecentSess(int32_t kind, const CSessionInfo& session);
    // One's own message (written on another device, or echoed back) reads the session up to itself,
    // stored and told to the server: one's own messages are never unread.
    void _readUpToOwnMsg(CSessionInfo& session, const CMsgInfo& msg);
    void _updateRecentSessAfterDelete(const CSessionInfo& session);
    [[nodiscard]] bool _isNoDisturb(const QString& sessId) const;

    // The data managers of the current sign-in, copied under the lock (workers read them while a
    // new sign-in replaces them).
    [[nodiscard]] std::shared_ptr<CSessionDataMgr> _sessionDataMgr() const;
    [[nodiscard]] std::shared_ptr<COrgDataMgr> _orgDataMgr() const;
    [[nodiscard]] std::shared_ptr<CWorkspaceDataMgr> _workspaceDataMgr() const;
    [[nodiscard]] std::shared_ptr<CSettingDataMgr> _settingDataMgr() const;

    // --- opening sessions, per-session settings, creating sessions, group administration and
    // announcements (session_model_open.cpp, _settings, _create, _group, _announce). The records
    // named with "struct" come with session_model_admin_rules.h.
public:
    // Answers onOpenSessSucc from the local stores at once, then again after the server only when
    // the members or the title changed; a later OpenSess ends this one's server phase silently.
    void OpenSess(const QString& reqId, const QString& sessId);
    void GetSessInfo(const SessionItemInfo& itemInfo);
    QtPromise::QPromise<QVector<CSessionInfo>> GetSessInfoByIds(const QSet<QString>& sessIds);
    QtPromise::QPromise<CSessionInfo> GetSessInfoFromLocal(const QString& sessId);
    void GetTipSessInfoMkii(const QString& sessId, std::function<void(const IMShowInfo&)> callback);
    // Renames a group: onUpdateSessInfoSucc, or onSessFail (reqId, tip) when the server refuses.
    void UpdateSessInfo(const QString& reqId, const CSessionInfo& sessInfo);

    static constexpr int32_t kStickyRemove = 21;
    static constexpr int32_t kStickyAdd = 22;
    void SetStickySession(int32_t action, const QString& sessId, qint64 pinTimeMs, std::function<void(bool)> callback);
    // The callback on success; onSessMuteUpdateFailed otherwise (code -7: the server is too old).
    void SetSessIdMute(const QString& sessId, const struct SessMuteInfo& info,
                       std::function<void(bool, const struct SessMuteInfo&, qint64)> callback);
    void GetSessIsMute(const QString& sessId, std::function<void(bool, const struct SessMuteInfo&)> callback);
    void GetSessNoDisturb();
    void SetSessNoDisturb(const QString& sessId, bool on);
    // Caller's thread, which waits for the store: never the main thread's hot path.
    bool IsSessNoDisturb(const QString& sessId);

    void CreateSingleSess(const QString& reqId, qint64 peerGid, bool isFromForward);
    // Opens the chat with peerGid when the model knows it, else creates it (the own gid: the file
    // assistant; another enterprise's user: an rca session).
    void PrepareCreateSingleSess(const QString& reqId, qint64 meGid, qint64 peerGid);
    void OpenSessByAccount(const QString& account);
    void CreateMultipleSess(const QString& reqId, const QString& title, bool isGroup,
                            const std::vector<qint64>& members, bool notifyResult, bool isFromForward);
    void CreateRcaMultipleSess(const QString& reqId, const QString& title, bool isGroup,
                               const std::vector<qint64>& members, bool notifyResult, bool isFromForward);
    void CreateDeptSess(const QString& reqId, int deptId, bool withSubDepts);
    void CreateRcaSingleSession(const QString& reqId, qint64 meGid, qint64 peerGid, const QString& title,
                                bool isFromForward);
    void CreateAppSession(const QString& appId, bool isFromForward);

    void DestoryMultipleSess(const QString& reqId, const QString& sessId);
    void ExitMultiSess(const QString& sessId);
    void UpdateSessMember(const QString& reqId, const QString& sessId, const std::vector<qint64>& addList,
                          const std::vector<qint64>& removeList, bool skipLimitCheck);
    void UpdateSessAdmin(const QString& sessId, qint64 initiator);
    void ApplyGroupManager(const QString& sessId, qint64 initiator);
    void UpdateMultiSessAdmin(const QString& sessId, const std::vector<qint64>& addAdminList,
                              const std::vector<qint64>& delAdminList);
    void UpdateSessRight(const QString& sessId, int right);

    using AnnouncementCallback = std::function<void(bool, const struct GroupAnnouncementInfo&)>;
    using ModifiersCallback = std::function<void(bool, const std::set<qint64>&)>;
    void GetAnnouncement(const QString& sessId, AnnouncementCallback callback);
    void GetAnnouncementFromLocal(const QString& sessId, AnnouncementCallback callback);
    void SetAnnouncement(const QString& sessId, const QString& title, const QString& content, bool isNeedCheck,
                         AnnouncementCallback callback);
    void DeleteAnnouncement(const QString& sessId, const QString& title, const QString& content, bool isNeedCheck,
                            AnnouncementCallback callback);
    // Calls back with the local list, then again with the server's unless it holds no newer one.
    void GetAnnouncementModifiers(const QString& sessId, ModifiersCallback callback);
    void GetAnnouncementModifiersFromLocal(const QString& sessId, ModifiersCallback callback);
    void SetAnnouncementModifiers(const QString& sessId, const std::set<qint64>& gids,
                                  std::function<void(bool)> callback);
    QtPromise::QPromise<std::pair<bool, bool>> GetAnnouncementCheckStatus(const QString& sessId, qint64 gid);
    QtPromise::QPromise<std::set<qint64>> GetAnnouncementCheckedList(const QString& sessId);
    QtPromise::QPromise<int> GetAnnouncementConfirmCount(const QString& sessId);
    QtPromise::QPromise<bool> SetAnnouncementChecked(const QString& sessId, qint64 gid);

private:
    // Worker threads.
    void _openSessTask(const QString& reqId, const QString& sessId);
    [[nodiscard]] bool _isCurrentSess(const QString& sessId) const;
    [[nodiscard]] bool _isKnownSession(const QString& sessId) const;
    void _cacheShowInfo(const QString& sessId, const IMShowInfo& info);
    void _prepareCreateSingleSess(const QString& reqId, qint64 meGid, qint64 peerGid);
    void _createSingleSess(const QString& reqId, qint64 peerGid, bool isFromForward);
    void _createRcaSingleSession(const QString& reqId, qint64 meGid, qint64 peerGid, const QString& title,
                                 bool isFromForward);
    void _createMultipleSess(const QString& reqId, const QString& title, bool isGroup,
                             const std::vector<qint64>& members, bool notifyResult, bool isFromForward, bool rca);
    void _createAppSession(const QString& appId, bool isFromForward);
    void _checkLastMsg(CSessionInfo& session);
    [[nodiscard]] int _groupMemberLimit() const;
    [[nodiscard]] qint32 _serverVersion(ErrInfo& error) const;
    [[nodiscard]] bool _isRcaSession(const QString& sessId);
    void _answerSessFail(const QString& reqId, const QString& errTip);
    [[nodiscard]] QString _makeGroupAnnouncementJson(const QString& title, const QString& content, bool isNeedCheck);
    // The record of an announcement text; an author who may not write the group's announcement
    // is not shown.
    void _buildAnnouncementRecord(const QString& text, struct GroupAnnouncementInfo& info, bool checkAuthor);
    [[nodiscard]] QString _makeGroupAnnouncementInfoSenderStr(qint64 gid);
    void _writeAnnouncement(const QString& sessId, const QString& title, const QString& content, bool isNeedCheck,
                            AnnouncementCallback callback, bool deleting);

    // --- recall and deletion, read state and receipts, history searches and the history pages'
    // documents, pictures, the total view and chat records, member presence, SMS
    // (session_model_recall.cpp, _read, _history, _images, _members, _sms; the pure rules in
    // session_model_history_rules.h).
public:
    // gid -> (display name, avatar path).
    using MemberNameMap = std::map<qint64, std::pair<QString, QString>>;
    using ReceiptCallback = std::function<void(const CMsgInfo&, const MemberNameMap&)>;

    // "process_msg_thread": onRevokeMsgSucc, or onRevokeMsgFail with the user's tip.
    void RevokeSessionMsg(const QString& sessId, qint64 msgId, const RevokeMsgShowInfo& info);
    // "process_msg_thread": the row (kind 20) and onDeleteMsgSucc, or onDeleteMsgFail.
    void DeleteLocalMsgList(const QString& sessId, const std::vector<double>& msgIds, bool flag);

    // Pool tasks. Always true; onSessionChanged once the read position moved.
    bool UpdateLastReadMsgId(const QString& sessId, qint64 msgId, qint64 time);
    void SetSessMsgsReceiptHasRead(const QString& sessId, const QSet<qint64>& msgIds);
    // The callback runs on the main thread, unless the message cannot be read.
    void GetReceiptStatus(const QString& sessId, qint64 msgId, ReceiptCallback callback);
    QtPromise::QPromise<MemberNameMap> GetNameAndImgFromGidList(const std::set<qint64>& gids);
    // Broadcast and system sessions; the answers carry reqId (and actType) unchanged.
    void GetSpecialSessAllUnreadMsgInfoList(const QString& reqId, const QString& sessId, int actType);
    void UpdateSpecialMsgHasRead(const QString& reqId, const QString& sessId, qint64 msgId);
    void UpdateSpecialMsgAllHasRead(const QString& reqId, const QString& sessId);

    // "process_gsearch_thread"; each answers with its document signal. Always true.
    bool GetMsgInfoListByKeyWord(const QString& sessId, const QStringList& keywords, int unused);
    bool GetMsgInfoListBySender(const QString& sessId, const QString& senderJson, int unused);
    bool GetMsgInfoListBySenderAndKeyWord(const QString& sessId, const QString& senderJson, int unused);
    bool GetChatFileAndImageList(const QString& sessId, bool unused);
    // Nothing is emitted when the search fails.
    void SearchGlobalByKeyWord(const QString& keyword, bool unused);

    // Pool tasks.
    void GetNextImageInOneSess(const QString& sessId, qint64 msgId);
    void GetPreImageInOneSess(const QString& sessId, qint64 msgId);
    void ProbeImagesInOneSess(const QString& sessId, qint64 msgId);
    void GetSessMsgInfoListForTotalViewWnd(const QString& reqId, const QString& sessId, qint64 from, qint64 to,
                                           bool unused, int fromType);
    // Chat records (msgType 12) only.
    void PrepareRecordMsgList(const CMsgInfo& msg);

    // Pool task: the peer's state of a one-to-one session, else a new header when some member's
    // state differs from lastStates.
    void GetSessUserState(const CSessionInfo& session, const zr_gen::UserStateList& lastStates);

    // Pool tasks; a request that cannot be prepared answers onSendSMSArgsError with the reason.
    void OpenSendSMS(qint64 peerGid);
    void OpenSendSMS(const QString& sessId);
    void CreateDeptSessForSMS(qint64 deptId);
    void ToSendSMS(const CMsgInfo& msg, const QSet<QString>& mobiles);
    // "process_gsearch_thread". Always true.
    bool GetSmsHistoryMsgInfoList(bool isToShow);

private slots:
    // A read notice from another device of the signed-in user.
    void _onMsgHasRead(zr_gen::MsgReadInfo info);

private:
    friend struct SessionModelHistoryTestAccess;
    // A recall made elsewhere (server event 11); fills event.senderName. The caller's thread.
    void _handleRevokeEvent(EventInfo& event);
    [[nodiscard]] static bool _parseImEventReceipt(const QString& eventJson, MsgReceiptState& out, qint64& version);
    // Where the client keeps files of its own: the receive folders and the picture cache.
    [[nodiscard]] QStringList _ownFileFolders() const;
    void _onMsgHasReadTask(const QString& sessId, qint64 msgId, qint64 time);
    [[nodiscard]] MemberNameMap _memberNameMap(const QVector<CUserInfo>& users, qint64 skipGid);
    void _refreshSpecialRow(const QString& sessId);
    // The session store of the current sign-in (the searches and the chat-record files).
    [[nodiscard]] std::shared_ptr<class CSessionStoreProxy> _sessionStore() const;
    using StoreSearch = std::function<bool(class CSessionStoreProxy&, std::vector<CMsgInfo>&)>;
    void _keywordSearchTask(const QString& sessId, const StoreSearch& search, const QStringList& keywords);
    void _chatFileAndImageTask(const QString& sessId);
    void _globalSearchTask(const QString& keyword);
    void _imageStep(const QString& sessId, qint64 msgId, bool next);
    void _smsHistoryTask(bool isToShow);
    void _answerSmsArgsError(const QString& tip);

    // --- app-session links, votes, sensitive words, capture and external links
    // (session_model_links.cpp); each call returns at once and works on a pool worker.
public:
    void GetAppSessLinkPicUrl(const QString& reqId, const QString& sessId, const QString& articleId);
    void GetChatExtVote(const QString& reqId, const QString& sessId, int32_t voteType);
    void GetSentiveWords();
    // Settles false when the switch cannot be read.
    QtPromise::QPromise<bool> GetRemoteAssistanceDisplay();
    // The program runs with its argument list (no shell) and is killed after a time-out.
    void StartCaptureProcess(const QString& redId, const QString& sessId, const QString& program,
                             const QStringList& args, const QString& replyFile);
    // Web links go to onOpenExternalLink, the identity token only into enterprise links. A local
    // path goes there as the "file:" URL of a folder inside the user's receive or image folders,
    // which the receiver shows only after asking the user; other paths are refused.
    void OpenExternalLink(const QString& link);
    [[nodiscard]] SentiveWordsInfo GetSentiveWordsCopy() const;
private:
    [[nodiscard]] QStringList _revealRoots() const;
    SentiveWordsInfo m_sentiveWords; // main thread

    // --- custom menus (session_model_menus.cpp)
public:
    static constexpr qint64 kCustomMenuRefreshIntervalMs = 10000;
    static constexpr int kCustomMenuZipTimeoutMs = 30000;
    static constexpr char kCustomMenuUploadPath[] = "/v3/api/zrapp/export/upload.complex.zip";

    // Pool task answering onCustomMenuInfoListUpdateSucc; refused within 10 s of the kind's last refresh.
    void UpdateCustomMenuItemInfoList(const QString& menuType);
    // Pool tasks packing the messages ("chat.json" and their local files under "file") into a zip of
    // stored entries in the custom-menu upload folder; onPrepareCustomMenuData[New]Done answers with
    // the zip's path, or with an empty path when no zip was made (7-Zip missing, failed or timed
    // out, or the request cancelled). The "New" form also answers the collected files as JSON.
    void PrepareCustomMenuData(const QString& reqId, const CMsgInfoList& msgs, const CustomMenuInfo& menu,
                               const QString& url);
    void PrepareCustomMenuDataNew(const QString& reqId, const CMsgInfoList& msgs, const CustomMenuInfo& menu,
                                  const QString& url);
    // Caller's thread. Cancelling a packing stops it before 7-Zip, or kills 7-Zip within a moment;
    // its work folder and zip are removed. Requests that are not packing are ignored.
    void SetCustomMenuPostCancelled(const QString& reqId, bool cancelled);
    // Pool task: uploads the zip and answers onPostCustomMenuSuccAndLoadResponse with the server's
    // reply, which carries the user's identity token under "token" only when url is on one of the
    // enterprise's hosts, or onPostCustomMenuFailed (-2: no identity token).
    void UploadCustomMenuZip(const QString& reqId, const QString& url, const QString& zipPath,
                             const CustomMenuInfo& menu);
    // Aborts the upload of reqId; a packing is left alone.
    void CancelCustomMenuPost(const QString& reqId);
    // The 7-Zip program ("7z" on the PATH by default; a name without "/" is looked up on the PATH)
    // and how long it may run. Any thread.
    void SetCustomMenuZipProgram(const QString& program, int timeoutMs = kCustomMenuZipTimeoutMs);

private slots:
    void _onPostCustomMenuUploadProgress(QUrl url, qlonglong bytesSended, qlonglong bytesTotal);

private:
    // A collected file: its file id and local path.
    using CustomMenuFile = std::pair<QString, QString>;
    // Marks the request as not cancelled and posts the packing.
    void _postCustomMenuPreparation(const QString& reqId, const CMsgInfoList& msgs, const CustomMenuInfo& menu,
                                    const QString& url, bool withFilesJson);
    // Pool workers.
    void _prepareCustomMenuTask(const QString& reqId, const CMsgInfoList& msgs, const CustomMenuInfo& menu,
                                const QString& url, bool withFilesJson);
    // The zip's path, empty when none was made. chatJson: the text of "chat.json".
    QString _genCustomUploadZip(const QString& reqId, const QByteArray& chatJson,
                                const std::vector<CustomMenuFile>& files);
    bool _newCompress(const QString& reqId, const QString& zipPath, const QString& workDir);
    [[nodiscard]] bool _isCustomMenuCancelled(const QString& reqId) const;
    void _uploadCustomMenuZip(const QString& reqId, const QString& url, const QString& zipPath,
                              const CustomMenuInfo& menu);
    void _answerCustomMenuPostFailed(const QString& reqId, int errCode, const QString& errTip);

    // m_menuMutex guards the members below; never held while 7-Zip, a transfer or a signal runs.
    mutable std::mutex m_menuMutex;
    std::map<QString, qint64> m_menuRefreshTimes; // menu kind -> ms of its last refresh
    QMap<QString, bool> m_customMenuCancelled; // request id -> cancelled, while it is packing
    QMap<QString, QString> m_customMenuPackings; // request id -> work folder, while 7-Zip runs
    QString m_customMenuZipProgram = QStringLiteral("7z");
    int m_customMenuZipTimeoutMs = kCustomMenuZipTimeoutMs;

    // --- server notices and events (session_model_notices.cpp)
private slots:
    // Connected at sign-in; queued from the hub. Handles the data types of
    // session_model_notice_rules.h and ignores the others.
    void _onNoticeSucc(zr_gen::NoticeInfo noticeInfo);
private:
    // Each posts its task to the pool with a copy of the notice text.
    void _getEventList();
    void _handleImmediateEvent(const QString& eventText);
    void _handleCommonCfgEvent(const QString& eventText, const QString& stickyKey);
    // The tasks; pool threads.
    void _eventListTask();
    void _immediateEventTask(const QString& eventText);
    void _commonCfgEventTask(const QString& eventText, const QString& stickyKey);
    // The caller's thread. False when the text is no JSON.
    bool _parseCommonCfgEventKey(const QString& eventText, QString& key, qint64& version);
    // Server events 13 and 14: the session leaves the store, then the views hear of it.
    void _handleGroupEvent(const EventInfo& event);

    std::atomic<qint64> m_loginUserId{0};
    QString m_stickyKey;
    std::shared_ptr<CSessionDataMgr> m_sessionDataMgr;
    std::shared_ptr<CSettingDataMgr> m_settingDataMgr;
    std::shared_ptr<COrgDataMgr> m_orgDataMgr;
    std::shared_ptr<CWorkspaceDataMgr> m_workspaceDataMgr;

    // Containers that worker tasks and the main thread share; m_mutex guards all of them and the
    // data-manager pointers above, and is never held while a data manager or a signal runs.
    mutable std::mutex m_mutex;
    QVector<QString> m_atMeSessIds;
    std::map<QString, IMShowInfo> m_showInfoCache;
    std::vector<QString> m_noDisturbList; // ascending
    QVector<CSessionInfo> m_cachedSessList;
    QString m_currentSessId;
    std::map<qint64, qint64> m_peerRefreshTimes; // peer gid -> ms of the last refresh
    std::function<qint64()> m_clock;
    std::map<QString, WaitingPush> m_waitingPushes; // one receive task queued per session
    // session id -> its sends in the order given; the first is on its way to the server.
    std::map<QString, std::deque<std::pair<CMsgInfo, SendResolve>>> m_sendLines;
    // Sends whose sign-in the server ended before their answer, still being sent in the store.
    std::vector<CMsgInfo> m_sendsAwaitingSignIn;
    bool m_signInEnded = false; // under m_mutex
    std::function<int()> m_recentRetryDelay;
    std::shared_ptr<CStateModel> m_stateModel;
};
