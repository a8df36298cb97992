// Statistics in the stand-in service: totals per grouping and filter over a ledger of
// known documents and money records (the expected figures are summed by hand below),
// the summary of a day, a month and a year, and the refusal of every grouping, filter,
// side or period that a method does not know.

#include "database.h"
#include "servicefixture.h"
#include "testaccounts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

const QString Demo = QStringLiteral("demo01");
const QString DemoPassword = QStringLiteral("demo123");

// One line of a document, written by storeDocument into table stock as d_spname, d_spnum,
// d_spmoney and d_other1.
struct LineRow
{
    const char *name;
    double num;
    double money;
    const char *other1;
};

// One document in table fstock. side becomes both ftype and the prefix of fno, and lines are
// stored with positions 1, 2 and so on, in order.
struct DocumentRow
{
    const char *side;
    const char *date;
    const char *fcom;
    const char *fpeople;
    const char *fname;
    const char *fother1;
    double fmoney;
    double flirun;
    std::initializer_list<LineRow> lines;
};

// The demo ledger's documents. Sums by hand:
//   outbound 2026 by day    03-05: 300.50 / 55.10 / 2   03-20: 50.25 / 10.05 / 1   04-02: 300 / 60 / 1
//   outbound 2026 by month  03: 350.75 / 65.15 / 3      04: 300 / 60 / 1
//   lines 2026, outbound    可乐 46 / 380   矿泉水 30 / 180.50   绿茶 13 / 90.25
//   lines 2026, inbound     矿泉水 100 / 400   绿茶 50 / 150
const DocumentRow Documents[] = {
    {"ck",
     "2026-03-05",
     "华联超市",
     "王经理",
     "演示账号",
     "线上",
     100.50,
     20.10,
     {{"矿泉水", 10, 60.50, ""}, {"绿茶", 8, 40.00, "A"}}},
    {"ck",
     "2026-03-05",
     "百货大楼",
     "李主任",
     "店员",
     "门店",
     200.00,
     35.00,
     {{"矿泉水", 20, 120.00, ""}, {"可乐", 16, 80.00, ""}}},
    {"ck", "2026-03-20", "华联超市", "王经理", "店员", "线上", 50.25, 10.05, {{"绿茶", 5, 50.25, ""}}},
    {"ck", "2026-04-02", "华联超市", "王经理", "演示账号", "", 300.00, 60.00, {{"可乐", 30, 300.00, ""}}},
    {"ck", "2025-12-31", "华联超市", "王经理", "演示账号", "", 999.00, 99.00, {{"矿泉水", 1, 999.00, ""}}},
    {"rk", "2026-03-10", "水厂", "", "演示账号", "", 400.00, 0, {{"矿泉水", 100, 400.00, ""}}},
    {"rk", "2026-04-15", "茶厂", "", "店员", "", 150.00, 0, {{"绿茶", 50, 150.00, ""}}},
};

// One row of table money under the demo ledger; the totals show the "ck" and "ys" rows counting as
// receivables and the "rk" row as payables.
struct MoneyRow
{
    const char *ftype;
    const char *fno;
    const char *fcom;
    const char *fdate;
    double fmoney;
    double fskmoney;
    const char *ysyfclass;
    const char *ysyftitle;
    const char *fname;
};

// Receivables 2026 by party: 华联超市 180.50 / 50 / 2 / 130.50, 百货大楼 200 / 200 / 1 / 0.
const MoneyRow MoneyRows[] = {
    {"ck", "ck1", "华联超市", "2026-03-05", 100.50, 50, "批发", "", "演示账号"},
    {"ck", "ck2", "百货大楼", "2026-03-05", 200.00, 200, "零售", "", "店员"},
    {"ys", "ys1", "华联超市", "2026-03-21", 80.00, 0, "批发", "押金", "演示账号"},
    {"rk", "rk6", "水厂", "2026-03-10", 400.00, 100, "", "", "演示账号"},
};

// When "data" is missing the result is empty, so code reads as 0 and items as an empty array.
QJsonObject dataOf(const QJsonObject &reply)
{
    return reply.value("data").toObject();
}

