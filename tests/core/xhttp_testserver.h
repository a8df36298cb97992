#pragma once

// A tiny HTTPS server for the request client's tests: it records every request and
// answers with canned responses, in order (the last one repeats), or holds them back
// until released.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslServer>
#include <QString>

#include <optional>

class QSslSocket;

class CannedHttpsServer : public QSslServer
{
    Q_OBJECT
public:
    struct Response
    {
        int status = 200;
        QByteArray body;
        QByteArray extraHeaders;       // complete "Name: value\r\n" lines
        std::optional<QByteArray> raw; // sent as it is instead, then the connection is closed
        bool keepOpen = false;         // after a raw response: the connection stays open
    };

    CannedHttpsServer(const QString &certificateFile, const QString &keyFile, QObject *parent = nullptr);

    bool start();
    QString url(const QString &host = QStringLiteral("127.0.0.1")) const;

    void addResponse(int status, const QByteArray &body, const QByteArray &extraHeaders = {});
    void addRawResponse(const QByteArray &raw, bool keepOpen = false);
    // While holding, requests are recorded but not answered until release().
    void setHolding(bool holding) { m_holding = holding; }
    void release();
    // Reads at most `bytes` of a request every 20 ms, as a slow link would; 0 reads at once.
    void setReadPace(qint64 bytes) { m_readPace = bytes; }

    // Each request as received: request line, header lines and body.
    const QList<QByteArray> &requests() const { return m_requests; }

signals:
    void requestReceived();

private:
    void readFrom(QSslSocket *socket);
    void answer(QSslSocket *socket);

    QList<Response> m_responses;
    QList<QByteArray> m_requests;
    QHash<QSslSocket *, QByteArray> m_buffers;
    QList<QSslSocket *> m_held;
    int m_answered = 0;
    bool m_holding = false;
    qint64 m_readPace = 0;
};

// Splits a recorded request into its header part and its body.
struct RecordedRequest
{
    explicit RecordedRequest(const QByteArray &raw);
    QByteArray requestLine;
    QList<QByteArray> headerLines;
    QByteArray body;
};
