#include "platform/core/json.h"
#include "platform/core/usermessage.h"
#include "servicefixture.h"
#include "signingorder.h"
#include "xhttp.h"
#include "xhttp_testserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

// Parameters that post() sends in every request test. The value with a space and Chinese text
// makes the form encoding matter, and requestOnTheWire compares the recorded body with
// formBody(signedCopy(kParams)).
const QStringList kParams = {QStringLiteral("s=Wspbase.getlist"), QStringLiteral("xlike=螺丝 M8"),
                             QStringLiteral("t=1700000000"), QStringLiteral("token=tk")};

// Text at the start of every network failure message; expected events match it with a trailing "*"
// because the detail after it varies.
const QString kNetworkPrefix = QStringLiteral("网络可能开小差了，请检查一下网络1009");

// Certificates beside the ones scripts/make-certs.sh makes: a server certificate from a
// CA nobody trusts, and one from the trusted CA for another host name.
const char kExtraCerts[] = R"(set -e
bash "$1/scripts/make-certs.sh" "$2"
cd "$2"
ec="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256"
openssl req -x509 $ec -days 30 -subj "/CN=Other CA" -keyout other-ca.key -out other-ca.pem \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
sign() { # name CN SAN CA
  openssl req $ec -subj "/CN=$2" -keyout "$1.key" -out "$1.csr" 2>/dev/null
  printf 'basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=%s\n' "$3" > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA "$4.pem" -CAkey "$4.key" -CAcreateserial -days 30 -sha256 \
    -extfile "$1.ext" -out "$1.pem" 2>/dev/null
}
sign untrusted 127.0.0.1 "IP:127.0.0.1,DNS:localhost" other-ca
sign wronghost wrong.example "DNS:wrong.example" ca
)";

// Concatenates the PEM text of each certificate in list order, giving an empty array for an empty
// list; used both to install CA bytes directly and inside the lazy readers given to
// setExtraCaCertificates.
QByteArray pem(const QList<QSslCertificate> &certificates)
{
    QByteArray text;
    for (const QSslCertificate &certificate : certificates)
        text += certificate.toPem();
    return text;
}

// A form whose replies must stop once it is deleted.
class FormStub : public QObject
{
public:
    // Static, so it counts replies across every FormStub and survives between tests;
    // lateReplyForClosedFormIsDropped resets it to zero before posting.
    static inline int replies = 0;
    void onReply(const QString &) { ++replies; }
};

// Expected events ending in "*" match any event that begins with the rest.
QStringList matchedAgainst(QStringList actual, const QStringList &expected)
{
    // Only positions present in both lists are examined, so an extra or missing event is left in
    // place and the caller's QCOMPARE still fails. A matching entry is overwritten with the
    // pattern itself: actual "msg:X\rdetail" against expected "msg:X\r*" becomes "msg:X\r*", so
    // comparing the result with the expected list succeeds exactly.
    for (qsizetype i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        const QString &want = expected.at(i);
        if (want.endsWith(QLatin1Char('*')) && actual.at(i).startsWith(want.chopped(1)))
            actual[i] = want;
    }
    // actual was taken by value, so the caller's event list is never changed.
    return actual;
}

// Splits each line at its first '=', so "xkey1=d_spname=螺丝" gives the key "xkey1" and the value
// "d_spname=螺丝"; the result is compared with what Python decodes, in the same order.
QList<QPair<QString, QString>> nameValuePairs(const QStringList &lines)
{
    QList<QPair<QString, QString>> pairs;
    for (const QString &line : lines) {
        const qsizetype at = line.indexOf(QLatin1Char('='));
        pairs.append({line.left(at), line.mid(at + 1)});
    }
    return pairs;
}

// Decodes a form body with Python's standard decoder.
QList<QPair<QString, QString>> decodedByPython(const QByteArray &body)
{
    // Runs python3 with strict parsing and strict errors, so a malformed escape or non-ASCII body
    // makes the script fail, write nothing, and leave the returned list empty, which then fails
    // the comparison.
    QProcess python;
    python.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"), QStringLiteral("import sys, json, urllib.parse\n"
                                              "body = sys.stdin.buffer.read().decode('ascii')\n"
                                              "pairs = urllib.parse.parse_qsl(body, keep_blank_values=True, "
                                              "strict_parsing=True, errors='strict')\n"
                                              "sys.stdout.write(json.dumps(pairs))\n")});
    // The whole body goes to standard input; closing the write channel next gives Python's read()
    // its end of input, without which the script would wait forever.
    python.write(body);
    python.closeWriteChannel();
    // The result of the wait is not checked: if Python has not finished after 20 s the output read
    // below is empty or partial and the comparison fails.
    python.waitForFinished(20000);
    QList<QPair<QString, QString>> pairs;
    // The script prints a JSON array of [name, value] pairs, with '+' read as a space and percent
    // escapes read as UTF-8, as parse_qsl does.
    const QJsonArray decoded = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    for (const QJsonValue &pair : decoded)
        pairs.append({pair[0].toString(), pair[1].toString()});
    return pairs;
}

} // namespace

// QtTest runs the private slots in declaration order, each test function once per row of its _data
// function, with initTestCase before all of them, cleanupTestCase after all of them and cleanup
// after each test function.
class TestXhttp : public QObject
{
    Q_OBJECT

private slots:
    // Generates certificates, installs the test CA and routes shown messages into m_events; every
    // request test depends on it having run.
    void initTestCase();
    void cleanupTestCase();
    // Runs after every test function, including one that failed part way, so pending requests
    // cannot leak events into the next test.
    void cleanup();

    void md5Vectors_data();
    void md5Vectors();
    void sortOrder_data();
    void sortOrder();
    void sharedSortTable_data();
    void sharedSortTable();
    void signedCopy_data();
    void signedCopy();
    void bodyDecodesAsStandardForm();
    void unescapeUnicode_data();
    void unescapeUnicode();
    void replyExcerpt_data();
    void replyExcerpt();
    void replyTextFromBytes_data();
    void replyTextFromBytes();

