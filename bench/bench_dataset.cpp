// JsonToDataset of a 100,000-product reply as a reply handler spends it: from the
// reply text the request client hands over (made from the reply's bytes before the
// clock starts) through json::parseReply, JsonToDataset of its rows and freeing the
// parsed reply; against simdjson's DOM parse of the same bytes (the fastest plain
// parse on this machine). Then JsonToDataset alone against the same parse. Also the
// memory the loaded dataset keeps, and the peak of the load, against the reply's
// size. Best of several rounds for both sides.

#include "platform/core/dataset.h"
#include "platform/core/json.h"
#include "productreply.h"
#include "u_data.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <simdjson.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRows = 100000;
constexpr int kRounds = 5;
constexpr double kTimeGoal = 3.0;
constexpr double kMemoryGoal = 3.0;

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

struct LoadTimes
{
    double whole; // parse, load and free of the parsed reply, as a reply handler spends it
    double load;  // JsonToDataset alone
};

// What a list handler does with the reply text, the reply rule aside.
void loadReply(const QString &text, Dataset &dataset, double *load = nullptr)
{
    const json::Reply reply = json::parseReply(text, {"data", "items"});
    QElapsedTimer part;
    part.start();
    JsonToDataset(&dataset, reply.rows());
    if (load)
        *load = ms(part);
}

LoadTimes loadOnce(const QString &text, Dataset &dataset)
{
    QElapsedTimer timer;
    timer.start();
    double load = 0;
    loadReply(text, dataset, &load);
    return {ms(timer), load};
}

double simdjsonOnce(simdjson::dom::parser &parser, const simdjson::padded_string &text, size_t &items)
{
    QElapsedTimer timer;
    timer.start();
    const simdjson::dom::element root = parser.parse(text);
    items = simdjson::dom::array(root["data"]["items"]).size();
    return ms(timer);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray reply = productreply::make(kRows);
    const QString text = QString::fromUtf8(reply);
    const simdjson::padded_string padded(reply.constData(), size_t(reply.size()));
    simdjson::dom::parser parser;

    double ours = 1e300, loadOnly = 1e300, baseline = 1e300;
    size_t items = 0;
    for (int round = 0; round < kRounds; ++round) {
        Dataset dataset;
        productreply::defineFields(dataset);
        const LoadTimes times = loadOnce(text, dataset);
        ours = std::min(ours, times.whole);
        loadOnly = std::min(loadOnly, times.load);
        baseline = std::min(baseline, simdjsonOnce(parser, padded, items));
        if (dataset.recordCount() != kRows || items != size_t(kRows)) {
            std::fprintf(stderr, "bench_dataset: %d rows loaded, %zu items parsed\n", dataset.recordCount(),
                         items);
            return 1;
        }
    }

    // Memory: what the loaded dataset keeps once the parsed reply is gone, and the
    // peak of the load while both are alive.
    malloc_trim(0);
    const qint64 before = heapInUse();
    qint64 peak = 0;
    Dataset dataset;
    productreply::defineFields(dataset);
    {
        const json::Reply parsed = json::parseReply(text, {"data", "items"});
        JsonToDataset(&dataset, parsed.rows());
        peak = heapInUse() - before;
    }
    const qint64 kept = heapInUse() - before;
    const double mb = 1024.0 * 1024.0;
    const double replyMb = double(reply.size()) / mb;

    std::printf("json_to_dataset: ours %.1f ms, baseline %.1f ms, ratio %.2f (goal %.1f)\n", ours, baseline,
                ours / baseline, kTimeGoal);
    std::printf("json_to_dataset_without_parse: ours %.1f ms, baseline %.1f ms, ratio %.2f (goal %.1f)\n",
                loadOnly, baseline, loadOnly / baseline, kTimeGoal);
    std::printf("dataset_memory: ours %.1f MB, baseline %.1f MB, ratio %.2f (goal %.1f)\n", double(kept) / mb,
                replyMb, double(kept) / mb / replyMb, kMemoryGoal);
    std::printf("json_to_dataset_peak_memory: ours %.1f MB, baseline %.1f MB, ratio %.2f (goal %.1f)\n",
                double(peak) / mb, replyMb, double(peak) / mb / replyMb, kMemoryGoal);
    return 0;
}
