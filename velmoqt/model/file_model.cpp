/*
 * Downloads message files and pictures as tasks on one named queue; news pictures, cancels and the
 * sign-in cleanup go to the pool. A public call filters the message on the caller's thread and
 * posts a task that holds the model. A file id is claimed by the task for files, but before
 * posting for pictures, and has to be released on each way out, or it could not be downloaded
 * again. A cancel leaves its key behind so that the failing file download knows to stay quiet.
 * Failed pictures keep a growing pause between tasks, which success ends.
 */
#include "file_model.h"

#include "file_http_callback.h"
#include "file_names.h"
#include "model_hub.h"
#include "model_meta_types.h"
#include "model_tasks.h"

#include "client_cipher_http.h"
#include "client_utils/file_helpers.h"
#include "client_utils/file_text_helpers.h"
#include "core/log_message.h"
#include "data/content_segments.h"
#include "file_data_mgr.h"
#include "file_service.h"
#include "platform/log_stream_qt.h"
#include "session_data_mgr.h"
#include "setting_data_mgr.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

const char kDownloadQueue[] = "process_download_thread";
// A failed picture's next try comes this much after its pause.
constexpr int kRetryLateMs = 50;

bool IsVoice(const CMsgInfo& msg)
{
    return msg.msgType == kMsgTypeVoice;
}

} // namespace

// Qt can queue a signal to another thread only if its argument types are registered by these
// names. The constructor calls this, so it is done before the model can emit anything.
void RegisterFileModelMetaTypes()
{
    RegisterModelMetaTypes();
    qRegisterMetaType<ProxyLocalFileInfo>("ProxyLocalFileInfo");
    qRegisterMetaType<std::vector<QString>>("std::vector<QString>");
    qRegisterMetaType<CMsgInfo>("CMsgInfo");
}

std::shared_ptr<CFileModel> CFileModel::GetInstance()
{
    return model_tasks::ProcessWide<CFileModel>();
}

CFileModel::CFileModel()
    : m_httpCallback(model_tasks::MakeSharedQObject<CHttpCallback>()), m_fileService(std::make_shared<CFileService>())
{
    RegisterFileModelMetaTypes();
}

CFileModel::~CFileModel() = default;

void CFileModel::Init()
{
    connect(CModelHub::Instance(), &CModelHub::onLoginSucc, this, &CFileModel::_onLoginSucc);
}

// The pointer stays valid as long as the model lives, since the member that owns the receiver is
// const.
CHttpCallback* CFileModel::GetHttpCallback() const
{
    return m_httpCallback.get();
}

void CFileModel::SetZipProgram(const QString& program)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_zipProgram = program;
}

QString CFileModel::GetZipProgram() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_zipProgram;
}

void CFileModel::SetZipTimeoutMs(int timeoutMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_zipTimeoutMs = timeoutMs;
}

void CFileModel::SetSleep(std::function<void(int)> sleep)
{
    m_sleep.Set(std::move(sleep));
}

void CFileModel::SetClock(std::function<qint64()> now)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(now);
}

// The clock is copied under the lock and called after it, so it may use the model itself. Callers
// must not hold m_mutex, which is not recursive.
qint64 CFileModel::_nowMs() const
{
    std::function<qint64()> clock;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        clock = m_clock;
    }
    if (clock) {
        return clock();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool CFileModel::_imagePaused(const QString& fileId) const
{
    // Read before locking, because _nowMs takes m_mutex too and the other order would deadlock.
    const qint64 now = _nowMs();
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_failedImages.constFind(fileId);
    return it != m_failedImages.constEnd() && now < it->retryAtMs;
}

qint64 CFileModel::_noteImageOutcome(const QString& fileId, bool failed)
{
    const qint64 now = _nowMs();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!failed) {
        m_failedImages.remove(fileId);
        return 0;
    }
    // Creates an empty record, with 0 failures, on the first failure of this file id.
    FailedImage& record = m_failedImages[fileId];
    // record.failures still counts the earlier failures only: 0 gives 5 s, 1 gives 10 s, 6 gives
    // 320 s, and 7 gives 640 s, which is cut to 600 s. The loop ends once the limit is reached, so
    // a long row of failures cannot overflow the pause.
    qint64 pause = kImageBackoffFirstMs;
    for (int i = 0; i < record.failures && pause < kImageBackoffLastMs; ++i) {
        pause *= 2;
    }
    pause = std::min(pause, kImageBackoffLastMs);
    record.failures += 1;
    record.retryAtMs = now + pause;
    ZLOG_WARNING << "picture " << fileId << " failed " << record.failures << " times: next try in " << pause / 1000
                 << " s or on the user's click";
    return pause;
}


