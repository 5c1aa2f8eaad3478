#pragma once

#include <memory>
#include <string>

namespace zr_gen {

class HttpResp;

// A client of a redirect service named by discovery, or of a complete URL. Every operation blocks
// its caller; one caller at a time.
class RedirectHttp {
public:
    virtual ~RedirectHttp() = default;
    virtual void AddParam(const std::string& name, const std::string& value) = 0;
    virtual void AddFile(const std::string& partName, const std::string& filePath) = 0;
    virtual std::shared_ptr<HttpResp> Post(const std::string& body) = 0;
    virtual std::shared_ptr<HttpResp> JwtPost(const std::string& body) = 0;
    virtual std::shared_ptr<HttpResp> PostWithReqId(const std::string& body, const std::string& requestId) = 0;
    virtual std::shared_ptr<HttpResp> PostFile() = 0;
    virtual std::shared_ptr<HttpResp> PostString(const std::string& body) = 0;
    virtual std::shared_ptr<HttpResp> Get() = 0;
    virtual std::shared_ptr<HttpResp> DownFile(const std::string& fileId, const std::string& filePath) = 0;
    virtual std::string GetRequestId() = 0;
};

} // namespace zr_gen
