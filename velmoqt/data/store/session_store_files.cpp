// Local facts of message files, files inside forwarded records, attachments and avatars.

#include "data/store/session_store.h"

#include "client_utils/untrusted_json.h"
#include "client_utils/app_context.h"
#include "client_utils/session_id.h"
#include "core/log_message.h"
#include "data/json_read.h"
#include "data/store/session_store_helpers.h"
#include "platform/log_stream_qt.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using session_store_detail::FromStoredPath;
using session_store_detail::NotNullText;
using session_store_detail::Prepare;
using session_store_detail::PrepareBound;
using session_store_detail::ToStoredPath;

namespace {

// Stores and reads what this device knows about files on disk: those of messages, those inside
// forwarded records, attachments and avatars. A path goes into a table in its stored form and is
// rebuilt on reading against a base folder, which for message files depends on the image
// dimensions kept in the same row. Writes to the two message file tables can add later columns to
// an older table and then run again. Reads of these two tables also check the disk, so a row whose
// file has gone is reported with an empty path, and the session listing writes that finding back.
constexpr int32_t kFileStateFailed = 1;
// Set by the reads below when the stored path no longer exists on disk; the session listing also
// saves it to the row.
constexpr int32_t kFileStateGone = 2;
// ResetLocalFileState also puts rows into this state, so a picture whose transfer was cut off
// stays out of the image list.
constexpr int32_t kFileStatePending = 4;

// A column that older files may lack, or hold NULL in, reads as the empty text.
QString OptionalText(const QSqlQuery& query, const QString& column)
{
    return query.record().indexOf(column) < 0 ? QString() : query.value(column).toString();
}

// Looks each key up with sql; rows found go to onRow. A failed lookup is logged and the others
// still run; the result says whether all ran.
template <class OnRow>
bool ForEachKeyRow(const QSqlDatabase& db, const QString& sql, const std::vector<QString>& keys, const char* failure,
                   OnRow onRow)
{
    bool allRead = true;
    // One prepared statement serves all keys: QSqlQuery::exec() resets the bind position, so the
    // next addBindValue() fills the first placeholder again, even after a failed run.
    QSqlQuery query = Prepare(db, sql);
    for (const QString& key : keys) {
        query.addBindValue(key);
        if (!query.exec()) {
            ZLOG_ERROR << failure << query.lastError().text();
            allRead = false;
            continue;
        }
        // At most one row is taken per key. A key without a row is no failure; it just produces no
        // call, so callers may get fewer results than keys and must match them by id, not by
        // position.
        if (query.next()) {
            onRow(query);
        }
    }
    return allRead;
}

// Each call with an empty id makes a fresh one, so two writes of the same record without a request
// id store different ids.
QString ReqIdOrNew(const QString& reqId)
{
    return reqId.isEmpty() ? ClientUtils::CreateUuid() : reqId;
}

} // namespace

QString CSessionStore::_userDataDir() const
{
    const auto context = ClientUtils::GetAppContext();
    return context ? context->GetUserDataDir() : QString();
}

QString CSessionStore::_recvBaseDir() const
{
    const auto context = ClientUtils::GetAppContext();
    if (!context) {
        return QString();
    }
    const QString userDir = context->GetUserDataDir();
    const QString recvDir = context->GetRecvFilePath();
    // A receive folder inside the user folder shares the user folder as base: with user folder /u
    // and receive folder /u/files the answer is /u, while /d/files is returned as it is.
    return recvDir.isEmpty() || session_store_detail::IsInFolder(recvDir, userDir) ? userDir : recvDir;
}

// One dimension other than zero is enough to count as a picture: 800 x 0 uses the user data
// folder, 0 x 0 the receive base. Writer and reader must pass the same dimensions, or the stored
// path is rebuilt under another folder.
QString CSessionStore::_fileBaseDir(int32_t imgWidth, int32_t imgHeight) const
{
    return imgWidth != 0 || imgHeight != 0 ? _userDataDir() : _recvBaseDir();
}

