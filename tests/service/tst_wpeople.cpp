// Categories and parties in the stand-in service: round trips, refusals, the
// own-row rule for sub-accounts, ledger scoping and keywords that look like LIKE patterns.

#include "database.h"
#include "servicefixture.h"
#include "testaccounts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

namespace {

// Login of the demo ledger's main account; rows it creates must report it as fuser.
const QString Demo = QStringLiteral("demo01");
const QString DemoPassword = QStringLiteral("demo123");
const QString Other = QStringLiteral("other01");
const QString OtherPassword = QStringLiteral("other123");
const QString Clerk = QStringLiteral("clerk01");
const QString ClerkPassword = QStringLiteral("clerk123");
// Exact refusal text expected when a sub-account changes or deletes a row another account entered.
const QString OwnRowsOnly =
    QStringLiteral("子账号成员只能修改、删除自己录入的记账，只有管理员才能修改他人记账");

// Replies nest their payload under "data"; a missing member gives an empty object, so later
// lookups yield empty strings or 0.
QJsonObject dataOf(const QJsonObject &reply)
{
    return reply.value("data").toObject();
}

// A missing code reads as 0, which the tests' "!= 200" checks treat as a refusal.
int codeOf(const QJsonObject &reply)
{
    return dataOf(reply).value("code").toInt();
}

// Takes one string member per item, in order; an item without it contributes an empty string, so
// the result always has one entry per item.
QStringList names(const QJsonArray &items, const char *member)
{
    QStringList out;
    for (const QJsonValue &item : items)
        out << item.toObject().value(QLatin1String(member)).toString();
    return out;
}

// The full form of a party insert or update: id "0" inserts, a real id updates; contact, telephone
// and address are fixed, and the t field means post() adds no second one.
QStringList partyFields(const QString &method, const QString &name, const QString &type,
                        const QString &pclass, const QString &id)
{
    return {
        "s=" + method,   "pname=" + name, "ptype=" + type, "pclass=" + pclass, "ppeople=联系人", "ptel=123",
        "paddress=地址", "pother2=",      "pother1=",      "t=1700000000",     "id=" + id};
}

} // namespace

class TestWpeople : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void categoryRoundTrip();
    void categoryRefused_data();
    void categoryRefused();
    void renamedClassTakesItsParties();
    void demoLedgerHasMasterData();

    void partyRoundTrip();
    void partyRefused_data();
    void partyRefused();
    void insertNeedsAFormsRight_data();
    void insertNeedsAFormsRight();
    void listAlwaysAnswersIsload_data();
    void listAlwaysAnswersIsload();
    void keywordIsPlainText_data();
    void keywordIsPlainText();
    void classFilterIsEquality();
    void ownRowRule_data();
    void ownRowRule();
    void otherLedgerSeesNothing();
    void renamesTakeProductsAndPricesAlong();
    void importStoresEveryRow();
    void importRefused_data();
    void importRefused();
    void importComparesNamesWithoutBlanks_data();
    void importComparesNamesWithoutBlanks();
    void partyInUseIsKept();
    void namePages_data();
    void namePages();

private:
    // Takes the fields by value so it can append the token and timestamp without changing the
    // caller's list.
    QJsonObject post(const QString &token, QStringList fields) const;
    QString token(const QString &user, const QString &password) const;
    QString addParty(const QString &token, const QString &name, const QString &type = "ck",
                     const QString &pclass = "批发客户");
    QJsonArray list(const QString &token, const QStringList &extra, const QString &type = "ck") const;

    ServiceFixture m_service;
    QString m_demo;
    QString m_other;
    QString m_clerk;
};

void TestWpeople::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    // A second ledger, and a sub-account in the demo ledger.
    QVERIFY(testaccounts::addLedger(m_service, QStringLiteral("第二账套"), Other, OtherPassword,
                                    QStringLiteral("其他账号")) > 0);
    // The clerk gets rights "0,1"; importRefused expects this clerk to be refused customer
    // imports.
    QVERIFY(testaccounts::addSubAccount(m_service, Demo, Clerk, ClerkPassword, QStringLiteral("0,1")));
    m_demo = token(Demo, DemoPassword);
    m_other = token(Other, OtherPassword);
    m_clerk = token(Clerk, ClerkPassword);
    // An empty token means that login failed.
    QVERIFY(!m_demo.isEmpty() && !m_other.isEmpty() && !m_clerk.isEmpty());
}

void TestWpeople::cleanupTestCase()
{
    QVERIFY(m_service.stop());
}

