#pragma once

// The one object through which the user interface moves files: downloads of message files,
// pictures, videos and news-card pictures; uploads of the files of messages being sent; folders
// measured and zipped before they are sent; net-disk links and saves; and the transfers that
// enterprise web applications ask for.
//
// Main thread object: public operations are called there and return at once. Message downloads
// and pictures run one at a time on "process_download_thread", pre-upload checks and forwarded
// files on "process_upload_thread", everything else on the global worker pool. Results come back
// as the signals below (emitted on the worker unless said; every argument is a registered
// meta-type, so main-thread receivers get them queued), as QPromises, or as callbacks run on the
// main thread. Worker tasks hold a shared_ptr to the model. The data managers are taken at each
// sign-in (CModelHub::onLoginSucc); before that the operations that need them fail.

#include "file_model_types.h"
#include "model_tasks.h"

#include "data/msg_info.h"

#include <QtPromise>

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CFileDataMgr;
class CFileService;
class CHttpCallback;
class CSessionDataMgr;
class CSettingDataMgr;
struct NewsItem;
struct FileAttachmentInfo;

class CFileModel final : public QObject, public std::enable_shared_from_this<CFileModel> {
    Q_OBJECT

public:
    // Error codes the model gives web pages beside the file service's own.
    static constexpr int kProxyErrDiskFull = 25001;
    static constexpr int kProxyErrCopyFailed = 25002;
    // A page named a file the user did not pick, a path that climbs out of its folder, or an
    // address outside the enterprise.
    static constexpr int kProxyErrNotPermitted = 25003;
    static constexpr int kProxyErrOverLimitCustomServer = 1108;
    static constexpr int kProxyErrOverLimit = 1109;
    // Pictures are tried this many times, this far apart.
    static constexpr int kImageTries = 3;
    static constexpr int kImageRetryPauseMs = 100;
    // A picture whose tries all failed is not asked for again before a pause that doubles with each
    // failure, from the first to the last, unless the user asks for it.
    static constexpr qint64 kImageBackoffFirstMs = 5 * 1000;
    static constexpr qint64 kImageBackoffLastMs = 10 * 60 * 1000;
    // A zip of a folder that takes longer than this is stopped and fails.
    static constexpr int kDefaultZipTimeoutMs = 30 * 60 * 1000;

    // Made on first use (on the main thread, once the application object exists).
    static std::shared_ptr<CFileModel> GetInstance();

    CFileModel();
    CFileModel(const CFileModel&) = delete;
    CFileModel& operator=(const CFileModel&) = delete;
    ~CFileModel() override;

    // Listens for sign-ins (CModelHub::onLoginSucc).
    void Init();
    // The progress receiver, for connecting its onProgress.
    [[nodiscard]] CHttpCallback* GetHttpCallback() const;
    [[nodiscard]] std::shared_ptr<CHttpCallback> HttpCallback() const { return m_httpCallback; }

    // The zip program (the 7-Zip executable; "7z" on the PATH by default) and how long a zip may
    // take. Any thread.
    void SetZipProgram(const QString& program);
    [[nodiscard]] QString GetZipProgram() const;
    void SetZipTimeoutMs(int timeoutMs);
    // The pause between picture tries; tests replace it. Any thread.
    // own: a real pause when empty; tests set their own
    void SetSleep(std::function<void(int ms)> sleep);
    // The monotonic clock (ms) that times the pause after a failed picture; tests replace it.
    // own: the wall clock when empty; tests set their own
    void SetClock(std::function<qint64()> now);

    // --- message downloads (file_model.cpp)
    // force: download again even when the own file is there; also the full video, not its preview.
    void DownloadFile(const CMsgInfo& msg, bool force, bool withProgress);
    void DownloadVideo(const CMsgInfo& msg);
    void SaveFileAs(const CMsgInfo& msg, bool withProgress);
    // Sets msg.fileInfo.fileState to 5 when a download is queued. notifyMissing: the user asked for
    // the picture (a click on it), so it is tried at once even while an earlier failure's pause
    // runs, and a picture the server no longer has is said to be missing. Without it, a picture
    // that failed is not tried again before its pause is over.
    void DownloadImg(CMsgInfo& msg, bool notifyMissing);
    // callback(ok) runs on the main thread.
    void DownloadNewsImg(const QString& reqId, const NewsItem& item, std::function<void(bool)> callback);
    // The key a message's transfer is registered, reported and cancelled under: its request id,
    // or, for a message without one (a received file), one made of its session and message ids,
    // so that no two messages share a key.
    [[nodiscard]] static QString TransferKey(const CMsgInfo& msg);
    // Stops the transfer (or the folder zip, or the hashing before an upload) registered under key
    // and reports 11 (firstKind) or 12; the transfer ends as cancelled, not failed.
    void CancelFileTransfer(const CMsgInfo& msg, const QString& key, bool firstKind);
    void CancelHttpReq(const QString& key);

