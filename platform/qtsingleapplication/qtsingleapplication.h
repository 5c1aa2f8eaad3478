#pragma once

// A QApplication that knows whether another process of the same user runs under the same
// application id, and passes text messages to that process. Main thread.

#include <QApplication>
#include <QString>

class SingleInstancePeer;

class QtSingleApplication : public QApplication
{
    Q_OBJECT

public:
    QtSingleApplication(const QString& appId, int& argc, char** argv);
    ~QtSingleApplication() override;

    [[nodiscard]] QString id() const;
    // True when another process holds the id. Otherwise this process takes the id and from
    // then on receives the messages of later starts, and the answer is false.
    bool isRunning();
    // Delivers message to the process that holds the id. False when there is none (this
    // process then holds the id itself) or no acknowledgement came within timeout ms.
    bool sendMessage(const QString& message, int timeout = 5000);

signals:
    void messageReceived(const QString& message);

private:
    QString m_id;
    SingleInstancePeer* m_peer;
};
