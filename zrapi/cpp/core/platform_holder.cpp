/*
 * Makes the one PlatformHolder through GetOrCreateOnce and swaps or copies its platform pointer
 * atomically, so a thread that fetched the platform keeps its own reference while another thread
 * replaces it.
 */
#include "core/platform_holder.h"

#include "zr_gen/platform_api.h"
#include "core/create_once.h"

#include <atomic>
#include <mutex>

namespace zr {

namespace {
std::atomic<PlatformHolder*> g_platformHolder{nullptr};
std::mutex g_platformHolderMutex;
} // namespace

PlatformHolder* PlatformHolder::GetInstance()
{
    return GetOrCreateOnce(g_platformHolder, g_platformHolderMutex, [] { return new PlatformHolder(); });
}

void PlatformHolder::SetPlatform(std::shared_ptr<zr_gen::PlatformApi> platform)
{
    std::atomic_store(&m_platform, std::move(platform));
}

std::shared_ptr<zr_gen::PlatformApi> PlatformHolder::GetPlatform() const
{
    return std::atomic_load(&m_platform);
}

} // namespace zr
