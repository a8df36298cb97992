// One HttpPost round trip against the stand-in on loopback; both sides open a new TLS
// connection for every request. The medians of the rounds are compared.
// With the connection and the handshake counted: ours with no pause before the post,
// against curl posting the same body to the same server (its time_total).
// Without them: ours with its 100 ms pause, in which it connects, taken off, against a
// bare OpenSSL client that also connects and shakes hands first, idles until the same
// 100 ms have passed, then posts the same body and reads the reply; both are timed from
// the end of the pause. curl sends its request the moment its handshake ends, while both
// threads and the server's are still running; after an idle pause a request also pays for
// waking them (0.1 to 0.2 ms here), so curl is no baseline for a request after the pause.

#include "requestrounds.h"
#include "servicefixture.h"
#include "xhttp.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryFile>
#include <QThread>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kRounds = 30;
constexpr int kWarmUp = 3;
constexpr double kGoalWithHandshake = 1.0;
constexpr double kGoalWithoutHandshake = 1.2;

// curl's own time for the whole transfer.
double curlRoundTrip(const QString &url, const QString &caFile, const QString &bodyFile)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {"-s", "-o", "/dev/null", "-w", "%{time_total}", "--cacert", caFile, "-H",
                "content-type: application/x-www-form-urlencoded", "--data-binary", "@" + bodyFile, url});
    if (!curl.waitForFinished(30000) || curl.exitCode() != 0)
        return -1;
    bool valid = false;
    const double total = curl.readAllStandardOutput().trimmed().toDouble(&valid);
    return valid ? total * 1000.0 : -1;
}

// The reply is in once its head and Content-Length bytes of body are.
bool replyComplete(const std::string &reply)
{
    const std::size_t headEnd = reply.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return false;
    const std::size_t length = reply.find("Content-Length: ");
    if (length == std::string::npos || length > headEnd)
        return false;
    return reply.size() >= headEnd + 4 + std::stoul(reply.substr(length + 16));
}

// A bare TLS client after the pause: milliseconds from the end of `pauseMs` to the whole
// reply, the connection and the handshake made before; -1 on a failure.
double bareAfterPause(const QUrl &url, const QString &caFile, const std::string &message, int pauseMs)
{
    const QDeadlineTimer due(pauseMs, Qt::PreciseTimer);
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    if (SSL_CTX_load_verify_locations(context.get(), caFile.toLocal8Bit().constData(), nullptr) != 1)
        return -1;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(url.port()));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    const int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(context.get()), SSL_free);
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl.get()), "127.0.0.1");
    SSL_set_fd(ssl.get(), fd);
    double elapsed = -1;
    if (connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
        SSL_connect(ssl.get()) == 1) {
        // The same wait as the client's before its post.
        while (!due.hasExpired())
            QThread::usleep(ulong(std::min<qint64>(20000, due.remainingTimeNSecs() / 1000)));
        std::string reply;
        char buffer[16384];
        int read = 0;
        if (SSL_write(ssl.get(), message.data(), int(message.size())) == int(message.size())) {
            while (!replyComplete(reply) && (read = SSL_read(ssl.get(), buffer, sizeof buffer)) > 0)
                reply.append(buffer, std::size_t(read));
        }
        if (replyComplete(reply))
            elapsed =
                double(QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs() - due.deadlineNSecs()) / 1e6;
    }
    ssl.reset();
    close(fd);
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ServiceFixture service;
    if (!service.start()) {
        std::fprintf(stderr, "bench_request: %s\n", qPrintable(service.errorString()));
        return 1;
    }
    xhttp::setExtraCaCertificates(service.caCertificates());

    // A settings save: a real method, light on the server, so the client's share shows.
    const QString t = QString::number(QDateTime::currentSecsSinceEpoch());
    const QJsonObject login =
        service.post({"s=wkuser.login", "ver=17", "u=demo01",
                      "p=" + ServiceFixture::md5Hex(QStringLiteral("demo123")), "t=" + t});
    const QJsonObject data = login.value("data").toObject();
    const QStringList params = {
        "s=wkuser.jsonset",
        "jsonstr=" +
            QString::fromUtf8(QJsonDocument(data.value("jsonset").toObject()).toJson(QJsonDocument::Compact)),
        "token=" + data.value("token").toString(), "t=" + t};

    QTemporaryFile bodyFile;
    if (!bodyFile.open()) {
        std::fprintf(stderr, "bench_request: no temporary file\n");
        return 1;
    }
    const QByteArray body = xhttp::formBody(xhttp::signedCopy(params));
    bodyFile.write(body);
    bodyFile.flush();
    const QUrl url(service.url());
    const std::string message = "POST / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(url.port()) +
                                "\r\ncontent-type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body.toStdString();

    for (const bool withHandshake : {true, false}) {
        xhttp::setPauseBeforePost(withHandshake ? 0 : int(requestrounds::kPauseMs));
        const double pause = withHandshake ? 0 : requestrounds::kPauseMs;
        const std::optional<requestrounds::Medians> medians = requestrounds::measure(
            kWarmUp, kRounds,
            [&] {
                return requestrounds::timedPost(
                    service.url(), params, [](const QString &) { return true; }, pause);
            },
            [&] {
                return withHandshake ? curlRoundTrip(service.url(), service.caFile(), bodyFile.fileName())
                                     : bareAfterPause(url, service.caFile(), message, int(pause));
            });
        if (!medians) {
            std::fprintf(stderr, "bench_request: a request failed\n");
            return 1;
        }
        requestrounds::print(withHandshake ? "request_round_trip" : "request_round_trip_after_handshake",
                             *medians, withHandshake ? kGoalWithHandshake : kGoalWithoutHandshake);
    }
    return 0;
}
