/*
 * Builds a core reply by hand, with its result code, HTTP code, header and body already filled in,
 * so that tests can run the reply handling without any transfer.
 */
#pragma once

#include "core/http_resp.h"

#include <memory>
#include <string>

namespace velmo::net_test {

// A core reply as a finished transfer leaves it.
inline std::shared_ptr<zr::HttpRespImpl> MakeReply(int resultCode, int httpCode, const std::string& contentType,
                                                   const std::string& body)
{
    auto reply = std::make_shared<zr::HttpRespImpl>();
    reply->SetResultCode(resultCode);
    reply->SetResultMessage(resultCode == 0 ? "succ" : "transfer failed");
    reply->SetHttpCode(httpCode);
    // An empty type leaves the reply with no Content-Type header at all.
    if (!contentType.empty()) {
        const std::string line = "Content-Type: " + contentType + "\r\n";
        reply->OnHeaderLine(line.data(), line.size());
    }
    reply->AppendBody(body.data(), body.size());
    return reply;
}

} // namespace velmo::net_test
