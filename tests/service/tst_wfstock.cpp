// Stock documents in the stand-in service: a save stores the document, moves the
// stock and keeps its receivable or payable; an update first takes back what the
// old lines moved; refused saves store nothing; sub-accounts change only their own
// documents of the current month.

#include "database.h"
#include "servicefixture.h"
#include "testaccounts.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QTest>

namespace {

// Demo is the main account of the shared database. The other three are sub-accounts that
// initTestCase adds under it.
const QString Demo = QStringLiteral("demo01");
const QString DemoPassword = QStringLiteral("demo123");
const QString Clerk = QStringLiteral("clerk01");
const QString ClerkPassword = QStringLiteral("clerk123");
const QString Viewer = QStringLiteral("viewer01");
const QString ViewerPassword = QStringLiteral("viewer123");
const QString Seller = QStringLiteral("seller01");
const QString SellerPassword = QStringLiteral("seller123");
const QString Water = QStringLiteral("100001"); // demo product 矿泉水, 240 in stock
const QString Tea = QStringLiteral("100002");   // demo product 绿茶, 120 in stock

// The service wraps its answer in a data object, and the helpers below read code and msg from it.
QJsonObject dataOf(const QJsonObject &reply)
{
    return reply.value("data").toObject();
}
// A refusal shows in this inner code: the outer ret stays 200, as refusedSaveStoresNothing checks.
int codeOf(const QJsonObject &reply)
{
    return dataOf(reply).value("code").toInt();
}
QString msgOf(const QJsonObject &reply)
{
    return dataOf(reply).value("msg").toString();
}

// One document line as typed into the form. Every figure stays text, so malformed numbers reach
// the service unchanged. Brace initialisers give the members in declaration order.
struct LineSpec
{
    QString spno;
    QString name;
    QString num;
    QString price;
    QString money;
    QString cbprice;
};

// The lines the way the document form writes them: every member a JSON string.
QString sinfo(const QList<LineSpec> &lines)
{
    // Model, unit and the three extra columns are fixed; only the six LineSpec members vary.
    QJsonArray array;
    for (const LineSpec &l : lines)
        array.append(QJsonObject{{"d_spno", l.spno},
                                 {"d_spname", l.name},
                                 {"d_spxh", "550ml"},
                                 {"d_other1", ""},
                                 {"d_spdw", "瓶"},
                                 {"d_spnum", l.num},
                                 {"d_spprice", l.price},
                                 {"d_spmoney", l.money},
                                 {"d_other2", ""},
                                 {"d_cbprice", l.cbprice},
                                 {"d_other3", ""}});
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Dates go in and come back as yyyy-MM-dd, so stored dates are compared with this text.
QString today()
{
    return QDate::currentDate().toString("yyyy-MM-dd");
}

// A save request of the document form; `overrides` replace fields of the same name.
QStringList saveFields(const QString &method, const QString &fno, const QString &side, const QString &lines,
                       const QString &fmoney, const QStringList &overrides = {})
{
    // An empty fno makes an insert. The fixed fdh, customer and name are what later checks read
    // back from the money record.
    QStringList fields{"s=" + method,         "fno=" + fno,    "ftype=" + side,    "fdh=20261216-101055",
                       "fdate=" + today(),    "fcom=华联超市", "fpeople=王经理",   "ftel=0571-88001234",
                       "faddress=文三路88号", "fother1=",      "fother2=",         "fother3=",
                       "fname=演示账号",      "flirun=1.00",   "fmoney=" + fmoney, "sinfo=" + lines};
    // The key keeps its '=' so that fother1 cannot match a field such as fother10. An override
    // whose key matches no field, such as isprint=yes, is appended after the loop.
    for (const QString &o : overrides) {
        const QString key = o.section('=', 0, 0) + '=';
        for (QString &f : fields)
            if (f.startsWith(key))
                f = o;
        if (!fields.contains(o))
            fields << o;
    }
    return fields;
}

} // namespace

// All slots share one running service and database, so each test reads stock levels before it acts
// instead of assuming the seeded figures.
class TestWfstock : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void insertStoresMovesAndOwes();
    void updateRevertsOldLines();
    void inboundAddsStock();
    void loadAnswersBothSpellings();
    void printDecisionFollowsRequest_data();
    void printDecisionFollowsRequest();
    void defaultTemplateIsPrintData();
    void refusedSaveStoresNothing_data();
    void refusedSaveStoresNothing();
    void subAccountRule_data();
    void subAccountRule();
    void withoutTheRightTellsNothing_data();
    void withoutTheRightTellsNothing();
    void historyNewestFirst();
    void historyFilter_data();
    void historyFilter();
    void historyStaysInItsLedger();
    void historyFollowsRenumberedProduct();

private:
    // Takes fields by value so the caller's list gains no token. The fixed t value goes with every
    // request.
    QJsonObject post(const QString &token, QStringList fields) const;
    QString token(const QString &user, const QString &password) const;
    // Saves through Wfstock.kucuninsert and returns the new document number. When the save is
    // refused, it logs the message and returns an empty string.
    QString insert(const QString &token, const QString &side, const QString &lines, const QString &fmoney,
                   const QStringList &overrides = {});
    // Reads the database file directly, bypassing the service. A result of -1 means no product row
    // has that number.
    double stockOf(const QString &spno) const;
    // Documents and money records stored, in one figure each.
    QPair<int, int> stored() const;
    // Returns an empty object when the document has no money record.
    QJsonObject moneyOf(const QString &fno) const;
    // The dates and prices of a history reply, "date price" each.
    QStringList history(const QString &token, const QStringList &fields) const;

