/*
 * Maps messages and file server types to REST addresses, runs the transfers through CCipherHttp
 * and reports outcomes as a CServiceError. UploadFile and UploadFileToPermanent first ask the
 * server about the file: a full store stops the upload, a file already there ends it as a success,
 * and otherwise the data is sent. Uploads to a permanent store take their file id from a digest of
 * the content. An empty address means that the file server type does not support the operation.
 * Callers cancel a transfer by the key they pass, which is msg.reqId for the transfers that take a
 * message.
 */
#include "file_service.h"

#include "data/json_read.h"

#include "crashdump/qt_thread_start.h"

#include "client_cipher_http.h"
#include "file_helpers.h"
#include "reply_check.h"
#include "session_id.h"

#include "core/log_message.h"
#include "data/msg_info.h"
#include "data/msg_type.h"
#include "platform/log_stream_qt.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QThread>

namespace {

// Both prefixes end in a slash, as the operation name is appended directly.
const QString kZrFile = QStringLiteral("/v3/api/zrfile/");
const QString kNetDisk = QStringLiteral("/v3/api/vmnetdisk/");
constexpr int kBusyTransfers = 10;
constexpr int kBusyWaitMs = 30;

// Rich text counts as an image here, so its files take the image addresses for both download and
// upload.
bool IsImage(int msgType)
{
    return msgType == kMsgTypeTextImage || msgType == kMsgTypeRichText || msgType == kMsgTypeImage;
}

bool Compressed(const CMsgInfo& msg)
{
    return msg.fileInfo.compress > 0;
}

// Copies a success too, so code 0 replaces an error left by an earlier search.
void TakeTransfer(const CCipherHttpRsp& transfer, CServiceError& error)
{
    error.code = transfer.code;
    error.message = transfer.message;
}

void LogRefusedType(int fileSvrType)
{
    ZLOG_ERROR << " fileSvr type is not exist. fileSvrType:" << fileSvrType;
}

} // namespace

// Chooses the address by message type and session type, and tells through unzip whether the data
// must be inflated. An image with compress 1 outside an RCA session gives
// "/v3/api/zrfile/download.original.image" with unzip true.
QString CFileService::DownloadUri(const CMsgInfo& msg, bool wantVideo, bool& unzip)
{
    const bool rca = ClientUtils::IsRcaSessType(msg.sessType);
    // The default for most types; the net disk and online document cases below override it with
    // true whatever the message says.
    unzip = Compressed(msg);
    switch (msg.msgType) {
    case kMsgTypeNetDisk:
        unzip = true;
        return kNetDisk + QStringLiteral("netdisk.file.download");
    case kMsgTypeOnlineDoc:
        unzip = true;
        return kZrFile + QStringLiteral("download.file.online");
    case kMsgTypeVideo:
        // The flag matters for video messages only: false fetches the preview in place of the
        // video.
        if (wantVideo) {
            return kZrFile + (rca ? QStringLiteral("rca.download.video") : QStringLiteral("download.video"));
        }
        return kZrFile + (rca ? QStringLiteral("rca.download.video.pre") : QStringLiteral("download.video.preview"));
    default:
        // Tested here and not as case labels, so that downloads and UploadUris share one
        // definition of an image.
        if (IsImage(msg.msgType)) {
            return kZrFile + (rca ? QStringLiteral("rca.download.img.ori") : QStringLiteral("download.original.image"));
        }
        return kZrFile + (rca ? QStringLiteral("rca.download.file") : QStringLiteral("download"));
    }
}

// Fills both addresses together, so that the search looks in the same place the upload writes to.
void CFileService::UploadUris(const CMsgInfo& msg, QString& uploadUri, QString& searchUri)
{
    const bool rca = ClientUtils::IsRcaSessType(msg.sessType);
    const bool image = IsImage(msg.msgType);
    if (rca) {
        uploadUri = kZrFile + (image ? QStringLiteral("rca.upload.img") : QStringLiteral("rca.upload.file"));
        // RCA sessions have a single search address for images and files, unlike the pair used
        // below.
        searchUri = kZrFile + QStringLiteral("rca.search");
        return;
    }
    uploadUri = kZrFile + (image ? QStringLiteral("upload.original.image") : QStringLiteral("upload.file"));
    searchUri = kZrFile + (image ? QStringLiteral("search.image") : QStringLiteral("search.file"));
}

