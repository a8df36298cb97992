// Receivables, payables, receipts and payments in the stand-in service: the amount
// received so far follows the stored receipts alone, a receipt or a change never takes
// more than is outstanding, deletions restore, and the rights, own-row and ledger rules
// hold whatever the client sends.

#include "database.h"
#include "servicefixture.h"
#include "testaccounts.h"

#include <algorithm>
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Drives the money service end to end through ServiceFixture. Each test posts form fields with a
// login token, then reads the money and moneyson tables straight from the database file to check
// what was stored rather than trusting the reply. initTestCase must run first: it starts the
// service, adds a clerk and a seller under the demo account plus a second ledger, and logs all
// four in, and every later test uses those tokens. addRecord and addDocument make records, receipt
// and addReceipt settle them, and fnoOf gives the record number that receipts name in mfno.
const QString Demo = QStringLiteral("demo01");
const QString DemoPassword = QStringLiteral("demo123");
const QString Clerk = QStringLiteral("clerk01"); // rights 3: receivables and payables
const QString ClerkPassword = QStringLiteral("clerk123");
const QString Seller = QStringLiteral("seller01"); // rights 0,1: documents only
const QString SellerPassword = QStringLiteral("seller123");
const QString Other = QStringLiteral("other01");
const QString OtherPassword = QStringLiteral("other123");
// Prefix of the refusal for a receipt above what is outstanding. The service appends the
// outstanding amount, so tests compare against OverCeiling plus a figure, e.g. "70" when 30 of 100
// was already received.
const QString OverCeiling = QStringLiteral("金额不能大于未结清的欠款，目前欠款：");

// Every reply wraps its payload in a data object. A missing key yields an empty object, so these
// helpers return 0 or an empty string instead of failing.
QJsonObject dataOf(const QJsonObject &reply)
{
    return reply.value("data").toObject();
}
int codeOf(const QJsonObject &reply)
{
    // 0 when no code came back, which never equals 200, so a failed post reads as refused.
    return dataOf(reply).value("code").toInt();
}
QString msgOf(const QJsonObject &reply)
{
    return dataOf(reply).value("msg").toString();
}
// The current day, so receipts fall in the current month; the sub-account month rule in
// rightsAndOwnRows depends on that.
QString today()
{
    return QDate::currentDate().toString("yyyy-MM-dd");
}

} // namespace

class TestWmoney : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void twoReceiptsSettleAReceivable();
    void listsShowWhatIsOwed();
    void documentReceivableIsSettled();
    void ceiling_data();
    void ceiling();
    void changeIsCheckedAgainstStoredAmounts();
    void deleteRestoresFromStoredAmounts();
    void deletingARecordDeletesItsReceipts();
    void manualRecordRoundTrip();
    void manualRecordRefused_data();
    void manualRecordRefused();
    void documentRecordsAreLeftToDocuments();
    void rightsAndOwnRows();
    void otherLedgerReachesNothing();
    void printAnswer();

private:
    QJsonObject post(const QString &token, QStringList fields) const;
    QString token(const QString &user, const QString &password) const;
    // A hand-made receivable or payable; its id.
    QString addRecord(const QString &token, const QString &amount, const QString &side = "ys");
    QString fnoOf(const QString &id) const;
    double settledOf(const QString &id) const;
    int receiptsOf(const QString &id) const;
    QJsonObject receipt(const QString &token, const QString &method, const QString &id, const QString &mfno,
                        const QString &amount, const QStringList &extra = {}) const;
    QString addReceipt(const QString &token, const QString &record, const QString &amount);
    // An outbound document of the demo account; its number.
    QString addDocument(const QString &amount);

    // Started in initTestCase and stopped in cleanupTestCase; all tests share its database file,
    // so each makes fresh records.
    ServiceFixture m_service;
    // Login tokens filled once in initTestCase; an empty one fails that step.
    QString m_demo;
    QString m_clerk;
    QString m_seller;
    QString m_other;
};

