// The paged lists of the stock documents in the stand-in service, over a ledger of a
// few hundred documents: page and page size settled within their ends, sums over
// the whole result, the keyword and the field conditions bound as values (a quote,
// a % and an unknown field), the line queries' two spellings, and the deletion with
// its stock, its receivable and the own-row rule.

#include "database.h"
#include "servicefixture.h"
#include "testaccounts.h"

#include <QDate>
#include <QJsonArray>
#include <QTest>

namespace {

// Main account of the test ledger; it owns every seeded document, and its token drives most
// requests.
const QString Owner = QStringLiteral("list01");
const QString OwnerPassword = QStringLiteral("list123");
// The sub-account added with "0,1", used where the delete rules differ between main account and
// sub-account.
const QString Clerk = QStringLiteral("lclerk01");
const QString ClerkPassword = QStringLiteral("clerk123");
// The sub-account added with "2" instead of "0,1"; listNeedsTheSideRight expects the outbound list
// to refuse it.
const QString OtherClerk = QStringLiteral("lclerk02");
constexpr int Documents = 300; // outbound; every one of amount i, i = 1..300
// Inbound documents, each of amount 1000, dated one to twenty days before today, so none falls on
// today.
constexpr int Inbound = 20;

// The payload of a service reply; an empty object if the reply has no "data" object, so every
// lookup on it then yields an undefined value.
QJsonObject dataOf(const QJsonObject &reply)
{
    return reply.value("data").toObject();
}

// A date relative to today in yyyy-MM-dd form, so plain text comparison orders dates correctly;
// day(0) is today.
QString day(int daysAgo)
{
    return QDate::currentDate().addDays(-daysAgo).toString("yyyy-MM-dd");
}

} // namespace

class TestPagedLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void paging_data();
    void paging();
    void newestFirst();
    void dateRange_data();
    void dateRange();
    void keyword_data();
    void keyword();
    void conditions_data();
    void conditions();
    void lineQuery_data();
    void lineQuery();
    void listNeedsTheSideRight();
    void deleteRevertsEverything();
    void deleteOwnRowRule_data();
    void deleteOwnRowRule();
    void deleteChecksTheSide();

private:
    QJsonObject post(const QString &token, QStringList fields) const;
    QString token(const QString &user, const QString &password) const;
    QJsonObject list(const QStringList &fields, const QString &method = QStringLiteral("Wfstock.getList"),
                     const QString &side = QStringLiteral("ck")) const;
    // A document straight into the database; its id.
    std::int64_t addDocument(Database &db, const QString &side, const QString &fcom, double fmoney,
                             const QString &date, const QString &user, const QString &spno = "P1",
                             double quantity = 1);
    void removeDocument(std::int64_t id) const;
    double stockOf(const QString &spno) const;

    ServiceFixture m_service;
    // Id of the ledger made in initTestCase; it stays 0 until then, and every direct insert and
    // stock lookup filters on it.
    std::int64_t m_ledger = 0;
    // Login tokens fetched once, after the seed data is committed, and reused by every test.
    QString m_owner;
    QString m_clerk;
};

void TestPagedLists::initTestCase()
{
    // Everything below needs the running service and its database file, so a failed start stops
    // the whole case here.
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    m_ledger = testaccounts::addLedger(m_service, QStringLiteral("列表账套"), Owner, OwnerPassword);
    QVERIFY(m_ledger > 0);
    QVERIFY(testaccounts::addSubAccount(m_service, Owner, Clerk, ClerkPassword, QStringLiteral("0,1")));
    QVERIFY(testaccounts::addSubAccount(m_service, Owner, OtherClerk, ClerkPassword, QStringLiteral("2")));
    {
        Database db(m_service.dbFile().toStdString());
        // One transaction around the 320 inserts, so the seed data is committed together rather
        // than row by row.
        Transaction transaction(db);
        // Product P1 starts with 1000 in stock; stock lines bind to it by number, and
        // deleteRevertsEverything measures against this count.
        db.run("INSERT INTO spbase (ledger, b_spno, b_spname, b_kunum, fuser) VALUES (?, 'P1', '测试品', "
               "1000, ?)",
               m_ledger, Owner.toStdString());
        // Amount i on day i % 60 before today: two months of documents.
        for (int i = 1; i <= Documents; ++i)
            addDocument(db, "ck", QStringLiteral("客户%1").arg(i % 7), i, day(i % 60), Owner);
        for (int i = 1; i <= Inbound; ++i)
            addDocument(db, "rk", QStringLiteral("供应商"), 1000, day(i), Owner);
        transaction.commit();
    }
    // Tokens are fetched only after the commit, so the service sees the complete ledger on the
    // first request.
    m_owner = token(Owner, OwnerPassword);
    m_clerk = token(Clerk, ClerkPassword);
    QVERIFY(!m_owner.isEmpty() && !m_clerk.isEmpty());
}

