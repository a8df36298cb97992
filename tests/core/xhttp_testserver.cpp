/*
 * Runs a TLS server on a loopback port that answers each HTTP request with the next canned
 * response and records the raw requests. Bytes are buffered per socket until the headers and the
 * Content-Length body have arrived, then the request is stored, requestReceived is emitted and the
 * socket is answered at once or kept in a held list until release(). Responses are used in order,
 * with the last one repeated once the list runs out. A nonzero read pace makes the server read a
 * few bytes every 20 ms instead of everything available.
 */
#include "xhttp_testserver.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QSslKey privateKey(const QByteArray &pem)
{
    const QSslKey rsa(pem, QSsl::Rsa);
    // The key file's algorithm is not known, so RSA is tried first and EC is used when RSA parsing
    // gives a null key.
    return rsa.isNull() ? QSslKey(pem, QSsl::Ec) : rsa;
}

// Length of a complete request in `buffer`, or -1 while it is still arriving.
qsizetype completeLength(const QByteArray &buffer)
{
    // Without the blank line ending the headers the body length cannot be known yet.
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return -1;
    qsizetype contentLength = 0;
    // Lines are split on "\n" and trimmed, which drops the "\r"; the header name match ignores
    // case, 15 is the length of "content-length:", and a later header overrides an earlier one.
    for (const QByteArray &line : buffer.left(headerEnd).split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.toLower().startsWith("content-length:"))
            contentLength = trimmed.mid(15).trimmed().toLongLong();
    }
    // For example, a blank line at index 40 and "Content-Length: 5" give 40 + 4 + 5 = 49 bytes; a
    // missing header means no body.
    const qsizetype total = headerEnd + 4 + contentLength;
    return buffer.size() >= total ? total : -1;
}

QByteArray statusText(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 307:
        return "Temporary Redirect";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

} // namespace

CannedHttpsServer::CannedHttpsServer(const QString &certificateFile, const QString &keyFile, QObject *parent)
    : QSslServer(parent)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(readAll(certificateFile)));
    tls.setPrivateKey(privateKey(readAll(keyFile)));
    // VerifyNone keeps the server from asking clients for a certificate.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    setSslConfiguration(tls);
    connect(this, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (hasPendingConnections()) {
            auto *socket = static_cast<QSslSocket *>(nextPendingConnection());
            // A small read buffer keeps unread bytes waiting in the socket while readFrom takes
            // them a few at a time.
            if (m_readPace > 0)
                socket->setReadBufferSize(m_readPace);
            connect(socket, &QIODevice::readyRead, this, [this, socket] { readFrom(socket); });
            // Dropping the buffer and held entry before deleteLater keeps both from holding a
            // pointer to a deleted socket.
            connect(socket, &QAbstractSocket::disconnected, this, [this, socket] {
                m_buffers.remove(socket);
                m_held.removeAll(socket);
                socket->deleteLater();
            });
            // Reading at once handles bytes already available, and with pacing it also starts the
            // timed reads.
            readFrom(socket);
        }
    });
}

bool CannedHttpsServer::start()
{
    // Port 0 lets the system pick a free port, which url() reports.
    return listen(QHostAddress::LocalHost, 0);
}

QString CannedHttpsServer::url(const QString &host) const
{
    return QStringLiteral("https://%1:%2/").arg(host).arg(serverPort());
}

void CannedHttpsServer::addResponse(int status, const QByteArray &body, const QByteArray &extraHeaders)
{
    m_responses.append({status, body, extraHeaders, std::nullopt});
}

void CannedHttpsServer::addRawResponse(const QByteArray &raw, bool keepOpen)
{
    m_responses.append({0, {}, {}, raw, keepOpen});
}

void CannedHttpsServer::release()
{
    m_holding = false;
    // Answering can disconnect a socket, whose handler removes it from m_held, so a detached copy
    // is walked instead of the live list.
    const QList<QSslSocket *> held = std::exchange(m_held, {});
    for (QSslSocket *socket : held)
        answer(socket);
}

void CannedHttpsServer::readFrom(QSslSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    if (m_readPace > 0) {
        buffer += socket->read(m_readPace);
        // The timer uses the socket as context, so pending reads stop once the socket is deleted.
        QTimer::singleShot(20, socket, [this, socket] { readFrom(socket); });
    } else {
        buffer += socket->readAll();
    }
    const qsizetype length = completeLength(buffer);
    if (length < 0)
        return;
    // One request is taken per call, and any bytes beyond it stay buffered for the next read.
    m_requests.append(buffer.left(length));
    buffer.remove(0, length);
    emit requestReceived();
    if (m_holding)
        m_held.append(socket);
    else
        answer(socket);
}

void CannedHttpsServer::answer(QSslSocket *socket)
{
    // The index stops at the last entry; with two responses, the third answer reuses the second,
    // and an empty list sends a default Response.
    const Response response = m_responses.isEmpty()
                                  ? Response{}
                                  : m_responses.at(std::min<qsizetype>(m_answered, m_responses.size() - 1));
    ++m_answered;
    // Raw responses go out as given, and only keepOpen leaves the connection up.
    if (response.raw) {
        socket->write(*response.raw);
        if (!response.keepOpen)
            socket->disconnectFromHost();
        return;
    }
    // For example, status 404 gives "HTTP/1.1 404 Not Found"; an unlisted status gets the generic
    // text.
    QByteArray raw =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + statusText(response.status) + "\r\n";
    raw += "Content-Type: application/json; charset=utf-8\r\n";
    raw += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    // Extra headers are inserted verbatim, so each must end with its own CRLF.
    raw += response.extraHeaders;
    raw += "Connection: close\r\n\r\n";
    raw += response.body;
    socket->write(raw);
    socket->disconnectFromHost();
}

RecordedRequest::RecordedRequest(const QByteArray &raw)
{
    const qsizetype headerEnd = raw.indexOf("\r\n\r\n");
    // The first line is the request line, the remaining lines up to the blank line are headers,
    // and everything after the blank line is the body.
    const QList<QByteArray> lines = raw.left(headerEnd).split('\n');
    requestLine = lines.value(0).trimmed();
    for (qsizetype i = 1; i < lines.size(); ++i)
        headerLines.append(lines.at(i).trimmed());
    body = raw.mid(headerEnd + 4);
}
