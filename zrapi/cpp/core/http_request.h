#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace zr {

class CUrlHandle;
class HttpRespImpl;

// Counts the requests of this thread whose server certificate was refused from its construction
// on: a caller that makes several requests for one answer (discovery) tells the user why they all
// failed. Lives on one thread.
class CertificateRefusalWatch final {
public:
    CertificateRefusalWatch();
    [[nodiscard]] bool Seen() const;

private:
    uint64_t m_start;
};

// Whether libcurl's code says the server's certificate was refused.
[[nodiscard]] bool IsCertificateRefusal(CURLcode result);

// One synchronous HTTP(S) transfer on a pooled libcurl handle. Build it, then call Perform or
// PostFile once on one thread, which it blocks for the whole transfer; Cancel may come from any
// thread. https always verifies the peer and its host name against the CA file (a setting:
// SetCaPath, else libcurl's default bundle), and a failed https transfer is never sent again over
// plain http.
class HttpRequest final {
public:
    enum Kind : int32_t {
        kGet = 0,
        kPost = 1,
        kMultipart = 2,
    };
    using ProgressFunction =
        std::function<void(double downloadTotal, double downloadNow, double uploadTotal, double uploadNow)>;
    using WriteFunction = std::function<void(const char* data, std::size_t length)>;

    static constexpr int32_t kDefaultLowSpeedTimeSec = 15;

    // connectTimeoutSec 0 keeps libcurl's own limit; a transfer slower than 1 byte per second for
    // lowSpeedTimeSec ends with a timeout. Any other kind behaves like kGet.
    HttpRequest(const std::string& url, int32_t kind, int32_t connectTimeoutSec, int32_t lowSpeedTimeSec);
    HttpRequest(const std::string& url, int32_t kind);
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Headers go out ordered by name; setting a name again replaces its value.
    void AddHeader(const std::string& name, const std::string& value);
    void SetCaPath(const std::string& path);
    // Not called once a JSON reply has started: its progress is of no interest to the caller.
    void SetProgressCallback(ProgressFunction progress);
    // Receives the body of a reply that is not JSON; without it every body goes to the response.
    void SetWriteCallback(WriteFunction sink);
    bool AddFormField(const std::string& name, const std::string& value);
    bool AddFilePart(const std::string& name, const std::string& filePath, const std::string& fileName,
                     const std::string& contentType);
    // Ends a running or later transfer at its next progress report (libcurl's code 42).
    void Cancel();

    // kPost sends the body, all of its bytes; the other kinds send none.
    std::shared_ptr<HttpRespImpl> Perform(const std::string& body);
    std::shared_ptr<HttpRespImpl> Perform();
    // An upload: the multipart form, with an hour for the transfer and for stalls.
    std::shared_ptr<HttpRespImpl> PostFile();

    [[nodiscard]] const std::string& Url() const { return m_url; }

private:
    std::shared_ptr<HttpRespImpl> _PerformCUrlRequest(const std::string& body, bool postFile);
    // One error line naming libcurl's code and text (a refused certificate is said so).
    void _LogFailure(CURLcode result) const;
    static std::size_t _WriteCallback(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t _HeaderCallback(char* data, std::size_t size, std::size_t count, void* self);
    static int _ProgressCallback(void* self, curl_off_t downloadTotal, curl_off_t downloadNow,
                                 curl_off_t uploadTotal, curl_off_t uploadNow);

    const std::string m_url;
    const int32_t m_kind;
    std::shared_ptr<CUrlHandle> m_handle;
    std::map<std::string, std::string> m_headers;
    std::shared_ptr<HttpRespImpl> m_response;
    std::string m_caPath;
    ProgressFunction m_progress;
    WriteFunction m_sink;
    std::atomic<bool> m_cancelled{false};
    // Whether the reply's headers so far name a JSON body; transfer thread only.
    bool m_replyIsJson = false;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
};

// A GET with the platform's CA bundle, performed at once.
std::shared_ptr<HttpRespImpl> HttpGet(const std::string& url, int32_t connectTimeoutSec, int32_t lowSpeedTimeSec);
// "https..." or "wss..." in any letter case.
[[nodiscard]] bool IsHttpsUrl(const std::string& url);
// libcurl's percent-encoding: every byte but A-Z a-z 0-9 - . _ ~ becomes %XX.
[[nodiscard]] std::string UrlEscape(CURL* handle, const std::string& text);

} // namespace zr
