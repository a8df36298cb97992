// A month's statistics of a ledger with 100,000 document lines, all in that month, and the
// year's summary of that ledger and of one with 1,000,000 lines over the year, through the
// client's own transport (HttpPost, its fixed 100 ms pause taken off) to localservice.
// Ours: one statistics request ("Wtjall.getsptj" per product, "Wtjall.getfstocktj" per
// day, "Wtjall.getevery" for the month and for the year). Baseline: the same transport's round trip for
// a request that the service answers without the database (an unknown method), plus
// the plain SQL of the same aggregates timed inside SQLite on its file in this process.
// So the ratio is what the service adds to the transport and the queries.

#include "database.h"
#include "demosession.h"
#include "requestrounds.h"
#include "servicefixture.h"
#include "xhttp.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kRounds = 9;
constexpr int kWarmUp = 2;
constexpr double kGoal = 2.0;
constexpr int kLinesPerDocument = 10;
constexpr int kProducts = 500;

// Documents `from` to `to`, the first 10,000 in March, the others over the whole year.
void fillLedger(Database &db, std::int64_t ledger, int from, int to)
{
    Transaction transaction(db);
    Statement document =
        db.query(R"(INSERT INTO fstock (ledger, fno, ftype, fdate, fcom, fmoney, flirun, fuser, fname)
                                     VALUES (?, '', ?, ?, ?, ?, ?, 'demo01', '演示账号'))");
    // Numbered as the service numbers them, after the demo ledger's own documents.
    Statement number = db.query("UPDATE fstock SET fno = ftype || id WHERE id = ?");
    Statement line = db.query(R"(INSERT INTO stock (ledger, doc, position, d_spno, d_spname, d_spxh, d_spdw,
                                                    d_spnum, d_spprice, d_spmoney)
                                 VALUES (?, ?, ?, ?, ?, '550ml', '瓶', ?, 2.5, ?))");
    char text[32];
    for (int d = from; d < to; ++d) {
        const std::string side = d % 3 == 0 ? "rk" : "ck";
        std::snprintf(text, sizeof text, "2026-%02d-%02d", d < 10000 ? 3 : 1 + d % 12, 1 + d % 28);
        document.bindAll(ledger, side, std::string(text), "客户" + std::to_string(d % 40),
                         std::to_string(25.0 * kLinesPerDocument), std::to_string(5.0));
        document.next();
        document.reset();
        const std::int64_t doc = db.lastInsertId();
        number.bindAll(doc);
        number.next();
        number.reset();
        for (int l = 0; l < kLinesPerDocument; ++l) {
            const int product = (d * kLinesPerDocument + l) % kProducts;
            std::snprintf(text, sizeof text, "P%05d", product);
            line.bindAll(ledger, doc, l + 1, std::string(text), "测试商品" + std::string(text), "10", "25");
            line.next();
            line.reset();
        }
    }
    transaction.commit();
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Runs the plain aggregate and reads every column of every row; its rows.
int runPlain(Statement rows, int columns)
{
    int count = 0;
    while (rows.next()) {
        for (int c = 0; c < columns; ++c)
            (void)rows.text(c);
        ++count;
    }
    return count;
}

int itemsOf(const QString &reply, const char *list)
{
    const QJsonObject data = QJsonDocument::fromJson(reply.toUtf8()).object().value("data").toObject();
    return data.value(list).isArray() ? int(data.value(list).toArray().size()) : -1;
}

// The plain SQL of the summary of a period.
int plainSummary(Database &d, std::int64_t l, const std::string &first, const std::string &last)
{
    runPlain(d.query(R"(SELECT ftype, SUM(fmoney), COUNT(*) FROM fstock
                        WHERE ledger = ? AND fdate BETWEEN ? AND ? GROUP BY ftype)",
                     l, first, last),
             3);
    runPlain(d.query(R"(SELECT ftype, SUM(fmoney), COUNT(*) FROM money
                        WHERE ledger = ? AND fdate BETWEEN ? AND ? GROUP BY ftype)",
                     l, first, last),
             3);
    runPlain(d.query(R"(SELECT s.d_spxh, s.d_spname, SUM(s.d_spmoney), SUM(s.d_spnum), s.d_spdw
                        FROM fstock f JOIN stock s ON s.doc = f.id
                        WHERE f.ledger = ? AND f.ftype = 'rk' AND f.fdate BETWEEN ? AND ?
                        GROUP BY s.d_spname, s.d_spxh, s.d_spdw ORDER BY s.d_spname)",
                     l, first, last),
             5);
    return runPlain(d.query(R"(SELECT s.d_spxh, s.d_spname, SUM(s.d_spmoney), SUM(s.d_spnum), s.d_spdw
                               FROM fstock f JOIN stock s ON s.doc = f.id
                               WHERE f.ledger = ? AND f.ftype = 'ck' AND f.fdate BETWEEN ? AND ?
                               GROUP BY s.d_spname, s.d_spxh, s.d_spdw ORDER BY s.d_spname)",
                            l, first, last),
                    5);
}