void TestWmoney::initTestCase()
{
    // Fails the whole run if the service cannot start, showing the fixture's own error text.
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    // Clerk gets rights "3" and seller "0,1"; rightsAndOwnRows expects the seller to be refused on
    // receivables and the clerk let through.
    QVERIFY(testaccounts::addSubAccount(m_service, Demo, Clerk, ClerkPassword, "3"));
    QVERIFY(testaccounts::addSubAccount(m_service, Demo, Seller, SellerPassword, "0,1"));
    // A separate ledger with its own account, used to show that rows of the demo ledger cannot be
    // reached from it.
    QVERIFY(testaccounts::addLedger(m_service, QStringLiteral("第二账套"), Other, OtherPassword) > 0);
    m_demo = token(Demo, DemoPassword);
    m_clerk = token(Clerk, ClerkPassword);
    m_seller = token(Seller, SellerPassword);
    m_other = token(Other, OtherPassword);
    // A failed login yields an empty token, caught here before any test runs.
    QVERIFY(!m_demo.isEmpty() && !m_clerk.isEmpty() && !m_seller.isEmpty() && !m_other.isEmpty());
}

void TestWmoney::cleanupTestCase()
{
    QVERIFY(m_service.stop());
}

QJsonObject TestWmoney::post(const QString &token, QStringList fields) const
{
    // Adds the token and the fixed t field to every request, so callers list only the method and
    // its own fields; fields is a copy, so the caller's list is untouched.
    fields << "token=" + token << "t=1700000000";
    return m_service.post(fields);
}

QString TestWmoney::token(const QString &user, const QString &password) const
{
    // Logs in with the MD5 hex of the password; the token comes back under data, or empty on
    // failure.
    const QJsonObject reply = m_service.post(
        {"s=wkuser.login", "ver=17", "u=" + user, "p=" + ServiceFixture::md5Hex(password), "t=1700000000"});
    return dataOf(reply).value("token").toString();
}

QString TestWmoney::addRecord(const QString &token, const QString &amount, const QString &side)
{
    // id=0 makes an insert. The other fields are valid, so only amount and side vary; side "yf"
    // makes the payable used in manualRecordRoundTrip.
    const QJsonObject reply = post(token, {"s=wmoney.ysyfinsert", "id=0", "fcom=华联超市", "fdh=SD-1",
                                           "ysyfclass=期初欠款", "fdate=" + today(), "fmoney=" + amount,
                                           "ysyftitle=", "ftype=" + side, "fname=演示账号"});
    // A refusal is only warned about; the empty id returned then makes the caller's checks fail.
    if (codeOf(reply) != 200)
        qWarning() << "record refused:" << msgOf(reply);
    return dataOf(reply).value("id").toString();
}

QString TestWmoney::fnoOf(const QString &id) const
{
    // Opens the database file directly, bypassing the service; empty if no row has this id.
    Database db(m_service.dbFile().toStdString());
    Statement row = db.query("SELECT fno FROM money WHERE id = ?", id.toStdString());
    return row.next() ? QString::fromStdString(row.text(0)) : QString();
}

double TestWmoney::settledOf(const QString &id) const
{
    Database db(m_service.dbFile().toStdString());
    Statement row = db.query("SELECT fskmoney FROM money WHERE id = ?", id.toStdString());
    // -1 when the row is gone, which lets deletingARecordDeletesItsReceipts tell a deleted record
    // from one with nothing received.
    return row.next() ? std::strtod(row.text(0).c_str(), nullptr) : -1;
}

int TestWmoney::receiptsOf(const QString &id) const
{
    Database db(m_service.dbFile().toStdString());
    // count(*) always yields one row, so the result of next() is not checked.
    Statement row = db.query("SELECT count(*) FROM moneyson WHERE parent = ?", id.toStdString());
    row.next();
    return int(row.integer(0));
}

QJsonObject TestWmoney::receipt(const QString &token, const QString &method, const QString &id,
                                const QString &mfno, const QString &amount, const QStringList &extra) const
{
    // Default receipt fields: mtype=ys settles a receivable, mfno names the record, and id is 0
    // for an insert or the receipt id for an update. mysyf is far above any amount here, so the
    // ceiling refusals show the limit comes from stored amounts.
    QStringList fields = {"s=" + method,  "isprint=no",     "mno=SK-1",        "mfno=" + mfno,
                          "mtype=ys",     "mcom=华联超市",  "mother4=王五",    "mdate=" + today(),
                          "mother1=现金", "mother2=张三",   "mother3=",        "fname=演示账号",
                          "id=" + id,     "mysyf=99999999", "mmoney=" + amount};
    for (const QString &field : extra) {
        // Each extra field replaces any default of the same name, matched on the name plus '=' so
        // that mother1= is not caught by a field named mother.
        const QString name = field.section('=', 0, 0) + '=';
        fields.erase(std::remove_if(fields.begin(), fields.end(),
                                    [&name](const QString &f) { return f.startsWith(name); }),
                     fields.end());
        // Appended after the removal, so the field appears once.
        fields << field;
    }
    return post(token, fields);
}

