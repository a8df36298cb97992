// The stock query on ledgers of 100,000 and 1,000,000 products, through the client's own
// transport (HttpPost, its fixed 100 ms pause taken off) to localservice.
// Ours: one "Wspbase.getlist" as the page sends it, the first load (every product, with
// the category list) and a keyword search. Baseline: the same transport's round trip to a
// server of the same make that answers with the bytes of ours' reply from memory, plus the
// same result read by plain SQL with the best index inside SQLite on its file in this
// process. A last line sets the stand-in's peak memory against the size of the whole list.

#include "database.h"
#include "demosession.h"
#include "replyserver.h"
#include "requestrounds.h"
#include "servicefixture.h"
#include "wspbase.h"
#include "xhttp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr int kRounds = 5;
constexpr int kWarmUp = 1;
constexpr double kGoal = 2.0;
constexpr double kMemoryGoal = 3.0;

// Products hold it at every tenth thousand: the search reads every row.
const char Keyword[] = "0999";

void fillLedger(Database &db, std::int64_t ledger, int from, int to)
{
    Transaction transaction(db);
    Statement insert = db.query(
        "INSERT INTO spbase (ledger, b_spno, b_spname, b_spxh, b_sp2num, b_fenlei, b_spdw, b_cbprice,"
        " b_cgprice, b_spprice, b_kunum, fuser) VALUES (?, ?, ?, ?, ?, ?, '个', 2.1, 2.4, 3.5, ?, 'demo01')");
    char number[16], name[32], model[32], barcode[32], category[32];
    for (int i = from; i < to; ++i) {
        std::snprintf(number, sizeof number, "P%07d", i);
        std::snprintf(name, sizeof name, "测试商品%07d", i);
        std::snprintf(model, sizeof model, "规格%d", i % 97);
        std::snprintf(barcode, sizeof barcode, "69%011d", i * 7);
        std::snprintf(category, sizeof category, "分类%d", i % 20);
        insert.bindAll(ledger, std::string(number), std::string(name), std::string(model),
                       std::string(barcode), std::string(category), i % 500);
        insert.next();
        insert.reset();
    }
    transaction.commit();
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

#define PLAIN_COLUMNS                                                                                        \
    "SELECT id, b_fenlei, b_spno, b_spname, b_spxh, b_spother1, b_spdw, b_spother2, b_spother3, b_sp2num,"   \
    " b_cbprice, b_spprice, b_kunum, b_cgprice, fuser FROM spbase INDEXED BY spbase_ledger"

const Sql EveryProduct = PLAIN_COLUMNS " WHERE ledger = ?1 ORDER BY id";
const Sql KeywordProducts =
    PLAIN_COLUMNS " WHERE ledger = ?1 AND (b_spno LIKE ?2 ESCAPE '\\'"
                  " OR b_spname LIKE ?2 ESCAPE '\\' OR b_spxh LIKE ?2 ESCAPE '\\'"
                  " OR b_sp2num LIKE ?2 ESCAPE '\\' OR b_spother1 LIKE ?2 ESCAPE '\\'"
                  " OR b_spother2 LIKE ?2 ESCAPE '\\' OR b_spother3 LIKE ?2 ESCAPE '\\')"
                  " ORDER BY id";

// The rows of the list (and the category list of the first load) inside SQLite, and its time.
int queryRows(Database &db, std::int64_t ledger, bool firstLoad, double &ms)
{
    const auto start = std::chrono::steady_clock::now();
    Statement rows = firstLoad ? db.query(EveryProduct, ledger)
                               : db.query(KeywordProducts, ledger, "%" + std::string(Keyword) + "%");
    const int count = readRows(rows, 15);
    if (firstLoad)
        readCategories(db, ledger);
    ms = msSince(start);
    return count;
}

int itemsOf(const QString &reply)
{
    return int(reply.count(QLatin1String("\"b_spno\":")));
}

// The most memory the process has held since it started, in MiB.
double peakMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

struct Case
{
    const char *name;
    bool firstLoad;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ServiceFixture service;
    DemoSession demo;
    if (!demo.start(service, "bench_stock"))
        return 1;
    Database &db = *demo.db;
    const std::int64_t ledger = demo.ledger;
    const QString &token = demo.token;

    // The stand-in's certificate lies beside its CA.
    const QDir certs = QFileInfo(service.caFile()).dir();
    ReplyServer replies(certs.filePath(QStringLiteral("server.pem")),
                        certs.filePath(QStringLiteral("server.key")));

    const Case cases[] = {{"stock_query", true}, {"stock_keyword", false}};
    int filled = 0;
    double listMiB = 0;
    for (const int products : {100000, 1000000}) {
        fillLedger(db, ledger, filled, products);
        filled = products;
        for (const Case &c : cases) {
            QStringList fields{"s=Wspbase.getlist", "token=" + token, "t=1"};
            fields << (c.firstLoad ? QStringLiteral("isload=yes") : QStringLiteral("fkey=") + Keyword);
            // Through the transport, which waits as long as the list takes.
            std::string body;
            requestrounds::timedPost(service.url(), fields, [&](const QString &r) {
                body = r.toStdString();
                return true;
            });
            if (c.firstLoad)
                listMiB = double(body.size()) / (1024.0 * 1024.0);
            replies.setReply(std::move(body));
            int items = -1;
            int expected = 0;
            const std::optional<requestrounds::Medians> m = requestrounds::measure(
                kWarmUp, kRounds,
                [&] {
                    return requestrounds::timedPost(service.url(), fields, [&](const QString &r) {
                        items = itemsOf(r);
                        return true;
                    });
                },
                [&] {
                    const double transport =
                        requestrounds::timedPost(replies.url(), fields, [](const QString &) { return true; });
                    double query = 0;
                    expected = queryRows(db, ledger, c.firstLoad, query);
                    return transport < 0 ? -1 : transport + query;
                });
            if (!m || items != expected) {
                std::fprintf(stderr, "bench_stock: the service gave %d rows, SQLite %d\n", items, expected);
                return 1;
            }
            const std::string name = std::string(c.name) + "_" + std::to_string(products);
            requestrounds::print(name.c_str(), *m, kGoal);
        }
        replies.setReply({});
    }
    const double peak = peakMiB(service.processId());
    std::printf("stock_query_peak_memory_%d: ours %.0f MiB, baseline %.0f MiB (the whole list's reply), "
                "ratio %.2f (goal %g)\n",
                filled, peak, listMiB, peak / listMiB, kMemoryGoal);
    xhttp::finishRunningRequests(5000);
    return 0;
}
