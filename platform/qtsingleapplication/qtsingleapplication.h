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
    enum class MessageDelivery
    {
        Delivered,    // the holder acknowledged the message
        NotDelivered, // there is no holder (this process then holds the id), or it refused
        Unknown,      // no answer within timeout ms: a slow or stopped holder may still take it
    };

    // Delivers message to the process that holds the id. Unknown is no reason to start as
    // the holder: the holder exists and the message may arrive when it resumes.
    MessageDelivery deliverMessage(const QString& message, int timeout = 5000);
    // deliverMessage() as a yes-or-no: true only once the holder has acknowledged it.
    bool sendMessage(const QString& message, int timeout = 5000);

signals:
    void messageReceived(const QString& message);

private:
    QString m_id;
    SingleInstancePeer* m_peer;
};
