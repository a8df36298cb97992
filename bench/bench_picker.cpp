// The product picker on ledgers of 1,000 and 100,000 products, through the client's own
// transport (HttpPost, its fixed 100 ms pause taken off) to localservice.
// Ours: one "Wspbase.getlistsel" request, the keyword search and the first list (with
// the category list). Baseline: the same transport's round trip to a server of the same
// make as the stand-in (cpp-httplib over TLS, one request per connection, no Nagle, its
// worker pool) that answers with the bytes of ours' reply from memory, plus the service's
// own queries with the same parameters timed inside SQLite on its file in this process.
// Both sides carry the same reply; the ratio is what the service adds to the transport
// and the queries.

#include "database.h"
#include "demosession.h"
#include "replyserver.h"
#include "requestrounds.h"
#include "servicefixture.h"
#include "wpeople.h"
#include "wspbase.h"
#include "xhttp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr int kRounds = 15;
constexpr int kWarmUp = 2;
constexpr double kGoal = 1.2;

// Products hold it at every tenth thousand: the search reads every row.
const char Keyword[] = "0999";

void fillLedger(Database &db, std::int64_t ledger, int from, int to)
{
    Transaction transaction(db);
    Statement insert = db.query("INSERT INTO spbase (ledger, b_spno, b_spname, b_spxh, b_sp2num, b_fenlei, "
                                "b_spprice, fuser) VALUES (?, ?, ?, ?, ?, ?, '3.5', 'demo01')");
    char number[16], name[32], model[32], barcode[32], category[32];
    for (int i = from; i < to; ++i) {
        std::snprintf(number, sizeof number, "P%06d", i);
        std::snprintf(name, sizeof name, "测试商品%06d", i);
        std::snprintf(model, sizeof model, "规格%d", i % 97);
        std::snprintf(barcode, sizeof barcode, "69%011d", i * 7);
        std::snprintf(category, sizeof category, "分类%d", i % 20);
        insert.bindAll(ledger, std::string(number), std::string(name), std::string(model),
                       std::string(barcode), std::string(category));
        insert.next();
        insert.reset();
    }
    transaction.commit();
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Rows of the picker's query inside SQLite, and its time.
int queryRows(Database &db, std::int64_t ledger, const std::string &key, bool categories, double &ms)
{
    const auto start = std::chrono::steady_clock::now();
    Statement rows = db.query(wspbase::PickerSearchSql, ledger, "ck", wspbase::DemoCustomer, key,
                              wpeople::containsPattern(key));
    const int count = readRows(rows, 15);
    if (categories)
        readCategories(db, ledger);
    ms = msSince(start);
    return count;
}

int itemsOf(const QString &reply)
{
    const QJsonObject data = QJsonDocument::fromJson(reply.toUtf8()).object().value("data").toObject();
    return data.value("items").isArray() ? int(data.value("items").toArray().size()) : -1;
}

struct Case
{
    const char *name;
    std::string key;
    bool firstLoad;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ServiceFixture service;
    if (!service.start()) {
        std::fprintf(stderr, "bench_picker: %s\n", qPrintable(service.errorString()));
        return 1;
    }
    xhttp::setExtraCaCertificates(service.caCertificates());
    const QJsonObject login = service.post({"s=wkuser.login", "ver=17", "u=demo01",
                                            "p=" + ServiceFixture::md5Hex(QStringLiteral("demo123")), "t=1"});
    const QString token = login.value("data").toObject().value("token").toString();
    Database db(service.dbFile().toStdString());
    Statement demo = db.query("SELECT ledger FROM users WHERE login = 'demo01'");
    demo.next();
    const std::int64_t ledger = demo.integer(0);

    // The stand-in's certificate lies beside its CA.
    const QDir certs = QFileInfo(service.caFile()).dir();
    ReplyServer replies(certs.filePath(QStringLiteral("server.pem")),
                        certs.filePath(QStringLiteral("server.key")));

    const Case cases[] = {{"search", Keyword, false}, {"first_list", "", true}};
    int filled = 0;
    for (const int products : {1000, 100000}) {
        fillLedger(db, ledger, filled, products);
        filled = products;
        for (const Case &c : cases) {
            QStringList fields{"s=Wspbase.getlistsel",
                               "kcom=" + QString::fromUtf8(wspbase::DemoCustomer),
                               "ftype=ck",
                               "fkey=" + QString::fromStdString(c.key),
                               "token=" + token,
                               "t=1"};
            if (c.firstLoad)
                fields << "isload=yes";
            replies.setReply(service.postBody(ServiceFixture::signedBody(fields)).toStdString());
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
                        requestrounds::timedPost(replies.url(), fields, [](const QString &) { return true; });
                    double query = 0;
                    expected = queryRows(db, ledger, c.key, c.firstLoad, query);
                    return transport < 0 ? -1 : transport + query;
                });
            if (!m || itemsOf(reply) != expected) {
                std::fprintf(stderr, "bench_picker: the service gave %d rows, SQLite %d\n", itemsOf(reply),
                             expected);
                return 1;
            }
            const std::string name = "picker_" + std::string(c.name) + "_" + std::to_string(products);
            requestrounds::print(name.c_str(), *m, kGoal);
        }
    }
    xhttp::finishRunningRequests(5000);
    return 0;
}
