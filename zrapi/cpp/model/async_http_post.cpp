/*
 * Posts a body from a task and delivers the response on the main loop. The address comes from a
 * resolver over the given cache, and the resolver is told how the post went.
 */
#include "model/cipher_http.h"

#include "core/http_request.h"
#include "core/http_resp.h"
#include "core/log_message.h"
#include "core/task.h"
#include "model/request_ids.h"
#include "model/url_resolver.h"

namespace zr {

namespace {

constexpr int32_t kPostStallSec = 15;

std::shared_ptr<HttpRespImpl> PostNow(UrlResolver& resolver, const std::string& caPath, const std::string& uri,
                                      const std::string& body)
{
    UrlResolution target;
    // An address that cannot be resolved ends here with the failure as the response: the callback
    // still runs, and the resolver gets no result for a post that was never made.
    if (auto failure = ResolveRequestUrl(&resolver, uri, target)) {
        return failure;
    }
    HttpRequest request(target.url, HttpRequest::kPost, 0, kPostStallSec);
    if (!caPath.empty()) {
        request.SetCaPath(caPath);
    }
    auto response = request.Perform(body);
    resolver.OnHttpResult(response, target.kind);
    return response;
}

} // namespace

void AsyncHttpPost(std::shared_ptr<DnsCache> cache, const std::string& uri, const std::string& body,
                   std::function<void(std::shared_ptr<HttpRespImpl>)> callback)
{
    if (!callback) {
        ZLOG_ERROR << "async http post without a callback, uri:" << uri;
        return;
    }
    auto resolver = std::make_shared<UrlResolver>(std::move(cache));
    // uri and body are captured as copies, since the caller's strings may be gone when the task
    // runs.
    PostTask([resolver, caPath = PlatformCaBundlePath(), uri, body, callback = std::move(callback)] {
        auto response = PostNow(*resolver, caPath, uri, body);
        RunOnMainLoop([callback, response] { callback(response); });
    });
}

} // namespace zr