    // --- message uploads (file_model_upload.cpp)
    // Resolves with the message as it is on the server; rejects with the message, its fileState
    // saying why (19 unreadable, 17 no space on the server, 3 any other failure).
    QtPromise::QPromise<CMsgInfo> PromiseUploadFile(const CMsgInfo& msg);
    void UploadForwardFile(const CMsgInfo& msg, const QString& filePath);

    // --- folders (file_model_folder.cpp)
    // Measures, checks and zips msg's folderPath; resolves with the message pointing at the
    // archive (type 3, or 29 from 1 GiB); rejects with fileState 16 (empty), 13 (too large),
    // 11 (stopped) or 3 (the zip failed).
    QtPromise::QPromise<CMsgInfo> PromiseDownloadFile(const CMsgInfo& msg);

    // --- net disk (file_model_netdisk.cpp)
    void RequestNetDiskLink(const QString& itemId, const CMsgInfo& msg);
    // callback(ok, text) runs on the main thread.
    void MoveToNetDisk(const QString& sessId, const QString& fileId, const QString& fileName,
                       std::function<void(bool, const QString&)> callback);
    // The parameter of onOpenNetDiskFolder: Base64 of {"gotoDirId":"<itemId>"}.
    [[nodiscard]] static QString NetDiskFolderParam(const QString& itemId);

    // --- web-application transfers (file_model_proxy.cpp); answers on the main thread unless said
    // The file (or every file below the folder) that the user picked for a page to upload; a page
    // may upload nothing else but the client's own staging files.
    void GrantUpload(const QString& path);
    void DownloadFileProxy(const QString& reqId, const ProxyLocalFileInfo& info);
    void PreUploadFileProxy(const QString& reqId, const ProxyLocalFileInfo& info, int checkLimit);
    void UploadFileProxy(const QString& reqId, const ProxyLocalFileInfo& info);
    void CancelProxyFileFileOpt(const QString& reqId, const QString& unused1, const QString& filePath,
                                const QString& unused2);
    void GetProxyFileInfo(const std::vector<QString>& fileIds,
                          std::function<void(bool, const std::vector<FileAttachmentInfo>&)> callback);
    void SetProxyFileInfo(const FileAttachmentInfo& info);
    void DeleteProxyFileInfo(const std::vector<QString>& fileIds);
    // Answers on the worker.
    void UploadFileToUrl(const QString& reqId, const QString& uploadId, const QString& filePath,
                         const QString& uploadUrl);

signals:
    void onFileChanged(QString sessId, qint64 msgId, qint64 subMsgId, QString fileId, QString filePath, int state,
                       QString reqId, qint64 fileSize);
    void onSvrForbiddenDownload(QString sessId, qint64 msgId, qint64 subMsgId, QString fileId, QString filePath,
                                int state, QString reqId, qint64 fileSize);
    void onUploadFailed(CMsgInfo msg);
    void onDownloadImgNotExist(QString sessId);
    void onDownloadVideoNotExist(QString sessId);
    void onDownloadNewsImgSucc(QString reqId);
    void onDownloadFileProxyFail(QString reqId, int errCode);
    void onDownloadNetDiskFileFail(QString reqId, int errCode, QString errMsg);
    void onDownloadFileProxySucc(QString reqId);
    void onUploadFileProxyFail(QString reqId, int errCode, std::vector<QString> filePathList);
    void onPreUploadFileProxySucc(QString reqId, ProxyLocalFileInfo localFileInfo);
    void onUploadFileProxySucc(QString reqId, QString fileguid);
    void onUpdateFolderSize(qint64 size);
    void onShowNetDiskFileNotExists(QString msg);
    void onNotHavePermissionToAccess(QString msg);
    void onOpenNetDiskFolder(QString param);
    void onOpenExternalLink(QUrl url);
    void onCancelFolderOperation(CMsgInfo unSendMsg, int state);
    void onShowFileModelWarn(QString warn);
    void onUploadFileToUrlDone(QString reqId);
    void onUploadFileToUrlFailed(QString reqId);

private slots:
    void _onLoginSucc(qint64 gid);

private:
    friend struct FileModelTestAccess;

