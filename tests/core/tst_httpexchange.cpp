// The HTTP exchange's response reader against replies that are not HTTP as it must be
// read: each ends the post with a TransportError of its own, never a crash, an endless
// wait or a read past what arrived (the suite runs under AddressSanitizer).

#include "platform/net/httpexchange.h"
#include "xhttp_testserver.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>

using httpexchange::TransportError;

// Each case runs one post through postTo against a local HTTPS server; Qt Test runs initTestCase
// before the other slots, so the certificates exist by then.
class TestHttpExchange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wellFormedReplyIsRead();
    void malformedReplyFails_data();
    void malformedReplyFails();

private:
    // What one post ended with: response is set when post returns and error when it throws
    // TransportError, so a failing case checks that the first is empty and the second is not.
    struct Outcome
    {
        std::optional<httpexchange::Response> response;
        QString error;
        bool cancelled = false; // the reader was still waiting when the test gave up
        qsizetype requests = 0; // as the server received them
    };

    // Posts once to a server that answers with `raw`, on a worker as the client does.
    Outcome postTo(const QByteArray &raw, bool keepOpen);

    QTemporaryDir m_certs;
    QByteArray m_caPem;
};

void TestHttpExchange::initTestCase()
{
    QVERIFY(m_certs.isValid());
    QProcess certs;
    certs.start(QStringLiteral("bash"),
                {QStringLiteral(ZEPO_SOURCE_DIR "/scripts/make-certs.sh"), m_certs.path()});
    QVERIFY(certs.waitForFinished(60000));
    QCOMPARE(certs.exitCode(), 0);
    QFile ca(m_certs.filePath(QStringLiteral("ca.pem")));
    QVERIFY(ca.open(QIODevice::ReadOnly));
    m_caPem = ca.readAll();
}

// A fresh server per call, so the request count belongs to this post alone; qFatal ends the whole
// run when it cannot listen.
TestHttpExchange::Outcome TestHttpExchange::postTo(const QByteArray &raw, bool keepOpen)
{
    CannedHttpsServer server(m_certs.filePath(QStringLiteral("server.pem")),
                             m_certs.filePath(QStringLiteral("server.key")));
    if (!server.start())
        qFatal("test server does not listen");
    // Queued before the worker starts, so the reply is in place when the request arrives; keepOpen
    // decides whether the connection closes after it.
    server.addRawResponse(raw, keepOpen);

    // Atomic because the worker reads it through options.cancelled while this thread may set it.
    std::atomic<bool> giveUp = false;
    httpexchange::Options options;
    options.extraCaCertificates = m_caPem;
    options.connectTimeout = 20000;
    options.cancelled = [&giveUp] { return giveUp.load(); };
    Outcome outcome;
    const QUrl url(server.url());
    // The lambda holds references to outcome, options and url; they stay valid because postTo does
    // not return until the worker has finished.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        httpexchange::Client client(options);
        try {
            outcome.response = client.post({url, {}, "s=wkuser.login"});
        } catch (const TransportError &e) {
            outcome.error = QString::fromStdString(e.what());
        }
    }));
    worker->start();
    // The server answers on this thread's event loop.
    QDeadlineTimer patience(15000);
    // qWait spins this thread's event loop in 10 ms steps; a blocking worker->wait() would keep
    // the server from answering, so the post could never end.
    while (!worker->isFinished() && !patience.hasExpired())
        QTest::qWait(10);
    // After 15 seconds the case is marked as having waited too long and options.cancelled turns
    // true; the loop goes on until the worker is done, since it still writes into outcome.
    if (!worker->isFinished()) {
        outcome.cancelled = true;
        giveUp = true;
        while (!worker->isFinished())
            QTest::qWait(10);
    }
    // Read only after the worker has finished, so every request the server got during the post is
    // counted.
    outcome.requests = server.requests().size();
    return outcome;
}

