#pragma once

#include <curl/curl.h>

#include <string>

namespace zr {

// One libcurl easy handle with the header list and multipart form of the request that uses it.
// Always held by std::shared_ptr; used by one request at a time (the pool hands it out).
class CUrlHandle final {
public:
    // Runs libcurl's global initialisation first when nothing in the process has yet.
    CUrlHandle();
    // Frees the lists, then closes the handle with its connections.
    ~CUrlHandle();
    CUrlHandle(const CUrlHandle&) = delete;
    CUrlHandle& operator=(const CUrlHandle&) = delete;

    // Null when libcurl could not make a handle; every libcurl call then fails.
    [[nodiscard]] CURL* Easy() const { return m_easy; }
    [[nodiscard]] curl_slist* HeaderList() const { return m_headerList; }
    // Null until a part was added.
    [[nodiscard]] curl_mime* Form() const { return m_form; }

    bool AppendHeaderLine(const std::string& line);
    bool AddFormField(const std::string& name, const std::string& value);
    // libcurl reads the file while the request runs.
    bool AddFilePart(const std::string& name, const std::string& filePath, const std::string& fileName,
                     const std::string& contentType);

    // Frees the header list and form and resets every option; open connections stay.
    void ResetForReuse();

private:
    curl_mimepart* _AddPart(const std::string& name);
    void _FreeLists();

    CURL* m_easy = nullptr;
    curl_slist* m_headerList = nullptr;
    curl_mime* m_form = nullptr;
};

} // namespace zr