QJsonObject TestWpeople::post(const QString &token, QStringList fields) const
{
    fields << "token=" + token;
    // Adds the fixed timestamp only when no field already starts with "t=".
    if (!fields.filter(QRegularExpression("^t=")).size())
        fields << "t=1700000000";
    return m_service.post(fields);
}

// Sends the MD5 hex of the password; returns an empty string when the reply carries no token.
QString TestWpeople::token(const QString &user, const QString &password) const
{
    const QJsonObject reply = m_service.post(
        {"s=wkuser.login", "ver=17", "u=" + user, "p=" + ServiceFixture::md5Hex(password), "t=1700000000"});
    return dataOf(reply).value("token").toString();
}

QString TestWpeople::addParty(const QString &token, const QString &name, const QString &type,
                              const QString &pclass)
{
    const QJsonObject reply = post(token, partyFields("wpeople.insert", name, type, pclass, "0"));
    // On a refusal the message is logged and the empty id returned, so callers check isEmpty().
    if (codeOf(reply) != 200)
        qWarning() << "insert refused:" << dataOf(reply).value("msg").toString();
    return dataOf(reply).value("id").toString();
}

// Lists the parties of one type, "ck" by default; the extra fields choose the mode (isload, pkey,
// isfenlei).
QJsonArray TestWpeople::list(const QString &token, const QStringList &extra, const QString &type) const
{
    return dataOf(post(token, QStringList{"s=Wpeople.getlist", "ptype=" + type} + extra))
        .value("items")
        .toArray();
}

// ---------------------------------------------------------------- categories

void TestWpeople::categoryRoundTrip()
{
    // Sent with blanks around the name; the reply must carry the trimmed name.
    const QJsonObject added = post(m_demo, {"s=Wfenlei.insert", "fname=  季节款  ", "ftype=fother2"});
    QCOMPARE(codeOf(added), 200);
    QCOMPARE(dataOf(added).value("xstatus").toString(), QString("add"));
    QCOMPARE(dataOf(added).value("fname").toString(), QString("季节款"));
    const QString id = dataOf(added).value("id").toString();
    QVERIFY(!id.isEmpty());

    const QJsonObject listed = post(m_demo, {"s=Wfenlei.getlist", "ftype=fother2"});
    const QJsonArray items = dataOf(listed).value("items").toArray();
    // Exactly one item, so the fother2 kind holds nothing but this category.
    QCOMPARE(names(items, "fname"), QStringList{"季节款"});
    QCOMPARE(items.at(0).toObject().value("id").toString(), id);
    QCOMPARE(items.at(0).toObject().value("fuser").toString(), Demo);

    // A rename sends no kind: the row is found by its id within the ledger.
    const QJsonObject renamed = post(m_demo, {"s=Wfenlei.update", "id=" + id, "fname=夏季款"});
    QCOMPARE(dataOf(renamed).value("xstatus").toString(), QString("edit"));
    QCOMPARE(dataOf(renamed).value("fname").toString(), QString("夏季款"));
    QCOMPARE(dataOf(renamed).value("id").toString(), id);

    const QJsonObject deleted = post(m_demo, {"s=Wfenlei.delete", "id=" + id});
    QCOMPARE(dataOf(deleted).value("xstatus").toString(), QString("del"));
    // Even a delete reply carries the category name.
    QVERIFY(dataOf(deleted).contains("fname"));
    QVERIFY(dataOf(post(m_demo, {"s=Wfenlei.getList", "ftype=fother2"})).value("items").toArray().isEmpty());
}

void TestWpeople::categoryRefused_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("message");
    // Each row must be refused with its message and leave the demo ledger's spfl categories
    // unchanged.
    QTest::newRow("unknown kind") << "demo" << QStringList{"s=Wfenlei.insert", "fname=x", "ftype=abc"}
                                  << "分类类型不正确";
    QTest::newRow("list of unknown kind")
        << "demo" << QStringList{"s=Wfenlei.getlist", "ftype="} << "分类类型不正确";
    QTest::newRow("blank name") << "demo" << QStringList{"s=Wfenlei.insert", "fname=   ", "ftype=spfl"}
                                << "请填写分类名称";
    // 饮料 already exists among the seeded spfl categories; the trailing blank must not make it a
    // new name.
    QTest::newRow("duplicate in kind")
        << "demo" << QStringList{"s=Wfenlei.insert", "fname=饮料 ", "ftype=spfl"}
        << "该分类已存在，请换一个名称";
    QTest::newRow("too long") << "demo"
                              << QStringList{"s=Wfenlei.insert", "fname=" + QString(101, QChar(0x7c7b)),
                                             "ftype=spfl"}
                              << "分类名称不能超过100个字";
    // This row sends no id, so the test adds the demo ledger's first category id, which the other
    // ledger must not reach.
    QTest::newRow("another ledger's rename")
        << "other" << QStringList{"s=Wfenlei.update", "fname=x"} << "该分类不存在或已被删除";
    QTest::newRow("another ledger's delete")
        << "other" << QStringList{"s=Wfenlei.delete"} << "该分类不存在或已被删除";
    // Carries its own id, so the demo id is not added.
    QTest::newRow("id not a number") << "demo" << QStringList{"s=Wfenlei.delete", "id=1 OR 1=1"}
                                     << "该分类不存在或已被删除";
}

