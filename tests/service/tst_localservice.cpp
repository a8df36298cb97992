// The stand-in service over real HTTPS: login, the settings tree, refusals and the reply body.

#include "reply.h"
#include "servicefixture.h"
#include "testaccounts.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// demo01 is in the database from the service's start; the others are added in initTestCase.
const QString Demo = QStringLiteral("demo01");
const QString DemoPassword = QStringLiteral("demo123");
const QString Other = QStringLiteral("other01");
const QString OtherPassword = QStringLiteral("other123");
const QString Clerk = QStringLiteral("clerk01");
const QString ClerkPassword = QStringLiteral("clerk123");

// Tests change a single field by matching its whole text, e.g. "ver=17" in updateAnnounced, so
// these texts must stay as they are.
QStringList loginFields(const QString &user, const QString &password)
{
    return {"s=wkuser.login", "ver=17", "u=" + user, "p=" + ServiceFixture::md5Hex(password), "t=1700000000"};
}

// The settings tree travels as the text of one form field.
QStringList jsonsetFields(const QString &token, const QString &tree)
{
    return {"s=wkuser.jsonset", "jsonstr=" + tree, "token=" + token, "t=1700000000"};
}

// True when the text holds a character in U+4E00 to U+9FFF; used to check that a refusal carries a
// message in Chinese.
bool hasChinese(const QString &text)
{
    return text.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]")));
}

QByteArray jsonText(const Json &value)
{
    return QByteArray::fromStdString(value.dump());
}

// The "jsonset" member exactly as the reply body writes it, members in their order.
QByteArray jsonsetText(const QByteArray &body)
{
    // Read with Json rather than QJsonDocument because QJsonObject sorts members by key and would
    // hide the order they were stored in.
    return jsonText(Json::parse(body.toStdString())["data"]["jsonset"]);
}

// A TLS connection to the service that the test writes to as it likes.
std::unique_ptr<QSslSocket> connectTls(const ServiceFixture &service)
{
    auto socket = std::make_unique<QSslSocket>();
    QSslConfiguration ssl = socket->sslConfiguration();
    // The fixture's CA certificates let the service's certificate verify.
    ssl.setCaCertificates(QSslCertificate::fromData(service.caCertificates()));
    socket->setSslConfiguration(ssl);
    const QUrl url(service.url());
    socket->connectToHostEncrypted(url.host(), quint16(url.port()));
    // A handshake that does not finish within 10 s gives null to the caller.
    if (!socket->waitForEncrypted(10000))
        return nullptr;
    return socket;
}

// Sends a request head and body as they are and gives whatever came back until the
// service closed the connection.
QByteArray rawExchange(const ServiceFixture &service, const QByteArray &head, const QByteArray &body)
{
    std::unique_ptr<QSslSocket> socket = connectTls(service);
    // The text "no connection" comes back instead, which fails every status check of the callers.
    if (!socket)
        return "no connection";
    // The head ends with its own CRLF; this one adds the blank line that ends the headers.
    socket->write(head + "\r\n" + body);
    QByteArray reply;
    QDeadlineTimer deadline(30000);
    // Reads in 100 ms steps until the service closes the connection or 30 s pass, so a service
    // that keeps the connection open costs the whole deadline.
    while (socket->state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket->waitForReadyRead(100);
        reply += socket->readAll();
    }
    // Picks up bytes that arrived together with the close.
    return reply + socket->readAll();
}

// A body in chunks of 1 MiB, as a Transfer-Encoding: chunked request sends it.
QByteArray chunked(const QByteArray &body)
{
    constexpr qsizetype Piece = 1 << 20;
    QByteArray out;
    for (qsizetype at = 0; at < body.size(); at += Piece) {
        const QByteArray piece = body.mid(at, Piece);
        // Each chunk is its size in hex, CRLF, the data and CRLF; the last piece of a body of 16
        // MiB + 1 bytes is one byte, written "1\r\nx\r\n".
        out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    // The zero-size chunk and a blank line end the body.
    return out + "0\r\n\r\n";
}

} // namespace

// Most test functions share one service; some start a ServiceFixture of their own with extra
// options.
class TestLocalService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void loginReplyMembers_data();
    void loginReplyMembers();
    void loginRefused_data();
    void loginRefused();
    void loginNameIgnoresCase_data();
    void loginNameIgnoresCase();
    void updateAnnounced_data();
    void updateAnnounced();
    void templateOwnerSignsInWithItsPasswordFile();
    void newLedgerGetsDefaultTree();

    void signRule_data();
    void signRule();
    void refusalsChangeNothing_data();
    void refusalsChangeNothing();
    void tokenReachesOnlyItsLedger();

    void jsonsetStoredAsSent_data();
    void jsonsetStoredAsSent();
    void jsonsetRefused_data();
    void jsonsetRefused();
    void jsonsetStripsControlCharacters();
    void jsonsetKeepsDecimalsOfSubAccount();

    void replyBodyShape_data();
    void replyBodyShape();

    void bodyLimits_data();
    void bodyLimits();
    void oversizedInputRefused_data();
    void oversizedInputRefused();
    void slowConnectionsDoNotHoldLogins_data();
    void slowConnectionsDoNotHoldLogins();
    void takenAddressRefused();

