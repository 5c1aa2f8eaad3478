#pragma once

// Tells whether some process of this user already holds a guard under a key, and lets this
// process take it. The guard is an exclusive lock on a file named after a hash of the key, in the
// user's private instance folder: the kernel lets go of it when its holder ends, also when it is
// killed, so a crashed holder never leaves the key taken. Two guards on one key in one process
// behave as two processes. Keys are taken as given (no case folding). Main thread of each process.

#include <QString>

class RunGuard final {
public:
    explicit RunGuard(const QString& key);
    ~RunGuard();
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

    // True when some process holds the guard, this one included. Also true when no private
    // folder could be had: nobody can then be told apart.
    [[nodiscard]] bool isAnotherRunning();
    // True when this guard took the key; false when it was held already (by anyone, this guard
    // included, which then keeps holding it) or could not be taken.
    [[nodiscard]] bool tryToRun();
    // Lets go of the key, if this guard holds it.
    void release();

    [[nodiscard]] QString Key() const { return m_key; }
    [[nodiscard]] bool IsHolding() const { return m_fd >= 0; }
    // The 40 hex digits of SHA-1 over the key's UTF-8 bytes followed by the suffix's.
    [[nodiscard]] static QString KeyHash(const QString& key, const QString& suffix);

private:
    // Whether another holder has the lock right now (this guard holding nothing).
    bool _lockedElsewhere() const;
    int _openLockFile() const;

    const QString m_key;
    const QString m_memLockKey;
    const QString m_sharedmemKey;
    QString m_lockPath; // empty when no private folder could be had
    int m_fd = -1;      // the held lock, -1 when free
};
