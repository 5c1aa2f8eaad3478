// Sending with retries, the send road around the unsent row, SMS, recalls and the local records
// kept around sending.

#include "session_data_mgr.h"

#include "data/net/session_service.h"
#include "data/store/session_store_proxy.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"
#include "platform/thread_pool.h"

#include <algorithm>
#include <limits>
#include <map>

using session_data::SendPath;

// Makes a single attempt without a pause or retry; SendMessageW repeats it through RunSendTries.
bool CSessionDataMgr::_sendOnce(const CMsgInfo& msg, qint64& timex, qint64& msgId, ErrInfo& error)
{
    switch (session_data::ChooseSendPath(msg.sessType, msg.sessionId)) {
    case SendPath::Rca:
        return m_service->SendRcaMsg(msg, timex, msgId, error);
    case SendPath::App:
        return m_service->SendAppMsg(msg, timex, msgId, error);
    case SendPath::Client:
        break;
    }
    return m_service->SendMsg(msg, timex, msgId, error);
}

// Blocks the calling thread until the send succeeds or is given up. The pauses alone can add up to
// 55 seconds, so it belongs on a worker such as the send queue. On success timex and msgId hold
// the server's values.
bool CSessionDataMgr::SendMessageW(const CMsgInfo& msg, qint64& timex, qint64& msgId, ErrInfo& error)
{
    if (_stopped()) {
        error = ErrInfo{-1, QStringLiteral("the session data manager is shut down")};
        return false;
    }
    if (m_signInEnded) {
        error = ErrInfo{kSendSignInEnded, QStringLiteral("the sign-in has ended")};
        return false;
    }
    // The stop test is asked around each pause, so a shutdown or an ended sign-in prevents the
    // next try; an attempt already running is not interrupted by it.
    const bool sent = session_data::RunSendTries(
        [&](ErrInfo& tryError) { return _sendOnce(msg, timex, msgId, tryError); }, [this](int ms) { _sleep(ms); },
        [this] { return _stopped() || m_signInEnded; }, error);
    // A refusal keeps its own code, because the server has clearly answered and the row may be
    // marked failed. Other failures are ambiguous here, and the replaced code makes _sendAndRecord
    // leave the row as it is.
    if (!sent && m_signInEnded && !session_data::IsSendRefusal(error.code)) {
        // Not tried again under a new sign-in: the try's message may be stored, its reply lost.
        error = ErrInfo{kSendSignInEnded, QStringLiteral("the sign-in has ended")};
    }
    if (!sent) {
        ZLOG_ERROR << " send fail and retry, sessId=" << msg.sessionId << ", msgId=" << msg.msgId
                   << " errorCode:" << error.code << "errMsg:" << error.message;
    }
    return sent;
}

// Saves the unsent row and queues the send. True means only that it was queued; the outcome
// arrives through done, on the queue's thread. After false, done is not called, though the row may
// already be stored if the queueing was what failed.
bool CSessionDataMgr::PostSendMessage(const CMsgInfo& msg, SendDone done)
{
    if (msg.reqId.isEmpty()) {
        // The request id names the unsent row: without one it could never be removed or resent.
        ZLOG_ERROR << "a message without request id is not sent, sessId=" << msg.sessionId;
        return false;
    }
    // Saved before the first try, so a run that ends here still finds it at the next start.
    if (!m_store->InsertUnsendMsgInfo(msg, msg.parentMsgId)) {
        ZLOG_ERROR << "save unsend msg failed, reqId=" << msg.reqId;
        return false;
    }
    // Keeps the manager alive until the queued task has run. The manager must therefore be owned
    // by a shared_ptr; otherwise this call throws, outside the try block below.
    auto self = shared_from_this();
    try {
        GetNamedThreadPool(QString::fromLatin1(kSendQueue))->enqueue([self, msg, done = std::move(done)] {
            self->_sendAndRecord(msg, done);
        });
    } catch (const std::exception& e) {
        ZLOG_ERROR << "send not queued: " << e.what();
        return false;
    }
    return true;
}

