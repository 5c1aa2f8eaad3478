// Fractional message ids and local deletion.

#include "data/store/session_store.h"

#include "core/log_message.h"
#include "data/store/session_store_helpers.h"
#include "platform/log_stream_qt.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <iomanip>

using session_store_detail::Prepare;

namespace {

// Every place that computes fractional ids uses this same step, since stored ids are compared
// exactly.
const double kFractionStep = std::pow(0.1, 6);
// Ten times smaller than kFractionStep, so an id one step above a whole number, such as
// 100.000001, is still told apart from 100.
constexpr double kWholeTolerance = 1e-7;
constexpr int32_t kFileStateFailed = 1;

} // namespace

// Moves the listed messages to fractional ids just below the first whole id they occupied, then
// passes that whole id to the two session updates. Ids 101 and 102 give base 100, new ids
// 100.000001 and 100.000002, and 101 for the session. An empty list succeeds without touching the
// database.
bool CSessionStore::ChangeMsgIdToFloat(const QString& sessionId, std::vector<double> msgIds, qint64 latestSendTime)
{
    if (msgIds.empty()) {
        return true;
    }
    ZLOG_INFO << "CSessionStore::ChangeMsgIdToFloat";
    const double smallest = *std::min_element(msgIds.begin(), msgIds.end());
    auto base = static_cast<qint64>(smallest);
    // A whole smallest id must step down, or the new ids would sort after it: 101 gives base 100.
    // An id that is already fractional, say 100.000003, keeps base 100 and so stays in the same
    // gap.
    if (smallest - static_cast<double>(base) <= kWholeTolerance) {
        --base;
    }
    // All or nothing: a message moved without its file row would lose its file.
    const bool committed = _runInTransaction(
        [&] { return _renumberMsgs(sessionId, msgIds, base, latestSendTime); }, "commit change msg id failed:");
    if (!committed) {
        return false;
    }
    // The new ids are committed by now, so a false from either session update does not mean that
    // the messages kept their old ids.
    const qint64 nextWholeId = base + 1;
    if (!UpdateLastReadMsgIdForce(sessionId, nextWholeId)) {
        ZLOG_ERROR << "UpdateLastReadMsgIdForce failed.";
        return false;
    }
    if (!UpdateSessMaxMsgId(sessionId, nextWholeId, 0)) {
        ZLOG_ERROR << "UpdateSessMaxMsgId failed.";
        return false;
    }
    return true;
}