    // Started in initTestCase and stopped in cleanupTestCase. Every helper reaches the database
    // through its file.
    ServiceFixture m_service;
    // Login tokens, fetched once in initTestCase after the accounts exist.
    QString m_demo;
    QString m_clerk;
    QString m_viewer;
    QString m_seller;
};

// Each token is fetched only after its account has been added. The purchases saved here are the
// rows that historyFilter expects.
void TestWfstock::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    QVERIFY(testaccounts::addSubAccount(m_service, Demo, Clerk, ClerkPassword, QStringLiteral("0,1")));
    QVERIFY(testaccounts::addSubAccount(m_service, Demo, Viewer, ViewerPassword, QStringLiteral("2"),
                                        QStringLiteral("查询员")));
    m_demo = token(Demo, DemoPassword);
    m_clerk = token(Clerk, ClerkPassword);
    QVERIFY(testaccounts::addSubAccount(m_service, Demo, Seller, SellerPassword, QStringLiteral("1"),
                                        QStringLiteral("销售员")));
    m_viewer = token(Viewer, ViewerPassword);
    m_seller = token(Seller, SellerPassword);
    QVERIFY(!m_demo.isEmpty() && !m_clerk.isEmpty() && !m_viewer.isEmpty() && !m_seller.isEmpty());

    // Purchases of product H'1 from a quoted supplier, another one and none; a line without a number.
    const struct
    {
        const char *supplier;
        const char *date;
    } purchases[] = {
        {"O'Neil", "2026-02-01"}, {"华联批发", "2026-02-02"}, {"O'Neil", "2026-02-03"}, {"", "2026-02-04"}};
    // Prices count up with the rows: O'Neil sells at 1 on 2026-02-01 and at 3 on 2026-02-03, the
    // other supplier at 2, and the purchase with no supplier at 4 on 2026-02-04. The apostrophes
    // in H'1 and O'Neil exercise quoting in the history query.
    int price = 0;
    for (const auto &p : purchases) {
        const QString text = QString::number(++price);
        QVERIFY(!insert(m_demo, "rk", sinfo({{"H'1", "进货品", "1", text, text, "0"}}), text,
                        {"fdate=" + QString::fromUtf8(p.date), "fcom=" + QString::fromUtf8(p.supplier)})
                     .isEmpty());
    }
    // A line with no product number at price 7. historyFilter expects it to show under no number.
    QVERIFY(!insert(m_demo, "rk", sinfo({{"", "无货号", "1", "7", "7", "0"}}), "7", {"fcom="}).isEmpty());
}

void TestWfstock::cleanupTestCase()
{
    QVERIFY(m_service.stop());
}

QJsonObject TestWfstock::post(const QString &token, QStringList fields) const
{
    fields << "token=" + token << "t=1700000000";
    return m_service.post(fields);
}

// The password goes as its MD5 hex digest. A refused login gives an empty token, which
// initTestCase rejects.
QString TestWfstock::token(const QString &user, const QString &password) const
{
    const QJsonObject reply = m_service.post(
        {"s=wkuser.login", "ver=17", "u=" + user, "p=" + ServiceFixture::md5Hex(password), "t=1700000000"});
    return dataOf(reply).value("token").toString();
}

QString TestWfstock::insert(const QString &token, const QString &side, const QString &lines,
                            const QString &fmoney, const QStringList &overrides)
{
    const QJsonObject reply =
        post(token, saveFields("Wfstock.kucuninsert", "", side, lines, fmoney, overrides));
    if (codeOf(reply) != 200)
        qWarning() << "insert refused:" << msgOf(reply);
    return dataOf(reply).value("id").toString();
}