private:
    QString token(const QString &user, const QString &password) const;
    QByteArray storedTree(const QString &user, const QString &password) const;

    ServiceFixture m_service;
    // Demo's login reply taken once at start, whose members loginReplyMembers checks.
    QJsonObject m_login;
};

void TestLocalService::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    m_login = m_service.post(loginFields(Demo, DemoPassword));
    QCOMPARE(m_login.value("ret").toInt(), 200);

    // A second ledger, and a sub-account in the demo ledger.
    QVERIFY(testaccounts::addLedger(m_service, QStringLiteral("第二账套"), Other, OtherPassword,
                                    QStringLiteral("其他账号")) > 0);
    QVERIFY(testaccounts::addSubAccount(m_service, Demo, Clerk, ClerkPassword, QStringLiteral("0,1")));
    // Two names that differ by case only, as a database from before could hold them.
    QVERIFY(testaccounts::addLedger(m_service, QStringLiteral("大写账套"), QStringLiteral("Twin01"),
                                    QStringLiteral("twinupper1")) > 0);
    // Twin01 is added before twin01, which makes it the older row that a spelling matching neither
    // twin reaches.
    QVERIFY(testaccounts::addLedger(m_service, QStringLiteral("小写账套"), QStringLiteral("twin01"),
                                    QStringLiteral("twinlower1")) > 0);
}

void TestLocalService::cleanupTestCase()
{
    QVERIFY2(m_service.stop(), "localservice did not end cleanly on SIGTERM");
}

QString TestLocalService::token(const QString &user, const QString &password) const
{
    // Empty when the login is refused.
    return m_service.post(loginFields(user, password)).value("data").toObject().value("token").toString();
}

QByteArray TestLocalService::storedTree(const QString &user, const QString &password) const
{
    // Logs in again and takes "jsonset" from the raw body, so the tree comes back with its members
    // in stored order.
    return jsonsetText(m_service.postBody(ServiceFixture::signedBody(loginFields(user, password))));
}

void TestLocalService::loginReplyMembers_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<int>("type");
    // Numbers are compared as doubles, since QJsonValue holds every JSON number as one.
    QTest::addColumn<QVariant>("expected"); // invalid: only the type is checked

    QTest::newRow("code") << "code" << int(QJsonValue::Double) << QVariant(200.0);
    QTest::newRow("msg") << "msg" << int(QJsonValue::String) << QVariant();
    QTest::newRow("sname") << "sname" << int(QJsonValue::String) << QVariant("演示账号");
    QTest::newRow("suser") << "suser" << int(QJsonValue::String) << QVariant(Demo);
    QTest::newRow("token") << "token" << int(QJsonValue::String) << QVariant();
    // With no update options the service sends an empty upurl and svermsg "0".
    QTest::newRow("upurl") << "upurl" << int(QJsonValue::String) << QVariant("");
    QTest::newRow("svermsg") << "svermsg" << int(QJsonValue::String) << QVariant("0");
    // xdate is the current date in yyyy-MM-dd form.
    QTest::newRow("xdate") << "xdate" << int(QJsonValue::String)
                           << QVariant(QDate::currentDate().toString(Qt::ISODate));
    QTest::newRow("jsonset") << "jsonset" << int(QJsonValue::Object) << QVariant();
    QTest::newRow("sauth") << "sauth" << int(QJsonValue::String) << QVariant("0,1,2,3,4,5,6,7,8,99");
    QTest::newRow("help") << "help" << int(QJsonValue::Array) << QVariant();
}

void TestLocalService::loginReplyMembers()
{
    QFETCH(QString, member);
    QFETCH(int, type);
    QFETCH(QVariant, expected);

    const QJsonObject data = m_login.value("data").toObject();
    QVERIFY2(data.contains(member), qPrintable(member));
    QCOMPARE(int(data.value(member).type()), type);
    if (expected.isValid())
        QCOMPARE(data.value(member).toVariant(), expected);
}

// Each refused login still gets ret 200 from the transport, a numeric code other than 200, a
// Chinese message and no token.
void TestLocalService::loginRefused_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");

    QTest::newRow("wrong password") << Demo << "demo124";
    QTest::newRow("unknown user") << "nobody01" << DemoPassword;
    // A name spelled like one twin reaches that twin only, so the other twin's password fails.
    QTest::newRow("old twin's password for the other twin") << "twin01"
                                                            << "twinupper1";
    QTest::newRow("empty name") << "" << DemoPassword;
}

void TestLocalService::loginRefused()
{
    QFETCH(QString, user);
    QFETCH(QString, password);

    const QJsonObject reply = m_service.post(loginFields(user, password));
    QCOMPARE(reply.value("ret").toInt(), 200);
    const QJsonObject data = reply.value("data").toObject();
    QVERIFY(data.value("code").isDouble());
    QVERIFY(data.value("code").toInt() != 200);
    QVERIFY(hasChinese(data.value("msg").toString()));
    QVERIFY(!data.contains("token"));
}

