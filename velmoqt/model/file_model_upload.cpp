/*
 * Takes a message's file from hashing to its stored outcome. PromiseUploadFile runs on the pool:
 * it computes the file id where none is known, writes it into the message JSON, waits for the
 * upload lock of that id and hands over to _uploadFile, which transfers the file, emits
 * onFileChanged and stores the state. The promise settles with the message either way, so a
 * rejection carries its reason in fileState. A cancel is looked up by the message's transfer key
 * between and during these steps. UploadForwardFile is a separate, shorter path on a queue of its
 * own.
 */
#include "file_model.h"

#include "client_utils/untrusted_json.h"
#include "file_http_callback.h"
#include "model_tasks.h"

#include "client_utils/file_helpers.h"
#include "client_utils/session_id.h"
#include "client_utils/time_text.h"
#include "data/compact_json.h"
#include "core/log_message.h"
#include "file_service.h"
#include "platform/log_stream_qt.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

const char kUploadQueue[] = "process_upload_thread";

// The limit itself counts as large: a file of exactly kLargeFileSize bytes gives 0, one byte less
// gives 2.
int CompressOf(qint64 size)
{
    return size < kLargeFileSize ? 2 : 0;
}

} // namespace

// The id is built from content, so two messages that send the same bytes get the same mutex and
// upload one after the other. m_mutex guards just the map lookup; the shared pointer lets the
// caller wait on the returned mutex after m_mutex is free again.
std::shared_ptr<QMutex> CFileModel::_uploadLock(const QString& fileId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto& entry = m_uploadLocks[fileId];
    if (!entry) {
        entry = std::make_shared<QMutex>();
    }
    return entry;
}

QString CFileModel::_updateFileContent(const CMsgInfo& msg)
{
    QJsonObject content = ClientUtils::ParseUntrustedJson(msg.content.toUtf8()).object();
    const LocalFileInfo& file = msg.fileInfo;
    // A file's message is one segment, or none where its content was never decoded.
    const bool single = msg.segments.size() <= 1;
    const QLatin1String kText("text");
    if (single && (msg.msgType == kMsgTypeFile || msg.msgType == kMsgTypeLargeFile)) {
        content.insert(QStringLiteral("id"), file.fileId);
        content.insert(QStringLiteral("compress"), CompressOf(file.fileSize));
        // What goes out for a folder is its archive, so "photos" becomes "photos.zip" and the size
        // is replaced too. Running this twice on the same content would give "photos.zip.zip".
        if (file.isFolder) {
            if (msg.msgType == kMsgTypeLargeFile) {
                content.insert(QStringLiteral("msgType"), kMsgTypeLargeFile);
                content.insert(QStringLiteral("hash"), 9);
            }
            content.insert(QStringLiteral("name"),
                           QStringLiteral("%1.zip").arg(content.value(QLatin1String("name")).toString()));
            content.insert(QStringLiteral("size"), file.fileSize);
        }
    } else if (single && msg.msgType == kMsgTypeOnlineDoc) {
        content.insert(QStringLiteral("id"), file.fileId);
        content.insert(QStringLiteral("compress"), CompressOf(file.fileSize));
        // With no text run yet, at(0) yields an undefined value and first starts as an empty
        // object. The array is then replaced by this single run.
        QJsonObject first = content.value(kText).toArray().at(0).toObject();
        first.insert(QStringLiteral("fileId"), file.fileId);
        first.insert(QStringLiteral("docUrlName"), content.value(QLatin1String("name")).toString());
        content.insert(kText, QJsonArray{first});
    } else {
        // Messages of other types, and those with several segments, carry the file as an img
        // object inside a text run. Runs without one stay as they are.
        QJsonArray runs = content.value(kText).toArray();
        for (auto run = runs.begin(); run != runs.end(); ++run) {
            QJsonObject object = run->toObject();
            if (!object.value(QLatin1String("img")).isObject()) {
                continue;
            }
            // Qt's JSON values are copies, so the changed img goes back into its run and the run
            // back into the array; leaving out either step loses the id.
            QJsonObject img = object.value(QLatin1String("img")).toObject();
            img.insert(QStringLiteral("id"), file.fileId);
            object.insert(QStringLiteral("img"), img);
            *run = object;
        }
        content.insert(kText, runs);
    }
    return ToCompactJson(content);
}

