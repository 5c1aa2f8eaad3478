#include "single_instance_peer.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A frame is a 4-byte big-endian length and that many UTF-8 bytes; the holder answers one
// byte once it has read the whole frame.
constexpr int kHeaderSize = 4;
constexpr quint32 kMaxMessageSize = 1024 * 1024;
constexpr char kAck = 'A';

// A folder only this user can enter: lock and socket names must not be reachable, or
// replaceable, by other users.
bool IsPrivateFolder(const QByteArray& path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & 077) == 0;
}

// Makes folder (or finds it made) and tells whether it is private to this user.
bool MakePrivateFolder(const QString& folder)
{
    const QByteArray encoded = QFile::encodeName(folder);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    return IsPrivateFolder(encoded);
}

} // namespace

QString SingleInstanceFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(QString::fromLocal8Bit(runtime)) && IsPrivateFolder(runtime)) {
        return QString::fromLocal8Bit(runtime);
    }
    const QString name = QStringLiteral("/velmo-%1").arg(::getuid());
    const QString temp = QDir::tempPath() + name;
    if (MakePrivateFolder(temp)) {
        return temp;
    }
    // Another user can take the name in the shared temporary folder first; nobody else can
    // create anything in this user's own data folder.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty() && QDir::isAbsolutePath(data) && QDir().mkpath(data) && MakePrivateFolder(data + name)) {
        return data + name;
    }
    return QString();
}

SingleInstancePeer::SingleInstancePeer(const QString& appId, QObject* parent) : QObject(parent)
{
    const QString folder = SingleInstanceFolder();
    if (folder.isEmpty()) {
        qWarning("QtSingleApplication: no private folder for the instance lock; this start counts as a later one");
        return;
    }
    const QByteArray digest = QCryptographicHash::hash(appId.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    const QString base = QStringLiteral("%1/qtsingleapp-%2-%3").arg(folder, QString::fromLatin1(digest)).arg(::getuid());
    m_socketPath = base;
    m_lockPath = base + QStringLiteral(".lock");
}

SingleInstancePeer::~SingleInstancePeer()
{
    if (m_server) {
        m_server->close();
    }
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
    }
}

bool SingleInstancePeer::IsAnotherRunning()
{
    if (m_lockFd >= 0) {
        return false;
    }
    // Without a lock nobody can be told apart: never run unguarded as the holder.
    if (m_lockPath.isEmpty()) {
        return true;
    }
    if (!_tryLock()) {
        return true;
    }
    _listen();
    return false;
}

SingleInstancePeer::Delivery SingleInstancePeer::SendMessage(const QString& message, int timeout)
{
    if (m_lockPath.isEmpty() || !IsAnotherRunning()) {
        return Delivery::NotDelivered;
    }
    const QDeadlineTimer deadline(timeout);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(int(deadline.remainingTime()))) {
            break;
        }
        // The holder may have taken the lock without listening yet; a free lock means it is gone.
        if (deadline.hasExpired() || !_lockHeldElsewhere()) {
            return Delivery::NotDelivered;
        }
        QThread::msleep(20);
    }
    // From the first byte written on, a holder that is slow (or stopped) may still read the
    // whole message later: only its answer, or its closing without one, tells.
    const QByteArray body = message.toUtf8();
    QByteArray frame(kHeaderSize, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(body.size()), frame.data());
    frame += body;
    socket.write(frame);
    const auto unanswered = [&socket]() {
        return socket.state() == QLocalSocket::ConnectedState ? Delivery::Unknown : Delivery::NotDelivered;
    };
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) {
            return unanswered();
        }
    }
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime()))) {
            return unanswered();
        }
    }
    char ack = 0;
    return socket.getChar(&ack) && ack == kAck ? Delivery::Delivered : Delivery::NotDelivered;
}

bool SingleInstancePeer::_tryLock()
{
    const QByteArray path = QFile::encodeName(m_lockPath);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    // An open-file-description lock dies with the process that holds it, so the lock of a
    // crashed instance is free again without any clean-up.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        ::close(fd);
        return false;
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
    }
    m_lockFd = fd;
    return true;
}

bool SingleInstancePeer::_lockHeldElsewhere() const
{
    const QByteArray path = QFile::encodeName(m_lockPath);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

void SingleInstancePeer::_listen()
{
    // Holding the lock, any socket file left here belongs to a crashed holder.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstancePeer::_onNewConnection);
    if (!m_server->listen(m_socketPath)) {
        qWarning("QtSingleApplication: cannot listen on %s: %s", qPrintable(m_socketPath),
                 qPrintable(m_server->errorString()));
    }
}

void SingleInstancePeer::_onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() { _readFrame(socket); });
        _readFrame(socket);
    }
}

void SingleInstancePeer::_readFrame(QLocalSocket* socket)
{
    if (socket->bytesAvailable() < kHeaderSize) {
        return;
    }
    char header[kHeaderSize];
    socket->peek(header, kHeaderSize);
    const quint32 size = qFromBigEndian<quint32>(header);
    if (size > kMaxMessageSize) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(kHeaderSize + size)) {
        return;
    }
    socket->skip(kHeaderSize);
    const QString message = QString::fromUtf8(socket->read(size));
    // Acknowledge before handing the message on, so the sender is not held up by its handling.
    socket->putChar(kAck);
    socket->flush();
    socket->disconnectFromServer();
    emit onMessageReceived(message);
}