void CFileModel::_onLoginSucc(qint64 /*gid*/)
{
    // Without a context all three managers become null, and the operations that use them have to
    // cope with that.
    const auto context = GetModelContext();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sessionDataMgr = context ? context->SessionDataMgr() : nullptr;
        m_settingDataMgr = context ? context->SettingDataMgr() : nullptr;
        m_fileDataMgr = context ? context->FileDataMgr() : nullptr;
    }
    // Unlike shared_from_this, this does not throw when no owner is left.
    auto self = weak_from_this().lock();
    if (!self) {
        return; // the last owner let go; deletion is pending
    }
    // Uploads cut off by the end of the last run show as failed.
    model_tasks::PostToPool([self] {
        if (const auto sessions = self->_sessionDataMgr()) {
            sessions->ResetLocalFileState();
        }
    });
}

// The caller gets its own reference, so the manager outlives a sign-in that replaces the member
// while the caller is still using it.
std::shared_ptr<CSessionDataMgr> CFileModel::_sessionDataMgr() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sessionDataMgr;
}

std::shared_ptr<CSettingDataMgr> CFileModel::_settingDataMgr() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settingDataMgr;
}

std::shared_ptr<CFileDataMgr> CFileModel::_fileDataMgr() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fileDataMgr;
}

// Needs a model owned by a shared_ptr, since shared_from_this throws otherwise. The captured
// pointer keeps the model alive until fn has run.
void CFileModel::_answer(std::function<void(CFileModel&)> fn)
{
    auto self = shared_from_this();
    model_tasks::RunOnObjectThread(this, [self, fn = std::move(fn)] { fn(*self); });
}

// The check and the insertion share one lock, so two threads cannot both win the same file id. A
// caller that gets true owes a _releaseDownload.
bool CFileModel::_claimDownload(const QString& fileId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_downloading.contains(fileId)) {
        return false;
    }
    m_downloading.insert(fileId);
    return true;
}

void CFileModel::_releaseDownload(const QString& fileId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_downloading.remove(fileId);
}

QString CFileModel::TransferKey(const CMsgInfo& msg)
{
    if (!msg.reqId.isEmpty()) {
        return msg.reqId;
    }
    // Session "s1" and message 42 give "s1/42"; with sub-message 7 the key is "s1/42/7".
    QString key = QStringLiteral("%1/%2").arg(msg.sessionId).arg(static_cast<qint64>(msg.msgId));
    if (msg.subMsgId != 0) {
        key += QStringLiteral("/%1").arg(msg.subMsgId);
    }
    return key;
}

bool CFileModel::_isCancelled(const QString& key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cancelled.contains(key);
}

bool CFileModel::_takeCancelled(const QString& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The test and the removal are one step, so a cancel is used up by the one transfer that takes
    // it.
    return m_cancelled.remove(key);
}

void CFileModel::_forgetCancelled(const QString& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cancelled.remove(key);
}

void CFileModel::_storeBlock(const CMsgInfo& msg, const LocalFileInfo& block, bool mainTable) const
{
    const auto sessions = _sessionDataMgr();
    if (!sessions) {
        ZLOG_WARNING << "no session data manager: file state of " << msg.reqId << " not stored";
        return;
    }
    // Works on a copy: the session and message ids are those of msg, whatever the block held,
    // while a request id already in the block is kept.
    LocalFileInfo row = block;
    row.sessionId = msg.sessionId;
    row.msgId = msg.msgId;
    if (row.reqId.isEmpty()) {
        row.reqId = msg.reqId;
    }
    if (msg.subMsgId != 0 && !mainTable) {
        sessions->UpdateForwardLocalFileInfo(row, msg.subMsgId);
    } else {
        sessions->UpdateLocalFileInfo(row);
    }
}

// State and size come from the arguments, not from msg.fileInfo, so callers may pass a message
// whose own state is out of date.
void CFileModel::_emitFileChanged(const CMsgInfo& msg, int state, qint64 size)
{
    emit onFileChanged(msg.sessionId, static_cast<qint64>(msg.msgId), msg.subMsgId, msg.fileInfo.fileId,
                       msg.fileInfo.filePath, state, msg.reqId, size);
}

