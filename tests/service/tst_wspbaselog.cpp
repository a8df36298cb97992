// The stock log in the stand-in service: the manual stock change and the log that every
// stock change leaves, so that a product's log adds up to its stock.

#include "database.h"
#include "servicefixture.h"
#include "testaccounts.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Each log row written with m_token is expected to carry this user name in fuser.
const QString Demo = QStringLiteral("demo01");
const QString DemoPassword = QStringLiteral("demo123");

// Builds the login request; the password is sent as ServiceFixture::md5Hex of it rather than as
// typed.
QStringList loginFields(const QString &user, const QString &password)
{
    return {"s=wkuser.login", "ver=17", "u=" + user, "p=" + ServiceFixture::md5Hex(password), "t=1700000000"};
}

// Replies carry their payload under "data"; a missing or non-object value becomes an empty object,
// so later value() calls give 0 or an empty string instead of failing.
QJsonObject data(const QJsonObject &reply)
{
    return reply.value("data").toObject();
}

// Document lines, each of a product number and its quantity.
QString lines(const QList<QPair<QString, QString>> &quantities)
{
    QJsonArray lines;
    // Each line's money equals its quantity because its price is fixed at "1".
    for (const auto &[spno, quantity] : quantities)
        lines.append(QJsonObject{{"d_spno", spno},
                                 {"d_spname", "日志商品"},
                                 {"d_spxh", ""},
                                 {"d_other1", ""},
                                 {"d_spdw", "个"},
                                 {"d_spnum", quantity},
                                 {"d_spprice", "1"},
                                 {"d_spmoney", quantity},
                                 {"d_other2", ""},
                                 {"d_cbprice", ""},
                                 {"d_other3", ""}});
    // Compact JSON keeps the whole array on one line so it can travel as the value of a single
    // sinfo= field.
    return QString::fromUtf8(QJsonDocument(lines).toJson(QJsonDocument::Compact));
}

// One document line of `quantity` of the product.
QString line(const QString &spno, const QString &quantity)
{
    return lines({{spno, quantity}});
}

// Builds a stock note request; the tests use "ck" for outbound and "rk" for inbound, and an empty
// fno for a new note or the note's id for an update. Because fdh is fixed, log reasons name the
// note 20261216-101055 unless a caller replaces that field.
QStringList documentFields(const QString &method, const QString &fno, const QString &side,
                           const QString &lines)
{
    return {"s=" + method,
            "fno=" + fno,
            "ftype=" + side,
            "fdh=20261216-101055",
            "fdate=" + QDate::currentDate().toString("yyyy-MM-dd"),
            "fcom=华联超市",
            "fpeople=",
            "ftel=",
            "faddress=",
            "fother1=",
            "fother2=",
            "fother3=",
            "fname=演示账号",
            "flirun=0",
            "fmoney=1",
            "sinfo=" + lines};
}

} // namespace

// Qt Test runs the slots in declaration order against one service, so later tests see earlier
// products and rows; listIsPagedNewestFirst counts the LOG-SUM rows that logAddsUpToTheStock
// leaves.
class TestWspbaselog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void manualChangeLogsTheServiceStock();
    void manualChangeRefused_data();
    void manualChangeRefused();
    void logAddsUpToTheStock();
    void documentLogsEachMovedProductOnce();
    void deletedDocumentGivesItsStockBack();
    void demoLedgerLogAddsUp();
    void listIsPagedNewestFirst();

private:
    // Sends the fields plus a token (the owner's when none is given) and a fixed t field.
    QJsonObject post(const QStringList &fields, const QString &token = QString()) const;
    // A new product with this initial stock; its id.
    QString addProduct(const QString &spno, const QString &stock) const;
    // Reads b_kunum from the service's database file; -1 when no product has that number.
    double stockOf(const QString &spno) const;
    // poldstock, pnewstock, pother and fuser of the product's log rows, oldest first.
    QList<QStringList> logOf(const QString &spno) const;
    // Empty when each of the product's log rows starts where the one before ended and
    // the last ends at its stock; else what does not add up.
    QString logMismatch(const QString &spno) const;

    // Runs the service for the whole suite, from initTestCase to cleanupTestCase.
    ServiceFixture m_service;
    // The owner account's token, used by default in post().
    QString m_token;
    // The sub-account's token; the "no stock right" row of manualChangeRefused expects it to be
    // refused.
    QString m_clerkToken;
};