// The typed name is matched without regard to case; when two stored names match, the exact
// spelling wins, else the older row, and suser gives the stored spelling.
void TestLocalService::loginNameIgnoresCase_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("suser");
    QTest::newRow("capitals of a name") << "DEMO01" << DemoPassword << Demo;
    QTest::newRow("one twin as spelled") << "Twin01"
                                         << "twinupper1"
                                         << "Twin01";
    QTest::newRow("the other twin as spelled") << "twin01"
                                               << "twinlower1"
                                               << "twin01";
    QTest::newRow("neither spelling: the older twin") << "TWIN01"
                                                      << "twinupper1"
                                                      << "Twin01";
}

void TestLocalService::loginNameIgnoresCase()
{
    QFETCH(QString, typed);
    QFETCH(QString, password);
    QFETCH(QString, suser);
    const QJsonObject data = m_service.post(loginFields(typed, password)).value("data").toObject();
    QCOMPARE(data.value("code").toInt(), 200);
    QCOMPARE(data.value("suser").toString(), suser);
}

// Notes are announced when given and the client's ver is below --update-version, or no version is
// set or sent; the file alone gives the download address. 16 against 17 is announced, 17 and 18
// are not.
void TestLocalService::updateAnnounced_data()
{
    QTest::addColumn<QStringList>("args"); // "FILE" stands for the update file
    QTest::addColumn<QString>("ver");
    QTest::addColumn<bool>("announced");
    QTest::addColumn<bool>("withUrl");
    const QStringList notes{"--update-notes", "修复了打印的问题", "--update-file", "FILE"};
    const QStringList version{"--update-version", "17"};
    QTest::newRow("no version given: every client") << notes << "17" << true << true;
    QTest::newRow("older client") << notes + version << "16" << true << true;
    QTest::newRow("the same build") << notes + version << "17" << false << true;
    QTest::newRow("newer client") << notes + version << "18" << false << true;
    QTest::newRow("no version sent") << notes + version << "" << true << true;
    QTest::newRow("a file and no notes") << QStringList{"--update-file", "FILE"} << "17" << false << true;
    QTest::newRow("notes and no file")
        << QStringList{"--update-notes", "修复了打印的问题"} << "17" << true << false;
}

void TestLocalService::updateAnnounced()
{
    QFETCH(QStringList, args);
    QFETCH(QString, ver);
    QFETCH(bool, announced);
    QFETCH(bool, withUrl);
    QTemporaryDir dir;
    const QString file = dir.filePath("notejet.exe");
    // Ten letters, three escapes and the literal's terminating NUL make 14 bytes; giving the
    // length keeps the bytes after the NUL, so the served file must come back byte for byte.
    const QByteArray content("new client\0\x01\xff", 14);
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(content);
    out.close();
    // Puts the real path in place of the placeholder FILE.
    args.replaceInStrings(QRegularExpression("^FILE$"), file);

    // A fresh service for each row, since these options are read at start.
    ServiceFixture service(args);
    QVERIFY2(service.start(), qPrintable(service.errorString()));
    QStringList fields = loginFields(Demo, DemoPassword);
    fields.replaceInStrings(QRegularExpression("^ver=17$"), "ver=" + ver);
    const QJsonObject data = service.post(fields).value("data").toObject();
    QCOMPARE(data.value("code").toInt(), 200);
    QCOMPARE(data.value("svermsg").toString(), announced ? QStringLiteral("修复了打印的问题") : "0");
    // The address is the service URL, then down/ and a fixed file name, not the name of the file
    // given.
    QCOMPARE(data.value("upurl").toString(), withUrl ? service.url() + "down/notejet.fmy" : QString());

    int status = 0;
    const QByteArray served = service.get("/down/notejet.fmy", &status);
    // Without a file the path is not served at all.
    QCOMPARE(status, withUrl ? 200 : 404);
    if (withUrl)
        QCOMPARE(served, content);
}

// The template owner exists in every database but signs in only with the password read from
// --owner-password-file at start.
void TestLocalService::templateOwnerSignsInWithItsPasswordFile()
{
    // Made by the service itself: without the file nobody signs in as it.
    QVERIFY(token("sysq5079", "owner-pass-1").isEmpty());

    QTemporaryDir dir;
    QFile secret(dir.filePath("owner.txt"));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    // The file ends with a newline, yet the login below without it succeeds, so the password is
    // taken without it.
    secret.write("owner-pass-1\n");
    secret.close();
    ServiceFixture service({"--owner-password-file", secret.fileName()});
    QVERIFY2(service.start(), qPrintable(service.errorString()));
    const QJsonObject data = service.post(loginFields("sysq5079", "owner-pass-1")).value("data").toObject();
    QCOMPARE(data.value("code").toInt(), 200);
    QCOMPARE(data.value("suser").toString(), QStringLiteral("sysq5079"));

    ServiceFixture unreadable({"--owner-password-file", dir.filePath("missing.txt")});
    // A password file that cannot be read stops the service from starting.
    QVERIFY(!unreadable.start());
}

