// History pages completed from the server, the new messages a push announces, single messages and
// the read states of special message kinds.

#include "session_data_mgr.h"

#include "data/net/session_service.h"
#include "data/store/session_store_proxy.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"
#include "platform/thread_pool.h"

#include <algorithm>
#include <set>

namespace {

// Upper limit for the attempts of one history request; the loop stops at the first success.
constexpr int kHistoryNetTries = 3;
constexpr int kFileReceiptNoticeType = 21;

// Selects the messages whose read state has to be asked for separately: types 4 to 7 and 16.
// _getSpecialMsgReadStateList skips the others.
bool IsSpecialKind(int32_t msgType)
{
    switch (msgType) {
    case 4:
    case 5:
    case 6:
    case 7:
    case 16:
        return true;
    default:
        return false;
    }
}

// The peer's automatic "received your file" notices.
bool IsOwnFileReceiptNotice(const CMsgInfo& msg, qint64 ownGid)
{
    // Type and sender must both match before the text is looked at, so an ordinary message that
    // happens to begin with "File" is not caught.
    if (msg.msgType != kFileReceiptNoticeType || msg.sender != ownGid) {
        return false;
    }
    const QString& text = msg.ContentString();
    // Only the beginning is compared, so whatever follows does not matter. The comparison is
    // case-sensitive: "File" matches, "file" does not.
    return text.startsWith(QStringLiteral("对方已接收")) || text.startsWith(QStringLiteral("對方已下載")) ||
           text.startsWith(QLatin1String("File"));
}

} // namespace

// Serves a page from the store and asks the server only for the range that still has gaps. Fetched
// messages are saved and the page is then read again from the store, so msgs first serves as a
// work list and at the end holds the full page. On failure after the first read msgs is empty.
bool CSessionDataMgr::GetSessHistoryMsgInfoList(const SessMsgReq& req, std::vector<CMsgInfo>& msgs)
{
    std::vector<qint64> missing;
    const bool read = m_store->GetHistoryMsgInfoListA(req.sessionId, req.from, req.to, msgs, missing);
    double netFrom = 0.0;
    double netTo = 0.0;
    // Turns the list of missing ids into one range for the server, or finds that nothing needs
    // fetching or that the range is too large.
    switch (session_data::NarrowMissingRange(missing, req.floor, req.from, req.to, netFrom, netTo)) {
    case session_data::MissingRange::Complete:
        return read;
    case session_data::MissingRange::TooLarge:
        msgs.clear();
        ZLOG_ERROR << " GetSessHistoryMsgInfoList get message list from net failed, msg range more than 10000, sessId:"
                   << req.sessionId;
        return false;
    case session_data::MissingRange::Fetch:
        break;
    }
    // The messages read so far are dropped because they come back with the second read; left in,
    // they would be saved again along with the fetched ones.
    msgs.clear();
    // The other request fields are kept; only the range shrinks.
    SessMsgReq netReq = req;
    netReq.from = netFrom;
    netReq.to = netTo;
    std::vector<CMsgInfo> fetched;
    ErrInfo error;
    bool ok = false;
    for (int i = 0; i < kHistoryNetTries && !ok; ++i) {
        // Each attempt starts clean, so a partial answer or an old error does not carry over into
        // the next one.
        fetched.clear();
        error = ErrInfo();
        ok = m_service->GetSessMsgList(netReq, fetched, error);
    }
    if (!ok) {
        ZLOG_ERROR << " GetSessHistoryMsgInfoList get message list from net failed " << "code:" << error.code
                   << ",errMsg:" << error.message;
        return false;
    }
    // The fetched range can span ids the store already has. Only the missing ones are taken, so
    // stored messages are not overwritten.
    const std::set<qint64> wanted(missing.begin(), missing.end());
    std::set<double> taken;
    std::vector<CMsgInfo> tooLarge;
    for (const CMsgInfo& msg : fetched) {
        // Three conditions apply: the id was missing, it is a whole number, and it was not taken
        // before. The second is needed because the cast cuts off fractions: 12.5 becomes 12 and
        // could match a missing 12, but 12.0 differs from 12.5, so it is dropped.
        if (wanted.count(static_cast<qint64>(msg.msgId)) != 0 && static_cast<double>(static_cast<qint64>(msg.msgId)) == msg.msgId &&
            taken.insert(msg.msgId).second) {
            (msg.contentError == ContentError::TooLarge ? tooLarge : msgs).push_back(msg);
        }
    }
    // Has to come before saving, so the read states are stored together with the messages.
    _getSpecialMsgReadStateList(req.sessionId, msgs);
    if (!m_store->SaveHistoryMsgInfoList(msgs, true)) {
        msgs.clear();
        return false;
    }
    msgs.clear();
    missing.clear();
    // A failed second read is accepted if there are too-large messages to show, since those come
    // from memory and not from the store.
    if (!m_store->GetHistoryMsgInfoListA(req.sessionId, req.from, req.to, msgs, missing) && tooLarge.empty()) {
        return false;
    }
    // Never stored: shown in their place this time, asked for again next time.
    msgs.insert(msgs.end(), tooLarge.begin(), tooLarge.end());
    // Broadcast and system sessions are listed with the newest message first, the others with the
    // oldest first.
    const bool newestFirst = req.sessionId.contains(QLatin1String("broadcast-")) ||
                             req.sessionId.contains(QLatin1String("system-"));
    // Sorting puts the appended messages into place: stored 1, 2, 4 plus a too-large 3 becomes 1,
    // 2, 3, 4. Ids are compared as doubles, so 12.5 lands between 12 and 13.
    std::stable_sort(msgs.begin(), msgs.end(), [newestFirst](const CMsgInfo& a, const CMsgInfo& b) {
        return newestFirst ? a.msgId > b.msgId : a.msgId < b.msgId;
    });
    return true;
}