void TestWpeople::categoryRefused()
{
    QFETCH(QString, who);
    QFETCH(QStringList, fields);
    QFETCH(QString, message);
    // The demo ledger's first category, which the other ledger must not reach.
    const QJsonArray demoKinds =
        dataOf(post(m_demo, {"s=Wfenlei.getlist", "ftype=spfl"})).value("items").toArray();
    const QString demoId = demoKinds.at(0).toObject().value("id").toString();
    // Rows without an id target the demo ledger's first spfl category.
    if (!fields.filter(QRegularExpression("^id=")).size())
        fields << "id=" + demoId;

    const QJsonObject reply = post(who == "other" ? m_other : m_demo, fields);
    // The outer ret stays 200: a refusal arrives as a normal reply with a non-200 inner code.
    QCOMPARE(reply.value("ret").toInt(), 200);
    QVERIFY(codeOf(reply) != 200);
    QCOMPARE(dataOf(reply).value("msg").toString(), message);
    // Comparing the whole array shows that the refused call wrote nothing.
    QCOMPARE(dataOf(post(m_demo, {"s=Wfenlei.getlist", "ftype=spfl"})).value("items").toArray(), demoKinds);
}

// Parties carry their class by name, so renaming the class must also change the class stored on
// its parties, or the filter on the new name finds nothing.
void TestWpeople::renamedClassTakesItsParties()
{
    const QJsonObject added = post(m_demo, {"s=Wfenlei.insert", "fname=临时客户", "ftype=ck"});
    const QString id = dataOf(added).value("id").toString();
    const QString party = addParty(m_demo, "改名测试", "ck", "临时客户");
    QVERIFY(!party.isEmpty());
    QCOMPARE(codeOf(post(m_demo, {"s=Wfenlei.update", "id=" + id, "fname=长期客户"})), 200);
    // With isfenlei=yes, pkey is a class name rather than a keyword.
    const QJsonArray items = list(m_demo, {"isfenlei=yes", "isload=no", "pkey=长期客户"});
    QCOMPARE(names(items, "pname"), QStringList{"改名测试"});
}

void TestWpeople::demoLedgerHasMasterData()
{
    // The seeded demo ledger must hold categories of all three kinds.
    for (const char *kind : {"spfl", "ck", "rk"})
        QVERIFY(!dataOf(post(m_demo, {"s=Wfenlei.getlist", QString("ftype=") + kind}))
                     .value("items")
                     .toArray()
                     .isEmpty());
    // isload=false with a blank pkey lists every party of the type.
    QVERIFY(names(list(m_demo, {"isload=false", "pkey="}), "pname").contains("华联超市"));
    QVERIFY(names(list(m_demo, {"isload=false", "pkey="}, "rk"), "pname").contains("宏达食品厂"));
}

// ---------------------------------------------------------------- parties

void TestWpeople::partyRoundTrip()
{
    const QJsonObject added = post(m_demo, partyFields("wpeople.insert", " 往返客户 ", "ck", "", "0"));
    QCOMPARE(codeOf(added), 200);
    QCOMPARE(dataOf(added).value("msg").toString(), QString("add"));
    const QString id = dataOf(added).value("id").toString();
    QVERIFY(!id.isEmpty());

    QJsonObject row;
    // Keeps the last matching row; the keyword matches only this party, so it is the one just
    // added.
    for (const QJsonValue &item : list(m_demo, {"isload=false", "pkey=往返"}))
        row = item.toObject();
    QCOMPARE(row.value("id").toString(), id);
    // Unlike a category name, a party name is stored as sent, blanks included.
    QCOMPARE(row.value("pname").toString(), QString(" 往返客户 "));
    // A blank class is stored as 未分类.
    QCOMPARE(row.value("pclass").toString(), QString("未分类"));
    QCOMPARE(row.value("fuser").toString(), Demo);

    // An update answers the same id, so the client's editor can close.
    const QJsonObject changed =
        post(m_demo, partyFields("wpeople.update", "往返客户2", "ck", "批发客户", id));
    QCOMPARE(codeOf(changed), 200);
    QCOMPARE(dataOf(changed).value("id").toString(), id);
    QCOMPARE(names(list(m_demo, {"isload=false", "pkey=往返"}), "pclass"), QStringList{"批发客户"});

    const QJsonObject deleted = post(m_demo, {"s=Wpeople.delete", "id=" + id});
    // Parties answer "add" and "del" in msg, where categories use xstatus.
    QCOMPARE(dataOf(deleted).value("msg").toString(), QString("del"));
    QVERIFY(list(m_demo, {"isload=false", "pkey=往返"}).isEmpty());
}