// A ledger added after start gets the default tree: five sections in a fixed order, each with its
// members in order.
void TestLocalService::newLedgerGetsDefaultTree()
{
    QVERIFY(testaccounts::addLedger(m_service, QStringLiteral("新账套"), QStringLiteral("fresh01"),
                                    QStringLiteral("fresh123"), QStringLiteral("新账号")) > 0);
    const Json tree = Json::parse(storedTree("fresh01", "fresh123").toStdString());

    const std::vector<std::pair<std::string, std::vector<std::string>>> sections = {
        {"mainset", {"num_dj", "num_sl", "num_je", "sys_djformat", "sys_slformat"}},
        {"spbase", {"b_spother1", "b_spother2", "b_spother3", "b_spno"}},
        {"ruku", {"fother1", "fother2", "fother3"}},
        {"chuku", {"fother1", "fother2", "fother3"}},
        {"money", {"mother1", "mother2", "mother3", "mother4"}},
    };
    // Section and member iterators walk beside the expected lists, so both the count and the order
    // are checked.
    QCOMPARE(tree.size(), sections.size());
    auto section = tree.begin();
    for (const auto &[name, members] : sections) {
        QCOMPARE(section.key(), name);
        QCOMPARE(section->size(), members.size());
        auto member = section->begin();
        for (const std::string &expected : members) {
            QCOMPARE(member.key(), expected);
            // Every member outside mainset must be visible.
            if (name != "mainset")
                QCOMPARE(jsonText(member->at("visible")), QByteArray("true"));
            ++member;
        }
        ++section;
    }
    QCOMPARE(jsonText(tree["spbase"]["b_spno"]), QByteArray(R"({"title":"货号","visible":true})"));
    QCOMPARE(jsonText(tree["chuku"]["fother1"]), QByteArray(R"({"title":"自定义1","visible":true})"));
    QCOMPARE(
        jsonText(tree["mainset"]),
        QByteArray(R"({"num_dj":2,"num_sl":2,"num_je":2,"sys_djformat":"#0.00","sys_slformat":"#0.00"})"));
}

// Each row adds fields that test one point of the signing rule; signRule sends them before the
// login fields and then the whole list reversed.
void TestLocalService::signRule_data()
{
    QTest::addColumn<QStringList>("extra");

    // Keys that begin with another key, like perpage, page and p2 beside p, must sort as the
    // client sorts them.
    QTest::newRow("prefix keys") << QStringList{"perpage=20", "page=1", "p2=x"};
    QTest::newRow("prefix keys with _ and digits") << QStringList{"ver1=a", "ver_x=b", "u_1=c", "u1=d"};
    // Only the first = splits a key from its value, so "xkey2==" has the value "=".
    QTest::newRow("= in a value") << QStringList{"xkey1=fname=张三", "xkey2=="};
    QTest::newRow("empty values") << QStringList{"token=", "xlike="};
    QTest::newRow("reserved characters") << QStringList{"xlike=a+b&c=d%20 e"};
    QTest::newRow("upper-case key") << QStringList{"Qd=pc", "qe=1"};
    // Two values of one key are ordered without regard to case, so a comes before B.
    QTest::newRow("repeated key, values by case-blind order") << QStringList{"xlike=B", "xlike=a"};
    QTest::newRow("chinese and emoji") << QStringList{"fname=王小二😀"};
}

// Extra fields in any order are signed like the client signs them and accepted.
void TestLocalService::signRule()
{
    QFETCH(QStringList, extra);

    QStringList fields = loginFields(Demo, DemoPassword);
    fields = extra + fields;
    // Accepted in both orders, so the order the fields are sent in does not matter to the check.
    QCOMPARE(m_service.post(fields).value("ret").toInt(), 200);
    std::reverse(fields.begin(), fields.end());
    QCOMPARE(m_service.post(fields).value("ret").toInt(), 200);
}

// Every row is refused by the transport with ret 400, 401, 403 or 404 and a Chinese message, and
// demo's tree stays as it was.
void TestLocalService::refusalsChangeNothing_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("ret");

    const QString demoToken = token(Demo, DemoPassword);
    const QString tree = R"({"refused":true})";
    const QByteArray good = ServiceFixture::signedBody(jsonsetFields(demoToken, tree));
    QByteArray badSign = good;
    badSign.chop(1);
    // Replaces the last character of the signature: a '0' becomes '1' and anything else '0', so
    // the result always differs.
    badSign += good.endsWith('0') ? '1' : '0';
    // A signer that sorts "token" before "t" (the prefix rule broken).
    const QByteArray unsortedSign =
        good.left(good.indexOf("sign=")) +
        "sign=" + ServiceFixture::md5Hex(tree + "wkuser.jsonset" + demoToken + "1700000000").toLatin1();

    QTest::newRow("bad sign") << badSign << 403;
    QTest::newRow("prefix rule broken") << unsortedSign << 403;
    // Cuts the body from "&sign=" on, leaving the other fields.
    QTest::newRow("no sign") << good.left(good.indexOf("&sign=")) << 400;
    QTest::newRow("no t") << ServiceFixture::signedBody(
                                 {"s=wkuser.jsonset", "jsonstr=" + tree, "token=" + demoToken})
                          << 400;
    QTest::newRow("no s") << ServiceFixture::signedBody({"jsonstr=" + tree, "token=" + demoToken, "t=1"})
                          << 400;
    // %zz is no valid percent escape.
    QTest::newRow("malformed escape") << QByteArray("s=wkuser.jsonset&jsonstr=%zz&t=1&sign=0") << 400;
    QTest::newRow("unknown method") << ServiceFixture::signedBody({"s=wkuser.jsonsets", "jsonstr=" + tree,
                                                                   "token=" + demoToken, "t=1"})
                                    << 404;
    // Method names are matched with case, unlike login names.
    QTest::newRow("method in wrong case")
        << ServiceFixture::signedBody({"s=Wkuser.jsonset", "jsonstr=" + tree, "token=" + demoToken, "t=1"})
        << 404;
    QTest::newRow("no token") << ServiceFixture::signedBody({"s=wkuser.jsonset", "jsonstr=" + tree, "t=1"})
                              << 401;
    QTest::newRow("empty token") << ServiceFixture::signedBody(jsonsetFields("", tree)) << 401;
    // A well-formed token that no login gave.
    QTest::newRow("unknown token") << ServiceFixture::signedBody(jsonsetFields(QString(64, u'a'), tree))
                                   << 401;
}

void TestLocalService::refusalsChangeNothing()
{
    QFETCH(QByteArray, body);
    QFETCH(int, ret);

    // The tree is read before and after the request, so a refusal that stored anything would show.
    const QByteArray before = storedTree(Demo, DemoPassword);
    const QJsonObject reply = QJsonDocument::fromJson(m_service.postBody(body)).object();
    QCOMPARE(reply.value("ret").toInt(), ret);
    QVERIFY(hasChinese(reply.value("msg").toString()));
    QCOMPARE(storedTree(Demo, DemoPassword), before);
}

// A token writes only its own ledger: other's store changes other's tree and leaves demo's.
void TestLocalService::tokenReachesOnlyItsLedger()
{
    const QByteArray demoBefore = storedTree(Demo, DemoPassword);
    const QString tree = R"({"mainset":{"num_dj":3},"owner":"other"})";
    const QJsonObject reply = m_service.post(jsonsetFields(token(Other, OtherPassword), tree));
    QCOMPARE(reply.value("data").toObject().value("code").toInt(), 200);

    // Stored exactly as the text sent, unknown member "owner" included.
    QCOMPARE(storedTree(Other, OtherPassword), tree.toUtf8());
    QCOMPARE(storedTree(Demo, DemoPassword), demoBefore);
}

void TestLocalService::jsonsetStoredAsSent_data()
{
    QTest::addColumn<QString>("tree");

    QTest::newRow("members in their own order")
        << QStringLiteral(R"({"spbase":{"b_spno":{"title":"货号","visible":false},)"
                          R"("b_spother1":{"title":"","visible":true}},)"
                          R"("zeta":[1,2.5,"三"],"mainset":{"num_sl":0,"num_dj":4},"alpha":null})");
    // 9 characters of {"note":", then 64 KiB − 12 x's and the closing 2 make 64 KiB − 1 bytes.
    QTest::newRow("just under 64 KiB") << R"({"note":")" + QString(int(64 * 1024) - 12, u'x') + R"("})";
}

void TestLocalService::jsonsetStoredAsSent()
{
    QFETCH(QString, tree);

    const QJsonObject reply = m_service.post(jsonsetFields(token(Other, OtherPassword), tree));
    QCOMPARE(reply.value("ret").toInt(), 200);
    QCOMPARE(reply.value("data").toObject().value("msg").toString(), "设置成功");
    QCOMPARE(storedTree(Other, OtherPassword), tree.toUtf8());
}

void TestLocalService::jsonsetRefused_data()
{
    QTest::addColumn<QString>("tree");

    // The filler alone is 64 KiB, so the tree below is over the limit.
    const QString filler = QString(int(64 * 1024), u'x');
    QTest::newRow("array") << "[1,2]";
    QTest::newRow("string") << R"("mainset")";
    QTest::newRow("number") << "2";
    QTest::newRow("broken") << R"({"mainset":)";
    QTest::newRow("empty") << "";
    QTest::newRow("two objects") << "{}{}";
    QTest::newRow("over 64 KiB") << R"({"a":")" + filler + R"("})";
    // Forty arrays inside the object make 41 levels.
    QTest::newRow("nested too deep") << QString(40, u'[').prepend(R"({"a":)") + QString(40, u']') + "}";
    // The JSON text holds an escaped backslash followed by "user", so the stored value would have
    // a backslash followed by u.
    QTest::newRow("backslash u in a title") << R"({"spbase":{"b_spno":{"title":"C:\\user"}}})";
    QTest::newRow("backslash u once cleaned") << R"({"note":"C:\\\u0001user"})";
}

void TestLocalService::jsonsetRefused()
{
    QFETCH(QString, tree);

    const QByteArray before = storedTree(Demo, DemoPassword);
    const QByteArray body =
        m_service.postBody(ServiceFixture::signedBody(jsonsetFields(token(Demo, DemoPassword), tree)));
    QVERIFY2(!body.contains("\\u"), body.constData());
    const QJsonObject reply = QJsonDocument::fromJson(body).object();
    QCOMPARE(reply.value("ret").toInt(), 200);
    const QJsonObject data = reply.value("data").toObject();
    QVERIFY(data.value("code").toInt() != 200);
    QVERIFY(hasChinese(data.value("msg").toString()));
    QCOMPARE(storedTree(Demo, DemoPassword), before);
}

void TestLocalService::jsonsetStripsControlCharacters()
{
    // The title and key hold control characters that must be removed; tab, newline and carriage
    // return in "note" must stay.
    const QString tree =
        QStringLiteral(R"({"spbase":{"b_spother1":{"title":"颜\u0001色\u001f","visible":true}},)"
                       R"("note":"tab\tline\nend\r","k\u0007ey":"\u0000"})");
    QCOMPARE(m_service.post(jsonsetFields(token(Other, OtherPassword), tree)).value("ret").toInt(), 200);

    const QByteArray body = m_service.postBody(ServiceFixture::signedBody(loginFields(Other, OtherPassword)));
    QVERIFY2(!body.contains("\\u"), body.constData());
    // Every byte is 0x20 or above, so tab, newline and carriage return stay escaped as \t, \n and
    // \r.
    for (char c : body)
        QVERIFY2(static_cast<unsigned char>(c) >= 0x20, "raw control character in the body");
    QCOMPARE(jsonsetText(body), QByteArray(R"({"spbase":{"b_spother1":{"title":"颜色","visible":true}},)"
                                           R"("note":"tab\tline\nend\r","key":""})"));
}

// A sub-account may store the tree, but its change to the mainset decimals is dropped while its
// title change is kept.
void TestLocalService::jsonsetKeepsDecimalsOfSubAccount()
{
    const Json before = Json::parse(storedTree(Demo, DemoPassword).toStdString());
    Json tree = before;
    tree["mainset"]["num_dj"] = 4;
    tree["chuku"]["fother1"]["title"] = "车牌号";

    const QJsonObject reply =
        m_service.post(jsonsetFields(token(Clerk, ClerkPassword), QString::fromStdString(tree.dump())));
    QCOMPARE(reply.value("data").toObject().value("code").toInt(), 200);

    Json expected = before;
    expected["chuku"]["fother1"]["title"] = "车牌号";
    QCOMPARE(storedTree(Demo, DemoPassword), jsonText(expected));
}

void TestLocalService::replyBodyShape_data()
{
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("login") << ServiceFixture::signedBody(loginFields(Demo, DemoPassword));
    QTest::newRow("wrong password") << ServiceFixture::signedBody(loginFields(Demo, "wrong1"));
    QTest::newRow("unknown method") << ServiceFixture::signedBody({"s=wkuser.nothing", "t=1"});
    QTest::newRow("bad sign") << QByteArray("s=wkuser.login&t=1&sign=00");
    QTest::newRow("empty body") << QByteArray();
}

void TestLocalService::replyBodyShape()
{
    QFETCH(QByteArray, body);

    const QByteArray reply = m_service.postBody(body);
    QVERIFY2(reply.startsWith(R"({"ret":)"), reply.constData());
    QVERIFY(reply.endsWith('}'));
    QVERIFY(!reply.contains("\\u"));
    QVERIFY(!reply.contains('\n'));

    const Json parsed = Json::parse(reply.toStdString());
    QVERIFY(parsed["ret"].is_number_integer());
    QVERIFY(parsed["data"]["code"].is_number_integer());
    QVERIFY(parsed["msg"].is_string());
}

void TestLocalService::bodyLimits_data()
{
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("status"); // "" when the service may also just cut the connection

    const QByteArray login = ServiceFixture::signedBody(loginFields(Demo, DemoPassword));
    // One byte over 16 MiB.
    const QByteArray overLimit(16 * 1024 * 1024 + 1, 'x');
    QTest::newRow("chunked, under the limit")
        << QByteArray("Transfer-Encoding: chunked\r\n") << chunked(login) << QByteArray("200");
    QTest::newRow("chunked, over the limit")
        << QByteArray("Transfer-Encoding: chunked\r\n") << chunked(overLimit) << QByteArray();
    QTest::newRow("over the limit") << "Content-Length: " + QByteArray::number(overLimit.size()) + "\r\n"
                                    << overLimit << QByteArray("413");
    // Ten bytes of a gzip header; an encoded body is refused with 415 whether it is sent with a
    // length or in chunks.
    QTest::newRow("gzip") << QByteArray("Content-Encoding: gzip\r\nContent-Length: 10\r\n")
                          << QByteArray::fromHex("1f8b0800000000000003") << QByteArray("415");
    QTest::newRow("chunked gzip") << QByteArray("Content-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n")
                                  << chunked(QByteArray::fromHex("1f8b0800000000000003"))
                                  << QByteArray("415");
}

// The body limit holds however the body comes; an encoded body is never inflated.
void TestLocalService::bodyLimits()
{
    QFETCH(QByteArray, headers);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, status);

    // The head without its final blank line, which rawExchange adds.
    const QByteArray head = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\n" +
                            headers;
    const QByteArray reply = rawExchange(m_service, head, body);
    if (status.isEmpty()) {
        QVERIFY2(reply.isEmpty() || reply.startsWith("HTTP/1.1 413"), reply.left(200).constData());
    } else {
        QVERIFY2(reply.startsWith("HTTP/1.1 " + status), reply.left(200).constData());
    }
    if (status == "200")
        QVERIFY2(reply.contains(R"({"ret":200,)"), reply.constData());
    // A refusal that the client shows: it says what to do.
    if (status == "413" || reply.startsWith("HTTP/1.1 413")) {
        // The body starts after the first blank line of the reply.
        const QByteArray body = reply.mid(reply.indexOf("\r\n\r\n") + 4);
        QVERIFY2(body.startsWith(R"({"ret":413,)"), body.constData());
        QVERIFY2(QString::fromUtf8(body).contains(QStringLiteral("请分批导入")), body.constData());
    }
    // The service still answers.
    QCOMPARE(m_service.post(loginFields(Demo, DemoPassword)).value("ret").toInt(), 200);
}

