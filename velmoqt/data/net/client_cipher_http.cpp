/*
 * Sends JSON posts and file transfers through request objects made by the service API, and turns
 * their replies into CCipherHttpRsp records. A post is wrapped in an envelope and judged by
 * ReplyOfPost. A transfer is registered under the caller's key, blocks in the core call, is
 * unregistered and is then judged by ReplyOfTransfer. An upload may first gzip its source into a
 * temporary copy on a pool thread while the caller waits. CancelRequest reaches both stages
 * through two maps under g_mutex, so an entry must be in its map before the blocking work starts.
 */
#include "client_cipher_http.h"

#include "client_utils/untrusted_json.h"
#include "platform/app_paths.h"
#include "reply_check.h"
#include "service_context.h"
#include "session_id.h"

#include "core/gzip_file.h"
#include "core/log_message.h"
#include "crashdump/qt_thread_start.h"
#include "core/storage_names.h"
#include "platform/log_stream_qt.h"
#include "zr_gen/api.h"
#include "zr_gen/cipher_http.h"
#include "zr_gen/cipher_http_callback.h"
#include "zr_gen/http_resp.h"

#include <curl/curl.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMimeDatabase>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace {

constexpr qint64 kSlowPostMs = 2000;
constexpr auto kCompressReportInterval = std::chrono::milliseconds(500);
const char kUploadCopyDir[] = "/velmoqt/multipart/upload";

// One upload's compression, shared by the waiting thread, the task and CancelRequest.
struct CompressJob {
    // Set under g_mutex once the compressor has returned, whether it succeeded or not.
    bool done = false;
    // Has a meaning only after done is set.
    bool ok = false;
    // Set by CancelRequest; it outranks done and ok, so a compression that finished just before
    // the cancel still counts as cancelled.
    bool cancelled = false;
    zr::GzipProgress progress; // read by the waiting thread, stopped by CancelRequest
};

// The registry and the compression set share one mutex; the condition wakes a waiting upload when
// its compression ends or is cancelled.
std::mutex g_mutex;
std::condition_variable g_compressChanged;
// A multimap, because several transfers may run under one key at the same time and a cancel must
// reach them all.
std::multimap<QString, std::shared_ptr<zr_gen::CipherHttp>> g_requests;
std::multimap<QString, std::shared_ptr<CompressJob>> g_compressing;

// Removes the one entry whose key and pointer both match, and does nothing when there is none, as
// after CancelRequest has dropped the whole key. The caller must hold g_mutex.
template <class Map, class Value>
void EraseEntry(Map& map, const QString& key, const Value& value)
{
    const auto range = map.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == value) {
            // Erasing invalidates the iterator, so the loop has to end here.
            map.erase(it);
            return;
        }
    }
}

std::string Utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

QString FromUtf8(const std::string& text)
{
    // The explicit size keeps text after an embedded zero byte, which a plain C string conversion
    // would cut off.
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

QString PostFailure(const QString& uri, const char* reason)
{
    return QStringLiteral("CCipherHttp post failed, uri: ") + uri + QLatin1String(reason);
}

} // namespace

QJsonObject CCipherHttp::BuildEnvelope(const QJsonObject& request, bool wrapRequest, const QString& token,
                                       const QString& requestId, qint64 timestampSec)
{
    const QJsonObject header{{QStringLiteral("token"), token},
                             {QStringLiteral("requestId"), requestId},
                             {QStringLiteral("clientVersion"), kClientVersion},
                             {QStringLiteral("timestamp"), timestampSec}};
    if (wrapRequest) {
        return QJsonObject{{QStringLiteral("req"), request}, {QStringLiteral("header"), header}};
    }
    QJsonObject envelope = request;
    // Inserted last, so a member of the request already named "header" is replaced: {"a":1}
    // becomes {"a":1,"header":{...}}.
    envelope.insert(QStringLiteral("header"), header);
    return envelope;
}

// Checks run from the outside in: no reply object, then the core's result code, then the status in
// the body, then the HTTP status. The body is parsed only when the transport succeeded.
CCipherHttpRsp CCipherHttp::ReplyOfPost(const std::shared_ptr<zr_gen::HttpResp>& reply)
{
    if (!reply) {
        CCipherHttpRsp failed(-2, QStringLiteral("no reply"));
        failed.statusCode = -2;
        return failed;
    }
    if (reply->ResultCode() != 0) {
        CCipherHttpRsp failed(-2, QStringLiteral("network error, result code: %1 %2")
                                      .arg(reply->ResultCode())
                                      .arg(FromUtf8(reply->ResultMessage())));
        failed.statusCode = -2;
        // A JSON reply's only write refusal is the size cap's.
        failed.tooLarge = reply->CurlCode() == CURLE_WRITE_ERROR;
        return failed;
    }
    CCipherHttpRsp parsed = ParseReplyStatus(FromUtf8(reply->Body()));
    const int httpCode = reply->HttpCode();
    // A specific code from the body is worth more to callers than the HTTP status, so only 0 and
    // -1 are replaced. HTTP 500 with body code 1101 stays 1101, while HTTP 500 with body code 0
    // becomes -2.
    if (httpCode >= 400 && (parsed.code == 0 || parsed.code == -1)) {
        parsed.code = -2;
        parsed.statusCode = -2;
        parsed.message = QStringLiteral("HTTP status %1").arg(httpCode);
    }
    return parsed;
}

