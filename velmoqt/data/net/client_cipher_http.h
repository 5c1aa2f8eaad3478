#pragma once

// The client's one door to the enterprise server's REST interface: JSON posts in the request
// envelope, downloads and uploads through the core library's request objects, and a process-wide
// registry of running transfers so that another thread can cancel them by key.
// Every operation blocks its caller (a worker thread, never the Qt main thread) for the whole
// request; CancelRequest may come from any thread.

#include "cipher_http_rsp.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <memory>

namespace zr_gen {
class CipherHttp;
class CipherHttpCallback;
class HttpResp;
} // namespace zr_gen

class CCipherHttp final {
public:
    CCipherHttp() = delete;

    static constexpr int kClientVersion = 303007;
    // Files above this size get timing lines for compression and upload.
    static constexpr qint64 kLargeFileBytes = 268435456;

    // Posts request to uri ("/v3/api/..."): under "req" when wrapRequest, else beside "header".
    static CCipherHttpRsp Post(const QString& uri, const QJsonObject& request, bool wrapRequest);
    // Fetches fileId into savePath (unzip: the server sends gzip data to inflate). Code and message.
    static CCipherHttpRsp DownloadFile(const QString& key, const QString& uri, const QString& fileId,
                                       const QString& savePath,
                                       const std::shared_ptr<zr_gen::CipherHttpCallback>& progress, bool unzip);
    // Sends filePath as a multipart upload, gzip-compressed first when compress. Code, message, json.
    static CCipherHttpRsp UploadFile(const QString& key, const QString& uri, const QString& fileId,
                                     const QString& filePath,
                                     const std::shared_ptr<zr_gen::CipherHttpCallback>& progress, bool withFileSize,
                                     const QString& bucketId, const QString& fileDir, const QString& folderId,
                                     bool compress);
    // Stops every transfer and compression running under key; an unknown key is ignored.
    static void CancelRequest(const QString& key);
    // The number of transfers registered now.
    [[nodiscard]] static int RegisteredCount();

    // The envelope Post sends: {"req": request, "header": …} or request's members with "header".
    [[nodiscard]] static QJsonObject BuildEnvelope(const QJsonObject& request, bool wrapRequest, const QString& token,
                                                   const QString& requestId, qint64 timestampSec);
    // The reply record of a posted request. A transport failure, or an HTTP status of 400 and more
    // whose body carries no failure code of its own, is code -2: never a success.
    [[nodiscard]] static CCipherHttpRsp ReplyOfPost(const std::shared_ptr<zr_gen::HttpResp>& reply);
    // Code and message of a transfer: the core's result, else a failure status of the body, else
    // -2 for an HTTP error status or (downloads) a JSON body in place of the file.
    [[nodiscard]] static CCipherHttpRsp ReplyOfTransfer(const std::shared_ptr<zr_gen::HttpResp>& reply,
                                                        bool download);

    // Compresses srcPath into dstPath on the global thread pool while the caller waits, reporting
    // progress kind 1 once a second. False when compression failed or the key was cancelled; a
    // cancelled copy is removed once the compression has ended.
    static bool _compressZipFile(const QString& key, const QString& fileId, const QString& srcPath,
                                 const QString& dstPath, const std::shared_ptr<zr_gen::CipherHttpCallback>& progress);

private:
    static void _addRequest(const QString& key, const std::shared_ptr<zr_gen::CipherHttp>& request);
    // Removes this request's entry only: a later transfer under the same key keeps its own.
    static void _clearRequest(const QString& key, const std::shared_ptr<zr_gen::CipherHttp>& request);
};