// Runs on the send queue and takes its own copy of the message, which it completes with the
// result. A sent message replaces its unsent row, a failed one is marked failed, and one cut off
// by the end of the sign-in keeps its row untouched, so that SettleOrFailEarlierUnsent can later
// check it against the server.
void CSessionDataMgr::_sendAndRecord(CMsgInfo msg, const SendDone& done)
{
    qint64 timex = 0;
    qint64 msgId = 0;
    ErrInfo error;
    const bool sent = SendMessageW(msg, timex, msgId, error);
    if (sent) {
        msg.msgId = static_cast<double>(msgId);
        msg.sendTime = timex;
        msg.sender = m_gid;
        msg.sendState = 0;
        // One transaction: after a crash the message is either sent and stored, or still unsent.
        if (!m_store->SaveSentMsg(msg, msg.reqId)) {
            // The server has the message by now, so a failed save is only logged and done still
            // hears of a success.
            ZLOG_ERROR << "save sent msg failed, reqId=" << msg.reqId;
        }
    } else if (error.code != kSendSignInEnded) {
        // State 2 marks a failed row, which ResendUnsentMessages passes over. An error without a
        // code leaves failReason empty.
        msg.sendState = 2;
        msg.failReason = error.code != 0 ? error.message.trimmed() : QString();
        m_store->UpdateMsgInfoToFail(msg);
    }
    // Called after the store is updated, so a callback that reads the store finds the outcome
    // there.
    if (done) {
        done(sent, msg, error);
    }
}

// Walks the session titles to the session records and from there to the unsent rows, and posts the
// rows still in state 1. Returns how many were queued, not how many arrived; each queued send
// reports through its own copy of done.
int CSessionDataMgr::ResendUnsentMessages(SendDone done)
{
    int queued = 0;
    SearchShowSessionInfoList titles;
    if (!m_store->GetAllSessionTitles(titles)) {
        return 0;
    }
    QStringList ids;
    for (const SearchShowSessionInfo& title : titles) {
        ids << title.sessionId;
    }
    for (const CSessionInfo& session : m_store->GetSessInfoList(ids)) {
        std::vector<CMsgInfo> unsent;
        // The widest possible bounds, so that no row is left out by its position.
        if (!m_store->GetUnsendMsgInfoList(session.sessionId, std::numeric_limits<qint64>::min(),
                                           std::numeric_limits<qint64>::max(), unsent)) {
            continue;
        }
        for (CMsgInfo& msg : unsent) {
            if (msg.sendState != 1) {
                continue; // failed rows wait for the user's resend
            }
            // ChooseSendPath goes by the session type, so it is set from the session's record
            // before the row is posted.
            msg.sessType = session.type;
            if (PostSendMessage(msg, done)) {
                ++queued;
            }
        }
    }
    return queued;
}

// Takes the rows still being sent whose sendTime is at or before writtenBefore. With 1000 as the
// limit, a row of 1000 is checked and one of 1001 is left alone, so a send begun later is not
// failed while it is still on its way. Returns the number settled.
int CSessionDataMgr::SettleOrFailEarlierUnsent(qint64 writtenBefore, QStringList* touched)
{
    std::vector<CMsgInfo> sending;
    if (!m_store->GetSendingUnsendMsgs(sending)) {
        return 0;
    }
    // Grouped by session, so that the server is asked once per session and not once per row.
    std::map<QString, std::vector<CMsgInfo>> bySession;
    for (CMsgInfo& row : sending) {
        if (row.sendTime <= writtenBefore) {
            bySession[row.sessionId].push_back(std::move(row));
        }
    }
    return _settleOrFail(bySession, touched, nullptr);
}

// The same check for chosen request ids. An id without a row in the sending state gets no entry in
// verdicts, which differs from the empty message that stands for a failed one.
int CSessionDataMgr::SettleOrFailUnsent(const QStringList& reqIds, std::map<QString, CMsgInfo>* verdicts)
{
    std::vector<CMsgInfo> sending;
    if (reqIds.isEmpty() || !m_store->GetSendingUnsendMsgs(sending)) {
        return 0;
    }
    std::map<QString, std::vector<CMsgInfo>> bySession;
    for (CMsgInfo& row : sending) {
        if (reqIds.contains(row.reqId)) {
            bySession[row.sessionId].push_back(std::move(row));
        }
    }
    return _settleOrFail(bySession, nullptr, verdicts);
}