QString CFileService::PermanentDownloadUri(int fileSvrType)
{
    switch (fileSvrType) {
    case 0:
        return kZrFile + QStringLiteral("download");
    case 1:
        return kNetDisk + QStringLiteral("session.file.download");
    case 2:
        return kNetDisk + QStringLiteral("netdisk.file.download");
    // Type 3 has an upload address but none for download, so it ends here with the unknown types.
    default:
        return {};
    }
}

QString CFileService::PermanentSearchUri(int fileSvrType)
{
    switch (fileSvrType) {
    case 1:
        return kNetDisk + QStringLiteral("session.file.search");
    case 2:
        return kNetDisk + QStringLiteral("netdisk.file.search");
    // Types 0 and 3 have no search address; _isFileExistPermanentFileSever returns early for 3
    // before asking.
    default:
        return {};
    }
}

QString CFileService::PermanentUploadUri(int fileSvrType)
{
    switch (fileSvrType) {
    case 1:
        return kNetDisk + QStringLiteral("session.file.upload");
    case 2:
        return kNetDisk + QStringLiteral("netdisk.file.upload");
    // Feedback files go to an address outside both prefixes, so it is written out in full.
    case 3:
        return QStringLiteral("/v3/api/zrview/feedback/upload");
    default:
        return {};
    }
}

CCipherHttpRsp CFileService::DownloadFile(const CMsgInfo& msg, const Progress& progress, bool wantVideo)
{
    bool unzip = false;
    const QString uri = DownloadUri(msg, wantVideo, unzip);
    // The message's reqId is the key, so CancelRequest with that id stops this download.
    return CCipherHttp::DownloadFile(msg.reqId, uri, msg.fileInfo.fileId, msg.fileInfo.filePath, progress, unzip);
}

// There is no message to read a compress flag from, so the data is always treated as gzip.
CCipherHttpRsp CFileService::DownloadOriginalImage(const QString& key, const QString& fileId, const QString& localPath,
                                                   const Progress& progress)
{
    return CCipherHttp::DownloadFile(key, kZrFile + QStringLiteral("download.original.image"), fileId, localPath,
                                     progress, true);
}

bool CFileService::DownloadFilePermanent(const QString& key, const ProxyFileInfo& info, const Progress& progress,
                                         CServiceError& error)
{
    // An unsupported type is refused before any request is made, with code -1.
    const QString uri = PermanentDownloadUri(info.fileSvrType);
    if (uri.isEmpty()) {
        LogRefusedType(info.fileSvrType);
        error = {-1, QStringLiteral("fileSvr type is not exist")};
        return false;
    }
    const CCipherHttpRsp transfer =
        CCipherHttp::DownloadFile(key, uri, info.fileId, info.filePath, progress, true);
    TakeTransfer(transfer, error);
    if (transfer.code != 0) {
        // Only a plain file beside the caller's own target; never a link that points elsewhere.
        const QFileInfo leftover(info.filePath + QStringLiteral("_tmp"));
        // isFile follows links, so a link to a regular file would pass it alone; the second test
        // excludes that. For "/a/b.doc" the file looked at is "/a/b.doc_tmp".
        if (leftover.isFile() && !leftover.isSymLink()) {
            QFile::remove(leftover.filePath());
        }
        return false;
    }
    return true;
}

bool CFileService::MoveFileToNetDisk(const QString& bucketId, const QString& fileId, const QString& fileName,
                                     CServiceError& error)
{
    const CCipherHttpRsp reply = CCipherHttp::Post(
        kNetDisk + QStringLiteral("file.moveto.netdisk"),
        {{QStringLiteral("bucketId"), bucketId}, {QStringLiteral("fileId"), fileId}, {QStringLiteral("fileName"), fileName}},
        false);
    const bool ok = _handleRsp(reply, error, nullptr);
    // Needed because _handleStatusCode turns a code it does not know into -4: a server code of
    // 1102 would be lost without this. Zero and the negative transport codes are left out.
    if (!ok && reply.statusCode > 0) {
        // The caller picks its text by the file server's own code (2, 1100-1107).
        error.code = reply.statusCode;
    }
    return ok;
}

