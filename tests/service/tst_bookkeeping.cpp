// The books of a ledger add up on the stand-in, whatever sequence of saves, changes,
// renumbered products, renamed parties, receipts, corrections and deletions made them:
// each product's stock is the sum of its stock log under its number, each record owes
// its total less what was received or paid and never less than nothing, and each list's
// sum is the sum of its rows.
//
// A step is one line of words; a step that must be refused ends in "| message":
//   product A 10 [number]   a product with 10 in stock (numbered "A" unless given)
//   renumber A A2           the product editor gives A the number A2
//   dropproduct A           Wspbase.delete
//   party C 客户甲 [rk]      a customer (or a supplier)
//   rename C 客户乙          the party editor renames C
//   dropparty C             Wpeople.delete
//   out D1 A:10 B:2 =100 [@C]   an outbound (in: inbound) note of these lines and total
//   change D1 A:5 =50 [@C]  the note loaded and saved again; its lines keep their numbers
//   delete D1
//   pay D1 80               a receipt (or payment) against the note's record
//   correct A 7             the manual stock change

#include "servicefixture.h"
#include "testaccounts.h"

#include "database.h"
#include "dispatcher.h"
#include "modules.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Money is compared in whole cents: qRound64 of value times 100, so 19.5 gives 1950, and the noise
// of a double read from JSON cannot fail an exact comparison.
qint64 cents(double value)
{
    return qRound64(value * 100);
}

qint64 cents(const QJsonValue &value)
{
    return cents(value.toDouble());
}

// What the test remembers of a saved note: fno stays empty until the first save returns an id,
// side is ck or rk, and party is the name sent as fcom on every save.
struct Note
{
    QString fno;
    QString side;
    QString party;
    QMap<QString, QString> numbers; // product label -> the number its line carries
};

} // namespace

// One service serves the whole test case; each booksAddUp row logs into a ledger of its own, and
// the maps turn a step's labels into the ids, numbers and names the service knows.
class TestBookkeeping : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void booksAddUp_data();
    void booksAddUp();
    void olderBooksAreUpgraded();

private:
    // Adds the session token and a fixed t to every request; fields is taken by value, so the
    // caller's list is left as it was.
    QJsonObject post(QStringList fields) const;
    // Runs one step; the reply's "data".
    QJsonObject run(const QStringList &words);
    // Words are =total, @party or label:quantity; each line is priced 1 with its money equal to
    // its quantity, so the note's total comes only from the = word.
    QJsonObject saveNote(const QString &method, const QString &label, const QString &side,
                         const QStringList &words);
    QJsonObject list(const QString &method, const QString &side, const QStringList &extra = {}) const;
    void checkStock(const QString &expected);
    void checkMoney(const QString &expected);
    void checkStoredAmounts();

    ServiceFixture m_service;
    // Counts the ledgers made so far, giving each row a new login.
    int m_ledgers = 0;
    QString m_token;
    QMap<QString, QString> m_products;      // label -> id
    QMap<QString, QString> m_productNumber; // label -> number now
    QMap<QString, QString> m_parties;       // label -> id
    QMap<QString, QString> m_partyName;     // label -> name now
    QMap<QString, QString> m_partyType;
    // Kept for the whole row, so a change step reuses the note's fno, side, party and line
    // numbers.
    QMap<QString, Note> m_notes;
};

void TestBookkeeping::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
}

void TestBookkeeping::cleanupTestCase()
{
    QVERIFY(m_service.stop());
}

QJsonObject TestBookkeeping::post(QStringList fields) const
{
    fields << "token=" + m_token << "t=1700000000";
    return m_service.post(fields);
}

