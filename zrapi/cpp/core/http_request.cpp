/*
 * Runs one HTTP transfer with libcurl and collects the reply. The constructor takes a handle from
 * the pool and sets the basic options, the setters store what the caller adds, and
 * _PerformCUrlRequest applies the rest and blocks in curl_easy_perform. While it blocks, libcurl
 * calls the three static callbacks with the request as user data: header lines decide whether the
 * reply is JSON, and that decides where the body goes. Failures end in the response and in one log
 * line, and refused certificates are also counted per thread for CertificateRefusalWatch.
 */
#include "core/http_request.h"

#include "core/curl_handle.h"
#include "core/curl_handle_pool.h"
#include "core/http_resp.h"
#include "core/log_message.h"
#include "core/outside_json.h"
#include "core/platform_holder.h"
#include "core/string_util.h"
#include "zr_gen/platform_api.h"

namespace zr {

namespace {

constexpr char kUserAgent[] = "velmoqt/libcurl API 1.0";
// Longer than a connection may take: this limits the whole upload, and the same value serves as
// the permitted stall time.
constexpr long kUploadLimitSec = 3600;
constexpr long kUploadConnectTimeoutSec = 60;
// libcurl aborts the transfer when the progress function returns non-zero.
constexpr int kAbortTransfer = 42;

} // namespace

HttpRequest::HttpRequest(const std::string& url, int32_t kind, int32_t connectTimeoutSec, int32_t lowSpeedTimeSec)
    : m_url(url), m_kind(kind), m_handle(CUrlHandlePool::Instance()->GetHandle())
{
    // The handle belongs to this request until the destructor gives it back, so options set here
    // stay in force until _PerformCUrlRequest overrides them.
    CURL* easy = m_handle->Easy();
    curl_easy_setopt(easy, CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectTimeoutSec));
    // 0 means no limit on the total time; a long download is ended only by the low-speed rule
    // below, not for its length.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, 0L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(lowSpeedTimeSec));
    // Keeps libcurl from using signals for timeouts, which is not sound in a program with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
}

HttpRequest::HttpRequest(const std::string& url, int32_t kind) : HttpRequest(url, kind, 0, kDefaultLowSpeedTimeSec) {}

HttpRequest::~HttpRequest()
{
    // The handle's callback data and error buffer point into this object, so it is given up only
    // here, when no transfer of this request can be running.
    CUrlHandlePool::Instance()->ReturnHandle(std::move(m_handle));
}

void HttpRequest::AddHeader(const std::string& name, const std::string& value)
{
    m_headers[name] = value;
}

void HttpRequest::SetCaPath(const std::string& path)
{
    m_caPath = path;
}

void HttpRequest::SetProgressCallback(ProgressFunction progress)
{
    m_progress = std::move(progress);
}

void HttpRequest::SetWriteCallback(WriteFunction sink)
{
    m_sink = std::move(sink);
}

bool HttpRequest::AddFormField(const std::string& name, const std::string& value)
{
    // The field is kept by the handle. It is sent only if the request's kind is kMultipart.
    return m_handle->AddFormField(name, value);
}

bool HttpRequest::AddFilePart(const std::string& name, const std::string& filePath, const std::string& fileName,
                              const std::string& contentType)
{
    return m_handle->AddFilePart(name, filePath, fileName, contentType);
}

void HttpRequest::Cancel()
{
    // Only raises the flag and returns; the performing thread reads it in _ProgressCallback, so
    // the transfer may still run for a moment. Nothing lowers the flag again.
    m_cancelled.store(true);
}

std::shared_ptr<HttpRespImpl> HttpRequest::Perform(const std::string& body)
{
    return _PerformCUrlRequest(body, false);
}

std::shared_ptr<HttpRespImpl> HttpRequest::Perform()
{
    return _PerformCUrlRequest({}, false);
}

std::shared_ptr<HttpRespImpl> HttpRequest::PostFile()
{
    return _PerformCUrlRequest({}, true);
}