    void replyEnds_data();
    void replyEnds();
    void replyFraming_data();
    void replyFraming();
    void transportFailures_data();
    void transportFailures();
    void requestOnTheWire();
    void redirectIsFollowed();
    void redirectEnds_data();
    void redirectEnds();
    void slowReplyOutlastsConnectTimeout();
    void slowReaderOutlastsConnectTimeout();
    void callbackExceptionIsDropped();
    void lateReplyForClosedFormIsDropped();
    void networkErrorForClosedFormShowsNothing();
    void exitCancelsRunningRequests();
    void exitCancelsHandshake();
    void caCertificatesReadOnFirstRequest();
    void tlsPreparedOnAWorker();
    void loginRoundTrip();

private:
    // Path of a file in the temporary certificate directory, such as "ca.pem" or "untrusted.key".
    QString cert(const QString &name) const { return m_certs.filePath(name); }
    // Starts a server with the certificate pair named name.pem and name.key; "untrusted" and
    // "wronghost" select the extra certificates from kExtraCerts.
    std::unique_ptr<CannedHttpsServer> startServer(const QString &name = QStringLiteral("server"));
    // Posts kParams with the test's two callbacks; headers are name=value lines.
    void post(const QString &url, QObject *form, const QStringList &headers = {});
    // Runs one request to completion and returns its parsed reply, or null Json when anything
    // other than a plain delivery happened.
    Json postToService(const QString &url, const QStringList &params);
    // Blocks in the event loop until xhttp reports no running request.
    void waitForRequests();

    // Removed with the test object; holds ca.pem, other-ca.pem and the server, untrusted and
    // wronghost pairs.
    QTemporaryDir m_certs;
    // Context object for the state callback; it lives for the whole run so "state:" events always
    // arrive.
    QObject m_dataModule;
    // Default form context for the reply callback; tests that need a form that disappears create
    // their own.
    QObject m_form;
    // Every callback and message in arrival order; the order itself is part of what the tests
    // check.
    QStringList m_events;
    // Sink that was installed before initTestCase, put back by cleanupTestCase.
    usermessage::Sink m_previousSink;
};

void TestXhttp::initTestCase()
{
    QVERIFY(m_certs.isValid());
    // bash -c takes the script, then "certs" as $0, the source directory as $1 and the temporary
    // directory as $2, which the script uses to run make-certs.sh and to place the extra files.
    QProcess shell;
    shell.start(QStringLiteral("bash"),
                {QStringLiteral("-c"), QString::fromLatin1(kExtraCerts), QStringLiteral("certs"),
                 QStringLiteral(ZEPO_SOURCE_DIR), m_certs.path()});
    // Allows a minute for key generation; a time-out fails the whole test case here.
    QVERIFY(shell.waitForFinished(60000));
    // Standard error is the failure text, so an openssl or script error is shown in the log.
    QVERIFY2(shell.exitCode() == 0, shell.readAllStandardError().constData());
    // Exactly one certificate must be in ca.pem; it is the CA that signs the server and wronghost
    // certificates.
    const QList<QSslCertificate> ca = QSslCertificate::fromPath(cert(QStringLiteral("ca.pem")));
    QCOMPARE(ca.size(), 1);
    // Installs the CA as bytes; caCertificatesReadOnFirstRequest and tlsPreparedOnAWorker later
    // swap in readers and put this byte form back when they finish.
    xhttp::setExtraCaCertificates(pem(ca));
    // Every shown message becomes a "msg:" event, so message order is checked together with
    // callback order.
    m_previousSink = usermessage::setSink([this](const QString &text) { m_events << "msg:" + text; });
}

void TestXhttp::cleanupTestCase()
{
    // Hands the saved sink back, leaving m_previousSink moved from.
    usermessage::setSink(std::move(m_previousSink));
}

void TestXhttp::cleanup()
{
    // Waiting must come before clearing: a request still running from a failed test would
    // otherwise add events after the clear.
    waitForRequests();
    m_events.clear();
    // Transport tests shorten the connect time-out to 300; this puts back 23000 for the tests
    // after them.
    xhttp::setConnectTimeout(23000);
}

std::unique_ptr<CannedHttpsServer> TestXhttp::startServer(const QString &name)
{
    // The server must outlive the request; tests keep the returned pointer until after
    // waitForRequests.
    auto server = std::make_unique<CannedHttpsServer>(cert(name + ".pem"), cert(name + ".key"));
    // qFatal stops the whole run rather than one test, since no request test can work without a
    // listening server.
    if (!server->start())
        qFatal("test server does not listen");
    return server;
}

void TestXhttp::post(const QString &url, QObject *form, const QStringList &headers)
{
    // The reply callback is tied to form and the state callback to m_dataModule, so destroying
    // form drops only "done:" events, as lateReplyForClosedFormIsDropped shows.
    HttpPost(url, headers, kParams,
             HttpCallback(form, [this](const QString &text) { m_events << "done:" + text; }),
             HttpCallback(&m_dataModule, [this](const QString &text) { m_events << "state:" + text; }));
}

// Posts through HttpPost, waits, and gives the delivered reply (null when none came).
Json TestXhttp::postToService(const QString &url, const QStringList &params)
{
    // Cleared first so the check below sees only this request's state events.
    m_events.clear();
    QString delivered;
    // delivered is captured by reference; the local stays alive for every call because
    // waitForRequests below returns only after the request has ended.
    HttpPost(url, {}, params, HttpCallback(&m_form, [&delivered](const QString &text) { delivered = text; }),
             HttpCallback(&m_dataModule, [this](const QString &text) { m_events << "state:" + text; }));
    waitForRequests();
    // A shown message, a network error or a missing reply all change m_events or leave delivered
    // empty, and each gives null Json; loginRoundTrip puts the events in its failure text.
    if (m_events != QStringList{"state:star", "state:end"} || delivered.isEmpty())
        return Json();
    return json::parse(delivered);
}

void TestXhttp::waitForRequests()
{
    // Polls with the event loop running, so replies and callbacks are delivered while it waits;
    // after 30 s the test fails.
    QTRY_COMPARE_WITH_TIMEOUT(xhttp::runningRequests(), 0, 30000);
}

// ---------------------------------------------------------------- signing and body

void TestXhttp::md5Vectors_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("digest");
    // Digests of fixed inputs with known MD5 values; the empty row checks that nothing hashed
    // still gives the 32-digit digest.
    QTest::newRow("empty") << QByteArray("") << "d41d8cd98f00b204e9800998ecf8427e";
    QTest::newRow("a") << QByteArray("a") << "0cc175b9c0f1b6a831c399e269772661";
    QTest::newRow("abc") << QByteArray("abc") << "900150983cd24fb0d6963f7d28e17f72";
    QTest::newRow("message digest") << QByteArray("message digest") << "f96b697d7cb7938d525a2f31aaf161d0";
    QTest::newRow("alphabet") << QByteArray("abcdefghijklmnopqrstuvwxyz")
                              << "c3fcd3d76192e4007dfb496cca67e13b";
    QTest::newRow("alphanumeric") << QByteArray(
                                         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
                                  << "d174ab98d277d9f5a5611c2c9f419d9f";
    // "1234567890" eight times is 80 bytes, more than one 64-byte MD5 block, so the multi-block
    // path is covered.
    QTest::newRow("digits") << QByteArray("1234567890").repeated(8) << "57edf4a22be3c955ac49da2e2107b67a";
}

