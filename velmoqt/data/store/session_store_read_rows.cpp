// The history row reader, the completion of read messages by their kind, and the lookups of a
// message's local file.

#include "data/store/session_store.h"

#include "client_utils/app_context.h"
#include "client_utils/session_id.h"
#include "core/log_message.h"
#include "data/json_read.h"
#include "data/store/session_store_helpers.h"
#include "data/store/session_store_read_helpers.h"
#include "core/storage_names.h"
#include "platform/log_stream_qt.h"

#include <QJsonArray>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

using session_store_detail::ContentObject;
using session_store_detail::HistoryColumns;

// Fetches the signed-in user's id once. While there is no application context it stays 0, so the
// next read tries again.
void CSessionStore::_ensureOwnGid()
{
    if (m_ownGid != 0) {
        return;
    }
    if (const auto context = ClientUtils::GetAppContext()) {
        m_ownGid = context->GetGid();
    }
}

// Copies the row the query stands on, so next() must have succeeded before. The positions have to
// come from the same statement's record.
void CSessionStore::_readHistoryRow(const QSqlQuery& query, const HistoryColumns& columns, MsgIdForm idForm,
                                    bool withReceipt, CMsgInfo& msg)
{
    msg.sessionId = query.value(columns.sessionId).toString();
    // The exact form keeps 100.5 as it is; the other form truncates it to 100.
    msg.msgId = idForm == MsgIdForm::Exact ? query.value(columns.msgId).toDouble()
                                           : static_cast<double>(session_store_detail::WholeMsgId(query.value(columns.msgId)));
    msg.sender = query.value(columns.sender).toLongLong();
    msg.content = query.value(columns.content).toString();
    msg.msgType = query.value(columns.msgType).toInt();
    msg.isDelete = query.value(columns.isDelete).toBool();
    msg.sendTime = query.value(columns.sendTime).toLongLong();
    // Without this flag both the receipt text and the map stay untouched, for a caller that fills
    // in the map itself.
    if (withReceipt) {
        msg.receipt = query.value(columns.receipt).toString();
        if (!msg.receipt.isEmpty()) {
            msg.receiptMap = _parseReceiptStr(msg.receipt);
        }
    }
}

// The lookup's result is not needed: without a row fileInfo keeps what it held.
void CSessionStore::_readFileOfMsg(CMsgInfo& msg)
{
    GetLocalFileInfo(msg.sessionId, msg.msgId, msg.fileInfo);
    // Found or not: a message without a file row has no request id of its own.
    msg.reqId = msg.fileInfo.reqId;
}

void CSessionStore::_readRevokeFlags(CMsgInfo& msg)
{
    const QJsonObject content = ContentObject(msg.content);
    // The key is tested first so that a content without it leaves the message's present value
    // alone, where toBool would turn the missing key into false.
    if (content.contains(QLatin1String("adminRevoke"))) {
        msg.adminRevoke = content.value(QLatin1String("adminRevoke")).toBool();
    }
    if (content.contains(QLatin1String("isMyselfAdmin"))) {
        msg.isMyselfAdmin = content.value(QLatin1String("isMyselfAdmin")).toBool();
    }
}

// Replaces the path read from the file row with that of the cover picture, so it has to run after
// _readFileOfMsg. The name loses its folders and last extension: "v/clip.final.mp4" gives
// "clip.final.png" in the image folder.
void CSessionStore::_setVideoCoverPath(CMsgInfo& msg)
{
    LocalFileInfo& file = msg.fileInfo;
    QString base = file.fileName;
    // Both kinds of separator may occur. If neither does, both searches give -1 and mid(0) keeps
    // the whole name.
    const int separator = std::max(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\')));
    base = base.mid(separator + 1);
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        base.truncate(dot);
    }
    if (file.fileName.isEmpty()) {
        // The id comes from the sender: only a plain name of its own may reach the path.
        base = QString::fromStdString(zr::SafeFileIdName(file.fileId.toStdString()));
    }
    const auto context = ClientUtils::GetAppContext();
    const QString imageDir = context ? context->GetImageDir() : QString();
    file.filePath = imageDir + QLatin1Char('/') + base + QStringLiteral(".png");
}

// Joins the file row, if there is one, with the item described in the message's content. The row
// wins for the download state, the content for the size.
void CSessionStore::_completeNetDisk(CMsgInfo& msg)
{
    const bool found = GetLocalFileInfo(msg.sessionId, msg.msgId, msg.fileInfo);
    const QJsonArray text = ContentObject(msg.content).value(QLatin1String("text")).toArray();
    // Without a text element there is nothing to add, and fileInfo stays as the lookup left it.
    if (text.isEmpty()) {
        return;
    }
    const QJsonObject item = text.at(0).toObject().value(QLatin1String("operationInfo")).toObject();
    const QString itemName = JsonText(item.value(QLatin1String("itemName")), ClientUtils::OutsideField::FileName);
    LocalFileInfo& file = msg.fileInfo;
    // The item's size is the content's: a net-disk item id carries no size after its "-".
    if (found && item.contains(QLatin1String("itemSize"))) {
        file.fileSize = JsonTruncToInt64(item.value(QLatin1String("itemSize")));
    }
    if (!found) {
        // Never downloaded: the record is made up from the content, with a request id of its
        // own for the download that may follow.
        file.isFolder = item.value(QLatin1String("itemType")).toInt() == 2;
        file.fileName = itemName;
        file.fileSize = JsonTruncToInt64(item.value(QLatin1String("itemSize")));
        file.sessionId = msg.sessionId;
        // Nothing is written to t_file here, so each read of a message that has no row creates a
        // different id.
        file.reqId = ClientUtils::CreateUuid();
        file.msgId = msg.msgId;
    }
    // The row reader sets no file name, so a message with a file row gets the content's name here
    // unless it already has one.
    if (file.fileName.isEmpty()) {
        file.fileName = itemName;
    }
}