double TestWfstock::stockOf(const QString &spno) const
{
    Database db(m_service.dbFile().toStdString());
    Statement row = db.query("SELECT b_kunum FROM spbase WHERE b_spno = ?", spno.toStdString());
    // The stock is read as text and parsed with strtod.
    return row.next() ? std::strtod(row.text(0).c_str(), nullptr) : -1;
}

QPair<int, int> TestWfstock::stored() const
{
    Database db(m_service.dbFile().toStdString());
    // Both counts come from one query, so refusedSaveStoresNothing can compare a single pair
    // before and after.
    Statement row = db.query("SELECT (SELECT count(*) FROM fstock), (SELECT count(*) FROM money)");
    row.next();
    return {int(row.integer(0)), int(row.integer(1))};
}

QJsonObject TestWfstock::moneyOf(const QString &fno) const
{
    Database db(m_service.dbFile().toStdString());
    Statement row = db.query("SELECT ftype, fdh, fcom, fdate, fmoney, fskmoney, fuser, fname FROM money"
                             " WHERE fno = ?",
                             fno.toStdString());
    if (!row.next())
        return {};
    // fmoney and fskmoney are parsed to numbers so the tests compare them as doubles.
    return {{"ftype", QString::fromStdString(row.text(0))},
            {"fdh", QString::fromStdString(row.text(1))},
            {"fcom", QString::fromStdString(row.text(2))},
            {"fdate", QString::fromStdString(row.text(3))},
            {"fmoney", std::strtod(row.text(4).c_str(), nullptr)},
            {"fskmoney", std::strtod(row.text(5).c_str(), nullptr)},
            {"fuser", QString::fromStdString(row.text(6))},
            {"fname", QString::fromStdString(row.text(7))}};
}

// An outbound save with one product line and one freight line that has no product number. The
// total of 15.40 is 5.4 + 10.
void TestWfstock::insertStoresMovesAndOwes()
{
    const double water = stockOf(Water);
    const QString lines =
        sinfo({{Water, "矿泉水", "3.00", "1.80", "5.4", "0.9"}, {"", "运费", "1.00", "10.00", "10", ""}});
    const QJsonObject reply = post(m_demo, saveFields("Wfstock.kucuninsert", "", "ck", lines, "15.40"));
    QCOMPARE(reply.value("ret").toInt(), 200);
    QCOMPARE(codeOf(reply), 200);
    // The msg add marks a new document and edit marks an update, as updateRevertsOldLines checks.
    QCOMPARE(msgOf(reply), QString("add"));
    const QString fno = dataOf(reply).value("id").toString();
    QVERIFY(!fno.isEmpty());
    // Only the product line moves stock: 3 bottles go out, and the freight line moves nothing.
    QCOMPARE(stockOf(Water), water - 3);

    const QJsonObject money = moneyOf(fno);
    QCOMPARE(money.value("ftype").toString(), QString("ck"));
    QCOMPARE(money.value("fdh").toString(), QString("20261216-101055"));
    QCOMPARE(money.value("fcom").toString(), QString("华联超市"));
    QCOMPARE(money.value("fdate").toString(), today());
    // The money record takes the form's total and header. Nothing has been received yet, so
    // fskmoney is 0.
    QCOMPARE(money.value("fmoney").toDouble(), 15.4);
    QCOMPARE(money.value("fskmoney").toDouble(), 0.0);
    // fuser is the login name, while fname is the name typed into the form.
    QCOMPARE(money.value("fuser").toString(), Demo);
    QCOMPARE(money.value("fname").toString(), QString("演示账号"));

    // Every save gets a number of its own, even with the same form values.
    const QString second = insert(m_demo, "ck", lines, "15.40");
    QVERIFY(!second.isEmpty() && second != fno);
    // Two saves of 3 bottles each, so water is 6 below the level read before the first save.
    QCOMPARE(stockOf(Water), water - 6);
}