// An empty msg means the request must be taken; otherwise that message must come back.
void TestLocalService::oversizedInputRefused_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("msg"); // empty: the request is taken

    const QString demo = token(Demo, DemoPassword);
    // Message for a field over the limit of characters: 1000 for ordinary fields, 256 KiB for the
    // settings tree.
    const auto tooLongFor = [](int limit) {
        return QStringLiteral("填写的内容太长，请删减后再试：每一项最多%1个字").arg(limit);
    };
    const QString tooLong = tooLongFor(1000);
    const auto withToken = [&demo](QStringList fields) {
        return fields << "token=" + demo << "t=1700000000";
    };
    const QString line =
        R"({"d_spno":"100001","d_spname":"矿泉水","d_spnum":"1","d_spprice":"2","d_spmoney":"2"})";
    // A stock document with one maker name and its lines, sent with demo's token.
    const auto document = [&](const QString &sinfo, const QString &maker) {
        return withToken({"s=Wfstock.kucuninsert", "ftype=ck", "fdate=2024-03-05", "fmoney=2", "flirun=1",
                          "fname=" + maker, "sinfo=" + sinfo});
    };
    // Joins count copies of a row and ends with tail; rows("{}", 2, ",@") gives "[{},{},@".
    const auto rows = [](const QString &row, int count, const QString &tail = "]") {
        QStringList all;
        all.fill(row, count);
        return "[" + all.join(',') + tail;
    };

    // A field of exactly 1000 characters is taken, one of 1001 is refused.
    QTest::newRow("a field at the limit")
        << QStringList(loginFields(Demo, DemoPassword) << "x=" + QString(1000, 'x')) << QString();
    QTest::newRow("a field over the limit")
        << QStringList(loginFields(Demo, DemoPassword) << "x=" + QString(1001, 'x')) << tooLong;
    // 10 << 20 makes 10485760 characters in the maker's name.
    QTest::newRow("10 MB maker name") << document("[" + line + "]", QString(10 << 20, 'x')) << tooLong;
    QTest::newRow("sign-up channel") << QStringList{"s=wkuser.xreg",
                                                    "u=channel01",
                                                    "p=" + ServiceFixture::md5Hex("channel01"),
                                                    "e=channel@example.com",
                                                    "qd=" + QString(1001, 'q'),
                                                    "t=1700000000"}
                                     << tooLong;
    QTest::newRow("receipt maker") << withToken(
                                          {"s=wmoney.subinsert", "mmoney=1", "fname=" + QString(1001, 'm')})
                                   << tooLong;
    // 256 KiB + 1 blanks before {}, one character over the tree's limit.
    QTest::newRow("settings tree") << jsonsetFields(demo, QString(256 * 1024 + 1, ' ') + "{}")
                                   << tooLongFor(256 * 1024);
    // Counted as they are read: the parse ends at the first row too many, before the broken end.
    QTest::newRow("document lines") << document(rows(line, 2001, ",@"), QStringLiteral("演示账号"))
                                    << QStringLiteral("一张单据最多只能有2000条商品明细");
    // Empty rows count too: 2001 of them is one over the limit of 2000.
    QTest::newRow("empty document lines") << document(rows("{}", 2001), QStringLiteral("演示账号"))
                                          << QStringLiteral("一张单据最多只能有2000条商品明细");
    const QString tooManyRows = QStringLiteral("导入的数据太多，请分批导入，每次最多50000行");
    // 50001 rows, one over the limit of 50000.
    QTest::newRow("imported products")
        << withToken({"s=Wspbase.impexcel", "binfo=" + rows("{}", 50001)}) << tooManyRows;
    QTest::newRow("imported parties")
        << withToken({"s=Wpeople.impexcel", "ptype=ck", "pinfo=" + rows("{}", 50001)}) << tooManyRows;
    // A row whose member holds an object is malformed.
    QTest::newRow("nested row") << document(R"([{"d_spname":{"a":1}}])", QStringLiteral("演示账号"))
                                << QStringLiteral("商品明细格式不正确");
}

