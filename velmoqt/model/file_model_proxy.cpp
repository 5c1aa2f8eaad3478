/*
 * Carries out file transfers that are asked for by request id, and keeps the attachment records
 * that belong to them. An upload takes two calls: PreUploadFileProxy checks the file and may
 * replace it with a readable copy, and the info it sends back, with srcPath filled in, is then
 * passed to UploadFileProxy. Both ask _mayUpload, which accepts staging files and paths recorded
 * earlier by GrantUpload. The sets of granted paths and staging copies are shared between threads
 * under m_mutex. Results return as signals that carry the request id, while attachment reads use a
 * callback.
 */
#include "file_model.h"

#include "file_http_callback.h"
#include "file_names.h"
#include "model_hub.h"
#include "model_tasks.h"

#include "client_cipher_http.h"
#include "client_utils/data_folder_ini.h"
#include "client_utils/file_helpers.h"
#include "client_utils/session_id.h"
#include "core/log_message.h"
#include "data/store/session_store_records.h"
#include "file_data_mgr.h"
#include "file_service.h"
#include "platform/device_identity.h"
#include "platform/log_stream_qt.h"
#include "session_data_mgr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Upload checks share this one named queue, while the transfers themselves go to the pool.
const char kUploadQueue[] = "process_upload_thread";
const QLatin1String kNetDiskRefusal("zrnetdiskd:1014");

// Gives one spelling per path, for example "/a/b/../c.txt" becomes "/a/c.txt". The sets are filled
// and searched with this form; a path stored without it could be missed by a lookup.
QString Cleaned(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// localPath is the target of a download or the source of an upload, so the caller chooses it
// instead of info.filePath being used as it stands.
ProxyFileInfo ServiceRecord(const ProxyLocalFileInfo& info, const QString& localPath)
{
    ProxyFileInfo record;
    record.fileSvrType = info.svrType;
    record.fileId = info.fileId;
    record.filePath = localPath;
    // The server's bucket id wins when it is set: with svrBucketId "b2" and bucketId "b1" the
    // record gets "b2", and with an empty svrBucketId it gets "b1".
    record.bucketId = info.svrBucketId.isEmpty() ? info.bucketId : info.svrBucketId;
    record.fileDir = info.fileDir;
    record.folderId = info.operationId;
    return record;
}

} // namespace

// Records a path that may be uploaded later. A path that is not plain and absolute is dropped
// without a signal, and its upload will then be refused.
void CFileModel::GrantUpload(const QString& path)
{
    if (!file_names::IsPlainAbsolutePath(path)) {
        return;
    }
    const QString cleaned = Cleaned(path);
    // The kind is read from disk at this moment. A path that does not exist yet lands in the file
    // set, so it would not cover the content of a folder created there later.
    const bool folder = QFileInfo(cleaned).isDir();
    std::lock_guard<std::mutex> lock(m_mutex);
    (folder ? m_grantedFolders : m_grantedFiles).insert(cleaned);
}

// True for files in the two upload folders and for copies made by PreUploadFileProxy.
// UploadFileToUrl deletes files for which this is true, so widening the test also widens what gets
// deleted.
bool CFileModel::_isStagingFile(const QString& path) const
{
    if (!file_names::IsPlainAbsolutePath(path)) {
        return false;
    }
    // Without a model context the folder tests are skipped and just the recorded copies count.
    const auto context = GetModelContext();
    if (context && (file_names::IsInsideFolder(path, context->GetCustomMenuUploadDir()) ||
                    file_names::IsInsideFolder(path, context->GetUploadDir()))) {
        return true;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stagingCopies.contains(Cleaned(path));
}

bool CFileModel::_mayUpload(const QString& path) const
{
    if (!file_names::IsPlainAbsolutePath(path)) {
        return false;
    }
    // Has to come before the lock below: _isStagingFile takes m_mutex itself, and locking it twice
    // on one thread would deadlock.
    if (_isStagingFile(path)) {
        return true;
    }
    const QString cleaned = Cleaned(path);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_grantedFiles.contains(cleaned)) {
        return true;
    }
    // A granted folder covers the files inside it: with "/home/u/docs" granted,
    // "/home/u/docs/a.txt" is accepted although it was not granted by itself.
    for (const QString& folder : m_grantedFolders) {
        if (file_names::IsInsideFolder(cleaned, folder)) {
            return true;
        }
    }
    return false;
}