// Numbers print with up to 15 significant digits and no trailing zeros, so a sum of 300.50 reads
// "300.5" and noise past 15 digits is rounded away. Anything else prints as its string, and a
// missing member prints as "".
QString valueText(const QJsonValue &value)
{
    return value.isDouble() ? QString::number(value.toDouble(), 'g', 15) : value.toString();
}

// Each item as its members' values joined by "|", in the order of `members`.
QStringList rowsOf(const QJsonArray &items, const QStringList &members)
{
    QStringList rows;
    for (const QJsonValue &item : items) {
        QStringList values;
        for (const QString &m : members)
            values << valueText(item.toObject().value(m));
        rows << values.join('|');
    }
    return rows;
}

// Inserts the document, then its lines tied to the new row's id. fuser is demo01 even for the
// other ledger's document, and every line's d_spprice is 0.
void storeDocument(Database &db, std::int64_t ledger, const DocumentRow &d, int number)
{
    // fno is the side plus the running number, so the fifth document, on side "ck", gets "ck5" and
    // the sixth gets "rk6", which the money row rk6 repeats.
    const std::string fno = d.side + std::to_string(number);
    // Amounts go in as std::to_string text with six decimals, so 100.50 is stored as "100.500000".
    db.run(
        R"(INSERT INTO fstock (ledger, fno, ftype, fdate, fcom, fpeople, fother1, fmoney, flirun, fuser, fname)
              VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'demo01', ?))",
        ledger, fno, d.side, d.date, d.fcom, d.fpeople, d.fother1, std::to_string(d.fmoney),
        std::to_string(d.flirun), d.fname);
    // Read right after the fstock insert and before any line insert, so every line points at this
    // document.
    const std::int64_t doc = db.lastInsertId();
    int position = 0;
    for (const LineRow &l : d.lines)
        db.run(R"(INSERT INTO stock (ledger, doc, position, d_spname, d_other1, d_spnum, d_spprice, d_spmoney)
                  VALUES (?, ?, ?, ?, ?, ?, 0, ?))",
               ledger, doc, ++position, l.name, l.other1, std::to_string(l.num), std::to_string(l.money));
}

} // namespace

// QTest runs initTestCase first, then the other slots in declared order, each _data slot filling
// the table of the slot after it, and cleanupTestCase last. All of them share the one service and
// its filled database.
class TestWtjall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void totals_data();
    void totals();
    void summary_data();
    void summary();
    void refusals_data();
    void refusals();
    void statisticsRight();

private:
    QJsonObject post(QStringList fields, const QString &token = QString()) const;
    QString login(const QString &user, const QString &password) const;

    ServiceFixture m_service;
    QString m_demo;
};

// Starts the service, adds a second ledger and two sub-accounts of the demo account, and logs in
// as demo. It then writes every fixture row straight into the database file in one transaction.
void TestWtjall::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    const std::int64_t other = testaccounts::addLedger(m_service, "第二账套", "other01", "other123");
    QVERIFY(other > 0);
    // The rights "0,1" of clerk01 and "5" of analyst01 decide statisticsRight: only the analyst
    // may read the summary.
    QVERIFY(testaccounts::addSubAccount(m_service, Demo, "clerk01", "clerk123", "0,1"));
    QVERIFY(testaccounts::addSubAccount(m_service, Demo, "analyst01", "analyst123", "5"));
    m_demo = login(Demo, DemoPassword);
    QVERIFY(!m_demo.isEmpty());

    Database db(m_service.dbFile().toStdString());
    Transaction transaction(db);
    Statement ledger = db.query("SELECT ledger FROM users WHERE login = 'demo01'");
    QVERIFY(ledger.next());
    // One running number across all seven documents, whatever their side, gives fno ck1 to ck5,
    // rk6 and rk7.
    int number = 0;
    for (const DocumentRow &d : Documents)
        storeDocument(db, ledger.integer(0), d, ++number);
    for (const MoneyRow &m : MoneyRows)
        db.run(R"(INSERT INTO money (ledger, fno, ftype, fcom, fdate, fmoney, fskmoney, ysyfclass, ysyftitle,
                                     fuser, fname)
                  VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'demo01', ?))",
               ledger.integer(0), m.fno, m.ftype, m.fcom, m.fdate, std::to_string(m.fmoney),
               std::to_string(m.fskmoney), m.ysyfclass, m.ysyftitle, m.fname);
    // Another ledger's figures must never count.
    storeDocument(
        db, other,
        {"ck", "2026-03-05", "华联超市", "王经理", "演示账号", "线上", 7777, 777, {{"矿泉水", 1, 7777, "A"}}},
        1);
    // Same fno, party and date as the demo's ck1, so mixing ledgers would raise the receivables of
    // 华联超市 by 7777.
    db.run(R"(INSERT INTO money (ledger, fno, ftype, fcom, fdate, fmoney, fuser)
              VALUES (?, 'ck1', 'ck', '华联超市', '2026-03-05', 7777, 'other01'))",
           other);
    transaction.commit();
}