void CFileModel::DownloadFile(const CMsgInfo& msg, bool force, bool withProgress)
{
    const LocalFileInfo& file = msg.fileInfo;
    // Holds even with force: an expired file is not asked for again.
    if (file.fileState == kFileExpired) {
        return;
    }
    const auto context = GetModelContext();
    const qint64 loginGid = context ? context->GetGid() : 0;
    if (msg.msgType == kMsgTypeOnlineDoc) {
        if (file.fileState == kFileRecving) {
            // Stops only the user's own message whose file is still on disk in a usable state.
            // With kFileSucc and the file present it returns unless force is set; a message from
            // someone else goes on even when its file exists.
            return;
        }
    } else if (msg.sender == loginGid && file.fileState != kFileNone && file.fileState != kFileLocalDeleted &&
               ClientUtils::IsFileExist(file.filePath) && file.fileState != kFileRecvFailed && !force) {
        ZLOG_DEBUG << " file state is : " << file.fileState;
        ZLOG_INFO << "fileState not fit to download!!! msgId:" << static_cast<qint64>(msg.msgId)
                  << " fileName: " << file.fileName;
        return;
    }
    auto self = shared_from_this();
    // The message is captured by value, so later changes by the caller do not reach the queued
    // task.
    model_tasks::PostToQueue(kDownloadQueue, [self, msg, force, withProgress] {
        self->_downloadTask(msg, force, withProgress);
    });
}

void CFileModel::DownloadVideo(const CMsgInfo& msg)
{
    DownloadFile(msg, true, true);
}

void CFileModel::SaveFileAs(const CMsgInfo& msg, bool withProgress)
{
    DownloadFile(msg, true, withProgress);
}

void CFileModel::_downloadTask(CMsgInfo msg, bool force, bool withProgress)
{
    LocalFileInfo block = msg.fileInfo;
    // Without a file id there is nothing to claim or fetch; the message is shown as expired and
    // nothing is stored.
    if (block.fileId.isEmpty()) {
        ZLOG_INFO << "fileId Empty!!! msgId:" << static_cast<qint64>(msg.msgId) << " fileName: " << block.fileName;
        _emitFileChanged(msg, kFileExpired, 0);
        return;
    }
    // Another task, such as a picture already queued, holds this file id and will release it
    // itself.
    if (!_claimDownload(block.fileId)) {
        return;
    }
    const QString key = TransferKey(msg);
    // A cancel left from an earlier try of the same message would otherwise make a real failure of
    // this one look cancelled.
    _forgetCancelled(key);
    // From here on this task stores a voice message's states but does not send them through
    // onFileChanged.
    const bool voice = IsVoice(msg);
    if (!voice) {
        _emitFileChanged(msg, kFileRecving, 0);
    }
    block.fileState = kFileRecving;
    _storeBlock(msg, block);

    CCipherHttpRsp rsp;
    if (file_names::IsPlainAbsolutePath(block.filePath)) {
        // Registered and reported under its own key: a card follows its own download only.
        CMsgInfo keyed = msg;
        keyed.reqId = key;
        rsp = m_fileService->DownloadFile(keyed, withProgress ? m_httpCallback : nullptr, force);
    } else {
        // The path came from outside and could climb out of its folder: nothing is written.
        rsp = CCipherHttpRsp(4, QStringLiteral("refused target path"));
    }
    ZLOG_INFO << "download file path is " << block.filePath;
    // Released before the outcome is emitted, so a receiver that asks again at once is not turned
    // away.
    _releaseDownload(block.fileId);

    // Tested before the cancel: a file that arrived in full counts as received even if a cancel
    // came late. The key then left behind is cleared by the next download under it.
    if (rsp.code == 0) {
        if (!voice) {
            _emitFileChanged(msg, kFileSucc, block.fileSize);
        }
        block.fileState = kFileSucc;
        block.hasDown = true;
        // The main table is written for each success; a message inside a bundle also gets its row
        // in the forwarded files' table.
        _storeBlock(msg, block, true);
        if (msg.subMsgId != 0) {
            _storeBlock(msg, block);
        }
        return;
    }
    if (_takeCancelled(key)) {
        ZLOG_INFO << "download cancelled by the user, msgId:" << static_cast<qint64>(msg.msgId);
        return; // the cancel reported and stored its own state
    }
    ZLOG_ERROR << "Download file failed! resp.errorCode " << rsp.code << " errMsg: " << rsp.message;
    switch (rsp.code) {
    case 1000:
        block.fileState = kFileExpired;
        if (!voice) {
            _emitFileChanged(msg, kFileExpired, 0);
        }
        if (msg.msgType == kMsgTypeVideo) {
            emit onDownloadVideoNotExist(msg.sessionId);
        }
        break;
    // Has its own signal in place of onFileChanged, and voice messages send it too.
    case kFileSvrForbidden:
        block.fileState = kFileRecvFailedNoRetry;
        emit onSvrForbiddenDownload(msg.sessionId, static_cast<qint64>(msg.msgId), msg.subMsgId, block.fileId,
                                    block.filePath, kFileRecvFailedNoRetry, msg.reqId, 0);
        break;
    default:
        // 4 and 42, and every other failure: a download that ended is never left "downloading".
        block.fileState = kFileRecvFailed;
        if (!voice) {
            _emitFileChanged(msg, kFileRecvFailed, 0);
        }
        break;
    }
    // All failing branches meet here. For a message inside a bundle only the forwarded files'
    // table is changed, unlike after a success.
    _storeBlock(msg, block);
}