void TestWpeople::partyRefused_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("message");
    QTest::newRow("blank name") << partyFields("wpeople.insert", "  ", "ck", "", "0") << "请输入名称";
    // The leading blank is trimmed for the comparison, so this collides with the seeded 华联超市.
    QTest::newRow("duplicate after trimming")
        << partyFields("wpeople.insert", " 华联超市", "ck", "", "0") << "该名称已存在，请换一个名称";
    QTest::newRow("bad type") << partyFields("wpeople.insert", "新客户", "xx", "", "0")
                              << "类型不正确，只能是客户或供应商";
    // 61 digits against a limit of 60.
    QTest::newRow("long telephone") << QStringList{"s=wpeople.insert", "pname=电话长", "ptype=ck",
                                                   "ptel=" + QString(61, '1'), "id=0"}
                                    << "电话不能超过60个字";
    QTest::newRow("unknown id") << partyFields("wpeople.update", "无此人", "ck", "", "999999")
                                << "该记录不存在或已被删除";
    // A blank ptype is refused on listing as well as on insert.
    QTest::newRow("list of bad type")
        << QStringList{"s=Wpeople.getlist", "ptype=", "isload=yes"} << "类型不正确，只能是客户或供应商";
}

void TestWpeople::partyRefused()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, message);
    // Snapshot compared whole after the call, so a refusal must write nothing.
    const QJsonArray before = list(m_demo, {"isload=false"});
    const QJsonObject reply = post(m_demo, fields);
    QVERIFY(codeOf(reply) != 200);
    QCOMPARE(dataOf(reply).value("msg").toString(), message);
    QCOMPARE(list(m_demo, {"isload=false"}), before);
}

void TestWpeople::insertNeedsAFormsRight_data()
{
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("message");
    // Rights are comma lists of form numbers; "x" holds none. Per the rows: 0 and 7 allow
    // suppliers (rk), 3 and 4 allow customers (ck), while 2, 5 and 8 do not allow suppliers.
    QTest::newRow("no right") << "x"
                              << "ck"
                              << "您没有【客户管理权限】，请联系账本管理员。";
    QTest::newRow("stock query, statistics and products") << "2,5,8"
                                                          << "rk"
                                                          << "您没有【供应商管理权限】，请联系账本管理员。";
    QTest::newRow("stock in") << "0"
                              << "rk"
                              << "add";
    QTest::newRow("receivables and payables") << "3"
                                              << "ck"
                                              << "add";
    QTest::newRow("customer prices") << "4"
                                     << "ck"
                                     << "add";
    QTest::newRow("suppliers") << "7"
                               << "rk"
                               << "add";
}

void TestWpeople::insertNeedsAFormsRight()
{
    QFETCH(QString, rights);
    QFETCH(QString, type);
    QFETCH(QString, message);
    // A new sub-account per row keeps the rows' rights apart, and its login makes each party name
    // unique.
    const testaccounts::SignedIn clerk = testaccounts::freshSubAccount(m_service, Demo, rights);
    QVERIFY(!clerk.token.isEmpty());
    const QString name = "权限" + clerk.login;
    const QJsonObject reply = post(clerk.token, partyFields("wpeople.insert", name, type, "", "0"));
    QCOMPARE(dataOf(reply).value("msg").toString(), message);
    // Looked up with the main account's token, so a sub-account's insert lands in the demo ledger.
    QCOMPARE(list(m_demo, {"isload=false", "pkey=" + name}, type).size(), message == "add" ? 1 : 0);
}

void TestWpeople::listAlwaysAnswersIsload_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("isload");
    // The reply echoes isload as "yes" or "no": "false" and "no" both come back as "no".
    QTest::newRow("first load") << QStringList{"s=Wpeople.getlist", "isload=yes", "ptype=ck"} << "yes";
    QTest::newRow("search") << QStringList{"s=Wpeople.getlist", "isload=false", "pkey=", "ptype=ck"} << "no";
    QTest::newRow("class filter") << QStringList{"s=Wpeople.getList", "isfenlei=yes", "ptype=ck", "isload=no"}
                                  << "no";
}