// Does the work for Perform and PostFile and never returns null: a failed transfer also gives a
// response, with libcurl's code in it and an HTTP code of 0 if no reply came.
std::shared_ptr<HttpRespImpl> HttpRequest::_PerformCUrlRequest(const std::string& body, bool postFile)
{
    CURL* easy = m_handle->Easy();
    if (!m_headers.empty()) {
        for (const auto& [name, value] : m_headers) {
            m_handle->AppendHeaderLine(name + ": " + value);
        }
        // libcurl does not copy this list, so it has to stay alive in the handle until the
        // transfer ends.
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, m_handle->HeaderList());
    }
    // These replace the constructor's values, as the last setting of an option wins. The form
    // itself is attached further down by kind, so PostFile needs a kMultipart request.
    if (postFile) {
        curl_easy_setopt(easy, CURLOPT_TIMEOUT, kUploadLimitSec);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kUploadConnectTimeoutSec);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kUploadLimitSec);
    }
    curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpRequest::_WriteCallback);
    // The callbacks are static because libcurl takes plain functions; each gets this pointer back
    // as its last or first argument.
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpRequest::_HeaderCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &HttpRequest::_ProgressCallback);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    // libcurl need not write a text for each failure, so the first byte is cleared to let
    // _LogFailure see that there is none.
    m_errorBuffer[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorBuffer);

    if (m_kind == kPost && !postFile) {
        // The size goes first so that the body is copied as bytes, NULs included.
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.data());
    }
    if (StartsWithNoCase(m_url, "https://")) {
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        // 2 requires the certificate to name the host of the URL; verifying the peer alone would
        // accept a valid certificate issued for another host.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!m_caPath.empty()) {
            curl_easy_setopt(easy, CURLOPT_CAINFO, m_caPath.c_str());
        }
    }
    // A kMultipart request to which no part was added has no form and goes out without a body.
    if (m_kind == kMultipart && m_handle->Form()) {
        curl_easy_setopt(easy, CURLOPT_MIMEPOST, m_handle->Form());
    }

    // Must exist before the transfer starts, since the callbacks store headers and body in it.
    m_response = std::make_shared<HttpRespImpl>();
    m_replyIsJson = false;
    const CURLcode result = curl_easy_perform(easy);
    m_response->SetCurlResult(result, m_errorBuffer);
    _LogFailure(result);

    long httpCode = 0;
    if (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &httpCode) == CURLE_OK) {
        // 0 means that no HTTP reply was received. The proxy's answer to CONNECT is then logged as
        // a hint, but it is not stored as the response's HTTP code.
        if (httpCode != 0) {
            m_response->SetHttpCode(static_cast<int32_t>(httpCode));
        } else {
            long connectCode = 0;
            const CURLcode connectResult = curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connectCode);
            ZLOG_ERROR << "The CONNECT response res: " << connectResult << "  code: " << connectCode;
        }
    }
    return m_response;
}

namespace {

// One counter per thread, so a watch is not disturbed by requests that other threads perform. It
// only grows; watches compare it with their starting value.
thread_local uint64_t t_certificateRefusals = 0;

} // namespace

CertificateRefusalWatch::CertificateRefusalWatch() : m_start(t_certificateRefusals) {}

bool CertificateRefusalWatch::Seen() const
{
    // For example, a watch built at count 2 reports true once a refusal on the same thread has
    // made it 3.
    return t_certificateRefusals != m_start;
}

bool IsCertificateRefusal(CURLcode result)
{
    // CURLE_SSL_CACERT_BADFILE is about the local CA file, which could not be read; it counts as a
    // refusal because the server could not be verified.
    return result == CURLE_PEER_FAILED_VERIFICATION || result == CURLE_SSL_CACERT_BADFILE ||
           result == CURLE_SSL_ISSUER_ERROR || result == CURLE_SSL_PINNEDPUBKEYNOTMATCH;
}

