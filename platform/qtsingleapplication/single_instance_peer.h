#pragma once

// One side of the single-instance channel of an application id: the process that holds the
// id's lock listens on a local socket; later starts find the lock taken and send it messages.
// Lock, socket and folder are per user. Main thread.

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

class SingleInstancePeer final : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstancePeer(const QString& appId, QObject* parent = nullptr);
    ~SingleInstancePeer() override;

    // False when this process holds the id (taking it, and starting to listen, when it is
    // free); true when another process of the user holds it.
    bool IsAnotherRunning();
    // Hands message to the holder; true once the holder has acknowledged it within timeout ms.
    bool SendMessage(const QString& message, int timeout);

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
