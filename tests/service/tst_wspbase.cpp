// Products in the stand-in service: the picker's list with customer prices, and adding and changing products.

#include "database.h"
#include "servicefixture.h"
#include "testaccounts.h"
#include "wspbase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Checks the product methods of the service: insert, update and delete, the picker list
// getlistsel, the management list getlist, the spreadsheet import impexcel, and customer quotes
// through Wspbasekh. initTestCase logs demo in, then creates a second ledger seeded in SQL with
// more products than the picker returns, reached through m_otherToken. post adds a token, demo's
// when none is given, and a fixed "t". pick, list and insertProduct are built on post. All tests
// share one service and database and run in declared order, so products added by earlier tests,
// such as K-1 to K-4 or U-2, stay for the later lists. Some tests write to tables directly to set
// up states the methods can't reach.
const QString Demo = QStringLiteral("demo01");
const QString DemoPassword = QStringLiteral("demo123");
const QString Other = QStringLiteral("bulk01");
const QString OtherPassword = QStringLiteral("bulk123");
// A customer of demo's ledger. The tests show it has its own price of 1.8 for product 100001 and
// none for 100002.
const QString Customer = QString::fromUtf8(wspbase::DemoCustomer);
// 120 is more than the picker's cap, so the picker must cut the list. Its two alternating
// categories give 60 products each.
constexpr int OtherLedgerProducts = 120;

QStringList loginFields(const QString &user, const QString &password)
{
    // Login call with the password as an MD5 hex digest.
    return {"s=wkuser.login", "ver=17", "u=" + user, "p=" + ServiceFixture::md5Hex(password), "t=1700000000"};
}

// The editor's fields, in its order; `changes` replaces values by name.
QStringList productFields(const QString &number, const QString &name, const QStringList &changes = {})
{
    QStringList fields{"b_spno=" + number, "b_spname=" + name, "b_cbprice=4",   "b_fenlei=测试", "b_spxh=X1",
                       "b_sp2num=690",     "b_spdw=个",        "b_spprice=8.5", "b_cgprice=5",   "b_kunum=10",
                       "b_spother1=甲",    "b_spother2=乙",    "b_spother3=丙"};
    // The key is the text up to the first '=' plus the '=' itself. For example, "b_kunum=7"
    // replaces "b_kunum=10", and "b_cgprice=" replaces the field with an empty value. A change
    // whose key is not in the list is dropped, not added.
    for (const QString &change : changes) {
        const QString key = change.section('=', 0, 0) + '=';
        for (QString &field : fields) {
            if (field.startsWith(key))
                field = change;
        }
    }
    return fields;
}

QJsonObject data(const QJsonObject &reply)
{
    return reply.value("data").toObject();
}

// An import row: number, name, then the other members by name (all texts).
QJsonObject importRow(const QString &number, const QString &name, const QJsonObject &more = {})
{
    QJsonObject row{{"b_spno", number},   {"b_spname", name},   {"b_spxh", ""},     {"b_spdw", "个"},
                    {"b_cgprice", "1"},   {"b_cbprice", "1.5"}, {"b_spprice", "2"}, {"b_kunum", "3"},
                    {"b_fenlei", "导入"}, {"b_sp2num", ""},     {"b_spother1", ""}, {"b_spother2", ""},
                    {"b_spother3", ""}};
    for (auto it = more.begin(); it != more.end(); ++it)
        row[it.key()] = it.value();
    return row;
}

QString binfo(const QJsonArray &rows)
{
    // Compact JSON text of the rows, sent as the import's binfo field.
    return QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

} // namespace

class TestWspbase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void insertRoundTrip();
    void insertRefused_data();
    void insertRefused();
    void fifteenDigitsAreKept_data();
    void fifteenDigitsAreKept();
    void updateKeepsStockAndMovesPrices();
    void otherLedgerRefused();
    void keywordIsPlainText_data();
    void keywordIsPlainText();
    void customerPrice_data();
    void customerPrice();
    void categoryFilter_data();
    void categoryFilter();
    void firstLoadSendsCategories();
    void atMostHundredRowsInStableOrder();
    void managementListHasEveryRowAndItsEnterer();
    void lowStockComesFirst();
    void deleteRefusedOrDone_data();
    void deleteRefusedOrDone();
    void subAccountRights_data();
    void subAccountRights();
    void importStoresEveryRow();
    void importRefusesTheWholeBatch_data();
    void importRefusesTheWholeBatch();
    void customerQuotes();
    void quoteRefused_data();
    void quoteRefused();

private:
    QJsonArray list(const QStringList &fields, const QString &token = QString()) const;
    int productCount() const;
    QJsonObject post(const QStringList &fields, const QString &token = QString()) const;
    QJsonArray pick(const QStringList &fields, const QString &token = QString()) const;
    QString insertProduct(const QStringList &fields) const;

    ServiceFixture m_service;
    QString m_token;
    QString m_otherToken;
};