struct Case
{
    const char *name;
    QStringList fields;
    const char *list; // the reply's list whose rows are counted
    std::function<int(Database &db, std::int64_t ledger)> plain;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ServiceFixture service;
    DemoSession demo;
    if (!demo.start(service, "bench_statistics"))
        return 1;
    Database &db = *demo.db;
    const std::int64_t ledger = demo.ledger;
    const QString &token = demo.token;
    fillLedger(db, ledger, 0, 10000);

    const QStringList month{"sdate=2026-03-01", "edate=2026-03-31"};
    const Case cases[] = {
        {"statistics_products_month", QStringList{"s=Wtjall.getsptj", "xkeytype=", "xkey="} + month, "items",
         [](Database &d, std::int64_t l) {
             return runPlain(d.query(R"(SELECT s.d_spname,
                                               SUM(CASE f.ftype WHEN 'rk' THEN s.d_spmoney ELSE 0 END),
                                               SUM(CASE f.ftype WHEN 'ck' THEN s.d_spmoney ELSE 0 END),
                                               SUM(CASE f.ftype WHEN 'rk' THEN s.d_spnum ELSE 0 END),
                                               SUM(CASE f.ftype WHEN 'ck' THEN s.d_spnum ELSE 0 END)
                                        FROM fstock f JOIN stock s ON s.doc = f.id
                                        WHERE f.ledger = ? AND f.ftype IN ('ck', 'rk')
                                          AND f.fdate BETWEEN '2026-03-01' AND '2026-03-31'
                                        GROUP BY s.d_spname ORDER BY s.d_spname)",
                                     l),
                             5);
         }},
        {"statistics_documents_by_day",
         QStringList{"s=Wtjall.getfstocktj", "ftype=ck", "xgroup=fdate", "xkeytype=", "xkey="} + month,
         "items",
         [](Database &d, std::int64_t l) {
             return runPlain(d.query(R"(SELECT fdate, SUM(fmoney), SUM(flirun), COUNT(*) FROM fstock
                                        WHERE ledger = ? AND ftype = 'ck'
                                          AND fdate BETWEEN '2026-03-01' AND '2026-03-31'
                                        GROUP BY fdate ORDER BY fdate)",
                                     l),
                             4);
         }},
        {"statistics_month_summary", QStringList{"s=Wtjall.getevery", "qtype=month", "qkey=2026-03"},
         "cklist",
         [](Database &d, std::int64_t l) { return plainSummary(d, l, "2026-03-01", "2026-03-31"); }},
    };
    const QStringList bare{"s=Wtjall.none", "token=" + token, "t=1"};
    const Case year{
        "statistics_year_summary", QStringList{"s=Wtjall.getevery", "qtype=year", "qkey=2026"}, "cklist",
        [](Database &d, std::int64_t l) { return plainSummary(d, l, "2026-01-01", "2026-12-31"); }};
    std::vector<std::pair<Case, std::string>> rounds;
    for (const Case &c : cases)
        rounds.push_back({c, c.name});
    rounds.push_back({year, std::string(year.name) + "_100000"});
    rounds.push_back({year, std::string(year.name) + "_1000000"});
    for (const auto &[c, name] : rounds) {
        // The year on a ledger of 1,000,000 lines.
        if (name == rounds.back().second)
            fillLedger(db, ledger, 10000, 100000);
        const QStringList fields = c.fields + QStringList{"token=" + token, "t=1"};
        QString reply;
        int expected = 0;
        const std::optional<requestrounds::Medians> m = requestrounds::measure(
            kWarmUp, kRounds,
            [&] {
                return requestrounds::timedPost(service.url(), fields, [&](const QString &r) {
                    reply = r;
                    return true;
                });
            },
            [&] {
                const double transport =
                    requestrounds::timedPost(service.url(), bare, [](const QString &) { return true; });
                const auto start = std::chrono::steady_clock::now();
                expected = c.plain(db, ledger);
                const double query = msSince(start);
                return transport < 0 ? -1 : transport + query;
            });
        if (!m || itemsOf(reply, c.list) != expected) {
            std::fprintf(stderr, "bench_statistics: %s: the service gave %d rows, SQLite %d\n", name.c_str(),
                         itemsOf(reply, c.list), expected);
            return 1;
        }
        requestrounds::print(name.c_str(), *m, kGoal);
    }
    xhttp::finishRunningRequests(5000);
    return 0;
}
