#pragma once

// The stand-in as the request benchmarks use it: started, its CA trusted by the client's
// transport, the demo account signed in, and its database open in this process.

#include "database.h"
#include "servicefixture.h"
#include "wspbase.h"
#include "xhttp.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <memory>

// The demo ledger's id in a stand-in's database. Its statement ends here: a statement left
// open keeps a read snapshot, and a later write on the same connection could not upgrade a
// snapshot that the stand-in has written past.
inline std::int64_t demoLedger(Database &db)
{
    Statement demo = db.query("SELECT ledger FROM users WHERE login = 'demo01'");
    return demo.next() ? demo.integer(0) : 0;
}

// Steps through every row and reads each of its `columns` as text, as a reply would; the rows.
inline int readRows(Statement &rows, int columns)
{
    int count = 0;
    while (rows.next()) {
        for (int column = 0; column < columns; ++column)
            (void)rows.text(column);
        ++count;
    }
    return count;
}

// The product categories of a first load: the ledger's own, then the others its products use.
inline void readCategories(Database &db, std::int64_t ledger)
{
    Statement listed = db.query("SELECT fname FROM fenlei WHERE ledger = ? AND ftype = 'spfl'", ledger);
    readRows(listed, 1);
    Statement used = db.query(wspbase::UsedCategoriesSql, ledger);
    readRows(used, 1);
}

struct DemoSession
{
    QString token;
    std::unique_ptr<Database> db;
    std::int64_t ledger = 0;

    // False, with the reason on stderr under `bench`'s name, when the stand-in does not start.
    bool start(ServiceFixture &service, const char *bench)
    {
        if (!service.start()) {
            std::fprintf(stderr, "%s: %s\n", bench, qPrintable(service.errorString()));
            return false;
        }
        xhttp::setExtraCaCertificates(service.caCertificates());
        const QJsonObject login =
            service.post({"s=wkuser.login", "ver=17", "u=demo01",
                          "p=" + ServiceFixture::md5Hex(QStringLiteral("demo123")), "t=1"});
        token = login.value("data").toObject().value("token").toString();
        db = std::make_unique<Database>(service.dbFile().toStdString());
        ledger = demoLedger(*db);
        return true;
    }
};