void TestWtjall::cleanupTestCase()
{
    QVERIFY(m_service.stop());
}

QJsonObject TestWtjall::post(QStringList fields, const QString &token) const
{
    // Every call carries a token and the fixed time t. An empty token means the demo's, so
    // statisticsRight passes its own.
    fields << "token=" + (token.isEmpty() ? m_demo : token) << "t=1700000000";
    return m_service.post(fields);
}

QString TestWtjall::login(const QString &user, const QString &password) const
{
    // Sends the password as its MD5 hex, with no token; a refused login has no token member and so
    // returns an empty text.
    const QJsonObject reply = m_service.post(
        {"s=wkuser.login", "ver=17", "u=" + user, "p=" + ServiceFixture::md5Hex(password), "t=1700000000"});
    return dataOf(reply).value("token").toString();
}

// The members each method's rows are compared by, in order.
QStringList membersOf(const QString &method)
{
    // The method name without "s=" picks the members; any other name, Wtjall.getsptj here, gets
    // the product columns.
    if (method == "Wtjall.getfstocktj")
        return {"xtitle", "xfmoney", "xflirun", "xcount"};
    if (method == "Wtjall.getysyftj")
        return {"xtitle", "xfmoney", "xfskmoney", "xcount", "xfqkmoney"};
    return {"xtitle", "ckmoney", "cknum", "rkmoney", "rknum"};
}