void TestWpeople::listAlwaysAnswersIsload()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, isload);
    const QJsonObject data = dataOf(post(m_demo, fields));
    QCOMPARE(data.value("isload").toString(), isload);
    QVERIFY(data.value("items").isArray());
    // The class list comes back only on a first load.
    QCOMPARE(data.contains("fenlei"), isload == "yes");
    if (isload == "yes") {
        // The ledger's own classes first, in their order; a class only parties carry after them.
        const QStringList classes = names(data.value("fenlei").toArray(), "fname");
        // Only the first two classes are checked; the order of any later ones is not tested.
        QCOMPARE(classes.mid(0, 2), (QStringList{"批发客户", "零售客户"}));
    }
}

void TestWpeople::keywordIsPlainText_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("percent") << "%" << QStringList{"百分之100%"};
    QTest::newRow("underscore") << "_" << QStringList{"下划_线"};
    QTest::newRow("quote") << "O'" << QStringList{"O'Neil"};
    QTest::newRow("backslash") << "\\" << QStringList{"反\\斜"};
    // Only the seeded 华联超市 matches these digits; the parties added here carry telephone 123.
    QTest::newRow("telephone digits") << "0571-8800" << QStringList{"华联超市"};
    // An empty expected list means a blank keyword lists everything: the four parties added here
    // plus at least three others.
    QTest::newRow("blank keyword lists all") << "   " << QStringList();
}

void TestWpeople::keywordIsPlainText()
{
    QFETCH(QString, keyword);
    QFETCH(QStringList, found);
    // The data-driven test runs once per row in one process; the static flag adds the four parties
    // once, since a second insert would be refused as a duplicate.
    static bool added = false;
    if (!added) {
        for (const char *name : {"百分之100%", "下划_线", "O'Neil", "反\\斜"})
            QVERIFY(!addParty(m_demo, QString::fromUtf8(name)).isEmpty());
        added = true;
    }
    const QStringList listed = names(list(m_demo, {"isload=false", "pkey=" + keyword}), "pname");
    if (found.isEmpty())
        QVERIFY(listed.size() >= 7);
    else
        QCOMPARE(listed, found);
}

void TestWpeople::classFilterIsEquality()
{
    // Exact match in order: only these two parties carry class 零售客户.
    QCOMPARE(names(list(m_demo, {"isfenlei=yes", "isload=no", "pkey=零售客户"}), "pname"),
             (QStringList{"张记便利店", "李四"}));
    // A class name is compared whole, never as a pattern.
    QVERIFY(list(m_demo, {"isfenlei=yes", "isload=no", "pkey=零售%"}).isEmpty());
    // "全部分类" sends no pkey: every party of the type.
    QCOMPARE(list(m_demo, {"isfenlei=yes", "isload=no"}).size(), list(m_demo, {"isload=false"}).size());
}

// The main account may change a sub-account's rows, but a sub-account may change only its own.
void TestWpeople::ownRowRule_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("changer");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("sub-account on its own") << "clerk"
                                            << "clerk" << true;
    QTest::newRow("sub-account on the main account's") << "demo"
                                                       << "clerk" << false;
    QTest::newRow("main account on a sub-account's") << "clerk"
                                                     << "demo" << true;
}

void TestWpeople::ownRowRule()
{
    QFETCH(QString, owner);
    QFETCH(QString, changer);
    QFETCH(bool, allowed);
    const QString &ownerToken = owner == "clerk" ? m_clerk : m_demo;
    const QString &changerToken = changer == "clerk" ? m_clerk : m_demo;
    // Unique per row, e.g. "归属" + "clerk" + "clerk" gives 归属clerkclerk.
    const QString name = "归属" + owner + changer;
    const QString id = addParty(ownerToken, name, "rk", "厂家");
    QVERIFY(!id.isEmpty());

    const QJsonObject changed =
        post(changerToken, partyFields("wpeople.update", name + "改", "rk", "厂家", id));
    QCOMPARE(codeOf(changed) == 200, allowed);
    // The delete is tried even after an allowed update renamed the party to name + "改"; the
    // keyword still matches it.
    const QJsonObject deleted = post(changerToken, {"s=Wpeople.delete", "id=" + id});
    QCOMPARE(codeOf(deleted) == 200, allowed);
    if (!allowed) {
        QCOMPARE(dataOf(changed).value("msg").toString(), OwnRowsOnly);
        QCOMPARE(dataOf(deleted).value("msg").toString(), OwnRowsOnly);
        // A refused sub-account leaves the party unchanged, under its original name only.
        QCOMPARE(names(list(m_demo, {"isload=false", "pkey=" + name}, "rk"), "pname"), QStringList{name});
    } else {
        // When allowed, the delete removed the party.
        QVERIFY(list(m_demo, {"isload=false", "pkey=" + name}, "rk").isEmpty());
    }
}

