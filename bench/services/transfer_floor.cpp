#include "transfer_floor.h"

#include "signed_in_enterprise.h"

#include <curl/curl.h>

#include <cstdio>

namespace transfer_floor {

namespace {

size_t WriteToFile(char* data, size_t size, size_t count, void* file)
{
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

CURL* Easy(const velmo::net_test::SignedInEnterprise& server, const std::string& path)
{
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, server.Url(path).c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, (server.StorageDir() + "/ca-bundle.crt").toUtf8().constData());
    return curl;
}

} // namespace

bool Download(const velmo::net_test::SignedInEnterprise& server, const std::string& path, const std::string& fileId,
              const std::string& target)
{
    const std::string body = R"({"fileId":")" + fileId + R"(","header":{"token":"test-http-token"}})";
    std::FILE* out = std::fopen(target.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    CURL* curl = Easy(server, path);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);
    const bool ok = curl_easy_perform(curl) == CURLE_OK;
    curl_easy_cleanup(curl);
    std::fclose(out);
    return ok;
}

bool Upload(const velmo::net_test::SignedInEnterprise& server, const std::string& path, const std::string& source,
            const std::string& fileId)
{
    CURL* curl = Easy(server, path);
    curl_mime* form = curl_mime_init(curl);
    curl_mimepart* part = curl_mime_addpart(form);
    curl_mime_name(part, "token");
    curl_mime_data(part, "test-http-token", CURL_ZERO_TERMINATED);
    part = curl_mime_addpart(form);
    curl_mime_name(part, "fileId");
    curl_mime_data(part, fileId.c_str(), CURL_ZERO_TERMINATED);
    part = curl_mime_addpart(form);
    curl_mime_name(part, "file");
    curl_mime_filedata(part, source.c_str());
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
    std::FILE* sink = std::fopen("/dev/null", "wb");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, sink);
    const bool ok = curl_easy_perform(curl) == CURLE_OK;
    std::fclose(sink);
    curl_mime_free(form);
    curl_easy_cleanup(curl);
    return ok;
}

} // namespace transfer_floor
