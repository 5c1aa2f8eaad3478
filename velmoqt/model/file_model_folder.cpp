/*
 * Turns a folder that is to be sent into one zip archive, so that later steps can handle it as a
 * plain file. A pool task registers the message in m_preparingFolders, adds up the folder's file
 * sizes, checks the sum against the configured limit, runs the zip program and resolves the
 * promise with the message rewritten to point at the archive. The map entry is also the cancel
 * channel: its fileState is polled while the zip runs, and a cancel state found there stops the
 * program. m_mutex guards the map and the zip settings and is held just for short reads and edits.
 */
#include "file_model.h"

#include "file_http_callback.h"
#include "file_names.h"
#include "model_hub.h"
#include "model_tasks.h"
#include "zip_program.h"

#include "core/log_message.h"
#include "platform/log_stream_qt.h"
#include "setting_data_mgr.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

QtPromise::QPromise<CMsgInfo> CFileModel::PromiseDownloadFile(const CMsgInfo& msg)
{
    auto self = shared_from_this();
    return QtPromise::QPromise<CMsgInfo>([self, msg](const QtPromise::QPromiseResolve<CMsgInfo>& resolve,
                                                     const QtPromise::QPromiseReject<CMsgInfo>& reject) {
        // The init-capture makes a non-const copy of msg. A plain capture of the const parameter
        // would stay const even in a mutable lambda, and the task has to rewrite the message.
        model_tasks::PostToPool([self, msg = CMsgInfo(msg), resolve, reject]() mutable {
            {
                std::lock_guard<std::mutex> lock(self->m_mutex);
                // Registered before the size scan, so a cancel state set on the entry during the
                // scan is still found by the first poll of the zip step.
                self->m_preparingFolders.insert(msg.reqId, msg);
            }
            // Common exit for the failing paths: it drops the map entry, rejects with the final
            // state in the message and tells listeners. It captures by reference, so it may be
            // called only while this task is running.
            const auto finish = [&](int state, qint64 size) {
                if (state == kFileSendCancel || state == kFileRecvCancel) {
                    // The cancel was for this zip: a later send of the message starts afresh.
                    self->_forgetCancelled(TransferKey(msg));
                }
                msg.fileInfo.fileState = state;
                {
                    std::lock_guard<std::mutex> lock(self->m_mutex);
                    self->m_preparingFolders.remove(msg.reqId);
                }
                reject(msg);
                emit self->onFileChanged(msg.sessionId, static_cast<qint64>(msg.msgId), 0, QString(),
                                         msg.fileInfo.folderPath, state, msg.reqId, size);
            };
            const qint64 size = self->_calcFolderSize(msg);
            // A sum of 0 covers an empty folderPath, a folder without files and one that holds
            // nothing but 0-byte files.
            if (size == 0) {
                finish(kFileEmptyFolder, 0);
                return;
            }
            // The limit is applied to the unzipped sum, before time is spent on zipping. No
            // warning is shown from here; listeners learn of it through kFileOverLimit and the
            // size in onFileChanged.
            if (!self->_checkUploadFileSize(size, false)) {
                finish(kFileOverLimit, size);
                return;
            }
            int state = kFileSucc;
            const QString archive = self->_zipFolder(msg, state);
            if (archive.isEmpty()) {
                finish(state, 0);
                return;
            }
            msg.fileInfo.filePath = archive;
            // The message type follows the size of the finished archive, not the sum above. An
            // archive of exactly kLargeFileSize already counts as large.
            const bool large = QFileInfo(archive).size() >= kLargeFileSize;
            msg.msgType = large ? kMsgTypeLargeFile : kMsgTypeFile;
            msg.fileInfo.compress = large ? 0 : 2;
            {
                std::lock_guard<std::mutex> lock(self->m_mutex);
                self->m_preparingFolders.remove(msg.reqId);
            }
            resolve(msg);
        });
    });
}

qint64 CFileModel::_calcFolderSize(const CMsgInfo& msg) const
{
    QElapsedTimer timer;
    timer.start();
    const QString folder = msg.fileInfo.folderPath;
    qint64 total = 0;
    if (!folder.isEmpty()) {
        // Hidden and system files must be asked for explicitly, or they would be missing from the
        // sum. Linked folders are not entered, because FollowSymlinks is not set.
        QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            files.next();
            total += files.fileInfo().size();
        }
    }
    ZLOG_INFO << "Calc Folder time folder:" << folder << ", size:" << total
              << " time: " << static_cast<float>(timer.elapsed()) / 1000.0F << "'s";
    return total;
}

