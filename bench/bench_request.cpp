// One HttpPost round trip against the stand-in on loopback, against curl posting the
// same body to the same server; both open a new TLS connection for every request.
// Measured twice: with the connection and the handshake counted on both sides (ours
// with no pause before the post, curl's time_total), and without them on both sides
// (ours with its 100 ms pause, in which it connects, taken off; curl's time_total less
// its time_appconnect). The medians of the rounds are compared.

#include "requestrounds.h"
#include "servicefixture.h"
#include "xhttp.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryFile>

#include <cstdio>

namespace {

constexpr int kRounds = 30;
constexpr int kWarmUp = 3;
constexpr double kGoalWithHandshake = 1.0;
constexpr double kGoalWithoutHandshake = 1.2;

// curl's own time for the whole transfer, or for what follows the handshake.
double curlRoundTrip(const QString &url, const QString &caFile, const QString &bodyFile, bool withHandshake)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {"-s", "-o", "/dev/null", "-w", "%{time_total} %{time_appconnect}", "--cacert", caFile, "-H",
                "content-type: application/x-www-form-urlencoded", "--data-binary", "@" + bodyFile, url});
    if (!curl.waitForFinished(30000) || curl.exitCode() != 0)
        return -1;
    const QList<QByteArray> times = curl.readAllStandardOutput().trimmed().split(' ');
    if (times.size() != 2)
        return -1;
    const double total = times.at(0).toDouble();
    return (withHandshake ? total : total - times.at(1).toDouble()) * 1000.0;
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
    bodyFile.write(xhttp::formBody(xhttp::signedCopy(params)));
    bodyFile.flush();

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
                return curlRoundTrip(service.url(), service.caFile(), bodyFile.fileName(), withHandshake);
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
