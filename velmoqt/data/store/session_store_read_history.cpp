// Pages of a session's history and the reads of single messages built on them.

#include "data/store/session_store.h"

#include "core/log_message.h"
#include "data/store/session_store_helpers.h"
#include "data/store/session_store_read_helpers.h"
#include "platform/log_stream_qt.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cmath>
#include <unordered_set>

using session_store_detail::HasFraction;
using session_store_detail::HistoryColumns;
using session_store_detail::PrepareBound;

namespace {

// Row limit of a page when either bound has a fraction, since the difference of the bounds then
// says nothing about how many rows lie between them.
constexpr qint64 kFractionalPageSize = 20;
// The same size as the threshold in HasFraction; it is applied only to ids that have a fraction.
constexpr double kIdTolerance = 1e-7;

} // namespace

// Reads visible messages at or below lastId and reports which whole ids of the range are not
// stored. The page has no lower bound in its SQL: for 98 to 100 with only 100, 97 and 96 stored,
// the limit of 3 returns all three, and 98 and 99 are reported missing.
bool CSessionStore::GetHistoryMsgInfoListA(const QString& sessionId, double firstId, double lastId,
                                           std::vector<CMsgInfo>& msgs, std::vector<qint64>& missingIds)
{
    _ensureOwnGid();
    // A whole-number range asks for exactly its ids; renumbered ids leave no countable range.
    const qint64 limit = HasFraction(lastId) || HasFraction(firstId) ? kFractionalPageSize
                                                                     : static_cast<qint64>(lastId - firstId + 1);
    // msgs may already hold entries of the caller; only the rows added from here on count as
    // known.
    const size_t first = msgs.size();
    if (!_readCompletedMsgs(QStringLiteral("SELECT * FROM t_history_msg WHERE sessionId = ?  AND msgId <= ? AND "
                                           "isDelete = 0 ORDER BY msgId DESC Limit ?"),
                            {sessionId, lastId, limit}, msgs)) {
        return false;
    }
    std::unordered_set<qint64> known;
    for (size_t i = first; i < msgs.size(); ++i) {
        // The cast drops a fraction, so a stored 100.5 makes 100 known.
        known.insert(static_cast<qint64>(msgs[i].msgId));
    }

    // Rows marked deleted are stored too. Without them, each deleted message would be reported as
    // missing and asked for again.
    QSqlQuery deleted = PrepareBound(m_db,
        QStringLiteral("SELECT msgId FROM t_history_msg WHERE sessionId = ?  AND msgId >= ? AND msgId <= ? "
                       "AND isDelete = 1 ORDER BY msgId"),
        {sessionId, firstId, lastId});
    if (!deleted.exec()) {
        ZLOG_ERROR << "get history delete msg list failed:" << deleted.lastError().text();
        return false;
    }
    while (deleted.next()) {
        known.insert(session_store_detail::WholeMsgId(deleted.value(0)));
    }

    // Counted in 64 bits: server ids pass 2^31.
    for (auto id = static_cast<qint64>(firstId); static_cast<double>(id) <= lastId; ++id) {
        // For 98 to 100 with 100 visible and 99 deleted, only 98 is added.
        if (known.count(id) == 0) {
            missingIds.push_back(id);
        }
    }
    return true;
}

// Asks for a range of one id. A whole id gives a limit of 100 - 100 + 1 = 1 row; one with a
// fraction gives 20, which lets the caller compare several candidates.
bool CSessionStore::_readPageAt(const QString& sessionId, double msgId, std::vector<CMsgInfo>& page)
{
    // Needed by the call but dropped: the callers check the page for the id themselves.
    std::vector<qint64> missingIds;
    if (GetHistoryMsgInfoListA(sessionId, msgId, msgId, page, missingIds)) {
        return true;
    }
    ZLOG_ERROR << " GetHistoryMsgInfoListA fail, sessId=" << sessionId << ", msgId:" << msgId;
    return false;
}

// Goes through the page read, so a message marked deleted is not found. If 100 is absent and 99 is
// stored, the page holds 99 and the comparison turns it down.
bool CSessionStore::GetHistoryMsgInfo(const QString& sessionId, double msgId, CMsgInfo& msg)
{
    std::vector<CMsgInfo> page;
    if (!_readPageAt(sessionId, msgId, page)) {
        return false;
    }
    // The page is the newest messages at or below the id; only the one with that id answers.
    for (CMsgInfo& found : page) {
        // Whole ids exactly (a tolerance is finer than a double above 2^30); a local fractional
        // id may have come back through text.
        if (found.msgId == msgId || (HasFraction(msgId) && std::abs(found.msgId - msgId) <= kIdTolerance)) {
            msg = std::move(found);
            return true;
        }
    }
    return false;
}

bool CSessionStore::GetDownloadFileMsgInfo(const QString& sessionId, qint64 msgId, std::vector<CMsgInfo>& msgs)
{
    const auto id = static_cast<double>(msgId);
    std::vector<CMsgInfo> page;
    if (!_readPageAt(sessionId, id, page)) {
        return false;
    }
    // The page can hold an older message in place of the one asked for, hence the comparison.
    for (CMsgInfo& found : page) {
        if (found.msgId == id) {
            msgs.push_back(std::move(found));
        }
    }
    return !msgs.empty();
}

// Shared by the reads that need complete messages. The SQL has to deliver every column of
// HistoryColumns; rows are appended in its order, and a failed query leaves msgs untouched.
bool CSessionStore::_readCompletedMsgs(const QString& sql, const QVariantList& values, std::vector<CMsgInfo>& msgs)
{
    QSqlQuery query = PrepareBound(m_db, sql, values);
    if (!query.exec()) {
        ZLOG_ERROR << "get history msg list failed:" << query.lastError().text();
        return false;
    }
    const HistoryColumns columns(query.record());
    while (query.next()) {
        CMsgInfo msg;
        // The exact form keeps a fraction such as 100.5, which the file lookup in _completeFull
        // needs to match its row. The row comes first, as completion chooses its work by msgType.
        _readHistoryRow(query, columns, MsgIdForm::Exact, true, msg);
        msg.ParseContent();
        _completeFull(msg);
        msgs.push_back(std::move(msg));
    }
    return true;
}
