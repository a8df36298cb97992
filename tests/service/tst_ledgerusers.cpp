// The ledger's accounts in the stand-in service: sign-up, recovery through the outbox,
// the password change and the sub-accounts, with the checks that keep one account
// from raising its own rights or reaching another ledger.

#include "outbox.h"
#include "servicefixture.h"
#include "testaccounts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

namespace {

// demo01 is in the service's database from its start; other01 and clerk01 are added in
// initTestCase.
const QString Demo = QStringLiteral("demo01");
const QString DemoPassword = QStringLiteral("demo123");
const QString Other = QStringLiteral("other01");
const QString OtherPassword = QStringLiteral("other123");
const QString Clerk = QStringLiteral("clerk01");
const QString ClerkPassword = QStringLiteral("clerk123");
// The password text that an edit takes as "keep the current password" (see subAccountRoundTrip);
// it must never be accepted as a new password itself.
const QString Marker = QStringLiteral("4.1-7.2");

// Replies wrap the method's result in "data"; a missing member gives an empty object, so the later
// lookups yield empty values instead of failing.
QJsonObject dataOf(const QJsonObject &reply)
{
    return reply.value("data").toObject();
}

// toInt() gives 0 when there is no code, so a check for a code other than 200 also passes on a
// reply that carries no data at all.
int codeOf(const QJsonObject &reply)
{
    return dataOf(reply).value("code").toInt();
}

} // namespace

// All test functions share one service started in initTestCase, so accounts made by one test stay
// for the next, and each test uses names of its own.
class TestLedgerUsers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void signUpRefused_data();
    void signUpRefused();
    void signUpMakesALedgerThatLogsIn();
    void recoveryMailsANewPassword();
    void recoveryNeedsTheMainAccountsEmail_data();
    void recoveryNeedsTheMainAccountsEmail();
    void passwordChange();
    void passwordChangeRefused_data();
    void passwordChangeRefused();
    void rightsListed();
    void subAccountRoundTrip();
    void subAccountRefused_data();
    void subAccountRefused();
    void mainOnly_data();
    void mainOnly();
    void otherLedgerOutOfReach();
    void deleteEndsTheAccountsSessions();
    void markerIsNoNewPassword();
    void passwordsEndSessions_data();
    void passwordsEndSessions();

private:
    // Appends the session token and the time field; with an empty token the request still carries
    // "token=", which the methods that need no session accept.
    QJsonObject post(const QString &token, QStringList fields) const;
    QJsonObject login(const QString &user, const QString &password) const;
    QString token(const QString &user, const QString &password) const;
    QJsonObject signUp(const QString &user, const QString &password, const QString &email) const;
    QJsonArray users(const QString &token) const;
    QJsonObject addUser(const QString &token, const QString &user, const QString &rights,
                        const QString &password = QStringLiteral("secret1")) const;

    // The one service process every test function talks to.
    ServiceFixture m_service;
    // Sessions taken once at start: the demo ledger's main account, the other ledger's main
    // account, and the demo ledger's sub-account with rights 0 and 1.
    QString m_demo;
    QString m_other;
    QString m_clerk;
};

// The other ledger and the clerk must exist before their tokens are taken; a refused login leaves
// an empty token, which the last check catches.
void TestLedgerUsers::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    QVERIFY(testaccounts::addLedger(m_service, QStringLiteral("第二账套"), Other, OtherPassword) > 0);
    QVERIFY(testaccounts::addSubAccount(m_service, Demo, Clerk, ClerkPassword, QStringLiteral("0,1")));
    m_demo = token(Demo, DemoPassword);
    m_other = token(Other, OtherPassword);
    m_clerk = token(Clerk, ClerkPassword);
    QVERIFY(!m_demo.isEmpty() && !m_other.isEmpty() && !m_clerk.isEmpty());
}

void TestLedgerUsers::cleanupTestCase()
{
    QVERIFY(m_service.stop());
}

QJsonObject TestLedgerUsers::post(const QString &token, QStringList fields) const
{
    fields << "token=" + token << "t=1700000000";
    return m_service.post(fields);
}

// Logs in with the MD5 hex of the password, as the client sends it, and without a token.
QJsonObject TestLedgerUsers::login(const QString &user, const QString &password) const
{
    return m_service.post(
        {"s=wkuser.login", "ver=17", "u=" + user, "p=" + ServiceFixture::md5Hex(password), "t=1700000000"});
}