void TestWspbase::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    m_token = data(m_service.post(loginFields(Demo, DemoPassword))).value("token").toString();
    QVERIFY(!m_token.isEmpty());

    // A second ledger with more products than the picker lists.
    const std::int64_t ledger = testaccounts::addLedger(m_service, QStringLiteral("批发账套"), Other,
                                                        OtherPassword, QStringLiteral("批发"));
    QVERIFY(ledger > 0);
    Database db(m_service.dbFile().toStdString());
    // One transaction, so the 120 inserts are committed together.
    Transaction transaction(db);
    // Makes products B0 to B119 named 批发品0 to 批发品119. Odd i gets category 单 and even i gets 双, so
    // each category has 60 products. All have sale price 1 and fuser set to the second ledger's
    // login.
    for (int i = 0; i < OtherLedgerProducts; ++i) {
        db.run("INSERT INTO spbase (ledger, b_spno, b_spname, b_fenlei, b_spprice, fuser) VALUES (?, ?, ?, "
               "?, ?, ?)",
               ledger, "B" + std::to_string(i), "批发品" + std::to_string(i), i % 2 ? "单" : "双", "1",
               Other.toStdString());
    }
    transaction.commit();
    // Logs in only after seeding, once the ledger exists with its products.
    m_otherToken = data(m_service.post(loginFields(Other, OtherPassword))).value("token").toString();
    QVERIFY(!m_otherToken.isEmpty());
}

void TestWspbase::cleanupTestCase()
{
    QVERIFY(m_service.stop());
}

QJsonObject TestWspbase::post(const QStringList &fields, const QString &token) const
{
    // An empty token stands for demo's token, so callers pass QString() to act as demo.
    return m_service.post(fields +
                          QStringList{"token=" + (token.isEmpty() ? m_token : token), "t=1700000000"});
}

QJsonArray TestWspbase::pick(const QStringList &fields, const QString &token) const
{
    const QJsonObject reply = post(QStringList{"s=Wspbase.getlistsel"} + fields, token);
    return data(reply).value("items").toArray();
}

QString TestWspbase::insertProduct(const QStringList &fields) const
{
    // id=0 marks a new product. The reply's id is read as text, and an empty string means the
    // insert failed.
    const QJsonObject reply = post(fields + QStringList{"s=wspbase.insert", "id=0"});
    return data(reply).value("id").toString();
}

void TestWspbase::insertRoundTrip()
{
    const QJsonObject reply =
        post(productFields("R-1", " 往返商品 ") + QStringList{"s=wspbase.insert", "id=0"});
    QCOMPARE(reply.value("ret").toInt(), 200);
    QCOMPARE(data(reply).value("code").toInt(), 200);
    QCOMPARE(data(reply).value("msg").toString(), QStringLiteral("保存成功"));
    QCOMPARE(data(reply).value("fuser").toString(), Demo);
    const QString id = data(reply).value("id").toString();
    QVERIFY(!id.isEmpty());

    // With an empty kcom no customer price applies, so k_price is the sale price 8.5.
    const QJsonArray items = pick({"kcom=", "ftype=ck", "fkey=R-1"});
    QCOMPARE(items.size(), 1);
    const QJsonObject row = items.at(0).toObject();
    QCOMPARE(row.value("id").toString(), id);
    QCOMPARE(row.value("b_spname").toString(), QStringLiteral(" 往返商品 ")); // kept as sent
    QCOMPARE(row.value("b_fenlei").toString(), QStringLiteral("测试"));
    QCOMPARE(row.value("b_spother3").toString(), QStringLiteral("丙"));
    QCOMPARE(row.value("b_cbprice").toDouble(), 4.0);
    QCOMPARE(row.value("b_cgprice").toDouble(), 5.0);
    QCOMPARE(row.value("b_kunum").toDouble(), 10.0);
    QCOMPARE(row.value("k_price").toDouble(), 8.5);
}

void TestWspbase::insertRefused_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("message");
    // 100001 already exists in demo's ledger, so only the duplicate message can answer here.
    QTest::newRow("duplicate number")
        << productFields("100001", "重复") << "货号“100001”已经存在，请换一个货号";
    QTest::newRow("blank name") << productFields("N-1", "  ") << "请输入商品名称";
    QTest::newRow("blank number") << productFields(" ", "无货号") << "请输入商品货号";
    QTest::newRow("word as price") << productFields("N-2", "错价", {"b_spprice=abc"}) << "销售单价必须是数字";
    QTest::newRow("two points") << productFields("N-3", "错价", {"b_kunum=1.2.3"}) << "库存数量必须是数字";
    // 101 characters, one over the 100-character limit named in the message.
    QTest::newRow("name too long") << productFields("N-4", QString(101, QChar(0x554A)))
                                   << "商品名称不能超过100个字";
    // 20 and 16 significant digits are both over the 15-digit limit. The 16-digit price has 10
    // digits before the point and 6 after.
    QTest::newRow("stock of 20 digits")
        << productFields("N-5", "大数", {"b_kunum=99999999999999999999"}) << "库存数量不能超过15位有效数字";
    QTest::newRow("price of 16 digits")
        << productFields("N-6", "大数", {"b_spprice=1234567890.123456"}) << "销售单价不能超过15位有效数字";
}