// The first failing check decides the code, so the order sets which cause the caller sees. Unlike
// ReplyOfPost, a core failure keeps its own result code here instead of becoming -2.
CCipherHttpRsp CCipherHttp::ReplyOfTransfer(const std::shared_ptr<zr_gen::HttpResp>& reply, bool download)
{
    if (!reply) {
        return CCipherHttpRsp(-2, QStringLiteral("no reply"));
    }
    if (reply->ResultCode() != 0) {
        return CCipherHttpRsp(reply->ResultCode(), FromUtf8(reply->ResultMessage()));
    }
    const int status = reply->StatusCode();
    // -1: the body carries no status (a download's file bytes).
    if (status != 0 && status != -1) {
        return CCipherHttpRsp(status, FromUtf8(reply->StatusMessage()));
    }
    const int httpCode = reply->HttpCode();
    // Only 200 passes; any other status, another 2xx included, gives -2.
    if (httpCode != 200) {
        return CCipherHttpRsp(-2, QStringLiteral("HTTP status %1").arg(httpCode));
    }
    // Without this check an error document sent with status 200 would be reported as a finished
    // download.
    if (download && reply->IsJson()) {
        return CCipherHttpRsp(-2, QStringLiteral("the server sent a JSON reply in place of the file"));
    }
    return CCipherHttpRsp(0, FromUtf8(reply->ResultMessage()));
}

CCipherHttpRsp CCipherHttp::Post(const QString& uri, const QJsonObject& request, bool wrapRequest)
{
    QElapsedTimer timer;
    timer.start();
    const auto api = GetServiceApi();
    const QString token = api ? FromUtf8(api->GetHttpToken()) : QString();
    // A missing api leaves the token empty as well, so this test also guards the use of api below.
    if (token.isEmpty()) {
        ZLOG_INFO << "CCipherHttp <== " << uri << ", token is empty";
        return CCipherHttpRsp(-1, PostFailure(uri, ", http token is empty"));
    }
    const auto http = api->CreateCipherHttp(Utf8(uri));
    if (!http) {
        ZLOG_INFO << "CCipherHttp <== " << uri << ", cipher http is null";
        return CCipherHttpRsp(-1, PostFailure(uri, ", cipherHttp is nullptr"));
    }
    // Every request, a retry too, has an id of its own: a server may refuse one it has seen.
    const QString requestId = ClientUtils::CreateUuid();
    const QJsonObject envelope =
        BuildEnvelope(request, wrapRequest, token, requestId, QDateTime::currentSecsSinceEpoch());
    const auto reply = http->Post(QJsonDocument(envelope).toJson(QJsonDocument::Indented).toStdString());
    const CCipherHttpRsp result = ReplyOfPost(reply);
    const qint64 elapsed = timer.elapsed();
    // Whole replies may carry secrets: only their size goes to the log.
    if (result.code != 0) {
        ZLOG_INFO << "CCipherHttp <== " << uri << ", requestId:" << requestId
                  << ", http:" << (reply ? reply->HttpCode() : 0) << ", code:" << result.code
                  << ", size:" << result.text.toUtf8().size();
    }
    // Slow posts are logged even when they succeed: 2001 ms gives a line, 2000 ms does not.
    if (elapsed > kSlowPostMs) {
        ZLOG_INFO << "CCipherHttp " << uri << ", time:" << elapsed << "ms, error code:" << result.code
                  << ", errormessage:" << result.message;
    }
    return result;
}