// Empty when the login is refused, since a refused reply has no token; the tests use this to see
// whether a password still works.
QString TestLedgerUsers::token(const QString &user, const QString &password) const
{
    return dataOf(login(user, password)).value("token").toString();
}

// The sign-up method needs no session and takes the password in plain text, unlike the login.
QJsonObject TestLedgerUsers::signUp(const QString &user, const QString &password, const QString &email) const
{
    return post(QString(), {"u=" + user, "p=" + password, "e=" + email, "qd=pc", "s=wkuser.xreg"});
}

// The ledger's sub-accounts; a refused request has no "items", so it gives an empty array.
QJsonArray TestLedgerUsers::users(const QString &token) const
{
    return dataOf(post(token, {"xtime=1700000000", "s=wkuser.getusers"})).value("items").toArray();
}

// sid=0 asks for a new row; every sub-account the tests add gets the password secret1 unless one
// is given.
QJsonObject TestLedgerUsers::addUser(const QString &token, const QString &user, const QString &rights,
                                     const QString &password) const
{
    return post(token, {"s=wkuser.useradd", "sid=0", "u=" + user, "a=" + rights, "n=店员", "p=" + password});
}

void TestLedgerUsers::signUpRefused_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("email");
    QTest::newRow("name taken in another ledger") << Other << "secret1"
                                                  << "a@example.com";
    QTest::newRow("name too short") << "abc12"
                                    << "secret1"
                                    << "a@example.com";
    QTest::newRow("name too long") << QString(31, 'a') << "secret1"
                                   << "a@example.com";
    QTest::newRow("name with a blank") << "shop 01"
                                       << "secret1"
                                       << "a@example.com";
    QTest::newRow("chinese name") << "小店账号一二"
                                  << "secret1"
                                  << "a@example.com";
    QTest::newRow("password too short") << "shop0001"
                                        << "12345"
                                        << "a@example.com";
    QTest::newRow("e-mail too short") << "shop0001"
                                      << "secret1"
                                      << "a@b.c";
    QTest::newRow("e-mail without @") << "shop0001"
                                      << "secret1"
                                      << "example.com";
    // Taken names are compared without regard to case, so OTHER01 meets other01.
    QTest::newRow("name taken in another case") << "OTHER01"
                                                << "secret1"
                                                << "a@example.com";
    // The template owner's name is reserved, in any case, although nobody signs in as it without
    // its password file.
    QTest::newRow("the template owner's name") << "sysq5079"
                                               << "secret1"
                                               << "a@example.com";
    QTest::newRow("the template owner's name in capitals") << "SysQ5079"
                                                           << "secret1"
                                                           << "a@example.com";
}

// The transport answers with ret 200 while the method refuses with its own code and a message; the
// final login sends the same password, so an account made by mistake would give a token.
void TestLedgerUsers::signUpRefused()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, email);
    const QJsonObject reply = signUp(user, password, email);
    QCOMPARE(reply.value("ret").toInt(), 200);
    QVERIFY(codeOf(reply) != 200);
    QVERIFY(!dataOf(reply).value("msg").toString().isEmpty());
    QVERIFY(dataOf(login(user, password)).value("token").toString().isEmpty());
}

// A signed-up account is the main account of a new ledger: all rights including 99, the default
// tree's five sections, and no sub-accounts, products or parties.
void TestLedgerUsers::signUpMakesALedgerThatLogsIn()
{
    const QJsonObject reply = signUp("newshop01", "secret1", "boss@example.com");
    QCOMPARE(codeOf(reply), 200);
    const QJsonObject data = dataOf(login("newshop01", "secret1"));
    QCOMPARE(data.value("code").toInt(), 200);
    QCOMPARE(data.value("sauth").toString(), QStringLiteral("0,1,2,3,4,5,6,7,8,99"));
    const QJsonObject tree = data.value("jsonset").toObject();
    // QJsonObject keeps its keys sorted, so this checks which sections exist, not their stored
    // order.
    QCOMPARE(tree.keys(), (QStringList{"chuku", "mainset", "money", "ruku", "spbase"}));
    // The new ledger holds nothing else: no sub-accounts, products or parties.
    const QString shop = data.value("token").toString();
    QVERIFY(users(shop).isEmpty());
    // Both the product list for "ck" and the party list come back with no items.
    QCOMPARE(dataOf(post(shop, {"s=Wspbase.getlistsel", "ftype=ck", "kcom=", "fkey=", "isload=yes"}))
                 .value("items")
                 .toArray()
                 .size(),
             0);
    QCOMPARE(
        dataOf(post(shop, {"s=Wpeople.getlist", "isload=yes", "ptype=ck"})).value("items").toArray().size(),
        0);
    // The same name once more is taken.
    QVERIFY(codeOf(signUp("newshop01", "secret2", "boss@example.com")) != 200);
}