// Tries the write as it is, and only a statement error leads to the schema change and one more
// try. Other errors, such as a lost connection, are returned at once because new columns could not
// cure them.
bool CSessionStore::_execFileWrite(const QString& sql, const QVariantList& values)
{
    QSqlQuery write = PrepareBound(m_db, sql, values);
    if (write.exec()) {
        return true;
    }
    if (write.lastError().type() != QSqlError::StatementError) {
        ZLOG_ERROR << "update t_file failed:" << write.lastError().text();
        return false;
    }
    QSqlQuery alter(m_db);
    // The result is ignored because a table may already have this column and lack only the next
    // one. The second ALTER decides: if it fails too, the columns were not the cause, and the
    // error of the first write is the one logged.
    alter.exec(session_store_detail::kAddFileIsFolderSql);
    if (!alter.exec(session_store_detail::kAddFileFolderPathSql)) {
        ZLOG_ERROR << "update t_file failed:" << write.lastError().text();
        return false;
    }
    // A new query is built because the statement has to be prepared again now that the table has
    // the added columns.
    QSqlQuery retry = PrepareBound(m_db, sql, values);
    if (!retry.exec()) {
        ZLOG_ERROR << "update t_file failed:" << retry.lastError().text();
        return false;
    }
    return true;
}

// INSERT OR REPLACE rewrites the whole row instead of merging into it, so the caller must fill in
// every field it wants to keep. The id is bound with its fraction, unlike in the forwarded
// variant.
bool CSessionStore::UpdateLocalFileInfo(const LocalFileInfo& info)
{
    const QString base = _fileBaseDir(info.imgWidth, info.imgHeight);
    return _execFileWrite(
        QStringLiteral("INSERT OR REPLACE INTO t_file('sessionId', 'msgId', 'fileId', 'filePath', 'fileState', "
                       "'imgWidth', 'imgHeight', 'hasDown','isFolder','folderPath','reqId') VALUES(?,?,?,?,?,?,?,?,?,?,?)"),
        {NotNullText(info.sessionId), info.msgId, NotNullText(info.fileId), ToStoredPath(info.filePath, base),
         info.fileState, info.imgWidth, info.imgHeight, info.hasDown, info.isFolder, NotNullText(info.folderPath),
         ReqIdOrNew(info.reqId)});
}

