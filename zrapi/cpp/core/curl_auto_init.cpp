/*
 * Ties libcurl's global setup and teardown to an object's lifetime and keeps one such object
 * process-wide.
 */
#include "core/curl_auto_init.h"

#include "core/log_message.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace zr {

namespace {

std::mutex g_holderMutex;
std::unique_ptr<CUrlAutoInit> g_holder;

} // namespace

CUrlAutoInit::CUrlAutoInit() : m_result(curl_global_init(CURL_GLOBAL_ALL))
{
    if (m_result != 0) {
        ZLOG_ERROR << "curl_global_init ERROR:" << m_result;
    }
}

CUrlAutoInit::~CUrlAutoInit()
{
    curl_global_cleanup();
}

bool CUrlAutoInit::Create()
{
    auto instance = std::make_unique<CUrlAutoInit>();
    const bool ok = instance->Result() == 0;
    std::lock_guard<std::mutex> lock(g_holderMutex);
    // The new instance initialises before the old one cleans up, so libcurl's init count does not
    // fall to zero between them.
    g_holder = std::move(instance);
    return ok;
}

} // namespace zr