void TestXhttp::md5Vectors()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, digest);
    // The expected digests are lower-case hex, so md5Hex must give lower-case letters.
    QCOMPARE(xhttp::md5Hex(input), digest);
}

void TestXhttp::sortOrder_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("sorted");
    // Keys that begin other keys sort first: "p" before "page" before "perpage".
    QTest::newRow("a key that begins another comes first")
        << QStringList{"perpage=20", "page=1", "p=x"} << QStringList{"p=x", "page=1", "perpage=20"};
    QTest::newRow("case ignored") << QStringList{"Zeta=1", "alpha=2", "Beta=3"}
                                  << QStringList{"alpha=2", "Beta=3", "Zeta=1"};
    // Digits come before letters, so "fother1" precedes "fothera".
    QTest::newRow("digits before letters")
        << QStringList{"fothera=1", "fother1=2"} << QStringList{"fother1=2", "fothera=1"};
    // An underscore comes before digits, so "b_spno" precedes "b1".
    QTest::newRow("underscore before digits")
        << QStringList{"b1=1", "b_spno=2"} << QStringList{"b_spno=2", "b1=1"};
    // Any character outside ASCII letters, digits and underscore sorts after letters, so Chinese
    // keys come last.
    QTest::newRow("other characters after letters")
        << QStringList{"名称=a", "zz=b"} << QStringList{"zz=b", "名称=a"};
    // With equal keys the values decide: "xkey1=a" before "xkey1=b".
    QTest::newRow("values order equal keys")
        << QStringList{"xkey1=b", "xkey1=a"} << QStringList{"xkey1=a", "xkey1=b"};
}

void TestXhttp::sortOrder()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, sorted);
    // signedCopy returns the sorted lines with a sign line appended; removing that last line
    // leaves only the order to compare.
    QStringList copy = xhttp::signedCopy(lines);
    copy.removeLast();
    QCOMPARE(copy, sorted);
}

// The table the stand-in's tests read too: both sides must sign in one order.
void TestXhttp::sharedSortTable_data()
{
    // Each case's lines are already in signing order, and the same table drives the service's own
    // tests, so both sides sign identically.
    QTest::addColumn<QStringList>("sorted");
    const QList<signingorder::Case> cases = signingorder::cases();
    // An empty table would give no rows, and the test would pass without checking anything.
    QVERIFY(!cases.isEmpty());
    for (const signingorder::Case &c : cases)
        QTest::newRow(qPrintable(c.name)) << c.lines;
}

void TestXhttp::sharedSortTable()
{
    QFETCH(QStringList, sorted);
    // Each shuffled order of a case must sort back to the case's order, so the sort cannot depend
    // on its input order.
    for (const QStringList &order : signingorder::shuffledOrders(sorted)) {
        QStringList copy = xhttp::signedCopy(order);
        copy.removeLast();
        QCOMPARE(copy, sorted);
    }
}

void TestXhttp::signedCopy_data()
{
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("sign");
    // Digests of the values in key order, made with md5sum.
    QTest::newRow("paged list") << QStringList{"t=1700000000", "s=Wspbase.getlist", "token=abc",
                                               "page=1",       "perpage=20",        "p=x"}
                                << "d5ad640be219946a853e8c35f7cd3ec8";
    // The key ends at the first '=', so the rest of the value, including its '=', belongs to the
    // value.
    QTest::newRow("= inside a value")
        << QStringList{"s=Wstock.getListson", "xkey1=d_spname=螺丝", "t=1", "token=tk"}
        << "6933db259e8cad2d7e55e58d5fff094f";
    // An empty value still takes part in the sign.
    QTest::newRow("empty value") << QStringList{"s=Wkuser.lost", "token=", "t=5", "email=a@b.c"}
                                 << "4eac8a3c1ac5ee13c3c2e88026e35354";
}

void TestXhttp::signedCopy()
{
    QFETCH(QStringList, params);
    QFETCH(QString, sign);
    const QStringList copy = xhttp::signedCopy(params);
    // Exactly one line is added: the sign.
    QCOMPARE(copy.size(), params.size() + 1);
    QCOMPARE(copy.last(), "sign=" + sign);
    // In the form body the sign is the last field.
    QVERIFY(xhttp::formBody(copy).endsWith("&sign=" + sign.toLatin1()));

    QStringList reversed = params;
    std::reverse(reversed.begin(), reversed.end());
    // Reversed input gives the same signed copy, lines and sign alike.
    QCOMPARE(xhttp::signedCopy(reversed), copy);
}

void TestXhttp::bodyDecodesAsStandardForm()
{
    // Each line carries something that needs escaping in a form body: '+', a space, '&' and '=',
    // '%', Chinese and an emoji, marks, CR LF, and an empty value.
    const QStringList lines = {"s=Wspbase.insert", "plus=1+1",      "blank=a b",      "amp=x&y=z",
                               "percent=100%",     "text=螺丝钉 😀", "marks=~-._*'()", "lines=one\r\ntwo",
                               "empty=",           "t=1700000000",  "token=tk"};
    const QStringList copy = xhttp::signedCopy(lines);
    const QByteArray body = xhttp::formBody(copy);
    // The body may hold only unreserved ASCII, upper-case %XX escapes and the '=' and '&'
    // separators, so '+', spaces and raw bytes above 127 must all be escaped; a failure prints the
    // body.
    QVERIFY2(QRegularExpression(QStringLiteral("^([A-Za-z0-9._~-]|%[0-9A-F]{2}|[=&])*$"))
                 .match(QString::fromLatin1(body))
                 .hasMatch(),
             body.constData());
    // Python's standard decoder must recover every name and value, sign included, in signed order.
    QCOMPARE(decodedByPython(body), nameValuePairs(copy));
}

