#pragma once

// One HTTP/1.1 POST over a TLS connection of its own, for a worker thread: the exchange
// blocks until the final response is in and needs no event loop of its caller.
//
// We speak HTTP ourselves rather than through QNetworkAccessManager, which gives no
// access to its socket and never sets TCP_NODELAY: with Nagle's algorithm on, a body of
// three or more TLS records waits for the server's delayed ACK, about 40 ms per post.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QPair>
#include <QUrl>

#include <functional>
#include <memory>
#include <stdexcept>

namespace httpexchange {

// No response could be had: address, connection, TLS, time-out, cancel, or a reply
// that is not HTTP. The text says what happened.
class TransportError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TlsClient;

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct Request
{
    QUrl url; // https only
    // Sent in this order, before Host and Content-Length, each as its name, a colon and
    // its value exactly: a blank after the colon is the value's own.
    HeaderList headers;
    QByteArray body;
};

struct Options
{
    // PEM of CA certificates trusted besides the system's roots. Certificate and host
    // name are always verified.
    QByteArray extraCaCertificates;
    // Covers connect and TLS handshake; sending the request and the response may then
    // take as long as they take.
    int connectTimeout = 23000;
    // The request is written no earlier than this. Connect and handshake run ahead
    // meanwhile; the wait does not count against the connect time-out.
    QDeadlineTimer sendAt;
    int maxRedirects = 10;
    // Polled between short waits; true ends the exchange with a TransportError.
    std::function<bool()> cancelled;
};

struct Response
{
    int status = 0;
    HeaderList headers;
    QByteArray body;
};

// Loads the TLS library and reads the CA certificates that requests with these extra
// CAs use, so that the first request finds them ready; a request made meanwhile waits
// for it. Any thread.
void prepareTls(const QByteArray &extraCaCertificates);

// The HTTP client of one request. The connection of its last exchange stays open until
// the client is gone, so that the caller can hand the response on first: closing and
// freeing a TLS connection takes about a third of a millisecond.
class Client
{
public:
    explicit Client(Options options);
    ~Client();
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    // Posts `request` and gives the final response, whatever its status. Redirects are
    // followed to https addresses only: 307 and 308 post the body again, 301, 302 and 303
    // fetch the new address. Throws TransportError.
    Response post(const Request &request);

private:
    Options m_options;
    std::unique_ptr<TlsClient> m_client;
};

} // namespace httpexchange