// Up to 15 significant digits a double holds the number exactly; leading zeros and the
// fraction's trailing zeros are not digits of the number.
void TestWspbase::fifteenDigitsAreKept_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<double>("stored");
    QTest::newRow("15 digits") << "999999999999999" << 999999999999999.0;
    QTest::newRow("15 digits and a fraction") << "1234567890.12345" << 1234567890.12345;
    QTest::newRow("trailing zeros of the fraction") << "12345678901234.5000" << 12345678901234.5;
    QTest::newRow("leading zeros") << "-0.0000000000012345" << -0.0000000000012345;
}

// Each row's price is also used in its product number ("D" plus the price), so the rows don't
// collide. The stored value must then match the expected double exactly.
void TestWspbase::fifteenDigitsAreKept()
{
    QFETCH(QString, price);
    QFETCH(double, stored);
    const QString number = "D" + price;
    const QJsonObject reply = post(productFields(number, "十五位", {"b_spprice=" + price}) +
                                   QStringList{"s=wspbase.insert", "id=0"});
    QCOMPARE(data(reply).value("code").toInt(), 200);
    const QJsonArray items = pick({"kcom=", "ftype=ck", "fkey=" + number});
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.at(0).toObject().value("b_spprice").toDouble(), stored);
}

void TestWspbase::insertRefused()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, message);
    const QJsonObject reply = post(fields + QStringList{"s=wspbase.insert", "id=0"});
    QCOMPARE(reply.value("ret").toInt(), 200);
    QVERIFY(data(reply).value("code").toInt() != 200);
    QCOMPARE(data(reply).value("msg").toString(), message);
    // mid(7) drops "b_spno=", which productFields always puts first, leaving the number that was
    // sent.
    const QString number = fields.first().mid(7);
    // 100001 exists already, and a blank keyword would match many products. Only the other numbers
    // can be checked as not stored.
    if (number != "100001" && !number.trimmed().isEmpty())
        QCOMPARE(pick({"kcom=", "ftype=ck", "fkey=" + number}).size(), 0);
}

void TestWspbase::updateKeepsStockAndMovesPrices()
{
    const QString id = insertProduct(productFields("U-1", "改前", {"b_kunum=7"}));
    QVERIFY(!id.isEmpty());
    {
        Database db(m_service.dbFile().toStdString());
        // Gives Customer a 6.5 price on U-1 directly, so the test can see whether the price
        // follows the product when its number changes.
        db.run("INSERT INTO spbasekh (ledger, kcom, b_spno, price) "
               "SELECT ledger, ?, 'U-1', 6.5 FROM spbase WHERE id = ?",
               Customer.toStdString(), std::int64_t(id.toLongLong()));
    }
    // Changes the number, the name, the stock, the sale price and the purchase price, which is set
    // to empty.
    const QStringList changed = productFields("U-2", "改后", {"b_kunum=999", "b_spprice=9", "b_cgprice="});
    QJsonObject reply = post(changed + QStringList{"s=wspbase.update", "id=" + id});
    QCOMPARE(data(reply).value("code").toInt(), 200);
    QCOMPARE(data(reply).value("msg").toString(), QStringLiteral("保存成功"));
    QCOMPARE(data(reply).value("id").toString(), id);

    // Only the renamed product matches "U-", since U-1 no longer exists.
    const QJsonArray items = pick({"kcom=" + Customer, "ftype=ck", "fkey=U-"});
    QCOMPARE(items.size(), 1);
    const QJsonObject row = items.at(0).toObject();
    QCOMPARE(row.value("b_spname").toString(), QStringLiteral("改后"));
    QCOMPARE(row.value("b_kunum").toDouble(), 7.0); // the stock is not the editor's to change
    // An empty purchase price is stored as 0.
    QCOMPARE(row.value("b_cgprice").toDouble(), 0.0);
    QCOMPARE(row.value("k_price").toDouble(), 6.5); // the customer's price followed the new number

    // Taking another product's number is refused and changes nothing.
    reply = post(productFields("100002", "改后") + QStringList{"s=wspbase.update", "id=" + id});
    QVERIFY(data(reply).value("code").toInt() != 200);
    // The refused update left the number as U-2.
    QCOMPARE(pick({"kcom=", "ftype=ck", "fkey=U-2"}).size(), 1);
}