QString TestWmoney::addReceipt(const QString &token, const QString &record, const QString &amount)
{
    // Always an insert, against the record's number read fresh from the database.
    const QJsonObject reply = receipt(token, "wmoney.subinsert", "0", fnoOf(record), amount);
    if (codeOf(reply) != 200)
        qWarning() << "receipt refused:" << msgOf(reply);
    return dataOf(reply).value("id").toString();
}

void TestWmoney::twoReceiptsSettleAReceivable()
{
    // 30 then 70 against 100 owed; settled follows the stored receipts, 30 then 100.
    const QString record = addRecord(m_demo, "100");
    const QJsonObject first = receipt(m_demo, "wmoney.subinsert", "0", fnoOf(record), "30");
    QCOMPARE(codeOf(first), 200);
    QCOMPARE(msgOf(first), QString("add"));
    QVERIFY(!dataOf(first).value("id").toString().isEmpty());
    QCOMPARE(settledOf(record), 30.0);
    QVERIFY(!addReceipt(m_demo, record, "70").isEmpty());
    QCOMPARE(settledOf(record), 100.0);
    // Settled: nothing more can be received.
    const QJsonObject third = receipt(m_demo, "wmoney.subinsert", "0", fnoOf(record), "0.01");
    // Outstanding is now 100 - 100 = 0, so the refusal ends in "0" and no third receipt is stored.
    QCOMPARE(msgOf(third), OverCeiling + "0");
    QCOMPARE(receiptsOf(record), 2);
}

QString TestWmoney::addDocument(const QString &amount)
{
    // One line of 2 at 25; both tests pass 50, so the line and the document total agree.
    const QString lines = QJsonDocument(QJsonArray{QJsonObject{{"d_spno", "100001"},
                                                               {"d_spname", "矿泉水"},
                                                               {"d_spnum", "2"},
                                                               {"d_spprice", "25"},
                                                               {"d_spmoney", amount}}})
                              .toJson(QJsonDocument::Compact);
    const QJsonObject doc =
        post(m_demo, {"s=Wfstock.kucuninsert", "ftype=ck", "fdh=D1", "fdate=" + today(), "fcom=华联超市",
                      "fmoney=" + amount, "flirun=10", "sinfo=" + lines});
    if (codeOf(doc) != 200)
        qWarning() << "document refused:" << msgOf(doc);
    return dataOf(doc).value("id").toString();
}

void TestWmoney::listsShowWhatIsOwed()
{
    // A ledger of its own, so that the totals hold only what this test puts in.
    QVERIFY(testaccounts::addLedger(m_service, QStringLiteral("收款账套"), "lists01", "lists123") > 0);
    // First record 100 with 30 + 20 received leaves 50 open; second 50 with 50 received is
    // settled.
    const QString owner = token("lists01", "lists123");
    const QString first = addRecord(owner, "100");
    const QString second = addRecord(owner, "50");
    QVERIFY(!addReceipt(owner, first, "30").isEmpty());
    QVERIFY(!addReceipt(owner, first, "20").isEmpty());
    QVERIFY(!addReceipt(owner, second, "50").isEmpty());
    // The date range is wide enough to hold today's rows; extra adds the filter under test.
    const auto list = [&](const QString &method, const QStringList &extra) {
        return dataOf(post(owner, QStringList{"s=" + method, "page=1", "perpage=20", "ftype=ys",
                                              "sdate=2000-01-01", "edate=2999-12-31"} +
                                      extra));
    };
    // The tests expect ftiaojian=2 to list only the first record, still owing 50, ftiaojian=1 one
    // record and ftiaojian=0 both.
    const QJsonObject owed = list("Wmoney.getListpagemain", {"ftiaojian=2"});
    QCOMPARE(owed.value("qkmoney").toDouble(), 50.0);
    const QJsonArray rows = owed.value("items").toArray();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).toObject().value("fskmoney").toDouble(), 50.0);
    QCOMPARE(rows.at(0).toObject().value("fno").toString(), fnoOf(first));
    QCOMPARE(list("Wmoney.getListpagemain", {"ftiaojian=1"}).value("items").toArray().size(), 1);
    QCOMPARE(list("Wmoney.getListpagemain", {"ftiaojian=0"}).value("items").toArray().size(), 2);
    // All three receipts match the company filter and sum to 30 + 20 + 50 = 100.
    const QJsonObject receipts = list("Wmoney.getListpagesub", {"xlike=华联"});
    QCOMPARE(receipts.value("xsum").toDouble(), 100.0);
    QCOMPARE(receipts.value("items").toArray().size(), 3);
    // A condition on a field the list does not offer is refused, not spliced into SQL.
    QVERIFY(codeOf(post(owner, {"s=Wmoney.getListpagesub", "page=1", "perpage=20", "ftype=ys",
                                "sdate=2000-01-01", "edate=2999-12-31", "xkey1=mysyf = !* 1"})) != 200);
}

