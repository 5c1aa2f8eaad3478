/*
 * Owns a libcurl easy handle together with the header list and multipart form built for one
 * request. The Append and Add methods grow those two, creating the form at its first part, and the
 * request reads them through the accessors. ResetForReuse empties the object between requests,
 * while destruction also closes the connections.
 */
#include "core/curl_handle.h"

#include <mutex>

namespace zr {

namespace {

void EnsureCurlGlobalInit()
{
    static std::once_flag once;
    // libcurl counts its global initialisations, so running after one made elsewhere in the
    // process does no harm.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

} // namespace

CUrlHandle::CUrlHandle()
{
    EnsureCurlGlobalInit();
    m_easy = curl_easy_init();
}

CUrlHandle::~CUrlHandle()
{
    _FreeLists();
    if (m_easy) {
        curl_easy_reset(m_easy);
        curl_easy_cleanup(m_easy);
    }
}

bool CUrlHandle::AppendHeaderLine(const std::string& line)
{
    // A failed append returns null and leaves the old list intact, so the result is checked before
    // m_headerList is overwritten; otherwise the existing lines would leak.
    curl_slist* list = curl_slist_append(m_headerList, line.c_str());
    if (!list) {
        return false;
    }
    m_headerList = list;
    return true;
}

curl_mimepart* CUrlHandle::_AddPart(const std::string& name)
{
    if (!m_form) {
        m_form = curl_mime_init(m_easy);
        if (!m_form) {
            return nullptr;
        }
    }
    curl_mimepart* part = curl_mime_addpart(m_form);
    if (part && curl_mime_name(part, name.c_str()) != CURLE_OK) {
        return nullptr;
    }
    return part;
}

bool CUrlHandle::AddFormField(const std::string& name, const std::string& value)
{
    curl_mimepart* part = _AddPart(name);
    return part && curl_mime_data(part, value.data(), value.size()) == CURLE_OK;
}

bool CUrlHandle::AddFilePart(const std::string& name, const std::string& filePath, const std::string& fileName,
                             const std::string& contentType)
{
    curl_mimepart* part = _AddPart(name);
    if (!part || curl_mime_filedata(part, filePath.c_str()) != CURLE_OK) {
        return false;
    }
    // filedata names the part after the file on disk; the caller's name is the one announced.
    if (curl_mime_filename(part, fileName.c_str()) != CURLE_OK) {
        return false;
    }
    return contentType.empty() || curl_mime_type(part, contentType.c_str()) == CURLE_OK;
}

void CUrlHandle::ResetForReuse()
{
    // Nulling both pointers here lets the next request start a new list and form, and keeps the
    // destructor from freeing them twice.
    _FreeLists();
    if (m_easy) {
        curl_easy_reset(m_easy);
    }
}

void CUrlHandle::_FreeLists()
{
    curl_slist_free_all(m_headerList);
    m_headerList = nullptr;
    curl_mime_free(m_form);
    m_form = nullptr;
}

} // namespace zr