void CFileModel::DownloadImg(CMsgInfo& msg, bool notifyMissing)
{
    const LocalFileInfo& file = msg.fileInfo;
    if ((msg.msgType == kMsgTypeVideo && ClientUtils::IsFileExist(file.filePath)) ||
        file.fileState == kFileExpired) {
        return;
    }
    // Asked again by every repaint of the list: a failing picture waits out its pause.
    if (!notifyMissing && _imagePaused(file.fileId)) {
        return;
    }
    // Claimed before the task is posted, so further repaints cannot queue the same picture again
    // while it waits.
    if (!_claimDownload(file.fileId)) {
        return;
    }
    // Changes the caller's message as well, and only once the claim is won; an early return leaves
    // its state as it was.
    msg.fileInfo.fileState = kFileRecving;
    auto self = shared_from_this();
    model_tasks::PostToQueue(kDownloadQueue, [self, msg, notifyMissing] { self->_downloadImgTask(msg, notifyMissing); });
}

void CFileModel::_downloadImgTask(CMsgInfo msg, bool notifyMissing)
{
    LocalFileInfo& block = msg.fileInfo;
    const bool video = msg.msgType == kMsgTypeVideo;
    // A file on disk counts only if its MD5 and size key equals the file id, so a cut-short or
    // different file at that path is not taken for the picture.
    const bool there = !(msg.HasImage() || video) ||
                       (ClientUtils::IsFileExist(block.filePath) &&
                        ClientUtils::GetFileMd5SizeKey(block.filePath) == block.fileId);
    if (there) {
        _releaseDownload(block.fileId);
        return;
    }
    if (block.filePath.isEmpty()) {
        const auto context = GetModelContext();
        // The name comes from the sender: one plain entry of the image folder. The file's key leads
        // it, so that another picture of the same name never lands on this message's path (where a
        // failed download left it waiting) and shows in its place.
        const QString name = block.fileName.mid(
            std::max(block.fileName.lastIndexOf(QLatin1Char('/')), block.fileName.lastIndexOf(QLatin1Char('\\'))) + 1);
        const QString key =
            QString(block.fileId).replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
        // File id "ab/12" and name "C:\pics\cat.png" give "ab_12_cat.png". A name without
        // separators is kept whole, since lastIndexOf gives -1 and mid starts at 0.
        const QString keyed = key.isEmpty() ? name : key + QLatin1Char('_') + name;
        block.filePath = file_names::PathInFolder(context ? context->GetImageDir() : QString(), keyed, block.fileId);
        // The path is taken by other content, so another one is used and that file is left alone.
        if (ClientUtils::IsFileExist(block.filePath) &&
            ClientUtils::GetFileMd5SizeKey(block.filePath) != block.fileId) {
            QString unique;
            ClientUtils::MakeUniqueFilePath(block.filePath, unique);
            block.filePath = unique;
        }
    }
    const int before = block.fileState;
    int state = kFileRecvFailed;
    // With a path that is refused the loop does not run at all, and the state stays
    // kFileRecvFailed.
    for (int attempt = 0; attempt < kImageTries && file_names::IsPlainAbsolutePath(block.filePath); ++attempt) {
        const CCipherHttpRsp rsp = m_fileService->DownloadFile(msg, nullptr, false);
        // A final answer: further tries would not bring the picture back, so the loop ends at
        // once.
        if (rsp.code == 1000 || (video && rsp.code == 1)) {
            if (notifyMissing) {
                emit onDownloadImgNotExist(msg.sessionId);
            }
            state = kFileExpired;
            block.hasDown = true;
            break;
        }
        // A success code without the file on disk is treated as a failed try.
        if (rsp.code == 0 && ClientUtils::IsFileExist(block.filePath)) {
            state = kFileSucc;
            block.hasDown = true;
            break;
        }
        // Pauses only between tries: 3 tries have 2 pauses, 200 ms in all. They block the download
        // queue, so the tasks behind this one wait too.
        if (attempt + 1 < kImageTries) {
            m_sleep(kImageRetryPauseMs);
        }
    }
    // Noted before the claim is released; in the other order a repaint in between would find
    // neither a pause nor a claim and start again at once. An expired picture does not count as
    // failed, so its record is removed.
    const qint64 pause = _noteImageOutcome(block.fileId, state == kFileRecvFailed);
    _releaseDownload(block.fileId);
    if (pause > 0) {
        // The promised next try comes by itself, not only when the list happens to repaint.
        std::weak_ptr<CFileModel> weak = weak_from_this();
        // The timer is started on the model's thread, whose event loop will fire it. The copied
        // message already carries the path chosen above, so the next try goes to the same place.
        // After a first failure it comes after 5000 + 50 ms.
        _answer([weak, msg, pause](CFileModel& model) {
            // Precise and a little late: a coarse timer may fire early, while the pause still runs.
            QTimer::singleShot(static_cast<int>(pause) + kRetryLateMs, Qt::PreciseTimer, &model, [weak, msg] {
                // A weak pointer, so that a wait of up to ten minutes does not keep the model
                // alive.
                if (const auto self = weak.lock()) {
                    CMsgInfo again = msg;
                    // Passing false makes this try respect a pause that a newer failure may have
                    // set, and keeps it from announcing a missing picture.
                    self->DownloadImg(again, false);
                }
            });
        });
    }
    if (state == kFileRecvFailed && before == kFileExpired) {
        state = kFileExpired;
    }
    block.fileState = state;
    // Stored before it is emitted, so a receiver that reads the table finds the new state.
    _storeBlock(msg, block);
    _emitFileChanged(msg, state, 0);
}

