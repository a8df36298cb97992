#include "platform/net/httpexchange.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutex>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>

namespace httpexchange {

namespace {

// Longest wait between two looks at the deadline and the cancel flag.
constexpr int kSlice = 20;
// A status line with headers, or a chunk-size line, longer than this is no sane reply.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;
constexpr qsizetype kMaxChunkLineBytes = 1024;
constexpr qint64 kMaxBodyReserve = 64 * 1024 * 1024;

const char kNotHttp[] = "The server's reply is not HTTP";
const char kClosedEarly[] = "The server closed the connection before the reply was complete";
const char kBadChunks[] = "The server's chunked reply is malformed";

// Ends the exchange; it leaves the module as the error text of HttpClient::post.
class Failure : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const QString &text)
{
    throw Failure(text.toStdString());
}

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// All values of header `name`, in order; names match without case.
QList<QByteArray> headerValues(const HeaderList &headers, const QByteArray &name)
{
    QList<QByteArray> values;
    for (const auto &[key, value] : headers) {
        if (sameName(key, name))
            values.append(value);
    }
    return values;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Reads one response from the bytes of a connection as they arrive.
class ResponseReader
{
public:
    // Takes the next bytes; true once the response is complete.
    bool feed(const QByteArray &bytes)
    {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
        m_buffer += bytes;
        while (m_stage != Stage::Done && advance()) {
        }
        return m_stage == Stage::Done;
    }

    // The server closed the connection: ends a response that runs until the close.
    void closed()
    {
        if (m_stage == Stage::UntilClose)
            m_stage = Stage::Done;
        if (m_stage != Stage::Done)
            fail(QString::fromLatin1(kClosedEarly));
    }

    Response take() { return std::move(m_response); }

private:
    enum class Stage
    {
        Head,
        Sized,
        ChunkSize,
        ChunkData,
        ChunkEnd,
        Trailers,
        UntilClose,
        Done
    };

    qsizetype available() const { return m_buffer.size() - m_pos; }

    // Moves on as far as the buffer allows; false when more bytes are needed.
    bool advance()
    {
        switch (m_stage) {
        case Stage::Head:
            return readHead();
        case Stage::Sized:
        case Stage::ChunkData:
            return readSized();
        case Stage::ChunkSize:
            return readChunkSize();
        case Stage::ChunkEnd:
            return readChunkEnd();
        case Stage::Trailers:
            return readTrailer();
        case Stage::UntilClose:
            m_response.body += QByteArrayView(m_buffer).sliced(m_pos);
            m_pos = m_buffer.size();
            return false;
        case Stage::Done:
            break;
        }
        return false;
    }

    // Where the blank line that ends the head begins, and where the body begins.
    std::optional<std::pair<qsizetype, qsizetype>> headEnd() const
    {
        for (qsizetype at = m_buffer.indexOf('\n', m_pos); at >= 0; at = m_buffer.indexOf('\n', at + 1)) {
            if (m_buffer.mid(at + 1, 1) == "\n")
                return std::pair(at, at + 2);
            if (m_buffer.mid(at + 1, 2) == "\r\n")
                return std::pair(at, at + 3);
        }
        return std::nullopt;
    }

    bool readHead()
    {
        // A server that speaks something else is caught before its first line ends.
        static const QByteArray prefix = "HTTP/";
        const qsizetype n = std::min(available(), prefix.size());
        if (QByteArrayView(m_buffer).sliced(m_pos, n) != QByteArrayView(prefix).first(n))
            fail(QString::fromLatin1(kNotHttp));
        const auto end = headEnd();
        if (!end) {
            if (available() > kMaxHeadBytes)
                fail(QStringLiteral("The server's reply header is too long"));
            return false;
        }
        const QList<QByteArray> lines = m_buffer.mid(m_pos, end->first - m_pos).split('\n');
        m_pos = end->second;
        parseStatus(lines.first().trimmed());
        m_response.headers.clear();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray &line = lines.at(i);
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                fail(QString::fromLatin1(kNotHttp));
            m_response.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        chooseBody();
        return true;
    }

    void parseStatus(const QByteArray &line)
    {
        // "HTTP/1.1 200 OK": a version of HTTP/1 and three digits.
        const bool shaped = line.size() >= 12 && line.startsWith("HTTP/1.") && line.at(8) == ' ' &&
                            (line.size() == 12 || line.at(12) == ' ');
        bool number = false;
        const int status = shaped ? line.mid(9, 3).toInt(&number) : 0;
        if (!number || status < 100 || status > 999)
            fail(QString::fromLatin1(kNotHttp));
        m_response.status = status;
    }

    void chooseBody()
    {
        const int status = m_response.status;
        if (status < 200) {
            m_stage = Stage::Head; // an interim response; the real one follows
            return;
        }
        if (status == 204 || status == 304) {
            m_stage = Stage::Done;
            return;
        }
        const QList<QByteArray> codings = headerValues(m_response.headers, "transfer-encoding");
        if (!codings.isEmpty()) {
            const QByteArray last = codings.last().split(',').last().trimmed();
            m_stage = sameName(last, "chunked") ? Stage::ChunkSize : Stage::UntilClose;
            return;
        }
        const QList<QByteArray> lengths = headerValues(m_response.headers, "content-length");
        if (lengths.isEmpty()) {
            m_stage = Stage::UntilClose;
            return;
        }
        bool valid = std::all_of(lengths.begin(), lengths.end(), [&](const QByteArray &l) {
            return l == lengths.first() && !l.isEmpty() &&
                   std::all_of(l.begin(), l.end(), [](char c) { return c >= '0' && c <= '9'; });
        });
        m_remaining = valid ? lengths.first().toLongLong(&valid) : 0;
        if (!valid)
            fail(QStringLiteral("The server's reply has no valid Content-Length"));
        // Room for the body at once, up to a bound a false length cannot push past.
        m_response.body.reserve(qsizetype(std::min<qint64>(m_remaining, kMaxBodyReserve)));
        m_stage = m_remaining > 0 ? Stage::Sized : Stage::Done;
    }

    bool readSized()
    {
        const qsizetype take = qsizetype(std::min<qint64>(m_remaining, available()));
        if (take == 0)
            return false;
        m_response.body += QByteArrayView(m_buffer).sliced(m_pos, take);
        m_pos += take;
        m_remaining -= take;
        if (m_remaining == 0)
            m_stage = m_stage == Stage::Sized ? Stage::Done : Stage::ChunkEnd;
        return m_remaining == 0;
    }

    // The next line without its line end; none while it is still arriving.
    std::optional<QByteArray> takeLine(qsizetype limit)
    {
        const qsizetype at = m_buffer.indexOf('\n', m_pos);
        if (at < 0 || at - m_pos > limit) {
            if (available() > limit)
                fail(QString::fromLatin1(kBadChunks));
            return std::nullopt;
        }
        QByteArray line = m_buffer.mid(m_pos, at - m_pos);
        m_pos = at + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        return line;
    }

    bool readChunkSize()
    {
        const std::optional<QByteArray> line = takeLine(kMaxChunkLineBytes);
        if (!line)
            return false;
        // The size in hexadecimal, then perhaps ";" and extensions, which mean nothing here.
        const QByteArray digits = line->split(';').first().trimmed();
        bool valid =
            !digits.isEmpty() && digits.size() <= 15 &&
            std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(uchar(c)); });
        m_remaining = valid ? digits.toLongLong(&valid, 16) : 0;
        if (!valid)
            fail(QString::fromLatin1(kBadChunks));
        m_stage = m_remaining > 0 ? Stage::ChunkData : Stage::Trailers;
        return true;
    }