void TestWspbaselog::initTestCase()
{
    // A failure here aborts the whole suite, since nothing can run without the service.
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    m_token = data(m_service.post(loginFields(Demo, DemoPassword))).value("token").toString();
    QVERIFY(!m_token.isEmpty());
    // The clerk needs its own login, so it is created before its token is fetched.
    QVERIFY(testaccounts::addSubAccount(m_service, Demo, "seller01", "seller123", "1,8"));
    m_clerkToken = data(m_service.post(loginFields("seller01", "seller123"))).value("token").toString();
    QVERIFY(!m_clerkToken.isEmpty());
}

void TestWspbaselog::cleanupTestCase()
{
    QVERIFY(m_service.stop());
}

QJsonObject TestWspbaselog::post(const QStringList &fields, const QString &token) const
{
    // The caller's fields come first and the token and t fields are appended after them.
    return m_service.post(fields +
                          QStringList{"token=" + (token.isEmpty() ? m_token : token), "t=1700000000"});
}

QString TestWspbaselog::addProduct(const QString &spno, const QString &stock) const
{
    // With id=0 a new product is inserted; b_kunum is its initial stock, and
    // manualChangeLogsTheServiceStock expects this to write a first log row from 0 to that stock.
    const QJsonObject reply =
        post({"s=wspbase.insert", "id=0", "b_spno=" + spno, "b_spname=日志商品",
              "b_spxh=", "b_fenlei=", "b_spdw=个", "b_sp2num=", "b_cbprice=1", "b_cgprice=1", "b_spprice=2",
              "b_kunum=" + stock, "b_spother1=", "b_spother2=", "b_spother3="});
    // Empty when the reply has no data.id, which callers may check.
    return data(reply).value("id").toString();
}

double TestWspbaselog::stockOf(const QString &spno) const
{
    // Opening the database file directly shows what the service actually stored, not what it
    // replies.
    Database db(m_service.dbFile().toStdString());
    Statement row = db.query("SELECT b_kunum FROM spbase WHERE b_spno = ?", spno.toStdString());
    // The stored text is parsed with strtod, so "12.5" gives 12.5.
    return row.next() ? std::strtod(row.text(0).c_str(), nullptr) : -1;
}

QList<QStringList> TestWspbaselog::logOf(const QString &spno) const
{
    Database db(m_service.dbFile().toStdString());
    // Ordering by id returns rows in insertion order, oldest first.
    Statement rows =
        db.query("SELECT poldstock, pnewstock, pother, fuser FROM spbaselog WHERE pspno = ? ORDER BY id",
                 spno.toStdString());
    QList<QStringList> log;
    while (rows.next()) {
        // Stocks pass through strtod and QString::number, so a stored "10.00" compares as "10";
        // reason and user stay as text.
        log.append({QString::number(std::strtod(rows.text(0).c_str(), nullptr)),
                    QString::number(std::strtod(rows.text(1).c_str(), nullptr)),
                    QString::fromStdString(rows.text(2)), QString::fromStdString(rows.text(3))});
    }
    return log;
}

QString TestWspbaselog::logMismatch(const QString &spno) const
{
    // The chain starts at 0 because the first row, written when the product is created, starts
    // from 0.
    double previous = 0;
    for (const QStringList &row : logOf(spno)) {
        // Comparison is exact: rows (0,20),(20,17) pass, while (0,20),(19,17) stop at the second
        // row with its message.
        if (row.at(0).toDouble() != previous)
            return QString("%1: a change from %2 follows one to %3").arg(spno, row.at(0)).arg(previous);
        previous = row.at(1).toDouble();
    }
    // After the loop previous is the last new stock, or 0 when there are no rows; so an unlogged
    // product passes only with stock 0, and an unknown one (stock -1) fails.
    if (previous != stockOf(spno))
        return QString("%1: the log ends at %2, the stock is %3").arg(spno).arg(previous).arg(stockOf(spno));
    return {};
}