// Recovery writes the mail into the outbox and says so in its message; outboxMails reads what the
// service wrote there, and exactly one more mail must appear.
void TestLedgerUsers::recoveryMailsANewPassword()
{
    QCOMPARE(codeOf(signUp("lostshop01", "first123", "lost@example.com")), 200);
    const int before = outboxMails(m_service).size();
    const QJsonObject reply = post(QString(), {"s=Wkuser.lost", "u=lostshop01", "e=lost@example.com"});
    QCOMPARE(codeOf(reply), 200);
    QVERIFY(dataOf(reply).value("msg").toString().contains("outbox"));
    const QStringList mails = outboxMails(m_service);
    QCOMPARE(mails.size(), before + 1);
    // The mail holds a password: nobody but the service's user reads the folder or the file.
    const QDir outbox = QFileInfo(m_service.dbFile()).dir().filePath("outbox");
    // Every group and other bit; masking the permissions with it must leave nothing, so only the
    // owner bits may be set.
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFile::permissions(outbox.path()) & others, QFile::Permissions());
    for (const QFileInfo &file : outbox.entryInfoList(QDir::Files))
        QCOMPARE(file.permissions() & others, QFile::Permissions());
    const QString mail = mails.last();
    QVERIFY(mail.startsWith("To: lost@example.com\n"));
    // The new password is the run of lower-case hex after the label in the mail body; captured(1)
    // takes it for the login below.
    const QRegularExpressionMatch match = QRegularExpression("重置为：([0-9a-f]+)").match(mail);
    QVERIFY2(match.hasMatch(), qPrintable(mail));
    // Recovery replaces the old password at once: the first one no longer logs in.
    QVERIFY(token("lostshop01", "first123").isEmpty());
    QVERIFY(!token("lostshop01", match.captured(1)).isEmpty());
}

// Each row must be refused with one and the same message, so the reply never tells whether the
// name or the e-mail was wrong, and no mail is written.
void TestLedgerUsers::recoveryNeedsTheMainAccountsEmail_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("email");
    QTest::newRow("wrong e-mail") << "lostshop02"
                                  << "other@example.com";
    QTest::newRow("unknown name") << "nobody0001"
                                  << "lost2@example.com";
    // A sub-account has no recovery, even with the ledger's own address.
    QTest::newRow("a sub-account") << Clerk << "lost2@example.com";
    QTest::newRow("empty e-mail") << "lostshop02"
                                  << "";
}

void TestLedgerUsers::recoveryNeedsTheMainAccountsEmail()
{
    QFETCH(QString, user);
    QFETCH(QString, email);
    // Runs for every row: it succeeds on the first and is refused as taken on the later ones,
    // which is why its result is not checked.
    signUp("lostshop02", "first123", "lost2@example.com"); // refused as taken after the first row
    const int before = outboxMails(m_service).size();
    const QJsonObject reply = post(QString(), {"s=Wkuser.lost", "u=" + user, "e=" + email});
    QVERIFY(codeOf(reply) != 200);
    QCOMPARE(dataOf(reply).value("msg").toString(), QStringLiteral("用户名或邮箱不正确"));
    QCOMPARE(outboxMails(m_service).size(), before);
}

// Changing one's own password needs the old one, and afterwards only the new one logs in.
void TestLedgerUsers::passwordChange()
{
    QCOMPARE(codeOf(signUp("pwdshop01", "old12345", "pwd@example.com")), 200);
    const QString shop = token("pwdshop01", "old12345");
    const QJsonObject reply =
        post(shop, {"s=wkuser.repwd", "suser=pwdshop01", "pwdold=old12345", "pwdnew=new12345"});
    QCOMPARE(codeOf(reply), 200);
    QVERIFY(token("pwdshop01", "old12345").isEmpty());
    QVERIFY(!token("pwdshop01", "new12345").isEmpty());
}

