/*
 * Sends the requests of a redirect service. A typical operation has three steps: _Envelope wraps
 * the body with token, request id and client version, _NamedServerUrl turns m_uri into a full
 * https URL, and _Perform sends it. Both preparing steps return null on success and otherwise a
 * finished failure response, which the operation hands straight back. PostFile builds its own
 * multipart request, and DownFile streams into a temporary file that it then unpacks. AddParam and
 * AddFile fill maps that these two read and never clear, so entries must be added beforehand and
 * carry over to later calls.
 */
#include "model/redirect_http.h"

#include "core/file_auto_deleter.h"
#include "core/file_mgr.h"
#include "core/gzip_file.h"
#include "core/http_request.h"
#include "core/http_resp.h"
#include "core/http_url.h"
#include "core/log_message.h"
#include "core/string_util.h"
#include "model/cipher_http.h"
#include "model/dns_redirect_cache.h"
#include "model/json_text.h"
#include "model/request_ids.h"
#include "model/service_config.h"
#include "core/storage_names.h"

#include <rapidjson/document.h>

#include <fstream>
#include <vector>

namespace zr {

namespace {

constexpr int32_t kStallSec = 15;
constexpr char kFeedbackDir[] = "/velmoqt/multipart/feedback";
constexpr char kHelperDownloadDir[] = "/velmoqt/multipart/helper_download";

// The uri with the version-check host's name hidden, for logs.
std::string MaskVersionCheckHost(std::string uri)
{
    const std::string host = ServiceConfig::VersionCheckHost();
    // An empty host would match at each position, and the loop below would insert stars without
    // end.
    if (host.empty()) {
        return uri;
    }
    for (auto at = uri.find(host); at != std::string::npos; at = uri.find(host, at + 3)) {
        uri.replace(at, host.size(), "***");
    }
    return uri;
}

} // namespace

RedirectHttp::RedirectHttp(const std::string& serverName, const std::string& uri, const std::string& httpToken,
                           std::shared_ptr<DnsRedirectCache> redirectCache, const std::string& caBundlePath,
                           const std::string& dataDir)
    : m_clientVersion(PlatformClientVersion()), m_serverName(serverName), m_uri(uri), m_httpToken(httpToken),
      m_redirectCache(std::move(redirectCache)), m_caBundlePath(caBundlePath), m_dataDir(dataDir)
{
}

RedirectHttp::~RedirectHttp() = default;

void RedirectHttp::AddParam(const std::string& name, const std::string& value)
{
    // A repeated name replaces the earlier value, and the map yields the parameters in name order,
    // not in the order of the calls.
    m_params[name] = value;
}

void RedirectHttp::AddFile(const std::string& partName, const std::string& filePath)
{
    // Only the path is kept. The file is read when PostFile runs, so it must still exist then.
    m_files[partName] = filePath;
}

std::shared_ptr<zr_gen::HttpResp> RedirectHttp::Post(const std::string& body)
{
    return PostWithReqId(body, NewPlatformGuid());
}

std::shared_ptr<zr_gen::HttpResp> RedirectHttp::PostWithReqId(const std::string& body, const std::string& requestId)
{
    // Must precede _Envelope, which reads m_requestId. GetRequestId returns this id even when the
    // request fails before it is sent.
    m_requestId = requestId;
    std::string envelope;
    std::string url;
    if (auto failure = _Envelope(body, envelope)) {
        return failure;
    }
    if (auto failure = _NamedServerUrl(m_uri, url)) {
        return failure;
    }
    return _Perform(HttpRequest::kPost, url, envelope);
}

std::shared_ptr<zr_gen::HttpResp> RedirectHttp::JwtPost(const std::string& body)
{
    std::string envelope;
    if (auto failure = _Envelope(body, envelope)) {
        return failure;
    }
    // The http token inside the envelope is the credential: https only.
    if (!StartsWithNoCase(m_uri, "https://") && !ServiceConfig::AllowPlainHttp()) {
        ZLOG_ERROR << "url is NOT https:" << m_uri;
        return MakeHttpResp(kHttpFeedbackNeedsHttps);
    }
    return _Perform(HttpRequest::kPost, m_uri, envelope);
}

std::shared_ptr<zr_gen::HttpResp> RedirectHttp::PostString(const std::string& body)
{
    // This body goes out without _Envelope, so the refusal of an empty one has to be made here.
    if (body.empty()) {
        ZLOG_ERROR << "post empty body to server is not allowed for uri:" << m_uri;
        return MakeHttpResp(kHttpEmptyJsonBody);
    }
    if (m_serverName.empty()) {
        return _Perform(HttpRequest::kPost, m_uri, body);
    }
    std::string url;
    if (auto failure = _NamedServerUrl(m_uri, url)) {
        return failure;
    }
    return _Perform(HttpRequest::kPost, url, body);
}

std::shared_ptr<zr_gen::HttpResp> RedirectHttp::Get()
{
    return _Perform(HttpRequest::kGet, m_uri, "");
}

std::shared_ptr<zr_gen::HttpResp> RedirectHttp::PostFile()
{
    std::string url;
    // The masked uri serves only the log line of a failed lookup; the URL itself is built from
    // m_uri.
    if (auto failure = _NamedServerUrl(MaskVersionCheckHost(m_uri), url)) {
        return failure;
    }
    HttpRequest request(url, HttpRequest::kMultipart, 0, kStallSec);
    if (!m_caBundlePath.empty()) {
        request.SetCaPath(m_caBundlePath);
    }
    request.AddFormField("requestId", NewPlatformGuid());
    for (const auto& [name, value] : m_params) {
        request.AddFormField(name, value);
    }
    const FileMgr files(m_dataDir);
    if (files.MakeDir(kFeedbackDir) != 0) {
        ZLOG_ERROR << "failed to create temporary directory which is used to store " << m_serverName << " upload files";
        return MakeHttpResp(kHttpUploadDirFailed);
    }
    const std::string folder = FileMgr::JoinPath(m_dataDir, kFeedbackDir);
    // The deleters stay in this vector until the method returns, so the archives are still there
    // while request.PostFile() sends them.
    std::vector<std::unique_ptr<FileAutoDeleter>> temporaries;
    for (const auto& [part, path] : m_files) {
        // For "/logs/a.txt" the copy is "a.txt.bak" and the archive "a.txt.bak.zip", both in the
        // feedback folder. Compression works on the copy, not on the caller's file.
        const std::string copyPath = FileMgr::JoinPath(folder, FileMgr::FileName(path) + ".bak");
        const std::string zipPath = copyPath + ".zip";
        temporaries.push_back(std::make_unique<FileAutoDeleter>(copyPath));
        temporaries.push_back(std::make_unique<FileAutoDeleter>(zipPath));
        FileMgr::CopyFile(path, copyPath);
        if (!GzipCompressFile(copyPath, zipPath)) {
            ZLOG_ERROR << "failed to zip file:" << path;
            return MakeHttpResp(kHttpZipFailed);
        }
        // A part named "log" travels with a field "logId". The MD5 is that of the archive, so it
        // can be taken only after compression.
        request.AddFormField(part + "Id", FileMd5Hex(zipPath));
        request.AddFilePart(part, zipPath, "", "application/octet-stream");
    }
    return request.PostFile();
}

std::shared_ptr<zr_gen::HttpResp> RedirectHttp::DownFile(const std::string& fileId, const std::string& filePath)
{
    const FileMgr files(m_dataDir);
    if (files.MakeDir(kHelperDownloadDir) != 0) {
        ZLOG_ERROR << "failed to create temporary directory which is used to store download files";
        return MakeHttpResp(kHttpDownloadDirFailed);
    }
    const std::string streamPath =
        FileMgr::JoinPath(FileMgr::JoinPath(m_dataDir, kHelperDownloadDir), SafeFileIdName(fileId));
    // Opened before the request, so an unwritable folder fails without any traffic. Truncation
    // drops what an earlier download of the same id may have left.
    std::ofstream stream(streamPath, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!stream) {
        return MakeHttpResp(kHttpTempWriteFailed);
    }
    const FileAutoDeleter streamDeleter(streamPath);
    rapidjson::Document payload(rapidjson::kObjectType);
    auto& allocator = payload.GetAllocator();
    rapidjson::Value req(rapidjson::kObjectType);
    req.AddMember("fileId", JsonString(fileId, allocator), allocator);
    for (const auto& [name, value] : m_params) {
        req.AddMember(JsonString(name, allocator), JsonString(value, allocator), allocator);
    }
    // AddMember moves req into payload and leaves it null, so the fields must be complete by now.
    // With fileId "7" and a parameter lang=en the object is {"req":{"fileId":"7","lang":"en"}}.
    payload.AddMember("req", req, allocator);
    auto response = _DownloadFile(CompactJson(payload),
                                  [&stream](const char* data, std::size_t length) { stream.write(data, length); });
    // Closing flushes the last buffered bytes; the decompressor opens the file by its path and
    // could otherwise find it short.
    stream.close();
    // A JSON reply, even with code 200, is an answer in place of the file. The caller gets it as
    // it is, and filePath is not written.
    if (response->HttpCode() != 200 || response->IsJson()) {
        return response;
    }
    std::string error;
    // The fail state set by a write in the sink or by the close persists, so a full disk is
    // noticed here although the transfer ended with 200.
    if (stream.fail() || !GzipDecompressFile(streamPath, filePath, error)) {
        return MakeHttpResp(kHttpUnzipFailed);
    }
    return response;
}

std::string RedirectHttp::GetRequestId()
{
    return m_requestId;
}

std::shared_ptr<HttpRespImpl> RedirectHttp::_DownloadFile(const std::string& payload,
                                                          const std::function<void(const char*, std::size_t)>& sink)
{
    m_requestId = NewPlatformGuid();
    std::string envelope;
    std::string url;
    if (auto failure = _Envelope(payload, envelope)) {
        return failure;
    }
    // The envelope carries the http token, so downloads are held to https as well.
    if (auto failure = _NamedServerUrl(m_uri, url)) {
        return failure;
    }
    return _Perform(HttpRequest::kPost, url, envelope, sink);
}

std::shared_ptr<HttpRespImpl> RedirectHttp::_NamedServerUrl(const std::string& loggedUri,
                                                            std::string& url)
{
    // Without a cache, a default-constructed result goes through the same check. Both found and
    // info are tested because info is dereferenced below.
    const auto server = m_redirectCache ? m_redirectCache->GetRedirectServer(m_serverName) : DnsRedirectServer{};
    if (!server.found || !server.info) {
        ZLOG_ERROR << "failed to get " << m_serverName << " server info for uri:" << loggedUri;
        return MakeHttpResp(kHttpNoFullUrl);
    }
    url = HttpUrl(IsHttpsUrl(server.info->proto), server.info->host, server.info->port, m_uri).Build();
    // The url is already filled in at this point, so callers must test the returned failure before
    // using it. AllowPlainHttp makes no exception here, unlike in JwtPost.
    if (!StartsWithNoCase(url, "https")) {
        ZLOG_ERROR << "url is NOT https:" << url;
        return MakeHttpResp(kHttpFeedbackNeedsHttps);
    }
    return nullptr;
}

std::shared_ptr<HttpRespImpl> RedirectHttp::_Perform(int32_t method, const std::string& url, const std::string& body,
                                                     const std::function<void(const char*, std::size_t)>& sink)
{
    HttpRequest request(url, method, 0, kStallSec);
    if (!m_caBundlePath.empty()) {
        request.SetCaPath(m_caBundlePath);
    }
    if (sink) {
        request.SetWriteCallback(sink);
    }
    return request.Perform(body);
}

std::shared_ptr<HttpRespImpl> RedirectHttp::_Envelope(const std::string& body, std::string& envelope) const
{
    // An empty envelope is treated as an empty body, and the callers then send nothing.
    envelope = BuildRequestEnvelope(body, m_httpToken, m_requestId, m_clientVersion);
    if (envelope.empty()) {
        ZLOG_ERROR << "post empty body to server is not allowed for uri:" << m_uri;
        return MakeHttpResp(kHttpEmptyJsonBody);
    }
    return nullptr;
}

} // namespace zr
