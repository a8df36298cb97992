// The product picker's keyword search on a ledger of 100,000 products: one
// "Wspbase.getlistsel" request to localservice (its own TLS connection, as the
// client's requests have) against the same query with the same parameters run
// by the sqlite3 tool on the service's database file.

#include "database.h"
#include "servicefixture.h"
#include "wpeople.h"
#include "wspbase.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QProcess>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int Products = 100000;
constexpr int Runs = 15;
constexpr double Goal = 2.0;
// Ten products hold it, spread over the whole table: the search reads every row.
const char Keyword[] = "09999";

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::int64_t fillLedger(const std::string &dbFile)
{
    Database db(dbFile);
    Transaction transaction(db);
    Statement demo = db.query("SELECT ledger FROM users WHERE login = 'demo01'");
    demo.next();
    const std::int64_t ledger = demo.integer(0);
    char number[16], name[32], model[32], barcode[32];
    for (int i = 0; i < Products; ++i) {
        std::snprintf(number, sizeof number, "P%06d", i);
        std::snprintf(name, sizeof name, "测试商品%06d", i);
        std::snprintf(model, sizeof model, "规格%d", i % 97);
        std::snprintf(barcode, sizeof barcode, "69%011d", i * 7);
        db.run("INSERT INTO spbase (ledger, b_spno, b_spname, b_spxh, b_sp2num, b_fenlei, b_spprice, fuser) "
               "VALUES (?, ?, ?, ?, ?, '饮料', '3.5', 'demo01')",
               ledger, std::string(number), std::string(name), std::string(model), std::string(barcode));
    }
    transaction.commit();
    return ledger;
}

// An SQL text literal for the tool's .parameter command.
std::string literal(const std::string &text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

struct Search
{
    std::string host;
    int port;
    std::string caFile;
    std::string body;
};

// Rows of the reply, -1 when it failed.
int askService(const Search &search)
{
    httplib::SSLClient client(search.host, search.port);
    client.set_ca_cert_path(search.caFile.c_str());
    client.enable_server_certificate_verification(true);
    httplib::Result result = client.Post("/", search.body, "application/x-www-form-urlencoded");
    if (!result || result->status != 200)
        return -1;
    const nlohmann::json reply = nlohmann::json::parse(result->body, nullptr, false);
    if (!reply.is_object() || !reply["data"].is_object() || !reply["data"]["items"].is_array())
        return -1;
    return int(reply["data"]["items"].size());
}

// Rows the tool printed, -1 when it failed.
int askSqlite(const QString &dbFile, const QByteArray &script)
{
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), dbFile});
    tool.write(script);
    tool.closeWriteChannel();
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return -1;
    return int(tool.readAllStandardOutput().count('\n'));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ServiceFixture service;
    if (!service.start()) {
        std::fprintf(stderr, "bench_picker: %s\n", qPrintable(service.errorString()));
        return 1;
    }
    const std::int64_t ledger = fillLedger(service.dbFile().toStdString());

    const nlohmann::json login = nlohmann::json::parse(
        service
            .postBody(ServiceFixture::signedBody(
                {"s=wkuser.login", "ver=17", "u=demo01", "p=" + ServiceFixture::md5Hex("demo123"), "t=1"}))
            .toStdString(),
        nullptr, false);
    if (!login.is_object() || !login["data"]["token"].is_string()) {
        std::fprintf(stderr, "bench_picker: the demo login fails\n");
        return 1;
    }
    const QString customer = QString::fromUtf8(wspbase::DemoCustomer);
    const QUrl url(service.url());
    const Search search{
        url.host().toStdString(), url.port(), service.caFile().toStdString(),
        ServiceFixture::signedBody({"s=Wspbase.getlistsel", "kcom=" + customer, "ftype=ck",
                                    QStringLiteral("fkey=") + Keyword,
                                    "token=" + QString::fromStdString(login["data"]["token"]), "t=1"})
            .toStdString()};

    const std::string script = ".parameter init\n"
                               ".parameter set ?1 " +
                               std::to_string(ledger) +
                               "\n"
                               ".parameter set ?2 'ck'\n"
                               ".parameter set ?3 " +
                               literal(wspbase::DemoCustomer) +
                               "\n"
                               ".parameter set ?4 " +
                               literal(Keyword) +
                               "\n"
                               ".parameter set ?5 " +
                               literal(wpeople::containsPattern(Keyword)) + "\n" + wspbase::PickerSearchSql +
                               ";\n";
    const QByteArray toolScript = QByteArray::fromStdString(script);

    std::vector<double> ours, baseline;
    int serviceRows = 0, sqliteRows = 0;
    for (int run = -2; run < Runs; ++run) { // two runs to warm the caches first
        Clock::time_point start = Clock::now();
        serviceRows = askService(search);
        const double serviceMs = msSince(start);
        start = Clock::now();
        sqliteRows = askSqlite(service.dbFile(), toolScript);
        const double sqliteMs = msSince(start);
        if (serviceRows < 0 || sqliteRows < 0 || serviceRows != sqliteRows) {
            std::fprintf(stderr, "bench_picker: service gave %d rows, sqlite3 %d\n", serviceRows, sqliteRows);
            return 1;
        }
        if (run >= 0) {
            ours.push_back(serviceMs);
            baseline.push_back(sqliteMs);
        }
    }
    const double oursMs = median(ours);
    const double baselineMs = median(baseline);
    std::printf("picker_search: ours %.1f ms, baseline %.1f ms, ratio %.2f (goal %g)\n", oursMs, baselineMs,
                oursMs / baselineMs, Goal);
    std::fprintf(stderr, "bench_picker: %d products, keyword %s, %d rows found\n", Products, Keyword,
                 serviceRows);
    return 0;
}