void TestWspbase::otherLedgerRefused()
{
    const QString id = insertProduct(productFields("L-1", "本账套"));
    QVERIFY(!id.isEmpty());
    // Demo's own id, a non-number and an empty id all get the same "not found" answer from the
    // other ledger.
    for (const QString &target : {id, QStringLiteral("abc"), QString()}) {
        const QJsonObject reply = post(
            productFields("L-9", "越界") + QStringList{"s=wspbase.update", "id=" + target}, m_otherToken);
        QVERIFY(data(reply).value("code").toInt() != 200);
        QCOMPARE(data(reply).value("msg").toString(), QStringLiteral("商品不存在或已被删除"));
    }
    QCOMPARE(pick({"kcom=", "ftype=ck", "fkey=L-1"}, m_otherToken).size(), 0);
    // The same number may exist in each ledger.
    QCOMPARE(post(productFields("L-1", "别家") + QStringList{"s=wspbase.insert", "id=0"}, m_otherToken)
                 .value("data")
                 .toObject()
                 .value("code")
                 .toInt(),
             200);
    // The other ledger's own L-1 did not touch demo's product of that number.
    const QJsonArray own = pick({"kcom=", "ftype=ck", "fkey=L-1"});
    QCOMPARE(own.size(), 1);
    QCOMPARE(own.at(0).toObject().value("b_spname").toString(), QStringLiteral("本账套"));
}

void TestWspbase::keywordIsPlainText_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("found");
    // % and _ match only themselves, and quotes and backslashes are matched literally. The keyword
    // also searches the model field (b_spxh), and blanks around the keyword are trimmed, so the
    // shared name start of K-1 and K-2 finds both.
    QTest::newRow("percent") << "%" << QStringList{"K-1"};
    QTest::newRow("underscore") << "_" << QStringList{"K-2"};
    QTest::newRow("quote") << "O'B" << QStringList{"K-3"};
    QTest::newRow("backslash") << "\\" << QStringList{"K-4"};
    QTest::newRow("in the model") << "纯度" << QStringList{"K-1"};
    QTest::newRow("blanks around") << "  果汁  " << QStringList{"K-1", "K-2"};
}

void TestWspbase::keywordIsPlainText()
{
    // The flag is static, so the four products are inserted once, before the first data row, and
    // reused by every row of this test.
    static bool seeded = false;
    if (!seeded) {
        seeded = true;
        QVERIFY(!insertProduct(productFields("K-1", "果汁100%", {"b_spxh=纯度高"})).isEmpty());
        QVERIFY(!insertProduct(productFields("K-2", "果汁a_b")).isEmpty());
        QVERIFY(!insertProduct(productFields("K-3", "O'Brien")).isEmpty());
        QVERIFY(!insertProduct(productFields("K-4", "斜杠\\型")).isEmpty());
    }
    QFETCH(QString, keyword);
    QFETCH(QStringList, found);
    QStringList numbers;
    for (const QJsonValue &row : pick({"kcom=", "ftype=ck", "fkey=" + keyword}))
        numbers << row.toObject().value("b_spno").toString();
    QCOMPARE(numbers, found);
}

void TestWspbase::customerPrice_data()
{
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("number");
    QTest::addColumn<double>("price");
    // Customer's own price 1.8 on 100001 wins. Without its own price, or for another customer, the
    // sale price applies (3.5 for 100002, 2.0 for 100001). On the inbound side (rk) the customer
    // price is not used.
    QTest::newRow("own price") << Customer << "ck"
                               << "100001" << 1.8;
    QTest::newRow("no own price") << Customer << "ck"
                                  << "100002" << 3.5;
    QTest::newRow("another customer") << "华联超市"
                                      << "ck"
                                      << "100001" << 2.0;
    QTest::newRow("inbound takes the sale price") << Customer << "rk"
                                                  << "100001" << 2.0;
}

void TestWspbase::customerPrice()
{
    QFETCH(QString, customer);
    QFETCH(QString, side);
    QFETCH(QString, number);
    QFETCH(double, price);
    const QJsonArray items = pick({"kcom=" + customer, "ftype=" + side, "fkey=" + number});
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.at(0).toObject().value("k_price").toDouble(), price);
    // Only the own-price row has a k_price that differs from the product's sale price, which stays
    // 2.0.
    QCOMPARE(items.at(0).toObject().value("b_spprice").toDouble(),
             side == "rk" || number != "100001" ? price : 2.0);
}