CCipherHttpRsp CCipherHttp::DownloadFile(const QString& key, const QString& uri, const QString& fileId,
                                         const QString& savePath,
                                         const std::shared_ptr<zr_gen::CipherHttpCallback>& progress, bool unzip)
{
    QElapsedTimer timer;
    timer.start();
    const auto api = GetServiceApi();
    const auto http = api ? api->CreateCipherHttp(Utf8(uri)) : nullptr;
    if (!http) {
        ZLOG_INFO << "CCipherHttp <== " << uri << ", cipher http is null";
        return CCipherHttpRsp(-1, PostFailure(uri, ", cipherHttp is nullptr"));
    }
    // The request gets its key, file id and callback before it is registered, so another thread
    // finds it in the map already set up.
    http->ResetRequest(Utf8(key), Utf8(fileId), progress);
    _addRequest(key, http);
    const auto reply = http->DownFile(Utf8(fileId), Utf8(savePath), unzip);
    // Runs as soon as the blocking call returns, whatever the outcome; otherwise RegisteredCount
    // would go on counting a finished transfer.
    _clearRequest(key, http);
    const CCipherHttpRsp result = ReplyOfTransfer(reply, true);
    if (result.code != 0) {
        ZLOG_INFO << "CCipherHttp <== " << uri << ", fileId " << fileId << ", time:" << timer.elapsed()
                  << "ms, error code:" << result.code << ", errormessage:" << result.message;
    }
    return result;
}

// Works in stages: optional gzip copy, request object, blocking send, then removal of the copy.
// Each return after a successful compression has to delete copyPath, since nothing else does.
CCipherHttpRsp CCipherHttp::UploadFile(const QString& key, const QString& uri, const QString& fileId,
                                       const QString& filePath,
                                       const std::shared_ptr<zr_gen::CipherHttpCallback>& progress, bool withFileSize,
                                       const QString& bucketId, const QString& fileDir, const QString& folderId,
                                       bool compress)
{
    ZLOG_INFO << "CCipherHttp::UploadFile " << "fileId: " << fileId << " filePath:" << filePath;
    QString sendPath = filePath;
    QString copyPath;
    if (compress) {
        const auto context = GetServiceContext();
        // Without a data folder copyPath stays empty and the compressed upload fails with -1; it
        // does not fall back to sending the plain file.
        const QString dataDir = context ? context->GetCoreDataDir() : QString();
        if (!dataDir.isEmpty()) {
            // Ids from outside become safe file names inside the folder.
            const QString name = QString::fromStdString(zr::SafeFileIdName(Utf8(fileId))) + QLatin1Char('_') +
                                 QString::fromStdString(zr::SafeFileIdName(Utf8(key)));
            const QString folder = dataDir + QLatin1String(kUploadCopyDir);
            MakePrivateDir(folder);
            copyPath = folder + QLatin1Char('/') + name;
        }
        // On failure there is no copy to delete here: _compressZipFile, or its task after a
        // cancel, removes it.
        if (copyPath.isEmpty() || !_compressZipFile(key, fileId, filePath, copyPath, progress)) {
            return CCipherHttpRsp(-1, QStringLiteral("CCipherHttp compress file failed, path : ") + filePath);
        }
        MakePrivateFile(copyPath);
        sendPath = copyPath;
    }
    const auto api = GetServiceApi();
    const auto http = api ? api->CreateCipherHttp(Utf8(uri)) : nullptr;
    if (!http) {
        if (!copyPath.isEmpty()) {
            QFile::remove(copyPath);
        }
        return CCipherHttpRsp(-1, PostFailure(uri, ", cipherHttp is nullptr"));
    }
    http->ResetRequest(Utf8(key), Utf8(fileId), progress);
    _addRequest(key, http);
    const QFileInfo source(filePath);
    // Type and name come from the original file, because the compressed copy has a made-up name
    // without the real extension.
    const QString mimeType = QMimeDatabase().mimeTypeForFile(filePath).name();
    QElapsedTimer timer;
    timer.start();
    const auto reply = http->PostFile(Utf8(sendPath), Utf8(mimeType), Utf8(source.fileName()), withFileSize,
                                      Utf8(bucketId), Utf8(fileDir), Utf8(folderId));
    // Measured on the original, not on what was sent: a 300 MiB source is logged even if its copy
    // shrank to 20 MiB, as the limit is 256 MiB.
    if (source.size() > kLargeFileBytes) {
        ZLOG_INFO << QStringLiteral("Upload Large File --->  fileId:%1,name: %2,size: %3,time %4 s")
                         .arg(fileId, source.fileName())
                         .arg(source.size())
                         .arg(static_cast<float>(timer.elapsed()) / 1000.0F);
    }
    _clearRequest(key, http);
    CCipherHttpRsp result = ReplyOfTransfer(reply, false);
    // Parsed for failed transfers too, so callers can read the body's fields whatever the code is.
    // Anything but a JSON object leaves json empty.
    if (reply) {
        const std::string body = reply->Body();
        result.json = ClientUtils::ParseUntrustedJson(QByteArray::fromStdString(body)).object();
    }
    if (!copyPath.isEmpty()) {
        QFile::remove(copyPath);
    }
    return result;
}