void TestXhttp::unescapeUnicode_data()
{
    // Rows give the input text, the expected UTF-8 result read back as text, and whether
    // EscapeError is expected instead.
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("fails");
    QTest::newRow("Chinese character") << R"({"msg":"\u4e2d\u6587"})"
                                       << R"({"msg":"中文"})" << false;
    QTest::newRow("upper-case digits") << R"("\u4E2D")"
                                       << R"("中")" << false;
    QTest::newRow("surrogate pair") << R"("\ud83d\ude00!")" << QStringLiteral("\"😀!\"") << false;
    QTest::newRow("ASCII letter") << R"("a\u0041b")"
                                  << R"("aAb")" << false;
    QTest::newRow("other escapes stay") << R"("\"\/\n\t")"
                                        << R"("\"\/\n\t")" << false;
    QTest::newRow("escaped backslash before u") << R"("C:\\users\\u4e2d")"
                                                << R"("C:\\users\\u4e2d")" << false;
    // Escapes for a quote, a backslash and a line feed stay escaped, since decoding them would
    // change the JSON text.
    QTest::newRow("escaped quote stays") << R"("\u0022\u005c\u000a")"
                                         << R"("\u0022\u005c\u000a")" << false;
    QTest::newRow("no escape") << "plain 文字"
                               << "plain 文字" << false;
    QTest::newRow("escape after other text") << R"(["中文\u6587", "\\", "\u6587!"])"
                                             << R"(["中文文", "\\", "文!"])" << false;
    // UTF-8 has no form for half a pair: "?" as the UTF-16 text's conversion writes it.
    QTest::newRow("high surrogate alone") << R"("\ud83d!")"
                                          << R"("?!")" << false;
    QTest::newRow("low surrogate alone") << R"("\ude00")"
                                         << R"("?")" << false;
    QTest::newRow("high surrogate before a kept escape") << R"("\ud83d\u0022")"
                                                         << R"("?\u0022")" << false;
    // The first high surrogate has no low one after it and becomes "?", the second pairs with the
    // low surrogate into the emoji.
    QTest::newRow("high surrogates twice") << R"("\ud83d\ud83d\ude00")" << QStringLiteral("\"?😀\"") << false;
    QTest::newRow("non-hex digits") << R"("\uzzzz")" << QString() << true;
    QTest::newRow("short escape at end") << R"("\u4e")" << QString() << true;
    // A valid high surrogate does not rescue the bad escape after it: the whole call still throws.
    QTest::newRow("high surrogate before a bad escape") << R"("\ud83d\uzz")" << QString() << true;
}

void TestXhttp::unescapeUnicode()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(bool, fails);
    if (fails) {
        // For failing rows only the exception type is checked.
        QVERIFY_THROWS_EXCEPTION(xhttp::EscapeError, UnescapeUnicode(input.toUtf8()));
    } else {
        // The raw pointer is taken before the array is moved in, so it can be compared with the
        // result's data afterwards.
        QByteArray utf8 = input.toUtf8();
        const char *bytes = utf8.constData();
        const QByteArray result = UnescapeUnicode(std::move(utf8));
        QCOMPARE(QString::fromUtf8(result), output);
        QCOMPARE(result.constData(), bytes); // handed on, or unescaped in place, never copied
    }
}

void TestXhttp::replyExcerpt_data()
{
    // Rows give the body bytes and the text that must be shown: at most 30 lines and 3072 bytes,
    // with "…" added when anything was cut.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("shown");
    QTest::newRow("short text whole") << QByteArray("<html>Bad Gateway</html>") << "<html>Bad Gateway</html>";
    // 30 lines with 29 line feeds between them fit exactly and are shown whole, without "…".
    QTest::newRow("30 lines whole") << QByteArray("x\n").repeated(29) + "x"
                                    << QString("x\n").repeated(29) + "x";
    // 100 lines cut to the first 30, the 30th without its line feed, followed by "…".
    QTest::newRow("more lines cut") << QByteArray("x\n").repeated(100) << QString("x\n").repeated(29) + "x…";
    QTest::newRow("long line cut at 3 KB") << QByteArray(100000, 'a') << QString(3072, 'a') + "…";
    // 1,024 three-byte characters fill 3 KB exactly; one more is cut off whole.
    QTest::newRow("character not cut in two")
        << QByteArray("错").repeated(1025) + "!" << QString("错").repeated(1024) + "…";
    // "a" plus 1023 three-byte characters is 1 + 3069 = 3070 bytes; the next character would reach
    // 3073, past 3072, so the cut falls before it and no partial character is shown.
    QTest::newRow("cut inside a character")
        << "a" + QByteArray("错").repeated(1100) << "a" + QString("错").repeated(1023) + "…";
}

void TestXhttp::replyExcerpt()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, shown);
    QCOMPARE(xhttp::replyExcerpt(body), shown);
}

void TestXhttp::replyTextFromBytes_data()
{
    QTest::addColumn<QByteArray>("body");
    // Each row is 40 bytes, so 150000 rows give about 6 MB; every row also holds an escaped quote
    // that must stay escaped.
    const QByteArray rows = QByteArray(R"({"b_spname":"可口可乐","x":"a\"b"},)").repeated(150000);
    QTest::newRow("small") << QByteArray(R"({"ret":200,"msg":"\u4e2d文"})");
    QTest::newRow("large") << QByteArray(R"({"ret":200,"items":[)") + rows + "{}]}";
    QTest::newRow("large with escapes, a mark and bad bytes")
        << QByteArray("\xEF\xBB\xBF{\"ret\":200,\"m\":\"\\u4e2d\xFF\xC3\",\"items\":[") + rows + "{}]}";
}

// The text handed to the reply callback: the bytes with the escape undone, read as text.
void TestXhttp::replyTextFromBytes()
{
    QFETCH(QByteArray, body);
    const QString expected = QString::fromUtf8(QByteArray(body).replace("\\u4e2d", "中"));
    QByteArray consumed = body;
    // detach gives consumed its own buffer, so moving it into replyText cannot affect body.
    consumed.detach();
    QCOMPARE(QString::fromUtf8(xhttp::replyText(std::move(consumed))), expected);
    // The moved-from array must be left empty.
    QVERIFY(consumed.isEmpty());
}

// ---------------------------------------------------------------- requests