void TestWspbase::categoryFilter_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<int>("count");
    // With isfenlei=yes, fkey names a category: 单 holds half the seeded products. Without fkey the
    // 120 products are cut to the picker's 100. A product name used as a category matches nothing.
    QTest::newRow("one category") << QStringList{"fkey=单", "isfenlei=yes"} << OtherLedgerProducts / 2;
    QTest::newRow("all categories") << QStringList{"isfenlei=yes"} << 100;
    QTest::newRow("category is not a keyword") << QStringList{"fkey=批发品1", "isfenlei=yes"} << 0;
    QTest::newRow("nothing matches") << QStringList{"fkey=无此商品"} << 0;
}

void TestWspbase::categoryFilter()
{
    QFETCH(QStringList, fields);
    QFETCH(int, count);
    const QJsonObject reply =
        post(QStringList{"s=Wspbase.getlistsel", "kcom=", "ftype=ck"} + fields, m_otherToken);
    QCOMPARE(data(reply).value("code").toInt(), 200);
    QVERIFY(data(reply).value("items").isArray()); // present even when empty
    QCOMPARE(data(reply).value("items").toArray().size(), count);
}

void TestWspbase::firstLoadSendsCategories()
{
    const QJsonObject reply = post({"s=Wspbase.getlistsel", "kcom=", "ftype=ck", "isload=yes"});
    QStringList names;
    for (const QJsonValue &category : data(reply).value("fenlei").toArray())
        names << category.toObject().value("fname").toString();
    // The category list in its order, then the categories only products use.
    QCOMPARE(names.mid(0, 3), (QStringList{"饮料", "零食", "日用品"}));
    // 测试 is the category productFields gives to products, so it reaches the list only through
    // products, and 饮料 appears once even though it is also in the category list.
    QVERIFY(names.contains("测试"));
    QCOMPARE(names.count("饮料"), 1);
    // Without isload=yes the reply has no fenlei member at all.
    QVERIFY(!data(post({"s=Wspbase.getlistsel", "kcom=", "ftype=ck", "fkey="})).contains("fenlei"));
}

// The picker returns exactly PickerRows rows. B99 as the hundredth row shows the rows come in the
// order they were added, not in text order, where B10 would follow B1. A second call returns the
// same array.
void TestWspbase::atMostHundredRowsInStableOrder()
{
    const QJsonArray first = pick({"kcom=", "ftype=rk", "fkey="}, m_otherToken);
    QCOMPARE(first.size(), wspbase::PickerRows);
    QCOMPARE(first.at(0).toObject().value("b_spno").toString(), QStringLiteral("B0"));
    QCOMPARE(first.at(99).toObject().value("b_spno").toString(), QStringLiteral("B99"));
    QCOMPARE(pick({"kcom=", "ftype=rk", "fkey="}, m_otherToken), first);
}

QJsonArray TestWspbase::list(const QStringList &fields, const QString &token) const
{
    return data(post(fields, token)).value("items").toArray();
}

// Counts the products of every ledger. That is enough for the before-and-after comparison in
// importRefusesTheWholeBatch.
int TestWspbase::productCount() const
{
    Database db(m_service.dbFile().toStdString());
    Statement row = db.query("SELECT count(*) FROM spbase");
    row.next();
    return int(row.integer(0));
}

void TestWspbase::managementListHasEveryRowAndItsEnterer()
{
    // No picker cap here, and both spellings answer.
    const QJsonArray all = list({"s=Wspbase.getlist", "fkey="}, m_otherToken);
    // At least 120, because the second ledger may also hold products added by earlier tests, such
    // as its own L-1.
    QVERIFY(all.size() >= OtherLedgerProducts);
    QCOMPARE(all.at(0).toObject().value("fuser").toString(), Other);
    QVERIFY(!all.at(0).toObject().contains("k_price"));
    int single = 0;
    for (const QJsonValue &row : all)
        single += row.toObject().value("b_fenlei").toString() == "单";
    QCOMPARE(single, OtherLedgerProducts / 2);
    QCOMPARE(list({"s=Wspbase.getList", "isfenlei=yes", "fkey=单"}, m_otherToken).size(), single);
    QCOMPARE(list({"s=Wspbase.getList", "isfenlei=yes"}, m_otherToken).size(), all.size());
    // A keyword is a plain substring: "_" is no wildcard.
    QCOMPARE(list({"s=Wspbase.getlist", "fkey=批发品_"}, m_otherToken).size(), 0);
    // The spaces are trimmed, and 批发品11 then matches itself and 批发品110 to 批发品119: 1 + 10 rows.
    QCOMPARE(list({"s=Wspbase.getlist", "fkey= 批发品11 "}, m_otherToken).size(), 1 + 10);
    // As demo, isload=yes on the management list also returns categories.
    const QJsonObject first = data(post({"s=Wspbase.getlist", "isload=yes"}));
    QVERIFY(first.value("fenlei").toArray().size() > 0);
}

