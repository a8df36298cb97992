// The save of a 200-line outbound document: HttpPost to the stand-in and back, its
// fixed 100 ms pause taken off, against the very same transaction (the save handler
// on the same SQLite file, in one BEGIN ... COMMIT) run directly in this process.
// The medians of the rounds are compared.

#include "accounts.h"
#include "database.h"
#include "requestrounds.h"
#include "servicefixture.h"
#include "wfstock.h"
#include "xhttp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

namespace {

constexpr int kRounds = 20;
constexpr int kWarmUp = 3;
constexpr int kLines = 200;
constexpr double kGoal = 2.0;

// The fields the document form sends, with 200 lines of the demo products.
QStringList documentFields(const QString &token)
{
    static const char *const numbers[] = {"100001", "100002", "100003", "100004", "100005", "100006"};
    QJsonArray lines;
    for (int i = 0; i < kLines; ++i)
        lines.append(QJsonObject{{"d_spno", numbers[i % 6]},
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
    return {"s=Wfstock.kucuninsert", "fno=",          "ftype=ck",       "fdh=20261216-101055",
            "fdate=2026-12-16",      "fcom=华联超市", "fpeople=王经理", "ftel=0571-1",
            "faddress=文三路88号",   "fother1=",      "fother2=",       "fother3=",
            "fname=演示账号",        "flirun=360.00", "fmoney=720.00",  "sinfo=" + sinfo,
            "token=" + token,        "t=1700000000"};
}

// The same transaction on the service's file, without HTTP, TLS, signing or dispatch.
double directSave(Database &db, const Caller &caller, const QStringList &fields)
{
    std::vector<Form::Field> pairs;
    for (const QString &f : fields)
        pairs.emplace_back(f.section('=', 0, 0).toStdString(), f.section('=', 1).toStdString());
    QElapsedTimer timer;
    timer.start();
    const Form form(std::move(pairs));
    const ServiceConfig config;
    Transaction transaction(db);
    Request request{form, caller, db, config};
    const Json data = wfstock::kucuninsert(request);
    if (!reply::succeeded(data))
        return -1;
    transaction.commit();
    return double(timer.nsecsElapsed()) / 1e6;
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
    const QJsonObject login = service.post({"s=wkuser.login", "ver=17", "u=demo01",
                                            "p=" + ServiceFixture::md5Hex(QStringLiteral("demo123")), "t=1"});
    const QString token = login.value("data").toObject().value("token").toString();
    const QStringList fields = documentFields(token);

    Database db(service.dbFile().toStdString());
    const std::optional<Caller> caller = accounts::findSession(db, token.toStdString());
    if (!caller) {
        std::fprintf(stderr, "bench_document: the demo login fails\n");
        return 1;
    }

    const auto saved = [](const QString &reply) { return reply.contains(QLatin1String("\"msg\":\"add\"")); };
    const std::optional<requestrounds::Medians> medians = requestrounds::measure(
        kWarmUp, kRounds, [&] { return requestrounds::timedPost(service.url(), fields, saved); },
        [&] { return directSave(db, *caller, fields); });
    if (!medians) {
        std::fprintf(stderr, "bench_document: a save was refused\n");
        return 1;
    }
    requestrounds::print("document_save", *medians, kGoal);
    xhttp::finishRunningRequests(5000);
    return 0;
}