// Worked through: the insert takes 4 water. The update first returns those 4, then takes 1 water
// and 2 tea. That leaves water 1 below its start and tea 2 below.
void TestWfstock::updateRevertsOldLines()
{
    const double water = stockOf(Water);
    const double tea = stockOf(Tea);
    const QString fno = insert(m_demo, "ck", sinfo({{Water, "矿泉水", "4", "2", "8", "0.9"}}), "8.00");
    QCOMPARE(stockOf(Water), water - 4);
    {
        // What was received against the document stays when the document changes.
        Database db(m_service.dbFile().toStdString());
        // Writes a received amount of 5 directly, and the update must not overwrite it. The braces
        // end db before the update is posted.
        db.run("UPDATE money SET fskmoney = 5 WHERE fno = ?", fno.toStdString());
    }
    const QString lines =
        sinfo({{Tea, "绿茶", "2", "3.5", "7", "2.1"}, {Water, "矿泉水", "1", "2", "2", "0.9"}});
    const QJsonObject reply = post(
        m_demo, saveFields("Wfstock.kucunupdate", fno, "ck", lines, "9.00", {"fcom=张记便利店", "fdh=D-2"}));
    QCOMPARE(codeOf(reply), 200);
    QCOMPARE(msgOf(reply), QString("edit"));
    // An update answers with the same number rather than a new one.
    QCOMPARE(dataOf(reply).value("id").toString(), fno);
    QCOMPARE(stockOf(Water), water - 1);
    QCOMPARE(stockOf(Tea), tea - 2);

    const QJsonObject money = moneyOf(fno);
    QCOMPARE(money.value("fmoney").toDouble(), 9.0);
    QCOMPARE(money.value("fskmoney").toDouble(), 5.0);
    QCOMPARE(money.value("fcom").toString(), QString("张记便利店"));
    QCOMPARE(money.value("fdh").toString(), QString("D-2"));

    // The reloaded lines come back in the order they were sent, tea first.
    const QJsonObject loaded = post(m_demo, {"s=Wfstock.getlistfno", "fno=" + fno});
    const QJsonArray slist = dataOf(loaded).value("slist").toArray();
    QCOMPARE(slist.size(), 2);
    QCOMPARE(slist.at(0).toObject().value("d_spname").toString(), QString("绿茶"));
    QCOMPARE(slist.at(1).toObject().value("d_spname").toString(), QString("矿泉水"));
}

void TestWfstock::inboundAddsStock()
{
    const double tea = stockOf(Tea);
    // An inbound save adds its quantity: 12 tea come in.
    const QString fno = insert(m_demo, "rk", sinfo({{Tea, "绿茶", "12", "2.2", "26.4", "0"}}), "26.40");
    QVERIFY(!fno.isEmpty());
    QCOMPARE(stockOf(Tea), tea + 12);
    QCOMPARE(moneyOf(fno).value("ftype").toString(), QString("rk"));

    // An inbound update takes the old lines' stock off again before adding the new.
    const QJsonObject reply = post(m_demo, saveFields("Wfstock.kucunupdate", fno, "rk",
                                                      sinfo({{Tea, "绿茶", "10", "2.2", "22", "0"}}), "22"));
    QCOMPARE(codeOf(reply), 200);
    // Taking 12 back and adding 10 leaves the level 10 above the start.
    QCOMPARE(stockOf(Tea), tea + 10);
}

void TestWfstock::loadAnswersBothSpellings()
{
    // The second line has no product number and has quotes in its name, which checks escaping on
    // the way back.
    const QString fno = insert(
        m_demo, "ck",
        sinfo({{Water, "矿泉水", "2.00", "1.80", "3.6", "0.9"}, {"", "说明\"引号\"", "1", "0.5", "0.5", ""}}),
        "4.10", {"fother1=红色", "fother3=加急"});
    // Both capitalisations of the method name must give the same answer.
    for (const QString &method :
         {QStringLiteral("Wfstock.getlistfno"), QStringLiteral("wfstock.getlistfno")}) {
        const QJsonObject reply = post(m_demo, {"s=" + method, "fno=" + fno});
        QCOMPARE(codeOf(reply), 200);
        const QJsonObject fitems = dataOf(reply).value("fitems").toObject();
        QCOMPARE(fitems.value("fcom").toString(), QString("华联超市"));
        QCOMPARE(fitems.value("fdate").toString(), today());
        QCOMPARE(fitems.value("fdh").toString(), QString("20261216-101055"));
        QCOMPARE(fitems.value("fother1").toString(), QString("红色"));
        QCOMPARE(fitems.value("fother3").toString(), QString("加急"));
        QCOMPARE(fitems.value("fmoney").toDouble(), 4.1);
        const QJsonArray slist = dataOf(reply).value("slist").toArray();
        QCOMPARE(slist.size(), 2);
        const QJsonObject first = slist.at(0).toObject();
        QCOMPARE(first.value("d_spno").toString(), Water);
        // Figures sent as text, such as 2.00, come back as JSON numbers.
        QCOMPARE(first.value("d_spnum").toDouble(), 2.0);
        QCOMPARE(first.value("d_spprice").toDouble(), 1.8);
        QCOMPARE(first.value("d_cbprice").toDouble(), 0.9);
        QCOMPARE(slist.at(1).toObject().value("d_spname").toString(), QString("说明\"引号\""));
    }
    // An unknown number gets a code other than 200.
    QCOMPARE(codeOf(post(m_demo, {"s=Wfstock.getlistfno", "fno=nosuch"})) == 200, false);
}