bool CCipherHttp::_compressZipFile(const QString& key, const QString& fileId, const QString& srcPath,
                                   const QString& dstPath, const std::shared_ptr<zr_gen::CipherHttpCallback>& progress)
{
    ZLOG_INFO << "Start to compress file before uploading... " << srcPath;
    QElapsedTimer timer;
    timer.start();
    auto job = std::make_shared<CompressJob>();
    {
        // Registered before the task starts, so a cancel that comes at once still finds the job.
        std::lock_guard<std::mutex> lock(g_mutex);
        g_compressing.emplace(key, job);
    }
    const std::string src = Utf8(srcPath);
    const std::string dst = Utf8(dstPath);
    const double total = static_cast<double>(QFileInfo(srcPath).size());
    // The task owns the job through a shared pointer and has its own copies of the paths, because
    // after a cancel the waiting function may return while compression is still running.
    crashdump::RunConcurrently([job, src, dst] {
        // Runs without the lock; holding it would block cancels and other transfers for the whole
        // compression.
        const bool ok = zr::GzipCompressFile(src, dst, &job->progress);
        std::lock_guard<std::mutex> lock(g_mutex);
        job->done = true;
        job->ok = ok;
        // Checked in the same locked step that sets done, so on a cancel either this task or the
        // waiting thread sees that the copy must go.
        if (job->cancelled) {
            QFile::remove(QString::fromStdString(dst));
        }
        g_compressChanged.notify_all();
    });

    std::unique_lock<std::mutex> lock(g_mutex);
    while (!job->done && !job->cancelled) {
        // Returns true once the job is done or cancelled, and false after 500 ms without either,
        // which is the moment to report progress.
        if (g_compressChanged.wait_for(lock, kCompressReportInterval, [&] { return job->done || job->cancelled; })) {
            break;
        }
        if (progress) {
            // The callback runs unlocked, since g_mutex is not recursive: a callback that called
            // CancelRequest would otherwise deadlock. The loop condition is tested again after
            // relocking.
            lock.unlock();
            // The part read so far, as an upload's amounts: the card shows how far it got.
            progress->OnProgress(Utf8(key), Utf8(fileId), 0, 0, total,
                                 static_cast<double>(job->progress.consumed.load()), true, 1);
            lock.lock();
        }
    }
    // Tested before the result. The map entry needs no erasing on this path, because CancelRequest
    // has already dropped it.
    if (job->cancelled) {
        // A compression still running removes its own copy when it ends.
        if (job->done) {
            QFile::remove(dstPath);
        }
        lock.unlock();
        ZLOG_INFO << "User had Cancel upload file " << srcPath;
        return false;
    }
    EraseEntry(g_compressing, key, job);
    lock.unlock();
    // Can be read without the lock: done is set, so the task writes ok no more.
    if (!job->ok) {
        QFile::remove(dstPath);
        ZLOG_ERROR << "failed to zip file:" << srcPath;
        return false;
    }
    const qint64 size = QFileInfo(srcPath).size();
    if (size > kLargeFileBytes) {
        ZLOG_INFO << "Zip Compress Large File --->" << ", name:" << QFileInfo(srcPath).fileName() << ", size:" << size
                  << ", after compress size:" << QFileInfo(dstPath).size()
                  << " time: " << static_cast<float>(timer.elapsed()) / 1000.0F << "'s";
    }
    return true;
}

// Marks compressions and aborts requests in one locked step. The waiting upload wakes at once
// through the condition, while the compressor ends in its own time after seeing stop.
void CCipherHttp::CancelRequest(const QString& key)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto jobs = g_compressing.equal_range(key);
    for (auto it = jobs.first; it != jobs.second; ++it) {
        it->second->cancelled = true;
        it->second->progress.stop = true;
    }
    g_compressing.erase(key);
    // All uploads share one condition, so each waiter is woken and checks its own job.
    g_compressChanged.notify_all();
    const auto requests = g_requests.equal_range(key);
    for (auto it = requests.first; it != requests.second; ++it) {
        // Called with g_mutex held, so nothing it runs on this thread may call back into a
        // function that takes the lock.
        it->second->Cancel();
    }
    g_requests.erase(key);
}

int CCipherHttp::RegisteredCount()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Counts requests in transfer; uploads still compressing are not included.
    return static_cast<int>(g_requests.size());
}

void CCipherHttp::_addRequest(const QString& key, const std::shared_ptr<zr_gen::CipherHttp>& request)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_requests.emplace(key, request);
}

void CCipherHttp::_clearRequest(const QString& key, const std::shared_ptr<zr_gen::CipherHttp>& request)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    EraseEntry(g_requests, key, request);
}