void TestWspbase::lowStockComesFirst()
{
    // isorder=yes sorts by stock ascending, so the lowest stock comes first.
    const QJsonArray rows = list({"s=Wspbase.getlist", "isorder=yes", "fkey="});
    QVERIFY(rows.size() > 2);
    for (int i = 1; i < rows.size(); ++i)
        QVERIFY(rows.at(i - 1).toObject().value("b_kunum").toDouble() <=
                rows.at(i).toObject().value("b_kunum").toDouble());
}

void TestWspbase::deleteRefusedOrDone_data()
{
    QTest::addColumn<QString>("id");
    // id "new" stands for the product this row makes, and "" sends no id. used adds a stock
    // document line that references the product.
    QTest::addColumn<QString>("token"); // "other": the other ledger
    QTest::addColumn<bool>("used");
    QTest::addColumn<QString>("message");
    QTest::newRow("deleted") << "new"
                             << "" << false << "del";
    QTest::newRow("no id") << ""
                           << "" << false << "商品不存在或已被删除";
    QTest::newRow("another ledger's") << "new"
                                      << "other" << false << "商品不存在或已被删除";
    QTest::newRow("in a document") << "new"
                                   << "" << true << "该商品已有出入库单据使用，不能删除";
}

void TestWspbase::deleteRefusedOrDone()
{
    QFETCH(QString, id);
    QFETCH(QString, token);
    QFETCH(bool, used);
    QFETCH(QString, message);
    // The number includes the data tag, so each row makes and checks its own product.
    const QString number = "DEL-" + QString::fromLatin1(QTest::currentDataTag());
    const QString made = insertProduct(productFields(number, "删除品"));
    QVERIFY(!made.isEmpty());
    // Adds a customer quote for the product, so the check at the end can see whether quotes go
    // with the product.
    post({"s=Wspbasekh.insert", "kprice=1", "kspno=" + number, "kcom=" + Customer});
    if (used) {
        Database db(m_service.dbFile().toStdString());
        // Builds a document header and one line pointing at the product through spid. A product
        // that a document uses can't be deleted.
        db.run("INSERT INTO fstock (ledger, fno, ftype, fdate, fuser) SELECT ledger, 'ckdel', 'ck', "
               "'2026-01-01', "
               "fuser FROM spbase WHERE id = ?",
               made.toStdString());
        db.run("INSERT INTO stock (ledger, doc, position, d_spno, d_spname, d_spnum, d_spprice, d_spmoney, "
               "spid) "
               "SELECT ledger, (SELECT id FROM fstock WHERE fno = 'ckdel'), 1, b_spno, b_spname, 1, 1, 1, id "
               "FROM spbase WHERE id = ?",
               made.toStdString());
    }
    const QJsonObject reply = post({"s=Wspbase.delete", "id=" + (id == "new" ? made : id)},
                                   token == "other" ? m_otherToken : QString());
    QCOMPARE(data(reply).value("msg").toString(), message);
    const bool deleted = message == "del";
    // Only the "del" answer comes with code 200.
    QCOMPARE(data(reply).value("code").toInt() == 200, deleted);
    QCOMPARE(pick({"kcom=", "ftype=ck", "fkey=" + number}).size(), deleted ? 0 : 1);
    Database db(m_service.dbFile().toStdString());
    // Its customer prices go with it.
    QCOMPARE(db.query("SELECT 1 FROM spbasekh WHERE b_spno = ?", number.toStdString()).next(), !deleted);
}

void TestWspbase::subAccountRights_data()
{
    // Each rights value is a code list for a new sub-account of demo. In the rows, codes 0, 1, 4
    // and 8 allow adding a product, while no rights or 5 do not. Changing a product needs 8 and
    // works only on the sub-account's own products.
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("action"); // "insert", "update own", "update main's"
    QTest::addColumn<QString>("message");
    const QString noRight = QStringLiteral("您没有【商品管理权限】，请联系账本管理员。");
    const QString ownOnly =
        QStringLiteral("子账号成员只能修改、删除自己录入的记账，只有管理员才能修改他人记账");
    QTest::newRow("no right adds") << "x"
                                   << "insert" << noRight;
    QTest::newRow("statistics adds") << "5"
                                     << "insert" << noRight;
    QTest::newRow("stock in adds") << "0"
                                   << "insert"
                                   << "保存成功";
    QTest::newRow("stock out adds") << "1"
                                    << "insert"
                                    << "保存成功";
    QTest::newRow("customer prices add") << "4"
                                         << "insert"
                                         << "保存成功";
    QTest::newRow("products add") << "8"
                                  << "insert"
                                  << "保存成功";
    QTest::newRow("no right renames the main account's") << "x"
                                                         << "update main's" << noRight;
    QTest::newRow("stock in renames its own") << "0,1"
                                              << "update own" << noRight;
    QTest::newRow("products renames the main account's") << "8"
                                                         << "update main's" << ownOnly;
    QTest::newRow("products renames its own") << "8"
                                              << "update own"
                                              << "保存成功";
}

