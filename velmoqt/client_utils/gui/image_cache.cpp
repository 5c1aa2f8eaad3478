/*
 * Keeps images in a map by key, with a list of the same keys in order of use and a running byte
 * total. Each map node holds its own list position, so a hit or a removal reaches the list without
 * a search. Map, list and total must change together under the mutex; the erasing helpers take no
 * lock and rely on their caller holding it.
 */
#include "client_utils/gui/image_cache.h"

#include <QDateTime>

namespace ClientUtils {

CImageCache::CImageCache(qint64 byteBudget, Clock clock) : m_byteBudget(byteBudget), m_clock(std::move(clock))
{
}

qint64 CImageCache::_now() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

bool CImageCache::Find(const QString& key, QImage* image)
{
    // The clock is read before locking, so a supplied clock function does not run under the mutex.
    const qint64 now = _now();
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        return false;
    }
    if (image) {
        *image = it->second.entry.image;
    }
    it->second.entry.lastUse = now;
    // Splicing moves the list node to the most recent end without invalidating the iterator stored
    // in the map entry.
    m_recency.splice(m_recency.end(), m_recency, it->second.recency);
    _trimImageCache(now);
    return true;
}

void CImageCache::Insert(const QString& key, const QImage& image)
{
    const qint64 bytes = image.sizeInBytes();
    const qint64 now = _now();
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto old = m_entries.find(key);
    if (old != m_entries.end()) {
        _erase(old);
    }
    // The old entry is already gone here, so replacing it with an oversized image leaves the key
    // absent.
    if (bytes > m_byteBudget) {
        return;
    }
    m_recency.push_back(key);
    Node node;
    node.entry.image = image;
    node.entry.lastUse = now;
    node.bytes = bytes;
    node.recency = std::prev(m_recency.end());
    m_entries.emplace(key, std::move(node));
    m_bytes += bytes;
    // The new key is last in the list and fits the budget alone, so eviction stops before it. With
    // a budget of 100, an older 60 and 30 plus a new 40 make 130; dropping the 60 leaves 70.
    _evictOverBudget();
}

int CImageCache::RemoveByFileNamePrefix(const QString& prefix)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int removed = 0;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const QString& key = it->first;
        // Without a "/" the index is -1, so the whole key is the name.
        const QString name = key.mid(key.lastIndexOf(QLatin1Char('/')) + 1);
        if (name.startsWith(prefix)) {
            const auto next = std::next(it);
            _erase(it);
            it = next;
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

bool CImageCache::Contains(const QString& key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.count(key) != 0;
}

bool CImageCache::Peek(const QString& key, ImageCacheEntry* entry) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        return false;
    }
    if (entry) {
        *entry = it->second.entry;
    }
    return true;
}

int CImageCache::Count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_entries.size());
}

qint64 CImageCache::ByteSize() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes;
}

void CImageCache::_trimImageCache(qint64 now)
{
    int examined = 0;
    for (auto it = m_entries.begin(); it != m_entries.end() && examined < 2; ++it, ++examined) {
        if (now - it->second.entry.lastUse > kMaxAgeMs) {
            _erase(it);
            return;
        }
    }
}

void CImageCache::_erase(Map::iterator it)
{
    // Size and list position are read from the node, so the map entry goes last.
    m_bytes -= it->second.bytes;
    m_recency.erase(it->second.recency);
    m_entries.erase(it);
}

void CImageCache::_evictOverBudget()
{
    while (m_bytes > m_byteBudget && !m_recency.empty()) {
        _erase(m_entries.find(m_recency.front()));
    }
}

CImageCache& GetImageCache()
{
    static CImageCache cache;
    return cache;
}

} // namespace ClientUtils