// Gives each message the id base plus its 1-based place in msgIds times the step, so the order of
// the list decides the order of the messages. Runs inside the caller's transaction, and a false
// return stands for a failed statement.
bool CSessionStore::_renumberMsgs(const QString& sessionId, const std::vector<double>& msgIds, qint64 base,
                                  qint64 latestSendTime)
{
    const auto fail = [](const char* text, const QSqlQuery& query) {
        ZLOG_ERROR << text;
        ZLOG_ERROR << text << query.lastError().text();
        return false;
    };
    QSqlQuery select = Prepare(m_db, QStringLiteral("SELECT * FROM t_history_msg WHERE sessionId=? and msgId = ?"));
    QSqlQuery update = Prepare(m_db, QStringLiteral("UPDATE t_history_msg SET msgId=? WHERE sessionId=? and msgId = ?"));
    QSqlQuery updateFile = Prepare(m_db, QStringLiteral("UPDATE t_file SET msgId=? WHERE sessionId=? and msgId = ?"));
    QSqlQuery selectFile = Prepare(m_db, QStringLiteral("SELECT * FROM t_file WHERE sessionId=? and msgId = ?"));
    QSqlQuery updateFileState =
        Prepare(m_db, QStringLiteral("UPDATE t_file SET fileState=? WHERE sessionId=? and msgId = ?"));
    qint64 i = 0;
    for (const double oldId : msgIds) {
        // Skipped ids are counted too: if the second of three is missing or too new, the others
        // still end in .000001 and .000003.
        ++i;
        // Multiplying by the place, instead of adding the step up, gives the same double for the
        // same place and base, which exact id matches need.
        const double newId = static_cast<double>(i) * kFractionStep + static_cast<double>(base);
        ZLOG_INFO << "newMsgId:" << std::fixed << std::setprecision(6) << newId << "i :" << i;
        select.addBindValue(sessionId);
        select.addBindValue(oldId);
        if (!select.exec()) {
            return fail("SELECT FROM t_history_msg failed.", select);
        }
        if (!select.next()) {
            continue;
        }
        const int32_t msgType = select.value(QStringLiteral("msgType")).toInt();
        // A message sent after latestSendTime keeps its old id; one sent exactly then is moved.
        if (select.value(QStringLiteral("sendTime")).toLongLong() > latestSendTime) {
            continue;
        }
        ZLOG_INFO << "UPDATE t_history_msg SET msgId=" << std::fixed << std::setprecision(6) << newId
                  << "WHERE sessionId= " << sessionId << "msgId = " << oldId;
        update.addBindValue(newId);
        update.addBindValue(sessionId);
        update.addBindValue(oldId);
        if (!update.exec()) {
            return fail("UPDATE t_history_msg SET msgId failed.", update);
        }
        if (msgType != kMsgTypeFile) {
            continue;
        }
        updateFile.addBindValue(newId);
        updateFile.addBindValue(sessionId);
        updateFile.addBindValue(oldId);
        if (!updateFile.exec()) {
            return fail("UPDATE t_file SET msgId", updateFile);
        }
        // Looks under newId because the row has just been moved there. A file message without a
        // t_file row passes through with nothing to mark, and a fileState of 0 is left alone.
        selectFile.addBindValue(sessionId);
        selectFile.addBindValue(newId);
        if (!selectFile.exec()) {
            return fail("SELECT t_file failed.", selectFile);
        }
        if (selectFile.next() && selectFile.value(QStringLiteral("fileState")).toInt() != 0) {
            updateFileState.addBindValue(kFileStateFailed);
            updateFileState.addBindValue(sessionId);
            updateFileState.addBindValue(newId);
            if (!updateFileState.exec()) {
                return fail("UPDATE t_file SET fileState failed.", updateFileState);
            }
        }
    }
    return true;
}