void TestWmoney::documentReceivableIsSettled()
{
    // A document of 50 yields a receivable; 20 received leaves 30 open.
    const QString fno = addDocument("50");
    QCOMPARE(codeOf(receipt(m_demo, "wmoney.subinsert", "0", fno, "20")), 200);
    // A payment cannot settle a receivable.
    QCOMPARE(msgOf(receipt(m_demo, "wmoney.subinsert", "0", fno, "20", {"mtype=yf"})),
             QString("该应收应付款不存在或已被删除"));
    // Read by fno because the document path returns no money id; the refused yf attempt must not
    // have added to the 20.
    Database db(m_service.dbFile().toStdString());
    Statement row = db.query("SELECT fskmoney FROM money WHERE fno = ?", fno.toStdString());
    QVERIFY(row.next());
    QCOMPARE(std::strtod(row.text(0).c_str(), nullptr), 20.0);
}

void TestWmoney::ceiling_data()
{
    // Each row makes a fresh record of owed, stores the before receipts, then tries amount.
    QTest::addColumn<QString>("owed");
    QTest::addColumn<QStringList>("before"); // receipts already recorded
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("refusal"); // empty: accepted
    QTest::newRow("exactly what is outstanding") << "100" << QStringList{"30"} << "70"
                                                 << "";
    QTest::newRow("one cent over") << "100" << QStringList{"30"} << "70.01" << OverCeiling + "70";
    QTest::newRow("empty") << "100" << QStringList() << ""
                           << "请输入金额";
    QTest::newRow("blank") << "100" << QStringList() << "  "
                           << "请输入金额";
    QTest::newRow("zero") << "100" << QStringList() << "0"
                          << "金额必须大于0";
    QTest::newRow("negative") << "100" << QStringList() << "-5"
                              << "金额必须大于0";
    QTest::newRow("thousands separator") << "2000" << QStringList() << "1,000"
                                         << "金额必须是数字";
    // 1.000000000000001 carries sixteen significant digits, one past what the service accepts.
    QTest::newRow("16 digits") << "100" << QStringList() << "1.000000000000001"
                               << "金额不能超过15位有效数字";
    // 0.1 + 0.2 is not exactly 0.3 in doubles; acceptance shows the ceiling check tolerates that
    // rounding instead of refusing a receipt that settles the record.
    QTest::newRow("0.1 + 0.2 settles 0.3") << "0.3" << QStringList{"0.1"} << "0.2"
                                           << "";
    // 0.7 + 0.2 + 0.2 reaches 1.1 only up to rounding, and is accepted too.
    QTest::newRow("noise of many cents") << "1.1" << QStringList{"0.7", "0.2"} << "0.2"
                                         << "";
}

void TestWmoney::ceiling()
{
    QFETCH(QString, owed);
    QFETCH(QStringList, before);
    QFETCH(QString, amount);
    QFETCH(QString, refusal);
    const QString record = addRecord(m_demo, owed);
    for (const QString &paid : before)
        QVERIFY(!addReceipt(m_demo, record, paid).isEmpty());
    // Taken before the attempt, so a refusal can be checked to leave it unchanged.
    const double settled = settledOf(record);
    const QJsonObject reply = receipt(m_demo, "wmoney.subinsert", "0", fnoOf(record), amount);
    if (refusal.isEmpty()) {
        QCOMPARE(codeOf(reply), 200);
        // Every accepted row pays exactly what was outstanding, e.g. 70 of 100 - 30, so settled
        // equals owed.
        QCOMPARE(settledOf(record), owed.toDouble());
    } else {
        QCOMPARE(msgOf(reply), refusal);
        QCOMPARE(settledOf(record), settled);
        // No receipt row is added on refusal.
        QCOMPARE(receiptsOf(record), int(before.size()));
    }
}