// Whatever a client sends, no request stores more than the boxes hold nor builds more
// than the method can take; each is refused with a message the client shows.
void TestLocalService::oversizedInputRefused()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, msg);

    const QJsonObject reply = m_service.post(fields);
    QVERIFY2(!reply.isEmpty(), "no JSON reply");
    const QJsonObject data = reply.value("data").toObject();
    if (msg.isEmpty()) {
        QCOMPARE(reply.value("ret").toInt(), 200);
        QCOMPARE(data.value("code").toInt(), 200);
        return;
    }
    // Some refusals come from the transport, with ret other than 200 and the message in msg;
    // others come from the method, with ret 200, the message in data and a code other than 200.
    const bool accepted = reply.value("ret").toInt() == 200;
    QCOMPARE(accepted ? data.value("msg").toString() : reply.value("msg").toString(), msg);
    if (accepted)
        QVERIFY(data.value("code").toInt() != 200);
}

void TestLocalService::slowConnectionsDoNotHoldLogins_data()
{
    QTest::addColumn<int>("idleCount");
    QTest::addColumn<int>("slowCount");
    // Eight idle plain connections with eight slow TLS ones, or a hundred idle ones.
    QTest::newRow("idle and slow") << 8 << 8;
    QTest::newRow("many idle") << 100 << 0;
}

