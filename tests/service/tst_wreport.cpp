// Print templates in the stand-in service: the system templates from the template
// files, copies that take the stored text, the owner rules enforced by the service,
// one default per user and module, and the upload's own reply marker.

#include "accounts.h"
#include "database.h"
#include "dispatcher.h"
#include "modules.h"
#include "servicefixture.h"
#include "testaccounts.h"
#include "wreport.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Checks the print-template methods of the service through its form-post interface, as the demo
// user, the template owner and a user of a second ledger. initTestCase logs all three in once, and
// every test reuses their tokens. The helpers layer on each other: post adds the token, list reads
// one module's rows, systemId and item search those rows, and copy inserts a template copy. All
// tests share one running service and database, so copies and defaults made by one test are still
// there for the tests after it. Several tests open the fixture's database file directly to change
// or inspect tables that no reply shows.
const QString Demo = QStringLiteral("demo01");
const QString DemoPassword = QStringLiteral("demo123");
const QString Owner = QStringLiteral("sysq5079");
const QString OwnerPassword = QStringLiteral("owner-test-1");
const QString Other = QStringLiteral("other01");
const QString OtherPassword = QStringLiteral("other123");

// A reply keeps its payload under "data". A missing or non-object value gives an empty object, so
// a failed call reads as undefined fields instead of crashing the check.
QJsonObject dataOf(const QJsonObject &reply)
{
    return reply.value("data").toObject();
}

// Reads the template text for a module from the source tree, using the compile-time
// ZEPO_SOURCE_DIR. It returns an empty string when the file can't be opened, which is why
// systemTemplates also requires a non-empty rinfo, so that two empty strings can't pass as equal.
QString templateFile(const QString &module)
{
    QFile file(QStringLiteral(ZEPO_SOURCE_DIR "/printengine/templates/") + module + QStringLiteral(".html"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestWreport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void systemTemplates_data();
    void systemTemplates();
    void unknownModuleRefused();
    void copyTakesTheStoredTemplate();
    void refusedChanges_data();
    void refusedChanges();
    void ownerAccountChangesSystemTemplates();
    void nameAloneChangesNoSystemTemplate_data();
    void nameAloneChangesNoSystemTemplate();
    void ownerNameHeldByAnOrdinaryAccount();
    void oneDefaultPerUserAndModule();
    void uploadAnswersItsOwnMarker();
    void publishedTemplateReachesEveryLedger();
    void deleteTakesTheDefaultAlong();

private:
    QJsonObject post(const QString &token, QStringList fields) const;
    QString token(const QString &user, const QString &password) const;
    QJsonArray list(const QString &token, const QString &module) const;
    qint64 systemId(const QString &module) const;
    QString copy(const QString &token, qint64 source, const QString &title);
    QJsonObject item(const QString &token, const QString &module, qint64 id) const;

    // One service for the whole class, started in initTestCase and shared by every test.
    ServiceFixture m_service;
    // Login tokens for the demo user, the owner login and the second ledger's user, filled in by
    // initTestCase.
    QString m_demo;
    QString m_owner;
    QString m_other;
};

// The owner account needs a known password before it can log in, and the second ledger gives a
// user outside demo's ledger. Every later test depends on all three tokens being non-empty.
void TestWreport::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    QVERIFY(testaccounts::setPassword(m_service, Owner, OwnerPassword));
    QVERIFY(testaccounts::addLedger(m_service, QStringLiteral("第二账套"), Other, OtherPassword) > 0);
    m_demo = token(Demo, DemoPassword);
    m_owner = token(Owner, OwnerPassword);
    m_other = token(Other, OtherPassword);
    QVERIFY(!m_demo.isEmpty() && !m_owner.isEmpty() && !m_other.isEmpty());
}

// fields is taken by value, so adding the token and the fixed "t" value leaves the caller's list
// unchanged.
QJsonObject TestWreport::post(const QString &token, QStringList fields) const
{
    fields << "token=" + token << "t=1700000000";
    return m_service.post(fields);
}

// Logs in through the fixture directly, because no token exists yet. The password is sent as its
// MD5 hex digest, and a failed login yields an empty token because dataOf returns an empty object.
QString TestWreport::token(const QString &user, const QString &password) const
{
    const QJsonObject reply = m_service.post(
        {"s=wkuser.login", "ver=17", "u=" + user, "p=" + ServiceFixture::md5Hex(password), "t=1"});
    return dataOf(reply).value("token").toString();
}

QJsonArray TestWreport::list(const QString &token, const QString &module) const
{
    const QJsonObject reply = post(token, {"s=Wreport.getlist", "rtype=" + module});
    return dataOf(reply).value("items").toArray();
}

// A system template is the row whose fuser is the owner login, as seen through demo's token. JSON
// numbers arrive as doubles, hence the cast. If no such row exists it returns 0, which callers
// then send as rid=0.
qint64 TestWreport::systemId(const QString &module) const
{
    for (const QJsonValue &row : list(m_demo, module))
        if (row.toObject().value("fuser").toString() == Owner)
            return qint64(row.toObject().value("id").toDouble());
    return 0;
}

// rmodule is always "ck" here, but copyTakesTheStoredTemplate shows the copy takes its module from
// the source row, so callers can copy any module's template. An id missing from the reply comes
// back as "0".
QString TestWreport::copy(const QString &token, qint64 source, const QString &title)
{
    const QJsonObject reply = post(
        token, {"s=Wreport.insertone", "rmodule=ck", "rtitle=" + title, "rid=" + QString::number(source)});
    return QString::number(qint64(dataOf(reply).value("id").toDouble()));
}

// Searches only the rows that this token can see in this module, so an empty object means the row
// is not visible to that user. Tests use that to check who can see a template.
QJsonObject TestWreport::item(const QString &token, const QString &module, qint64 id) const
{
    for (const QJsonValue &row : list(token, module))
        if (qint64(row.toObject().value("id").toDouble()) == id)
            return row.toObject();
    return {};
}

// One row per module, with the one system template title each module is expected to have.
void TestWreport::systemTemplates_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("title");
    QTest::newRow("outbound") << "ck"
                              << "销售出库单";
    QTest::newRow("inbound") << "rk"
                             << "入库单";
    QTest::newRow("receipts") << "ysmoney"
                              << "收款单";
    QTest::newRow("payments") << "yfmoney"
                              << "付款单";
}