void TestWmoney::changeIsCheckedAgainstStoredAmounts()
{
    const QString record = addRecord(m_demo, "100");
    const QString first = addReceipt(m_demo, record, "30");
    QVERIFY(!addReceipt(m_demo, record, "50").isEmpty());
    // 50 + 51 would be more than the 100 owed, whatever the client says the change is.
    QCOMPARE(msgOf(receipt(m_demo, "wmoney.subupdate", first, fnoOf(record), "51", {"mxmoney=0"})),
             OverCeiling + "50");
    // Still 30 + 50, untouched by the refusal.
    QCOMPARE(settledOf(record), 80.0);
    // mxmoney=999 is ignored as well: 50 + 50 settles the 100.
    const QJsonObject changed =
        receipt(m_demo, "wmoney.subupdate", first, fnoOf(record), "50", {"mxmoney=999"});
    QCOMPARE(codeOf(changed), 200);
    QCOMPARE(msgOf(changed), QString("edit"));
    QCOMPARE(dataOf(changed).value("id").toString(), first);
    QCOMPARE(settledOf(record), 100.0);
    // The same change again moves nothing: the stored amount is the base.
    QCOMPARE(codeOf(receipt(m_demo, "wmoney.subupdate", first, fnoOf(record), "50")), 200);
    QCOMPARE(settledOf(record), 100.0);
    // Lowering to 25 gives back 25: 25 + 50 = 75.
    QCOMPARE(codeOf(receipt(m_demo, "wmoney.subupdate", first, fnoOf(record), "25")), 200);
    QCOMPARE(settledOf(record), 75.0);
}

void TestWmoney::deleteRestoresFromStoredAmounts()
{
    const QString record = addRecord(m_demo, "100");
    const QString other = addRecord(m_demo, "100");
    const QString paid = addReceipt(m_demo, record, "40");
    QVERIFY(!addReceipt(m_demo, record, "10").isEmpty());
    // The client's amount and parent are stale or forged: the stored ones count.
    const QJsonObject deleted =
        post(m_demo, {"s=Wmoney.subdelete", "id=" + paid, "mmoney=1", "mfno=" + fnoOf(other)});
    QCOMPARE(codeOf(deleted), 200);
    QCOMPARE(msgOf(deleted), QString("del"));
    // Only the stored 40 is taken off its own record, 50 - 40 = 10, and the other record named in
    // mfno stays at 0.
    QCOMPARE(settledOf(record), 10.0);
    QCOMPARE(settledOf(other), 0.0);
    QCOMPARE(receiptsOf(record), 1);
    // A second delete finds nothing, so a receipt cannot be given back twice.
    QCOMPARE(msgOf(post(m_demo, {"s=Wmoney.subdelete", "id=" + paid})), QString("该记录不存在或已被删除"));
}

void TestWmoney::deletingARecordDeletesItsReceipts()
{
    const QString record = addRecord(m_demo, "100");
    QVERIFY(!addReceipt(m_demo, record, "40").isEmpty());
    QVERIFY(!addReceipt(m_demo, record, "10").isEmpty());
    // Deleting the record must also remove both of its receipts.
    const QJsonObject deleted = post(m_demo, {"s=Wmoney.ysyfdelete", "id=" + record});
    QCOMPARE(msgOf(deleted), QString("del"));
    // -1 from settledOf means the money row itself is gone.
    QCOMPARE(settledOf(record), -1.0);
    QCOMPARE(receiptsOf(record), 0);
}