// The server and the worker as the cases use them, with a reply that is fine.
void TestHttpExchange::wellFormedReplyIsRead()
{
    // Two chunks, the second with the extension ;x=1, then a last chunk with a trailer: 5 bytes
    // {"ret and 6 bytes ":200} must join into the 11-byte body.
    const Outcome outcome = postTo("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                   "5\r\n{\"ret\r\n6;x=1\r\n\":200}\r\n0\r\nX-Trailer: 1\r\n\r\n",
                                   true);
    QVERIFY2(outcome.response, qPrintable(outcome.error));
    QCOMPARE(outcome.response->status, 200);
    QCOMPARE(outcome.response->body, QByteArray(R"({"ret":200})"));
}

void TestHttpExchange::malformedReplyFails_data()
{
    QTest::addColumn<QByteArray>("raw");
    // The connection stays open after the reply: the reader must give up by itself.
    QTest::addColumn<bool>("keepOpen");
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    const QByteArray chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
    // Each line is 9 + 60 + 2 = 71 bytes, so 2000 of them make 142000 bytes of headers with no
    // end.
    const QByteArray flood = QByteArray("X-Flood: ").append(60, 'x').append("\r\n").repeated(2000);

    // Status lines.
    QTest::newRow("status line only, closed") << QByteArray("HTTP/1.1 200 OK\r\n") << false;
    QTest::newRow("version alone") << QByteArray("HTTP/1.1\r\n\r\n") << false;
    QTest::newRow("status of two digits") << QByteArray("HTTP/1.1 20 OK\r\n\r\n") << true;
    QTest::newRow("status of four digits") << QByteArray("HTTP/1.1 2000 OK\r\n\r\n") << true;
    QTest::newRow("status below 100") << QByteArray("HTTP/1.1 099 Low\r\n\r\n") << true;
    QTest::newRow("negative status") << QByteArray("HTTP/1.1 -20 OK\r\n\r\n") << true;
    QTest::newRow("status run into its text") << QByteArray("HTTP/1.1 200OK\r\n\r\n") << true;
    QTest::newRow("HTTP/2 status line") << QByteArray("HTTP/2 200\r\n\r\n") << true;
    QTest::newRow("other protocol") << QByteArray("HTTX/1.1 200 OK\r\n\r\n") << true;
    QTest::newRow("blank line first") << QByteArray("\r\nHTTP/1.1 200 OK\r\n\r\n") << true;
    // The size is given because the text holds NUL bytes, where the plain const char * constructor
    // would stop; 9 + 3 + 3 + 2 + 2 = 19.
    QTest::newRow("NUL bytes in the status") << QByteArray("HTTP/1.1 \0\0\0 OK\r\n\r\n", 19) << true;
    QTest::newRow("binary noise") << QByteArray("\x16\x03\x01\x02\x00\x01\x00\xff\xfe", 9) << true;
    QTest::newRow("prefix then closed") << QByteArray("HTTP/") << false;
    QTest::newRow("over-long status line") << "HTTP/1.1 200 " + QByteArray(70 * 1024, 'A') << true;

    // Headers.
    QTest::newRow("header without a colon") << ok + "Content-Length 2\r\n\r\n{}" << true;
    QTest::newRow("header of a colon first") << ok + ": 2\r\n\r\n{}" << true;
    QTest::newRow("header flood") << ok + flood << true;
    // The first 40000 bytes of the flood, cut inside a line, then the connection closes.
    QTest::newRow("header flood, closed") << ok + flood.left(40000) << false;
    QTest::newRow("carriage returns only") << QByteArray("HTTP/1.1 200 OK\rContent-Length: 2\r\r{}") << false;
    // Five hundred 100 Continue replies and never a final one before the close.
    QTest::newRow("interim replies, then closed")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(500) << false;

    // Content-Length.
    QTest::newRow("negative length") << ok + "Content-Length: -1\r\n\r\n{}" << true;
    QTest::newRow("length with letters") << ok + "Content-Length: 2x\r\n\r\n{}" << true;
    QTest::newRow("empty length") << ok + "Content-Length: \r\n\r\n{}" << true;
    QTest::newRow("length past 64 bits") << ok + "Content-Length: 99999999999999999999999\r\n\r\n{}" << true;
    QTest::newRow("two lengths that differ")
        << ok + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}" << true;
    QTest::newRow("body cut short") << ok + "Content-Length: 100\r\n\r\n{\"ret\":200}" << false;
    // The largest signed 64-bit value: the number fits, but only 2 bytes follow before the close.
    QTest::newRow("largest length, cut short")
        << ok + "Content-Length: 9223372036854775807\r\n\r\n{}" << false;

    // Chunks.
    QTest::newRow("chunk size not hexadecimal") << chunked + "zz\r\n" << true;
    QTest::newRow("negative chunk size") << chunked + "-1\r\n" << true;
    QTest::newRow("chunk size with 0x") << chunked + "0x10\r\n" << true;
    QTest::newRow("empty chunk size") << chunked + "\r\n" << true;
    // Sixteen F digits make 2^64 - 1, past the largest signed 64-bit value; the next row's fifteen
    // make 2^60 - 1, which fits, so that row fails only on the cut-short data.
    QTest::newRow("chunk size of 16 digits") << chunked + "FFFFFFFFFFFFFFFF\r\n" << true;
    QTest::newRow("chunk size of 15 digits, cut short") << chunked + "FFFFFFFFFFFFFFF\r\nabc" << false;
    QTest::newRow("chunk longer than its size") << chunked + "5\r\nhelloXX\r\n0\r\n\r\n" << true;
    QTest::newRow("chunk cut short") << chunked + "10\r\nabc" << false;
    QTest::newRow("no last chunk") << chunked + "3\r\nabc\r\n" << false;
    QTest::newRow("trailers without their end") << chunked + "0\r\nX-Trailer: 1\r\n" << false;
    QTest::newRow("over-long chunk size line") << chunked + "1;" + QByteArray(2000, 'e') << true;
    // Unlike the row above, the 2002-byte line ends and a valid last chunk follows, so only the
    // line's length may make it fail.
    QTest::newRow("over-long chunk extension line")
        << chunked + "1;" + QByteArray(2000, 'e') + "\r\nx\r\n0\r\n\r\n"
        << true;
    QTest::newRow("over-long trailer line") << chunked + "0\r\nX-T: " + QByteArray(70 * 1024, 't') << true;
}

// Each row must fail while reading: one request sent, no wait past 15 seconds, no response, and a
// TransportError with a message.
void TestHttpExchange::malformedReplyFails()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, keepOpen);
    const Outcome outcome = postTo(raw, keepOpen);
    // The request went out: what failed is the reading of the reply.
    QCOMPARE(outcome.requests, qsizetype(1));
    QVERIFY2(!outcome.cancelled, "the reader still waited for more");
    QVERIFY2(!outcome.response,
             qPrintable(QStringLiteral("taken as a reply of status %1").arg(outcome.response->status)));
    QVERIFY(!outcome.error.isEmpty());
}

QTEST_GUILESS_MAIN(TestHttpExchange)
#include "tst_httpexchange.moc"