// Returns the configured limit in bytes, or -1 when there is no settings manager or no entry.
// Callers must test for a negative value before comparing sizes.
qint64 CFileModel::_uploadLimit() const
{
    const auto settings = _settingDataMgr();
    EntComCfgItem item;
    if (!settings || !settings->GetEntComCfgItem(CSettingDataMgr::kItemFileSize, item)) {
        return -1;
    }
    return item.value;
}

bool CFileModel::_checkUploadFileSize(qint64 size, bool showWarn)
{
    if (size == 0) {
        if (showWarn) {
            emit onShowFileModelWarn(tr("Files with a size of 0 bytes cannot be sent"));
        }
        return false;
    }
    // A file of exactly the limit passes: with a limit of 104857600, that size is accepted and
    // 104857601 is refused.
    const qint64 limit = _uploadLimit();
    // No limit known (the enterprise configuration has no file entry): nothing is too large.
    if (limit < 0 || size <= limit) {
        return true;
    }
    if (showWarn) {
        // Integer division drops the remainder, so 104857600 is shown as 100M and 1572864 as 1M.
        emit onShowFileModelWarn(tr("Failed to send. The maximum transmission limit is") +
                                 QStringLiteral(" %1M").arg(limit / 1048576));
    }
    return false;
}

int CFileModel::_preparingState(const QString& reqId) const
{
    // The mutex is not recursive, so a caller must not hold m_mutex here. An unknown reqId gives
    // kFileNone, which the zip step takes as "not cancelled".
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto entry = m_preparingFolders.constFind(reqId);
    return entry == m_preparingFolders.constEnd() ? kFileNone : entry->fileInfo.fileState;
}

QString CFileModel::_zipFolder(const CMsgInfo& msg, int& state)
{
    const QString folder = msg.fileInfo.folderPath;
    const auto context = GetModelContext();
    const QString archive =
        file_names::FolderArchivePath(context ? context->GetUploadDir() : QString(), msg.reqId, folder);
    // Set ahead of the checks, so that each early return with an empty path also reports a failure
    // to the caller.
    state = kFileSendFailed;
    if (archive.isEmpty() || !file_names::IsPlainAbsolutePath(folder) || !QFileInfo(folder).isDir()) {
        ZLOG_ERROR << "no archive for folder " << folder;
        return QString();
    }
    QDir().mkpath(QFileInfo(archive).absolutePath());
    // An archive left at this path by an earlier run must not be mixed with the new content.
    QFile::remove(archive);

    QString program;
    int timeoutMs = 0;
    {
        // The settings are copied and the lock is released before the zip starts, because the
        // cancel check below takes the same mutex and would deadlock otherwise.
        std::lock_guard<std::mutex> lock(m_mutex);
        program = m_zipProgram;
        timeoutMs = m_zipTimeoutMs;
    }
    int stoppedBy = kFileNone;
    const zip_program::ZipEnd end = zip_program::StoreFolder(
        program, archive, folder, timeoutMs,
        [&] {
            const int preparing = _preparingState(msg.reqId);
            if (preparing == kFileSendCancel || preparing == kFileRecvCancel) {
                // Remembers which of the two cancel states ended the run, so the caller gets that
                // state rather than kFileSendFailed.
                stoppedBy = preparing;
                return true;
            }
            return false;
        },
        [&] {
            m_httpCallback->OnProgress(msg.reqId.toStdString(), std::string(), 0, 0, 0, 0, true,
                                       CHttpCallback::kProgressZip);
        });
    if (end != zip_program::ZipEnd::Made) {
        ZLOG_ERROR << "zip of " << folder << " failed: " << zip_program::Describe(end);
        // Removes whatever a stopped or failed run has written, so no partial archive stays
        // behind.
        QFile::remove(archive);
        if (stoppedBy != kFileNone) {
            state = stoppedBy;
        }
        return QString();
    }
    state = kFileSucc;
    return archive;
}