void TestWreport::systemTemplates()
{
    QFETCH(QString, module);
    QFETCH(QString, title);
    const QJsonObject reply = post(m_demo, {"s=Wreport.getlist", "rtype=" + module});
    QVERIFY(reply.value("ret").isDouble());
    QVERIFY(dataOf(reply).value("code").isDouble());
    const QJsonArray items = dataOf(reply).value("items").toArray();
    // Exactly one row holds only because this test runs before any test that copies a template
    // into these modules. QTest runs slots in their declared order.
    QCOMPARE(items.size(), 1);
    const QJsonObject row = items.first().toObject();
    QCOMPARE(row.value("rtitle").toString(), title);
    QVERIFY(row.value("id").isDouble());
    QCOMPARE(row.value("fuser").toString(), Owner);
    QCOMPARE(row.value("rmodule").toString(), module);
    // An empty printid means nobody has picked this row as their default.
    QCOMPARE(row.value("printid").toString(), QString());
    QCOMPARE(row.value("rinfo").toString(), templateFile(module));
    QVERIFY(!row.value("rinfo").toString().isEmpty());
}

void TestWreport::unknownModuleRefused()
{
    // The rtype value carries SQL text. It must be refused as an unknown module rather than act as
    // a filter, and it must return no rows.
    const QJsonObject reply = post(m_demo, {"s=Wreport.getlist", "rtype=ck' OR 1=1 --"});
    QVERIFY(dataOf(reply).value("code").toInt() != 200);
    QVERIFY(dataOf(reply).value("items").toArray().isEmpty());
}