void TestXhttp::replyEnds_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("events");

    // A reply that is delivered unchanged.
    const QByteArray ok = R"({"ret":200,"data":{"code":200,"msg":""},"msg":""})";
    // A delivered reply appears between the two state events.
    const auto delivered = [](const QString &text) {
        return QStringList{"state:star", "done:" + text, "state:end"};
    };
    // A reply that is not delivered is shown as a message instead, between the two state events,
    // and the form callback never runs.
    const auto shown = [](const QByteArray &raw) {
        return QStringList{"state:star", "msg:" + QString::fromUtf8(raw), "state:end"};
    };
    // A network failure ends the state events first, then delivers a ret 404 reply to the form and
    // shows a message; both carry a variable detail matched by "*".
    const QStringList networkError = {"state:star", "state:end",
                                      R"(done:{"ret":404,"data":{},"msg":")" + kNetworkPrefix + "*",
                                      "msg:" + kNetworkPrefix + "\r*"};

    QTest::newRow("reply delivered") << 200 << ok << delivered(QString::fromUtf8(ok));
    QTest::newRow("RET in capitals") << 200 << QByteArray(R"({"RET":200})") << delivered(R"({"RET":200})");
    // The HTTP status is not examined: a 500 with a JSON body is delivered.
    QTest::newRow("status not examined")
        << 500 << QByteArray(R"({"ret":500})") << delivered(R"({"ret":500})");
    QTest::newRow("escaped Chinese") << 200 << QByteArray(R"({"ret":200,"msg":"\u4e2d"})")
                                     << delivered(R"({"ret":200,"msg":"中"})");
    // Each repetition is 13 bytes, so the body is about 260 KB and spans many TLS records that
    // must be joined before delivery.
    const QByteArray large = R"({"ret":200,"items":")" + QByteArray("螺丝钉 M8;").repeated(20000) + R"("})";
    QTest::newRow("many TLS records") << 200 << large << delivered(QString::fromUtf8(large));
    // A leading blank, a byte-order mark or a trailing line feed each make the reply shown as a
    // message instead of delivered.
    QTest::newRow("leading blank") << 200 << " " + ok << shown(" " + ok);
    QTest::newRow("byte-order mark") << 200 << "\xEF\xBB\xBF" + ok << shown("\xEF\xBB\xBF" + ok);
    QTest::newRow("trailing newline") << 200 << ok + "\n" << shown(ok + "\n");
    QTest::newRow("HTML error page") << 502 << QByteArray("<html><body>Bad Gateway</body></html>")
                                     << shown("<html><body>Bad Gateway</body></html>");
    // Nothing to show: the box says what came instead of standing empty.
    const auto told = [](const QString &text) {
        return QStringList{"state:star", "msg:" + text, "state:end"};
    };
    // An empty or blank body shows a message naming the status, and 413 gets its own text.
    QTest::newRow("empty body") << 200 << QByteArray() << told("服务器没有返回内容，请稍后再试（HTTP 200）");
    QTest::newRow("blank body") << 502 << QByteArray("\r\n")
                                << told("服务器没有返回内容，请稍后再试（HTTP 502）");
    QTest::newRow("empty body of a refusal as too large")
        << 413 << QByteArray() << told("提交的数据太多，服务器没有接收，请分批提交（HTTP 413）");
    const QByteArray page =
        "<html><body>" + QByteArray("<p>服务器错误</p>\n").repeated(50000) + "</body></html>";
    // A large page is shown only as its excerpt, computed the same way as in replyExcerpt.
    QTest::newRow("large HTML page shown as its beginning")
        << 502 << page << QStringList{"state:star", "msg:" + xhttp::replyExcerpt(page), "state:end"};
    // A bad escape in a reply is reported as a network failure, not shown as text.
    QTest::newRow("non-hex escape") << 200 << QByteArray(R"({"ret":200,"msg":"\uzzzz"})") << networkError;
}

void TestXhttp::replyEnds()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, events);
    const auto server = startServer();
    server->addResponse(status, body);
    post(server->url(), &m_form);
    waitForRequests();
    // Patterns are applied first, so only exact event lists or allowed "*" tails pass.
    QCOMPARE(matchedAgainst(m_events, events), events);
}

void TestXhttp::replyFraming_data()
{
    QTest::addColumn<QByteArray>("raw");
    // Rows give the raw bytes the server writes, and either the delivered reply or the failure
    // text passed to networkErrorReply and networkErrorMessage.
    QTest::addColumn<QString>("reply");   // delivered text, or else
    QTest::addColumn<QString>("failure"); // the transport failure's text

    const QByteArray ok = R"({"ret":200})";
    // Builds one chunk of a chunked body: the size in hex, CR LF, the data, CR LF; 11 bytes give
    // "b\r\n...\r\n".
    const auto chunk = [](const QByteArray &data) {
        return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
    };
    // A list reply of many TLS records, one chunk per row.
    QByteArray list = R"({"ret":200,"items":[)";
    // The opening "{"ret":200,"items":[" is the first chunk, so the chunked body and list start
    // together.
    QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk(list);
    // Each row goes into list as plain text and into chunked as its own chunk, so decoding chunked
    // must give exactly list.
    for (int i = 0; i < 3000; ++i) {
        const QByteArray row = R"({"d_spname":"商品)" + QByteArray::number(i) + R"("},)";
        list += row;
        chunked += chunk(row);
    }
    list += "{}]}";
    // The closing text is the last data chunk, followed by the zero-size chunk that ends the body.
    chunked += chunk("{}]}") + "0\r\n\r\n";

    // Chunks of 7 and 4 bytes make "{"ret":200}"; the ";note=x" chunk extension and the trailer
    // after the last chunk must be skipped.
    QTest::newRow("chunked") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                           "7\r\n{\"ret\":\r\n4;note=x\r\n200}\r\n0\r\nX-Trailer: 1\r\n\r\n")
                             << QString::fromUtf8(ok) << QString();
    QTest::newRow("many chunks") << chunked << QString::fromUtf8(list) << QString();
    // With neither a length nor chunking, the body runs until the server closes the connection.
    QTest::newRow("until the close") << "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + ok
                                     << QString::fromUtf8(ok) << QString();
    // The 100 Continue reply is skipped and the real reply after it is read.
    QTest::newRow("after an interim reply")
        << "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n" + ok
        << QString::fromUtf8(ok) << QString();
    // Lines ended by a bare line feed and an HTTP/1.0 status line are still read.
    QTest::newRow("bare line feeds") << "HTTP/1.0 200 OK\nContent-Length: 11\n\n" + ok
                                     << QString::fromUtf8(ok) << QString();
    QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH_9.2\r\n") << QString()
                              << "The server's reply is not HTTP";
    QTest::newRow("garbled status line")
        << QByteArray("HTTP/1.1 OK\r\n\r\n") << QString() << "The server's reply is not HTTP";
    // Content-Length promises 100 bytes but only 11 arrive before the close.
    QTest::newRow("body cut short") << "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + ok << QString()
                                    << "The server closed the connection before the reply was complete";
    // Nothing is written before the connection closes.
    QTest::newRow("closed without a word")
        << QByteArray() << QString() << "The server closed the connection before the reply was complete";
    QTest::newRow("chunk size not hexadecimal")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n") << QString()
        << "The server's chunked reply is malformed";
}

