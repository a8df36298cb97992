// The save of an outbound document whose lines name different products of a ledger of
// 100,000 products. Ours: HttpPost to the stand-in and back (the client's fixed 100 ms
// pause taken off), which parses, checks and stores the document and moves the stock.
// Baseline: the plain SQL of the same save on the same file in this process, in one
// BEGIN ... COMMIT: the document row, one INSERT per line, per line one stock-log row of
// the product's old and new stock and one stock UPDATE by product number, the receivable. Printed for 200
// lines against the baseline, and for 1,000 lines against ours at 200 (a save must grow with its lines, not
// their square).
// Neither side's time holds a checkpoint of the write-ahead log: the stand-in copies the log
// into the database on a thread of its own once no request is being served, after the reply,
// and the baseline's connection has automatic checkpoints off too and checkpoints after its
// clock has stopped. Each side's save starts with the log copied and no checkpoint running.

#include "database.h"
#include "requestrounds.h"
#include "servicefixture.h"
#include "xhttp.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kProducts = 100000;
constexpr int kRounds = 15;
constexpr int kWarmUp = 3;
constexpr double kGoal = 2.0;
constexpr double kLinearGoal = 6.0;

std::string productNumber(int i)
{
    char number[16];
    std::snprintf(number, sizeof number, "P%06d", i % kProducts);
    return number;
}

std::int64_t fillLedger(Database &db)
{
    Transaction transaction(db);
    Statement demo = db.query("SELECT ledger FROM users WHERE login = 'demo01'");
    demo.next();
    const std::int64_t ledger = demo.integer(0);
    Statement insert =
        db.query("INSERT INTO spbase (ledger, b_spno, b_spname, b_spdw, b_spprice, b_kunum, fuser) "
                 "VALUES (?, ?, ?, '瓶', '1.8', '1000000', 'demo01')");
    for (int i = 0; i < kProducts; ++i) {
        insert.bindAll(ledger, productNumber(i), "测试商品" + std::to_string(i));
        insert.next();
        insert.reset();
    }
    transaction.commit();
    return ledger;
}

// Lines spread over the whole ledger, each naming a product of its own.
std::vector<std::string> lineProducts(int lines)
{
    std::vector<std::string> numbers;
    for (int i = 0; i < lines; ++i)
        numbers.push_back(productNumber(i * (kProducts / lines) + 17));
    return numbers;
}

// The fields the document form sends.
QStringList documentFields(const QString &token, const std::vector<std::string> &numbers)
{
    QJsonArray lines;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        lines.append(QJsonObject{{"d_spno", QString::fromStdString(numbers[i])},
                                 {"d_spname", QStringLiteral("商品%1").arg(i + 1)},
                                 {"d_spxh", "550ml"},
                                 {"d_other1", ""},
                                 {"d_spdw", "瓶"},
                                 {"d_spnum", "2.00"},
                                 {"d_spprice", "1.80"},
                                 {"d_spmoney", "3.6"},
                                 {"d_other2", ""},
                                 {"d_cbprice", "0.9"},
                                 {"d_other3", ""}});
    const QString sinfo = QString::fromUtf8(QJsonDocument(lines).toJson(QJsonDocument::Compact));
    const QString total = QString::number(3.6 * double(numbers.size()), 'f', 2);
    return {"s=Wfstock.kucuninsert", "fno=",          "ftype=ck",        "fdh=20261216-101055",
            "fdate=2026-12-16",      "fcom=华联超市", "fpeople=王经理",  "ftel=0571-1",
            "faddress=文三路88号",   "fother1=",      "fother2=",        "fother3=",
            "fname=演示账号",        "flirun=1.00",   "fmoney=" + total, "sinfo=" + sinfo,
            "token=" + token,        "t=1700000000"};
}