QJsonObject TestBookkeeping::saveNote(const QString &method, const QString &label, const QString &side,
                                      const QStringList &words)
{
    Note &note = m_notes[label];
    note.side = side;
    QJsonArray lines;
    QString total;
    for (const QString &word : words) {
        if (word.startsWith('=')) {
            total = word.mid(1);
        } else if (word.startsWith('@')) {
            // A party label resolves to its current name, and an unknown label is sent as the name
            // itself; the party stays on the Note, so a change without @ keeps it.
            note.party = m_partyName.value(word.mid(1), word.mid(1));
        } else {
            const QString product = word.section(':', 0, 0);
            // A line the note had keeps its number; a new line takes the product's number now.
            if (!note.numbers.contains(product))
                note.numbers[product] = m_productNumber.value(product, product);
            // d_spno carries the remembered number, not the product id, so after a renumbering a
            // line still names its product by the old number.
            lines.append(QJsonObject{{"d_spno", note.numbers[product]},
                                     {"d_spname", "商品" + product},
                                     {"d_spnum", word.section(':', 1)},
                                     {"d_spprice", "1"},
                                     {"d_spmoney", word.section(':', 1)},
                                     {"d_cbprice", "0"}});
        }
    }
    // With no party given, a default name is chosen by side.
    if (note.party.isEmpty())
        note.party = side == "ck" ? "散客" : "零星供应商";
    // An empty fno makes this an insert; a change sends the fno that the first save returned.
    const QJsonObject reply =
        post({"s=" + method, "fno=" + note.fno, "ftype=" + side, "fdh=NO-" + label,
              "fdate=" + QDate::currentDate().toString("yyyy-MM-dd"), "fcom=" + note.party,
              "fpeople=", "ftel=", "faddress=", "fother1=", "fother2=", "fother3=", "fname=记账员",
              "flirun=0", "fmoney=" + total,
              "sinfo=" + QString::fromUtf8(QJsonDocument(lines).toJson(QJsonDocument::Compact))});
    const QJsonObject data = reply.value("data").toObject();
    // Only the first save sets fno; a refused insert returns no id and leaves fno empty.
    if (note.fno.isEmpty())
        note.fno = data.value("id").toString();
    return data;
}

QJsonObject TestBookkeeping::run(const QStringList &words)
{
    const QString verb = words.value(0);
    const QString label = words.value(1);
    QJsonObject reply;
    if (verb == "product") {
        // The number defaults to the label, so product B 5 A gives B the number A, which another
        // product may have held before.
        const QString number = words.value(3, label);
        reply = post({"s=wspbase.insert", "id=0", "b_spno=" + number, "b_spname=商品" + label,
                      "b_kunum=" + words.value(2)});
        m_products[label] = reply.value("data").toObject().value("id").toString();
        m_productNumber[label] = number;
    } else if (verb == "renumber") {
        reply = post({"s=wspbase.update", "id=" + m_products[label], "b_spno=" + words.value(2),
                      "b_spname=商品" + label});
        m_productNumber[label] = words.value(2);
    } else if (verb == "dropproduct") {
        reply = post({"s=Wspbase.delete", "id=" + m_products[label]});
    } else if (verb == "party") {
        // A party is of type ck unless the fourth word gives rk; the type is sent again on a
        // rename.
        m_partyType[label] = words.value(3, "ck");
        reply = post({"s=wpeople.insert", "ptype=" + m_partyType[label], "pname=" + words.value(2)});
        m_parties[label] = reply.value("data").toObject().value("id").toString();
        m_partyName[label] = words.value(2);
    } else if (verb == "rename") {
        reply = post({"s=wpeople.update", "id=" + m_parties[label], "ptype=" + m_partyType[label],
                      "pname=" + words.value(2)});
        m_partyName[label] = words.value(2);
    } else if (verb == "dropparty") {
        reply = post({"s=Wpeople.delete", "id=" + m_parties[label]});
    } else if (verb == "out" || verb == "in") {
        // Note steps return saveNote's data straight away and skip the reply handling at the end.
        return saveNote("Wfstock.kucuninsert", label, verb == "out" ? "ck" : "rk", words.mid(2));
    } else if (verb == "change") {
        return saveNote("Wfstock.kucunupdate", label, m_notes[label].side, words.mid(2));
    } else if (verb == "delete") {
        reply = post({"s=Wfstock.delete", "fno=" + m_notes[label].fno, "ftype=" + m_notes[label].side});
    } else if (verb == "pay") {
        const Note &note = m_notes[label];
        // A receipt against an outbound note is ys and a payment against an inbound one is yf; its
        // party is the note's current party.
        reply = post({"s=wmoney.subinsert", "isprint=no", "mno=SK-" + label, "mfno=" + note.fno,
                      "mtype=" + QString(note.side == "ck" ? "ys" : "yf"), "mcom=" + note.party,
                      "mdate=" + QDate::currentDate().toString("yyyy-MM-dd"), "mother1=", "mother2=",
                      "mother3=", "mother4=", "fname=记账员", "id=0", "mmoney=" + words.value(2)});
    } else if (verb == "correct") {
        // pnewstock sets the stock outright: with A at 3, correct A 10 moves it to 10.
        reply = post(
            {"s=Wspbaselog.insert", "id=" + m_products[label], "pnewstock=" + words.value(2), "pother=盘点"});
    } else {
        // An unknown verb yields an empty object, and its missing code fails the 200 check in
        // booksAddUp.
        qWarning() << "unknown step" << words;
    }
    return reply.value("data").toObject();
}