void TestXhttp::replyFraming()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, reply);
    QFETCH(QString, failure);
    const auto server = startServer();
    server->addRawResponse(raw);
    post(server->url(), &m_form);
    waitForRequests();
    // An empty failure column means the reply must be delivered normally.
    if (failure.isEmpty()) {
        QCOMPARE(m_events, QStringList({"state:star", "done:" + reply, "state:end"}));
    } else {
        // Failures deliver networkErrorReply and show networkErrorMessage for the same text, after
        // the state events have ended.
        QCOMPARE(m_events,
                 QStringList({"state:star", "state:end", "done:" + xhttp::networkErrorReply(failure),
                              "msg:" + xhttp::networkErrorMessage(failure)}));
    }
}

void TestXhttp::transportFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("detail");
    // Rows give which failure to cause and a word the reported message must contain, ignoring
    // case.
    QTest::newRow("refused port") << "refused"
                                  << "refused";
    QTest::newRow("untrusted certificate") << "untrusted"
                                           << "issuer certificate";
    QTest::newRow("wrong host name") << "wronghost"
                                     << "host name did not match";
    QTest::newRow("no TLS answer") << "silent"
                                   << "timed out";
    QTest::newRow("plain http address") << "http"
                                        << "https";
    QTest::newRow("header with a line break") << "header"
                                              << "line break";
}

void TestXhttp::transportFailures()
{
    QFETCH(QString, kind);
    QFETCH(QString, detail);
    std::unique_ptr<CannedHttpsServer> server;
    QTcpServer silent;
    QString url;
    // Listening and then closing reserves a local port where nothing listens, so the connection is
    // refused.
    if (kind == "refused") {
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        url = QStringLiteral("https://127.0.0.1:%1/").arg(silent.serverPort());
        silent.close();
    } else if (kind == "silent") {
        // Accepts the connection and never answers the TLS hello.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        url = QStringLiteral("https://127.0.0.1:%1/").arg(silent.serverPort());
        // Shortened so the unanswered handshake reaches its time-out quickly; cleanup restores the
        // default.
        xhttp::setConnectTimeout(300);
    } else {
        // "untrusted" and "wronghost" start the server with the certificate of that name; "http"
        // and "header" use the normal server, since their failure happens before TLS.
        server = startServer(kind == "http" || kind == "header" ? QStringLiteral("server") : kind);
        server->addResponse(200, R"({"ret":200})");
        url = server->url();
        // Only the scheme changes, so the request is refused for not being https.
        if (kind == "http")
            url.replace("https:", "http:");
    }

    // A header value holding CR LF must be refused rather than sent as an extra header line.
    post(url, &m_form, kind == "header" ? QStringList{"X-Note=a\r\nX-Injected: 1"} : QStringList());
    waitForRequests();
    const QStringList expected = {"state:star", "state:end", "done:*", "msg:" + kNetworkPrefix + "\r*"};
    QCOMPARE(matchedAgainst(m_events, expected), expected);

    // mid(5) removes "done:" to leave the delivered JSON.
    const Json reply = json::parse(m_events.at(2).mid(5));
    // The serialised reply must begin with ret 404 and an empty data object, with msg as the next
    // key.
    QCOMPARE(QString::fromStdString(reply.dump()).left(22), R"({"ret":404,"data":{},")");
    const QString msg = json::text(reply, "msg");
    QVERIFY2(msg.startsWith(kNetworkPrefix) && msg.contains(detail, Qt::CaseInsensitive), qPrintable(msg));
    // The shown message must be built by networkErrorMessage from the text after the prefix.
    QCOMPARE(m_events.at(3), "msg:" + xhttp::networkErrorMessage(msg.mid(kNetworkPrefix.size())));
    // Each failure happens before any request reaches the server.
    if (server)
        QVERIFY(server->requests().isEmpty());
}

void TestXhttp::requestOnTheWire()
{
    const auto server = startServer();
    server->addResponse(200, R"({"ret":200})");
    // The address uses the host name localhost, and an extra header is given as "X-Extra=yes".
    post(server->url(QStringLiteral("localhost")), &m_form, {QStringLiteral("X-Extra=yes")});
    // HttpPost must return before any callback runs, so nothing is logged yet.
    QVERIFY2(m_events.isEmpty(), "HttpPost must return before the request starts");
    waitForRequests();
    QCOMPARE(m_events, QStringList({"state:star", R"(done:{"ret":200})", "state:end"}));

    QCOMPARE(server->requests().size(), 1);
    const RecordedRequest request(server->requests().first());
    QCOMPARE(request.requestLine, QByteArray("POST / HTTP/1.1"));
    // The body on the wire is exactly the form body of the signed kParams.
    QCOMPARE(request.body, xhttp::formBody(xhttp::signedCopy(kParams)));
    // Header lines that must appear byte for byte and in this order; the extra header arrives as
    // "X-Extra:yes".
    const QList<QByteArray> expected = {"content-type:application/x-www-form-urlencoded",
                                        "Connection: keep-alive",
                                        "User-Agent: winapi",
                                        "Accept: application/json,",
                                        "AcceptCharSet:UTF-8",
                                        "Accept-Language: zh-cn,zh;q=0.5",
                                        "X-Extra:yes"};
    QList<QByteArray> seen;
    // Only the expected lines are collected, in the order sent, so seen equals expected only if
    // each appears once and in order.
    for (const QByteArray &line : request.headerLines) {
        if (expected.contains(line))
            seen.append(line);
        // Any Content-Type or Connection line must be one of the expected spellings, so a second
        // header of either kind fails.
        if (line.toLower().startsWith("content-type:") || line.toLower().startsWith("connection:"))
            QVERIFY2(expected.contains(line), line.constData());
    }
    QCOMPARE(seen, expected);
}

void TestXhttp::redirectIsFollowed()
{
    const auto server = startServer();
    // A 307 pointing at the same server's "next" path; the 200 queued after it answers the
    // followed request.
    server->addResponse(307, {}, "Location: " + server->url().toLatin1() + "next\r\n");
    server->addResponse(200, R"({"ret":200,"at":"next"})");
    post(server->url(), &m_form);
    waitForRequests();
    QCOMPARE(m_events, QStringList({"state:star", R"(done:{"ret":200,"at":"next"})", "state:end"}));
    QCOMPARE(server->requests().size(), 2);
    const RecordedRequest second(server->requests().at(1));
    // A 307 keeps the method and the body.
    QCOMPARE(second.requestLine, QByteArray("POST /next HTTP/1.1"));
    QCOMPARE(second.body, RecordedRequest(server->requests().at(0)).body);
}