void TestWtjall::totals_data()
{
    QTest::addColumn<QStringList>("fields"); // "s" first
    QTest::addColumn<QStringList>("rows");   // each row's members joined by "|" (membersOf)

    const QString documents = QStringLiteral("s=Wtjall.getfstocktj");
    const QString month = QStringLiteral("xgroup=DATE_FORMAT(fdate,'%Y-%m')");
    const QString year = QStringLiteral("xgroup=YEAR(fdate)");
    const QStringList outbound{documents, "ftype=ck"};
    // For the 03-05 row, ck1 and ck2 give 100.50 + 200.00 = 300.5 and 20.10 + 35.00 = 55.1 over 2
    // documents. The 2025 document falls outside the range that totals() adds.
    QTest::newRow("outbound by day") << outbound + QStringList{"xgroup=fdate"}
                                     << QStringList{"2026-03-05|300.5|55.1|2", "2026-03-20|50.25|10.05|1",
                                                    "2026-04-02|300|60|1"};
    // xkey without xkeytype sets no filter, so March is ck1 + ck2 + ck3 = 350.75 over 3 documents.
    QTest::newRow("outbound by month, the value of no filter ignored")
        << outbound + QStringList{month, "xkey=ignored"}
        << QStringList{"2026-03|350.75|65.15|3", "2026-04|300|60|1"};
    QTest::newRow("outbound by year") << outbound + QStringList{year} << QStringList{"2026|650.75|125.15|4"};
    // The empty fother1 of the fourth document forms its own group, printed as an empty title
    // before "|".
    QTest::newRow("outbound by custom field")
        << outbound + QStringList{"xgroup=fother1"}
        << QStringList{"|300|60|1", "线上|150.75|30.15|2", "门店|200|35|1"};
    // ck2 belongs to another party, so March keeps ck1 + ck3: 100.50 + 50.25 = 150.75 and 20.10 +
    // 10.05 = 30.15.
    QTest::newRow("outbound of one customer by month")
        << outbound + QStringList{month, "xkeytype=fcom", "xkey=华联超市"}
        << QStringList{"2026-03|150.75|30.15|2", "2026-04|300|60|1"};
    QTest::newRow("outbound of one maker by year")
        << outbound + QStringList{year, "xkeytype=fname", "xkey=店员"} << QStringList{"2026|250.25|45.05|2"};
    QTest::newRow("outbound of one contact")
        << outbound + QStringList{year, "xkeytype=fpeople", "xkey=李主任"} << QStringList{"2026|200|35|1"};
    // "华联" is only the start of "华联超市", and the filter matches whole values, so no row is
    // returned.
    QTest::newRow("outbound of nobody: equality, not a part")
        << outbound + QStringList{"xgroup=fdate", "xkeytype=fcom", "xkey=华联"} << QStringList{};
    QTest::newRow("inbound by month")
        << QStringList{documents, "ftype=rk", month} << QStringList{"2026-03|400|0|1", "2026-04|150|0|1"};

    const QStringList receivables{"s=Wtjall.getysyftj", "ftype=ys"};
    // Both the ck1 and the ys1 money rows count for 华联超市: 100.50 + 80 = 180.5 owed, 50 + 0 = 50
    // received, and xfqkmoney 180.5 - 50 = 130.5.
    QTest::newRow("receivables by party") << receivables + QStringList{"xgroup=fcom"}
                                          << QStringList{"华联超市|180.5|50|2|130.5", "百货大楼|200|200|1|0"};
    QTest::newRow("receivables of a class by party")
        << receivables + QStringList{"xgroup=fcom", "xkeytype=ysyfclass", "xkey=批发"}
        << QStringList{"华联超市|180.5|50|2|130.5"};
    QTest::newRow("receivables by maker") << receivables + QStringList{"xgroup=fname"}
                                          << QStringList{"店员|200|200|1|0", "演示账号|180.5|50|2|130.5"};
    QTest::newRow("receivables with a remark by day")
        << receivables + QStringList{"xgroup=fdate", "xkeytype=ysyftitle", "xkey=押金"}
        << QStringList{"2026-03-21|80|0|1|80"};
    // Payables take the rk6 money row alone: 400 owed, 100 received and 300 left.
    QTest::newRow("payables by year")
        << QStringList{"s=Wtjall.getysyftj", "ftype=yf", year} << QStringList{"2026|400|100|1|300"};

    const QStringList products{"s=Wtjall.getsptj"};
    // Per product, outbound then inbound. 矿泉水 is 60.50 + 120 = 180.5 over 10 + 20 = 30 outbound
    // and 400 over 100 inbound; the 2025 line of 999 falls outside the range.
    QTest::newRow("every product") << products
                                   << QStringList{"可乐|380|46|0|0", "矿泉水|180.5|30|400|100",
                                                  "绿茶|90.25|13|150|50"};
    // The product filter is named mcom, while fcom is refused (see refusals_data). It keeps ck1,
    // ck3 and ck4, so 绿茶 is 40 + 50.25 = 90.25 over 8 + 5 = 13.
    QTest::newRow("products of one customer's documents")
        << products + QStringList{"xkeytype=mcom", "xkey=华联超市"}
        << QStringList{"可乐|300|30|0|0", "矿泉水|60.5|10|0|0", "绿茶|90.25|13|0|0"};
    QTest::newRow("products of one maker's documents")
        << products + QStringList{"xkeytype=fname", "xkey=店员"}
        << QStringList{"可乐|80|16|0|0", "矿泉水|120|20|0|0", "绿茶|50.25|5|150|50"};
    // Only the 绿茶 line of ck1 carries "A"; the other ledger's "A" line must not count.
    QTest::newRow("products by a line's custom field")
        << products + QStringList{"xkeytype=d_other1", "xkey=A"} << QStringList{"绿茶|40|8|0|0"};
}