void TestWfstock::printDecisionFollowsRequest_data()
{
    // extra holds fields added to the save, and isprint is the value the reply must echo.
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("isprint");
    QTest::newRow("save and print") << QStringList{"isprint=yes"} << "yes";
    // When there is no isprint field, the reply answers no.
    QTest::newRow("plain save") << QStringList{} << "no";
}

void TestWfstock::printDecisionFollowsRequest()
{
    QFETCH(QStringList, extra);
    QFETCH(QString, isprint);
    const QJsonObject reply =
        post(m_demo, saveFields("Wfstock.kucuninsert", "", "ck",
                                sinfo({{Water, "矿泉水", "1", "2", "2", ""}}), "2.00", extra));
    QCOMPARE(codeOf(reply), 200);
    QCOMPARE(dataOf(reply).value("isprint").toString(), isprint);
    // Nobody has a default template here: the client opens the template manager.
    QCOMPARE(dataOf(reply).value("showprint").toString(), QString("no"));
    // With no template to show, jsonmob comes back empty.
    QCOMPARE(dataOf(reply).value("jsonmob").toString(), QString());
}

void TestWfstock::defaultTemplateIsPrintData()
{
    // The clerk copies a system template and makes the copy his default for outbound notes.
    const QJsonArray templates =
        dataOf(post(m_clerk, {"s=Wreport.getlist", "rtype=ck"})).value("items").toArray();
    // The clerk must see at least one ck template, and the first one is taken as the source.
    QVERIFY(!templates.isEmpty());
    const QJsonObject system = templates.at(0).toObject();
    const QJsonObject copied = post(m_clerk, {"s=Wreport.insertone", "rmodule=ck", "rtitle=我的送货单",
                                              "rid=" + QString::number(system.value("id").toInt())});
    QCOMPARE(codeOf(copied), 200);
    const QString rid = QString::number(dataOf(copied).value("id").toInt());
    // Marks the copy as the clerk's default for ck documents.
    QCOMPARE(codeOf(post(m_clerk, {"s=Wreport.setprintid", "rid=" + rid, "rtype=ck"})), 200);

    const QString lines = sinfo({{Water, "矿泉水", "1", "2", "2", ""}});
    const QJsonObject reply =
        post(m_clerk, saveFields("Wfstock.kucuninsert", "", "ck", lines, "2.00", {"isprint=yes"}));
    QCOMPARE(codeOf(reply), 200);
    QCOMPARE(dataOf(reply).value("showprint").toString(), QString("yes"));
    // The print data must equal the rinfo of the template the copy was made from.
    QCOMPARE(dataOf(reply).value("jsonmob").toString(), system.value("rinfo").toString());
    // An inbound save has no default of its own.
    const QJsonObject inbound = post(m_clerk, saveFields("Wfstock.kucuninsert", "", "rk", lines, "2.00"));
    QCOMPARE(dataOf(inbound).value("showprint").toString(), QString("no"));
}

