// The first request after the client starts, against a later one of the same run.
// Every start is a process of its own, so that the first request meets the TLS
// library and the CA certificates unread, as after a real start. The client prepares
// TLS once the login dialog is painted; here the user then takes a second to type
// before pressing Enter. Both requests are the same login, timed alike from HttpPost
// to the reply callback, the fixed pause taken off.

#include "requestrounds.h"
#include "servicefixture.h"
#include "xhttp.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cstdio>

namespace {

constexpr int kStarts = 9;
constexpr int kLaterRounds = 5;
constexpr double kGoal = 2.0;
constexpr unsigned long kTypingMs = 1000;

QStringList loginFields()
{
    return {"s=wkuser.login", "ver=17", "u=demo01", "p=" + ServiceFixture::md5Hex(QStringLiteral("demo123")),
            "t=" + QString::number(QDateTime::currentSecsSinceEpoch())};
}

// One start: prints "<first ms> <later ms>".
int child(const QString &url, const QString &caFile, bool prepare)
{
    // As the product settings give it: the file is read by the first one who needs it.
    xhttp::setExtraCaCertificates([caFile] {
        QFile file(caFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    });
    if (prepare)
        xhttp::prepareTls();
    QThread::msleep(kTypingMs);
    const auto ok = [](const QString &reply) { return reply.contains(QLatin1String("\"token\"")); };
    const double first = requestrounds::timedPost(url, loginFields(), ok);
    std::vector<double> later;
    for (int i = 0; i < kLaterRounds; ++i)
        later.push_back(requestrounds::timedPost(url, loginFields(), ok));
    if (first < 0 || *std::min_element(later.begin(), later.end()) < 0)
        return 1;
    std::printf("%f %f\n", first, requestrounds::median(later));
    return 0;
}

std::optional<requestrounds::Medians> starts(const QString &url, const QString &caFile, bool prepare)
{
    std::vector<double> first;
    std::vector<double> later;
    for (int i = 0; i < kStarts; ++i) {
        QProcess start;
        start.start(QCoreApplication::applicationFilePath(),
                    {"--child", url, caFile, prepare ? "prepare" : "none"});
        if (!start.waitForFinished(60000) || start.exitCode() != 0)
            return std::nullopt;
        const QList<QByteArray> times = start.readAllStandardOutput().trimmed().split(' ');
        if (times.size() != 2)
            return std::nullopt;
        first.push_back(times.at(0).toDouble());
        later.push_back(times.at(1).toDouble());
    }
    return requestrounds::Medians{requestrounds::median(first), requestrounds::median(later)};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args.at(1) == QLatin1String("--child"))
        return child(args.at(2), args.at(3), args.at(4) == QLatin1String("prepare"));

    ServiceFixture service;
    if (!service.start()) {
        std::fprintf(stderr, "bench_firstrequest: %s\n", qPrintable(service.errorString()));
        return 1;
    }
    const auto prepared = starts(service.url(), service.caFile(), true);
    const auto unprepared = starts(service.url(), service.caFile(), false);
    if (!prepared || !unprepared) {
        std::fprintf(stderr, "bench_firstrequest: a request failed\n");
        return 1;
    }
    requestrounds::print("first_request", *prepared, kGoal);
    std::printf("(first request with TLS not prepared ahead: %.2f ms, later %.2f ms)\n", unprepared->ours,
                unprepared->baseline);
    return 0;
}
