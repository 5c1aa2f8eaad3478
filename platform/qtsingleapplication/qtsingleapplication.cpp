/*
 * Puts the single-instance channel behind the application object. Queries and outgoing messages
 * are forwarded to the peer, whose incoming messages are re-emitted as a signal of the
 * application. Nothing is received until isRunning() or a send has made this process the holder.
 */
#include "qtsingleapplication.h"

#include "single_instance_peer.h"

QtSingleApplication::QtSingleApplication(const QString& appId, int& argc, char** argv)
    : QApplication(argc, argv), m_id(appId), m_peer(new SingleInstancePeer(appId, this))
{
    connect(m_peer, &SingleInstancePeer::onMessageReceived, this, &QtSingleApplication::messageReceived);
}

// The peer is a QObject child, so the base destructor deletes it, closing its server and lock.
QtSingleApplication::~QtSingleApplication() = default;

QString QtSingleApplication::id() const
{
    return m_id;
}

bool QtSingleApplication::isRunning()
{
    return m_peer->IsAnotherRunning();
}

QtSingleApplication::MessageDelivery QtSingleApplication::deliverMessage(const QString& message, int timeout)
{
    switch (m_peer->SendMessage(message, timeout)) {
    case SingleInstancePeer::Delivery::Delivered:
        return MessageDelivery::Delivered;
    case SingleInstancePeer::Delivery::NotDelivered:
        return MessageDelivery::NotDelivered;
    case SingleInstancePeer::Delivery::Unknown:
        break;
    }
    return MessageDelivery::Unknown;
}

bool QtSingleApplication::sendMessage(const QString& message, int timeout)
{
    return deliverMessage(message, timeout) == MessageDelivery::Delivered;
}
