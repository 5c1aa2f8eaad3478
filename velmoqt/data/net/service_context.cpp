/*
 * Keeps one process-wide context behind a mutex. Readers get their own shared pointer, so a
 * context replaced meanwhile lives until the last of them lets go.
 */
#include "service_context.h"

#include "zr_gen/api.h"

#include <mutex>

namespace {

std::mutex g_mutex;
std::shared_ptr<const IServiceContext> g_context;

} // namespace

void SetServiceContext(std::shared_ptr<const IServiceContext> context)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_context = std::move(context);
}

std::shared_ptr<const IServiceContext> GetServiceContext()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_context;
}

std::shared_ptr<zr_gen::Api> GetServiceApi()
{
    const auto context = GetServiceContext();
    return context ? context->Api() : nullptr;
}