void TestWspbase::subAccountRights()
{
    QFETCH(QString, rights);
    QFETCH(QString, action);
    QFETCH(QString, message);
    // Makes a new sub-account with these rights and returns its login and token, so each row
    // starts from a separate account.
    const auto [login, token] = testaccounts::freshSubAccount(m_service, Demo, rights);
    QVERIFY(!token.isEmpty());
    const QString number = "R-" + login;
    QJsonObject reply;
    if (action == "insert") {
        reply = post(productFields(number, "新品") + QStringList{"s=wspbase.insert", "id=0"}, token);
    } else {
        const QString made = insertProduct(productFields(number, "原名"));
        QVERIFY(!made.isEmpty());
        if (action == "update own") {
            Database db(m_service.dbFile().toStdString());
            // Puts the sub-account's login in fuser, so the product counts as one the sub-account
            // entered.
            db.run("UPDATE spbase SET fuser = ? WHERE id = ?", login.toStdString(), made.toStdString());
        }
        reply = post(productFields(number, "改名") + QStringList{"s=wspbase.update", "id=" + made}, token);
    }
    QCOMPARE(data(reply).value("msg").toString(), message);
    const bool done = data(reply).value("code").toInt() == 200;
    QCOMPARE(done, message == "保存成功");
    // A refused insert stores nothing, and a refused update keeps the old name.
    const QJsonArray found = pick({"kcom=", "ftype=ck", "fkey=" + number});
    if (action == "insert")
        QCOMPARE(found.size(), done ? 1 : 0);
    else
        QCOMPARE(found.first().toObject().value("b_spname").toString(), done ? "改名" : "原名");
}

// Chinese text, zero-padded numbers and 13-digit bar codes arrive as sent.
void TestWspbase::importStoresEveryRow()
{
    // 000123 keeps its leading zeros, the 13-digit bar code and 12.5 are sent as strings, and the
    // cost of 1.5 comes from importRow's defaults.
    const QJsonArray rows{
        importRow("000123", "进口咖啡", {{"b_sp2num", "6901234567892"}, {"b_kunum", "12.5"}}),
        importRow("IMP-2", "茶叶", {{"b_kunum", "0"}, {"b_fenlei", ""}}),
        importRow("IMP-3", "花茶", {{"b_fenlei", " "}})};
    const QJsonObject reply = post({"s=Wspbase.impexcel", "binfo=" + binfo(rows)});
    QCOMPARE(data(reply).value("code").toInt(), 200);
    QJsonObject row;
    // Other products could also contain 000123, so the row with exactly that number is picked out.
    for (const QJsonValue &found : list({"s=Wspbase.getlist", "fkey=000123"}))
        if (found.toObject().value("b_spno").toString() == "000123")
            row = found.toObject();
    QCOMPARE(row.value("b_spname").toString(), QString("进口咖啡"));
    QCOMPARE(row.value("b_sp2num").toString(), QString("6901234567892"));
    QCOMPARE(row.value("b_kunum").toDouble(), 12.5);
    QCOMPARE(row.value("b_cbprice").toDouble(), 1.5);
    QCOMPARE(row.value("fuser").toString(), Demo);
    // A row without a category is stored as the editor stores it, whatever the client sent.
    for (const QString number : {"IMP-2", "IMP-3"}) {
        const QJsonArray found = list({"s=Wspbase.getlist", "fkey=" + number});
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.at(0).toObject().value("b_fenlei").toString(), QString("未分类"));
    }
}

void TestWspbase::importRefusesTheWholeBatch_data()
{
    QTest::addColumn<QString>("binfo");
    QTest::addColumn<QString>("message");
    // A valid first row, so each failing row below has row number 2 or 3. The row number counts
    // the array's entries from 1.
    const QJsonObject good = importRow("BATCH-1", "好行");
    QTest::newRow("nothing") << ""
                             << "没有可导入的数据";
    QTest::newRow("empty array") << "[]"
                                 << "没有可导入的数据";
    QTest::newRow("not JSON") << "[{"
                              << "导入数据格式不正确，请参照标准模板";
    // The price sent as a JSON number instead of a string refuses the batch with a format message.
    QTest::newRow("number as a JSON number") << binfo({good, importRow("BATCH-2", "数", {{"b_spprice", 2}})})
                                             << "第2行：导入数据格式不正确，请参照标准模板";
    QTest::newRow("word as price") << binfo({good, importRow("BATCH-2", "价", {{"b_spprice", "两元"}})})
                                   << "第2行：销售单价必须是数字";
    QTest::newRow("letters in the stock")
        << binfo({good, importRow("BATCH-2", "量", {{"b_kunum", "12a"}})}) << "第2行：库存数量必须是数字";
    QTest::newRow("blank number") << binfo({good, importRow("  ", "无号")}) << "第2行：请输入商品货号";
    QTest::newRow("blank name") << binfo({good, importRow("BATCH-2", " ")}) << "第2行：请输入商品名称";
    // A number repeated in the file names both of its rows.
    QTest::newRow("number twice in the file")
        << binfo({good, importRow("BATCH-2", "乙"), importRow("BATCH-1", "丙")})
        << "第3行：货号“BATCH-1”与第1行重复";
    QTest::newRow("number in the ledger")
        << binfo({good, importRow("100001", "重复")}) << "第2行：货号“100001”已经存在，请换一个货号";
}