void TestPagedLists::cleanupTestCase()
{
    QVERIFY(m_service.stop());
}

QJsonObject TestPagedLists::post(const QString &token, QStringList fields) const
{
    // Every request gets the token and the same fixed t value appended after the caller's fields.
    fields << "token=" + token << "t=1700000000";
    return m_service.post(fields);
}

QString TestPagedLists::token(const QString &user, const QString &password) const
{
    // Logs in with the password's MD5 hex digest; an empty string comes back when the reply has no
    // token, which initTestCase checks.
    const QJsonObject reply = m_service.post(
        {"s=wkuser.login", "ver=17", "u=" + user, "p=" + ServiceFixture::md5Hex(password), "t=1700000000"});
    return dataOf(reply).value("token").toString();
}

QJsonObject TestPagedLists::list(const QStringList &fields, const QString &method, const QString &side) const
{
    // Defaults for a list request: first page, 20 rows, outbound side, open date range.
    QStringList all{"s=" + method, "page=1", "perpage=20", "ftype=" + side, "sdate=", "edate="};
    for (const QString &f : fields) {
        // The key keeps its '=' so that "page=" does not match "perpage=20"; a field whose key is
        // already present replaces the default, and any other field is appended.
        const QString key = f.section('=', 0, 0) + '=';
        bool replaced = false;
        for (QString &a : all)
            if (a.startsWith(key)) {
                a = f;
                replaced = true;
            }
        if (!replaced)
            all << f;
    }
    // Always sent as the main account; tests that need another user call post directly.
    return dataOf(post(m_owner, all));
}

std::int64_t TestPagedLists::addDocument(Database &db, const QString &side, const QString &fcom,
                                         double fmoney, const QString &date, const QString &user,
                                         const QString &spno, double quantity)
{
    // The row is first saved with an empty fno, because fno and fdh are built from the id only
    // known after the insert.
    db.run("INSERT INTO fstock (ledger, fno, ftype, fdh, fdate, fcom, fmoney, fuser, fname)"
           " VALUES (?, '', ?, 'D', ?, ?, ?, ?, '制单员')",
           m_ledger, side.toStdString(), date.toStdString(), fcom.toStdString(), std::to_string(fmoney),
           user.toStdString());
    const std::int64_t id = db.lastInsertId();
    // Id 57 on the outbound side gives fno "ck57" and fdh "DH57"; the tests rebuild fno this way
    // and order by its numeric tail.
    const std::string fno = side.toStdString() + std::to_string(id);
    db.run("UPDATE fstock SET fno = ?, fdh = ? WHERE id = ?", fno, "DH" + std::to_string(id), id);
    // A line belongs to the product that had its number when it was saved.
    db.run("INSERT INTO stock (ledger, doc, position, d_spno, d_spname, d_spnum, d_spprice, d_spmoney, spid)"
           " VALUES (?1, ?2, 1, ?3, '测试品', ?4, 1, ?5, (SELECT id FROM spbase WHERE ledger = ?1 AND b_spno "
           "= ?3))",
           m_ledger, id, spno.toStdString(), std::to_string(quantity), std::to_string(fmoney));
    // A matching receivable row with the same fno, side, party, date and amount, as
    // deleteRevertsEverything expects the delete to remove.
    db.run("INSERT INTO money (ledger, fno, ftype, fdh, fcom, fdate, fmoney, fuser) VALUES (?, ?, ?, 'D', ?, "
           "?, ?, ?)",
           m_ledger, fno, side.toStdString(), fcom.toStdString(), date.toStdString(), std::to_string(fmoney),
           user.toStdString());
    return id;
}