void TestWfstock::refusedSaveStoresNothing_data()
{
    // A valid single line of 1 water at price 2. Each row changes one thing from it and names the
    // exact refusal message.
    const QString good = sinfo({{Water, "矿泉水", "1", "2", "2", ""}});
    QTest::addColumn<QString>("side");
    QTest::addColumn<bool>("viewer");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QStringList>("overrides");
    QTest::addColumn<QString>("message");
    // ys is neither of the two sides used elsewhere, ck and rk.
    QTest::newRow("unknown side") << "ys" << false << good << QStringList{}
                                  << "单据类型不正确，只能是出库单或入库单";
    // The date is well formed but names no real day: February has no 30th.
    QTest::newRow("no real date") << "ck" << false << good << QStringList{"fdate=2026-02-30"}
                                  << "日期不正确，请按yyyy-mm-dd填写日期";
    QTest::newRow("date as text") << "ck" << false << good << QStringList{"fdate=明天"}
                                  << "日期不正确，请按yyyy-mm-dd填写日期";
    // The JSON is cut off after the first key.
    QTest::newRow("lines not JSON") << "ck" << false << "[{\"d_spname\":" << QStringList{}
                                    << "商品明细格式不正确";
    // An array of arrays instead of an array of line objects.
    QTest::newRow("lines nested") << "ck" << false << "[[{\"d_spname\":\"x\"}]]" << QStringList{}
                                  << "商品明细格式不正确";
    // Valid JSON with no lines at all.
    QTest::newRow("no lines") << "ck" << false << "[]" << QStringList{}
                              << "！！请填写上面的表格，至少要有一条商品信息！！";
    // The bad quantity is on the second line, and the message counts lines from 1.
    QTest::newRow("quantity a word") << "ck" << false
                                     << sinfo({{Water, "矿泉水", "1", "2", "2", ""},
                                               {Tea, "绿茶", "两箱", "3.5", "7", ""}})
                                     << QStringList{} << "第2行商品的数量不是数字";
    // A decimal comma is not accepted as a number.
    QTest::newRow("price with comma") << "ck" << false << sinfo({{Water, "矿泉水", "1", "1,5", "1.5", ""}})
                                      << QStringList{} << "第1行商品的单价不是数字";
    // An empty amount counts as not a number rather than as zero.
    QTest::newRow("empty amount") << "ck" << false << sinfo({{Water, "矿泉水", "1", "2", "", ""}})
                                  << QStringList{} << "第1行商品的金额不是数字";
    QTest::newRow("cost a word") << "ck" << false << sinfo({{Water, "矿泉水", "1", "2", "2", "n/a"}})
                                 << QStringList{} << "第1行商品的成本单价不是数字";
    QTest::newRow("total a word") << "ck" << false << good << QStringList{"fmoney=abc"}
                                  << "合计金额必须是数字";
    // A double keeps 15 digits: more would move the stock by a number nobody typed.
    QTest::newRow("quantity of 20 digits")
        << "ck" << false << sinfo({{Water, "矿泉水", "99999999999999999999", "1", "1", ""}}) << QStringList{}
        << "第1行商品的数量不能超过15位有效数字";
    // Sixteen digits before the point and one after, which is more than 15 significant digits.
    QTest::newRow("amount of 16 digits")
        << "ck" << false << sinfo({{Water, "矿泉水", "1", "2", "1000000000000000.5", ""}}) << QStringList{}
        << "第1行商品的金额不能超过15位有效数字";
    // A 1 followed by twenty zeros, 21 digits in all.
    QTest::newRow("total of 21 digits")
        << "ck" << false << good << QStringList{"fmoney=100000000000000000000"}
        << "合计金额不能超过15位有效数字";
    // 61 copies of one character, one over a limit of 60 characters.
    QTest::newRow("long customer") << "ck" << false << good
                                   << QStringList{"fcom=" + QString(61, QChar(0x5546))}
                                   << "往来单位不能超过60个字";
    // The viewer account is refused outbound saves; no side or line is at fault.
    QTest::newRow("no right for outbound") << "ck" << true << good << QStringList{} << "您没有该操作的权限";
}

void TestWfstock::refusedSaveStoresNothing()
{
    QFETCH(QString, side);
    QFETCH(bool, viewer);
    QFETCH(QString, lines);
    QFETCH(QStringList, overrides);
    QFETCH(QString, message);
    // Every row saves with a total of 2.00, which matches the good line's amount.
    const QString who = viewer ? m_viewer : m_demo;
    const QPair<int, int> before = stored();
    const double water = stockOf(Water);
    const QJsonObject reply =
        post(who, saveFields("Wfstock.kucuninsert", "", side, lines, "2.00", overrides));
    // A refusal still answers ret 200; only the inner code tells it apart.
    QCOMPARE(reply.value("ret").toInt(), 200);
    QVERIFY(codeOf(reply) != 200);
    QCOMPARE(msgOf(reply), message);
    // No document or money record was written, and the stock did not move.
    QCOMPARE(stored(), before);
    QCOMPARE(stockOf(Water), water);
}

void TestWfstock::subAccountRule_data()
{
    // owner enters the document, and editor tries to update it to 5 water.
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("editor");
    QTest::addColumn<bool>("lastMonth");
    QTest::addColumn<QString>("message"); // empty: allowed
    QTest::newRow("own document this month") << "clerk"
                                             << "clerk" << false << "";
    QTest::newRow("another's document")
        << "demo"
        << "clerk" << false << "子账号成员只能修改、删除自己录入的记账，只有管理员才能修改他人记账";
    QTest::newRow("own document of last month")
        << "clerk"
        << "clerk" << true << "子账号成员只能修改、删除本月记账，【只有管理员才能修改、删除非本月记账】";
    QTest::newRow("main account, any document") << "clerk"
                                                << "demo" << true << "";
}

