// Loading a product list reply into a dataset, from the reply's bytes as they come off
// the connection, at 100,000 and 1,000,000 products. Ours takes the road of every list
// handler: the request client's reply text (xhttp::replyText: the UTF-8 bytes, escapes
// undone), json::parseReply, then checkRows and JsonToDataset of its rows, and the parsed
// reply freed. The same reply twice: as UTF-8, and with every character beyond ASCII
// written as a "\u" escape. The baseline is simdjson's DOM parse of the same bytes (the
// fastest plain parse on this machine). Also the rows alone, checkRows and JsonToDataset
// from the parsed reply. Best of several rounds for both sides, taken in turn.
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
#include <memory>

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
    Handlers, // bytes, request client's reply text, what a list handler does
    Simdjson,
};

// What a list handler does with its rows, the reply rule aside.
void showRows(const json::Reply &reply, Dataset &dataset)
{
    CheckedRows rows = checkRows(dataset, reply.rows());
    JsonToDataset(&dataset, std::move(rows));
}

// The road from the bytes to the loaded dataset (or to simdjson's tree, counted and
// dropped); the number of rows or items.
size_t run(Road road, QByteArray bytes, Dataset &dataset, simdjson::dom::parser &parser)
{
    switch (road) {
    case Road::Handlers:
        showRows(json::parseReply(xhttp::replyText(std::move(bytes)), {"data", "items"}), dataset);
        return size_t(dataset.recordCount());
    case Road::Simdjson: {
        const simdjson::dom::element root = parser.parse(bytes.constData(), size_t(bytes.size()));
        return simdjson::dom::array(root["data"]["items"]).size();
    }
    }
    return 0;
}

Dataset *newProducts()
{
    auto *dataset = new Dataset;
    productreply::defineFields(*dataset);
    dataset->open();
    return dataset;
}

struct Best
{
    double ours = 1e300;
    double baseline = 1e300;
};

// Ours and the baseline round by round, so that a busy machine weighs on both alike.
Best bestOf(const QByteArray &reply, int rows)
{
    simdjson::dom::parser parser;
    Best best;
    for (int round = 0; round < kRounds; ++round) {
        for (const Road road : {Road::Handlers, Road::Simdjson}) {
            // The dataset of a form that lives on: it shows the rows, it is not freed with them.
            std::unique_ptr<Dataset> dataset(newProducts());
            QByteArray bytes = copyOf(reply);
            QElapsedTimer timer;
            timer.start();
            const size_t n = run(road, std::move(bytes), *dataset, parser);
            double &side = road == Road::Handlers ? best.ours : best.baseline;
            side = std::min(side, ms(timer));
            if (n != size_t(rows)) {
                std::fprintf(stderr, "bench_dataset: %zu rows of %d\n", n, rows);
                std::exit(1);
            }
        }
    }
    return best;
}

// The rows alone, from the parsed reply, against simdjson's parse of the whole reply.
Best rowsOnly(const QByteArray &reply)
{
    simdjson::dom::parser parser;
    Best best;
    for (int round = 0; round < kRounds; ++round) {
        std::unique_ptr<Dataset> dataset(newProducts());
        const json::Reply parsed = json::parseReply(reply, {"data", "items"});
        QElapsedTimer timer;
        timer.start();
        showRows(parsed, *dataset);
        best.ours = std::min(best.ours, ms(timer));
        timer.start();
        run(Road::Simdjson, reply, *dataset, parser);
        best.baseline = std::min(best.baseline, ms(timer));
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
    std::unique_ptr<Dataset> dataset(newProducts());
    simdjson::dom::parser parser;
    run(road, std::move(bytes), *dataset, parser);
    const qint64 peak = statusKb("VmHWM");
    std::printf("%lld %lld\n", (peak - before) * 1024LL, qlonglong(dataset->memoryUsed()));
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

void line(const char *name, int rows, const Best &best)
{
    line(name, rows, best.ours, best.baseline, "ms", kTimeGoal);
}

int compare(int rows)
{
    const QByteArray reply = productreply::make(rows);
    line("reply_to_dataset_handlers", rows, bestOf(reply, rows));
    line("reply_to_dataset_handlers_escaped", rows, bestOf(productreply::escaped(reply), rows));
    line("rows_to_dataset_handlers_without_parse", rows, rowsOnly(reply));

    QTemporaryFile file;
    if (!file.open() || file.write(reply) != reply.size() || !file.flush())
        return 1;
    const Peak ours = peakOf("handlers", file.fileName());
    const Peak theirs = peakOf("simdjson", file.fileName());
    if (ours.peak < 0 || theirs.peak < 0) {
        std::fprintf(stderr, "bench_dataset: no peak measured\n");
        return 1;
    }
    const double replyMb = double(reply.size()) / kMb;
    line("dataset_memory", rows, ours.kept / kMb, replyMb, "MB", kMemoryGoal);
    line("reply_to_dataset_handlers_peak_memory", rows, ours.peak / kMb, replyMb, "MB", kMemoryGoal);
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
        return childPeak(args[2] == QLatin1String("handlers") ? Road::Handlers : Road::Simdjson, args[3]);
    for (const int rows : kSizes)
        if (compare(rows) != 0)
            return 1;
    return 0;
}