// who picks the session that asks, demo's main account or the clerk; suser names the account whose
// password would change.
void TestLedgerUsers::passwordChangeRefused_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("suser");
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("fresh");
    QTest::newRow("wrong old password") << "demo" << Demo << "wrong12"
                                        << "new12345";
    // Demo knows its own password but names another ledger's main account.
    QTest::newRow("another account named") << "demo" << Other << DemoPassword << "new12345";
    // A sub-account may not change even its own password through this method.
    QTest::newRow("a sub-account") << "clerk" << Clerk << ClerkPassword << "new12345";
    QTest::newRow("new one too short") << "demo" << Demo << DemoPassword << "12345";
    // A leading blank is refused, not trimmed away.
    QTest::newRow("blanks around the new one") << "demo" << Demo << DemoPassword << " new12345";
}

// After each refusal all three accounts still log in with their first passwords, so no row changed
// any of them.
void TestLedgerUsers::passwordChangeRefused()
{
    QFETCH(QString, who);
    QFETCH(QString, suser);
    QFETCH(QString, old);
    QFETCH(QString, fresh);
    const QString caller = who == "demo" ? m_demo : m_clerk;
    const QJsonObject reply =
        post(caller, {"s=wkuser.repwd", "suser=" + suser, "pwdold=" + old, "pwdnew=" + fresh});
    QVERIFY(codeOf(reply) != 200);
    QVERIFY(!token(Demo, DemoPassword).isEmpty());
    QVERIFY(!token(Other, OtherPassword).isEmpty());
    QVERIFY(!token(Clerk, ClerkPassword).isEmpty());
}

// Nine rights are listed; right 99 is not among them, and subAccountRefused shows it cannot be
// given to a sub-account.
void TestLedgerUsers::rightsListed()
{
    const QJsonObject data = dataOf(post(m_demo, {"s=wkuser.getauths", "qd=pc"}));
    QCOMPARE(data.value("code").toInt(), 200);
    QStringList names;
    for (const QJsonValue &name : data.value("items").toArray())
        names << name.toString();
    QCOMPARE(names, (QStringList{"入库权限", "出库权限", "库存查询权限", "应收应付权限", "客户报价权限",
                                 "统计分析权限", "客户管理权限", "供应商管理权限", "商品资料管理权限"}));
}

// Adds, edits twice and deletes one sub-account, checking its rights and password through a fresh
// login after each step.
void TestLedgerUsers::subAccountRoundTrip()
{
    const QJsonObject added = addUser(m_demo, "seller01", "0,3");
    QCOMPARE(codeOf(added), 200);
    QCOMPARE(dataOf(added).value("msg").toString(), QStringLiteral("保存成功"));
    // The new row's id, sent as sid in the first edit.
    const QString id = QString::number(dataOf(added).value("id").toInteger());
    QJsonObject row;
    for (const QJsonValue &item : users(m_demo))
        if (item.toObject().value("suser").toString() == "seller01")
            row = item.toObject();
    QCOMPARE(row.value("sauth").toString(), QStringLiteral("0,3"));
    // xauths writes the names of the rights in brackets, in the order of sauth: 0 and 3 give two
    // names.
    QCOMPARE(row.value("xauths").toString(), QStringLiteral("[入库权限][应收应付权限]"));
    QCOMPARE(dataOf(login("seller01", "secret1")).value("sauth").toString(), QStringLiteral("0,3"));

    // Changed with the marker: the password stays.
    QCOMPARE(codeOf(post(m_demo,
                         {"s=wkuser.useredit", "sid=" + id, "u=seller01", "a=x", "n=新名字", "p=" + Marker})),
             200);
    // The rights text "x" is stored as sent, and the first password still logs in.
    QCOMPARE(dataOf(login("seller01", "secret1")).value("sauth").toString(), QStringLiteral("x"));
    // Without an id (a row added since the list was loaded) the login name finds it.
    QCOMPARE(
        codeOf(post(m_demo, {"s=wkuser.useredit", "sid=", "u=seller01", "a=5", "n=新名字", "p=changed1"})),
        200);
    // An edit with a real password replaces the old one.
    QVERIFY(token("seller01", "secret1").isEmpty());
    QCOMPARE(dataOf(login("seller01", "changed1")).value("sauth").toString(), QStringLiteral("5"));

    // The delete names the account by its login only; its message is "del".
    const QJsonObject removed = post(m_demo, {"u=seller01", "s=wkuser.userdelete"});
    QCOMPARE(dataOf(removed).value("msg").toString(), QStringLiteral("del"));
    QVERIFY(token("seller01", "changed1").isEmpty());
}

