// One page of 20 documents from a ledger of 100,000 and of 1,000,000 outbound documents over
// two years, as the document list asks for it: the first page of the last 30 days as the
// page opens, the last page of a year, and at 100,000 a keyword query and an advanced query
// with two conditions. Ours: HttpPost to the stand-in and back (the client's fixed 100 ms
// pause taken off), which reads the filter, counts and sums the hits, settles the page and
// reads its 20 rows with what was received against each. Baseline: the same count and
// page written out as plain SQL for that one query, run on the same file in this process.

#include "amount.h"
#include "database.h"
#include "demosession.h"
#include "requestrounds.h"
#include "servicefixture.h"
#include "xhttp.h"

#include <QCoreApplication>
#include <QDate>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRounds = 15;
constexpr int kWarmUp = 3;
constexpr double kGoal = 2.0;

// Documents `from` to `to` of two years; 50 customers; amounts 1 to 1,000.
void fillLedger(Database &db, std::int64_t ledger, int from, int to)
{
    Transaction transaction(db);
    Statement document = db.query(
        "INSERT INTO fstock (ledger, fno, ftype, fdh, fdate, fcom, fpeople, ftel, faddress, fother1, fmoney,"
        " flirun, fuser, fname) VALUES (?1, ?2, 'ck', ?3, ?4, ?5, '王经理', '0571-88001234', '文三路88号',"
        " '送货上门', ?6, 1, 'demo01', '演示账号')");
    Statement money = db.query("INSERT INTO money (ledger, fno, ftype, fdh, fcom, fdate, fmoney, fuser)"
                               " VALUES (?1, ?2, 'ck', ?3, ?5, ?4, ?6, 'demo01')");
    const QDate today = QDate::currentDate();
    for (int i = from; i < to; ++i) {
        const std::string fno = "bench" + std::to_string(i);
        const std::string date = today.addDays(-(i % 730)).toString("yyyy-MM-dd").toStdString();
        const std::string customer = "客户" + std::to_string(i % 50);
        const std::string amount = std::to_string(1 + i % 1000);
        for (Statement *s : {&document, &money}) {
            s->bindAll(ledger, fno, "BH" + std::to_string(i), date, customer, amount);
            s->next();
            s->reset();
        }
    }
    transaction.commit();
}

// The plain SQL of one list query: its count and sum, then its page (?4 the query's value, if
// it has one, ?5 the rows before the page).
double plainList(Database &db, std::int64_t ledger, Sql total, Sql page, const std::string &first,
                 const std::string &last, const std::string &value, std::int64_t offset)
{
    const auto start = std::chrono::steady_clock::now();
    Statement hits =
        value.empty() ? db.query(total, ledger, first, last) : db.query(total, ledger, first, last, value);
    hits.next();
    if (hits.integer(0) == 0)
        return -1;
    Statement rows = db.query(page, ledger, first, last, value, offset);
    int read = 0;
    while (rows.next()) {
        for (int column = 0; column < 15; ++column)
            rows.text(column);
        ++read;
    }
    // A full page, or what the last one holds.
    return read == std::min<std::int64_t>(20, hits.integer(0) - offset)
               ? std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count()
               : -1;
}

#define PLAIN_COLUMNS                                                                                        \
    "SELECT f.fno, f.fdh, f.fcom, f.fpeople, f.ftel, f.faddress, f.fother1, f.fother2, f.fother3, f.fdate,"  \
    " f.fmoney, f.flirun, COALESCE(m.fskmoney, 0), f.fname, f.fuser"                                         \
    " FROM fstock f LEFT JOIN money m ON m.ledger = ?1 AND m.fno = f.fno"

#define PLAIN_KEYWORD                                                                                        \
    " WHERE f.ledger = ?1 AND f.ftype = 'ck' AND f.fdate BETWEEN ?2 AND ?3"                                  \
    " AND (f.fdh LIKE ?4 ESCAPE '\\' OR f.fcom LIKE ?4 ESCAPE '\\' OR f.fpeople LIKE ?4 ESCAPE '\\'"         \
    " OR f.ftel LIKE ?4 ESCAPE '\\' OR f.faddress LIKE ?4 ESCAPE '\\' OR f.fother1 LIKE ?4 ESCAPE '\\'"      \
    " OR f.fother2 LIKE ?4 ESCAPE '\\' OR f.fother3 LIKE ?4 ESCAPE '\\' OR f.fname LIKE ?4 ESCAPE '\\')"

#define PLAIN_ADVANCED                                                                                       \
    " WHERE f.ledger = ?1 AND f.ftype = 'ck' AND f.fdate BETWEEN ?2 AND ?3 AND f.fmoney > 500 AND f.fcom = " \
    "?4"