// Loads what lies outside the history row, chosen by msgType, so the row must have been read
// before. Kinds not listed need nothing more.
void CSessionStore::_completeFull(CMsgInfo& msg)
{
    switch (msg.msgType) {
    case kMsgTypeRecall:
        _readRevokeFlags(msg);
        break;
    case kMsgTypeVoice:
        _readFileOfMsg(msg);
        // The read state is kept under whole ids, so a fraction is dropped for this lookup, though
        // the file lookup above uses the exact id.
        msg.readState = _getSpecialMsgState(msg.sessionId, static_cast<qint64>(msg.msgId));
        break;
    case kMsgTypeVideo:
        _readFileOfMsg(msg);
        _setVideoCoverPath(msg);
        break;
    case kMsgTypeTextImage:
    case kMsgTypeFile:
    case kMsgTypeRichText:
    case kMsgTypeImage:
    case kMsgTypeAppFile:
    case kMsgTypeLargeFile:
        _readFileOfMsg(msg);
        break;
    case kMsgTypeBroadcast:
    case kMsgTypeSystem:
    case kMsgTypeSms:
        msg.readState = _getSpecialMsgState(msg.sessionId, static_cast<qint64>(msg.msgId));
        break;
    case kMsgTypeNetDisk:
        _completeNetDisk(msg);
        break;
    default:
        break;
    }
}

// The lighter completion: a video keeps the path of its file row instead of a cover, and a
// net-disk message without a row gets no made-up record.
void CSessionStore::_completeSearch(CMsgInfo& msg)
{
    switch (msg.msgType) {
    case kMsgTypeTextImage:
    case kMsgTypeFile:
    case kMsgTypeVoice:
    case kMsgTypeRichText:
    case kMsgTypeVideo:
    case kMsgTypeImage:
    case kMsgTypeAppFile:
    case kMsgTypeNetDisk:
    case kMsgTypeLargeFile:
        _readFileOfMsg(msg);
        break;
    case kMsgTypeRecall:
        _readRevokeFlags(msg);
        break;
    default:
        break;
    }
    // A second switch because a voice message needs both its file and its read state, while the
    // other kinds here need the state alone.
    switch (msg.msgType) {
    case kMsgTypeVoice:
    case kMsgTypeBroadcast:
    case kMsgTypeSystem:
    case kMsgTypeSms:
        msg.readState = _getSpecialMsgState(msg.sessionId, static_cast<qint64>(msg.msgId));
        break;
    default:
        break;
    }
}

// Common reader for the t_file lookups. The columns are taken by name, so the SQL may only vary
// its condition. info changes only when a row is found; a null failure text keeps a failed query
// out of the log.
bool CSessionStore::_readLocalFileRow(const QString& sql, const QVariantList& values, bool sizeFromFileId,
                                      LocalFileInfo& info, const char* failure)
{
    QSqlQuery query = session_store_detail::PrepareBound(m_db, sql, values);
    if (!query.exec()) {
        if (failure) {
            ZLOG_ERROR << failure << query.lastError().text();
        }
        return false;
    }
    if (!query.next()) {
        return false;
    }
    info.sessionId = query.value(QStringLiteral("sessionId")).toString();
    info.msgId = static_cast<double>(session_store_detail::WholeMsgId(query.value(QStringLiteral("msgId"))));
    info.fileId = query.value(QStringLiteral("fileId")).toString();
    // Width and height must be read before the path, because _fileBaseDir picks the folder from
    // them.
    info.imgWidth = query.value(QStringLiteral("imgWidth")).toInt();
    info.imgHeight = query.value(QStringLiteral("imgHeight")).toInt();
    // An id without "-" has no size to offer, and fileSize then keeps its value.
    if (sizeFromFileId && info.fileId.contains(QLatin1Char('-'))) {
        // Server file ids carry the size after their first "-".
        info.fileSize = ClientUtils::GetIdFromSessId(info.fileId);
    }
    info.filePath = session_store_detail::FromStoredPath(query.value(QStringLiteral("filePath")).toString(),
                                                         _fileBaseDir(info.imgWidth, info.imgHeight));
    info.fileState = query.value(QStringLiteral("fileState")).toInt();
    info.hasDown = query.value(QStringLiteral("hasDown")).toBool();
    info.reqId = query.value(QStringLiteral("reqId")).toString();
    // Read through OptionalText since a database from before this column has to work too.
    info.folderPath = session_store_detail::OptionalText(query, QStringLiteral("folderPath"));
    return true;
}

bool CSessionStore::GetLocalFileInfo(const QString& sessionId, double msgId, LocalFileInfo& info)
{
    return _readLocalFileRow(QStringLiteral("SELECT * FROM t_file WHERE sessionId = ? AND msgId= ?"), {sessionId, msgId},
                             true, info, nullptr);
}

// Finds the row by request id instead of message id. Unlike GetLocalFileInfo it leaves fileSize
// alone and logs a failed query.
bool CSessionStore::GetLocalFileInfoByReqId(const QString& sessionId, const QString& reqId, LocalFileInfo& info)
{
    return _readLocalFileRow(QStringLiteral("SELECT * FROM t_file WHERE sessionId = ? AND reqId= ?"), {sessionId, reqId},
                             false, info, "GetLocalFileInfoByReqId failed: ");
}