// Here flag1 means that the item exists and flag2 that it may be downloaded, unlike the searches
// below, where flag1 means full and flag2 exists.
FileExistInfo CFileService::QueryNetDiskShareLink(const QString& itemId, bool isFolder)
{
    const CCipherHttpRsp reply =
        CCipherHttp::Post(kNetDisk + QStringLiteral("netdisk.dirfile.info"),
                          {{QStringLiteral("itemId"), itemId}, {QStringLiteral("itemType"), isFolder ? 2 : 1}}, false);
    CServiceError error;
    if (!CheckHttpResult(reply, error)) {
        ZLOG_ERROR << " QueryNetDiskShareLink" << error.code << " errMsg: " << error.message;
        // The text "error" marks a failed query; both flags are false, so the item reads as
        // missing and not downloadable.
        return {QStringLiteral("error"), false, false};
    }
    return {reply.json.value(QLatin1String("dirId")).toString(), reply.json.value(QLatin1String("exist")).toBool(),
            reply.json.value(QLatin1String("canDownload")).toBool()};
}

// Returns the id the server knows, whether the store is full (flag1) and whether the file is
// already there (flag2).
FileExistInfo CFileService::_isFileExist(const QString& fileId, const QString& searchUri, const QString& bucketId,
                                         CServiceError& error)
{
    const CCipherHttpRsp reply = CCipherHttp::Post(
        searchUri, {{QStringLiteral("fileId"), fileId}, {QStringLiteral("bucketId"), bucketId}}, false);
    if (_handleRsp(reply, error, nullptr)) {
        return {reply.json.value(QLatin1String("fileId")).toString(), reply.json.value(QLatin1String("exceed")).toBool(),
                reply.json.value(QLatin1String("exist")).toBool()};
    }
    // The server can also report a full store as failure code 1101; it is turned into flag1, so
    // callers have one flag to test for both forms.
    if (error.code == 1101) {
        return {error.message, true, false};
    }
    // Any other failure gives a default result, with the reason left in error.
    return {};
}

FileExistInfo CFileService::_isFileExistPermanentFileSever(const ProxyFileInfo& info, CServiceError& error)
{
    // Feedback uploads have no search, so this returns a default result without a request and
    // without logging a refused type.
    if (info.fileSvrType == 3) {
        return {};
    }
    const QString uri = PermanentSearchUri(info.fileSvrType);
    if (uri.isEmpty()) {
        LogRefusedType(info.fileSvrType);
        return {};
    }
    // Searches by the id in info, which _uploadFileToPermanent has already replaced with the
    // content digest, together with the target bucket, directory and folder.
    const CCipherHttpRsp reply = CCipherHttp::Post(uri,
                                                   {{QStringLiteral("fileId"), info.fileId},
                                                    {QStringLiteral("bucketId"), info.bucketId},
                                                    {QStringLiteral("fileName"), ClientUtils::GetFileName(info.filePath)},
                                                    {QStringLiteral("fileDir"), info.fileDir},
                                                    {QStringLiteral("folderId"), info.folderId}},
                                                   false);
    if (_handleRsp(reply, error, nullptr)) {
        return {reply.json.value(QLatin1String("fileGuid")).toString(),
                reply.json.value(QLatin1String("exceed")).toBool(), reply.json.value(QLatin1String("exist")).toBool()};
    }
    if (error.code == 1101) {
        return {error.message, true, false};
    }
    return {};
}