// Every row is sent by demo's main account and must be refused, leaving no boss0001 login and
// demo's rights as they were.
void TestLedgerUsers::subAccountRefused_data()
{
    QTest::addColumn<QStringList>("fields");
    const QStringList add{"s=wkuser.useradd", "sid=0", "n=店员"};
    // 99 marks the main account, so no sub-account may get it, whatever rights come with it.
    QTest::newRow("right 99") << add + QStringList{"u=boss0001", "a=0,99", "p=secret1"};
    // Known rights run from 0 to 8, so 9 is unknown.
    QTest::newRow("unknown right") << add + QStringList{"u=boss0001", "a=9", "p=secret1"};
    QTest::newRow("right twice") << add + QStringList{"u=boss0001", "a=1,1", "p=secret1"};
    QTest::newRow("blank in rights") << add + QStringList{"u=boss0001", "a=0, 1", "p=secret1"};
    QTest::newRow("empty rights") << add + QStringList{"u=boss0001", "a=", "p=secret1"};
    QTest::newRow("login taken") << add + QStringList{"u=" + Other, "a=x", "p=secret1"};
    QTest::newRow("login taken in another case") << add + QStringList{"u=Demo01", "a=x", "p=secret1"};
    QTest::newRow("the template owner's login") << add + QStringList{"u=SYSQ5079", "a=x", "p=secret1"};
    QTest::newRow("login with a blank") << add + QStringList{"u=boss 0001", "a=x", "p=secret1"};
    QTest::newRow("short password") << add + QStringList{"u=boss0001", "a=x", "p=12345"};
    QTest::newRow("marker as a new password") << add + QStringList{"u=boss0001", "a=x", "p=" + Marker};
    // The main account is no sub-account: it can be neither edited nor deleted through these
    // methods.
    QTest::newRow("main account edited")
        << QStringList{"s=wkuser.useredit", "sid=", "u=" + Demo, "a=x", "n=x", "p=" + Marker};
    QTest::newRow("main account deleted") << QStringList{"s=wkuser.userdelete", "u=" + Demo};
}

// Demo's rights are read after each row so that no row, the edit of the main account above all,
// has changed them.
void TestLedgerUsers::subAccountRefused()
{
    QFETCH(QStringList, fields);
    QVERIFY(codeOf(post(m_demo, fields)) != 200);
    QVERIFY(token("boss0001", "secret1").isEmpty());
    QCOMPARE(dataOf(login(Demo, DemoPassword)).value("sauth").toString(),
             QStringLiteral("0,1,2,3,4,5,6,7,8,99"));
}

// Every row is sent by clerk01, whose rights are 0 and 1; none of the account methods is open to a
// sub-account, listing included.
void TestLedgerUsers::mainOnly_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("list") << QStringList{"xtime=1", "s=wkuser.getusers"};
    QTest::newRow("rights") << QStringList{"s=wkuser.getauths", "qd=pc"};
    QTest::newRow("add") << QStringList{"s=wkuser.useradd", "sid=0", "u=clerk0002", "a=0", "n=x",
                                        "p=secret1"};
    // A sub-account giving itself every right, the main account's included.
    QTest::newRow("raise own rights") << QStringList{"s=wkuser.useredit",      "sid=", "u=" + Clerk,
                                                     "a=0,1,2,3,4,5,6,7,8,99", "n=x",  "p=" + Marker};
    QTest::newRow("delete") << QStringList{"s=wkuser.userdelete", "u=" + Clerk};
}

// Besides the refusal, the clerk keeps rights 0,1 and no clerk0002 appears.
void TestLedgerUsers::mainOnly()
{
    QFETCH(QStringList, fields);
    QVERIFY(codeOf(post(m_clerk, fields)) != 200);
    QCOMPARE(dataOf(login(Clerk, ClerkPassword)).value("sauth").toString(), QStringLiteral("0,1"));
    QVERIFY(token("clerk0002", "secret1").isEmpty());
}