void CFileModel::DownloadNewsImg(const QString& reqId, const NewsItem& item, std::function<void(bool)> callback)
{
    auto self = shared_from_this();
    // Only the fields the task needs are copied, so item need not outlive the call.
    const QString mediaId = item.mediaId;
    const QString localPath = item.extraText;
    model_tasks::PostToPool([self, reqId, mediaId, localPath, callback = std::move(callback)] {
        // Stays false for a refused path as well, so the callback still gets its answer.
        bool ok = false;
        if (file_names::IsPlainAbsolutePath(localPath)) {
            const CCipherHttpRsp rsp = self->m_fileService->DownloadOriginalImage(mediaId, mediaId, localPath, nullptr);
            ok = rsp.IsNetOk();
            if (!ok) {
                ZLOG_ERROR << "download image from net failed, fileId:" << mediaId << " errorMessage" << rsp.message;
            }
        }
        self->_answer([reqId, ok, callback](CFileModel& model) {
            // A missing callback is only logged; the success signal is still sent.
            if (!callback) {
                ZLOG_ERROR << "DownloadNewsImg without a callback, reqId:" << reqId;
            } else {
                callback(ok);
            }
            if (ok) {
                emit model.onDownloadNewsImgSucc(reqId);
            }
        });
    });
}

void CFileModel::CancelFileTransfer(const CMsgInfo& msg, const QString& key, bool firstKind)
{
    const int state = firstKind ? kFileSendCancel : kFileRecvCancel;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded before the request is stopped: the download task may fail right away and must
        // already find the key, or it would report a failure.
        m_cancelled.insert(key);
        // A folder being zipped for this message stops too.
        const auto preparing = m_preparingFolders.find(msg.reqId);
        // Folders are looked up by the message's request id, not by key, so the two may differ.
        if (preparing != m_preparingFolders.end()) {
            preparing->fileInfo.fileState = state;
        }
    }
    auto self = shared_from_this();
    model_tasks::PostToPool([self, msg, key, state] {
        CCipherHttp::CancelRequest(key);
        self->_emitFileChanged(msg, state, 0);
        self->_storeBlock(msg, msg.fileInfo);
    });
}

void CFileModel::CancelHttpReq(const QString& key)
{
    // Leaves no mark in m_cancelled, so a message download stopped this way goes through the
    // ordinary failure handling.
    model_tasks::PostToPool([key] { CCipherHttp::CancelRequest(key); });
}