// The whole log copied into the database, waiting out a checkpoint the stand-in runs.
bool checkpointed(Database &db)
{
    for (int attempt = 0; attempt < 5000; ++attempt) {
        if (db.checkpoint())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The same save in plain SQL, the lines already in memory; milliseconds, or -1 when the log
// could not be copied.
double plainSave(Database &db, std::int64_t ledger, const std::vector<std::string> &numbers)
{
    if (!checkpointed(db))
        return -1;
    const auto start = std::chrono::steady_clock::now();
    Transaction transaction(db);
    db.run(
        "INSERT INTO fstock (ledger, fno, ftype, fdh, fdate, fcom, fpeople, ftel, faddress, fmoney, flirun, "
        "fuser, fname) VALUES (?, '', 'ck', '20261216-101055', '2026-12-16', '华联超市', '王经理', "
        "'0571-1', '文三路88号', ?, '1.00', 'demo01', '演示账号')",
        ledger, std::to_string(3.6 * double(numbers.size())));
    const std::int64_t doc = db.lastInsertId();
    const std::string fno = "ck" + std::to_string(doc);
    db.run("UPDATE fstock SET fno = ? WHERE id = ?", fno, doc);
    Statement line = db.query("INSERT INTO stock (ledger, doc, position, d_spno, d_spname, d_spxh, d_spdw, "
                              "d_spnum, d_spprice, d_spmoney, d_cbprice, d_cbmoney) "
                              "VALUES (?, ?, ?, ?, ?, '550ml', '瓶', 2, 1.8, 3.6, 0.9, 1.8)");
    Statement log =
        db.query("INSERT INTO spbaselog (ledger, pdatetime, pspno, pspname, pspxh, pspdw, poldstock, "
                 "pnewstock, pother, fuser) "
                 "SELECT ledger, datetime('now', 'localtime'), b_spno, b_spname, b_spxh, b_spdw, "
                 "b_kunum, b_kunum - 2, ?, 'demo01' FROM spbase WHERE ledger = ? AND b_spno = ?");
    const std::string reason = "出库单" + fno + "保存";
    Statement stock = db.query("UPDATE spbase SET b_kunum = b_kunum - 2 WHERE ledger = ? AND b_spno = ?");
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        line.bindAll(ledger, doc, std::int64_t(i + 1), numbers[i], "商品" + std::to_string(i + 1));
        line.next();
        line.reset();
        log.bindAll(reason, ledger, numbers[i]);
        log.next();
        log.reset();
        stock.bindAll(ledger, numbers[i]);
        stock.next();
        stock.reset();
    }
    db.run("INSERT INTO money (ledger, fno, ftype, fdh, fcom, fdate, fmoney, fskmoney, fuser, fname) "
           "VALUES (?, ?, 'ck', '20261216-101055', '华联超市', '2026-12-16', ?, 0, 'demo01', '演示账号')",
           ledger, fno, std::to_string(3.6 * double(numbers.size())));
    transaction.commit();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return checkpointed(db) ? ms : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ServiceFixture service;
    if (!service.start()) {
        std::fprintf(stderr, "bench_document: %s\n", qPrintable(service.errorString()));
        return 1;
    }
    xhttp::setExtraCaCertificates(service.caCertificates());
    Database db(service.dbFile().toStdString());
    db.setAutomaticCheckpoints(false);
    const std::int64_t ledger = fillLedger(db);
    const QJsonObject login = service.post({"s=wkuser.login", "ver=17", "u=demo01",
                                            "p=" + ServiceFixture::md5Hex(QStringLiteral("demo123")), "t=1"});
    const QString token = login.value("data").toObject().value("token").toString();

    const auto saved = [](const QString &reply) { return reply.contains(QLatin1String("\"msg\":\"add\"")); };
    std::optional<requestrounds::Medians> medians[2];
    const int sizes[2] = {200, 1000};
    for (int i = 0; i < 2; ++i) {
        const std::vector<std::string> numbers = lineProducts(sizes[i]);
        const QStringList fields = documentFields(token, numbers);
        medians[i] = requestrounds::measure(
            kWarmUp, kRounds, [&] { return requestrounds::timedPost(service.url(), fields, saved); },
            [&] { return plainSave(db, ledger, numbers); });
        if (!medians[i]) {
            std::fprintf(stderr, "bench_document: a save of %d lines was refused or its log not copied\n",
                         sizes[i]);
            return 1;
        }
    }
    requestrounds::print("document_save_200", *medians[0], kGoal);
    requestrounds::print("document_save_1000", *medians[1], kGoal);
    std::printf(
        "document_save_growth: ours %.2f ms at 1000 lines, baseline %.2f ms at 200, ratio %.2f (goal %g)\n",
        medians[1]->ours, medians[0]->ours, medians[1]->ours / medians[0]->ours, kLinearGoal);
    xhttp::finishRunningRequests(5000);
    return 0;
}