void TestWspbaselog::manualChangeLogsTheServiceStock()
{
    const QString id = addProduct("LOG-1", "12.5");
    QVERIFY(!id.isEmpty());
    // The client's poldstock is what its list showed; the log takes the service's own.
    const QJsonObject reply = post({"s=Wspbaselog.insert", "id=" + id, "pspno=LOG-1", "pspname=日志商品",
                                    "pspxh=", "pspdw=个", "poldstock=99", "pnewstock=10.00", "pother=盘点"});
    QCOMPARE(data(reply).value("code").toInt(), 200);
    // "kuedit" is the message for an accepted manual change.
    QCOMPARE(data(reply).value("msg").toString(), QString("kuedit"));
    QCOMPARE(stockOf("LOG-1"), 10.0);
    const QList<QStringList> log = logOf("LOG-1");
    QCOMPARE(log.size(), 2);
    // The creation row is attributed to Demo because the owner's token created the product.
    QCOMPARE(log.at(0), (QStringList{"0", "12.5", "新增商品", Demo}));
    QCOMPARE(log.at(1), (QStringList{"12.5", "10", "盘点", Demo}));

    // An unchanged stock and an empty reason are taken.
    const QJsonObject again = post({"s=Wspbaselog.insert", "id=" + id, "pnewstock=10", "pother="});
    QCOMPARE(data(again).value("msg").toString(), QString("kuedit"));
    QCOMPARE(logOf("LOG-1").size(), 3);
}

void TestWspbaselog::manualChangeRefused_data()
{
    // Each row lists fields to add or to substitute for the id, whether to use the clerk's token,
    // and the expected refusal message.
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<bool>("clerk");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty stock") << QStringList{"pnewstock="} << false << "调整后库存必须是数字";
    QTest::newRow("word") << QStringList{"pnewstock=十"} << false << "调整后库存必须是数字";
    QTest::newRow("decimal comma") << QStringList{"pnewstock=1,5"} << false << "调整后库存必须是数字";
    QTest::newRow("unknown id") << QStringList{"id=999999", "pnewstock=1"} << false << "商品不存在或已被删除";
    QTest::newRow("id as text") << QStringList{"id=1 OR 1=1", "pnewstock=1"} << false
                                << "商品不存在或已被删除";
    QTest::newRow("no stock right") << QStringList{"pnewstock=1"} << true
                                    << "您没有【库存查询权限】，请联系账本管理员。";
}

void TestWspbaselog::manualChangeRefused()
{
    QFETCH(QStringList, fields);
    QFETCH(bool, clerk);
    QFETCH(QString, message);
    // Each row gets its own product, named after its data tag, so rows share no stock or log.
    const QString id = addProduct("LOG-R-" + QString::fromLatin1(QTest::currentDataTag()), "5");
    // Index 1 holds the id field, so an id= in the row's fields replaces it instead of adding a
    // second one.
    QStringList sent{"s=Wspbaselog.insert", "id=" + id, "pother=不该记下"};
    for (const QString &field : fields) {
        if (field.startsWith("id="))
            sent[1] = field;
        else
            sent << field;
    }
    const QJsonObject reply = post(sent, clerk ? m_clerkToken : QString());
    // Only a non-200 code is required; the exact code is not pinned.
    QVERIFY(data(reply).value("code").toInt() != 200);
    QCOMPARE(data(reply).value("msg").toString(), message);
    Database db(m_service.dbFile().toStdString());
    // The marker reason is searched across every product, so any refused change that still wrote a
    // row fails this check.
    QVERIFY(!db.query("SELECT 1 FROM spbaselog WHERE pother = '不该记下'").next());
}