void TestWreport::copyTakesTheStoredTemplate()
{
    const qint64 source = systemId("rk");
    // The title has spaces around it and an rinfo is supplied. The reply and the stored row show
    // the title trimmed, the rinfo ignored in favour of the source's stored text, and the module
    // taken from the source (rk) rather than from rmodule=ck.
    const QJsonObject reply =
        post(m_demo, {"s=Wreport.insertone", "rmodule=ck", "rtitle=  入库单可编辑09:05 ",
                      "rid=" + QString::number(source), "rinfo=<p>not this</p>"});
    const QJsonObject data = dataOf(reply);
    QCOMPARE(data.value("msg").toString(), QStringLiteral("add"));
    QVERIFY(data.value("id").isDouble());
    QCOMPARE(data.value("rtitle").toString(), QStringLiteral("入库单可编辑09:05"));
    QCOMPARE(data.value("rmodule").toString(), QStringLiteral("rk"));
    const QJsonObject row = item(m_demo, "rk", qint64(data.value("id").toDouble()));
    QCOMPARE(row.value("fuser").toString(), Demo);
    QCOMPARE(row.value("rinfo").toString(), templateFile("rk"));
    // Nobody else sees a user's copy.
    QVERIFY(item(m_other, "rk", qint64(data.value("id").toDouble())).isEmpty());
}

void TestWreport::refusedChanges_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("method");
    // who picks the token (demo or other). whose picks the target: the system ck template, or a
    // fresh copy made by demo.
    QTest::addColumn<QString>("whose"); // "system" or the demo user's "copy"
    QTest::addColumn<QString>("message");
    const QString notOwn = QStringLiteral("请复制为自定义模板后，操作自己的模板");
    const QString copyFirst = QStringLiteral("请复制为自定义模板后操作");
    const QString notFound = QStringLiteral("该模板不存在或已被删除");
    QTest::newRow("rename a system template") << "demo"
                                              << "Wreport.updatetitle"
                                              << "system" << notOwn;
    QTest::newRow("redesign a system template") << "demo"
                                                << "Wreport.updatemob"
                                                << "system" << notOwn;
    QTest::newRow("delete a system template") << "demo"
                                              << "Wreport.delete"
                                              << "system" << copyFirst;
    QTest::newRow("default on a system template") << "demo"
                                                  << "Wreport.setprintid"
                                                  << "system" << copyFirst;
    QTest::newRow("publish without the owner account") << "demo"
                                                       << "Wreport.setpublic"
                                                       << "copy" << copyFirst;
    QTest::newRow("another ledger renames a copy") << "other"
                                                   << "Wreport.updatetitle"
                                                   << "copy" << notFound;
    QTest::newRow("another ledger deletes a copy") << "other"
                                                   << "Wreport.delete"
                                                   << "copy" << notFound;
}

void TestWreport::refusedChanges()
{
    QFETCH(QString, who);
    QFETCH(QString, method);
    QFETCH(QString, whose);
    QFETCH(QString, message);
    const QString token = who == "demo" ? m_demo : who == "owner" ? m_owner : m_other;
    // Each "copy" row makes a new copy of its own, so no row depends on another row's target.
    QString rid = QString::number(systemId("ck"));
    if (whose == "copy")
        rid = copy(m_demo, systemId("ck"), "出库单副本");
    const QJsonObject reply =
        post(token, {"s=" + method, "rid=" + rid, "rtitle=新名称", "rinfo=<p>x</p>", "rtype=ck"});
    QVERIFY(reply.value("ret").isDouble());
    QVERIFY(dataOf(reply).value("code").toInt() != 200);
    QCOMPARE(dataOf(reply).value("msg").toString(), message);
    // Whatever was refused, the system ck template must still have its own title.
    QCOMPARE(item(m_demo, "ck", systemId("ck")).value("rtitle").toString(), QStringLiteral("销售出库单"));
}

// The owner login copies the payment template, publishes the copy and renames it. demo then sees
// the new title on that id in the yfmoney list.
void TestWreport::ownerAccountChangesSystemTemplates()
{
    const QString rid = copy(m_owner, systemId("yfmoney"), "付款单草稿");
    const QJsonObject published = post(m_owner, {"s=Wreport.setpublic", "rid=" + rid});
    QCOMPARE(dataOf(published).value("msg").toString(), QStringLiteral("setpublic"));
    QCOMPARE(dataOf(post(m_owner, {"s=Wreport.updatetitle", "rid=" + rid, "rtitle=付款单（宽）"}))
                 .value("msg")
                 .toString(),
             QStringLiteral("edit"));
    QCOMPARE(item(m_demo, "yfmoney", rid.toLongLong()).value("rtitle").toString(),
             QStringLiteral("付款单（宽）"));
}