QJsonObject TestBookkeeping::list(const QString &method, const QString &side, const QStringList &extra) const
{
    // The wide date range and 500 rows per page put every row of a small ledger on one page.
    return post(QStringList{"s=" + method, "page=1", "perpage=500", "ftype=" + side, "sdate=2000-01-01",
                            "edate=2999-12-31"} +
                extra)
        .value("data")
        .toObject();
}

// Each product's stock is as expected and is what its log rows under its number add up to.
void TestBookkeeping::checkStock(const QString &expected)
{
    // Only today's log is read, since every step of a row runs today.
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    const QJsonArray log =
        post({"s=Wspbaselog.getlist", "page=1", "perpage=500", "sdate=" + today, "edate=" + today, "xlike="})
            .value("data")
            .toObject()
            .value("items")
            .toArray();
    QMap<QString, double> logged;
    for (const QJsonValue &row : log) {
        const QJsonObject r = row.toObject();
        // Sums each log row's change under the number it carries, and the sum is then looked up
        // under the product's current number, so rows written before a renumbering count only if
        // they now carry the new number.
        logged[r.value("pspno").toString()] +=
            r.value("pnewstock").toDouble() - r.value("poldstock").toDouble();
    }
    // Stock is read straight from the spbase table in the database file, not through the service.
    Database db(m_service.dbFile().toStdString());
    for (const QString &pair : expected.split(' ', Qt::SkipEmptyParts)) {
        const QString label = pair.section('=', 0, 0);
        Statement row =
            db.query("SELECT b_kunum FROM spbase WHERE id = ?", std::int64_t(m_products[label].toLongLong()));
        QVERIFY2(row.next(), qPrintable(label));
        // The column is read as text and parsed with strtod; stock and log sum must then match
        // exactly as doubles.
        const double stock = std::strtod(row.text(0).c_str(), nullptr);
        QCOMPARE(stock, pair.section('=', 1).toDouble());
        QCOMPARE(logged.value(m_productNumber[label]), stock);
    }
}

// Each side owes as expected; no record owes less than nothing, receipts follow their record's
// party, and every list's sum is the sum of its rows.
void TestBookkeeping::checkMoney(const QString &expected)
{
    // Pairs such as ys=20; a side that is not named is expected to owe 0.
    QMap<QString, double> expectedOwed;
    for (const QString &pair : expected.split(' ', Qt::SkipEmptyParts))
        expectedOwed[pair.section('=', 0, 0)] = pair.section('=', 1).toDouble();
    // ys records belong to outbound (ck) notes and yf records to inbound (rk) ones, matching the
    // note list queried at the end of the loop.
    for (const QString side : {"ys", "yf"}) {
        // With ftiaojian=0 every record is listed; the ftiaojian=2 list below must hold exactly
        // the records that still owe.
        const QJsonObject all = list("Wmoney.getListpagemain", side, {"ftiaojian=0"});
        qint64 owed = 0;
        int open = 0;
        QMap<QString, QString> parties;
        QMap<QString, qint64> amounts;
        for (const QJsonValue &row : all.value("items").toArray()) {
            const QJsonObject r = row.toObject();
            const qint64 rowOwed = cents(r.value("fmoney")) - cents(r.value("fskmoney"));
            // A record owes its total less what was received, and this must never fall below zero,
            // whatever changes and receipts came before.
            QVERIFY2(rowOwed >= 0, qPrintable(r.value("fno").toString()));
            owed += rowOwed;
            open += rowOwed > 0 ? 1 : 0;
            // Keyed by fno, so that receipts can be matched to their record's party and notes to
            // their record's total.
            parties[r.value("fno").toString()] = r.value("fcom").toString();
            amounts[r.value("fno").toString()] = cents(r.value("fmoney"));
        }
        QCOMPARE(owed, cents(expectedOwed.value(side)));
        // qkmoney, the list's owed total, must equal the sum over its rows.
        QCOMPARE(cents(all.value("qkmoney")), owed);
        QCOMPARE(list("Wmoney.getListpagemain", side, {"ftiaojian=2"}).value("items").toArray().size(), open);

        const QJsonObject receipts = list("Wmoney.getListpagesub", side);
        qint64 received = 0;
        for (const QJsonValue &row : receipts.value("items").toArray()) {
            const QJsonObject r = row.toObject();
            received += cents(r.value("mmoney"));
            // A receipt's party must be its record's current party, so changing a note to another
            // customer carries its receipts along.
            QCOMPARE(r.value("mcom").toString(), parties.value(r.value("mfno").toString()));
        }
        QCOMPARE(cents(receipts.value("xsum")), received);

        const QJsonObject notes = list("Wfstock.getList", side == "ys" ? "ck" : "rk");
        qint64 totals = 0;
        for (const QJsonValue &row : notes.value("items").toArray()) {
            const QJsonObject r = row.toObject();
            totals += cents(r.value("fmoney"));
            // A note owes its total.
            QCOMPARE(amounts.value(r.value("fno").toString(), -1), cents(r.value("fmoney")));
        }
        // xsum, the note list's total, must equal the sum of its rows.
        QCOMPARE(cents(notes.value("xsum")), totals);
    }
}

