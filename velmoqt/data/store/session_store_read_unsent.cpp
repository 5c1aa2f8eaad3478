// Unsent messages, a sender's SMS messages and the messages whose explicit read is outstanding.

#include "data/store/session_store.h"

#include "core/log_message.h"
#include "data/store/session_store_helpers.h"
#include "data/store/session_store_read_helpers.h"
#include "platform/log_stream_qt.h"

#include <QSqlError>
#include <QSqlQuery>

using session_store_detail::PrepareBound;

// Lists messages from t_unsend_msg, t_history_msg and t_special_msg_state as CMsgInfo records.
// Both unsent lists go through _readUnsendRows, which decodes the rows and, for message types that
// carry a file, looks up the file row by request id. The callers execute the query first and
// return false if that fails; finding no rows is a success that adds nothing. Results are appended
// to msgs, so what the caller already holds there stays. The parentMsgId range is inclusive at
// both ends: 100 to 200 takes in messages under 100 and under 200.
bool CSessionStore::GetUnsendMsgInfoList(const QString& sessionId, qint64 lowParentId, qint64 highParentId,
                                         std::vector<CMsgInfo>& msgs)
{
    const QString sql = QStringLiteral("SELECT * FROM t_unsend_msg WHERE sessionId = ? AND parentMsgId >= ? AND "
                                       "parentMsgId <= ? ORDER BY sendTime ASC");
    QSqlQuery query = PrepareBound(m_db, sql, {sessionId, lowParentId, highParentId});
    if (!query.exec()) {
        ZLOG_ERROR << "!!!Get unsend msgInfoList failed, " << query.lastError().text() << " sql," << sql;
        return false;
    }
    _readUnsendRows(query, msgs);
    return true;
}

// Not limited to a session: it takes the rows in sendState 1 of all sessions, oldest first.
bool CSessionStore::GetSendingUnsendMsgs(std::vector<CMsgInfo>& msgs)
{
    const QString sql = QStringLiteral("SELECT * FROM t_unsend_msg WHERE sendState = 1 ORDER BY sendTime ASC");
    QSqlQuery query = PrepareBound(m_db, sql, {});
    if (!query.exec()) {
        ZLOG_ERROR << "!!!Get sending unsend msgs failed, " << query.lastError().text();
        return false;
    }
    _readUnsendRows(query, msgs);
    return true;
}

// Needs a query that has been executed but not yet stepped. Column positions are looked up once
// from its record, because the statement is a SELECT * and the order depends on how the table was
// made and upgraded.
void CSessionStore::_readUnsendRows(QSqlQuery& query, std::vector<CMsgInfo>& msgs)
{
    const QSqlRecord record = query.record();
    const int reqId = record.indexOf(QStringLiteral("reqId"));
    const int parentMsgId = record.indexOf(QStringLiteral("parentMsgId"));
    const int sendState = record.indexOf(QStringLiteral("sendState"));
    const int failReason = record.indexOf(QStringLiteral("failReason"));
    const session_store_detail::HistoryColumns columns(record);
    while (query.next()) {
        CMsgInfo msg;
        msg.sessionId = query.value(columns.sessionId).toString();
        msg.reqId = query.value(reqId).toString();
        msg.parentMsgId = query.value(parentMsgId).toLongLong();
        // CMsgInfo holds the id as a double, which represents whole numbers exactly up to 2^53.
        msg.msgId = static_cast<double>(session_store_detail::WholeMsgId(query.value(columns.msgId)));
        msg.sender = query.value(columns.sender).toLongLong();
        msg.content = query.value(columns.content).toString();
        msg.msgType = query.value(columns.msgType).toInt();
        msg.sendTime = query.value(columns.sendTime).toLongLong();
        msg.sendState = query.value(sendState).toInt();
        // The column comes with schema step 8. In a file that stayed at an earlier version indexOf
        // gives -1, and the message keeps its default failReason.
        if (failReason >= 0) {
            msg.failReason = query.value(failReason).toString();
        }
        // Runs before the file lookup below, so the lookup is handed a fileInfo that decoding has
        // already been through, and its values are not overwritten by the decoding.
        msg.ParseContent();
        switch (msg.msgType) {
        case kMsgTypeTextImage:
        case kMsgTypeFile:
        case kMsgTypeVoice:
        case kMsgTypeRichText:
        case kMsgTypeImage:
        case kMsgTypeAppFile:
        case kMsgTypeLargeFile:
            // Not on the server yet: its file row is known by the request id only.
            GetLocalFileInfoByReqId(msg.sessionId, msg.reqId, msg.fileInfo);
            break;
        // Other types keep what ParseContent gave them.
        default:
            break;
        }
        msgs.push_back(std::move(msg));
    }
}

// Selects by sender across all sessions, highest message id first. Only rows of msgType 7 count,
// and those with msgId 0 are left out.
bool CSessionStore::GetSMSMsgInfoList(qint64 sender, std::vector<CMsgInfo>& msgs)
{
    QSqlQuery query = PrepareBound(m_db,
        QStringLiteral("select * from t_history_msg where sender = ? and (msgType == 7 and msgId != 0) "
                       "ORDER BY msgId DESC"),
        {sender});
    if (!query.exec()) {
        ZLOG_ERROR << "get history msg list failed:" << query.lastError().text();
        return false;
    }
    const session_store_detail::HistoryColumns columns(query.record());
    while (query.next()) {
        CMsgInfo msg;
        _readHistoryRow(query, columns, MsgIdForm::Whole, false, msg);
        // The SMS history page reads the stored content from the display text.
        msg.text = msg.content;
        msgs.push_back(std::move(msg));
    }
    return true;
}

// Reads all state rows of the session but returns only those with readState 0: rows 101 with state
// 0 and 102 with state 1 give just 101. Only sessionId, readState and msgId are filled in; the
// content has to come from elsewhere.
bool CSessionStore::GetSpecialMsgStateList(const QString& sessionId, std::vector<CMsgInfo>& msgs)
{
    QSqlQuery query =
        PrepareBound(m_db, QStringLiteral("SELECT * FROM t_special_msg_state WHERE sessionId = ?"), {sessionId});
    if (!query.exec()) {
        return false;
    }
    while (query.next()) {
        CMsgInfo msg;
        msg.sessionId = query.value(QStringLiteral("sessionId")).toString();
        msg.readState = query.value(QStringLiteral("readState")).toInt();
        msg.msgId = static_cast<double>(session_store_detail::WholeMsgId(query.value(QStringLiteral("msgId"))));
        if (msg.readState == 0) {
            msgs.push_back(std::move(msg));
        }
    }
    return true;
}