void TestWreport::nameAloneChangesNoSystemTemplate_data()
{
    QTest::addColumn<QString>("method");
    QTest::newRow("rename") << "Wreport.updatetitle";
    QTest::newRow("redesign") << "Wreport.updatemob";
    QTest::newRow("publish") << "Wreport.setpublic";
    QTest::newRow("delete") << "Wreport.delete";
}

// An account that merely bears the owner's name, as a sign-up could take it before the
// name was reserved: the same account once the service no longer counts it as its own.
void TestWreport::nameAloneChangesNoSystemTemplate()
{
    QFETCH(QString, method);
    const QString rid = QString::number(systemId("ck"));
    // Removing every system_accounts row leaves the owner login as an ordinary account that only
    // holds the name.
    Database db(m_service.dbFile().toStdString());
    db.run("DELETE FROM system_accounts");
    const QJsonObject reply =
        post(m_owner, {"s=" + method, "rid=" + rid, "rtitle=改过的名字", "rinfo=<p>改过</p>", "rtype=ck"});
    // Puts back the 'templates' role for the owner's user id before any check can stop this test,
    // so a failing row cannot leave the later tests without a template owner.
    db.run("INSERT INTO system_accounts (role, user) SELECT 'templates', id FROM users WHERE login = ?",
           Owner.toStdString());
    QVERIFY(dataOf(reply).value("code").toInt() != 200);
    // Both the title and the text of the system ck template must be unchanged by the refused call.
    const QJsonObject row = item(m_demo, "ck", rid.toLongLong());
    QCOMPARE(row.value("rtitle").toString(), QStringLiteral("销售出库单"));
    QCOMPARE(row.value("rinfo").toString(), templateFile("ck"));
}

void TestWreport::ownerNameHeldByAnOrdinaryAccount()
{
    // Uses throwaway database files in a temporary directory, so the shared service database is
    // not touched.
    QTemporaryDir dir;
    Database db(dir.filePath("old.db").toStdString());
    Dispatcher::createSchema(db, serviceModules());
    // The owner login already belongs to an ordinary ledger user here. ensureTemplateOwner given
    // no password must then return false and add no system_accounts row.
    accounts::createLedger(db, "旧账套", {Owner.toStdString(), "x", "md5", accounts::MainRights, true});
    QVERIFY(!accounts::ensureTemplateOwner(db, std::nullopt));
    QVERIFY(!db.query("SELECT 1 FROM system_accounts").next());

    // A database of its own gets the owner once, and keeps it at the next start.
    Database fresh(dir.filePath("new.db").toStdString());
    Dispatcher::createSchema(fresh, serviceModules());
    // Called twice to stand for two starts. Both calls must return true.
    for (int start = 0; start < 2; ++start)
        QVERIFY(accounts::ensureTemplateOwner(fresh, std::string("md5")));
    // Logs in with an upper-case form of the owner login and expects the resulting caller to be
    // marked as template owner.
    QVERIFY(accounts::checkPassword(fresh, "SYSQ5079", "md5").value_or(Caller()).templateOwner);
}

