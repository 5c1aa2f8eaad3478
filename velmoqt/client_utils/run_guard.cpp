/*
 * Probes and takes an exclusive lock on a file whose name comes from a hash of the key. tryToRun
 * first asks isAnotherRunning, which tests the lock on a descriptor of its own and closes it, then
 * opens the file again and keeps the locked descriptor in m_fd until release or the destructor
 * closes it.
 */
#include "run_guard.h"

#include "core/log_message.h"
#include "single_instance_peer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtDebug>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace {

// flock(2) locks belong to an open file description, not to the process: a second open() of
// the same file in this process is refused like another process would be.
bool LockNow(int fd)
{
    int result = 0;
    do {
        // LOCK_NB makes a lock held elsewhere fail at once instead of waiting; only a call
        // interrupted by a signal is repeated.
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

} // namespace

RunGuard::RunGuard(const QString& key)
    : m_key(key),
      m_memLockKey(KeyHash(key, QStringLiteral("_memLockKey"))),
      m_sharedmemKey(KeyHash(key, QStringLiteral("_sharedmemKey")))
{
    const QString folder = SingleInstanceFolder();
    if (!folder.isEmpty()) {
        m_lockPath = QStringLiteral("%1/runguard-%2.lock").arg(folder, m_sharedmemKey);
    }
}

RunGuard::~RunGuard()
{
    release();
}

QString RunGuard::KeyHash(const QString& key, const QString& suffix)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(key.toUtf8() + suffix.toUtf8(), QCryptographicHash::Sha1).toHex());
}

int RunGuard::_openLockFile() const
{
    if (m_lockPath.isEmpty()) {
        return -1;
    }
    // O_CLOEXEC keeps the descriptor, and the lock with it, from passing to a program started
    // through exec, which could otherwise hold the key after this process ends.
    return ::open(QFile::encodeName(m_lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

bool RunGuard::_lockedElsewhere() const
{
    const int fd = _openLockFile();
    if (fd < 0) {
        return true;
    }
    const bool free = LockNow(fd);
    ::close(fd); // closing lets go of the probe's lock
    return !free;
}

bool RunGuard::isAnotherRunning()
{
    if (m_fd >= 0) {
        ZLOG_INFO << "SharedMemory isAttached";
        return true;
    }
    const bool attached = _lockedElsewhere();
    ZLOG_INFO << "SharedMemory Attach :" << (attached ? 1 : 0);
    return attached;
}

bool RunGuard::tryToRun()
{
    if (isAnotherRunning()) {
        ZLOG_INFO << "Has other process running, start failed, exit";
        return false;
    }
    const int fd = _openLockFile();
    // Another process can take the lock between the probe and this call, so the result decides
    // again here.
    if (fd >= 0 && LockNow(fd)) {
        m_fd = fd;
        return true;
    }
    if (fd >= 0) {
        ::close(fd);
    }
    ZLOG_INFO << "SharedMemory create error!";
    return false;
}

void RunGuard::release()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}