// Hides messages by setting isDelete on their rows, then adjusts the session's view bounds and
// last-read id. The bound checks count marked rows, so the marks have to be written first. Sorting
// serves only to find the lowest and highest id.
bool CSessionStore::DeleteMsgList(const QString& sessionId, std::vector<double> msgIds)
{
    if (msgIds.empty()) {
        return true;
    }
    std::sort(msgIds.begin(), msgIds.end());
    const double low = msgIds.front();
    const double high = msgIds.back();

    const bool marked = _runInTransaction(
        [&] {
            QSqlQuery mark =
                Prepare(m_db, QStringLiteral("UPDATE t_history_msg SET isDelete=1 WHERE sessionId=? and msgId = ?"));
            for (const double msgId : msgIds) {
                mark.addBindValue(sessionId);
                mark.addBindValue(msgId);
                if (!mark.exec()) {
                    // The bounds below count the marks; without every mark they would move wrongly.
                    ZLOG_ERROR << mark.lastError().text();
                    return false;
                }
            }
            return true;
        },
        "commit delete msg list failed:");
    if (!marked) {
        return false;
    }

    QSqlQuery session = Prepare(m_db,
        QStringLiteral("SELECT firstMsgId, maxMsgId, uiFirstMsgId, uiMaxMsgId, lastReadMsgId FROM t_session WHERE sessionId = ?"));
    session.addBindValue(sessionId);
    if (!session.exec()) {
        ZLOG_ERROR << "select sessInfo where sessionId = " << sessionId;
        return false;
    }
    qint64 maxId = 0;
    qint64 uiFirst = 0;
    qint64 uiMax = 0;
    qint64 lastRead = 0;
    if (session.next()) {
        maxId = session.value(1).toLongLong();
        uiFirst = session.value(2).toLongLong();
        uiMax = session.value(3).toLongLong();
        lastRead = session.value(4).toLongLong();
    }
    bool changed = false;

    // Binds sessionId, from and to in that order, so the SQL passed in has to place its markers
    // the same way. The SQL also decides whether from itself is counted.
    const auto countDeleted = [this, &sessionId](const QString& sql, double from, double to, qint64* count) {
        QSqlQuery query = Prepare(m_db, sql);
        query.addBindValue(sessionId);
        query.addBindValue(from);
        query.addBindValue(to);
        if (!query.exec()) {
            ZLOG_ERROR << "select count of delete msg in sessIn:" << sessionId << query.lastError().text();
            return false;
        }
        *count = query.next() ? query.value(0).toLongLong() : 0;
        return true;
    };

    qint64 count = 0;
    // uiFirst itself lies outside the view, hence msgId > ?. With uiFirst 10 and 11 to 13 marked,
    // the count 3 equals 13 - 10 and uiFirst becomes 13. If 12 were not marked, the count would be
    // 2 and uiFirst would stay.
    if (!countDeleted(QStringLiteral("SELECT COUNT(*) as deleteMsgsCount FROM t_history_msg WHERE sessionId = ? AND "
                                     "isDelete = 1 AND msgId > ? AND msgId <= ? ORDER BY msgId DESC"),
                      static_cast<double>(uiFirst), high, &count)) {
        return false;
    }
    // Everything from the lower view bound up to the newest deleted message is gone.
    if (static_cast<double>(count) == high - static_cast<double>(uiFirst)) {
        uiFirst = static_cast<qint64>(high);
        changed = true;
    }
    // uiMax lies inside the view and low is counted as well, hence the + 1 below. With uiFirst 10,
    // uiMax 20 and 18 to 20 marked, the count is 3 and uiMax becomes 17.
    if (!countDeleted(QStringLiteral("SELECT COUNT(*) as deleteMsgsCount FROM t_history_msg WHERE sessionId = ? AND "
                                     "isDelete = 1 AND msgId >= ? AND msgId <= ? ORDER BY msgId DESC"),
                      low, static_cast<double>(uiMax), &count)) {
        return false;
    }
    // Everything from the oldest deleted message up to the upper view bound is gone.
    if (static_cast<double>(count) == static_cast<double>(uiMax) - low + 1) {
        // When the first check has already pulled uiFirst past low, low - 1 would fall below it,
        // so uiMax takes the value of uiFirst. With uiFirst 10, uiMax 13 and 11 to 13 marked, both
        // end at 13.
        uiMax = static_cast<double>(uiFirst) > low ? uiFirst : static_cast<qint64>(low - 1);
        changed = true;
    }
    // Equal bounds leave nothing between them to show, so both move to maxMsgId.
    if (uiMax == uiFirst) {
        uiFirst = maxId;
        uiMax = maxId;
    }
    // The last-read id only grows. When it stays and neither bound check matched, there is nothing
    // to write.
    if (high > static_cast<double>(lastRead)) {
        lastRead = static_cast<qint64>(high);
    } else if (!changed) {
        return true;
    }
    QSqlQuery update = Prepare(m_db,
        QStringLiteral("UPDATE t_session SET uiMaxMsgId=?, uiFirstMsgId=?, lastReadMsgId=? WHERE sessionId=?"));
    update.addBindValue(uiMax);
    update.addBindValue(uiFirst);
    update.addBindValue(lastRead);
    update.addBindValue(sessionId);
    if (!update.exec()) {
        ZLOG_ERROR << update.lastError().text();
        return false;
    }
    return true;
}