void TestPagedLists::removeDocument(std::int64_t id) const
{
    Database db(m_service.dbFile().toStdString());
    // The money row goes first, because its subquery finds the fno through the fstock row that the
    // next statement deletes; if that row is already gone, nothing in money matches.
    db.run("DELETE FROM money WHERE fno = (SELECT fno FROM fstock WHERE id = ?)", id);
    db.run("DELETE FROM fstock WHERE id = ?", id);
}

double TestPagedLists::stockOf(const QString &spno) const
{
    Database db(m_service.dbFile().toStdString());
    Statement row =
        db.query("SELECT b_kunum FROM spbase WHERE ledger = ? AND b_spno = ?", m_ledger, spno.toStdString());
    // The stock count is stored and read as text, then parsed; -1 means the product was not found
    // in this ledger.
    return row.next() ? std::strtod(row.text(0).c_str(), nullptr) : -1;
}

void TestPagedLists::paging_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("perpage");
    QTest::addColumn<int>("wantPage");
    QTest::addColumn<int>("wantTotal");
    QTest::addColumn<int>("wantRows");

    // Total is the page count: 300 documents at 20 a page give 15 pages.
    QTest::newRow("first") << "1"
                           << "20" << 1 << 15 << 20;
    QTest::newRow("middle") << "7"
                            << "20" << 7 << 15 << 20;
    QTest::newRow("last") << "15"
                          << "20" << 15 << 15 << 20;
    // A page past the end is clamped to the last page, even one far beyond any integer range.
    QTest::newRow("past the last") << "16"
                                   << "20" << 15 << 15 << 20;
    QTest::newRow("far past the last") << "99999999999999999999"
                                       << "20" << 15 << 15 << 20;
    // Page 0, a negative page and an empty page all fall back to page 1.
    QTest::newRow("page 0 (尾页 before a reply)") << "0"
                                                  << "20" << 1 << 15 << 20;
    QTest::newRow("negative page") << "-3"
                                   << "20" << 1 << 15 << 20;
    QTest::newRow("no page") << ""
                             << "20" << 1 << 15 << 20;
    // At 140 a page there are ceil(300/140) = 3 pages; page 3 holds 300 - 280 = 20 rows.
    QTest::newRow("partial last page") << "3"
                                       << "140" << 3 << 3 << 20;
    // A page size of 0 is treated as 1, so 300 pages of one row each.
    QTest::newRow("perpage 0") << "1"
                               << "0" << 1 << 300 << 1;
    // A huge page size puts all 300 documents on a single page, and a page size that is not a
    // number falls back to the default of 20.
    QTest::newRow("perpage too large") << "1"
                                       << "100000" << 1 << 1 << 300;
    QTest::newRow("perpage no number") << "2"
                                       << "abc" << 2 << 15 << 20;
}

void TestPagedLists::paging()
{
    QFETCH(QString, page);
    QFETCH(QString, perpage);
    const QJsonObject data = list({"page=" + page, "perpage=" + perpage});
    QCOMPARE(data.value("code").toInt(), 200);
    // Numbers, not texts: the client shows them as they come.
    QVERIFY(data.value("page").isDouble() && data.value("total").isDouble() && data.value("xsum").isDouble());
    QTEST(data.value("page").toInt(), "wantPage");
    QTEST(data.value("total").toInt(), "wantTotal");
    QTEST(int(data.value("items").toArray().size()), "wantRows");
    // The sum is the whole result's, whatever the page.
    QCOMPARE(data.value("xsum").toDouble(), Documents * (Documents + 1) / 2.0);
}

void TestPagedLists::newestFirst()
{
    // A page size of 500 fits all 300 outbound documents on one page.
    const QJsonArray items = list({"perpage=500"}).value("items").toArray();
    QCOMPARE(items.size(), Documents);
    for (int i = 1; i < items.size(); ++i) {
        const QJsonObject before = items.at(i - 1).toObject();
        const QJsonObject after = items.at(i).toObject();
        QVERIFY(before.value("fdate").toString() >= after.value("fdate").toString());
        // On equal dates the newer document comes first; fno minus its two-letter side prefix is
        // the row id.
        if (before.value("fdate") == after.value("fdate"))
            QVERIFY(before.value("fno").toString().mid(2).toInt() >
                    after.value("fno").toString().mid(2).toInt());
    }
    const QJsonObject first = items.at(0).toObject();
    for (const char *member : {"fno", "fdh", "fcom", "fpeople", "ftel", "faddress", "fother1", "fother2",
                               "fother3", "fdate", "fmoney", "flirun", "fskmoney", "fname", "fuser"})
        QVERIFY2(first.contains(member), member);
    // Amounts 60, 120, ..., 300 fall on day 0, so the newest row is dated today.
    QCOMPARE(first.value("fdate").toString(), day(0));
}