    bool readChunkEnd()
    {
        const std::optional<QByteArray> line = takeLine(kMaxChunkLineBytes);
        if (!line)
            return false;
        if (!line->isEmpty())
            fail(QString::fromLatin1(kBadChunks));
        m_stage = Stage::ChunkSize;
        return true;
    }

    bool readTrailer()
    {
        const std::optional<QByteArray> line = takeLine(kMaxHeadBytes);
        if (!line)
            return false;
        if (line->isEmpty())
            m_stage = Stage::Done;
        return true;
    }

    QByteArray m_buffer;
    qsizetype m_pos = 0;
    Stage m_stage = Stage::Head;
    qint64 m_remaining = 0;
    Response m_response;
};

// Request line, header lines and body, to be written at once.
QByteArray requestMessage(const QByteArray &method, const QUrl &url, const HeaderList &headers,
                          const QByteArray &body)
{
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty())
        target = "/";
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1 && url.port() != 443)
        host += ':' + QByteArray::number(url.port());

    QByteArray message = method + ' ' + target + " HTTP/1.1\r\n";
    for (const auto &[name, value] : headers) {
        if (name.contains('\r') || name.contains('\n') || value.contains('\r') || value.contains('\n'))
            fail(QStringLiteral("A request header holds a line break: ") + QString::fromLatin1(name));
        message += name + ':' + value + "\r\n";
    }
    message += "Host: " + host + "\r\n";
    if (method == "POST")
        message += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    message += "\r\n";
    message += body;
    return message;
}