QtPromise::QPromise<CMsgInfo> CFileModel::PromiseUploadFile(const CMsgInfo& msg)
{
    auto self = shared_from_this();
    return QtPromise::QPromise<CMsgInfo>([self, msg](const QtPromise::QPromiseResolve<CMsgInfo>& resolve,
                                                     const QtPromise::QPromiseReject<CMsgInfo>& reject) {
        // The task owns a mutable copy of the message: the id, content and states are written to
        // it, and that copy is what the promise delivers.
        model_tasks::PostToPool([self, msg = CMsgInfo(msg), resolve, reject]() mutable {
            LocalFileInfo& file = msg.fileInfo;
            const QString path = file.filePath;
            const QString transferKey = TransferKey(msg);
            // Settles the promise when the transfer was cancelled. A caller that gets true must
            // return at once, because the message has already been rejected.
            const auto cancelled = [&] {
                if (!self->_takeCancelled(transferKey)) {
                    return false;
                }
                ZLOG_INFO << "upload cancelled by the user, reqId:" << msg.reqId;
                file.fileState = kFileSendCancel;
                reject(msg);
                return true;
            };
            if (file.fileId.isEmpty()) {
                const qint64 start = ClientUtils::GetCurrentMSecsSinceEpoch();
                const std::string reqId = msg.reqId.toStdString();
                const auto total = static_cast<double>(ClientUtils::GetFileSize(path));
                self->m_httpCallback->OnProgress(reqId, std::string(), 0, 0, total, 0, true,
                                                 CHttpCallback::kProgressHash);
                ZLOG_INFO << "Start MD5 calc for " << path << " size: " << ClientUtils::GetFileSize(path)
                          << " fileSize : " << file.fileSize;
                // A large file is read for seconds: how far the reading got is told now and then, and
                // a cancel stops it.
                qint64 lastReport = start;
                // Returning false from the callback ends the reading. The cancel is looked up just
                // when a report is due, so a short file may be read to its end first; the check
                // after the call catches that case.
                const QString key = ClientUtils::GetFileMd5SizeKey(path, [&](qint64 read) {
                    const qint64 now = ClientUtils::GetCurrentMSecsSinceEpoch();
                    if (now - lastReport >= CHttpCallback::kReportIntervalMs) {
                        lastReport = now;
                        self->m_httpCallback->OnProgress(reqId, std::string(), 0, 0, total, static_cast<double>(read),
                                                         true, CHttpCallback::kProgressHash);
                        return !self->_isCancelled(transferKey);
                    }
                    return true;
                });
                // Asked before the key is examined, since a reading that was stopped may leave no
                // usable key and would then be reported as kFileInUse.
                if (cancelled()) {
                    return;
                }
                // A key without its MD5 part means that the file could not be hashed. The message
                // is rejected before _uploadFile, so this state is neither stored nor signalled
                // here.
                if (ClientUtils::GetSessIdPrefix(key).isEmpty()) {
                    file.fileState = kFileInUse;
                    reject(msg);
                    return;
                }
                file.fileId = key;
                ZLOG_INFO << "End  MD5 calc for " << path << " size: " << ClientUtils::GetFileSize(path)
                          << " fileSize : " << file.fileSize
                          << " ,time : " << ClientUtils::GetCurrentMSecsSinceEpoch() - start;
                msg.content = _updateFileContent(msg);
            } else if (!file.isFolder && !msg.content.contains(file.fileId)) {
                // A resend read back from the store: its id came with the file's record, its
                // content was written before the upload that failed.
                msg.content = _updateFileContent(msg);
            }
            // A provisional negative id taken from the send time: 1700 becomes -1700. It has to be
            // set before _uploadFile, which puts it into the signals and the stored record.
            msg.msgId = -static_cast<double>(msg.sendTime);
            msg.sendState = 1;
            file.fileState = kFileSending;

            const auto lock = self->_uploadLock(file.fileId);
            lock->lock();
            // The wait for the lock can last as long as another upload of the same content, so the
            // cancel is looked up again once the lock is held.
            const bool ok = !self->_isCancelled(transferKey) && self->_uploadFile(msg, path);
            // The lock is released by hand: a return added above this line would block later
            // uploads of this id for good.
            lock->unlock();
            if (ok) {
                // A cancel that came too late to stop the upload is dropped, so that it cannot hit
                // a later send with the same transfer key.
                self->_forgetCancelled(transferKey);
                resolve(msg);
                return;
            }
            if (cancelled()) {
                return;
            }
            ZLOG_INFO << "Upload file failed ," << path;
            // The promise tells what the store holds: 17 when the server has no space, else 3.
            if (file.fileState != kFileGroupSpaceFull) {
                file.fileState = kFileSendFailed;
            }
            reject(msg);
        });
    });
}