// Gaps are not reported: the missing ids are dropped, and any message at all makes the result
// true.
bool CSessionDataMgr::GetSessHistoryMsgInfoListFromLocal(const SessMsgReq& req, std::vector<CMsgInfo>& msgs)
{
    std::vector<qint64> missing;
    m_store->GetHistoryMsgInfoListA(req.sessionId, req.from, req.to, msgs, missing);
    if (msgs.empty()) {
        ZLOG_ERROR << " msgInfoList is empty, sessId=" << req.sessionId << ", sessMsgReq.from:" << req.from
                   << ", sessMsgReq.to:" << req.to;
        return false;
    }
    return true;
}

// Runs the request on the global thread pool and waits for it, which keeps the captured references
// valid. Nothing is saved to the store.
bool CSessionDataMgr::GetSessHistoryMsgInfoListFromNet(const SessMsgReq& req, std::vector<CMsgInfo>& msgs,
                                                       ErrInfo& error)
{
    // The job holds its own reference, so the manager cannot be destroyed while it runs. This
    // requires the manager to be owned by a shared_ptr.
    auto self = shared_from_this();
    bool ok = false;
    try {
        ok = GetGlobalThreadPool()
                 ->enqueue([self, &req, &msgs, &error] { return self->m_service->GetSessMsgList(req, msgs, error); })
                 .get();
    } catch (const std::exception& e) {
        // An exception thrown inside the job comes out of get() here and is reported as code -1
        // instead of reaching the caller.
        error = ErrInfo{-1, QString::fromUtf8(e.what())};
    }
    if (!ok) {
        ZLOG_ERROR << " GetSessHistoryMsgInfoListFromNet get message list from net failed " << "code:" << error.code
                   << ",errMsg:" << error.message;
    }
    return ok;
}

// Fetches the announced messages, prepares them and saves them. An empty answer counts as failure,
// because the caller expects at least one message. Fractions in the requested range are cut off.
bool CSessionDataMgr::GetSessHistoryNewMsgInfoList(const SessMsgReq& req, std::vector<CMsgInfo>& msgs,
                                                   ErrInfo& error)
{
    const bool ok = m_service->GetMsgInfoList(req.sessionId, static_cast<qint64>(req.from),
                                              static_cast<qint64>(req.to), msgs, error);
    if (!ok || msgs.empty()) {
        ZLOG_ERROR << "GetSessMsgList from net failed, errorCode:" << error.code << ", errorMessage:" << error.message;
        return false;
    }
    for (CMsgInfo& msg : msgs) {
        // Marked before saving, so the flag reaches both the store and the caller; the message
        // itself stays in the list.
        if (IsOwnFileReceiptNotice(msg, m_gid)) {
            msg.isDelete = true;
        }
    }
    // The store and the caller get the messages in the reverse of the order in which the service
    // delivered them.
    std::reverse(msgs.begin(), msgs.end());
    _getSpecialMsgReadStateList(req.sessionId, msgs);
    // A failed save does not change the result, since the caller already has the messages.
    m_store->SaveHistoryMsgInfoList(msgs, true);
    return true;
}