void CFileModel::DownloadFileProxy(const QString& reqId, const ProxyLocalFileInfo& info)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, reqId, info] {
        // The lambda refers to locals of this task by reference but passes reqId and code to
        // _answer by value, so the answer does not depend on the task's stack.
        const auto fail = [&](int code) {
            self->_answer([reqId, code](CFileModel& model) { emit model.onDownloadFileProxyFail(reqId, code); });
        };
        if (!file_names::IsPlainAbsolutePath(info.filePath)) {
            ZLOG_ERROR << "download target refused: " << info.filePath;
            fail(kProxyErrNotPermitted);
            return;
        }
        const qint64 size = ClientUtils::GetIdFromSessId(info.fileId);
        if (!IsRootStorageReadOnly(info.filePath, size)) {
            ZLOG_ERROR << "Insufficient disk space. fileSize:" << size;
            fail(kProxyErrDiskFull);
            return;
        }
        ErrInfo error;
        // The manager can be null, which is reported as code -1 through the same failure path as a
        // refused download.
        const auto files = self->_fileDataMgr();
        if (!files) {
            error = {-1, QStringLiteral("not signed in")};
        } else if (files->DownloadFileProxy(reqId, ServiceRecord(info, info.filePath), self->m_httpCallback, error)) {
            self->_answer([reqId](CFileModel& model) { emit model.onDownloadFileProxySucc(reqId); });
            return;
        }
        ZLOG_ERROR << "download fail, errCode:" << error.code << " errMsg : " << error.message;
        // Both the code and the start of the message must match. The same code with another text
        // goes out as an ordinary failure, which carries no message.
        if (error.code == 1014 && error.message.startsWith(kNetDiskRefusal)) {
            self->_answer([reqId, error](CFileModel& model) {
                emit model.onDownloadNetDiskFileFail(reqId, error.code, error.message);
            });
            return;
        }
        fail(error.code);
    });
}

