/*
 * A small HTTP/1.1 server on loopback that answers each request path with a canned raw response.
 * Each new connection has readyRead wired to readRequest, which gathers bytes on the socket until
 * the header ends, records the path, writes the route's bytes and then closes or keeps the socket
 * open. serve() fills the route table, reset() clears it and the recorded paths, and url() builds
 * addresses from the listening port.
 */
#include "loopbackserver.h"

#include <QTcpSocket>

LoopbackServer::LoopbackServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
            // Each socket deletes itself once it disconnects, from either side.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool LoopbackServer::start()
{
    // No port is given, so the system picks a free one; url() reads it back with serverPort().
    return m_server.listen(QHostAddress::LocalHost);
}

void LoopbackServer::reset()
{
    m_routes.clear();
    m_requested.clear();
}

void LoopbackServer::serve(const QByteArray &path, const QByteArray &response, Ending ending, qsizetype sent)
{
    m_routes.insert(path, {response, ending, sent});
}

QString LoopbackServer::url(const QByteArray &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QString::fromLatin1(path));
}

QByteArray LoopbackServer::response(int status, const QByteArray &body, const QByteArray &extraHeaders)
{
    return "HTTP/1.1 " + QByteArray::number(status) +
           " Canned\r\nContent-Type: application/octet-stream\r\n" +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extraHeaders +
           "\r\n" + body;
}

void LoopbackServer::readRequest(QTcpSocket *socket)
{
    // Partial reads are kept in a dynamic "request" property on the socket, so a header split
    // across packets is joined before it is parsed.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n"))
        return;
    // After the first complete header no further readyRead is handled, so a request body or a
    // second request never triggers another reply.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);

    // The path is the second space-separated word of the request line: "GET /down/x HTTP/1.1"
    // gives "/down/x"; a shorter line gives an empty path.
    const QByteArray path = request.left(request.indexOf("\r\n")).split(' ').value(1);
    m_requested.append(path);
    const Route route = m_routes.value(path, {response(404, {}), Ending::Close, -1});
    // `sent` counts bytes of the whole raw response, headers included: with 30000 only the first
    // 30000 bytes go out.
    socket->write(route.sent < 0 ? route.response : route.response.left(route.sent));
    // A stalled socket stays open, silent, until the server goes.
    if (route.ending != Ending::Stall)
        socket->disconnectFromHost();
}