void TestWpeople::otherLedgerSeesNothing()
{
    const QString id = addParty(m_demo, "本账套客户");
    QVERIFY(!id.isEmpty());
    // The other ledger sees no customers and no classes from the demo ledger.
    QVERIFY(list(m_other, {"isload=yes"}).isEmpty());
    QVERIFY(dataOf(post(m_other, {"s=Wpeople.getlist", "isload=yes", "ptype=ck"}))
                .value("fenlei")
                .toArray()
                .isEmpty());
    // Both the update and the delete from the other ledger report the row as missing, not as a
    // rights refusal.
    for (const QStringList &fields :
         {partyFields("wpeople.update", "抢走", "ck", "", id), QStringList{"s=Wpeople.delete", "id=" + id}}) {
        const QJsonObject reply = post(m_other, fields);
        QCOMPARE(dataOf(reply).value("msg").toString(), QString("该记录不存在或已被删除"));
    }
    QCOMPARE(names(list(m_demo, {"isload=false", "pkey=本账套客户"}), "pname"), QStringList{"本账套客户"});
}

void TestWpeople::renamesTakeProductsAndPricesAlong()
{
    // Product selection for customers; extra fields choose the filter.
    const auto products = [this](const QStringList &fields) {
        const QJsonObject reply = post(m_demo, QStringList{"s=Wspbase.getlistsel", "ftype=ck"} + fields);
        return dataOf(reply).value("items").toArray();
    };
    const QJsonArray drinks =
        dataOf(post(m_demo, {"s=Wfenlei.getlist", "ftype=spfl"})).value("items").toArray();
    const QString drinksId = drinks.at(0).toObject().value("id").toString();
    QCOMPARE(drinks.at(0).toObject().value("fname").toString(), QString("饮料"));
    // Renames the first spfl category; its products must be listed under the new name, and the
    // next call restores the seeded name.
    QCOMPARE(codeOf(post(m_demo, {"s=Wfenlei.update", "id=" + drinksId, "fname=饮品"})), 200);
    QCOMPARE(names(products({"isfenlei=yes", "fkey=饮品"}), "b_spname"), (QStringList{"矿泉水", "绿茶"}));
    QCOMPARE(codeOf(post(m_demo, {"s=Wfenlei.update", "id=" + drinksId, "fname=饮料"})), 200);

    // The demo customer's own price for 100001 follows the customer's new name.
    const QString customer =
        list(m_demo, {"isload=false", "pkey=张记便利店"}).at(0).toObject().value("id").toString();
    // Gives k_price of the first product listed for that customer name, or -1 when none is listed.
    const auto ownPrice = [&](const QString &name) {
        for (const QJsonValue &item : products({"kcom=" + name, "fkey=100001"}))
            return item.toObject().value("k_price").toDouble();
        return -1.0;
    };
    QCOMPARE(ownPrice("张记便利店"), 1.8);
    // Renames the customer; its own price of 1.8 must follow the new name, while the old name then
    // gets 2.0.
    QCOMPARE(codeOf(post(m_demo, partyFields("wpeople.update", "张记超市", "ck", "零售客户", customer))),
             200);
    QCOMPARE(ownPrice("张记超市"), 1.8);
    QCOMPARE(ownPrice("张记便利店"), 2.0);
    // Restores the seeded customer name.
    QCOMPARE(codeOf(post(m_demo, partyFields("wpeople.update", "张记便利店", "ck", "零售客户", customer))),
             200);
    QCOMPARE(ownPrice("张记便利店"), 1.8);
}