    // The content JSON of msg with the file id it got (compact).
    [[nodiscard]] static QString _updateFileContent(const CMsgInfo& msg);
    bool _uploadFile(CMsgInfo& msg, const QString& filePath);
    [[nodiscard]] qint64 _calcFolderSize(const CMsgInfo& msg) const;
    // The enterprise's upload limit in bytes, or -1 when none is known (then nothing is too large).
    [[nodiscard]] qint64 _uploadLimit() const;
    bool _checkUploadFileSize(qint64 size, bool showWarn);
    // The archive's path; empty (and why in state) when the zip was stopped, failed or timed out.
    QString _zipFolder(const CMsgInfo& msg, int& state);
    [[nodiscard]] static QString _getUploadErrMsg(int code);

    void _downloadTask(CMsgInfo msg, bool force, bool withProgress);
    void _downloadImgTask(CMsgInfo msg, bool notifyMissing);
    // "Store the block": the forwarded files' table for a message inside a bundle, unless
    // mainTable; keyed by msg's session, message and request ids.
    void _storeBlock(const CMsgInfo& msg, const LocalFileInfo& block, bool mainTable = false) const;
    void _emitFileChanged(const CMsgInfo& msg, int state, qint64 size);
    [[nodiscard]] bool _claimDownload(const QString& fileId);
    // Whether a cancel named the key since the transfer began; taking forgets it.
    [[nodiscard]] bool _isCancelled(const QString& key) const;
    bool _takeCancelled(const QString& key);
    void _forgetCancelled(const QString& key);
    void _releaseDownload(const QString& fileId);
    // Whether a failed picture's pause still runs; a picture's outcome starts or ends its pause.
    [[nodiscard]] bool _imagePaused(const QString& fileId) const;
    // The pause before the next try of a failed picture (0 after a success).
    qint64 _noteImageOutcome(const QString& fileId, bool failed);
    [[nodiscard]] qint64 _nowMs() const;
    [[nodiscard]] std::shared_ptr<QMutex> _uploadLock(const QString& fileId);
    [[nodiscard]] int _preparingState(const QString& reqId) const;
    // Whether a page may have path read and sent: picked by the user, or a staging file of ours.
    [[nodiscard]] bool _mayUpload(const QString& path) const;
    [[nodiscard]] bool _isStagingFile(const QString& path) const;
    // Runs fn on the main thread (on this object's thread) later; dropped when the model is gone.
    void _answer(std::function<void(CFileModel&)> fn);

    [[nodiscard]] std::shared_ptr<CSessionDataMgr> _sessionDataMgr() const;
    [[nodiscard]] std::shared_ptr<CSettingDataMgr> _settingDataMgr() const;
    [[nodiscard]] std::shared_ptr<CFileDataMgr> _fileDataMgr() const;

    const std::shared_ptr<CHttpCallback> m_httpCallback;
    const std::shared_ptr<CFileService> m_fileService;

    // Shared by the main thread and the workers; m_mutex guards everything below, and is never
    // held while a transfer, a data manager or a signal runs.
    mutable std::mutex m_mutex;
    std::shared_ptr<CSessionDataMgr> m_sessionDataMgr;
    std::shared_ptr<CFileDataMgr> m_fileDataMgr;
    std::shared_ptr<CSettingDataMgr> m_settingDataMgr;
    QSet<QString> m_downloading; // file ids queued or running
    struct FailedImage {
        int failures = 0;
        qint64 retryAtMs = 0;
    };
    QMap<QString, FailedImage> m_failedImages; // by file id
    std::function<qint64()> m_clock;
    QMap<QString, CMsgInfo> m_preparingFolders; // by request id
    QMap<QString, std::shared_ptr<QMutex>> m_uploadLocks; // by file id, kept for the process's life
    QSet<QString> m_cancelled; // keys cancelled while their message download may still run
    QSet<QString> m_grantedFiles; // cleaned absolute paths
    QSet<QString> m_grantedFolders;
    QSet<QString> m_stagingCopies; // copies made for unreadable files
    QString m_zipProgram = QStringLiteral("7z");
    int m_zipTimeoutMs = kDefaultZipTimeoutMs;
    model_tasks::Sleeper m_sleep;
};