void TestWmoney::manualRecordRoundTrip()
{
    // A payable of 12.50; its number is "yf" followed by its id.
    const QString id = addRecord(m_demo, "12.50", "yf");
    QVERIFY(!id.isEmpty());
    QCOMPARE(fnoOf(id), "yf" + id);
    // A receipt cannot settle a payable.
    QCOMPARE(msgOf(receipt(m_demo, "wmoney.subinsert", "0", fnoOf(id), "2.5")),
             QString("该应收应付款不存在或已被删除"));
    // With mtype=yf the payment is accepted, 2.5 against 12.50.
    QCOMPARE(codeOf(receipt(m_demo, "wmoney.subinsert", "0", fnoOf(id), "2.5", {"mtype=yf"})), 200);
    // The update rewrites the fields; the checks below expect the received 2.5 to survive it and
    // fuser to stay the demo account.
    const QJsonObject changed =
        post(m_demo, {"s=wmoney.ysyfupdate", "id=" + id, "fcom=鑫源商贸", "fdh=SD-2", "ysyfclass=运费",
                      "fdate=" + today(), "fmoney=20", "ysyftitle=补录", "ftype=yf", "fname=演示账号"});
    QCOMPARE(codeOf(changed), 200);
    QCOMPARE(msgOf(changed), QString("edit"));
    Database db(m_service.dbFile().toStdString());
    Statement row = db.query(
        "SELECT ftype, fcom, fdh, ysyfclass, ysyftitle, fmoney, fskmoney, fuser FROM money WHERE id = ?",
        id.toStdString());
    QVERIFY(row.next());
    QCOMPARE(row.text(0), std::string("yf"));
    QCOMPARE(row.text(1), std::string("鑫源商贸"));
    QCOMPARE(row.text(2), std::string("SD-2"));
    QCOMPARE(row.text(3), std::string("运费"));
    QCOMPARE(row.text(4), std::string("补录"));
    QCOMPARE(std::strtod(row.text(5).c_str(), nullptr), 20.0);
    QCOMPARE(std::strtod(row.text(6).c_str(), nullptr), 2.5);
    QCOMPARE(row.text(7), Demo.toStdString());
}

void TestWmoney::manualRecordRefused_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("message");
    QTest::newRow("blank name") << QStringList{"fcom=  "} << "请输入名称";
    QTest::newRow("no class") << QStringList{"ysyfclass="} << "请设置所属分类";
    QTest::newRow("no amount") << QStringList{"fmoney="} << "请输入金额";
    QTest::newRow("amount not a number") << QStringList{"fmoney=12元"} << "金额必须是数字";
    QTest::newRow("bad date") << QStringList{"fdate=2026-02-30"} << "日期不正确，请按yyyy-mm-dd填写日期";
    QTest::newRow("not a money side") << QStringList{"ftype=ck"} << "类型不正确，只能是应收款或应付款";
    // Lowering the amount to 5 is refused because 10 was already received on the shared record.
    QTest::newRow("below what was received")
        << QStringList{"s=wmoney.ysyfupdate", "fmoney=5"} << "金额不能小于已收付的金额：10";
}

void TestWmoney::manualRecordRefused()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, message);
    // Static: one record with 10 received, made on the first data row and shared by every row,
    // each of which must leave it at 10.
    static QString record;
    if (record.isEmpty()) {
        record = addRecord(m_demo, "100");
        QVERIFY(!addReceipt(m_demo, record, "10").isEmpty());
    }
    QStringList sent = {
        "s=wmoney.ysyfinsert", "id=" + record, "fcom=华联超市", "fdh=SD-1", "ysyfclass=期初欠款",
        "fdate=" + today(),    "fmoney=100",   "ysyftitle=",    "ftype=ys", "fname=演示账号"};
    // Replaces defaults of the same name in place, so even the s field can change, as the last row
    // does to reach the update check.
    for (const QString &field : fields) {
        const QString name = field.section('=', 0, 0) + '=';
        for (QString &f : sent)
            if (f.startsWith(name))
                f = field;
    }
    QCOMPARE(msgOf(post(m_demo, sent)), message);
    QCOMPARE(settledOf(record), 10.0);
}

void TestWmoney::documentRecordsAreLeftToDocuments()
{
    const QString fno = addDocument("50");
    Database db(m_service.dbFile().toStdString());
    // The document's money row is looked up by its number to get an id for the manual methods.
    Statement row = db.query("SELECT id FROM money WHERE fno = ?", fno.toStdString());
    QVERIFY(row.next());
    const QString id = QString::number(row.integer(0));
    // Both manual delete and update are expected to refuse a record made by a document, each with
    // its own message.
    QCOMPARE(msgOf(post(m_demo, {"s=Wmoney.ysyfdelete", "id=" + id})),
             QString("该条记录，由出入库单自动生成，不能在这里删除，需要在出入库单管理里面，删除"));
    QCOMPARE(msgOf(post(m_demo, {"s=wmoney.ysyfupdate", "id=" + id, "fcom=x", "ysyfclass=x", "fmoney=1",
                                 "fdate=" + today(), "ftype=ys"})),
             QString("该条记录，由出入库单自动生成，不能在这里修改，需要在出入库单管理里面，修改"));
}