void CFileModel::PreUploadFileProxy(const QString& reqId, const ProxyLocalFileInfo& info, int checkLimit)
{
    auto self = shared_from_this();
    // The task gets its own changeable copy of info, since it fills in srcPath and sends the
    // result back.
    model_tasks::PostToQueue(kUploadQueue, [self, reqId, info = ProxyLocalFileInfo(info), checkLimit]() mutable {
        const auto fail = [&](int code, std::vector<QString> params) {
            self->_answer([reqId, code, params](CFileModel& model) {
                emit model.onUploadFileProxyFail(reqId, code, params);
            });
        };
        // By default the upload reads the original file; srcPath changes below only if a copy has
        // to be made.
        info.srcPath = info.filePath;
        const qint64 size = ClientUtils::GetFileSize(info.filePath);
        if (!self->_mayUpload(info.filePath)) {
            ZLOG_ERROR << "upload refused: not a file the user picked: " << info.filePath;
            fail(kProxyErrNotPermitted, {});
            return;
        }
        // The limit applies only when the caller passes 1; with another value the size is not
        // compared with it.
        if (checkLimit == 1) {
            const qint64 limit = self->_uploadLimit();
            // No limit known: nothing is too large.
            if (limit >= 0 && size > limit) {
                ZLOG_ERROR << "UploadFile size overLimit. fileSize:" << size << ", limit:" << limit;
                // The limit travels as a plain number of bytes, such as "104857600", unlike the
                // rounded "100M" in the warning of _checkUploadFileSize.
                fail(GetCustomServerFlag() == 1 ? kProxyErrOverLimitCustomServer : kProxyErrOverLimit,
                     {QString::number(limit)});
                return;
            }
        }
        // A file that cannot be read in place is uploaded from a copy. filePath keeps the original
        // path, so the receiver of the signal still knows the file's real name.
        if (!IsFileReadable(info.filePath)) {
            const auto context = GetModelContext();
            const QString folder = context ? context->GetDefaultRecvFileDir() : QString();
            // The copy is written: its volume must have room for it.
            if (!IsRootStorageReadOnly(folder, size)) {
                ZLOG_ERROR << "Insufficient disk space. fileSize:" << size;
                fail(kProxyErrDiskFull, {});
                return;
            }
            // A fresh UUID as name keeps copies of equally named files apart, which matters
            // because QFile::copy does not overwrite an existing target.
            const QString copy = folder + QLatin1Char('/') + ClientUtils::CreateUuid();
            // The test for an empty folder comes first: with no folder the copy's path would be
            // "/" plus the UUID, at the root of the file system.
            if (folder.isEmpty() || !QDir().mkpath(folder) || !QFile::copy(info.filePath, copy)) {
                fail(kProxyErrCopyFailed, {});
                return;
            }
            {
                std::lock_guard<std::mutex> lock(self->m_mutex);
                // Without this entry _mayUpload could refuse the copy in UploadFileProxy, because
                // nobody has granted its path.
                self->m_stagingCopies.insert(Cleaned(copy));
            }
            info.srcPath = copy;
        }
        // The caller has to hand this info on to UploadFileProxy, as srcPath is the one place that
        // names the copy.
        self->_answer([reqId, info](CFileModel& model) { emit model.onPreUploadFileProxySucc(reqId, info); });
    });
}

void CFileModel::UploadFileProxy(const QString& reqId, const ProxyLocalFileInfo& info)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, reqId, info] {
        // An empty srcPath means that the info did not come through PreUploadFileProxy, so the
        // file itself is read.
        const QString path = info.srcPath.isEmpty() ? info.filePath : info.srcPath;
        ErrInfo error;
        QString fileGuid;
        const auto files = self->_fileDataMgr();
        // The permission is tested again on the path that is really read, since the info has been
        // in the caller's hands since the first check.
        if (!self->_mayUpload(path)) {
            error = {kProxyErrNotPermitted, QStringLiteral("not a file the user picked")};
        } else if (!files) {
            error = {-1, QStringLiteral("not signed in")};
        } else if (files->UploadFileProxy(reqId, ServiceRecord(info, path), self->m_httpCallback, fileGuid, error)) {
            // The GUID filled in by the upload is what the caller gets to refer to the stored
            // file.
            self->_answer([reqId, fileGuid](CFileModel& model) { emit model.onUploadFileProxySucc(reqId, fileGuid); });
            return;
        }
        ZLOG_ERROR << "upload fail. errCode:" << error.code << ", errMsg:" << error.message;
        // The parameter list stays empty here; of the upload failures only the size limit sends a
        // value along.
        self->_answer([reqId, code = error.code](CFileModel& model) {
            emit model.onUploadFileProxyFail(reqId, code, {});
        });
    });
}

// The request id alone decides what is cancelled; the path just goes to the log. The task does not
// hold the model, since it needs nothing from it.
void CFileModel::CancelProxyFileFileOpt(const QString& reqId, const QString& /*unused1*/, const QString& filePath,
                                        const QString& /*unused2*/)
{
    ZLOG_INFO << "CancelUploadFile filePath:" << filePath;
    model_tasks::PostToPool([reqId] { CCipherHttp::CancelRequest(reqId); });
}

// The attachment records of page transfers are written and read in the order they were asked
// for, so a read after a write sees it.
constexpr const char* kAttachmentQueue = "file_attachment_queue";

