#pragma once

// The REST calls on chat sessions and their messages: sending, history, sessions and their
// members, announcements, events, push mode, read receipts and message states. Every call blocks
// its worker thread (never the Qt main thread) until the server answered; the service keeps no
// state, so calls may run on several threads at once. Made and owned by the session data manager.
//
// Failures always leave a non-zero code in the error record: the server's status, this class's
// mapped code, or a client code (-2 no answer, -3 not JSON, -5 unreadable data).

#include "service_base.h"
#include "session_service_records.h"

#include "data/msg_info.h"
#include "data/sess_msg_req.h"
#include "data/session_info.h"
#include "data/store/session_store_records.h"

#include <QSet>
#include <QString>
#include <QVector>

#include <set>
#include <utility>
#include <vector>

class CSessionService final : public CServiceBase {
    Q_OBJECT

public:
    explicit CSessionService(QObject* parent = nullptr);

    // Messages. A send carries the message's request id, so a retried send is recognised.
    bool SendMsg(const CMsgInfo& msg, qint64& timex, qint64& msgId, CServiceError& error);
    bool SendAppMsg(const CMsgInfo& msg, qint64& timex, qint64& msgId, CServiceError& error);
    bool SendRcaMsg(const CMsgInfo& msg, qint64& timex, qint64& msgId, CServiceError& error);
    bool SendSms(const QSet<QString>& mobiles, const QString& content, CSmsMsgResult& result, CServiceError& error);
    // from > to fails without a request; status 1002201 ("no messages") is a success adding nothing.
    bool GetMsgInfoList(const QString& sessionId, qint64 from, qint64 to, std::vector<CMsgInfo>& msgs,
                        CServiceError& error);
    bool GetSessMsgList(const SessMsgReq& req, std::vector<CMsgInfo>& msgs, CServiceError& error);
    bool GetSessLastestMsg(const std::vector<QString>& sessionIds, std::vector<CMsgInfo>& msgs,
                           std::vector<QString>& absentIds, CServiceError& error);
    bool RevokeSelfSendMsg(const QString& sessionId, qint64 msgId, CServiceError& error);
    bool RevokeRcaMsg(const QString& sessionId, qint64 msgId, CServiceError& error);
    bool UpdateLastReadMsg(const QString& sessionId, qint64 msgId, qint64 time, CServiceError& error);

    // Sessions.
    bool CreateSingleSession(qint64 peer, CSessionInfo& session, CServiceError& error);
    bool CreateMultipleSession(const QString& title, bool isGroup, const std::vector<qint64>& members,
                               CSessionInfo& session, CServiceError& error);
    bool CreateRcaSession(const QString& title, const std::vector<qint64>& members, CSessionInfo& session,
                          CServiceError& error);
    bool CreateAppSession(const QString& appId, CSessionInfo& session, CServiceError& error);
    bool GetSessInfo(const QString& sessionId, CSessionInfo& session, CServiceError& error);
    bool GetSessInfoList(const QVector<QString>& sessionIds, QVector<CSessionInfo>& sessions);
    bool GetHistorySnippetList(QVector<CSessionInfo>& sessions, int32_t from, int32_t count, CServiceError& error);
    bool UpdateSessInfo(const CSessionInfo& session, bool isRca, CServiceError& error);
    bool UpdateSessMember(const QString& sessionId, const std::vector<qint64>& added,
                          const std::vector<qint64>& removed, CSessionInfo& session, bool isRca,
                          CServiceError& error);
    // Not for connected-enterprise sessions: false without a request.
    bool UpdateSessAdmin(const QString& sessionId, bool isRca, qint64 initiator, const std::vector<qint64>& addedAdmins,
                         const std::vector<qint64>& removedAdmins, CServiceError& error);
    bool UpdateSessRight(const QString& sessionId, int32_t right, bool isRca, CServiceError& error);
    bool ExitSession(const QString& sessionId, bool isRca, CServiceError& error);
    bool DestroySession(const QString& sessionId, bool isRca, CServiceError& error);
    // Pairs of (the session's highest message id, session id).
    bool RemoveSessionList(const std::vector<std::pair<qint64, QString>>& items, CServiceError& error);

    // Announcements: failures are logged only.
    bool GetAnnouncementCheckStatus(const QString& sessionId, qint64 gid, bool& isConfirm);
    bool GetAnnouncementCheckedList(const QString& sessionId, std::set<qint64>& gids);
    bool GetAnnouncementConfirmCount(const QString& sessionId, int32_t& count);
    bool GetAnnouncementTodoList(qint64 gid, std::vector<QString>& sessionIds);
    bool SetAnnouncementChecked(const QString& sessionId, qint64 gid);

    // Events and push mode. An empty event list is a success.
    bool GetAllEventInfoList(QVector<EventInfo>& events, CServiceError& error);
    bool SetHasReadEventInfo(qint64 id, CServiceError& error);
    bool GetSessNoDisturb(std::vector<QString>& sessionIds, CServiceError& error);
    bool SetSessNoDisturb(const QString& sessionId, bool on, CServiceError& error);

    // Read receipts and message states.
    bool GetReceiptStatus(const QString& sessionId, qint64 msgId, std::vector<qint64>& readers);
    bool SetSessReceiptMsgsHasRead(const QString& sessionId, const QSet<qint64>& msgIds);
    // version: the caller's last one in, the server's new one out.
    bool GetNewReceiptList(qint64& version, std::vector<MsgReceiptState>& states);
    // A state of 4 reads as 0.
    bool GetMultiMsgState(const QString& sessionId, const std::vector<qint64>& msgIds,
                          std::vector<std::pair<double, int32_t>>& states, CServiceError& error);
    bool SetSessMsgState(const QString& sessionId, const std::vector<qint64>& msgIds, int32_t state,
                         CServiceError& error);

    // The session calls' own status table; replaces the base table wholly.
    bool _handleStatusCode(const QJsonObject& reply, CServiceError& error) override;

private:
    enum class Log { None, Plain, Spaced };

    // One range of GetMsgInfoList, split while the server's reply is too large to take.
    bool _getMsgRange(const QString& sessionId, qint64 from, qint64 to, std::vector<CMsgInfo>& msgs,
                      CServiceError& error);
    bool _send(const QString& path, const CMsgInfo& msg, bool rca, qint64& timex, qint64& msgId, CServiceError& error);
    // Success when the reply's status is 0; otherwise its status goes into the error (logged as asked).
    bool _plainCheck(const CCipherHttpRsp& reply, CServiceError& error, Log log);
    // As the plain check, but the error is read from the raw body, "status" or top level.
    bool _sendCheck(const CCipherHttpRsp& reply, CServiceError& error);
    // As the plain check, but the error goes through this class's status table.
    bool _statusCheck(const CCipherHttpRsp& reply, CServiceError& error);
    // Failure with a log line and no error record.
    static bool _announcementCheck(const CCipherHttpRsp& reply, const char* prefix);
    // A failure whose checks left code 0 gets the reply's own code or a client code.
    static void _ensureFailureCode(const CCipherHttpRsp& reply, CServiceError& error);
    static bool _openSession(const CCipherHttpRsp& reply, CSessionInfo& session);
};
