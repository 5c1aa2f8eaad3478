/*
 * Keeps secrets in a map behind one mutex, which also guards the availability flag, so a call sees
 * both in one consistent state.
 */
#include "core/memory_secret_store.h"

namespace zr {

MemorySecretStore::MemorySecretStore(bool available) : m_available(available) {}

bool MemorySecretStore::Store(const std::string& key, const std::string& secret)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_available) {
        return false;
    }
    m_items[key] = secret;
    return true;
}

bool MemorySecretStore::Lookup(const std::string& key, std::string& secret)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_items.find(key);
    if (!m_available || it == m_items.end()) {
        return false;
    }
    secret = it->second;
    return true;
}

bool MemorySecretStore::Remove(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_available) {
        return false;
    }
    // Erasing an absent key is no error, so the result is true either way.
    m_items.erase(key);
    return true;
}

bool MemorySecretStore::IsAvailable()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_available;
}

void MemorySecretStore::SetAvailable(bool available)
{
    // Only the flag changes: the items stay in the map and can be looked up again once it is back
    // to true.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_available = available;
}

std::map<std::string, std::string> MemorySecretStore::Items() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_items;
}

} // namespace zr