// The sum as the service adds money up, in whole cents.
#define PLAIN_RANGE " WHERE f.ledger = ?1 AND f.ftype = 'ck' AND f.fdate BETWEEN ?2 AND ?3"

const Sql KeywordTotal = "SELECT COUNT(*), " AMOUNT_SUM("f.fmoney") " FROM fstock f" PLAIN_KEYWORD;
const Sql KeywordPage = PLAIN_COLUMNS PLAIN_KEYWORD " ORDER BY f.fdate DESC, f.id DESC LIMIT 20 OFFSET ?5";
const Sql AdvancedTotal = "SELECT COUNT(*), " AMOUNT_SUM("f.fmoney") " FROM fstock f" PLAIN_ADVANCED;
const Sql AdvancedPage = PLAIN_COLUMNS PLAIN_ADVANCED " ORDER BY f.fdate DESC, f.id DESC LIMIT 20 OFFSET ?5";
const Sql RangeTotal = "SELECT COUNT(*), " AMOUNT_SUM("f.fmoney") " FROM fstock f" PLAIN_RANGE;
// The page's ids from the index first, then their rows.
const Sql RangePage = PLAIN_COLUMNS " JOIN (SELECT f.id FROM fstock f" PLAIN_RANGE
                                    " ORDER BY f.fdate DESC, f.id DESC LIMIT 20 OFFSET ?5) p ON p.id = f.id"
                                    " ORDER BY f.fdate DESC, f.id DESC";

std::int64_t rangeRows(Database &db, std::int64_t ledger, const std::string &first, const std::string &last)
{
    Statement hits = db.query(RangeTotal, ledger, first, last);
    hits.next();
    return hits.integer(0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ServiceFixture service;
    DemoSession demo;
    if (!demo.start(service, "bench_lists"))
        return 1;
    Database &db = *demo.db;
    const std::int64_t ledger = demo.ledger;
    const QString &token = demo.token;

    const QDate today = QDate::currentDate();
    const QString last = today.toString("yyyy-MM-dd");
    // A year, as a user looks back over it, and the month the page opens with.
    const QString yearStart = today.addDays(-365).toString("yyyy-MM-dd");
    const QString monthStart = today.addDays(-30).toString("yyyy-MM-dd");
    const auto fields = [&](const QString &first, std::int64_t page) {
        return QStringList{"s=Wfstock.getList", "page=" + QString::number(page),
                           "perpage=20",        "ftype=ck",
                           "sdate=" + first,    "edate=" + last,
                           "token=" + token,    "t=1700000000"};
    };
    const auto listed = [](const QString &reply) { return reply.contains(QLatin1String("\"fno\":\"bench")); };

    struct Query
    {
        std::string name;
        QStringList fields;
        Sql total;
        Sql page;
        QString first;
        std::string value;
        std::int64_t offset;
    };
    int filled = 0;
    for (const int documents : {100000, 1000000}) {
        fillLedger(db, ledger, filled, documents);
        filled = documents;
        const std::int64_t yearPages =
            (rangeRows(db, ledger, yearStart.toStdString(), last.toStdString()) + 19) / 20;
        const std::string size = "_" + std::to_string(documents);
        std::vector<Query> queries{
            {"list_30_days" + size, fields(monthStart, 1) + QStringList{"xlike="}, RangeTotal, RangePage,
             monthStart, "", 0},
            {"list_last_page" + size, fields(yearStart, yearPages) + QStringList{"xlike="}, RangeTotal,
             RangePage, yearStart, "", (yearPages - 1) * 20},
        };
        if (documents == 100000) {
            queries.push_back({"list_keyword_page", fields(yearStart, 1) + QStringList{"xlike=客户17"},
                               KeywordTotal, KeywordPage, yearStart, "%客户17%", 0});
            queries.push_back({"list_advanced_page",
                               fields(yearStart, 1) + QStringList{"xkey1=fmoney>!*500", "xkey2=fcom=!*客户3"},
                               AdvancedTotal, AdvancedPage, yearStart, "客户3", 0});
        }
        for (const Query &q : queries) {
            const std::optional<requestrounds::Medians> medians = requestrounds::measure(
                kWarmUp, kRounds, [&] { return requestrounds::timedPost(service.url(), q.fields, listed); },
                [&] {
                    return plainList(db, ledger, q.total, q.page, q.first.toStdString(), last.toStdString(),
                                     q.value, q.offset);
                });
            if (!medians) {
                std::fprintf(stderr, "bench_lists: %s found no page\n", q.name.c_str());
                return 1;
            }
            requestrounds::print(q.name.c_str(), *medians, kGoal);
        }
    }
    xhttp::finishRunningRequests(5000);
    return 0;
}