void TestPagedLists::dateRange_data()
{
    QTest::addColumn<QString>("sdate");
    QTest::addColumn<QString>("edate");
    QTest::addColumn<int>("wantRows");
    QTest::addColumn<QString>("refusal");

    // Day k holds the i with i % 60 == k: five documents a day.
    QTest::newRow("one day, both ends inclusive") << day(3) << day(3) << 5 << "";
    // Days 5, 4 and 3 ago, five documents each: sdate is the earlier end of the range.
    QTest::newRow("three days") << day(5) << day(3) << 15 << "";
    // Only days 58 and 59 ago lie on or before day 58, so 2 days * 5 = 10 rows.
    QTest::newRow("open start") << "" << day(58) << 10 << "";
    // Only today and yesterday lie on or after day 1, giving 10 rows.
    QTest::newRow("open end") << day(1) << "" << 10 << "";
    // A well-formed but impossible date is refused with code 400, as is a word.
    QTest::newRow("not a date") << "2024-02-30"
                                << "" << 0 << "日期不正确，请按yyyy-mm-dd填写日期";
    QTest::newRow("words") << ""
                           << "today" << 0 << "日期不正确，请按yyyy-mm-dd填写日期";
}

void TestPagedLists::dateRange()
{
    QFETCH(QString, sdate);
    QFETCH(QString, edate);
    QFETCH(QString, refusal);
    const QJsonObject data = list({"sdate=" + sdate, "edate=" + edate, "perpage=500"});
    if (!refusal.isEmpty()) {
        QCOMPARE(data.value("code").toInt(), 400);
        QCOMPARE(data.value("msg").toString(), refusal);
        return;
    }
    QTEST(int(data.value("items").toArray().size()), "wantRows");
}

void TestPagedLists::keyword_data()
{
    QTest::addColumn<QString>("fcom");
    QTest::addColumn<QString>("xlike");
    QTest::addColumn<bool>("found");

    // The keyword is matched as literal text, so % and _ match only themselves, never any
    // characters.
    QTest::newRow("percent is a character") << "五折%特价"
                                            << "折%特" << true;
    QTest::newRow("percent is no wildcard") << "五折x特价"
                                            << "折%特" << false;
    QTest::newRow("underscore is no wildcard") << "满a减"
                                               << "满_减" << false;
    // A quote in the keyword is bound as a value and finds the party rather than breaking the
    // query.
    QTest::newRow("quote") << "O'Brien商行"
                           << "O'Brien" << true;
    // The keyword is trimmed before matching, and letter case is ignored.
    QTest::newRow("blanks around the keyword") << "鸿运商店"
                                               << "  鸿运 " << true;
    QTest::newRow("letter case") << "ABC Mart"
                                 << "abc mart" << true;
}

void TestPagedLists::keyword()
{
    QFETCH(QString, fcom);
    QFETCH(QString, xlike);
    std::int64_t id = 0;
    {
        Database db(m_service.dbFile().toStdString());
        // Amount 0.25 differs from every seeded amount, so a sum of exactly 0.25 shows that only
        // this document matched.
        id = addDocument(db, "ck", fcom, 0.25, day(0), Owner);
    }
    const QJsonObject data = list({"xlike=" + xlike});
    QCOMPARE(data.value("code").toInt(), 200);
    const QJsonArray items = data.value("items").toArray();
    const bool found = std::any_of(items.begin(), items.end(), [&](const QJsonValue &item) {
        return item.toObject().value("fno").toString() == "ck" + QString::number(id);
    });
    QTEST(found, "found");
    if (found)
        QCOMPARE(data.value("xsum").toDouble(), 0.25);
    // Removes the document and its receivable so that later tests see only the 300 seeded outbound
    // documents.
    removeDocument(id);
}