void TestWreport::oneDefaultPerUserAndModule()
{
    const QString first = copy(m_demo, systemId("ck"), "甲");
    const QString second = copy(m_demo, systemId("ck"), "乙");
    // Sets first and then second as demo's ck default. Each call answers "setdefault".
    for (const QString &rid : {first, second}) {
        const QJsonObject reply = post(m_demo, {"s=Wreport.setprintid", "rid=" + rid, "rtype=ck"});
        QCOMPARE(dataOf(reply).value("msg").toString(), QStringLiteral("setdefault"));
    }
    QStringList defaults;
    for (const QJsonValue &row : list(m_demo, "ck"))
        if (row.toObject().value("printid").toString() == Demo)
            defaults << row.toObject().value("rtitle").toString();
    // Only the last default set survives for a user and module, so exactly one row, titled 乙,
    // carries demo's login in printid.
    QCOMPARE(defaults, QStringList{"乙"});
    // The default of one user is nobody else's.
    for (const QJsonValue &row : list(m_owner, "ck"))
        QCOMPARE(row.toObject().value("printid").toString(), QString());

    Database db(m_service.dbFile().toStdString());
    std::int64_t ledger = 0;
    {
        Statement user = db.query("SELECT ledger FROM users WHERE login = ?", Demo.toStdString());
        QVERIFY(user.next());
        ledger = user.integer(0);
    }
    // The default copy took the system ck text, so the stored default is the template file's text.
    // demo has no rk default, so that lookup is empty.
    QCOMPARE(wreport::defaultTemplate(db, ledger, Demo.toStdString(), "ck").value_or(""),
             templateFile("ck").toStdString());
    QVERIFY(!wreport::defaultTemplate(db, ledger, Demo.toStdString(), "rk"));

    // qxprintid clears the default, after which defaultTemplate finds nothing for ck.
    QCOMPARE(dataOf(post(m_demo, {"s=Wreport.qxprintid", "rid=" + second})).value("msg").toString(),
             QStringLiteral("qxdefault"));
    QVERIFY(!wreport::defaultTemplate(db, ledger, Demo.toStdString(), "ck"));
}

void TestWreport::uploadAnswersItsOwnMarker()
{
    const QString rid = copy(m_demo, systemId("ck"), "上传");
    // The text holds &, % and +, which have meaning in form encoding. It must be stored exactly as
    // designed.
    const QString designed = QStringLiteral("<p>{{主表.客户名称}} & 100% + 送货</p>");
    const QJsonObject reply = post(m_demo, {"s=Wreport.updatemob", "rid=" + rid, "rinfo=" + designed});
    QCOMPARE(dataOf(reply).value("code").toInt(), 200);
    const QString marker = dataOf(reply).value("msg").toString();
    // The upload's reply message must differ from every message the other template methods answer
    // with.
    for (const char *clientMarker : {"del", "setdefault", "qxdefault", "edit", "add", "setpublic"})
        QVERIFY(marker != QLatin1String(clientMarker));
    QCOMPARE(item(m_demo, "ck", rid.toLongLong()).value("rinfo").toString(), designed);

    // rinfo containing a backslash escape sequence is refused, and the text stored before it stays
    // in place.
    const QJsonObject unreadable = post(m_demo, {"s=Wreport.updatemob", "rid=" + rid, "rinfo=a\\u0041"});
    QVERIFY(dataOf(unreadable).value("code").toInt() != 200);
    QCOMPARE(item(m_demo, "ck", rid.toLongLong()).value("rinfo").toString(), designed);
}

void TestWreport::publishedTemplateReachesEveryLedger()
{
    const QString rid = copy(m_owner, systemId("rk"), "入库单（带签名栏）");
    // Before publishing, the other ledger cannot see the owner's copy. Afterwards it sees the copy
    // with the owner as fuser.
    QVERIFY(item(m_other, "rk", rid.toLongLong()).isEmpty());
    post(m_owner, {"s=Wreport.setpublic", "rid=" + rid});
    QCOMPARE(item(m_other, "rk", rid.toLongLong()).value("fuser").toString(), Owner);
}

// Makes a copy demo's ysmoney default and then deletes the copy. Both the listed row and its
// report_defaults row must be gone.
void TestWreport::deleteTakesTheDefaultAlong()
{
    const QString rid = copy(m_demo, systemId("ysmoney"), "收款单副本");
    post(m_demo, {"s=Wreport.setprintid", "rid=" + rid, "rtype=ysmoney"});
    QCOMPARE(dataOf(post(m_demo, {"s=Wreport.delete", "rid=" + rid})).value("msg").toString(),
             QStringLiteral("del"));
    QVERIFY(item(m_demo, "ysmoney", rid.toLongLong()).isEmpty());
    Database db(m_service.dbFile().toStdString());
    QVERIFY(
        !db.query("SELECT 1 FROM report_defaults WHERE report = ?", std::int64_t(rid.toLongLong())).next());
}

QTEST_GUILESS_MAIN(TestWreport)
#include "tst_wreport.moc"
