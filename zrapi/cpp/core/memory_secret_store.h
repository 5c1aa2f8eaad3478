#pragma once

#include "core/secret_store.h"

#include <map>
#include <mutex>

namespace zr {

// A keyring in memory (tests, and hosts that forbid persistence); "unavailable" behaves like a
// session without a keyring. Any thread.
class MemorySecretStore final : public SecretStore {
public:
    explicit MemorySecretStore(bool available = true);

    bool Store(const std::string& key, const std::string& secret) override;
    bool Lookup(const std::string& key, std::string& secret) override;
    bool Remove(const std::string& key) override;
    [[nodiscard]] bool IsAvailable() override;

    void SetAvailable(bool available);
    [[nodiscard]] std::map<std::string, std::string> Items() const;

private:
    mutable std::mutex m_mutex;
    bool m_available;
    std::map<std::string, std::string> m_items;
};

} // namespace zr