void TestPagedLists::conditions_data()
{
    QTest::addColumn<QString>("xkey1");
    QTest::addColumn<QString>("xkey2");
    QTest::addColumn<int>("wantRows");
    QTest::addColumn<QString>("refusal");

    // A condition is field, operator, the marker "!*", then the value; amounts 291 to 300 give 10
    // rows.
    QTest::newRow("amount above") << "fmoney>!*290"
                                  << "" << 10 << "";
    // Compared as numbers, only 1 to 8 are below 9; compared as text, "10" to "89" would also be.
    QTest::newRow("amount below, numerically") << "fmoney<!*9"
                                               << "" << 8 << "";
    QTest::newRow("amount equal") << "fmoney=!*42"
                                  << "" << 1 << "";
    QTest::newRow("amount other than") << "fmoney<>!*42"
                                       << "" << Documents - 1 << "";
    QTest::newRow("value with blanks") << "fmoney>!* 290 "
                                       << "" << 10 << "";
    // Both conditions must hold: i % 7 == 3 gives 43 documents, 14 of them at 100 or below,
    // leaving 29.
    QTest::newRow("both conditions") << "fmoney>!*100"
                                     << "fcom=!*客户3" << 29 << "";
    // An empty first condition is skipped; i % 7 == 0 holds for 42 values of i between 1 and 300.
    QTest::newRow("second alone") << ""
                                  << "fcom=!*客户0" << 42 << "";
    // A text column compares as text: "客户6" alone sorts above "客户5", which is the 43 documents
    // with i % 7 == 6.
    QTest::newRow("text as text") << "fcom>!*客户5"
                                  << "" << 43 << "";
    // A quote or a % in the value is matched literally, so no party matches and 0 rows come back
    // without an error.
    QTest::newRow("quote in the value") << "fcom=!*客户'3"
                                        << "" << 0 << "";
    QTest::newRow("percent in the value") << "fcom=!*客户%"
                                          << "" << 0 << "";
    QTest::newRow("no conditions") << ""
                                   << "" << Documents << "";
    // Only certain columns may be queried: fdh, id and fuser are refused by name, even when the
    // refused condition is the second.
    QTest::newRow("not a column") << "fdh=!*DH1"
                                  << "" << 0 << "不能按该字段查询：fdh";
    QTest::newRow("the row id") << "id>!*0"
                                << "" << 0 << "不能按该字段查询：id";
    // Text around the operator that does not form a known field and operator is refused as a
    // whole.
    QTest::newRow("SQL in the field") << "fmoney) OR (1=!*1"
                                      << "" << 0 << "查询条件不正确";
    QTest::newRow("unknown operator") << "fmoney>=!*1"
                                      << "" << 0 << "查询条件不正确";
    QTest::newRow("no marker") << "fmoney>100"
                               << "" << 0 << "查询条件不正确";
    QTest::newRow("number column, text value") << "fmoney>!*abc"
                                               << "" << 0 << "该查询条件的值必须是数字：fmoney";
    QTest::newRow("second refused too") << ""
                                        << "fuser=!*list01" << 0 << "不能按该字段查询：fuser";
}

void TestPagedLists::conditions()
{
    QFETCH(QString, xkey1);
    QFETCH(QString, xkey2);
    QFETCH(QString, refusal);
    // A page size of 500 so that the row count equals the whole result.
    const QJsonObject data = list({"xkey1=" + xkey1, "xkey2=" + xkey2, "perpage=500"});
    if (!refusal.isEmpty()) {
        QCOMPARE(data.value("code").toInt(), 400);
        QCOMPARE(data.value("msg").toString(), refusal);
        return;
    }
    QCOMPARE(data.value("code").toInt(), 200);
    QTEST(int(data.value("items").toArray().size()), "wantRows");
}

