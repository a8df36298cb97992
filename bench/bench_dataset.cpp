// Loading a product list reply into a dataset, from the reply's bytes as they come off
// the connection, at 100,000 and 1,000,000 products. Ours takes the client's road:
// the request client's reply text (xhttp::replyText: the UTF-8 bytes, escapes undone),
// then what a list handler does, json::parseReply and JsonToDataset of its rows, and
// the parsed reply freed. The baseline is simdjson's DOM parse of the same bytes (the
// fastest plain parse on this machine). Also ours from the bytes without the request
// client's step, and JsonToDataset alone. Best of several rounds for both sides.
// Memory: the dataset kept, and the peak of each side from the bytes on, each side in
// a child process of its own (VmHWM of /proc/self/status), against the reply's size.

#include "platform/core/dataset.h"
#include "platform/core/json.h"
#include "productreply.h"
#include "u_data.h"
#include "xhttp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>

#include <simdjson.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kSizes[] = {100000, 1000000};
constexpr int kRounds = 5;
constexpr double kTimeGoal = 3.0;
constexpr double kMemoryGoal = 3.0;
constexpr double kMb = 1024.0 * 1024.0;

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// A fresh copy of the bytes for a road that consumes them, made outside the clock.
QByteArray copyOf(const QByteArray &bytes)
{
    return QByteArray(bytes.constData(), bytes.size());
}

enum class Road
{
    Client,    // bytes, request client's reply text, handler
    FromBytes, // bytes, handler
    Simdjson,
};

// What a list handler does with the reply text, the reply rule aside.
void loadReply(const QByteArray &utf8, Dataset &dataset)
{
    const json::Reply reply = json::parseReply(utf8, {"data", "items"});
    JsonToDataset(&dataset, reply.rows());
}

// The road from the bytes to the loaded dataset (or to simdjson's tree, counted and
// dropped); the number of rows or items.
size_t run(Road road, QByteArray bytes, Dataset &dataset, simdjson::dom::parser &parser)
{
    switch (road) {
    case Road::Client:
        loadReply(xhttp::replyText(std::move(bytes)), dataset);
        return size_t(dataset.recordCount());
    case Road::FromBytes:
        loadReply(bytes, dataset);
        return size_t(dataset.recordCount());
    case Road::Simdjson: {
        const simdjson::dom::element root = parser.parse(bytes.constData(), size_t(bytes.size()));
        return simdjson::dom::array(root["data"]["items"]).size();
    }
    }
    return 0;
}

double bestOf(Road road, const QByteArray &reply, int rows)
{
    simdjson::dom::parser parser;
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        Dataset dataset;
        productreply::defineFields(dataset);
        QByteArray bytes = copyOf(reply);
        QElapsedTimer timer;
        timer.start();
        const size_t n = run(road, std::move(bytes), dataset, parser);
        best = std::min(best, ms(timer));
        if (n != size_t(rows)) {
            std::fprintf(stderr, "bench_dataset: %zu rows of %d\n", n, rows);
            std::exit(1);
        }
    }
    return best;
}

double loadOnly(const QByteArray &reply)
{
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        Dataset dataset;
        productreply::defineFields(dataset);
        const json::Reply parsed = json::parseReply(reply, {"data", "items"});
        QElapsedTimer timer;
        timer.start();
        JsonToDataset(&dataset, parsed.rows());
        best = std::min(best, ms(timer));
    }
    return best;
}

qint64 statusKb(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// In the child: reads the reply, runs one road and prints the peak above what the
// process held before the bytes came, in bytes, and the dataset's own size.
int childPeak(Road road, const QString &path)
{
    malloc_trim(0);
    const qint64 before = statusKb("VmRSS");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    QByteArray bytes = file.readAll();
    file.close();
    // The peak counts from here: "5" resets VmHWM to the present size.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return 1;
    clear.close();
    Dataset dataset;
    productreply::defineFields(dataset);
    simdjson::dom::parser parser;
    run(road, std::move(bytes), dataset, parser);
    const qint64 peak = statusKb("VmHWM");
    std::printf("%lld %lld\n", (peak - before) * 1024LL, qlonglong(dataset.memoryUsed()));
    return 0;
}

struct Peak
{
    double peak = -1;
    double kept = -1;
};

Peak peakOf(const char *road, const QString &path)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--peak"), QLatin1String(road), path});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return {};
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    return {figures.value(0).toDouble(), figures.value(1).toDouble()};
}

void line(const char *name, int rows, double ours, double baseline, const char *unit, double goal)
{
    std::printf("%s_%d: ours %.1f %s, baseline %.1f %s, ratio %.2f (goal %.1f)\n", name, rows, ours, unit,
                baseline, unit, ours / baseline, goal);
    std::fflush(stdout);
}

int compare(int rows)
{
    const QByteArray reply = productreply::make(rows);
    const double client = bestOf(Road::Client, reply, rows);
    const double fromBytes = bestOf(Road::FromBytes, reply, rows);
    const double simdjson = bestOf(Road::Simdjson, reply, rows);
    const double load = loadOnly(reply);

    QTemporaryFile file;
    if (!file.open() || file.write(reply) != reply.size() || !file.flush())
        return 1;
    const Peak ours = peakOf("client", file.fileName());
    const Peak theirs = peakOf("simdjson", file.fileName());
    if (ours.peak < 0 || theirs.peak < 0) {
        std::fprintf(stderr, "bench_dataset: no peak measured\n");
        return 1;
    }
    const double replyMb = double(reply.size()) / kMb;

    line("reply_to_dataset", rows, client, simdjson, "ms", kTimeGoal);
    line("reply_bytes_to_dataset_without_unescape", rows, fromBytes, simdjson, "ms", kTimeGoal);
    line("json_to_dataset_without_parse", rows, load, simdjson, "ms", kTimeGoal);
    line("dataset_memory", rows, ours.kept / kMb, replyMb, "MB", kMemoryGoal);
    line("reply_to_dataset_peak_memory", rows, ours.peak / kMb, replyMb, "MB", kMemoryGoal);
    std::printf("  (simdjson's peak from the same bytes: %.1f MB, %.2f x the reply)\n", theirs.peak / kMb,
                theirs.peak / double(reply.size()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--peak"))
        return childPeak(args[2] == QLatin1String("client") ? Road::Client : Road::Simdjson, args[3]);
    for (const int rows : kSizes)
        if (compare(rows) != 0)
            return 1;
    return 0;
}