bool CFileService::UploadFile(const CMsgInfo& msg, const Progress& progress, const QString& localPath,
                              CServiceError& error)
{
    // An empty file id ends the call before any request, and error stays as the caller passed it.
    if (msg.fileInfo.fileId.isEmpty()) {
        return false;
    }
    QString uploadUri;
    QString searchUri;
    UploadUris(msg, uploadUri, searchUri);
    // The session id serves as the bucket, both in this search and in the upload below.
    const FileExistInfo found = _isFileExist(msg.fileInfo.fileId, searchUri, msg.sessionId, error);
    if (found.flag1) {
        ZLOG_INFO << "The Server space is full.";
        // A successful reply may carry the exceed flag with code 0; the code is filled in so that
        // the caller does not get false together with a success code.
        if (error.code == 0) {
            error = {1101, QStringLiteral("The Server space is full.")};
        }
        return false;
    }
    // The server already holds the file, so nothing is sent, the progress callback is not called
    // and error is cleared.
    if (found.flag2) {
        error = {};
        return true;
    }
    const CCipherHttpRsp transfer =
        CCipherHttp::UploadFile(msg.reqId, uploadUri, msg.fileInfo.fileId, localPath, progress, false, msg.sessionId,
                                QString(), QString(), Compressed(msg));
    TakeTransfer(transfer, error);
    if (transfer.code != 0) {
        ZLOG_ERROR << "Upload failed," << localPath << " errCode:" << transfer.code << " errMsg:" << transfer.message;
        return false;
    }
    return true;
}

// Sends to an address chosen by the caller, uncompressed and without a search first, so the same
// file is sent again on each call.
bool CFileService::UploadFileToUrl(const QString& key, const QString& fileId, const QString& localPath,
                                   const Progress& progress, const QString& uri, CServiceError& error)
{
    const CCipherHttpRsp transfer =
        CCipherHttp::UploadFile(key, uri, fileId, localPath, progress, false, QString(), QString(), QString(), false);
    TakeTransfer(transfer, error);
    if (transfer.code != 0) {
        ZLOG_ERROR << "UploadFileToUrl failed," << localPath << " errCode:" << transfer.code
                   << " errMsg:" << transfer.message;
        return false;
    }
    return true;
}

bool CFileService::UploadOnlineDocFile(const CMsgInfo& msg, QString& newFileId, const Progress& progress,
                                       const QString& localPath, CServiceError& error)
{
    // Both conditions are tested before any traffic; error and newFileId are not touched when the
    // call is refused here.
    if (msg.fileInfo.fileId.isEmpty() || msg.msgType != kMsgTypeOnlineDoc) {
        return false;
    }
    const CCipherHttpRsp transfer =
        CCipherHttp::UploadFile(msg.reqId, kZrFile + QStringLiteral("upload.file.online"), msg.fileInfo.fileId,
                                localPath, progress, false, msg.sessionId, QString(), QString(), Compressed(msg));
    // Read before the code is checked, so newFileId is overwritten on a failed transfer as well,
    // and is empty when the reply has no such field.
    newFileId = transfer.json.value(QLatin1String("fileId")).toString();
    ZLOG_INFO << "uploadDoc newfileId:" << newFileId;
    if (newFileId.isEmpty()) {
        ZLOG_ERROR << "newfileId is empty. fileId:" << msg.fileInfo.fileId;
    }
    TakeTransfer(transfer, error);
    if (transfer.code != 0) {
        ZLOG_ERROR << "Upload failed," << localPath << " errCode:" << transfer.code << " errMsg:" << transfer.message
                   << " JsonStatusCode:" << (transfer.IsSuccess() ? 1 : 0);
        return false;
    }
    return true;
}

bool CFileService::UploadFileToPermanent(const QString& key, const ProxyFileInfo& info, const Progress& progress,
                                         QString& fileGuid, CServiceError& error)
{
    // Type 0 can only be downloaded, so it is refused before the costly digest.
    if (info.fileSvrType == 0) {
        return false;
    }
    return _uploadFileToPermanent(key, info, progress, fileGuid, error) == 1;
}