namespace {

// Builds the import table as compact JSON, one object per row with seven fields in fixed order;
// short rows are padded with empty strings, so {"  "} becomes a row with pname "  " and all other
// fields blank.
QString pinfo(const QList<QStringList> &rows)
{
    static const char *const fields[] = {"pname",   "ppeople", "ptel",  "paddress",
                                         "pother1", "pother2", "pclass"};
    QJsonArray array;
    for (const QStringList &row : rows) {
        QJsonObject object;
        for (int i = 0; i < 7; ++i)
            object[fields[i]] = row.value(i);
        array.append(object);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace

void TestWpeople::importStoresEveryRow()
{
    // Two supplier rows; the second has a blank class.
    const QJsonObject reply =
        post(m_demo, {"s=Wpeople.impexcel", "ptype=rk",
                      "pinfo=" + pinfo({{"导入供应商甲", "周经理", "0571-1", "地址1", "", "", "厂家"},
                                        {"导入供应商乙", "", "", "", "", "", ""}})});
    QCOMPARE(codeOf(reply), 200);
    QCOMPARE(dataOf(reply).value("msg").toString(), QString("add"));
    const QJsonArray rows = list(m_demo, {"isload=false", "pkey=导入供应商"}, "rk");
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).toObject().value("ppeople").toString(), QString("周经理"));
    QCOMPARE(rows.at(0).toObject().value("fuser").toString(), Demo);
    // As with insert, a blank class is stored as 未分类.
    QCOMPARE(rows.at(1).toObject().value("pclass").toString(), QString("未分类"));
}

void TestWpeople::importRefused_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("pinfo");
    QTest::addColumn<QString>("message");
    const QStringList good{"导入客户甲"};
    QTest::newRow("nothing") << "demo"
                             << ""
                             << "没有可导入的数据";
    QTest::newRow("not JSON") << "demo"
                              << "{"
                              << "导入数据格式不正确，请参照标准模板";
    // Rows are counted from 1, so a blank name in the second row is reported as 第2行.
    QTest::newRow("blank name") << "demo" << pinfo({good, {"  "}}) << "第2行：请输入名称";
    // The third row's name, once trimmed, repeats the first row's.
    QTest::newRow("name twice") << "demo" << pinfo({good, {"导入客户乙"}, {" 导入客户甲 "}})
                                << "第3行：名称“导入客户甲”已存在，或与表格中其它行重复";
    QTest::newRow("name in the ledger")
        << "demo" << pinfo({good, {"华联超市"}}) << "第2行：名称“华联超市”已存在，或与表格中其它行重复";
    QTest::newRow("no customer right")
        << "clerk" << pinfo({good}) << "您没有【客户管理权限】，请联系账本管理员。";
}

void TestWpeople::importRefused()
{
    QFETCH(QString, token);
    QFETCH(QString, pinfo);
    QFETCH(QString, message);
    const QJsonObject reply =
        post(token == "clerk" ? m_clerk : m_demo, {"s=Wpeople.impexcel", "ptype=ck", "pinfo=" + pinfo});
    QVERIFY(codeOf(reply) != 200);
    QCOMPARE(dataOf(reply).value("msg").toString(), message);
    // The valid first row must not be stored either.
    QCOMPARE(list(m_demo, {"isload=false", "pkey=导入客户"}).size(), 0); // all or none
}

// A name already in the ledger is refused whichever side carries blanks around it.
void TestWpeople::importComparesNamesWithoutBlanks_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("imported");
    QTest::newRow("stored with blanks") << "  鼎盛批发  "
                                        << "鼎盛批发";
    QTest::newRow("imported with blanks") << "恒通五金"
                                          << "\t恒通五金 ";
    QTest::newRow("both with blanks") << " 立新电器"
                                      << "立新电器  ";
}

void TestWpeople::importComparesNamesWithoutBlanks()
{
    QFETCH(QString, stored);
    QFETCH(QString, imported);
    // addParty stores the name with its blanks kept.
    QVERIFY(!addParty(m_demo, stored, "rk").isEmpty());
    const QJsonObject reply = post(
        m_demo, {"s=Wpeople.impexcel", "ptype=rk", "pinfo=" + pinfo({{"空白比较新供应商"}, {imported}})});
    QVERIFY(codeOf(reply) != 200);
    // The message shows the imported name trimmed, on row 2.
    QCOMPARE(dataOf(reply).value("msg").toString(),
             "第2行：名称“" + imported.trimmed() + "”已存在，或与表格中其它行重复");
    // The new first row is not stored either.
    QCOMPARE(list(m_demo, {"isload=false", "pkey=空白比较新供应商"}, "rk").size(), 0);
}

