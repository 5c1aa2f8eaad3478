#pragma once

// Pages on the loopback for tests of the client's web views, which open web pages only (never
// file: or data: addresses): every GET answers the page set for its path, or else a page whose
// title is the path's text ("/Todo%20one" is titled "Todo one"). Main thread.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

class LocalPageServer final {
public:
    LocalPageServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { _answer(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    void Set(const QString& path, const QByteArray& html) { m_pages.insert(path, html); }

    QString Url(const QString& pathAndQuery) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(pathAndQuery);
    }

private:
    void _answer(QTcpSocket* socket)
    {
        QByteArray request = socket->property("request").toByteArray() + socket->readAll();
        socket->setProperty("request", request);
        if (!request.contains("\r\n\r\n")) {
            return;
        }
        const QUrl target(QString::fromUtf8(request.left(request.indexOf("\r\n")).split(' ').value(1)));
        const QString path = target.path();
        const QByteArray body = m_pages.contains(path)
                                    ? m_pages.value(path)
                                    : "<title>" + path.mid(1).toHtmlEscaped().toUtf8() + "</title>";
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
                      "Content-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, QByteArray> m_pages;
};
