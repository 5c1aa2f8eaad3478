// File transfer of CipherHttp: multipart uploads with gzip extra parts, and downloads streamed
// into a temporary file that is unzipped or copied to the target.
#include "model/cipher_http.h"

#include "core/crypto_util.h"
#include "core/file_auto_deleter.h"
#include "core/file_mgr.h"
#include "core/gzip_file.h"
#include "core/http_request.h"
#include "core/http_resp.h"
#include "core/log_message.h"
#include "core/outside_json.h"
#include "model/json_text.h"
#include "model/request_ids.h"
#include "core/storage_names.h"
#include "model/transfer_progress.h"
#include "model/url_resolver.h"

#include <rapidjson/document.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace zr {

namespace {

// The fallback stall limit for uploads and downloads, longer than the one for JSON posts.
constexpr int32_t kTransferStallSec = 25;
constexpr char kUploadDir[] = "/velmoqt/multipart/upload";
constexpr char kDownloadDir[] = "/velmoqt/multipart/download";
constexpr char kUnzipDir[] = "velmoqt/multipart/tmp/";
// File ids that begin with this are streamed straight to the caller's path instead of a temporary
// file.
constexpr char kUpgradePrefix[] = "upgrade-download_";
// In DownFile, an id that contains a '-' and is shorter than this takes the short path without
// status check and unzip.
constexpr std::size_t kShortIdLength = 20;
// Downloads sent compressed are below the large-file size (larger files travel uncompressed): a
// stream that inflates beyond this is refused rather than allowed to fill the disk.
constexpr uint64_t kMaxUnzippedBytes = 2ULL << 30;

// Appends a received block to the open file straight from the transfer's buffer; false once a
// write failed.
bool WriteBlock(int fd, const char* data, std::size_t length)
{
    // write may accept fewer bytes than asked: of 10 bytes it may take 4, and the loop goes on
    // with the remaining 6.
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            // A signal arrived before any byte was written, so the same block is tried again.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

// Moves a finished download to its target: a rename within the file system (no second copy of
// the bytes), else a copy and the removal of the temporary file.
bool MoveDownloaded(const std::string& from, const std::string& to)
{
    // rename replaces an existing target in one step, so a reader sees either the old file or the
    // whole new one. It fails when the two paths lie on different file systems, which leads to the
    // copy below.
    if (::rename(from.c_str(), to.c_str()) == 0) {
        return true;
    }
    if (!FileMgr::CopyFile(from, to)) {
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

} // namespace

std::string FileMd5Hex(const std::string& path)
{
    std::vector<uint8_t> digest;
    return Md5File(path, digest) ? HexEncode(digest) : std::string();
}

// Gives -1 when the file cannot be examined, which keeps that case apart from an empty file with
// 0.
int64_t GetFileSize(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

std::shared_ptr<zr_gen::HttpResp> CipherHttp::PostFile(const std::string& filePath, const std::string& mimeType,
                                                       const std::string& fileName, bool sendFileSize,
                                                       const std::string& bucketId, const std::string& fileDir,
                                                       const std::string& folderId)
{
    return _PostFile(filePath, fileName, {}, mimeType, sendFileSize, bucketId, fileDir, folderId);
}

// The map key names the part: the preview travels as file part "preview" with the form field
// "previewId". The empty bucket id is left out of the form, while the empty fileDir and folderId
// are sent as they are.
std::shared_ptr<zr_gen::HttpResp> CipherHttp::PostFileWithPreview(const std::string& filePath,
                                                                  const std::string& previewPath,
                                                                  const std::string& mimeType)
{
    return _PostFile(filePath, FileMgr::FileName(filePath), {{"preview", previewPath}}, mimeType, false, "", "", "");
}

// Checks the local files first, so a missing one fails before a URL is resolved. The main file is
// sent as it is; the extra parts are sent as gzip copies made in the upload folder.
std::shared_ptr<HttpRespImpl> CipherHttp::_PostFile(const std::string& filePath, const std::string& fileName,
                                                    const std::map<std::string, std::string>& otherParts,
                                                    const std::string& mimeType, bool sendFileSize,
                                                    const std::string& bucketId, const std::string& fileDir,
                                                    const std::string& folderId)
{
    if (filePath.empty()) {
        ZLOG_ERROR << "file path is empty";
        return MakeHttpResp(kHttpEmptyFilePath);
    }
    if (FileMgr::Access(filePath) != 0) {
        ZLOG_ERROR << "file is empty:" << filePath;
        return MakeHttpResp(kHttpFileMissing);
    }
    for (const auto& [part, path] : otherParts) {
        if (FileMgr::Access(path) != 0) {
            ZLOG_ERROR << "otherFileParts file is empty:" << path;
            return MakeHttpResp(kHttpFileMissing);
        }
    }
    UrlResolution target;
    if (auto failure = ResolveRequestUrl(m_resolver.get(), m_uri, target)) {
        return failure;
    }
    // From here on Cancel can reach this upload, although the extra parts have yet to be
    // compressed.
    auto request = _CreateCurrentRequest(HttpRequest::kMultipart, target.url, _ConnectTimeout(),
                                         _StallTimeout(kTransferStallSec));
    request->SetProgressCallback(TransferProgress(m_callback, m_requestId, m_progressTag, true));
    if (!m_caBundlePath.empty()) {
        request->SetCaPath(m_caBundlePath);
    }
    // A multipart body has no JSON envelope, so the header's values travel as form fields. The id
    // sent here is a new one; m_requestId goes to the progress callback instead. The token field
    // is sent even when it is empty.
    request->AddFormField("requestId", NewPlatformGuid());
    request->AddFormField("timestamp", std::to_string(NowSeconds()));
    request->AddFormField("token", m_httpToken);
    request->AddFormField("fileDir", fileDir);
    request->AddFormField("folderId", folderId);
    if (!bucketId.empty()) {
        request->AddFormField("bucketId", bucketId);
    }
    // The tag set by ResetRequest serves both as progress tag and as the file's id on the server.
    request->AddFormField("fileId", m_progressTag);
    // An empty value keeps libcurl from sending "Expect: 100-continue".
    request->AddHeader("Expect", "");
    if (sendFileSize) {
        request->AddHeader("File-Size", std::to_string(GetFileSize(filePath)));
    }
    request->AddHeader("Accept-Encoding", "gzip");

    const FileMgr files(m_dataDir);
    if (files.MakeDir(kUploadDir) != 0) {
        ZLOG_ERROR << "failed to create temporary directory which is used to store upload files";
        return MakeHttpResp(kHttpUploadDirFailed);
    }
    request->AddFilePart("file", filePath, fileName, mimeType);
    // Declared outside the loop so that the deleters live until the function returns: the
    // compressed copies must still exist while PostFile reads and sends them.
    std::vector<std::unique_ptr<FileAutoDeleter>> temporaries;
    for (const auto& [part, path] : otherParts) {
        // Digest and size are those of the uncompressed file, so a 2048-byte preview is named by
        // its MD5 followed by "-2048". The same name is sent below as the part's id.
        const std::string tempName = FileMd5Hex(path) + "-" + std::to_string(GetFileSize(path));
        const std::string tempPath = FileMgr::JoinPath(FileMgr::JoinPath(m_dataDir, kUploadDir), tempName);
        // Registered before compressing, so that a half-written copy is removed as well when
        // compression fails.
        temporaries.push_back(std::make_unique<FileAutoDeleter>(tempPath));
        if (!GzipCompressFile(path, tempPath)) {
            ZLOG_ERROR << "failed to zip file:" << path;
            return MakeHttpResp(kHttpZipFailed);
        }
        request->AddFormField(part + "Id", tempName);
        request->AddFilePart(part, tempPath, "", "application/octet-stream");
    }
    auto response = request->PostFile();
    // Only a transfer that was attempted is reported; the local failures above return earlier and
    // do not count against the server.
    _ReportResult(response, target.kind);
    return response;
}

// Streams the reply into a file, closes it and only then decides by id, status and transfer result
// whether that file reaches filePath. The order of these checks matters, since each later step
// relies on the earlier ones having sorted out replies that carry no usable file.
std::shared_ptr<zr_gen::HttpResp> CipherHttp::DownFile(const std::string& fileId, const std::string& filePath,
                                                       bool unzip)
{
    const FileMgr files(m_dataDir);
    if (files.MakeDir(kDownloadDir) != 0) {
        ZLOG_ERROR << "failed to create temporary directory which is used to store download files";
        return MakeHttpResp(kHttpDownloadDirFailed);
    }
    // The length leaves out the terminating null of the array. An id shorter than the prefix
    // compares unequal.
    const bool upgrade = fileId.compare(0, sizeof(kUpgradePrefix) - 1, kUpgradePrefix) == 0;
    // The new UUID keeps simultaneous downloads of one id from writing into the same temporary
    // file.
    const std::string streamPath =
        upgrade ? filePath
                : FileMgr::JoinPath(FileMgr::JoinPath(m_dataDir, kDownloadDir),
                                    SafeFileIdName(fileId) + "_" + NewBracedUuid());
    // Opened before the request is sent, so a path that cannot be written fails without network
    // traffic. O_TRUNC empties an existing upgrade target, and O_CLOEXEC keeps the descriptor out
    // of programs started meanwhile.
    const int fd = ::open(streamPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return MakeHttpResp(kHttpTempWriteFailed);
    }
    rapidjson::Document payload(rapidjson::kObjectType);
    payload.AddMember("fileId", JsonString(fileId, payload.GetAllocator()), payload.GetAllocator());
    bool written = true;
    // Capturing by reference works because _DownloadFile returns only after the transfer has
    // ended. Once a write has failed, the flag stays false and later blocks are dropped, so no
    // data is appended after a gap.
    auto response = _DownloadFile(CompactJson(payload), [fd, &written](const char* data, std::size_t length) {
        written = written && WriteBlock(fd, data, length);
    });
    // close stands on the left so that it runs even after a failed write; the other order would
    // leak the descriptor. Its result counts too, because some file systems report a write error
    // only at this point.
    written = ::close(fd) == 0 && written;
    // A JSON reply is a message from the server rather than the file's bytes, so it is not
    // delivered even with HTTP 200.
    const bool delivered = response->ResultCode() == 0 && response->HttpCode() == 200 && !response->IsJson();

    // For example "ab-12" with 5 characters ends here, while a UUID of 36 characters goes on to
    // the status check.
    if (fileId.find('-') != std::string::npos && fileId.size() < kShortIdLength) {
        // These ids skip the status check and the unzip, but the caller still gets its file.
        if (delivered && written && !upgrade && !m_cancelled) {
            if (!MoveDownloaded(streamPath, filePath)) {
                ZLOG_ERROR << "failed to copy file, tmpFilePath: " << streamPath << " filePath: " << filePath;
            }
        }
        return response;
    }
    // An empty body passes this check. When the server names an error code, the caller receives
    // the parsed status in place of the transfer's response.
    auto status = _parseFileRsp(response->Body());
    if (status->ResultCode() != 0) {
        ZLOG_ERROR << "ErrorCode errMsg: " << status->ResultMessage();
        return status;
    }
    // An upgrade file is already at its target, and for a JSON or non-200 reply the caller judges
    // the response itself. What follows can thus assume a temporary file and HTTP 200.
    if (upgrade || response->HttpCode() != 200 || response->IsJson()) {
        return response;
    }
    // A cut-off transfer (cancelled or failed) must not reach the target as if it were whole.
    if (m_cancelled || response->ResultCode() != 0) {
        ::unlink(streamPath.c_str());
        return response;
    }
    if (!written) {
        ::unlink(streamPath.c_str());
        return MakeHttpResp(kHttpTempWriteFailed);
    }
    // Catches both an empty file and a size of -1 from a file that cannot be examined.
    if (GetFileSize(streamPath) <= 0) {
        ZLOG_ERROR << "Temp zip file is 0b, fileName:" << kDownloadDir << "/" << fileId;
        return MakeHttpResp(kHttpTempWriteFailed);
    }
    if (unzip) {
        // Limited to this block: it clears away the compressed stream on each way out, whereas the
        // branch without unzip moves that file to the target.
        const FileAutoDeleter streamDeleter(streamPath);
        if (files.MakeDir(kUnzipDir) != 0) {
            ZLOG_ERROR << "failed to create temporary directory which is used to store temp unzip file";
            return MakeHttpResp(kHttpDownloadDirFailed);
        }
        const std::string unzipPath = FileMgr::JoinPath(FileMgr::JoinPath(m_dataDir, kUnzipDir),
                                                        SafeFileIdName(fileId) + "_" + SafeFileIdName(m_requestId));
        // Created before inflating, so that a partial output is removed when decompression fails
        // or passes the size limit.
        const FileAutoDeleter unzipDeleter(unzipPath);
        std::string error;
        // A single gzip stream inflated into one temporary file of our own naming: the archive
        // names no paths, so nothing of it can reach outside that folder.
        if (!GzipDecompressFile(streamPath, unzipPath, error, kMaxUnzippedBytes)) {
            return MakeHttpResp(kHttpUnzipFailed);
        }
        // Lets one copy run at a time for this object; the mutex is a member, so other CipherHttp
        // objects are not held up. The lock is released before the two deleters run.
        std::lock_guard<std::mutex> lock(m_copyMutex);
        if (!FileMgr::CopyFile(unzipPath, filePath)) {
            ZLOG_ERROR << "failed to copy file, tmpFilePath: " << unzipPath << " filePath: " << filePath;
            // The caller must not take a missing file for a delivered one.
            return MakeHttpResp(kHttpTempWriteFailed);
        }
        return response;
    }
    if (!MoveDownloaded(streamPath, filePath)) {
        ZLOG_ERROR << "failed to copy file, tmpFilePath: " << streamPath << " filePath: " << filePath;
    }
    return response;
}

// Both callbacks have to be set before Perform, which hands the received blocks to the sink while
// it runs. If the preparation fails, the sink is not called and the failure response is returned.
std::shared_ptr<HttpRespImpl> CipherHttp::_DownloadFile(const std::string& payload,
                                                        const std::function<void(const char*, std::size_t)>& sink)
{
    std::string envelope;
    UrlResolution target;
    std::shared_ptr<HttpRequest> request;
    if (auto failure = _PrepareEnvelopePost(payload, kTransferStallSec, envelope, target, request)) {
        return failure;
    }
    request->SetProgressCallback(TransferProgress(m_callback, m_requestId, m_progressTag, false));
    request->SetWriteCallback(sink);
    auto response = request->Perform(envelope);
    _ReportResult(response, target.kind);
    return response;
}

// Copies the server's own verdict into a new response: {"status":{"code":4,"message":"busy"}}
// gives result code 4 and the message "busy". A body that is not valid JSON is an error, but valid
// JSON without a status object leaves the response as it was created.
std::shared_ptr<HttpRespImpl> CipherHttp::_parseFileRsp(const std::string& body)
{
    auto response = std::make_shared<HttpRespImpl>();
    if (body.empty()) {
        return response;
    }
    rapidjson::Document doc;
    ParseOutsideJson(doc, body);
    if (doc.HasParseError()) {
        ZLOG_ERROR << "HttpRsp parse error!";
        response->SetResultCode(kHttpPerformError);
        return response;
    }
    if (!doc.IsObject()) {
        return response;
    }
    const auto status = doc.FindMember("status");
    if (status == doc.MemberEnd() || !status->value.IsObject()) {
        return response;
    }
    const auto code = status->value.FindMember("code");
    // A code that is a string or does not fit an int is passed over, and the message is still
    // read.
    if (code != status->value.MemberEnd() && code->value.IsInt()) {
        response->SetResultCode(code->value.GetInt());
    }
    const auto message = status->value.FindMember("message");
    if (message != status->value.MemberEnd() && message->value.IsString()) {
        // The explicit length keeps a message whole even if it contains a null character.
        response->SetResultMessage(std::string(message->value.GetString(), message->value.GetStringLength()));
    }
    return response;
}

} // namespace zr