// Idle connections and ones that send a header line now and then neither make a login
// wait nor keep their worker: an idle one is cut soon after it was accepted, a slow one
// at the deadline on reading a request.
void TestLocalService::slowConnectionsDoNotHoldLogins()
{
    QFETCH(int, idleCount);
    QFETCH(int, slowCount);
    const QUrl url(m_service.url());
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    std::vector<std::unique_ptr<QSslSocket>> slow;
    for (int i = 0; i < idleCount; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        // Idle sockets connect in plain TCP and never start TLS.
        idle.back()->connectToHost(url.host(), quint16(url.port()));
        QVERIFY(idle.back()->waitForConnected(5000));
    }
    for (int i = 0; i < slowCount; ++i) {
        slow.push_back(connectTls(m_service));
        QVERIFY(slow.back());
        // A request head without its blank line, so the request never completes.
        slow.back()->write("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    }
    QTimer drip;
    int line = 0;
    // Every 300 ms each slow connection still open gets one more header line, busy yet never
    // finished.
    QObject::connect(&drip, &QTimer::timeout, [&] {
        ++line;
        for (const std::unique_ptr<QSslSocket> &socket : slow) {
            if (socket->state() == QAbstractSocket::ConnectedState)
                socket->write("X-Line-" + QByteArray::number(line) + ": 1\r\n");
        }
    });
    drip.start(300);
    QElapsedTimer timer;
    timer.start();

    QCOMPARE(m_service.post(loginFields(Demo, DemoPassword)).value("ret").toInt(), 200);
    // The login must be answered within 2 s while all those connections are open.
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed()) + " ms"));

    const auto allCut = [&] {
        for (const std::unique_ptr<QSslSocket> &socket : slow)
            if (socket->state() != QAbstractSocket::UnconnectedState)
                return false;
        for (const std::unique_ptr<QTcpSocket> &socket : idle)
            if (socket->state() != QAbstractSocket::UnconnectedState)
                return false;
        return true;
    };
    // All must be cut within 10 s; the QTRY macro keeps the event loop running, so the drip timer
    // still fires meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(allCut(), 10000);
}

// A second service on the address one holds ends at once and says why.
void TestLocalService::takenAddressRefused()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The second service uses the first one's certificates and a database of its own, so only the
    // address is shared.
    const QString certs = QFileInfo(m_service.caFile()).path();
    const QUrl url(m_service.url());
    QProcess second;
    second.start(QStringLiteral(ZEPO_BIN_DIR "/localservice"),
                 {"--listen", QStringLiteral("127.0.0.1:%1").arg(url.port()), "--cert", certs + "/server.pem",
                  "--key", certs + "/server.key", "--db", dir.filePath("second.db")});
    // Waits up to 20 s; a second service still running then is killed and the test fails.
    const bool ended = second.waitForFinished(20000);
    if (!ended)
        second.kill();
    QVERIFY2(ended, "a second service listens on a taken address");
    QVERIFY(second.exitCode() != 0);
    // The reason must be written to standard error.
    QVERIFY2(second.readAllStandardError().contains("address is in use"), "no reason given");
    // The first service still answers.
    QCOMPARE(m_service.post(loginFields(Demo, DemoPassword)).value("ret").toInt(), 200);
}

QTEST_GUILESS_MAIN(TestLocalService)
#include "tst_localservice.moc"
