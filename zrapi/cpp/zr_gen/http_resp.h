#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zr_gen {

// The outcome of one HTTP request: transfer result, HTTP status, headers, body, and the
// {"status": {"code", "message"}} object of the server's JSON replies, parsed on first demand.
// Filled by the thread that performs the transfer; read afterwards from any one thread at a time.
class HttpResp {
public:
    virtual ~HttpResp() = default;
    // 0 for success; libcurl's error number for a failed transfer; or an HTTP client's own code.
    virtual int32_t ResultCode() = 0;
    virtual std::string ResultMessage() = 0;
    virtual int32_t CurlCode() = 0;
    virtual std::string ErrorInfo() = 0;
    // 0 when no status arrived.
    virtual int32_t HttpCode() = 0;
    virtual std::vector<uint8_t> BodyBytes() = 0;
    virtual std::string Body() = 0;
    // 0 status found; 1 body is not JSON; 2 JSON syntax error; 3 no usable status.
    virtual int32_t ParseStatus() = 0;
    virtual bool IsJson() = 0;
    virtual bool IsOctetStream() = 0;
    virtual int32_t StatusParseResult() = 0;
    // -1 when no status was found.
    virtual int32_t StatusCode() = 0;
    virtual std::string StatusMessage() = 0;
    virtual bool IsHttpOk() = 0;
    virtual bool IsStatusOk() = 0;
    // Names compare without regard to ASCII case; empty when absent.
    virtual std::string Header(const std::string& name) = 0;
};

} // namespace zr_gen