// The system's roots, each once: Qt finds most of them twice, as a file of their own
// and in the bundle beside them, and every handshake adds all of them to its store.
QList<QSslCertificate> systemCaCertificates()
{
    QList<QSslCertificate> roots;
    QSet<QSslCertificate> seen;
    for (const QSslCertificate &root : QSslConfiguration::systemCaCertificates()) {
        if (!seen.contains(root)) {
            seen.insert(root);
            roots.append(root);
        }
    }
    return roots;
}

// The configuration of every request with these extra CAs. The first call loads the TLS
// library and reads the CA certificates, tens of milliseconds; it is kept for the next.
QSslConfiguration tlsConfiguration(const QByteArray &extraCaPem)
{
    struct Cache
    {
        QMutex mutex;
        std::optional<QByteArray> extraCaPem;
        std::optional<QList<QSslCertificate>> systemCas;
        QSslConfiguration configuration;
    };
    static Cache cache;
    QMutexLocker lock(&cache.mutex);
    if (cache.extraCaPem != extraCaPem) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        const QList<QSslCertificate> extra = QSslCertificate::fromData(extraCaPem, QSsl::Pem);
        if (!extra.isEmpty()) {
            // Setting a CA list ends Qt's on-demand loading of the system roots, so they
            // are read, once, and kept beside the extra ones.
            if (!cache.systemCas)
                cache.systemCas = systemCaCertificates();
            configuration.setCaCertificates(*cache.systemCas + extra);
        }
        cache.configuration = configuration;
        cache.extraCaPem = extraCaPem;
    }
    return cache.configuration;
}

class Exchange
{
public:
    Exchange(const QUrl &url, const Options &options)
        : m_url(url), m_options(options), m_deadline(options.connectTimeout)
    {}

    Response run(const QByteArray &message)
    {
        m_socket.setSslConfiguration(tlsConfiguration(m_options.extraCaCertificates));
        m_socket.setPeerVerifyMode(QSslSocket::VerifyPeer);
        m_socket.setPeerVerifyName(m_url.host());
        connectToHost();
        // Every record of the handshake and the request leaves at once.
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        encrypt();
        waitToSend();
        send(message);
        return receive();
    }

private:
    void checkCancel() const
    {
        if (m_options.cancelled && m_options.cancelled())
            fail(QStringLiteral("Operation canceled"));
    }

    // The next wait before the connect deadline; throws once it has passed.
    int connectSlice() const
    {
        checkCancel();
        if (m_deadline.hasExpired())
            fail(QStringLiteral("Connection timed out after %1 ms").arg(m_options.connectTimeout));
        return int(std::min<qint64>(kSlice, m_deadline.remainingTime()));
    }