// Returns 1 when the file is on the server, sent now or found there, and 0 otherwise. Order
// matters: the digest gives the id, the search uses that id, and the upload runs only if the
// search found neither a full store nor the file.
int CFileService::_uploadFileToPermanent(const QString& key, const ProxyFileInfo& info, const Progress& progress,
                                         QString& fileGuid, CServiceError& error)
{
    QElapsedTimer timer;
    timer.start();
    const qint64 size = ClientUtils::GetFileSize(info.filePath);
    ZLOG_INFO << QStringLiteral("Start MD5 calc for %1 size %2").arg(info.filePath).arg(size);
    // The digest reads the whole file: on the global pool while this worker waits.
    const QString path = info.filePath;
    // A copy, because info is const and the caller's file id must stay as it was.
    ProxyFileInfo working = info;
    working.fileId = crashdump::RunConcurrently([path] { return ClientUtils::GetFileMd5SizeKey(path); }).result();
    // Reads the size from the part after the last dash of the key: "abc-300000000" gives
    // 300000000, which is above the 268435456 limit and so logs the time. A part that is not a
    // number gives 0 and no log line.
    const qint64 keySize = working.fileId.section(QLatin1Char('-'), -1).toLongLong();
    if (keySize > CCipherHttp::kLargeFileBytes) {
        ZLOG_INFO << QStringLiteral("Test MD5 time --->  fileId:%1,name: %2,size %3, time: %4 s")
                         .arg(working.fileId, info.filePath)
                         .arg(keySize)
                         .arg(static_cast<float>(timer.elapsed()) / 1000.0F);
    }
    // A single short pause and not a wait for a free slot: with 11 transfers registered the thread
    // sleeps 30 ms and then goes on, however many still run.
    if (CCipherHttp::RegisteredCount() > kBusyTransfers) {
        QThread::msleep(kBusyWaitMs);
    }
    const FileExistInfo found = _isFileExistPermanentFileSever(working, error);
    // Taken from the search first, so a file already on the server returns its guid without a
    // transfer.
    fileGuid = found.text;
    if (found.flag1) {
        error.code = 1101;
        ZLOG_ERROR << " server exceed, upload fail. FileId:" << working.fileId;
        return 0;
    }
    if (found.flag2) {
        return 1;
    }
    // Reached by type 3 as well, since its search returns a default result with neither flag set.
    const QString uri = PermanentUploadUri(info.fileSvrType);
    if (uri.isEmpty()) {
        LogRefusedType(info.fileSvrType);
        error = {-1, QStringLiteral("fileSvr type is not exist")};
        return 0;
    }
    // Always compressed, while the id is the digest of the original file, so the same content
    // keeps the same id whatever the gzip output looks like.
    const CCipherHttpRsp transfer = CCipherHttp::UploadFile(key, uri, working.fileId, info.filePath, progress, false,
                                                            info.bucketId, info.fileDir, info.folderId, true);
    TakeTransfer(transfer, error);
    if (transfer.code != 0) {
        ZLOG_ERROR << " upload fail. errCode:" << transfer.code;
        return 0;
    }
    // Code 0 alone is not enough: without a JSON object there is no guid to hand back, so the
    // upload counts as failed.
    if (transfer.json.isEmpty()) {
        ZLOG_ERROR << " parse upload info fail.";
        SetReplyParseError(error);
        return 0;
    }
    fileGuid = transfer.json.value(QLatin1String("fileGuid")).toString();
    return 1;
}

// Sorts the server's status code: 0 succeeds, 1101 stops here, and the others get a message and go
// on to the base class.
bool CFileService::_handleStatusCode(const QJsonObject& reply, CServiceError& error)
{
    switch (error.code) {
    case 0:
        return true;
    case 1000:
        error.message = QStringLiteral("file is not exist");
        ZLOG_INFO << error.message;
        return CServiceBase::_handleStatusCode(reply, error);
    case 1101:
        // The code stays 1101, because the search functions look for that number to report a full
        // store. The server's own text from status.message becomes the message.
        error.message = JsonText(reply.value(QLatin1String("status")).toObject().value(QLatin1String("message")));
        ZLOG_INFO << error.message;
        return false;
    default:
        // The message is built before the code is overwritten, as it holds the last trace of the
        // original: 1105 gives "statusCode:1105" in the text and -4 in the code. The base class
        // then sees -4.
        error.message = QStringLiteral("Unknown status code error, statusCode:%1").arg(error.code);
        error.code = -4;
        ZLOG_ERROR << error.message;
        return CServiceBase::_handleStatusCode(reply, error);
    }
}