// Amounts are stored with two decimals, and what a record has received is the sum of its receipts.
void TestBookkeeping::checkStoredAmounts()
{
    Database db(m_service.dbFile().toStdString());
    // The first value counts stored amounts that differ from their two-decimal rounding in any of
    // the three tables; the second counts records whose received amount, in cents, differs from
    // the sum of their receipts, and COALESCE makes a record with no receipts sum to 0.
    Statement odd = db.query(
        R"(SELECT (SELECT count(*) FROM fstock WHERE fmoney <> ROUND(fmoney, 2) OR flirun <> ROUND(flirun, 2))
                + (SELECT count(*) FROM money WHERE fmoney <> ROUND(fmoney, 2) OR fskmoney <> ROUND(fskmoney, 2))
                + (SELECT count(*) FROM moneyson WHERE mmoney <> ROUND(mmoney, 2)),
                  (SELECT count(*) FROM money m
                   WHERE ROUND(m.fskmoney * 100) <> ROUND(COALESCE((SELECT SUM(mmoney) FROM moneyson
                                                                    WHERE parent = m.id), 0) * 100)))");
    QVERIFY(odd.next());
    QCOMPARE(odd.integer(0), 0);
    QCOMPARE(odd.integer(1), 0);
}

void TestBookkeeping::booksAddUp_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("stock");
    QTest::addColumn<QString>("owed");

    // Stock is 50 plus 10 less 50, giving 10, and for the log under A2 to add up to 10 as well,
    // the rows written under A must be counted under A2.
    QTest::newRow("note saved before a renumbering is deleted")
        << QStringList{"product A 0", "in D1 A:50 =100", "renumber A A2", "in D2 A:10 =20", "delete D1"}
        << "A=10"
        << "yf=20";
    // The note's line still carries A while the product is now A9, yet the product is found in use
    // and its deletion refused, so stock stays 50.
    QTest::newRow("renumbered product stays in use")
        << QStringList{"product A 0", "in D1 A:50 =100", "renumber A A9",
                       "dropproduct A | 该商品已有出入库单据使用，不能删除"}
        << "A=50"
        << "yf=100";
    // 100 less 10, then the change to 4 after the renumbering gives 96; the line still carries A
    // yet must reach the renumbered product.
    QTest::newRow("older note changed after a renumbering")
        << QStringList{"product A 100", "out D1 A:10 =50", "renumber A A2", "change D1 A:4 =20"} << "A=96"
        << "ys=20";
    // B takes A's old number, and deleting D1, whose line carries A, must return 10 to the first
    // product and not to B: A is back at 100, and B is 5 less 1, then changed to 2, giving 3.
    QTest::newRow("old number given to a new product")
        << QStringList{"product A 100", "out D1 A:10 =50", "renumber A A2",    "product B 5 A",
                       "out D2 B:1 =5", "delete D1",       "change D2 B:2 =10"}
        << "A=100 B=3"
        << "ys=10";
    // D1's line names X before product X exists, so deleting D1 must not add 3 to the new X: 10
    // less D2's 1 gives 9.
    QTest::newRow("line numbered before its product existed")
        << QStringList{"out D1 X:3 =9", "product X 10", "delete D1", "out D2 X:1 =3"} << "X=9"
        << "ys=3";
    // SQLite gives the highest id again once its product is gone.
    QTest::newRow("deleted product's id taken again")
        << QStringList{"product A 4", "correct A 6", "dropproduct A", "product B 1", "out D1 B:1 =2"} << "B=0"
        << "ys=2";
    // 5 less 2 is 3, the correction sets 10, and deleting D1 returns 2, giving 12; nothing is owed
    // once the note is gone.
    QTest::newRow("manual change between a save and its deletion")
        << QStringList{"product A 5", "out D1 A:2 =4", "correct A 10", "delete D1"} << "A=12"
        << "ys=0";
    // After 80 is received, a total of 50 is refused and 80 accepted, so nothing is owed; stock is
    // 9 less the final 2, giving 7.
    QTest::newRow("outbound total below what was received")
        << QStringList{"product A 9", "out D1 A:1 =100", "pay D1 80",
                       "change D1 A:3 =50 | 金额不能小于已收付的金额：80", "change D1 A:2 =80"}
        << "A=7"
        << "ys=0";
    // Paying 80.5 of 100 leaves 19.5 owed; 80.49 is a cent below what was paid and is refused.
    QTest::newRow("inbound total below what was paid")
        << QStringList{"product A 0", "in D1 A:5 =100.00", "pay D1 80.5",
                       "change D1 A:1 =80.49 | 金额不能小于已收付的金额：80.5"}
        << "A=5"
        << "yf=19.5";
    // The totals round to 1.01, 2.68 and 0; paying 1.01 clears D1 and leaves 2.68. The lines name
    // X with no product, so no stock is checked.
    QTest::newRow("half cents kept as cents")
        << QStringList{"out D1 X:1 =1.005", "out D2 X:1 =2.675", "out D3 X:1 =0.004", "pay D1 1.01"} << ""
        << "ys=2.68";
    // The two receipts clear the total to the cent; 0.01 more is refused as above the debt, and
    // 0.004 is refused as not above zero.
    QTest::newRow("receipts stop at the last cent")
        << QStringList{"out D1 X:1 =9999999999999.99", "pay D1 9999999999999.6", "pay D1 0.39",
                       "pay D1 0.01 | 金额不能大于未结清的欠款，目前欠款：0", "pay D1 0.004 | 金额必须大于0"}
        << ""
        << "ys=0";
    // 999999999999999 is above the largest total kept, so the note is refused and nothing is owed.
    QTest::newRow("total beyond what is kept")
        << QStringList{"out D1 X:1 =999999999999999 | 合计金额不能超过9999999999999.99"} << ""
        << "ys=0";
    // The rename leaves the customer in use, so deleting it is refused; the change to 12 less the
    // 4 received leaves 8.
    QTest::newRow("renamed customer stays in use")
        << QStringList{"party C 客户甲",
                       "out D1 X:1 =10 @C",
                       "pay D1 4",
                       "rename C 客户乙",
                       "dropparty C | 该客户已有单据或往来账使用，不能删除",
                       "change D1 X:1 =12 @C"}
        << ""
        << "ys=8";
    QTest::newRow("renamed supplier stays in use")
        << QStringList{"party S 供应商甲 rk", "in D1 X:1 =10 @S", "rename S 供应商乙",
                       "dropparty S | 该供应商已有单据或往来账使用，不能删除"}
        << ""
        << "yf=10";
    // Once D1 moves to E along with its 5 received, C is used by nothing and can be deleted; 5
    // stays owed.
    QTest::newRow("receipts follow their note to another customer")
        << QStringList{"party C 客户甲", "party E 客户丙",       "out D1 X:1 =10 @C", "pay D1 4",
                       "pay D1 1",       "change D1 X:1 =10 @E", "dropparty C"}
        << ""
        << "ys=5";
}

