// Writes of sessions, history messages, unsent messages, receipts and recalls.

#include "data/store/session_store.h"

#include "client_utils/untrusted_json.h"
#include "client_utils/user_texts.h"
#include "core/log_message.h"
#include "data/compact_json.h"
#include "data/store/session_store_helpers.h"
#include "platform/log_stream_qt.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QSqlError>
#include <QSqlQuery>

using session_store_detail::ExecLogged;
using session_store_detail::NotNullText;
using session_store_detail::Prepare;
using session_store_detail::PrepareBound;

namespace {

// Shared by SaveHistoryMsgInfoList and SaveSentMsg. The order of these columns is the order in
// which _saveHistoryMsg binds its values, so the two must change together.
QSqlQuery PrepareHistoryInsert(const QSqlDatabase& db)
{
    return Prepare(db, QStringLiteral("INSERT OR REPLACE INTO t_history_msg('sessionId','msgId','sender','sendTime',"
                                      "'content', 'searchStr', 'msgType', 'isDelete','receipt') VALUES(?,?,?,?,?,?,?,?,?)"));
}

// The two session statements differ only in uiFirstMsgId and uiMaxMsgId, which stand between
// 'right' and 'adminList'. _writeSessionRow binds both forms with the same code and relies on that
// place.
const QString kSaveSessionWithUiBounds = QStringLiteral(
    "INSERT OR REPLACE INTO t_session('sessionId','type','groupType','isGroup','activeTime', 'version', 'title' "
    ",'initiator', 'firstMsgIdLocal', 'firstMsgId','maxMsgId','remMsgId','lastReadMsgId','sessionRight',"
    "'visibility', 'right','uiFirstMsgId','uiMaxMsgId','adminList') VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
// REPLACE in SQLite deletes the conflicting row and inserts a new one. Columns that are not named
// here therefore get their defaults and do not keep their old values.
const QString kSaveSession = QStringLiteral(
    "INSERT OR REPLACE INTO t_session ('sessionId', 'type','groupType','isGroup', 'activeTime', 'version', 'title', "
    "'initiator', 'firstMsgIdLocal','firstMsgId', 'maxMsgId', 'remMsgId', 'lastReadMsgId', 'sessionRight', "
    "'visibility', 'right','adminList') values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");

// A range test, both ends included: it depends on the numeric order of the constants, and a type
// added between the two would count as well.
bool IsSpecialReadType(int32_t msgType)
{
    return msgType >= kMsgTypeVoice && msgType <= kMsgTypeSms;
}

} // namespace

// The delete and the inserts share one transaction, so the emptied table is not committed apart
// from its new rows. With deleteAll and an empty list, the call just clears t_session.
bool CSessionStore::SaveSessionList(const std::vector<CSessionInfo>& sessions, bool deleteAll)
{
    return _runInTransaction(
        [&] {
            if (deleteAll) {
                QSqlQuery query(m_db);
                if (!query.exec(QStringLiteral("DELETE from t_session"))) {
                    ZLOG_ERROR << "deleteAll session:" << query.lastError().text();
                    return false;
                }
            }
            return sessions.empty() || _saveSessionRows(sessions);
        },
        "commit session list failed:");
}

// Unlike SaveSessionList, this keeps the stored view bounds and does not take them from the passed
// sessions.
bool CSessionStore::UpdateSessionInfoList(const std::vector<CSessionInfo>& sessions)
{
    return _runInTransaction([&] { return _updateSessionRows(sessions); }, "commit session list failed:");
}

// Must be called before the session's row is written, since the replace would overwrite the stored
// value. With 40 stored and an incoming firstMsgId of 10, the result is 40; with no row, or a
// stored 0, it is 10.
qint64 CSessionStore::_firstMsgIdLocal(const CSessionInfo& info)
{
    // The first id this device stored stays once known.
    CSessionInfo stored;
    const bool exists = _GetSessionInfo(info.sessionId, stored);
    return exists && stored.firstMsgIdLocal != 0 ? stored.firstMsgIdLocal : info.firstMsgId;
}

bool CSessionStore::_saveSessionRows(const std::vector<CSessionInfo>& sessions)
{
    for (const CSessionInfo& info : sessions) {
        // The bounds count only as a pair: if either is 0, the row is written without both of
        // them.
        const bool withUiBounds = info.uiFirstMsgId != 0 && info.uiMaxMsgId != 0;
        QString error;
        // The first failed row or member list ends the loop, and the false goes back to the
        // transaction.
        if (!_writeSessionRow(info, _firstMsgIdLocal(info), withUiBounds, info.uiFirstMsgId, info.uiMaxMsgId, &error)) {
            ZLOG_ERROR << "save session failed:" << error;
            return false;
        }
        if (!_writeSessionMembers(info, "DELETE session member failed:", zr::kLogError)) {
            return false;
        }
    }
    return true;
}

bool CSessionStore::_updateSessionRows(const std::vector<CSessionInfo>& sessions)
{
    for (const CSessionInfo& info : sessions) {
        // Read ahead of _writeSessionRow, as are the bounds below, because that call replaces the
        // row they come from.
        const qint64 firstMsgIdLocal = _firstMsgIdLocal(info);
        QSqlQuery bounds = PrepareBound(m_db,
            QStringLiteral("SELECT maxMsgId, uiMaxMsgId, uiFirstMsgId FROM t_session WHERE sessionId = ?"), {info.sessionId});
        if (!bounds.exec()) {
            ZLOG_INFO << "get uiMaxMsgId,masMsgId,uiFirstMsgId error:" << bounds.lastError().text();
            return false;
        }
        // The view bounds are the chat window's: a merge keeps them and only lets the upper one
        // follow a higher maxMsgId.
        qint64 uiFirstMsgId = 0;
        qint64 uiMaxMsgId = 0;
        // A session without a row keeps both bounds at 0, and they are written as such.
        if (bounds.next()) {
            const qint64 storedMax = bounds.value(0).toLongLong();
            const qint64 storedUiMax = bounds.value(1).toLongLong();
            uiFirstMsgId = bounds.value(2).toLongLong();
            // With a stored maxMsgId of 100 and upper bound of 80, an incoming maxMsgId of 120
            // moves the bound to 120, while an incoming 100 leaves it at 80. A stored bound of 0
            // counts as unset and takes the incoming maxMsgId.
            uiMaxMsgId = storedUiMax == 0 || storedMax < info.maxMsgId ? info.maxMsgId : storedUiMax;
        }
        QString error;
        if (!_writeSessionRow(info, firstMsgIdLocal, true, uiFirstMsgId, uiMaxMsgId, &error)) {
            ZLOG_INFO << "INSERT OR REPLACE INTO t_session error:" << error;
            return false;
        }
        if (!_writeSessionMembers(info, "remove t_sessMember error:", zr::kLogInfo)) {
            return false;
        }
    }
    return true;
}

// The values are bound by position and must follow the column order of both statements. The two
// bounds are ignored when withUiBounds is false. error is written only on failure and must not be
// null.
bool CSessionStore::_writeSessionRow(const CSessionInfo& info, qint64 firstMsgIdLocal, bool withUiBounds,
                                     qint64 uiFirstMsgId, qint64 uiMaxMsgId, QString* error)
{
    QSqlQuery query = Prepare(m_db, withUiBounds ? kSaveSessionWithUiBounds : kSaveSession);
    query.addBindValue(NotNullText(info.sessionId));
    query.addBindValue(info.type);
    query.addBindValue(info.groupType);
    query.addBindValue(info.isGroup);
    query.addBindValue(info.activeTime);
    query.addBindValue(info.version);
    query.addBindValue(NotNullText(info.title));
    query.addBindValue(info.initiator);
    query.addBindValue(firstMsgIdLocal);
    query.addBindValue(info.firstMsgId);
    query.addBindValue(info.maxMsgId);
    query.addBindValue(info.remMsgId);
    query.addBindValue(info.lastReadMsgId);
    query.addBindValue(info.sessionRight);
    query.addBindValue(info.visibility);
    query.addBindValue(info.right);
    if (withUiBounds) {
        query.addBindValue(uiFirstMsgId);
        query.addBindValue(uiMaxMsgId);
    }
    query.addBindValue(_makeAdminListStr(info));
    if (query.exec()) {
        return true;
    }
    *error = query.lastError().text();
    return false;
}

// Replaces the member list by deleting the old rows and inserting the new ones, so an empty list
// leaves the session without members. It opens no transaction of its own; both callers run inside
// one. The text and level for a failed delete are parameters because those callers log it
// differently.
bool CSessionStore::_writeSessionMembers(const CSessionInfo& info, const char* deleteFailure, int deleteLevel)
{
    QSqlQuery remove = Prepare(m_db, QStringLiteral("DELETE from t_session_member where sessionId = ?"));
    remove.addBindValue(info.sessionId);
    if (!remove.exec()) {
        ZLOG(deleteLevel) << deleteFailure << remove.lastError().text();
        return false;
    }
    // Prepared once for all members: after each exec(), addBindValue() starts again at the first
    // placeholder.
    QSqlQuery insert = Prepare(m_db, QStringLiteral("INSERT INTO t_session_member('sessionId','gid') VALUES(?,?)"));
    for (const qint64 gid : info.members) {
        insert.addBindValue(info.sessionId);
        insert.addBindValue(gid);
        if (!insert.exec()) {
            ZLOG_ERROR << "insert session member failed:" << insert.lastError().text();
            return false;
        }
    }
    return true;
}

// One failed id does not stop the others. The removals that worked are still committed, and the
// result is false to tell that at least one did not. An id without rows counts as removed.
bool CSessionStore::RemoveSessionList(const std::vector<QString>& sessionIds)
{
    bool allRemoved = true;
    const bool committed = _runInTransaction(
        [&] {
            QSqlQuery session = Prepare(m_db, QStringLiteral("DELETE FROM t_session WHERE sessionId = ?"));
            QSqlQuery members = Prepare(m_db, QStringLiteral("DELETE FROM t_session_member WHERE sessionId = ?"));
            for (const QString& sessionId : sessionIds) {
                session.addBindValue(sessionId);
                bool done = session.exec();
                QString error = session.lastError().text();
                // The member rows go only after the session row has gone, and the error text is
                // taken from whichever statement ran last.
                if (done) {
                    members.addBindValue(sessionId);
                    done = members.exec();
                    error = members.lastError().text();
                }
                if (!done) {
                    ZLOG_ERROR << "delete from t_session where sessionId = " << sessionId << error;
                    allRemoved = false;
                }
            }
            // True even after a failure, so that the other removals are committed; allRemoved
            // carries the failure to the caller.
            return true;
        },
        "commit remove session list failed:");
    return committed && allRemoved;
}

// Moves the mark forward only. With 50 stored, a msgId of 50 returns false without a write, and 51
// is stored. A session without a row returns true, although the update then matches nothing.
bool CSessionStore::UpdateLastReadMsgId(const QString& sessionId, qint64 msgId)
{
    QSqlQuery select = PrepareBound(m_db, QStringLiteral("select * from t_session  where sessionId = ?"), {sessionId});
    if (!select.exec()) {
        ZLOG_ERROR << "get last read msgId failed";
        return false;
    }
    if (select.next() && select.value(QStringLiteral("lastReadMsgId")).toLongLong() >= msgId) {
        ZLOG_WARNING << "lastReadMsgId is moren than msgId, no need to update";
        return false;
    }
    // The condition on lastReadMsgId repeats the check above inside the statement, so a higher
    // mark written between the two is not set back. This is why msgId is bound twice.
    return _setLastReadMsgId(
        QStringLiteral("UPDATE t_session SET lastReadMsgId=?, visibility=0 where sessionId=? and lastReadMsgId < ?"),
        {msgId, sessionId, msgId}, sessionId);
}

// Has no comparison with the stored mark, so it can also move it back.
bool CSessionStore::UpdateLastReadMsgIdForce(const QString& sessionId, qint64 msgId)
{
    return _setLastReadMsgId(QStringLiteral("UPDATE t_session SET lastReadMsgId=?, visibility=0 where sessionId=? "),
                             {msgId, sessionId}, sessionId);
}

bool CSessionStore::_setLastReadMsgId(const QString& sql, const QVariantList& values, const QString& sessionId)
{
    QSqlQuery update = PrepareBound(m_db, sql, values);
    if (!update.exec()) {
        ZLOG_ERROR << "update last read msg failed, sessionId:" << sessionId << ", error:" << int(update.lastError().type());
        return false;
    }
    // Means that the statement ran, not that a row was changed.
    return true;
}

// Sets both upper ids to the given value even if it is lower than the stored one; SaveSentMsg has
// its own guarded update for that reason.
bool CSessionStore::UpdateSessMaxMsgId(const QString& sessionId, qint64 maxMsgId, qint64 activeTime)
{
    return ExecLogged(m_db, QStringLiteral("update t_session set maxMsgId=?, uiMaxMsgId=?,activeTime=? where sessionId=?"),
                      {maxMsgId, maxMsgId, activeTime, sessionId}, "failed to update session max msg ID");
}

// A message that cannot be saved is skipped and the others are still committed. The result is
// false if at least one of them failed.
bool CSessionStore::SaveHistoryMsgInfoList(const std::vector<CMsgInfo>& msgs, bool saveFile)
{
    bool allSaved = true;
    const bool committed = _runInTransaction(
        [&] {
            QSqlQuery insert = PrepareHistoryInsert(m_db);
            for (const CMsgInfo& msg : msgs) {
                if (!_saveHistoryMsg(insert, msg, saveFile)) {
                    allSaved = false;
                }
            }
            return true;
        },
        "commit history msg list failed:");
    return committed && allSaved;
}

// Writes the history row first and gives up if that fails. The read state and the file row that
// follow are both attempted, and either one failing makes the result false. The insert must come
// from PrepareHistoryInsert.
bool CSessionStore::_saveHistoryMsg(QSqlQuery& insert, const CMsgInfo& msg, bool saveFile)
{
    insert.addBindValue(NotNullText(msg.sessionId));
    insert.addBindValue(msg.msgId);
    insert.addBindValue(msg.sender);
    insert.addBindValue(msg.sendTime);
    insert.addBindValue(NotNullText(msg.content));
    insert.addBindValue(NotNullText(msg.searchStr));
    insert.addBindValue(msg.msgType);
    insert.addBindValue(msg.isDelete);
    // A filled receiptMap takes precedence; the receipt text is stored only when the map is empty.
    insert.addBindValue(NotNullText(msg.receiptMap.isEmpty() ? msg.receipt : _makeReceiptStr(msg.receiptMap)));
    if (!insert.exec()) {
        ZLOG_ERROR << "save msg failed:" << insert.lastError().text();
        return false;
    }
    bool saved = true;
    if (IsSpecialReadType(msg.msgType)) {
        saved = UpdateSpecialMsgState(msg.sessionId, static_cast<qint64>(msg.msgId), msg.readState);
    }
    if (saveFile && !msg.fileInfo.fileId.isEmpty()) {
        // A copy, because the message is const and net disk files need the message's session id
        // set on them.
        LocalFileInfo file = msg.fileInfo;
        if (msg.msgType == kMsgTypeNetDisk) {
            file.sessionId = msg.sessionId;
        }
        // The call stands on the left of && so that the file row is written even when the read
        // state failed; the other way round it would be skipped.
        saved = UpdateLocalFileInfo(file) && saved;
    }
    return saved;
}

bool CSessionStore::UpdateSpecialMsgState(const QString& sessionId, qint64 msgId, int32_t readState)
{
    return ExecLogged(m_db,
        QStringLiteral("INSERT OR REPLACE INTO t_special_msg_state('sessionId','msgId','readState') VALUES(?,?,?)"),
        {NotNullText(sessionId), msgId, readState}, "update special msg readstate failed:");
}

// Adds readers to the stored receipts by reading, merging and writing back each message. All
// states share one transaction, and the first failed statement ends the work with false. Marks are
// only ever set to true here, so applying the same state twice changes nothing more.
bool CSessionStore::UpdateMsgReceipt(const std::vector<MsgReceiptState>& states)
{
    return _runInTransaction(
        [&] {
            QSqlQuery select =
                Prepare(m_db, QStringLiteral("SELECT receipt FROM t_history_msg WHERE sessionId = ? AND msgId = ? "));
            QSqlQuery update =
                Prepare(m_db, QStringLiteral("UPDATE t_history_msg SET receipt=? WHERE sessionId=? AND msgId=?"));
            for (const MsgReceiptState& state : states) {
                const qint64 msgId = static_cast<qint64>(state.msgId);
                select.addBindValue(state.sessionId);
                select.addBindValue(msgId);
                if (!select.exec()) {
                    ZLOG_ERROR << "failed to get receiptStr while UpdateMsgReceipt, sessId: " << state.sessionId
                               << " msgId:" << msgId;
                    return false;
                }
                // Declared inside the loop, so a message without a row starts from an empty text
                // and not from the previous message's receipt. Its update then matches no row,
                // which is no failure.
                QString receipt;
                while (select.next()) {
                    receipt = select.value(0).toString();
                }
                QMap<qint64, bool> receipts = _parseReceiptStr(receipt);
                // With reader 7 stored as false and readers 7 and 9 passed in, 7 becomes true and
                // 9 is added as true; other entries stay as they are.
                for (const qint64 reader : state.readers) {
                    receipts[reader] = true;
                }
                update.addBindValue(_makeReceiptStr(receipts));
                update.addBindValue(state.sessionId);
                update.addBindValue(msgId);
                if (!update.exec()) {
                    ZLOG_ERROR << "failed to  Update Msg Receipt, sessId: " << state.sessionId << " msgId:" << msgId;
                    return false;
                }
            }
            return true;
        },
        "commit msg receipt failed:");
}

// Turns the message into a recall notice in place: the row keeps its id and send time, and only
// type and content change. Its t_file row is not deleted, just read, to give the caller the path.
// filePath stays untouched if the message has no such row.
bool CSessionStore::RevokeSendMsg(const QString& sessionId, qint64 msgId, QString& filePath, const RevokeMsgShowInfo& info)
{
    QSqlQuery update = Prepare(m_db, QStringLiteral("UPDATE t_history_msg SET msgType=?,content=? WHERE sessionId=? and msgId=?"));
    update.addBindValue(int32_t(kMsgTypeRecall));
    update.addBindValue(_makeRevokeMsgContentStr(info));
    update.addBindValue(sessionId);
    update.addBindValue(msgId);
    if (!update.exec()) {
        ZLOG_ERROR << "failed to udpate msg as revokeMsg, sessId:" << sessionId << " msgId:" << msgId
                   << update.lastError().text();
        return false;
    }
    QSqlQuery select = Prepare(m_db, QStringLiteral("SELECT filePath, imgWidth, imgHeight FROM t_file WHERE sessionId=? and msgId=?"));
    select.addBindValue(sessionId);
    select.addBindValue(msgId);
    if (!select.exec()) {
        ZLOG_ERROR << "failed to SELECT fileMsg, sessId:" << sessionId << " msgId:" << msgId << select.lastError().text();
        return false;
    }
    while (select.next()) {
        // The same base folder as the file writer chose, so the caller gets the real file.
        filePath = session_store_detail::FromStoredPath(select.value(0).toString(),
                                                        _fileBaseDir(select.value(1).toInt(), select.value(2).toInt()));
    }
    return true;
}

// Adds the recall flags to the content that came with the recall. If that does not parse, the
// flags go into an empty object.
QString CSessionStore::_makeRevokeMsgContentStr(const RevokeMsgShowInfo& info)
{
    QJsonParseError error{};
    QJsonObject content = ClientUtils::ParseUntrustedJson(info.content.toUtf8(), &error).object();
    if (error.error != QJsonParseError::NoError) {
        // The recall notice still gets a content object: an empty text would not decode.
        ZLOG_ERROR << "parser revoke content json error";
    }
    // Has to be asked before the insert below, which always creates the key. Content that already
    // had "adminRevoke" gets its value replaced but no "isMyselfAdmin"; content without it gets
    // both.
    const bool hadAdminRevoke = content.contains(QStringLiteral("adminRevoke"));
    content.insert(QStringLiteral("adminRevoke"), info.adminRevoke);
    if (!hadAdminRevoke) {
        content.insert(QStringLiteral("isMyselfAdmin"), info.isMyselfAdmin);
    }
    return ToCompactJson(content);
}

// Stores a message that is waiting to be sent, placed after parentMsgId, and for the types listed
// below also its file. A false can come from either write.
bool CSessionStore::InsertUnsendMsgInfo(const CMsgInfo& msg, qint64 parentMsgId)
{
    QSqlQuery insert = Prepare(m_db,
        QStringLiteral("INSERT OR REPLACE INTO t_unsend_msg('sessionId','parentMsgId', 'msgId','sender','sendTime',"
                       "'content', 'searchStr', 'msgType','sendState','reqId', 'receipt') VALUES(?,?,?,?,?,?,?,?,?,?,?)"));
    insert.addBindValue(NotNullText(msg.sessionId));
    insert.addBindValue(parentMsgId);
    insert.addBindValue(msg.msgId);
    insert.addBindValue(msg.sender);
    insert.addBindValue(msg.sendTime);
    insert.addBindValue(NotNullText(msg.content));
    insert.addBindValue(NotNullText(msg.searchStr));
    insert.addBindValue(msg.msgType);
    // The send state is fixed here and msg.sendState is not read. RequeueUnsendMsg sets the same
    // 1, while UpdateAllUnsendMsgInfoToFail sets 2.
    insert.addBindValue(1);
    insert.addBindValue(NotNullText(msg.reqId));
    insert.addBindValue(NotNullText(msg.receipt));
    if (!insert.exec()) {
        ZLOG_ERROR << "save unsend msg failed:" << int(insert.lastError().type());
        return false;
    }
    // Only these types go on to the file row; for others the message row is all there is to store.
    switch (msg.msgType) {
    case kMsgTypeTextImage:
    case kMsgTypeFile:
    case kMsgTypeVoice:
    case kMsgTypeRichText:
    case kMsgTypeFileAlt:
    case kMsgTypeImage:
    case kMsgTypeAppFile:
    case kMsgTypeNetDisk:
    case kMsgTypeLargeFile:
        break;
    default:
        return true;
    }
    const LocalFileInfo& file = msg.fileInfo;
    if (file.fileId.isEmpty()) {
        return true;
    }
    // ToStoredPath works against this base, so a reader has to choose the same one to get the real
    // path back. Only kMsgTypeFile uses the receive folder; the other types listed above use the
    // user data folder.
    const QString base = msg.msgType == kMsgTypeFile ? _recvBaseDir() : _userDataDir();
    return _execFileWrite(
        QStringLiteral("INSERT OR REPLACE INTO t_file('sessionId','msgId','fileId','filePath','folderPath','fileState', "
                       "'imgWidth', 'imgHeight', 'hasDown', 'isFolder','reqId') VALUES(?,?,?,?,?,?,?,?,?,?,?)"),
        {NotNullText(msg.sessionId), msg.msgId, file.fileId, session_store_detail::ToStoredPath(file.filePath, base),
         NotNullText(file.folderPath), file.fileState, file.imgWidth, file.imgHeight, file.hasDown, file.isFolder,
         NotNullText(file.reqId)});
}

// Deleting a reqId that is not stored is also a success.
bool CSessionStore::RemoveUnsendMsg(const QString& reqId)
{
    return ExecLogged(m_db, QStringLiteral("DELETE from t_unsend_msg where reqId=?"), {reqId}, "delete t_unsend_msg fail");
}

// Updates the existing row and so keeps its stored content, with the old failure reason cleared.
// Only if no row has this reqId is the message inserted anew.
bool CSessionStore::RequeueUnsendMsg(const CMsgInfo& msg, qint64 parentMsgId)
{
    // The rows of one parent are read in the order of their send times: the resent row's is now.
    QSqlQuery update = Prepare(m_db, QStringLiteral("UPDATE t_unsend_msg SET parentMsgId=?, msgId=?, sendTime=?, "
                                                    "sendState=1, failReason='' WHERE reqId=?"));
    update.addBindValue(parentMsgId);
    update.addBindValue(msg.msgId);
    update.addBindValue(msg.sendTime);
    update.addBindValue(NotNullText(msg.reqId));
    if (!update.exec()) {
        ZLOG_ERROR << "requeue unsend msg failed:" << int(update.lastError().type());
        return false;
    }
    // A successful update that matched nothing reports 0 rows, which is the sign that the row is
    // missing.
    return update.numRowsAffected() > 0 || InsertUnsendMsgInfo(msg, parentMsgId);
}

// Moves a message from the unsent table to the history in one transaction, so a crash leaves it in
// one of the two and not in both or neither. The steps are joined by &&, and the first failure
// skips the rest.
bool CSessionStore::SaveSentMsg(const CMsgInfo& msg, const QString& reqId)
{
    return _runInTransaction(
        [&] {
            // RemoveUnsendMsg comes last because _reparentUnsentAfter looks up the session and
            // send time in the row it deletes. With a stored maxMsgId of 200 and a message id of
            // 150, the session update matches nothing, which still counts as success.
            QSqlQuery insert = PrepareHistoryInsert(m_db);
            // The highest id only moves forward: a push may have stored a later message already.
            return _saveHistoryMsg(insert, msg, true) &&
                   ExecLogged(m_db,
                              QStringLiteral("update t_session set maxMsgId=?, uiMaxMsgId=?, activeTime=? "
                                             "where sessionId=? and maxMsgId<?"),
                              {static_cast<qint64>(msg.msgId), static_cast<qint64>(msg.msgId), msg.sendTime,
                               msg.sessionId, static_cast<qint64>(msg.msgId)},
                              "failed to update session max msg ID") &&
                   _reparentUnsentAfter(reqId, static_cast<qint64>(msg.msgId)) && RemoveUnsendMsg(reqId);
        },
        "commit sent msg failed:");
}

// The last two steps of SaveSentMsg without the history row, in the same order and for the same
// reason.
bool CSessionStore::SettleUnsendMsg(const QString& reqId, qint64 msgId)
{
    return _runInTransaction([&] { return _reparentUnsentAfter(reqId, msgId) && RemoveUnsendMsg(reqId); },
                             "commit settled unsent msg failed:");
}

// Say this message gets id 9, and a row written later in the same session still has parent 5: its
// parent becomes 9. Rows with a parent of 9 or higher, or sent no later than this one, stay as
// they are. If the reqId has no row, both subqueries give NULL and nothing changes.
bool CSessionStore::_reparentUnsentAfter(const QString& reqId, qint64 msgId)
{
    // A row stands after its parent; the parent a later row got when it was written is the newest
    // id known then, older than this message's: after a crash it would stand before it.
    return ExecLogged(m_db,
                      QStringLiteral("UPDATE t_unsend_msg SET parentMsgId=? WHERE parentMsgId<? AND "
                                     "sessionId=(SELECT sessionId FROM t_unsend_msg WHERE reqId=?) AND "
                                     "sendTime>(SELECT sendTime FROM t_unsend_msg WHERE reqId=?)"),
                      {msgId, msgId, reqId, reqId}, "reparent t_unsend_msg fail");
}

// There is no WHERE clause: each unsent row gets state 2, whatever its state was. The failure
// reasons are not touched.
bool CSessionStore::UpdateAllUnsendMsgInfoToFail()
{
    QSqlQuery query = Prepare(m_db, QStringLiteral("UPDATE t_unsend_msg SET sendState= ?"));
    query.addBindValue(2);
    if (!query.exec()) {
        ZLOG_ERROR << "update t_unsend_msg failed";
        return false;
    }
    return true;
}

bool CSessionStore::UpdateMsgInfoToFail(const CMsgInfo& msg)
{
    // Words of the server, kept as one plain line of bounded length.
    constexpr int kMaxReasonChars = 500;
    // simplified() turns line breaks and runs of blanks into single spaces. The cut comes last, so
    // the 500 counts the characters that are really stored.
    const QString reason = ClientUtils::StripBidiControls(msg.failReason).simplified().left(kMaxReasonChars);
    QSqlQuery query = Prepare(m_db, QStringLiteral("UPDATE t_unsend_msg SET sendState=?, failReason=? where reqId = ?"));
    // The state comes from the message, so the caller has to set it beforehand; no failure value
    // is filled in here.
    query.addBindValue(msg.sendState);
    query.addBindValue(NotNullText(reason));
    query.addBindValue(msg.reqId);
    if (!query.exec()) {
        ZLOG_ERROR << "update t_unsend_msg failed";
        return false;
    }
    return true;
}