void TestWpeople::partyInUseIsKept()
{
    const QString id = addParty(m_demo, "有单客户");
    const QString unused = addParty(m_demo, "无单客户");
    {
        // The block ends the handle's lifetime before the delete request.
        Database db(m_service.dbFile().toStdString());
        // Adds a stock document whose fcom is the party's name, copying its ledger and fuser, so
        // the party counts as in use.
        db.run("INSERT INTO fstock (ledger, fno, ftype, fdate, fcom, fuser) SELECT ledger, 'ckuse', 'ck', "
               "'2026-01-01', pname, fuser FROM people WHERE id = ?",
               id.toStdString());
    }
    const QJsonObject refused = post(m_demo, {"s=Wpeople.delete", "id=" + id});
    QVERIFY(codeOf(refused) != 200);
    QCOMPARE(dataOf(refused).value("msg").toString(), QString("该客户已有单据或往来账使用，不能删除"));
    QCOMPARE(list(m_demo, {"isload=false", "pkey=有单客户"}).size(), 1);
    // A customer's own prices are not a use: they go with the customer, so that a later
    // customer of the same name does not find them.
    QCOMPARE(codeOf(post(m_demo, {"s=Wspbasekh.insert", "kprice=1.5", "kspno=100001", "kcom=无单客户"})),
             200);
    QCOMPARE(dataOf(post(m_demo, {"s=Wpeople.delete", "id=" + unused})).value("msg").toString(),
             QString("del"));
    Database db(m_service.dbFile().toStdString());
    QVERIFY(!db.query("SELECT 1 FROM spbasekh WHERE kcom = '无单客户'").next());
}

// ---------------------------------------------------------------- name pages

void TestWpeople::namePages_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("expected"); // empty: refused
    // Names are zero-padded, e.g. 7 gives 供应商07; all20 first holds 19 and 20, then becomes the
    // full list.
    QStringList first18, all20;
    for (int i = 1; i <= 20; ++i)
        (i <= 18 ? first18 : all20) << QStringLiteral("供应商%1").arg(i, 2, 10, QChar('0'));
    all20 = first18 + all20;
    QTest::newRow("first page, no xlike") << QStringList{"ftype=rk", "page=1", "perpage=18"} << first18;
    // Page 2 of 18 holds 19, 20 and then 百分之%.
    QTest::newRow("last page is short") << QStringList{"ftype=rk", "xlike=", "page=2", "perpage=18"}
                                        << all20.mid(18) + QStringList{"百分之%"};
    // "(none)" stands for an accepted reply with no items, since an empty list marks a refusal.
    QTest::newRow("past the end") << QStringList{"ftype=rk", "xlike=", "page=3", "perpage=18"}
                                  << QStringList{"(none)"};
    // Page 0 is read as page 1; 25 per page covers all 21 suppliers.
    QTest::newRow("page 0 is page 1")
        << QStringList{"ftype=rk", "page=0", "perpage=25"} << all20 + QStringList{"百分之%"};
    // The filter is trimmed to 供应商1, which matches 10 through 19 (all20.mid(9, 10)) but not 01.
    QTest::newRow("filter as typed") << QStringList{"ftype=rk", "xlike= 供应商1 ", "page=1", "perpage=18"}
                                     << all20.mid(9, 10);
    QTest::newRow("filter is plain text")
        << QStringList{"ftype=rk", "xlike=%", "page=1", "perpage=18"} << QStringList{"百分之%"};
    QTest::newRow("customers apart") << QStringList{"ftype=ck", "page=1", "perpage=18"}
                                     << QStringList{"客户甲"};
    QTest::newRow("unknown kind") << QStringList{"ftype=ys", "page=1", "perpage=18"} << QStringList();
}

void TestWpeople::namePages()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, expected);
    // Static, so the ledger and its parties are created once across all rows.
    static QString token;
    if (token.isEmpty()) {
        // A ledger of its own, so that the pages hold only what this test puts in.
        QVERIFY(testaccounts::addLedger(m_service, QStringLiteral("名单账套"), "names01", "names123") > 0);
        token = this->token("names01", "names123");
        for (int i = 1; i <= 20; ++i)
            QVERIFY(!addParty(token, QStringLiteral("供应商%1").arg(i, 2, 10, QChar('0')), "rk").isEmpty());
        QVERIFY(!addParty(token, QStringLiteral("百分之%"), "rk").isEmpty());
        QVERIFY(!addParty(token, QStringLiteral("客户甲"), "ck").isEmpty());
        // Another ledger's supplier never shows.
        QVERIFY(!addParty(m_other, QStringLiteral("供应商01"), "rk").isEmpty());
    }
    const QJsonObject reply = post(token, QStringList{"s=Wpeople.getListPageNames"} + fields);
    if (expected.isEmpty()) {
        QVERIFY(codeOf(reply) != 200);
        return;
    }
    QCOMPARE(codeOf(reply), 200);
    const QJsonArray items = dataOf(reply).value("items").toArray();
    // Each item carries pname and nothing else.
    for (const QJsonValue &item : items)
        QCOMPARE(item.toObject().keys(), QStringList{"pname"});
    if (expected == QStringList{"(none)"})
        expected.clear();
    QCOMPARE(names(items, "pname"), expected);
}
QTEST_GUILESS_MAIN(TestWpeople)
#include "tst_wpeople.moc"
