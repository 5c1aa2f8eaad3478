#pragma once

#include <memory>
#include <string>

namespace zr_gen {

class CipherHttpCallback;
class HttpResp;

// A client of the enterprise server's REST interface for one uri. Every operation but Cancel
// blocks its caller until the transfer has ended; Cancel may come from any thread.
class CipherHttp {
public:
    virtual ~CipherHttp() = default;
    virtual std::shared_ptr<HttpResp> Post(const std::string& body) = 0;
    virtual std::shared_ptr<HttpResp> JwtPost(const std::string& body) = 0;
    virtual std::shared_ptr<HttpResp> PostFile(const std::string& filePath, const std::string& mimeType,
                                               const std::string& fileName, bool sendFileSize,
                                               const std::string& bucketId, const std::string& fileDir,
                                               const std::string& folderId) = 0;
    virtual std::shared_ptr<HttpResp> PostFileWithPreview(const std::string& filePath, const std::string& previewPath,
                                                          const std::string& mimeType) = 0;
    virtual std::shared_ptr<HttpResp> DownFile(const std::string& fileId, const std::string& filePath, bool unzip) = 0;
    virtual void ResetRequest(const std::string& requestId, const std::string& progressTag,
                              const std::shared_ptr<CipherHttpCallback>& callback) = 0;
    virtual std::shared_ptr<HttpResp> PostWithReqId(const std::string& body, const std::string& requestId) = 0;
    virtual std::string GetFullUrl() = 0;
    virtual void Cancel() = 0;
    virtual std::string GetRequestId() = 0;
};

} // namespace zr_gen