// Initial stock, an outbound and an inbound note, a change of the outbound note and a
// manual change: the log's changes add up to the stock.
void TestWspbaselog::logAddsUpToTheStock()
{
    const QString spno = "LOG-SUM";
    // Trace: 20, out 3 to 17, in 7.5 to 24.5, the update undoes 3 (27.5) then takes 5 (22.5),
    // manual 21, out 1 back to 20; seven rows.
    const QString id = addProduct(spno, "20");
    const QJsonObject out = post(documentFields("Wfstock.kucuninsert", "", "ck", line(spno, "3")));
    QCOMPARE(data(out).value("code").toInt(), 200);
    // The new note's id from the reply is the fno the update below edits.
    const QString fno = data(out).value("id").toString();
    QCOMPARE(
        data(post(documentFields("Wfstock.kucuninsert", "", "rk", line(spno, "7.5")))).value("code").toInt(),
        200);
    // The reasons name a note by the number its user sees, the one it had and the one it has.
    QStringList renumbered = documentFields("Wfstock.kucunupdate", fno, "ck", line(spno, "5"));
    // The update also renumbers the note, so the rows before and after it name different numbers.
    renumbered.replaceInStrings("fdh=20261216-101055", "fdh=20261217-105412");
    QCOMPARE(data(post(renumbered)).value("code").toInt(), 200);
    QCOMPARE(data(post({"s=Wspbaselog.insert", "id=" + id, "pnewstock=21", "pother=盘亏"}))
                 .value("msg")
                 .toString(),
             QString("kuedit"));
    QCOMPARE(
        data(post(documentFields("Wfstock.kucuninsert", "", "ck", line(spno, "1")))).value("code").toInt(),
        200);

    QVERIFY2(logMismatch(spno).isEmpty(), qPrintable(logMismatch(spno)));
    const QList<QStringList> log = logOf(spno);
    QCOMPARE(log.size(), 7); // initial, out, in, change back and forth, manual, out
    QCOMPARE(stockOf(spno), 20.0);
    QCOMPARE(log.at(1).at(2), QString("出库单20261216-101055保存"));
    QCOMPARE(log.at(3).at(2), QString("出库单20261216-101055修改前"));
    QCOMPARE(log.at(4).at(2), QString("出库单20261217-105412修改"));
}

// A product on several lines gets one row of their sum; lines that cancel out, or name no
// product of the ledger, get none.
void TestWspbaselog::documentLogsEachMovedProductOnce()
{
    addProduct("LOG-TWICE", "10");
    addProduct("LOG-EVEN", "10");
    // LOG-TWICE's 2 and 3 sum to one row from 10 to 5; LOG-EVEN's 4 and -4 cancel to no row;
    // LOG-UNKNOWN matches no product, yet the note is saved.
    const QJsonObject out = post(documentFields("Wfstock.kucuninsert", "", "ck",
                                                lines({{"LOG-TWICE", "2"},
                                                       {"LOG-EVEN", "4"},
                                                       {"LOG-UNKNOWN", "1"},
                                                       {"LOG-TWICE", "3"},
                                                       {"LOG-EVEN", "-4"}})));
    QCOMPARE(data(out).value("code").toInt(), 200);
    const QString reason = QStringLiteral("出库单20261216-101055保存");
    // mid(1) skips the creation row.
    QCOMPARE(logOf("LOG-TWICE").mid(1), (QList<QStringList>{{"10", "5", reason, Demo}}));
    QCOMPARE(stockOf("LOG-TWICE"), 5.0);
    QCOMPARE(logOf("LOG-EVEN").size(), 1); // the initial stock only
    QCOMPARE(stockOf("LOG-EVEN"), 10.0);
    QVERIFY(logOf("LOG-UNKNOWN").isEmpty());
}