// The outer message id is cut to a whole number, so 1001.5 is stored as 1001, and subMsgId tells
// apart the files within that one message. As in UpdateLocalFileInfo, the whole row is replaced.
bool CSessionStore::UpdateForwardLocalFileInfo(const LocalFileInfo& info, qint64 subMsgId)
{
    const QString sql = QStringLiteral(
        "INSERT OR REPLACE INTO t_forwardMsg_file('sessionId','msgId','subMsgId','fileId', 'filePath', 'fileState', "
        "'imgWidth', 'imgHeight', 'hasDown','isFolder','folderPath', 'reqId') VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QString base = _fileBaseDir(info.imgWidth, info.imgHeight);
    const QVariantList values{NotNullText(info.sessionId), static_cast<qint64>(info.msgId), subMsgId,
                              NotNullText(info.fileId), ToStoredPath(info.filePath, base), info.fileState,
                              info.imgWidth, info.imgHeight, info.hasDown, info.isFolder, NotNullText(info.folderPath),
                              ReqIdOrNew(info.reqId)};
    QSqlQuery write = PrepareBound(m_db, sql, values);
    if (write.exec()) {
        return true;
    }
    const QSqlError error = write.lastError();
    ZLOG_ERROR << "update t_forwardMsg_file failed: " << error.text() << " type: " << int(error.type());
    // Neither ALTER is checked, since either column may exist already; the retry below shows
    // whether the table now fits. An error of another type skips the ALTERs, but the write still
    // gets its second try.
    if (error.type() == QSqlError::StatementError) {
        QSqlQuery alter(m_db);
        alter.exec(QStringLiteral("ALTER TABLE t_forwardMsg_file ADD COLUMN isFolder BOOL DEFAULT FALSE;"));
        alter.exec(QStringLiteral("ALTER TABLE t_forwardMsg_file ADD COLUMN folderPath TEXT NOT NULL DEFAULT '';"));
    }
    QSqlQuery retry = PrepareBound(m_db, sql, values);
    if (!retry.exec()) {
        ZLOG_ERROR << "update t_forwardMsg_file failed: " << retry.lastError().text();
        return false;
    }
    return true;
}

void CSessionStore::ResetLocalFileState()
{
    // Transfers that were running when the client ended: 6 becomes 3, 5 becomes 4.
    const std::pair<int32_t, int32_t> changes[] = {{3, 6}, {4, 5}};
    for (const auto& [to, from] : changes) {
        QSqlQuery query = PrepareBound(m_db, QStringLiteral("UPDATE t_file SET fileState=? where fileState = ?"), {to, from});
        if (!query.exec()) {
            ZLOG_ERROR << "reset local file state fail";
        }
    }
}

// False means either a failed query or no such row, and info is then left as the caller passed it.
// A row whose file has gone still answers true.
bool CSessionStore::GetForwardLocalFileInfo(const QString& sessionId, qint64 msgId, qint64 subMsgId, LocalFileInfo& info)
{
    QSqlQuery query = PrepareBound(m_db,
        QStringLiteral("SELECT * FROM t_forwardMsg_file WHERE sessionId = ? AND msgId = ? AND subMsgId = ?"),
        {sessionId, msgId, subMsgId});
    if (!query.exec()) {
        ZLOG_ERROR << "get forward local fileInfo failed:" << query.lastError().text();
        return false;
    }
    if (!query.next()) {
        return false;
    }
    info.sessionId = query.value(QStringLiteral("sessionId")).toString();
    info.msgId = static_cast<double>(query.value(QStringLiteral("msgId")).toLongLong());
    // The dimensions must be read before the path, because they choose the folder the path is
    // rebuilt against.
    info.imgWidth = query.value(QStringLiteral("imgWidth")).toInt();
    info.imgHeight = query.value(QStringLiteral("imgHeight")).toInt();
    const QString path =
        FromStoredPath(query.value(QStringLiteral("filePath")).toString(), _fileBaseDir(info.imgWidth, info.imgHeight));
    if (QFileInfo::exists(path)) {
        info.filePath = path;
        info.fileState = query.value(QStringLiteral("fileState")).toInt();
    } else {
        info.filePath = QStringLiteral("");
        // This replaces the stored state only in the result. The row is not rewritten, so its
        // stored state shows again if the file comes back.
        info.fileState = kFileStateGone;
    }
    info.fileId = query.value(QStringLiteral("fileId")).toString();
    info.hasDown = query.value(QStringLiteral("hasDown")).toBool();
    info.folderPath = OptionalText(query, QStringLiteral("folderPath"));
    info.reqId = query.value(QStringLiteral("reqId")).toString();
    return true;
}

// Walks the session's file rows, joins each with its history message, repairs rows whose file has
// gone, and sorts the rest into the two lists. Both lists are appended to. Rows with an id of zero
// or below are not read.
bool CSessionStore::GetHistoryMsgInfoFiles(const QString& sessionId, std::vector<CMsgInfo>& files,
                                           std::vector<CMsgInfo>& images)
{
    QSqlQuery query = PrepareBound(m_db,
        QStringLiteral("select * from t_file where sessionId = ? and msgId > 0 ORDER BY msgId DESC"), {sessionId});
    if (!query.exec()) {
        ZLOG_ERROR << "get history msg list failed:" << query.lastError().text() << " error Type: "
                   << int(query.lastError().type());
        return false;
    }
    while (query.next()) {
        CMsgInfo msg;
        LocalFileInfo& file = msg.fileInfo;
        file.sessionId = query.value(QStringLiteral("sessionId")).toString();
        // The row's own id, fraction included: the repair below must write back to this row.
        file.msgId = query.value(QStringLiteral("msgId")).toDouble();
        file.fileId = query.value(QStringLiteral("fileId")).toString();
        file.imgWidth = query.value(QStringLiteral("imgWidth")).toInt();
        file.imgHeight = query.value(QStringLiteral("imgHeight")).toInt();
        file.filePath = FromStoredPath(query.value(QStringLiteral("filePath")).toString(),
                                       _fileBaseDir(file.imgWidth, file.imgHeight));
        file.fileState = query.value(QStringLiteral("fileState")).toInt();
        file.hasDown = query.value(QStringLiteral("hasDown")).toBool();
        file.folderPath = OptionalText(query, QStringLiteral("folderPath"));
        file.reqId = query.value(QStringLiteral("reqId")).toString();

        // The result is not needed: when nothing is found, msg keeps its initial fields and the
        // check on sender and id below drops the row. The call sets only the file name within
        // fileInfo, so the values read from t_file survive.
        GetFileMsgInfo(sessionId, static_cast<qint64>(file.msgId), msg);

        // A failed transfer keeps its state and path even without a file on disk, so it is not
        // turned into a file that has gone. The repair comes before the message check, so rows
        // that end up in neither list are corrected as well.
        if (!QFileInfo::exists(file.filePath) && file.fileState != kFileStateFailed) {
            // Empty but not null: Qt binds a null QString as SQL NULL.
            file.filePath = QStringLiteral("");
            file.fileState = kFileStateGone;
            UpdateLocalFileInfo(file);
        }
        // Drops rows without a visible message and rows with a fractional id. For a row at 1001.5
        // the lookup uses 1001, so even if a message with that id is found, 1001 differs from
        // 1001.5 and the file is not credited to the wrong message.
        if (msg.sender == 0 || msg.msgId != file.msgId) {
            continue;
        }
        // Files are listed in every state, including failed and gone. Pictures are left out while
        // pending or failed, but one whose file has gone is still listed, with an empty path.
        if (msg.msgType == kMsgTypeFile || msg.msgType == kMsgTypeLargeFile) {
            files.push_back(msg);
        } else if (msg.msgType != kMsgTypeRecall && file.fileState != kFileStatePending
                   && file.fileState != kFileStateFailed) {
            msg.SetHasImage(true);
            images.push_back(msg);
        }
    }
    return true;
}

bool CSessionStore::GetFileMsgInfo(const QString& sessionId, qint64 msgId, CMsgInfo& msg)
{
    QSqlQuery query = PrepareBound(m_db,
        QStringLiteral("SELECT * FROM t_history_msg WHERE sessionId = ?  AND msgId = ? AND isDelete = 0  Limit 1"),
        {sessionId, msgId});
    if (!query.exec()) {
        ZLOG_ERROR << "get history msg list failed:" << query.lastError().text();
        return false;
    }
    if (!query.next()) {
        // No visible row also answers true and leaves msg untouched, so callers must look at the
        // message's fields to learn whether one was found; false is kept for a failed query.
        return true;
    }
    msg.sessionId = query.value(QStringLiteral("sessionId")).toString();
    msg.msgId = static_cast<double>(query.value(QStringLiteral("msgId")).toLongLong());
    msg.sender = query.value(QStringLiteral("sender")).toLongLong();
    msg.content = query.value(QStringLiteral("content")).toString();
    msg.msgType = query.value(QStringLiteral("msgType")).toInt();
    // Content that is not a JSON object gives an empty object here, so the flags below read as
    // false. The raw text stays in msg.content.
    const QJsonObject content = ClientUtils::ParseUntrustedJson(msg.content.toUtf8()).object();
    if (msg.msgType == kMsgTypeRecall) {
        msg.adminRevoke = content.value(QStringLiteral("adminRevoke")).toBool();
        msg.isMyselfAdmin = content.value(QStringLiteral("isMyselfAdmin")).toBool();
    }
    msg.fileInfo.fileName = JsonText(content.value(QStringLiteral("name")), ClientUtils::OutsideField::FileName);
    msg.isDelete = query.value(QStringLiteral("isDelete")).toBool();
    msg.sendTime = query.value(QStringLiteral("sendTime")).toLongLong();
    return true;
}

// Attachments have no dimensions to choose a folder by, so their paths are always stored against
// the user data folder; GetFileAttachmentInfoList must use the same base.
bool CSessionStore::SetFileAttachmentInfoList(const FileAttachmentInfo& info)
{
    return session_store_detail::ExecLogged(m_db,
        QStringLiteral("INSERT OR REPLACE INTO t_fileAttachment ('fileId','path','state') VALUES (?,?,?)"),
        {NotNullText(info.fileId), ToStoredPath(info.path, _userDataDir()), info.state}, "set file attachmentInfo error:");
}

bool CSessionStore::GetFileAttachmentInfoList(const std::vector<QString>& fileIds, std::vector<FileAttachmentInfo>& infos)
{
    const QString userDir = _userDataDir();
    return ForEachKeyRow(m_db, QStringLiteral("SELECT fileId, path, state FROM t_fileAttachment WHERE fileId = ?"),
                         fileIds, "get file attachmentInfo error:", [&](const QSqlQuery& row) {
                             infos.push_back({row.value(0).toString(), FromStoredPath(row.value(1).toString(), userDir),
                                              row.value(2).toInt()});
                         });
}

// Deletes as many rows as it can: a failing id makes the result false but does not undo the
// others. An id without a row counts as deleted. Only the table rows go; the files on disk are not
// touched.
bool CSessionStore::DelFileAttachmentInfoList(const std::vector<QString>& fileIds)
{
    bool allDeleted = true;
    const bool committed = _runInTransaction(
        [&] {
            QSqlQuery query = Prepare(m_db, QStringLiteral("DELETE FROM t_fileAttachment WHERE fileId = ?"));
            for (const QString& fileId : fileIds) {
                query.addBindValue(fileId);
                if (!query.exec()) {
                    ZLOG_ERROR << "delete file attachmentInfo fileId:" << fileId << "error: " << query.lastError().text();
                    allDeleted = false;
                }
            }
            // Always true, because false would make _runInTransaction roll back the deletions that
            // worked; failures are reported through allDeleted instead.
            return true;
        },
        "delete file attachmentInfoList commit error:");
    return committed && allDeleted;
}

// No transaction is opened here, so a failing avatar leaves those before and after it saved, and
// the result is true only when all were written. An empty list answers true.
bool CSessionStore::InsertAvatarInfoList(const std::vector<CAvatarInfo>& avatars)
{
    bool allSaved = true;
    const QString userDir = _userDataDir();
    QSqlQuery query = Prepare(m_db,
        QStringLiteral("INSERT OR REPLACE INTO t_avatar('keyId','fileId','filePath','updateTime') VALUES (?,?,?,?)"));
    for (const CAvatarInfo& avatar : avatars) {
        // The values must be bound in the order of the column list above, since the placeholders
        // are matched by position alone.
        query.addBindValue(NotNullText(avatar.keyId));
        query.addBindValue(NotNullText(avatar.fileId));
        query.addBindValue(ToStoredPath(avatar.filePath, userDir));
        query.addBindValue(avatar.updateTime);
        if (!query.exec()) {
            ZLOG_ERROR << "insert or replace avatar info error:" << query.lastError().text();
            allSaved = false;
        }
    }
    return allSaved;
}

bool CSessionStore::GetAvatarInfoList(const std::vector<QString>& keyIds, std::vector<CAvatarInfo>& avatars)
{
    const QString userDir = _userDataDir();
    return ForEachKeyRow(m_db, QStringLiteral("SELECT * FROM t_avatar WHERE keyId=?"), keyIds, "get avatarInfo error:",
                         [&](const QSqlQuery& row) {
                             // The 0 fills a field of the record that this read does not take from
                             // the row.
                             avatars.push_back({row.value(QStringLiteral("keyId")).toString(), 0,
                                                row.value(QStringLiteral("fileId")).toString(),
                                                FromStoredPath(row.value(QStringLiteral("filePath")).toString(), userDir),
                                                row.value(QStringLiteral("updateTime")).toLongLong()});
                         });
}
