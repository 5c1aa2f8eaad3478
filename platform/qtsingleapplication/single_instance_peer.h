#pragma once

// One side of the single-instance channel of an application id: the process that holds the
// id's lock listens on a local socket; later starts find the lock taken and send it messages.
// Lock, socket and folder are per user: the folder is $XDG_RUNTIME_DIR when it is private,
// else "velmo-<uid>" in the temporary folder, else (when someone else took that name) the same
// name in the user's own data folder. Main thread.

#include <QObject>
#include <QString>

// The per-user private folder of the instance locks (as above); empty when none can be had.
QString SingleInstanceFolder();

class QLocalServer;
class QLocalSocket;

class SingleInstancePeer final : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstancePeer(const QString& appId, QObject* parent = nullptr);
    ~SingleInstancePeer() override;

    enum class Delivery
    {
        Delivered,    // the holder acknowledged it
        NotDelivered, // no holder, none reachable, or it refused the message
        Unknown,      // sent, but no answer within the time-out: the holder may still take it
    };

    // False when this process holds the id (taking it, and starting to listen, when it is
    // free); true when another process of the user holds it, and also when no private folder
    // for the lock could be had (this process then never acts as the holder).
    bool IsAnotherRunning();
    // Hands message to the holder within timeout ms.
    Delivery SendMessage(const QString& message, int timeout);

    [[nodiscard]] QString SocketPath() const { return m_socketPath; }

signals:
    void onMessageReceived(const QString& message);

private:
    bool _tryLock();
    bool _lockHeldElsewhere() const;
    void _listen();
    void _onNewConnection();
    void _readFrame(QLocalSocket* socket);

    QString m_socketPath;
    QString m_lockPath;
    int m_lockFd = -1;
    QLocalServer* m_server = nullptr;
};
