#pragma once

#include "zr_gen/http_resp.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zr {

// Result codes of the core library's HTTP clients (their texts: HttpRespImpl::SetResultCode).
enum HttpResultCode : int32_t {
    kHttpSucc = 0,
    kHttpPerformError = 1,
    kHttpEmptyJsonBody = 2,
    kHttpInvalidUrl = 3,
    kHttpTokenRefreshFailed = 4,
    kHttpNoFullUrl = 5,
    kHttpEmptyFilePath = 6,
    kHttpFileMissing = 7,
    kHttpUploadDirFailed = 8,
    kHttpZipFailed = 9,
    kHttpDownloadDirFailed = 10,
    kHttpTempWriteFailed = 11,
    kHttpUnzipFailed = 12,
    kHttpFeedbackNeedsHttps = 13,
    kHttpNotInUse = 14,
};

// Splits "Name: value\r\n" into {name, value}; no items for a line without ":" (the status line).
[[nodiscard]] std::vector<std::string> SplitHeaderLine(const std::string& line);

// The response record: filled by zr::HttpRequest on the thread that performs the transfer, or
// made by an HTTP client to report its own failure; read afterwards. Parsing the status is
// guarded, so any one reader at a time may ask first.
class HttpRespImpl final : public zr_gen::HttpResp {
public:
    int32_t ResultCode() override { return m_resultCode; }
    std::string ResultMessage() override { return m_resultText; }
    int32_t CurlCode() override { return m_curlCode; }
    std::string ErrorInfo() override { return m_errorText; }
    int32_t HttpCode() override { return m_httpCode; }
    std::vector<uint8_t> BodyBytes() override;
    std::string Body() override { return m_body; }
    int32_t ParseStatus() override;
    bool IsJson() override;
    bool IsOctetStream() override;
    int32_t StatusParseResult() override { return ParseStatus(); }
    int32_t StatusCode() override;
    std::string StatusMessage() override;
    bool IsHttpOk() override { return m_httpCode == 200; }
    bool IsStatusOk() override { return StatusCode() == 0; }
    std::string Header(const std::string& name) override;

    // The table text for 0 to 14, an empty text for any other code.
    void SetResultCode(int32_t code);
    void SetResultMessage(const std::string& text) { m_resultText = text; }
    // A transfer's result: libcurl's code and its error buffer; the result text is libcurl's
    // description of the code ("succ" for 0), not the table's, whose texts name other failures.
    void SetCurlResult(int32_t code, const std::string& errorText);
    void SetHttpCode(int32_t code) { m_httpCode = code; }
    void AppendBody(const char* data, std::size_t length) { m_body.append(data, length); }
    [[nodiscard]] std::size_t BodySize() const { return m_body.size(); }
    void OnHeaderLine(const char* data, std::size_t length);
    [[nodiscard]] const std::string& RawHeaders() const { return m_rawHeaders; }

private:
    int32_t m_resultCode = 0;
    std::string m_resultText;
    int32_t m_curlCode = 0;
    std::string m_errorText;
    int32_t m_httpCode = 0;
    std::string m_rawHeaders;
    std::map<std::string, std::string> m_headers;
    std::string m_body;

    std::mutex m_parseMutex;
    bool m_parsed = false;
    int32_t m_parseResult = 0;
    int32_t m_statusCode = -1;
    std::string m_statusMessage;
};

} // namespace zr