bool CSessionDataMgr::GetSessHistoryOneMsgInfoFromLocal(const QString& sessionId, double msgId, CMsgInfo& msg)
{
    if (!m_store->GetHistoryMsgInfo(sessionId, msgId, msg)) {
        ZLOG_ERROR << " msgInfoList is empty, sessId=" << sessionId << ", msgId:" << msgId;
        return false;
    }
    return true;
}

bool CSessionDataMgr::GetSessHistoryLatestMsgInfo(const QString& sessionId, double msgId, CMsgInfo& msg,
                                                  ErrInfo& error)
{
    // No message to look for: the result is true but msg is untouched, so the caller has to allow
    // for an unfilled message.
    if (msgId == 0.0) {
        ZLOG_WARNING << " msgId is 0, sessId:" << sessionId;
        return true;
    }
    if (m_store->GetHistoryMsgInfo(sessionId, msgId, msg)) {
        return true;
    }
    // The same id as both ends of the range asks for just this message. A fractional id is cut to
    // its whole part.
    const qint64 id = static_cast<qint64>(msgId);
    std::vector<CMsgInfo> fetched;
    if (!m_service->GetMsgInfoList(sessionId, id, id, fetched, error) || fetched.empty()) {
        ZLOG_ERROR << " get message list from net failed" << "errorCode:" << error.code;
        return false;
    }
    // The read state is added before the copy is taken. The message is not saved here, so it is
    // fetched again as long as the store lacks it.
    _getSpecialMsgReadStateList(sessionId, fetched);
    msg = fetched.front();
    return true;
}

// A failed store call is only logged; what decides the result is whether msgs holds anything.
bool CSessionDataMgr::GetSessLaterMsgInfoListFromLocal(const QString& sessionId, double fromId,
                                                       std::vector<CMsgInfo>& msgs)
{
    if (!m_store->GetLaterMsgInfoList(sessionId, fromId, msgs)) {
        ZLOG_ERROR << "GetLaterMsgInfoList return false.";
    }
    if (msgs.empty()) {
        ZLOG_ERROR << " msgInfoList is empty, sessId=" << sessionId << ", from id:" << fromId;
        return false;
    }
    return true;
}

bool CSessionDataMgr::SaveHistoryMsgInfoList(const CMsgInfo& msg)
{
    return m_store->SaveHistoryMsgInfoList({msg}, true);
}

bool CSessionDataMgr::DeleteMsgList(const QString& sessionId, const std::vector<double>& msgIds,
                                    CSessionInfo& session)
{
    if (!m_store->DeleteMsgList(sessionId, msgIds)) {
        return false;
    }
    // Read after the deletion, so session shows the state without the deleted messages. False can
    // therefore also mean that this read failed.
    return m_store->GetSessionInfo(sessionId, session);
}

bool CSessionDataMgr::ChangeMsgIdToFloat(const QString& sessionId, const std::vector<double>& msgIds, qint64 time)
{
    return m_store->ChangeMsgIdToFloat(sessionId, msgIds, time);
}

bool CSessionDataMgr::GetLastMsgInfoList(const QStringList& sessionIds, std::vector<CMsgInfo>& msgs)
{
    return m_store->GetLastMsgInfoList(sessionIds, msgs);
}

// Asks the server for the read states of the special messages in one call and writes them into
// msgs. Messages without an answer keep the state they had, and a failure is only logged, so
// callers carry on with the messages as they are.
void CSessionDataMgr::_getSpecialMsgReadStateList(const QString& sessionId, std::vector<CMsgInfo>& msgs)
{
    std::vector<qint64> ids;
    for (const CMsgInfo& msg : msgs) {
        if (IsSpecialKind(msg.msgType)) {
            ids.push_back(static_cast<qint64>(msg.msgId));
        }
    }
    // Without special messages the server call is saved.
    if (ids.empty()) {
        ZLOG_INFO << " msgIdList is empty. sessId=" << sessionId;
        return;
    }
    std::vector<std::pair<double, int32_t>> states;
    ErrInfo error;
    if (!m_service->GetMultiMsgState(sessionId, ids, states, error)) {
        ZLOG_ERROR << "get session msg read state list failed, sessId:" << sessionId << " errorCode:" << error.code
                   << " errorMessage:" << error.message;
        return;
    }
    for (const auto& [id, state] : states) {
        for (CMsgInfo& msg : msgs) {
            // The ids are compared as doubles, while whole numbers were sent: a message 12.5 is
            // asked for as 12 and does not match an answer for 12.
            if (msg.msgId == id) {
                msg.readState = state;
            }
        }
    }
}