void HttpRequest::_LogFailure(CURLcode result) const
{
    // A transfer ended by Cancel is the caller's wish, not an error. The flag is checked too,
    // because the code alone does not tell who aborted.
    if (result == CURLE_OK || (result == CURLE_ABORTED_BY_CALLBACK && m_cancelled.load())) {
        return;
    }
    // The host only: a query may carry a token.
    const auto hostStart = m_url.find("://");
    const auto start = hostStart == std::string::npos ? 0 : hostStart + 3;
    const std::string host = m_url.substr(start, m_url.find_first_of("/?#", start) - start);
    const bool refused = IsCertificateRefusal(result);
    if (refused) {
        ++t_certificateRefusals;
    }
    ZLOG_ERROR << (refused ? "server certificate refused" : "http request failed") << ", host:" << host
               << ", curl code:" << static_cast<int>(result) << " (" << curl_easy_strerror(result) << ")"
               << (m_errorBuffer[0] != '\0' ? std::string(", ") + m_errorBuffer : std::string());
}

std::size_t HttpRequest::_WriteCallback(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* request = static_cast<HttpRequest*>(self);
    const std::size_t length = size * count;
    // A JSON reply bypasses the sink and goes to the response, so that ParseStatus can read it
    // even when the caller expected a file.
    if (request->m_sink && !request->m_replyIsJson) {
        request->m_sink(data, length);
    } else if (request->m_response) {
        // Checked before appending, so the stored body never exceeds the limit; a body of exactly
        // that size is accepted. Data given to the sink is not counted.
        if (request->m_response->BodySize() + length > kMaxReplyBodyBytes) {
            // Returning less than given makes libcurl fail the transfer with a write error.
            ZLOG_ERROR << "reply body over " << kMaxReplyBodyBytes << " bytes refused";
            return 0;
        }
        request->m_response->AppendBody(data, length);
    }
    return length;
}

std::size_t HttpRequest::_HeaderCallback(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* request = static_cast<HttpRequest*>(self);
    const std::size_t length = size * count;
    if (request->m_response) {
        request->m_response->OnHeaderLine(data, length);
        // Decided here, as each header line arrives, rather than by a header search per body chunk.
        request->m_replyIsJson = request->m_response->IsJson();
    }
    // libcurl takes any other number as a failure and ends the transfer, so lines that could not
    // be split are accepted as well.
    return length;
}

int HttpRequest::_ProgressCallback(void* self, curl_off_t downloadTotal, curl_off_t downloadNow,
                                   curl_off_t uploadTotal, curl_off_t uploadNow)
{
    auto* request = static_cast<HttpRequest*>(self);
    // Comes before the JSON check so that a JSON reply can be cancelled too.
    if (request->m_cancelled.load()) {
        return kAbortTransfer;
    }
    if (request->m_replyIsJson) {
        return 0;
    }
    if (request->m_progress) {
        // libcurl passes 0 for a total it does not know, so the receiver must not divide by it
        // unchecked.
        request->m_progress(static_cast<double>(downloadTotal), static_cast<double>(downloadNow),
                            static_cast<double>(uploadTotal), static_cast<double>(uploadNow));
    }
    return 0;
}

std::shared_ptr<HttpRespImpl> HttpGet(const std::string& url, int32_t connectTimeoutSec, int32_t lowSpeedTimeSec)
{
    HttpRequest request(url, HttpRequest::kGet, connectTimeoutSec, lowSpeedTimeSec);
    // Without a platform the CA path stays empty and libcurl's default bundle is used.
    if (const auto platform = PlatformHolder::GetInstance()->GetPlatform()) {
        request.SetCaPath(platform->GetCaBundlePath());
    }
    return request.Perform();
}

bool IsHttpsUrl(const std::string& url)
{
    return StartsWithNoCase(url, "https") || StartsWithNoCase(url, "wss");
}

std::string UrlEscape(CURL* handle, const std::string& text)
{
    // The explicit size lets NUL bytes inside the text be escaped too; "a b" becomes "a%20b". For
    // an empty text libcurl measures the string itself and also finds 0.
    char* escaped = curl_easy_escape(handle, text.data(), static_cast<int>(text.size()));
    if (!escaped) {
        return {};
    }
    std::string result(escaped);
    // The text was allocated by libcurl and has to be released by it, after the copy is made.
    curl_free(escaped);
    return result;
}

} // namespace zr