void TestPagedLists::lineQuery_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("side");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<int>("wantRows");
    QTest::addColumn<double>("wantSum");
    QTest::addColumn<QString>("refusal");

    // The two method names differ only in the case of one letter; the tests send keyword searches
    // under one and field conditions under the other.
    const QString keyword = QStringLiteral("Wstock.getlistson");
    const QString advanced = QStringLiteral("Wstock.getListson");
    QTest::newRow("every outbound line")
        << keyword << "ck" << QStringList{} << Documents << Documents * (Documents + 1) / 2.0 << "";
    QTest::newRow("inbound lines") << keyword << "rk" << QStringList{} << Inbound << Inbound * 1000.0 << "";
    // i % 7 == 6 gives i = 6 + 7k for k = 0..42: 43 lines summing to 43 * 6 + 7 * 903 = 6579.
    QTest::newRow("keyword on the party")
        << keyword << "ck" << QStringList{"xlike=客户6"} << 43 << 6579.0 << "";
    // Line amounts 296 to 300: 5 lines summing to 1490.
    QTest::newRow("amount above") << advanced << "ck" << QStringList{"xkey1=d_spmoney>!*295"} << 5 << 1490.0
                                  << "";
    QTest::newRow("the price is no condition") << advanced << "ck" << QStringList{"xkey1=d_spprice>!*0"} << 0
                                               << 0.0 << "不能按该字段查询：d_spprice";
    QTest::newRow("not a side") << keyword << "xx" << QStringList{} << 0 << 0.0
                                << "单据类型不正确，只能是出库单或入库单";
}

void TestPagedLists::lineQuery()
{
    QFETCH(QString, method);
    QFETCH(QString, side);
    QFETCH(QStringList, fields);
    QFETCH(QString, refusal);
    // The caller's fields come before the page size, and list() puts them over the defaults.
    const QJsonObject data = list(fields + QStringList{"perpage=500"}, method, side);
    if (!refusal.isEmpty()) {
        // Refusals are checked by message only; the code is not compared here.
        QCOMPARE(data.value("msg").toString(), refusal);
        return;
    }
    QCOMPARE(data.value("code").toInt(), 200);
    const QJsonArray items = data.value("items").toArray();
    QTEST(int(items.size()), "wantRows");
    QTEST(data.value("xsum").toDouble(), "wantSum");
    // Assumes at least one line, which holds for every row that is not a refusal.
    const QJsonObject first = items.at(0).toObject();
    for (const char *member : {"d_com", "d_fdh", "d_date", "d_spno", "d_spname", "d_spnum", "d_spprice",
                               "d_spmoney", "d_spxh", "d_spdw", "d_other1", "d_other2", "d_other3", "fname"})
        QVERIFY2(first.contains(member), member);
    // Inbound documents start one day ago, so the newest inbound line is from yesterday, while the
    // newest outbound line is from today.
    QCOMPARE(first.value("d_date").toString(), side == "ck" ? day(0) : day(1));
}

void TestPagedLists::listNeedsTheSideRight()
{
    const QString viewer = token(OtherClerk, ClerkPassword);
    // Posted directly because list() always uses the main account's token.
    const QJsonObject data = dataOf(post(viewer, {"s=Wfstock.getList", "page=1", "perpage=20", "ftype=ck"}));
    QCOMPARE(data.value("msg").toString(), QStringLiteral("您没有该操作的权限"));
}

void TestPagedLists::deleteRevertsEverything()
{
    std::int64_t id = 0;
    {
        Database db(m_service.dbFile().toStdString());
        id = addDocument(db, "ck", "删除客户", 12, day(0), Owner, "P1", 7);
        // Takes the 7 units off by hand, so the delete must put exactly 7 back to restore the
        // count.
        db.run("UPDATE spbase SET b_kunum = b_kunum - 7 WHERE ledger = ? AND b_spno = 'P1'", m_ledger);
        // A receipt against the receivable: it must go with it.
        db.exec("CREATE TABLE IF NOT EXISTS receipt_probe (money INTEGER REFERENCES money(id) ON DELETE "
                "CASCADE)");
        // Links a probe row to the document's receivable with a cascading reference; the check
        // below expects it gone along with the receivable.
        db.run("INSERT INTO receipt_probe SELECT id FROM money WHERE ledger = ? AND fno = ?", m_ledger,
               "ck" + std::to_string(id));
    }
    // Measured after the hand-made deduction, so the expected value is this plus 7.
    const double stock = stockOf("P1");
    const QString fno = "ck" + QString::number(id);
    const QJsonObject data = dataOf(post(m_owner, {"s=Wfstock.delete", "fno=" + fno, "ftype=ck"}));
    QCOMPARE(data.value("msg").toString(), QStringLiteral("del"));
    QCOMPARE(stockOf("P1"), stock + 7);
    Database db(m_service.dbFile().toStdString());
    // Each count must be zero: the document, its lines, its receivable and the probe row.
    Statement left = db.query("SELECT (SELECT count(*) FROM fstock WHERE id = ?1),"
                              " (SELECT count(*) FROM stock WHERE doc = ?1),"
                              " (SELECT count(*) FROM money WHERE ledger = ?2 AND fno = ?3),"
                              " (SELECT count(*) FROM receipt_probe)",
                              id, m_ledger, fno.toStdString());
    QVERIFY(left.next());
    for (int column = 0; column < 4; ++column)
        QCOMPARE(left.integer(column), std::int64_t(0));
}

