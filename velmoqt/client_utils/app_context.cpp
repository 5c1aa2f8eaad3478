#include "app_context.h"

#include <mutex>

namespace ClientUtils {

namespace {

std::mutex g_mutex;
std::shared_ptr<IAppContext> g_context;

} // namespace

void SetAppContext(std::shared_ptr<IAppContext> context)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_context = std::move(context);
}

std::shared_ptr<IAppContext> GetAppContext()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_context;
}

} // namespace ClientUtils