void TestWtjall::totals()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, rows);
    // Every row asks for all of 2026, which leaves out the document of 2025-12-31 and its 999.
    const QJsonObject data = dataOf(post(fields + QStringList{"sdate=2026-01-01", "edate=2026-12-31"}));
    QCOMPARE(data.value("code").toInt(), 200);
    // The list comparison is positional, so the order of the rows is checked as well as each row.
    QCOMPARE(rowsOf(data.value("items").toArray(), membersOf(fields.first().mid(2))), rows);
}

void TestWtjall::summary_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("figures"); // rk, ck, ys, yf: amount and count
    QTest::addColumn<QStringList>("cklist");
    QTest::addColumn<QStringList>("rklist");

    // On 2026-03-05 the money rows ck1 and ck2 give receivables of 100.50 + 200 = 300.50 over 2.
    // cklist sums the lines of ck1 and ck2, so 矿泉水 is 60.50 + 120 = 180.5 over 30.
    QTest::newRow("day") << "day"
                         << "2026-03-05"
                         << "0.00 0 300.50 2 300.50 2 0.00 0"
                         << QStringList{"可乐|80|16", "矿泉水|180.5|30", "绿茶|40|8"} << QStringList{};
    // March adds ck3 to outbound (350.75 over 3) and ys1 to receivables (300.50 + 80 = 380.50 over
    // 3). rk6 counts both as an inbound document and as payables (400 over 1).
    QTest::newRow("month") << "month"
                           << "2026-03"
                           << "400.00 1 350.75 3 380.50 3 400.00 1"
                           << QStringList{"可乐|80|16", "矿泉水|180.5|30", "绿茶|90.25|13"}
                           << QStringList{"矿泉水|400|100"};
    // 2025 has only the 999 document and no money rows, so the money sides are 0.00 over 0.
    QTest::newRow("year") << "year"
                          << "2025"
                          << "0.00 0 999.00 1 0.00 0 0.00 0" << QStringList{"矿泉水|999|1"} << QStringList{};
}

void TestWtjall::summary()
{
    QFETCH(QString, type);
    QFETCH(QString, key);
    QFETCH(QString, figures);
    QFETCH(QStringList, cklist);
    QFETCH(QStringList, rklist);
    const QJsonObject data = dataOf(post({"s=Wtjall.getevery", "qtype=" + type, "qkey=" + key}));
    QCOMPARE(data.value("code").toInt(), 200);
    const QJsonObject items = data.value("items").toObject();
    QStringList shown;
    // Amounts are read as two-decimal strings and counts through valueText, in the order rk, ck,
    // ys, yf.
    for (const char *side : {"rk", "ck", "ys", "yf"})
        shown << items.value(QString(side) + "money").toString()
              << valueText(items.value(QString(side) + "num"));
    QCOMPARE(shown.join(' '), figures);
    QCOMPARE(rowsOf(data.value("cklist").toArray(), {"d_spname", "spmoney", "spnum"}), cklist);
    QCOMPARE(rowsOf(data.value("rklist").toArray(), {"d_spname", "spmoney", "spnum"}), rklist);
}