void TestWfstock::subAccountRule()
{
    QFETCH(QString, owner);
    QFETCH(QString, editor);
    QFETCH(bool, lastMonth);
    QFETCH(QString, message);
    const QString lines = sinfo({{Water, "矿泉水", "1", "2", "2", ""}});
    // addMonths keeps the date inside the previous month: from March 31, for example, it gives
    // February 28 or 29.
    const QString date = lastMonth ? QDate::currentDate().addMonths(-1).toString("yyyy-MM-dd") : today();
    const QString fno = insert(owner == "demo" ? m_demo : m_clerk, "ck", lines, "2.00", {"fdate=" + date});
    QVERIFY(!fno.isEmpty());
    // Read after the insert, so the expected change counts only the update.
    const double water = stockOf(Water);

    const QJsonObject reply =
        post(editor == "demo" ? m_demo : m_clerk,
             saveFields("Wfstock.kucunupdate", fno, "ck", sinfo({{Water, "矿泉水", "5", "2", "10", ""}}),
                        "10.00", {"fdate=" + date}));
    if (message.isEmpty()) {
        QCOMPARE(codeOf(reply), 200);
        // The old 1 bottle comes back and 5 go out, leaving 4 fewer than after the insert.
        QCOMPARE(stockOf(Water), water - 4);
        // The receivable keeps the name of whoever entered the document.
        QCOMPARE(moneyOf(fno).value("fuser").toString(), owner == "demo" ? Demo : Clerk);
    } else {
        QCOMPARE(msgOf(reply), message);
        QCOMPARE(stockOf(Water), water);
        // A refused update leaves the insert's total of 2.00.
        QCOMPARE(moneyOf(fno).value("fmoney").toDouble(), 2.0);
    }
}

// A caller without the right gets the same answer whether the number exists or not.
void TestWfstock::withoutTheRightTellsNothing_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("message");
    const QString noRight = QStringLiteral("您没有该操作的权限");
    // Two rows per method: the viewer on an outbound document, and the seller on an inbound one.
    // The two methods differ only for the seller: getlistfno tells them the document does not
    // exist instead of refusing them.
    for (const char *method : {"Wfstock.delete", "Wfstock.getlistfno"}) {
        QTest::addRow("%s, no right of either side", method) << method << "viewer"
                                                             << "ck" << noRight;
        QTest::addRow("%s, the other side's right", method)
            << method << "seller"
            << "rk"
            << (QString(method) == "Wfstock.delete" ? noRight : QStringLiteral("该单据不存在或已被删除"));
    }
}

void TestWfstock::withoutTheRightTellsNothing()
{
    QFETCH(QString, method);
    QFETCH(QString, account);
    QFETCH(QString, side);
    QFETCH(QString, message);
    const QString token = account == "viewer" ? m_viewer : m_seller;
    // The main account saves the document, so it exists for the first number tried.
    const QString fno = insert(m_demo, side, sinfo({{Water, "矿泉水", "1", "2", "2", ""}}), "2.00");
    QVERIFY(!fno.isEmpty());
    // The saved number and a made-up number of the same side must give the same message.
    for (const QString &number : {fno, side + QStringLiteral("19990101000000")}) {
        const QJsonObject reply = post(token, {"s=" + method, "fno=" + number, "ftype=" + side});
        QCOMPARE(msgOf(reply), message);
    }
    // Neither attempt removed the document's money record.
    QCOMPARE(moneyOf(fno).value("fmoney").toDouble(), 2.0);
}

QStringList TestWfstock::history(const QString &token, const QStringList &fields) const
{
    const QJsonObject reply = post(token, QStringList{"s=Wstock.gethistory"} + fields);
    // A refusal comes back as a one-item list holding its message, so callers compare refusals and
    // rows in the same way.
    if (codeOf(reply) != 200)
        return {msgOf(reply)};
    QStringList rows;
    for (const QJsonValue &item : dataOf(reply).value("items").toArray())
        rows << item.toObject().value("d_date").toString() + ' ' +
                    QString::number(item.toObject().value("d_spprice").toDouble());
    return rows;
}