void TestWspbase::importRefusesTheWholeBatch()
{
    QFETCH(QString, binfo);
    QFETCH(QString, message);
    const int before = productCount();
    const QJsonObject reply = post({"s=Wspbase.impexcel", "binfo=" + binfo});
    QCOMPARE(reply.value("ret").toInt(), 200);
    QVERIFY(data(reply).value("code").toInt() != 200);
    QCOMPARE(data(reply).value("msg").toString(), message);
    QCOMPARE(productCount(), before); // all or none
}

// A price set for one customer is listed for that customer only, and the picker offers it.
void TestWspbase::customerQuotes()
{
    const QString number = "KH-1";
    QVERIFY(!insertProduct(productFields(number, "报价品")).isEmpty()); // sale price 8.5
    // xlike has spaces around the number, which are trimmed. The lambda gives an empty object
    // unless exactly one row matches.
    const auto quote = [&](const QString &customer) {
        const QJsonArray rows = list({"s=Wspbasekh.getlistcom", "kcom=" + customer, "xlike= KH-1 "});
        return rows.size() == 1 ? rows.at(0).toObject() : QJsonObject();
    };
    QCOMPARE(quote(Customer).value("k_price").toDouble(), 8.5);
    // k is "0" while the customer has no price of its own, and the sale price is quoted. It
    // becomes "1" once the customer has a quote.
    QCOMPARE(quote(Customer).value("k").toString(), QString("0"));
    // Both inserts answer "add". The second price replaces the first instead of adding a second
    // quote.
    for (const char *price : {"7.25", "7.125"}) { // the second replaces the first
        const QJsonObject reply = post({"s=Wspbasekh.insert", "kprice=" + QString::fromLatin1(price),
                                        "kspno=" + number, "kcom=" + Customer});
        QCOMPARE(data(reply).value("msg").toString(), QString("add"));
    }
    QCOMPARE(quote(Customer).value("k_price").toDouble(), 7.125);
    QCOMPARE(quote(Customer).value("k").toString(), QString("1"));
    QCOMPARE(quote(Customer).value("b_spprice").toDouble(), 8.5);
    // The quote is for Customer only, so another customer still gets the sale price.
    QCOMPARE(quote("华联超市").value("k_price").toDouble(), 8.5);
    const QJsonArray picked = pick({"kcom=" + Customer, "ftype=ck", "fkey=" + number});
    QCOMPARE(picked.at(0).toObject().value("k_price").toDouble(), 7.125);
    // The quote list has one row per product of the ledger, as many rows as the management list.
    QCOMPARE(list({"s=Wspbasekh.getlistcom", "kcom=" + Customer, "xlike="}).size(),
             list({"s=Wspbase.getlist", "fkey="}).size());
}

void TestWspbase::quoteRefused_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("message");
    // An empty price fails the number check, and a supplier's name is not accepted as a customer.
    QTest::newRow("empty price") << QStringList{"kprice=", "kspno=100001", "kcom=" + Customer}
                                 << "客户报价必须是数字";
    QTest::newRow("word") << QStringList{"kprice=八元", "kspno=100001", "kcom=" + Customer}
                          << "客户报价必须是数字";
    QTest::newRow("unknown product") << QStringList{"kprice=1", "kspno=NOPE", "kcom=" + Customer}
                                     << "商品不存在或已被删除";
    QTest::newRow("unknown customer")
        << QStringList{"kprice=1", "kspno=100001", "kcom=无此客户"} << "客户不存在或已被删除";
    QTest::newRow("a supplier") << QStringList{"kprice=1", "kspno=100001", "kcom=宏达食品厂"}
                                << "客户不存在或已被删除";
}

void TestWspbase::quoteRefused()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, message);
    const QJsonObject reply = post(QStringList{"s=Wspbasekh.insert"} + fields);
    QVERIFY(data(reply).value("code").toInt() != 200);
    QCOMPARE(data(reply).value("msg").toString(), message);
}

QTEST_GUILESS_MAIN(TestWspbase)
#include "tst_wspbase.moc"