void TestPagedLists::deleteOwnRowRule_data()
{
    QTest::addColumn<bool>("asClerk");
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("daysAgo");
    QTest::addColumn<QString>("msg");

    // One more day than today's day of the month is always in the month before: on the 5th, 6 days
    // ago is the last day of the previous month.
    const int lastMonth = QDate::currentDate().day() + 1; // a day of the month before
    // The main account can delete another user's row from last month; a sub-account can delete
    // only its own rows, and only from this month.
    QTest::newRow("main account, another user's row of last month") << false << Clerk << lastMonth << "del";
    QTest::newRow("sub-account, own row this month") << true << Clerk << 0 << "del";
    QTest::newRow("sub-account, own row last month")
        << true << Clerk << lastMonth
        << "子账号成员只能修改、删除本月记账，【只有管理员才能修改、删除非本月记账】";
    QTest::newRow("sub-account, another user's row")
        << true << Owner << 0 << "子账号成员只能修改、删除自己录入的记账，只有管理员才能修改他人记账";
}

void TestPagedLists::deleteOwnRowRule()
{
    QFETCH(bool, asClerk);
    QFETCH(QString, user);
    QFETCH(int, daysAgo);
    std::int64_t id = 0;
    {
        Database db(m_service.dbFile().toStdString());
        id = addDocument(db, "ck", "规则客户", 1, day(daysAgo), user);
    }
    const QJsonObject data = dataOf(
        post(asClerk ? m_clerk : m_owner, {"s=Wfstock.delete", "fno=ck" + QString::number(id), "ftype=ck"}));
    QTEST(data.value("msg").toString(), "msg");
    Database db(m_service.dbFile().toStdString());
    const bool kept = db.query("SELECT 1 FROM fstock WHERE id = ?", id).next();
    // The row must be gone exactly when the reply says "del", and kept when the delete is refused.
    QCOMPARE(kept, data.value("msg").toString() != "del");
    // Cleans up in both cases; when the row is already deleted this removes nothing.
    removeDocument(id);
}

void TestPagedLists::deleteChecksTheSide()
{
    std::int64_t id = 0;
    {
        Database db(m_service.dbFile().toStdString());
        id = addDocument(db, "rk", "供应商", 5, day(0), Owner);
    }
    const QString fno = "rk" + QString::number(id);
    // The document exists on the rk side, so asking for it as ck finds nothing, with the same
    // message as an unknown fno.
    QCOMPARE(dataOf(post(m_owner, {"s=Wfstock.delete", "fno=" + fno, "ftype=ck"})).value("msg").toString(),
             QStringLiteral("该单据不存在或已被删除"));
    QCOMPARE(dataOf(post(m_owner, {"s=Wfstock.delete", "fno=nosuch", "ftype=rk"})).value("msg").toString(),
             QStringLiteral("该单据不存在或已被删除"));
    // Another ledger's main account does not reach it.
    QVERIFY(testaccounts::addLedger(m_service, QStringLiteral("别的账套"), "other01", "other123") > 0);
    const QString other = token("other01", "other123");
    QCOMPARE(dataOf(post(other, {"s=Wfstock.delete", "fno=" + fno, "ftype=rk"})).value("msg").toString(),
             QStringLiteral("该单据不存在或已被删除"));
    // Only the right side, asked for by this ledger's owner, deletes it; this also shows the
    // document survived the three refusals above.
    QCOMPARE(dataOf(post(m_owner, {"s=Wfstock.delete", "fno=" + fno, "ftype=rk"})).value("msg").toString(),
             QStringLiteral("del"));
}

QTEST_GUILESS_MAIN(TestPagedLists)
#include "tst_pagedlists.moc"
