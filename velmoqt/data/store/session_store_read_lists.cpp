// Other cuts of the history: later messages, the newest message of sessions, one message as
// JSON, neighbouring pictures and the batch of newest messages.

#include "data/store/session_store.h"

#include "client_utils/untrusted_json.h"
#include "core/log_message.h"
#include "data/store/session_store_helpers.h"
#include "data/store/session_store_read_helpers.h"
#include "platform/log_stream_qt.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSqlError>
#include <QSqlQuery>

using session_store_detail::HistoryColumns;
using session_store_detail::Prepare;
using session_store_detail::PrepareBound;

namespace {

// A JSON value as SQLite's json() reads it from text, scalars included; null when it does not
// parse.
QJsonValue ParseJsonValue(const QString& text)
{
    // Qt 5's parser takes only an array or object at the top level. The brackets let a scalar
    // through as well: the text 5 is parsed as [5] and handed back as 5.
    QJsonParseError error{};
    const QJsonDocument document =
        ClientUtils::ParseUntrustedJson(QByteArray("[") + text.toUtf8() + QByteArray("]"), &error);
    // The size test catches what the brackets would otherwise hide: an empty text becomes [] with
    // no element, and "1,2" becomes [1,2] with two.
    if (error.error != QJsonParseError::NoError || document.array().size() != 1) {
        // Undefined and not Null, so that the caller can tell a failed parse from a content that
        // is the valid JSON text null.
        return QJsonValue(QJsonValue::Undefined);
    }
    return document.array().at(0);
}

} // namespace

// Takes everything above msgId in ascending order, without a limit. There is no isDelete
// condition, so deleted messages are returned with their flag set.
bool CSessionStore::GetLaterMsgInfoList(const QString& sessionId, double msgId, std::vector<CMsgInfo>& msgs)
{
    _ensureOwnGid();
    return _readCompletedMsgs(QStringLiteral("SELECT * FROM t_history_msg WHERE sessionId = ?  AND msgId > ? "
                                             "ORDER BY msgId"),
                              {sessionId, msgId}, msgs);
}

// The cast in the SQL keeps only ids equal to their whole part, so 101 passes and 100.5 does not.
// Both bounds are exclusive: from 100 with count 10 the ids 101 to 109 qualify. Deleted rows are
// included and the newest comes first.
bool CSessionStore::GetIntIdLaterMsgInfoList(const QString& sessionId, double msgId, std::vector<CMsgInfo>& msgs,
                                             int32_t count)
{
    _ensureOwnGid();
    return _readCompletedMsgs(QStringLiteral("SELECT * FROM t_history_msg WHERE sessionId = ? AND msgId > ? AND "
                                             "msgId < ? AND cast(msgId as int) = msgId ORDER BY msgId DESC Limit ?"),
                              {sessionId, msgId, msgId + count, count}, msgs);
}

bool CSessionStore::GetLastMsgInfoList(const QStringList& sessionIds, std::vector<CMsgInfo>& msgs)
{
    // The own id is the key of the receipt entry written below, so it has to be fetched before the
    // loop.
    _ensureOwnGid();
    // Prepared once and run again for each session; after an exec, addBindValue starts over at the
    // first placeholder.
    QSqlQuery query = Prepare(m_db,
        QStringLiteral("SELECT * FROM t_history_msg WHERE sessionId = ? AND isDelete = 0 ORDER BY msgId DESC Limit 1"));
    for (const QString& sessionId : sessionIds) {
        query.addBindValue(sessionId);
        if (!query.exec()) {
            ZLOG_ERROR << "SELECT * FROM t_history_msg,sessionId = " << sessionId;
            // One session's failure does not cost the others their message, and the function still
            // returns true.
            continue;
        }
        if (!query.next()) {
            continue;
        }
        CMsgInfo msg;
        // The id loses its fraction here, 100.5 becoming 100. The receipt is left out because the
        // lines below fill the map with a single entry; file details and read state are not
        // completed either.
        _readHistoryRow(query, HistoryColumns(query.record()), MsgIdForm::Whole, false, msg);
        // The session list only shows whether the signed-in user's receipt is read.
        const QString receipt = query.value(QStringLiteral("receipt")).toString();
        // "+" gives true and any other text false. An empty receipt adds no entry, which keeps "no
        // receipt" apart from "not read".
        if (!receipt.isEmpty()) {
            msg.receiptMap.insert(m_ownGid, receipt == QStringLiteral("+"));
        }
        msg.ParseContent();
        msgs.push_back(std::move(msg));
    }
    return true;
}

