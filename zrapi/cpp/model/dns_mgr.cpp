/*
 * Shares one discovery cache object per gid under a mutex and deletes cache files from disk. The
 * two clean-ups are independent: emptying the map touches no file, and deleting files leaves the
 * caches in memory as they are.
 */
#include "model/dns_mgr.h"

#include "core/file_mgr.h"
#include "core/log_message.h"
#include "core/platform_holder.h"
#include "model/buin_dns_cache.h"
#include "model/dns_redirect_cache.h"
#include "zr_gen/platform_api.h"

namespace zr {

DnsMgr::DnsMgr() : m_redirectCache(std::make_shared<DnsRedirectCache>()) {}

DnsMgr::~DnsMgr() = default;

std::shared_ptr<BuinDnsCache> DnsMgr::GetBuinDnsCache(uint32_t buin, int64_t gid, const std::string& account)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Indexing adds a null entry for a new gid, which the next lines fill under the same lock.
    auto& cache = m_caches[gid];
    if (!cache) {
        cache = std::make_shared<BuinDnsCache>(buin, gid, account);
    }
    return cache;
}

void DnsMgr::ClearCache()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_caches.clear();
}

void DnsMgr::ClearDnsCacheStoreFile()
{
    const auto platform = PlatformHolder::GetInstance()->GetPlatform();
    if (!platform) {
        return;
    }
    const std::string folder = platform->GetStorageDir() + "/velmoqt";
    for (const auto& path : FileMgr::ListFiles(folder, "*.dns.store")) {
        // A path containing this name is kept.
        if (path.find("cloud.dns.store") != std::string::npos) {
            continue;
        }
        if (!FileMgr::RemoveFile(path)) {
            ZLOG_ERROR << "delete file error:" << path;
        }
    }
}

} // namespace zr