// Compares unsent rows with the messages the server holds, to tell a send whose reply was lost
// from one that never arrived. A row with a match is settled under the server's id; one without is
// marked failed. Nothing is sent from here.
int CSessionDataMgr::_settleOrFail(const std::map<QString, std::vector<CMsgInfo>>& bySession, QStringList* touched,
                                   std::map<QString, CMsgInfo>* verdicts)
{
    // How many ids the server is asked for, the session's newest after the oldest row's parent: a
    // crash leaves the messages in flight among the newest.
    constexpr qint64 kSpan = 500;
    int settled = 0;
    for (const auto& [sessionId, unsent] : bySession) {
        if (touched != nullptr) {
            touched->append(sessionId);
        }
        // The smallest parent id among the rows, with negative ones counted as 0, so that one
        // range serves the whole session.
        qint64 low = std::numeric_limits<qint64>::max();
        for (const CMsgInfo& row : unsent) {
            low = std::min(low, std::max<qint64>(row.parentMsgId, 0));
        }
        // The newest messages after the rows' parent: a session without any when the rows were
        // written (parent 0) numbers its first ones far above the span after 0.
        qint64 from = low + 1;
        qint64 to = low + kSpan;
        CSessionInfo onServer;
        ErrInfo error;
        // With low at 100 the range is at first 101 to 600. A server maximum of 2000 moves it to
        // 1501 to 2000, and one of 300 shortens it to 101 to 300. If the request fails, or the
        // maximum is not above low, the first range stands.
        if (m_service->GetSessInfo(sessionId, onServer, error) && onServer.maxMsgId > low) {
            to = onServer.maxMsgId;
            from = std::max(from, to - kSpan + 1);
        }
        std::vector<CMsgInfo> held;
        if (!m_service->GetMsgInfoList(sessionId, from, to, held, error)) {
            held.clear(); // nothing there, or not reachable: the rows fail
        }
        // Done before the matching, which compares the parsed text.
        for (CMsgInfo& msg : held) {
            msg.ParseContent();
        }
        // Lowest id first, so that rows with equal content take the server's messages in the order
        // they were numbered.
        std::sort(held.begin(), held.end(), [](const CMsgInfo& a, const CMsgInfo& b) { return a.msgId < b.msgId; });
        // One server message may settle only one row. With two unsent rows of the same text and a
        // single such message on the server, the first row takes it and the second fails.
        std::vector<bool> taken(held.size(), false);
        for (const CMsgInfo& row : unsent) {
            bool rowSettled = false;
            CMsgInfo onServerMsg;
            for (size_t i = 0; i < held.size() && !rowSettled; ++i) {
                const CMsgInfo& msg = held[i];
                // A candidate must come from this user, be numbered after the row's parent and
                // have the row's type; an older message with the same words is thus not mistaken
                // for this one.
                if (taken[i] || msg.sender != m_gid || msg.msgId <= static_cast<double>(row.parentMsgId) ||
                    msg.msgType != row.msgType) {
                    continue;
                }
                // A picture's or file's content changes with its upload; a text's stays.
                if (msg.content != row.content && (row.text.isEmpty() || msg.text != row.text)) {
                    continue;
                }
                taken[i] = true;
                rowSettled = m_store->SettleUnsendMsg(row.reqId, static_cast<qint64>(msg.msgId));
                onServerMsg = msg;
            }
            if (rowSettled) {
                ++settled;
            } else {
                // Works on a copy because the rows are const here. The row stays in the store as
                // failed, and ResendUnsentMessages will not pick it up by itself.
                CMsgInfo failed = row;
                failed.sendState = 2;
                m_store->UpdateMsgInfoToFail(failed);
            }
            // A failed row gets a default message, so callers can tell the two outcomes apart by
            // its content.
            if (verdicts != nullptr) {
                (*verdicts)[row.reqId] = rowSettled ? onServerMsg : CMsgInfo();
            }
        }
    }
    return settled;
}

// Makes one attempt with no retries and keeps no unsent row, so a failure leaves no trace in the
// store.
bool CSessionDataMgr::SendSMS(const QSet<QString>& mobiles, const CMsgInfo& msg, CSmsMsgResult& result)
{
    ErrInfo error;
    const bool sent = m_service->SendSms(mobiles, msg.content, result, error);
    if (!sent) {
        ZLOG_ERROR << " send sms message failed" << "errorCode:" << error.code;
        return false;
    }
    // The local record takes the time and id the server gave and this user as sender; the caller's
    // message stays unchanged.
    CMsgInfo stored = msg;
    stored.sendTime = result.timex;
    stored.msgId = result.msgId;
    stored.sender = m_gid;
    m_store->SaveHistoryMsgInfoList({stored}, true);
    return true;
}

// The server goes first: if it refuses, the local message stays as it was. Once it has agreed the
// call returns true whatever the store update gives.
bool CSessionDataMgr::RevokeSessionMsg(const QString& sessionId, qint64 msgId, const RevokeMsgShowInfo& info,
                                       ErrInfo& error)
{
    if (!m_service->RevokeSelfSendMsg(sessionId, msgId, error)) {
        ZLOG_ERROR << " revoke msg from net fail errorCode:" << error.code;
        return false;
    }
    // Required by the store call but not passed on; RevokeLocalMsg is the variant that gives the
    // path to its caller.
    QString path;
    m_store->RevokeSendMsg(sessionId, msgId, path, info);
    return true;
}