void TestWfstock::historyNewestFirst()
{
    const QString spno = QStringLiteral("H-20");
    // Saves one line of product H-20 at the given price on the given date, inbound or outbound.
    auto buy = [&](const QString &side, const QDate &date, int price) {
        const QString text = QString::number(price);
        return !insert(m_demo, side, sinfo({{spno, "进货品", "1", text, text, "0"}}), text,
                       {"fdate=" + date.toString("yyyy-MM-dd"), "fcom=供应商甲"})
                    .isEmpty();
    };
    // Twenty purchases on twenty days, entered out of date order.
    QMap<QDate, int> byDate;
    for (int i = 0; i < 20; ++i) {
        // 7 and 20 share no factor, so i * 7 % 20 hits each of the 20 offsets once. For example, i
        // = 0 gives January 1 at price 1, i = 1 gives January 8 at price 2, and i = 3 gives
        // January 2 at price 4.
        const QDate date = QDate(2026, 1, 1).addDays((i * 7) % 20);
        QVERIFY(buy("rk", date, i + 1));
        byDate[date] = i + 1;
    }
    // A second purchase on the last day, entered later, comes first; a sale is no purchase price.
    const QDate lastDay(2026, 1, 20);
    // The loop already bought on January 20 (i = 17, price 18), and this later purchase must be
    // listed before it.
    QVERIFY(buy("rk", lastDay, 99));
    // An outbound sale at 500 must not appear.
    QVERIFY(buy("ck", lastDay, 500));
    QStringList expected{"2026-01-20 99"};
    const QList<QDate> dates = byDate.keys();
    // Dates run newest first until there are 13 rows: 99, then the loop's January 20 down to
    // January 9.
    for (auto it = dates.crbegin(); expected.size() < 13; ++it)
        expected << it->toString("yyyy-MM-dd") + ' ' + QString::number(byDate.value(*it));
    QCOMPARE(history(m_demo, {"d_spno=" + spno, "isgys=no"}), expected);
}

void TestWfstock::historyFilter_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("prices");
    // With isgys=no the supplier is ignored, so all four H'1 purchases appear, newest first. The
    // numberless line at 7 never appears.
    QTest::newRow("every supplier") << QStringList{"d_spno=H'1", "isgys=no", "d_com=O'Neil"}
                                    << QStringList{"2026-02-04 4", "2026-02-03 3", "2026-02-02 2",
                                                   "2026-02-01 1"};
    // isgys=yes keeps only O'Neil, whose apostrophe must be matched as text.
    QTest::newRow("one supplier, quoted") << QStringList{"d_spno=H'1", "isgys=yes", "d_com=O'Neil"}
                                          << QStringList{"2026-02-03 3", "2026-02-01 1"};
    // An empty supplier matches only the purchase saved with no supplier.
    QTest::newRow("no supplier named")
        << QStringList{"d_spno=H'1", "isgys=yes", "d_com="} << QStringList{"2026-02-04 4"};
    // A missing d_com behaves like an empty one.
    QTest::newRow("flag without supplier")
        << QStringList{"d_spno=H'1", "isgys=yes"} << QStringList{"2026-02-04 4"};
    // Taken as a pattern, H% would match several product numbers; it must match none.
    QTest::newRow("not a pattern") << QStringList{"d_spno=H%", "isgys=no"} << QStringList{};
    // A line without a number is no product: it has no history of its own.
    QTest::newRow("no product number") << QStringList{"d_spno=", "isgys=no"} << QStringList{};
}

void TestWfstock::historyFilter()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, prices);
    QCOMPARE(history(m_demo, fields), prices);
}

void TestWfstock::historyStaysInItsLedger()
{
    // A second ledger with its own login. Its purchase of H-9 must stay invisible to demo.
    QVERIFY(testaccounts::addLedger(m_service, "第二账套", "other01", "other123") > 0);
    const QString other = token("other01", "other123");
    QVERIFY(!insert(other, "rk", sinfo({{"H-9", "进货品", "1", "8", "8", "0"}}), "8").isEmpty());
    QCOMPARE(history(other, {"d_spno=H-9", "isgys=no"}), QStringList{today() + " 8"});
    QCOMPARE(history(m_demo, {"d_spno=H-9", "isgys=no"}), QStringList{});
    // Purchase prices are for those who may enter goods received.
    QCOMPARE(history(m_viewer, {"d_spno=H-9", "isgys=no"}), QStringList{"您没有该操作的权限"});
}

void TestWfstock::historyFollowsRenumberedProduct()
{
    // The answer's id names the product for the renumbering below.
    const QJsonObject product = post(m_demo, {"s=wspbase.insert", "id=0", "b_spno=H-OLD", "b_spname=改号品"});
    const QString id = dataOf(product).value("id").toString();
    QVERIFY(!insert(m_demo, "rk", sinfo({{"H-OLD", "改号品", "1", "6", "6", "0"}}), "6").isEmpty());
    // Renumbers the product from H-OLD to H-NEW after the purchase was saved under the old number.
    QCOMPARE(codeOf(post(m_demo, {"s=wspbase.update", "id=" + id, "b_spno=H-NEW", "b_spname=改号品"})), 200);
    QCOMPARE(history(m_demo, {"d_spno=H-NEW", "isgys=no"}), QStringList{today() + " 6"});
    // The old number keeps no history once the product is renumbered.
    QCOMPARE(history(m_demo, {"d_spno=H-OLD", "isgys=no"}), QStringList{});
}

QTEST_GUILESS_MAIN(TestWfstock)
#include "tst_wfstock.moc"