void TestBookkeeping::booksAddUp()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, stock);
    QFETCH(QString, owed);

    // Each row keeps its own books.
    const QString login = QString("books%1").arg(++m_ledgers);
    // Each ledger gets its own login, with the same password for all of them.
    QVERIFY(testaccounts::addLedger(m_service, "账套" + login, login, "books123") > 0);
    // The password is sent as its MD5 hex, and the token returned is what post adds to every later
    // request.
    m_token = m_service
                  .post({"s=wkuser.login", "ver=17", "u=" + login, "p=" + ServiceFixture::md5Hex("books123"),
                         "t=1700000000"})
                  .value("data")
                  .toObject()
                  .value("token")
                  .toString();
    QVERIFY(!m_token.isEmpty());
    // Labels repeat from row to row, so the last row's ids, numbers, names and notes must not
    // carry over.
    m_products.clear();
    m_productNumber.clear();
    m_parties.clear();
    m_partyName.clear();
    m_partyType.clear();
    m_notes.clear();

    for (const QString &step : steps) {
        // Text after " | " is the refusal message expected; a step without one must answer with
        // code 200.
        const QString refusal = step.section(" | ", 1);
        const QJsonObject data = run(step.section(" | ", 0, 0).split(' ', Qt::SkipEmptyParts));
        if (refusal.isEmpty())
            QVERIFY2(data.value("code").toInt() == 200,
                     qPrintable(step + ": " + data.value("msg").toString()));
        else
            QCOMPARE(data.value("msg").toString(), refusal);
    }
    // The books are checked only once, after every step of the row has run.
    checkStock(stock);
    checkMoney(owed);
    checkStoredAmounts();
}