// Keeps the same order as RevokeSessionMsg, server first and store second, but uses the rca
// request.
bool CSessionDataMgr::RevokeRcaSendMsg(const QString& sessionId, qint64 msgId, const RevokeMsgShowInfo& info,
                                       ErrInfo& error)
{
    if (!m_service->RevokeRcaMsg(sessionId, msgId, error)) {
        ZLOG_ERROR << "revoke rca msg from net fail" << " errorCode:" << error.code;
        return false;
    }
    QString path;
    m_store->RevokeSendMsg(sessionId, msgId, path, info);
    return true;
}

// Changes only the local record, without asking the server, and here the store's result is the
// return value.
bool CSessionDataMgr::RevokeLocalMsg(const QString& sessionId, qint64 msgId, QString& filePath,
                                     const RevokeMsgShowInfo& info)
{
    return m_store->RevokeSendMsg(sessionId, msgId, filePath, info);
}

// Writes the row without queueing a send; PostSendMessage does both.
bool CSessionDataMgr::SaveUnsendMsg(const CMsgInfo& msg, qint64 parentMsgId)
{
    return m_store->InsertUnsendMsgInfo(msg, parentMsgId);
}

// Despite the name nothing enters the send queue here; only the store is changed.
bool CSessionDataMgr::RequeueUnsendMsg(const CMsgInfo& msg, qint64 parentMsgId)
{
    return m_store->RequeueUnsendMsg(msg, parentMsgId);
}

bool CSessionDataMgr::RemoveUnsendMsg(const QString& reqId)
{
    return m_store->RemoveUnsendMsg(reqId);
}

// The store call _sendAndRecord makes after a successful send, for callers that sent the message
// themselves, with the request id given separately.
bool CSessionDataMgr::SaveSentMsg(const CMsgInfo& msg, const QString& reqId)
{
    return m_store->SaveSentMsg(msg, reqId);
}

bool CSessionDataMgr::SettleUnsendMsg(const QString& reqId, qint64 msgId)
{
    return m_store->SettleUnsendMsg(reqId, msgId);
}

bool CSessionDataMgr::UpdateMsgInfoToFail(const CMsgInfo& msg)
{
    return m_store->UpdateMsgInfoToFail(msg);
}

bool CSessionDataMgr::UpdateAllUnsendMsgInfoToFail()
{
    return m_store->UpdateAllUnsendMsgInfoToFail();
}

// The casts cut fractions toward zero, so a lower bound of 5.7 becomes 5. Both bounds must fit
// into qint64, as converting a larger double is undefined.
bool CSessionDataMgr::GetUnsendMsgInfoList(const QString& sessionId, double from, double to,
                                           std::vector<CMsgInfo>& msgs)
{
    return m_store->GetUnsendMsgInfoList(sessionId, static_cast<qint64>(from), static_cast<qint64>(to), msgs);
}

bool CSessionDataMgr::GetDownloadFileMsgInfo(const QString& sessionId, qint64 msgId, std::vector<CMsgInfo>& msgs)
{
    return m_store->GetDownloadFileMsgInfo(sessionId, msgId, msgs);
}

bool CSessionDataMgr::SaveSessDraft(const QJsonObject& drafts)
{
    return m_store->SaveSessDraft(drafts);
}

std::map<QString, std::vector<CMsgInfo>> CSessionDataMgr::GetSessListDraftList()
{
    return m_store->GetSessDraftList();
}

bool CSessionDataMgr::UpdateLocalFileInfo(const LocalFileInfo& info)
{
    return m_store->UpdateLocalFileInfo(info);
}

bool CSessionDataMgr::UpdateForwardLocalFileInfo(const LocalFileInfo& info, qint64 subMsgId)
{
    return m_store->UpdateForwardLocalFileInfo(info, subMsgId);
}

void CSessionDataMgr::ResetLocalFileState()
{
    m_store->ResetLocalFileState();
}

bool CSessionDataMgr::SetFileAttachmentInfo(const FileAttachmentInfo& info)
{
    return m_store->SetFileAttachmentInfoList(info);
}

bool CSessionDataMgr::GetFileAttachmentInfoList(const std::vector<QString>& fileIds,
                                                std::vector<FileAttachmentInfo>& infos)
{
    return m_store->GetFileAttachmentInfoList(fileIds, infos);
}

bool CSessionDataMgr::DelFileAttachmentInfoList(const std::vector<QString>& fileIds)
{
    return m_store->DelFileAttachmentInfoList(fileIds);
}
