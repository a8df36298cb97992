#pragma once

// A plain HTTP server on 127.0.0.1 for the updater's tests. Each path answers with a canned raw
// response, sent whole, or only its first bytes and then stalled or cut.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

class LoopbackServer : public QObject
{
public:
    // After the bytes sent the connection is closed, or left open and silent.
    enum class Ending
    {
        Close,
        Stall
    };

    explicit LoopbackServer(QObject *parent = nullptr);

    bool start();
    // Forgets every route and request.
    void reset();
    // `sent` bytes of the response go out, -1 for all of them.
    void serve(const QByteArray &path, const QByteArray &response, Ending ending = Ending::Close,
               qsizetype sent = -1);
    QString url(const QByteArray &path) const;
    QList<QByteArray> requestedPaths() const { return m_requested; }

    // A complete HTTP/1.1 response with a Content-Length.
    static QByteArray response(int status, const QByteArray &body, const QByteArray &extraHeaders = {});

private:
    struct Route
    {
        QByteArray response;
        Ending ending = Ending::Close;
        qsizetype sent = -1;
    };

    void readRequest(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QByteArray, Route> m_routes;
    QList<QByteArray> m_requested;
};