// Blocks until the transfer ends. The caller must have set msgId and hold the upload lock of the
// file id. The sending state is signalled and stored before the transfer, the final state after
// it.
bool CFileModel::_uploadFile(CMsgInfo& msg, const QString& filePath)
{
    LocalFileInfo& file = msg.fileInfo;
    const qint64 msgId = static_cast<qint64>(msg.msgId);
    emit onFileChanged(msg.sessionId, msgId, 0, file.fileId, filePath, kFileSending, msg.reqId, 0);
    file.fileState = kFileSending;
    file.msgId = msg.msgId;
    _storeBlock(msg, file, true);

    CServiceError error;
    bool ok = false;
    if (msg.msgType == kMsgTypeOnlineDoc) {
        QString newFileId;
        ok = m_fileService->UploadOnlineDocFile(msg, newFileId, m_httpCallback, filePath, error);
        // An online document gets a new id from the upload. It replaces the hash-based one in the
        // file record, the content and the first text run, which must agree.
        if (ok) {
            file.fileId = newFileId;
            QJsonObject content = ClientUtils::ParseUntrustedJson(msg.content.toUtf8()).object();
            content.insert(QStringLiteral("id"), newFileId);
            QJsonArray text = content.value(QLatin1String("text")).toArray();
            // QJsonArray::replace needs an existing index, hence the check for an empty array.
            if (!text.isEmpty()) {
                QJsonObject first = text.at(0).toObject();
                first.insert(QStringLiteral("fileId"), newFileId);
                text.replace(0, first);
                content.insert(QStringLiteral("text"), text);
            }
            msg.content = ToCompactJson(content);
        }
    } else {
        ok = m_fileService->UploadFile(msg, m_httpCallback, filePath, error);
    }
    if (ok) {
        // The size is read back from the id: "<md5>-2048" gives 2048.
        const qint64 size = ClientUtils::GetIdFromSessId(file.fileId);
        emit onFileChanged(msg.sessionId, msgId, 0, file.fileId, filePath, kFileSucc, msg.reqId, size);
        file.fileState = kFileSucc;
        file.hasDown = true;
    } else if (_isCancelled(TransferKey(msg))) {
        // The cancel told its own state; the transfer it stopped is no failure.
        file.fileState = kFileSendCancel;
    } else {
        // Code 1101 is the one error told apart; PromiseUploadFile keeps that state when it
        // rejects.
        file.fileState = error.code == 1101 ? kFileGroupSpaceFull : kFileSendFailed;
        emit onFileChanged(msg.sessionId, msgId, 0, file.fileId, filePath, file.fileState, msg.reqId, 0);
    }
    _storeBlock(msg, file, true);
    return ok;
}

// Nobody waits for the result: a failure is just logged, and this method stores no state, emits no
// onFileChanged and takes no upload lock.
void CFileModel::UploadForwardFile(const CMsgInfo& msg, const QString& filePath)
{
    auto self = shared_from_this();
    model_tasks::PostToQueue(kUploadQueue, [self, msg, filePath] {
        CServiceError error;
        if (!self->m_fileService->UploadFile(msg, self->m_httpCallback, filePath, error)) {
            ZLOG_ERROR << " Upload forward file failed: " << filePath;
        }
    });
}
