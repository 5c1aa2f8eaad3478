#pragma once

#include <memory>
#include <string>

namespace zr {

// Where the core library keeps secrets that must outlive the process (remembered password forms,
// relogin keys): the user's keyring, never a file of its own. A store without a reachable keyring
// keeps nothing, and its callers then keep nothing either. Secrets are UTF-8 text.
// Any thread.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // False when no keyring is reachable (or it refused).
    virtual bool Store(const std::string& key, const std::string& secret) = 0;
    // False when nothing is kept under key, or no keyring is reachable.
    virtual bool Lookup(const std::string& key, std::string& secret) = 0;
    // True when nothing is kept under key afterwards.
    virtual bool Remove(const std::string& key) = 0;
    [[nodiscard]] virtual bool IsAvailable() = 0;

    // The process's store: the Secret Service keyring of the user's session.
    static std::shared_ptr<SecretStore> Default();
};

} // namespace zr