    // A timed-out waitForConnected() drops the attempt, so the host look-up and the
    // connect run on this thread's event loop, looked at every slice.
    void connectToHost()
    {
        QEventLoop loop;
        QTimer slice;
        QObject::connect(&m_socket, &QAbstractSocket::connected, &loop, &QEventLoop::quit);
        QObject::connect(&m_socket, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
        QObject::connect(&slice, &QTimer::timeout, &loop, [&] {
            if (m_deadline.hasExpired() || (m_options.cancelled && m_options.cancelled()))
                loop.quit();
        });
        slice.start(kSlice);
        m_socket.connectToHost(m_url.host(), quint16(m_url.port(443)));
        if (m_socket.state() != QAbstractSocket::ConnectedState &&
            m_socket.state() != QAbstractSocket::UnconnectedState)
            loop.exec();
        if (m_socket.state() == QAbstractSocket::UnconnectedState)
            fail(m_socket.errorString());
        if (m_socket.state() != QAbstractSocket::ConnectedState) {
            m_socket.abort();
            connectSlice();
        }
    }

    void encrypt()
    {
        m_socket.startClientEncryption();
        while (!m_socket.isEncrypted()) {
            if (!m_socket.waitForEncrypted(connectSlice()) &&
                m_socket.state() != QAbstractSocket::ConnectedState)
                fail(handshakeError());
        }
        // The last flight of the handshake leaves now rather than with the request, so
        // the server has finished its side before the request is due.
        m_socket.flush();
    }

    QString handshakeError() const
    {
        QStringList texts;
        for (const QSslError &error : m_socket.sslHandshakeErrors())
            texts.append(error.errorString());
        return texts.isEmpty() ? m_socket.errorString()
                               : QStringLiteral("SSL handshake failed: ") + texts.join(QStringLiteral("; "));
    }

    void waitToSend()
    {
        const QDeadlineTimer &due = m_options.sendAt;
        QElapsedTimer waited;
        waited.start();
        while (!due.hasExpired()) {
            checkCancel();
            QThread::usleep(ulong(std::min<qint64>(kSlice * 1000, due.remainingTimeNSecs() / 1000)));
        }
        m_deadline += waited.elapsed();
    }

    void send(const QByteArray &message)
    {
        // Encrypted and handed to the system at once; the waits are for what did not fit.
        // A slow reader gets all the time it needs: only the connect has a time-out.
        m_socket.write(message);
        m_socket.flush();
        while (m_socket.bytesToWrite() + m_socket.encryptedBytesToWrite() > 0) {
            checkCancel();
            if (!m_socket.waitForBytesWritten(kSlice) && m_socket.state() != QAbstractSocket::ConnectedState)
                fail(m_socket.errorString());
        }
    }

    Response receive()
    {
        ResponseReader reader;
        while (!reader.feed(m_socket.readAll())) {
            if (m_socket.state() != QAbstractSocket::ConnectedState) {
                const auto error = m_socket.error();
                if (error != QAbstractSocket::RemoteHostClosedError &&
                    error != QAbstractSocket::SocketTimeoutError)
                    fail(m_socket.errorString());
                reader.closed();
                break;
            }
            checkCancel();
            m_socket.waitForReadyRead(kSlice);
        }
        return reader.take();
    }

    const QUrl m_url;
    const Options &m_options;
    QDeadlineTimer m_deadline;
    QSslSocket m_socket;
};

} // namespace

void prepareTls(const QByteArray &extraCaCertificates)
{
    QSslSocket::supportsSsl();
    tlsConfiguration(extraCaCertificates);
}

// The connection of the last exchange stays open until the client is gone.
class TlsClient
{
public:
    explicit TlsClient(const Options &options) : m_options(options) {}

    Response followRedirects(const Request &request)
    {
        QUrl url = request.url;
        QByteArray method = "POST";
        QByteArray body = request.body;
        HeaderList headers = request.headers;
        for (int redirects = 0;; ++redirects) {
            if (url.scheme() != QLatin1String("https"))
                fail(redirects == 0 ? QStringLiteral("Only https addresses are allowed: ") + url.toString()
                                    : QStringLiteral("Insecure redirect"));
            m_exchange = std::make_unique<Exchange>(url, m_options);
            Response response = m_exchange->run(requestMessage(method, url, headers, body));
            const QList<QByteArray> location = headerValues(response.headers, "location");
            if (!isRedirect(response.status) || location.isEmpty())
                return response;
            if (redirects == m_options.maxRedirects)
                fail(QStringLiteral("Too many redirects"));
            url = url.resolved(QUrl::fromEncoded(location.first()));
            if (response.status != 307 && response.status != 308) {
                // As browsers do: the new address is fetched, without the form.
                method = "GET";
                body.clear();
                headers.removeIf([](const auto &header) { return sameName(header.first, "content-type"); });
            }
        }
    }

private:
    const Options m_options;
    std::unique_ptr<Exchange> m_exchange;
};

Client::Client(Options options) : m_options(std::move(options)) {}

Client::~Client() = default;

Response Client::post(const Request &request)
{
    if (!m_client)
        m_client = std::make_unique<TlsClient>(m_options);
    try {
        return m_client->followRedirects(request);
    } catch (const TransportError &) {
        throw;
    } catch (const std::exception &e) {
        throw TransportError(e.what());
    }
}

} // namespace httpexchange