// A database of an older service: lines and log rows knew their product by number only, and
// amounts had more than two decimals. Opened again, its books are whole as a save keeps them.
void TestBookkeeping::olderBooksAreUpgraded()
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("older.db").toStdString();
    {
        Database db(path);
        Dispatcher::createSchema(db, serviceModules());
        // Turns the current schema back into the older layout by dropping the product-id columns
        // and their indexes and resetting user_version to 0, then adds rows known by number only,
        // with amounts of more than two decimals.
        db.exec(R"(DROP INDEX stock_doc_product_id; DROP INDEX stock_product_id; DROP INDEX spbaselog_product;
                   ALTER TABLE stock DROP COLUMN spid; ALTER TABLE spbaselog DROP COLUMN spid;
                   PRAGMA user_version = 0;
                   INSERT INTO ledgers (id, name, jsonset) VALUES (1, '旧账套', '{}');
                   INSERT INTO spbase (id, ledger, b_spno, b_spname, b_kunum, fuser)
                   VALUES (7, 1, 'OLD-1', '旧商品', 7, 'old01');
                   INSERT INTO spbaselog (ledger, pdatetime, pspno, poldstock, pnewstock, fuser)
                   VALUES (1, '2026-01-01 08:00:00', 'OLD-1', 0, 10, 'old01');
                   INSERT INTO fstock (id, ledger, fno, ftype, fdate, fmoney, flirun, fuser)
                   VALUES (3, 1, 'ck3', 'ck', '2026-01-02', 1.005, 0.123456, 'old01');
                   INSERT INTO stock (ledger, doc, position, d_spno, d_spname, d_spnum, d_spprice, d_spmoney)
                   VALUES (1, 3, 1, 'OLD-1', '旧商品', 3, 0.335, 1.005);
                   INSERT INTO money (id, ledger, fno, ftype, fdate, fmoney, fskmoney, fuser)
                   VALUES (5, 1, 'ck3', 'ck', '2026-01-02', 1.005, 0.25, 'old01');
                   INSERT INTO moneyson (ledger, parent, mfno, mtype, mdate, mmoney, fuser)
                   VALUES (1, 5, 'ck3', 'ys', '2026-01-02', 0.125, 'old01'),
                          (1, 5, 'ck3', 'ys', '2026-01-02', 0.125, 'old01');)");
    }
    const auto books = [&path] {
        Database db(path);
        // Opening runs createSchema again, and the expected values show that this upgrades the
        // older database.
        Dispatcher::createSchema(db, serviceModules());
        Statement row = db.query(R"(SELECT (SELECT spid FROM stock) || ' ' || (SELECT spid FROM spbaselog),
                                           (SELECT fmoney || ' ' || flirun FROM fstock),
                                           (SELECT fmoney || ' ' || fskmoney FROM money),
                                           (SELECT group_concat(mmoney, ' ') FROM moneyson),
                                           (SELECT user_version FROM pragma_user_version))");
        row.next();
        QStringList values;
        for (int i = 0; i < 5; ++i)
            values << QString::fromStdString(row.text(i));
        return values;
    };
    // Both spid values become 7, the product numbered OLD-1; 1.005 rounds to 1.01, 0.123456 to
    // 0.12 and each 0.125 receipt to 0.13; the received amount becomes their sum, 0.26 rather than
    // 0.25; user_version becomes 1.
    const QStringList upgraded{"7 7", "1.01 0.12", "1.01 0.26", "0.13 0.13", "1"};
    QCOMPARE(books(), upgraded);
    // Opened once more, nothing changes.
    QCOMPARE(books(), upgraded);
}

QTEST_MAIN(TestBookkeeping)
#include "tst_bookkeeping.moc"
