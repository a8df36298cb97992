// One HttpPost round trip against the stand-in on loopback, its fixed 100 ms pause
// taken off, against curl posting the same body to the same server. Both open a
// new TLS connection for every request (ours during its pause, so its handshake is
// not counted); the medians of the rounds are compared.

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
constexpr double kGoal = 1.5;

// curl's own time for the whole transfer, connection and TLS handshake included.
double curlRoundTrip(const QString &url, const QString &caFile, const QString &bodyFile)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {"-s", "-o", "/dev/null", "-w", "%{time_total}", "--cacert", caFile, "-H",
                "content-type: application/x-www-form-urlencoded", "--data-binary", "@" + bodyFile, url});
    if (!curl.waitForFinished(30000) || curl.exitCode() != 0)
        return -1;
    return curl.readAllStandardOutput().trimmed().toDouble() * 1000.0;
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

    const std::optional<requestrounds::Medians> medians = requestrounds::measure(
        kWarmUp, kRounds,
        [&] { return requestrounds::timedPost(service.url(), params, [](const QString &) { return true; }); },
        [&] { return curlRoundTrip(service.url(), service.caFile(), bodyFile.fileName()); });
    if (!medians) {
        std::fprintf(stderr, "bench_request: a request failed\n");
        return 1;
    }
    requestrounds::print("request_round_trip", *medians, kGoal);
    return 0;
}