// The other ledger adds its own sub-account; demo must not see it in its list, and can neither
// edit it by id or by login nor delete it.
void TestLedgerUsers::otherLedgerOutOfReach()
{
    QCOMPARE(codeOf(addUser(m_other, "otherclerk1", "0")), 200);
    const QJsonArray theirs = users(m_other);
    // The other ledger had no sub-account before, so its list holds just this one, and that row's
    // id is the one demo tries.
    QCOMPARE(theirs.size(), 1);
    const QString id = QString::number(theirs.first().toObject().value("id").toInteger());
    for (const QJsonValue &item : users(m_demo))
        QVERIFY(item.toObject().value("suser").toString() != "otherclerk1");

    QVERIFY(codeOf(post(m_demo, {"s=wkuser.useredit", "sid=" + id, "u=otherclerk1", "a=0,1,2", "n=x",
                                 "p=taken123"})) != 200);
    QVERIFY(codeOf(post(m_demo, {"s=wkuser.useredit", "sid=", "u=otherclerk1", "a=0,1,2", "n=x",
                                 "p=taken123"})) != 200);
    QVERIFY(codeOf(post(m_demo, {"u=otherclerk1", "s=wkuser.userdelete"})) != 200);
    // The account keeps right 0 and its first password.
    QCOMPARE(dataOf(login("otherclerk1", "secret1")).value("sauth").toString(), QStringLiteral("0"));
}

// Deleting a sub-account ends its open session: the next request with it is refused with ret 401
// before any method runs.
void TestLedgerUsers::deleteEndsTheAccountsSessions()
{
    QCOMPARE(codeOf(addUser(m_demo, "leaving01", "1")), 200);
    const QString leaving = token("leaving01", "secret1");
    // A refused list gives no items, so the size is 0 for a sub-account.
    QCOMPARE(users(leaving).size(), 0); // not the main account
    QCOMPARE(dataOf(post(m_demo, {"u=leaving01", "s=wkuser.userdelete"})).value("msg").toString(),
             QStringLiteral("del"));
    QCOMPARE(post(leaving, {"s=wkuser.getauths", "qd=pc"}).value("ret").toInt(), 401);
}

// Adding with the marker as password is refused, with a message containing 保留.
void TestLedgerUsers::markerIsNoNewPassword()
{
    const QJsonObject reply = addUser(m_demo, "marker01", "x", Marker);
    QVERIFY(codeOf(reply) != 200);
    QVERIFY2(dataOf(reply).value("msg").toString().contains("保留"),
             qPrintable(dataOf(reply).value("msg").toString()));
}

// Two sessions of one account are opened, then its password is changed in one of four ways; the
// columns say which sessions still work.
void TestLedgerUsers::passwordsEndSessions_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("askerKept");  // the session that asked, or the account's first one
    QTest::addColumn<bool>("secondKept"); // another session of the same account
    // Changing one's own password keeps the session that asked and ends the other.
    QTest::newRow("changed by the account") << "change" << true << false;
    QTest::newRow("reset by recovery") << "recovery" << false << false;
    QTest::newRow("set by the main account") << "set" << false << false;
    // An edit with the marker leaves the password, and so both sessions.
    QTest::newRow("kept by the main account's edit") << "keep" << true << true;
}

void TestLedgerUsers::passwordsEndSessions()
{
    QFETCH(QString, action);
    QFETCH(bool, askerKept);
    QFETCH(bool, secondKept);
    // Built from the action's first four letters, e.g. "change" gives "sesschan01", so each row
    // has an account of its own.
    const QString name = "sess" + action.left(4) + "01";
    const QString email = name + "@example.com";
    // set and keep need a sub-account that the main account edits; change and recovery need a
    // signed-up main account with an e-mail.
    const bool sub = action == "set" || action == "keep";
    QCOMPARE(codeOf(sub ? addUser(m_demo, name, "1", "first123") : signUp(name, "first123", email)), 200);
    // Two logins with one password give two separate sessions of the same account.
    const QString asker = token(name, "first123");
    const QString second = token(name, "first123");
    QVERIFY(!asker.isEmpty() && !second.isEmpty());

    QJsonObject reply;
    if (action == "change")
        reply = post(asker, {"s=wkuser.repwd", "suser=" + name, "pwdold=first123", "pwdnew=second12"});
    else if (action == "recovery")
        reply = post(QString(), {"s=Wkuser.lost", "u=" + name, "e=" + email});
    else
        reply = post(m_demo, {"s=wkuser.useredit", "sid=", "u=" + name, "a=1", "n=店员",
                              "p=" + (action == "set" ? QStringLiteral("second12") : Marker)});
    QCOMPARE(codeOf(reply), 200);
    // An ended session is refused before any method runs.
    QCOMPARE(post(asker, {"s=wkuser.getauths", "qd=pc"}).value("ret").toInt() == 200, askerKept);
    QCOMPARE(post(second, {"s=wkuser.getauths", "qd=pc"}).value("ret").toInt() == 200, secondKept);
}

QTEST_MAIN(TestLedgerUsers)
#include "tst_ledgerusers.moc"