// Finds deleted messages too and passes their flag on in the object. The values are taken by
// position, so the order of the selected columns and the indexes below must change together.
bool CSessionStore::GetSessHistoryMsgInfoByMsgId(const QString& sessionId, qint64 msgId, QJsonObject& object)
{
    QSqlQuery query = PrepareBound(m_db,
        QStringLiteral("SELECT sessionId, msgId, msgType, sender, sendTime, content, isDelete, searchStr, receipt "
                       "FROM t_history_msg WHERE sessionId = ? AND msgId = ?"),
        {sessionId, msgId});
    if (!query.exec()) {
        return false;
    }
    if (!query.next()) {
        ZLOG_ERROR << "GetSessHistoryMsgInfoByMsgId query.next failed: " << query.lastError().text();
        return false;
    }
    // The content goes in as a JSON value; a content that is not JSON fails the read.
    const QJsonValue content = ParseJsonValue(query.value(5).toString());
    // Checked before object is assigned, so a failure leaves the caller's object as it was.
    if (content.isUndefined()) {
        return false;
    }
    object = QJsonObject{
        {QStringLiteral("sessionId"), QJsonValue::fromVariant(query.value(0))},
        {QStringLiteral("msgId"), QJsonValue::fromVariant(query.value(1))},
        {QStringLiteral("msgType"), QJsonValue::fromVariant(query.value(2))},
        {QStringLiteral("sender"), QJsonValue::fromVariant(query.value(3))},
        {QStringLiteral("sendTime"), QJsonValue::fromVariant(query.value(4))},
        {QStringLiteral("content"), content},
        {QStringLiteral("isDelete"), QJsonValue::fromVariant(query.value(6))},
        {QStringLiteral("searchStr"), QJsonValue::fromVariant(query.value(7))},
        {QStringLiteral("receipt"), QJsonValue::fromVariant(query.value(8))},
    };
    return true;
}

// Both directions share this body; the SQL alone decides which neighbour is found. It must select
// msgId, filePath, imgWidth and imgHeight in this order and bind the session id before the message
// id.
bool CSessionStore::_getNeighbourImage(const QString& sql, const QString& sessionId, qint64 msgId, qint64& foundMsgId,
                                       QString& filePath)
{
    QSqlQuery query = PrepareBound(m_db, sql, {sessionId, msgId});
    if (!query.exec()) {
        ZLOG_INFO << "get next msg read state:" << query.lastError().text();
        return false;
    }
    // No further picture is the normal end of the row, so it is not logged.
    if (!query.next()) {
        return false;
    }
    foundMsgId = session_store_detail::WholeMsgId(query.value(0));
    // The same base folder that the file writer took out of the path.
    filePath = session_store_detail::FromStoredPath(query.value(1).toString(),
                                                    _fileBaseDir(query.value(2).toInt(), query.value(3).toInt()));
    return true;
}

// The conditions on b drop file rows without a history message, so the LEFT JOIN acts like an
// inner one. Ascending order with LIMIT 1 picks the closest: with pictures 5, 9 and 12, a search
// from 5 finds 9.
bool CSessionStore::GetNextImage(const QString& sessionId, qint64 msgId, qint64& nextMsgId, QString& filePath)
{
    return _getNeighbourImage(
        QStringLiteral("SELECT a.msgId, a.filePath, a.imgWidth, a.imgHeight FROM t_file a LEFT JOIN t_history_msg b "
                       "ON a.sessionId=b.sessionId AND a.msgId = b.msgId WHERE a.sessionId = ? AND a.msgId > ? AND "
                       "b.msgType IN (1,10,16) AND b.isDelete = 0 AND a.filePath != '' ORDER BY a.msgId ASC LIMIT 1"),
        sessionId, msgId, nextMsgId, filePath);
}

// The descending order matters: with pictures 5, 9 and 12, a search from 12 has to find 9, while
// ascending order would give 5.
bool CSessionStore::GetPreImage(const QString& sessionId, qint64 msgId, qint64& preMsgId, QString& filePath)
{
    return _getNeighbourImage(
        QStringLiteral("SELECT a.msgId, a.filePath, a.imgWidth, a.imgHeight FROM t_file a LEFT JOIN t_history_msg b "
                       "ON a.sessionId=b.sessionId AND a.msgId = b.msgId WHERE a.sessionId = ? AND a.msgId < ? AND "
                       "b.msgType IN (1,10,16) AND b.isDelete = 0 AND a.filePath != '' ORDER BY a.msgId DESC LIMIT 1"),
        sessionId, msgId, preMsgId, filePath);
}

// Sorts each request into exactly one of the two lists. For 98 to 100, a deleted 99 is no gap and
// the newest visible message answers; a 99 that is not stored sends the request to unresolved. An
// empty page does so too.
template <class Req>
void CSessionStore::_collectLatestMsgs(const std::vector<Req>& reqs, std::vector<CMsgInfo>& msgs,
                                       std::vector<Req>& unresolved)
{
    for (const Req& req : reqs) {
        // Fresh lists for each request, since the page read appends: gaps left over from one
        // session would make the next look incomplete.
        std::vector<CMsgInfo> page;
        std::vector<qint64> missingIds;
        GetHistoryMsgInfoListA(req.sessionId, req.from, req.to, page, missingIds);
        // A range with a gap may hide a newer message that only the server has.
        if (missingIds.empty() && !page.empty()) {
            // The page is sorted newest first, so the front is the answer. If all ids of the range
            // are deleted, it is an older visible message from below the range.
            msgs.push_back(std::move(page.front()));
        } else {
            unresolved.push_back(req);
        }
    }
}

// Requests without an answer are no error here; they are found in unresolved.
bool CSessionStore::GetRecentSessLastestMsgInfoList(const std::vector<SessLatestMsgReq>& reqs,
                                                    std::vector<CMsgInfo>& msgs,
                                                    std::vector<SessLatestMsgReq>& unresolved)
{
    _collectLatestMsgs(reqs, msgs, unresolved);
    return true;
}

// Differs from GetRecentSessLastestMsgInfoList only in the request type; the collecting is the
// same template.
bool CSessionStore::GetSessLastestMsgInfoList(const std::vector<SessMsgReq>& reqs, std::vector<CMsgInfo>& msgs,
                                              std::vector<SessMsgReq>& unresolved)
{
    _collectLatestMsgs(reqs, msgs, unresolved);
    return true;
}