// The ids and the callback are stored in the task, so the caller's own objects may be gone by the
// time it runs. The records are copied once more into the answer, because the local list ends with
// the task.
void CFileModel::GetProxyFileInfo(const std::vector<QString>& fileIds,
                                  std::function<void(bool, const std::vector<FileAttachmentInfo>&)> callback)
{
    auto self = shared_from_this();
    model_tasks::PostToQueue(kAttachmentQueue, [self, fileIds, callback = std::move(callback)] {
        std::vector<FileAttachmentInfo> records;
        const auto sessions = self->_sessionDataMgr();
        if (!sessions || !sessions->GetFileAttachmentInfoList(fileIds, records)) {
            ZLOG_ERROR << "set to local fail.";
            return;
        }
        self->_answer([records, callback](CFileModel&) {
            if (callback) {
                callback(true, records);
            } else {
                ZLOG_ERROR << "GetProxyFileInfo without a callback";
            }
        });
    });
}

// Returns before the record is written. A failed write, or a missing session manager, appears in
// the log and is not reported to the caller.
void CFileModel::SetProxyFileInfo(const FileAttachmentInfo& info)
{
    auto self = shared_from_this();
    model_tasks::PostToQueue(kAttachmentQueue, [self, info] {
        const auto sessions = self->_sessionDataMgr();
        if (!sessions || !sessions->SetFileAttachmentInfo(info)) {
            ZLOG_ERROR << "set to local fail.";
        }
    });
}

// Shares the queue with the writes, so deleting a record right after setting it removes it,
// whereas on the pool the two could swap places.
void CFileModel::DeleteProxyFileInfo(const std::vector<QString>& fileIds)
{
    auto self = shared_from_this();
    model_tasks::PostToQueue(kAttachmentQueue, [self, fileIds] {
        const auto sessions = self->_sessionDataMgr();
        if (!sessions || !sessions->DelFileAttachmentInfoList(fileIds)) {
            ZLOG_ERROR << "set to local fail.";
        }
    });
}

// Ends with exactly one of two signals, done or failed, and both carry just the request id; the
// error code and text go to the log.
void CFileModel::UploadFileToUrl(const QString& reqId, const QString& uploadId, const QString& filePath,
                                 const QString& uploadUrl)
{
    auto self = shared_from_this();
    model_tasks::PostToPool([self, reqId, uploadId, filePath, uploadUrl] {
        const auto context = GetModelContext();
        // A REST path goes to the enterprise's own server; a full address must be one of its hosts.
        const bool restPath = uploadUrl.startsWith(QLatin1Char('/')) && !uploadUrl.startsWith(QLatin1String("//"));
        // "/api/up" counts as a REST path. "//host/up" does not, because two slashes name a host,
        // so it must pass the enterprise check, and without a model context it is refused.
        const bool hostAllowed = restPath || (context && context->IsEnterpriseUrl(QUrl(uploadUrl)));
        // Worked out once, before the upload, and used both for the permission and for the removal
        // afterwards.
        const bool staging = self->_isStagingFile(filePath);
        CServiceError error;
        bool ok = false;
        if (!hostAllowed) {
            error = {kProxyErrNotPermitted, QStringLiteral("not an enterprise address")};
        } else if (!staging && !self->_mayUpload(filePath)) {
            error = {kProxyErrNotPermitted, QStringLiteral("not a file the user picked")};
        } else {
            ok = self->m_fileService->UploadFileToUrl(reqId, uploadId, filePath, self->m_httpCallback, uploadUrl,
                                                      error);
        }
        // Only the client's own staging files are removed, whatever the outcome.
        if (staging) {
            // A staging file is gone after one attempt, even a failed or refused one, so a retry
            // needs a newly made file. A file that was merely granted by the user stays.
            QFile::remove(filePath);
        }
        if (ok) {
            emit self->onUploadFileToUrlDone(reqId);
            return;
        }
        ZLOG_DEBUG << "upload error!,errInfo:" << error.code << " msg:" << error.message;
        ZLOG_INFO << "upload error!,errInfo:" << error.code << " msg:" << error.message;
        emit self->onUploadFileToUrlFailed(reqId);
    });
}