void TestXhttp::redirectEnds_data()
{
    QTest::addColumn<int>("status");
    // "%1" is replaced with the server's base address, which ends in "/".
    QTest::addColumn<QString>("location");        // "%1" stands for the server's address
    QTest::addColumn<QByteArray>("followedWith"); // the second request line, or empty
    QTest::addColumn<QString>("failure");
    // A 303 is followed with GET to the new address.
    QTest::newRow("303 fetches the new address")
        << 303 << "%1next" << QByteArray("GET /next HTTP/1.1") << QString();
    // A relative Location is resolved against the first address and keeps its query.
    QTest::newRow("relative address")
        << 308 << "next?x=1" << QByteArray("POST /next?x=1 HTTP/1.1") << QString();
    // A redirect from https to http is not followed.
    QTest::newRow("no way down to http") << 307 << "%1" << QByteArray() << "Insecure redirect";
    // The Location names the first address again, so every followed request is redirected once
    // more.
    QTest::newRow("endless redirects") << 307 << "%1" << QByteArray() << "Too many redirects";
}

void TestXhttp::redirectEnds()
{
    QFETCH(int, status);
    QFETCH(QString, location);
    QFETCH(QByteArray, followedWith);
    QFETCH(QString, failure);
    const auto server = startServer();
    QString target = location.contains("%1") ? location.arg(server->url()) : location;
    // Only the insecure row rewrites the target to http.
    if (failure == "Insecure redirect")
        target.replace("https:", "http:");
    server->addResponse(status, {}, "Location: " + target.toLatin1() + "\r\n");
    // The 200 is queued only for rows where the redirect should be followed.
    if (!followedWith.isEmpty())
        server->addResponse(200, R"({"ret":200})");
    post(server->url(), &m_form);
    waitForRequests();

    if (failure.isEmpty()) {
        QCOMPARE(m_events, QStringList({"state:star", R"(done:{"ret":200})", "state:end"}));
        QCOMPARE(server->requests().size(), 2);
        const RecordedRequest second(server->requests().at(1));
        QCOMPARE(second.requestLine, followedWith);
        // A request turned into GET carries no body and no Content- headers.
        if (followedWith.startsWith("GET")) {
            QVERIFY(second.body.isEmpty());
            for (const QByteArray &line : second.headerLines)
                QVERIFY2(!line.toLower().startsWith("content-"), line.constData());
        }
    } else {
        QCOMPARE(m_events,
                 QStringList({"state:star", "state:end", "done:" + xhttp::networkErrorReply(failure),
                              "msg:" + xhttp::networkErrorMessage(failure)}));
        // The first post, then ten redirects followed, or none at all.
        QCOMPARE(server->requests().size(), failure == "Too many redirects" ? 11 : 1);
    }
}

void TestXhttp::slowReplyOutlastsConnectTimeout()
{
    const auto server = startServer();
    server->addResponse(200, R"({"ret":200})");
    // The server keeps its reply back until release, after the request has arrived.
    server->setHolding(true);
    xhttp::setConnectTimeout(300);
    post(server->url(), &m_form);
    // Waits for the request to reach the server, so the connection is already made.
    QTRY_COMPARE_WITH_TIMEOUT(server->requests().size(), 1, 20000);
    // Waits longer than the 300 time-out, so the reply arrives only after it; the time-out must
    // cover connecting only.
    QTest::qWait(800);
    server->release();
    waitForRequests();
    QCOMPARE(m_events, QStringList({"state:star", R"(done:{"ret":200})", "state:end"}));
}

void TestXhttp::slowReaderOutlastsConnectTimeout()
{
    // 2 MiB read at 800 KB/s: the send alone takes well over the connect time-out.
    const auto server = startServer();
    server->addResponse(200, R"({"ret":200})");
    // The server reads the request slowly, so sending it takes longer than the connect time-out.
    server->setReadPace(16 * 1024);
    xhttp::setConnectTimeout(300);
    HttpPost(server->url(), {},
             {QStringLiteral("s=Wtest.big"), QStringLiteral("x=") + QString(2 << 20, QLatin1Char('a'))},
             HttpCallback(&m_form, [this](const QString &text) { m_events << "done:" + text; }),
             HttpCallback(&m_dataModule, [this](const QString &text) { m_events << "state:" + text; }));
    waitForRequests();
    QCOMPARE(m_events, QStringList({"state:star", R"(done:{"ret":200})", "state:end"}));
}

void TestXhttp::callbackExceptionIsDropped()
{
    const auto server = startServer();
    server->addResponse(200, R"({"ret":200})");
    // Dropped, but with a trace.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("callback threw: member \"data\" missing"));
    HttpPost(server->url(), {}, kParams,
             HttpCallback(&m_form,
                          [](const QString &text) {
                              // The message is shown before the throw, so the events show that the
                              // callback ran.
                              usermessage::show(QStringLiteral("form saw it"));
                              // The reply has no "data" member, so this throws out of the
                              // callback.
                              json::member(json::parse(text), "data");
                          }),
             HttpCallback(&m_dataModule, [this](const QString &text) { m_events << "state:" + text; }));
    waitForRequests();
    // The thrown exception does not stop the request: the end state event still follows.
    QCOMPARE(m_events, QStringList({"state:star", "msg:form saw it", "state:end"}));
}

void TestXhttp::lateReplyForClosedFormIsDropped()
{
    const auto server = startServer();
    server->addResponse(200, R"({"ret":200})");
    server->setHolding(true);
    // A raw pointer so the form can be deleted while its request is still running.
    auto *form = new FormStub;
    FormStub::replies = 0;
    HttpPost(server->url(), {}, kParams, HttpCallback(form, &FormStub::onReply),
             HttpCallback(&m_dataModule, [this](const QString &text) { m_events << "state:" + text; }));
    QTRY_COMPARE_WITH_TIMEOUT(server->requests().size(), 1, 20000);
    // The form is gone before the held reply is released.
    delete form;
    server->release();
    waitForRequests();
    // The reply is dropped, while the state events, tied to m_dataModule, still arrive.
    QCOMPARE(FormStub::replies, 0);
    QCOMPARE(m_events, QStringList({"state:star", "state:end"}));
}