void TestWmoney::rightsAndOwnRows()
{
    const QString NoRight = QStringLiteral("您没有【应收应付权限】，请联系账本管理员。");
    const QString OwnRowsOnly =
        QStringLiteral("子账号成员只能修改、删除自己录入的记账，只有管理员才能修改他人记账");
    // The seller lacks the receivable right, so receipt and record delete are both refused with
    // the same message.
    const QString record = addRecord(m_demo, "100");
    QCOMPARE(msgOf(receipt(m_seller, "wmoney.subinsert", "0", fnoOf(record), "10")), NoRight);
    QCOMPARE(msgOf(post(m_seller, {"s=Wmoney.ysyfdelete", "id=" + record})), NoRight);

    // The clerk may receive against the main account's record, but not change its receipts.
    const QString mine = addReceipt(m_clerk, record, "10");
    QVERIFY(!mine.isEmpty());
    const QString theirs = addReceipt(m_demo, record, "10");
    // The clerk can add receipts but not change or delete the main account's, nor delete its
    // record.
    QCOMPARE(msgOf(receipt(m_clerk, "wmoney.subupdate", theirs, fnoOf(record), "20")), OwnRowsOnly);
    QCOMPARE(msgOf(post(m_clerk, {"s=Wmoney.subdelete", "id=" + theirs})), OwnRowsOnly);
    QCOMPARE(msgOf(post(m_clerk, {"s=Wmoney.ysyfdelete", "id=" + record})), OwnRowsOnly);
    // Its own receipt can be changed: 10 becomes 15.
    QCOMPARE(codeOf(receipt(m_clerk, "wmoney.subupdate", mine, fnoOf(record), "15")), 200);

    // Of an earlier month, even its own receipt is the main account's to change.
    {
        Database db(m_service.dbFile().toStdString());
        // Moves the clerk's receipt to an earlier month directly in the database, bypassing the
        // service; the block ends this connection before the next post.
        db.run("UPDATE moneyson SET mdate = '2020-01-05' WHERE id = ?", mine.toStdString());
    }
    QCOMPARE(msgOf(post(m_clerk, {"s=Wmoney.subdelete", "id=" + mine})),
             QString("子账号成员只能修改、删除本月记账，【只有管理员才能修改、删除非本月记账】"));
    // The main account may still delete it: 15 is taken off 25, leaving the demo's 10.
    QCOMPARE(msgOf(post(m_demo, {"s=Wmoney.subdelete", "id=" + mine})), QString("del"));
    QCOMPARE(settledOf(record), 10.0);
}

void TestWmoney::otherLedgerReachesNothing()
{
    // From the other ledger every method finds no record or receipt, and nothing changes.
    const QString record = addRecord(m_demo, "100");
    const QString paid = addReceipt(m_demo, record, "10");
    QCOMPARE(msgOf(receipt(m_other, "wmoney.subinsert", "0", fnoOf(record), "10")),
             QString("该应收应付款不存在或已被删除"));
    QCOMPARE(msgOf(receipt(m_other, "wmoney.subupdate", paid, fnoOf(record), "90")),
             QString("该记录不存在或已被删除"));
    QCOMPARE(msgOf(post(m_other, {"s=Wmoney.subdelete", "id=" + paid})), QString("该记录不存在或已被删除"));
    QCOMPARE(msgOf(post(m_other, {"s=Wmoney.ysyfdelete", "id=" + record})),
             QString("该记录不存在或已被删除"));
    // Still the one receipt of 10 from the demo account.
    QCOMPARE(settledOf(record), 10.0);
    QCOMPARE(receiptsOf(record), 1);
}

void TestWmoney::printAnswer()
{
    const QString record = addRecord(m_demo, "100");
    // Asks for a print answer; the reply echoes isprint yet reports showprint no and an empty
    // jsonmob.
    const QJsonObject reply = receipt(m_demo, "wmoney.subinsert", "0", fnoOf(record), "10", {"isprint=yes"});
    QCOMPARE(dataOf(reply).value("isprint").toString(), QString("yes"));
    QCOMPARE(dataOf(reply).value("showprint").toString(), QString("no"));
    QCOMPARE(dataOf(reply).value("jsonmob").toString(), QString());
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestWmoney)
#include "tst_wmoney.moc"
