#pragma once

#include "core/secret_store.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace zr {

// The Secret Service keyring of the session (libsecret), items of the schema "org.velmo.Secret"
// in the default collection, one per key. A call that does not finish within the time-out (a
// locked keyring waiting for a prompt nobody answers) is cancelled, and after a keyring failure
// the store counts as unavailable for the rest of the process, so sign-in never hangs on it.
// Any thread: calls are serialised.
class LibsecretStore final : public SecretStore {
public:
    explicit LibsecretStore(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

    bool Store(const std::string& key, const std::string& secret) override;
    bool Lookup(const std::string& key, std::string& secret) override;
    bool Remove(const std::string& key) override;
    // A session bus is named in the environment and no keyring call has failed yet.
    [[nodiscard]] bool IsAvailable() override;

private:
    void _MarkUnreachable(const char* what, const std::string& message);

    const std::chrono::milliseconds m_timeout;
    std::mutex m_mutex;
    std::atomic<bool> m_unreachable{false};
};

} // namespace zr