void TestXhttp::networkErrorForClosedFormShowsNothing()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString url = QStringLiteral("https://127.0.0.1:%1/").arg(closed.serverPort());
    // The port is closed before posting, so the connection is refused.
    closed.close();
    auto form = std::make_unique<QObject>();
    post(url, form.get());
    // The form is destroyed before the refusal can be reported.
    form.reset();
    waitForRequests();
    // Neither the failure reply nor its message appears once the form is gone.
    QCOMPARE(m_events, QStringList({"state:star", "state:end"}));
}

void TestXhttp::exitCancelsRunningRequests()
{
    const auto server = startServer();
    // No response is queued and the server holds, so the request stays running until cancelled.
    server->setHolding(true);
    post(server->url(), &m_form);
    QTRY_COMPARE_WITH_TIMEOUT(server->requests().size(), 1, 20000);
    // Cancels the running requests and waits up to 10000 for them to end.
    QVERIFY(xhttp::finishRunningRequests(10000));
    QCOMPARE(xhttp::runningRequests(), 0);
    // A cancelled request reports nothing more: no end state, no reply and no message.
    QCOMPARE(m_events, QStringList({"state:star"}));
}

void TestXhttp::exitCancelsHandshake()
{
    // Accepts the connection and never answers the TLS hello; the time-out is far away.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    post(QStringLiteral("https://127.0.0.1:%1/").arg(silent.serverPort()), &m_form);
    // Waits until the connection is pending, so the request is inside its TLS handshake.
    QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), 20000);
    // The default connect time-out restored by cleanup is 23000, longer than the 5000 allowed
    // here, so only cancelling can end the request in time.
    QVERIFY(xhttp::finishRunningRequests(5000));
    QCOMPARE(m_events, QStringList({"state:star"}));
}

void TestXhttp::caCertificatesReadOnFirstRequest()
{
    const QList<QSslCertificate> ca = QSslCertificate::fromPath(cert(QStringLiteral("ca.pem")));
    int reads = 0;
    // The reader form of setExtraCaCertificates: the function is kept and called later, not at
    // once.
    xhttp::setExtraCaCertificates([&reads, ca] {
        ++reads;
        return pem(ca);
    });
    // Installing a reader does not call it.
    QCOMPARE(reads, 0);
    const auto server = startServer();
    server->addResponse(200, R"({"ret":200})");
    for (int i = 0; i < 2; ++i) {
        post(server->url(), &m_form);
        waitForRequests();
    }
    // Two requests read the certificates only once; the first request triggers the read.
    QCOMPARE(reads, 1);
    QCOMPARE(m_events.count(R"(done:{"ret":200})"), 2);
    // Puts back the byte form so later tests do not call a reader that refers to this function's
    // locals.
    xhttp::setExtraCaCertificates(pem(ca));
}

void TestXhttp::tlsPreparedOnAWorker()
{
    const QList<QSslCertificate> ca = QSslCertificate::fromPath(cert(QStringLiteral("ca.pem")));
    // Atomics because the reader runs on another thread.
    std::atomic<int> reads{0};
    std::atomic<bool> onMainThread{false};
    QThread *main = QThread::currentThread();
    xhttp::setExtraCaCertificates([&, ca] {
        ++reads;
        onMainThread = QThread::currentThread() == main;
        return pem(ca);
    });
    // Starts TLS preparation, which calls the reader away from the main thread.
    xhttp::prepareTls();
    // Waits with the event loop running until the reader has been called once.
    QTRY_COMPARE(reads.load(), 1);
    QVERIFY(!onMainThread);
    // Waits for the global thread pool's tasks to end before the request is made.
    QThreadPool::globalInstance()->waitForDone();

    // The request finds everything ready and reads nothing again.
    const auto server = startServer();
    server->addResponse(200, R"({"ret":200})");
    post(server->url(), &m_form);
    waitForRequests();
    QCOMPARE(m_events, QStringList({"state:star", R"(done:{"ret":200})", "state:end"}));
    // The request uses what was prepared and does not call the reader again.
    QCOMPARE(reads.load(), 1);
    xhttp::setExtraCaCertificates(pem(ca));
}

void TestXhttp::loginRoundTrip()
{
    // Starts a local service that checks the sign and keeps user data between calls.
    ServiceFixture service;
    QVERIFY2(service.start(), qPrintable(service.errorString()));
    // Trusts both the test CA and the certificates of the service.
    xhttp::setExtraCaCertificates(pem(QSslCertificate::fromPath(cert(QStringLiteral("ca.pem")))) +
                                  service.caCertificates());
    // One timestamp in seconds, used by every call below.
    const QString t = QString::number(QDateTime::currentSecsSinceEpoch());
    // The password is sent as its MD5 hex digest.
    const QStringList login = {"s=wkuser.login", "ver=17", "u=demo01", "p=" + xhttp::md5Hex("demo123"),
                               "t=" + t};

    const Json first = postToService(service.url(), login);
    // A null reply prints the events joined by '|' to show what happened instead.
    QVERIFY2(!first.is_null(), qPrintable(m_events.join(QLatin1Char('|'))));
    QCOMPARE(json::text(first, "ret"), "200");
    const Json &data = json::object(first, "data");
    QCOMPARE(json::text(data, "code"), "200");
    QCOMPARE(json::text(data, "suser"), "demo01");
    // The token from the login authorises the jsonset call.
    const QString token = json::text(data, "token");
    QVERIFY(!token.isEmpty());

    // The stand-in decodes the body and checks the sign: a tree with reserved
    // characters and Chinese comes back unchanged in the next login.
    Json tree = json::object(data, "jsonset");
    // Reserved form characters and Chinese in a JSON string must survive encoding, signing and
    // decoding.
    tree["note"] = "1+1 = 2 & 100% 螺丝钉";
    const Json saved = postToService(
        service.url(), {"s=wkuser.jsonset", "jsonstr=" + json::dump(tree), "token=" + token, "t=" + t});
    QVERIFY(!saved.is_null());
    QCOMPARE(json::text(json::object(saved, "data"), "code"), "200");
    const Json again = postToService(service.url(), login);
    QVERIFY(!again.is_null());
    // Logging in again returns the saved tree unchanged.
    QCOMPARE(json::object(json::object(again, "data"), "jsonset"), tree);

    // Same login with a wrong password digest.
    const Json refused = postToService(
        service.url(), {"s=wkuser.login", "ver=17", "u=demo01", "p=" + xhttp::md5Hex("wrong"), "t=" + t});
    QVERIFY(!refused.is_null());
    // The refusal is delivered as a normal reply whose data code is not "200".
    QVERIFY(json::text(json::object(refused, "data"), "code") != "200");
}

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestXhttp)
#include "tst_xhttp.moc"
