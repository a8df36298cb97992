// One HttpPost round trip against the stand-in on loopback, its fixed 100 ms pause
// taken off, against curl posting the same body to the same server. Both open a
// new TLS connection for every request; the medians of the rounds are compared.

#include "servicefixture.h"
#include "xhttp.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 30;
constexpr int kWarmUp = 3;
constexpr double kPauseMs = 100.0;
constexpr double kGoal = 1.5;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Milliseconds from HttpPost to the reply callback, the pause taken off.
double ourRoundTrip(const QString &url, const QStringList &params)
{
    QObject receiver;
    QElapsedTimer timer;
    double elapsed = -1;
    timer.start();
    HttpPost(url, {}, params,
             HttpCallback(&receiver, [&](const QString &) { elapsed = double(timer.nsecsElapsed()) / 1e6; }),
             {});
    // An idle event loop, so that the main thread takes no processor from the request.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop] {
        if (xhttp::runningRequests() == 0)
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    return elapsed - kPauseMs;
}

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

    std::vector<double> ours;
    std::vector<double> baseline;
    for (int round = 0; round < kWarmUp + kRounds; ++round) {
        const double a = ourRoundTrip(service.url(), params);
        const double b = curlRoundTrip(service.url(), service.caFile(), bodyFile.fileName());
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "bench_request: a request failed\n");
            return 1;
        }
        if (round >= kWarmUp) {
            ours.push_back(a);
            baseline.push_back(b);
        }
    }
    const double x = median(ours);
    const double y = median(baseline);
    std::printf("request_round_trip: ours %.2f ms, baseline %.2f ms, ratio %.2f (goal %.1f)\n", x, y, x / y,
                kGoal);
    return 0;
}