void TestWspbaselog::deletedDocumentGivesItsStockBack()
{
    const QString spno = "LOG-DEL";
    addProduct(spno, "10");
    // Stock goes from 10 to 6 when the note is saved.
    const QJsonObject out = post(documentFields("Wfstock.kucuninsert", "", "ck", line(spno, "4")));
    const QString fno = data(out).value("id").toString();
    QCOMPARE(stockOf(spno), 6.0);
    const QJsonObject removed = post({"s=Wfstock.delete", "fno=" + fno, "ftype=ck"});
    QCOMPARE(data(removed).value("msg").toString(), QString("del"));
    QCOMPARE(stockOf(spno), 10.0);
    const QList<QStringList> log = logOf(spno);
    QCOMPARE(log.size(), 3);
    // The delete row runs from 6 back to 10 and names the note by its fdh.
    QCOMPARE(log.at(2), (QStringList{"6", "10", "出库单20261216-101055删除", Demo}));
    QVERIFY2(logMismatch(spno).isEmpty(), qPrintable(logMismatch(spno)));
}

// The demo ledger's sample trade leaves its stock log as saves would.
void TestWspbaselog::demoLedgerLogAddsUp()
{
    // Each sample product needs rows beyond its creation row and a chain that ends at its stock.
    for (const char *spno : {"100001", "100002", "100003", "100004", "100005", "100006"}) {
        QVERIFY2(logOf(spno).size() > 1, spno);
        QVERIFY2(logMismatch(spno).isEmpty(), qPrintable(logMismatch(spno)));
    }
}

void TestWspbaselog::listIsPagedNewestFirst()
{
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    // Queries today's rows, two per page; callers add the page and the filter.
    const auto list = [&](const QStringList &fields) {
        return data(post(
            QStringList{"s=Wspbaselog.getlist", "perpage=2", "sdate=" + today, "edate=" + today} + fields));
    };
    // Seven rows at two per page make four pages, so "total" counts pages; the lowercase filter
    // still matches LOG-SUM.
    const QJsonObject first = list({"page=1", "xlike=log-sum"}); // LOG-SUM's seven rows
    QCOMPARE(first.value("total").toInt(), 4);
    QCOMPARE(first.value("page").toInt(), 1);
    const QJsonArray rows = first.value("items").toArray();
    QCOMPARE(rows.size(), 2);
    // Newest first: the final outbound save, then the manual change to 21.
    const QString newest = rows.at(0).toObject().value("pother").toString();
    QVERIFY2(newest.startsWith("出库单") && newest.endsWith("保存"), qPrintable(newest));
    QCOMPARE(rows.at(1).toObject().value("pother").toString(), QString("盘亏"));
    QCOMPARE(rows.at(1).toObject().value("pnewstock").toDouble(), 21.0);
    QVERIFY(rows.at(0).toObject().value("pdatetime").toString().startsWith(today));
    // Past the last page the last one comes; page 0 (尾页 before any reply) the first.
    QCOMPARE(list({"page=9", "xlike=LOG-SUM"}).value("page").toInt(), 4);
    QCOMPARE(list({"page=0", "xlike=LOG-SUM"}).value("page").toInt(), 1);
    // The last page holds 7 - 3 * 2 = 1 row.
    QCOMPARE(list({"page=4", "xlike=LOG-SUM"}).value("items").toArray().size(), 1);
    // The whole end day counts; a range before today holds nothing; "%" is no wildcard.
    const QString yesterday = QDate::currentDate().addDays(-1).toString("yyyy-MM-dd");
    const QJsonObject before = data(
        post({"s=Wspbaselog.getlist", "page=1", "perpage=20", "sdate=" + yesterday, "edate=" + yesterday}));
    // Even with no rows the range reports one page.
    QCOMPARE(before.value("total").toInt(), 1);
    QCOMPARE(before.value("items").toArray().size(), 0);
    // No product number contains a literal "%", so nothing matches.
    QCOMPARE(list({"page=1", "xlike=%"}).value("items").toArray().size(), 0);
}

// Builds main() on QCoreApplication; the moc include is needed because the Q_OBJECT class lives in
// this .cpp.
QTEST_GUILESS_MAIN(TestWspbaselog)
#include "tst_wspbaselog.moc"
