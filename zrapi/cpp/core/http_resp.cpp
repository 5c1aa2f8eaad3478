/*
 * Stores what a transfer delivers and answers questions about it. Header lines arrive first, each
 * kept raw and, where it has a name, in a map; body pieces are appended after them. The "status"
 * object inside a JSON body is read on the first question about it, and that result is kept.
 * Status questions therefore belong after the transfer: an earlier one would fix an answer made
 * from an incomplete reply.
 */
#include "core/http_resp.h"

#include "core/outside_json.h"
#include "core/string_util.h"

#include <curl/curl.h>
#include <rapidjson/document.h>

#include <array>

namespace zr {

namespace {

// Indexed by HttpResultCode, so the order must follow that enum. An entry left out would leave a
// null pointer at the end, which cannot be assigned to a string.
constexpr std::array<const char*, 15> kResultTexts = {
    "succ",
    "curl_easy_perform has error",
    "post empty JSON body to server is not allowed",
    "url is invalid which is not started with http",
    "failed to refresh http token",
    "failed to get full url by uri",
    "file path is empty",
    "file does not exist",
    "failed to create temporary directory which is used to store upload files",
    "failed to zip file",
    "failed to create temporary directory which is used to store download files",
    "failed to write temporary file",
    "failed to unzip file",
    "feedback data must be sent by https",
    "not in use",
};

constexpr int32_t kParseFound = 0;
constexpr int32_t kParseNotJson = 1;
constexpr int32_t kParseSyntaxError = 2;
constexpr int32_t kParseNoStatus = 3;

} // namespace

std::vector<std::string> SplitHeaderLine(const std::string& line)
{
    // Skips leading colons, so an HTTP/2 style ":status: 200" gives the name "status".
    const auto nameStart = line.find_first_not_of(':');
    if (nameStart == std::string::npos) {
        return {};
    }
    const auto colon = line.find(':', nameStart);
    if (colon == std::string::npos) {
        return {};
    }
    std::string name = line.substr(nameStart, colon - nameStart);
    // In "Content-Type: text/html\r\n" the colon is at 12, the value starts at 14 and its last
    // character is at 22, so nine characters are taken.
    auto valueStart = line.find_first_not_of(' ', colon + 1);
    if (valueStart == std::string::npos) {
        valueStart = line.size();
    }
    // Drops the line end, CR LF or a bare LF alike.
    auto valueEnd = line.find_last_not_of("\r\n");
    // An empty value ends before it starts: in "X-A:\r\n" the start is 4 and the last other
    // character is the colon at 3. The end is then moved to the start, which keeps the length from
    // wrapping round.
    valueEnd = valueEnd == std::string::npos || valueEnd < valueStart ? valueStart : valueEnd + 1;
    return {std::move(name), line.substr(valueStart, valueEnd - valueStart)};
}

std::vector<uint8_t> HttpRespImpl::BodyBytes()
{
    return std::vector<uint8_t>(m_body.begin(), m_body.end());
}

bool HttpRespImpl::IsJson()
{
    // Only the beginning is compared, so "application/json; charset=utf-8" counts as JSON.
    return StartsWithNoCase(Header("Content-Type"), "application/json");
}

bool HttpRespImpl::IsOctetStream()
{
    return EqualsNoCase(Header("Content-Type"), "application/octet-stream");
}

std::string HttpRespImpl::Header(const std::string& name)
{
    // The map's keys keep the server's spelling, so a lookup in any letter case has to walk
    // through them. A missing header and one with an empty value look the same to the caller.
    for (const auto& [headerName, value] : m_headers) {
        if (EqualsNoCase(headerName, name)) {
            return value;
        }
    }
    return {};
}

int32_t HttpRespImpl::ParseStatus()
{
    std::lock_guard<std::mutex> lock(m_parseMutex);
    if (m_parsed) {
        return m_parseResult;
    }
    // Set before the work, so that each early return below is remembered as well.
    m_parsed = true;
    m_parseResult = kParseNotJson;
    if (!IsJson()) {
        return m_parseResult;
    }
    rapidjson::Document doc;
    ParseOutsideJson(doc, m_body);
    if (doc.HasParseError()) {
        m_parseResult = kParseSyntaxError;
        return m_parseResult;
    }
    m_parseResult = kParseNoStatus;
    // Checked first because FindMember may only be called on an object; a valid reply such as [1]
    // ends here.
    if (!doc.IsObject()) {
        return m_parseResult;
    }
    const auto status = doc.FindMember("status");
    if (status == doc.MemberEnd() || !status->value.IsObject()) {
        return m_parseResult;
    }
    const auto code = status->value.FindMember("code");
    // The code must be a JSON integer that fits 32 bits; "0" in quotes or 3000000000 counts as no
    // status.
    if (code == status->value.MemberEnd() || !code->value.IsInt()) {
        return m_parseResult;
    }
    m_statusCode = code->value.GetInt();
    m_parseResult = kParseFound;
    // The message is optional: without it the status is still found and the text stays empty.
    const auto message = status->value.FindMember("message");
    if (message != status->value.MemberEnd() && message->value.IsString()) {
        m_statusMessage.assign(message->value.GetString(), message->value.GetStringLength());
    }
    return m_parseResult;
}

int32_t HttpRespImpl::StatusCode()
{
    ParseStatus();
    // Stays -1 when no status was found, so IsStatusOk does not take such a reply for success.
    return m_statusCode;
}

std::string HttpRespImpl::StatusMessage()
{
    ParseStatus();
    return m_statusMessage;
}

void HttpRespImpl::SetResultCode(int32_t code)
{
    m_resultCode = code;
    const bool known = code >= 0 && static_cast<std::size_t>(code) < kResultTexts.size();
    m_resultText = known ? kResultTexts[static_cast<std::size_t>(code)] : "";
}

void HttpRespImpl::SetCurlResult(int32_t code, const std::string& errorText)
{
    m_curlCode = code;
    m_errorText = errorText;
    m_resultCode = code;
    // The two sets of codes overlap: 7 is a failed connection in libcurl but a missing file in the
    // table.
    m_resultText = code == 0 ? kResultTexts[0] : curl_easy_strerror(static_cast<CURLcode>(code));
}

void HttpRespImpl::OnHeaderLine(const char* data, std::size_t length)
{
    std::string line(data, length);
    auto parts = SplitHeaderLine(line);
    if (parts.size() == 2) {
        // A repeated header keeps its last value here, while the raw text keeps every line.
        m_headers[parts[0]] = std::move(parts[1]);
    }
    m_rawHeaders += line;
}

} // namespace zr