void TestWtjall::refusals_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("message");

    const QString group = QStringLiteral("统计方式不正确");
    const QString key = QStringLiteral("查询条件不正确");
    const QStringList range{"sdate=2026-01-01", "edate=2026-12-31"};
    // Each refusal row carries the full 2026 range, so the named member alone decides the refusal.
    QTest::newRow("SQL as grouping") << QStringList{"s=Wtjall.getfstocktj", "ftype=ck",
                                                    "xgroup=fcom); DROP TABLE fstock;--"} +
                                            range
                                     << group;
    // Groupings are checked per method: this month form over mdate is refused for documents, and
    // so is fcom, which receivables accept.
    QTest::newRow("another method's grouping")
        << QStringList{"s=Wtjall.getfstocktj", "ftype=ck", "xgroup=DATE_FORMAT(mdate,'%Y-%m')"} + range
        << group;
    QTest::newRow("party as document grouping")
        << QStringList{"s=Wtjall.getfstocktj", "ftype=ck", "xgroup=fcom"} + range << group;
    QTest::newRow("no grouping") << QStringList{"s=Wtjall.getfstocktj", "ftype=ck", "xgroup="} + range
                                 << group;
    QTest::newRow("SQL as filter") << QStringList{"s=Wtjall.getfstocktj", "ftype=ck", "xgroup=fdate",
                                                  "xkeytype=1=1 OR fcom"} +
                                          range
                                   << key;
    // YEAR(fdate) is accepted for money in totals_data, but this strftime form is not.
    QTest::newRow("money grouping of a day with an expression")
        << QStringList{"s=Wtjall.getysyftj", "ftype=ys", "xgroup=strftime('%Y', fdate)"} + range << group;
    QTest::newRow("money filter on a document field")
        << QStringList{"s=Wtjall.getysyftj", "ftype=ys", "xgroup=fcom", "xkeytype=fpeople"} + range << key;
    QTest::newRow("product filter on the document's own party name")
        << QStringList{"s=Wtjall.getsptj", "xkeytype=fcom"} + range << key;
    // ys is a money side and ck a document side, so each one is refused by the other method.
    QTest::newRow("document side") << QStringList{"s=Wtjall.getfstocktj", "ftype=ys", "xgroup=fdate"} + range
                                   << QStringLiteral("类型不正确");
    QTest::newRow("money side") << QStringList{"s=Wtjall.getysyftj", "ftype=ck", "xgroup=fcom"} + range
                                << QStringLiteral("类型不正确");
    // February has no 30th day, so a date of the right shape is still refused.
    QTest::newRow("start date") << QStringList{"s=Wtjall.getsptj", "sdate=2026-02-30", "edate=2026-12-31"}
                                << QStringLiteral("日期不正确，请按yyyy-mm-dd填写日期");
    // A month key needs two digits and must not pass 12, and week is refused as a period.
    QTest::newRow("month without zero")
        << QStringList{"s=Wtjall.getevery", "qtype=month", "qkey=2026-3"} << QStringLiteral("统计周期不正确");
    QTest::newRow("thirteenth month") << QStringList{"s=Wtjall.getevery", "qtype=month", "qkey=2026-13"}
                                      << QStringLiteral("统计周期不正确");
    QTest::newRow("week") << QStringList{"s=Wtjall.getevery", "qtype=week", "qkey=2026-03-05"}
                          << QStringLiteral("统计周期不正确");
}

void TestWtjall::refusals()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, message);
    const QJsonObject data = dataOf(post(fields));
    // Any code other than 200 counts as a refusal, and the message must match exactly.
    QVERIFY(data.value("code").toInt() != 200);
    QCOMPARE(data.value("msg").toString(), message);
    // The documents are all still there.
    const QJsonObject year = dataOf(post({"s=Wtjall.getfstocktj", "ftype=ck", "sdate=2026-01-01",
                                          "edate=2026-12-31", "xgroup=YEAR(fdate)", "xkeytype=", "xkey="}));
    QCOMPARE(rowsOf(year.value("items").toArray(), {"xcount"}), QStringList{"4"});
}

void TestWtjall::statisticsRight()
{
    const QStringList fields{"s=Wtjall.getevery", "qtype=year", "qkey=2026"};
    const QJsonObject clerk = dataOf(post(fields, login("clerk01", "clerk123")));
    QCOMPARE(clerk.value("msg").toString(), QStringLiteral("您没有【统计分析权限】，请联系账本管理员。"));
    // A refusal carries no items at all.
    QVERIFY(!clerk.contains("items"));
    const QJsonObject analyst = dataOf(post(fields, login("analyst01", "analyst123")));
    QCOMPARE(analyst.value("code").toInt(), 200);
    // 650.75 is the outbound total of 2026: 350.75 in March plus 300 in April.
    QCOMPARE(analyst.value("items").toObject().value("ckmoney").toString(), QStringLiteral("650.75"));
}

QTEST_GUILESS_MAIN(TestWtjall)
#include "tst_wtjall.moc"
