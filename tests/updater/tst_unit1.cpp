/*
 * Drives the updater window Tf_update against LoopbackServer. Each case starts from init(): a
 * fresh folder with an executable client script and a product.ini that trusts the test key; a case
 * serves a canned response, clicks Button2 and waits for the single finished signal through
 * press(). Results are checked on disk (client bytes, 0755 mode, no leftover files), in the texts
 * MessageBox records in test mode, and on the progress bar and status bar. Other cases cover where
 * the address comes from, which key is trusted, size limits, the real program run as a process,
 * and the window's look and dragging.
 */
#include "loopbackserver.h"
#include "messagebox.h"
#include "testkeys.h"
#include "Unit1.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>
#include <sys/stat.h>

using Ending = LoopbackServer::Ending;

namespace {

// Replaced: the client file holds the new program and replacedMessages is shown; Refused: a body
// arrived but was rejected and refusedMessages is shown; Failed: the transfer itself failed and
// failedMessages is shown.
enum Outcome
{
    Replaced,
    Refused,
    Failed
};

// A shell script as the installed client, so its bytes and mode can be compared after a refused or
// failed update.
const QByteArray oldClient = "#!/bin/sh\necho 'the installed client'\n";
const QByteArray updatePath = "/down/notejet.fmy";

const QString downloading = QStringLiteral("正在下载升级文件...");
const QStringList replacedMessages{QStringLiteral("升级成功")};
const QStringList refusedMessages{QStringLiteral("网络开小差了，数据下载异常，请重新下载升级")};
const QStringList failedMessages{QStringLiteral("网络异常，请稍后再试"),
                                 QStringLiteral("网络连接错误，请稍后再试")};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

unsigned modeOf(const QString &path)
{
    struct stat info;
    // Keeps only the permission bits; 0 when stat fails, so a missing file never matches 0755.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

QByteArray bodyOf(const QByteArray &response)
{
    return response.mid(response.indexOf("\r\n\r\n") + 4);
}

// A response that ends when the connection closes, with no length given ahead.
QByteArray unsizedResponse(const QByteArray &body)
{
    // Without Content-Length only the closing connection marks the end, so a cut transfer cannot
    // be told from a whole one by its length.
    return "HTTP/1.1 200 Canned\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n" +
           body;
}

QByteArray productIni(const SigningKey &key)
{
    // The test key's public key in base64, as updatekey under [product].
    return "[product]\nupdatekey=" + key.publicKey().toBase64() + "\n";
}

// After a transfer that did not end, the bar is empty again and no longer busy.
void expectProgressReset(const Tf_update &form)
{
    const auto *progress = form.findChild<QProgressBar *>("ProgressBar1");
    QCOMPARE(progress->value(), 0);
    QCOMPARE(progress->minimum(), 0);
    // A maximum above 0 means the bar is not in Qt's busy mode, where minimum and maximum are both
    // 0.
    QVERIFY(progress->maximum() > 0);
    QCOMPARE(form.findChild<QStatusBar *>("StatusBar1")->currentMessage(), QString());
}

} // namespace

class TestUnit1 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void download_data();
    void download();
    void replacementFailureKeepsTheOldClient();
    void unwritableDownloadFailsTheDownload();
    void closingDuringTheDownloadKeepsTheOldClient();
    void downloadIsWrittenAsItArrives();
    void tooLargeIsStopped_data();
    void tooLargeIsStopped();
    void trustedKey_data();
    void trustedKey();

    void addressFromArguments_data();
    void addressFromArguments();
    void addressChoice_data();
    void addressChoice();
    void durlIsReadAtEachPress();
    void replacesTheClientInItsOwnFolder();

    void window();
    void windowAfterAFailedDownload();
    void titleDragsTheWindow();

private:
    // Presses the download button and waits for the end of the road: whether the client was replaced.
    std::optional<bool> press(Tf_update &form);
    QString appFile(const QString &name) const { return m_app->filePath(name); }
    void expectOldClient(const QString &folder);
    // Nothing of the download is left beside the client.
    void expectNoDownload();

    SigningKey m_key;
    SigningKey m_otherKey;
    QByteArray m_update;
    QTemporaryDir m_files;
    LoopbackServer m_server;
    std::unique_ptr<QTemporaryDir> m_app;
};

void TestUnit1::initTestCase()
{
    // Test mode lets the texts of shown message boxes be read back with shownTexts() and cleared
    // with clearShown().
    MessageBox::setTestMode(true);
    m_key = testkeys::newKey();
    m_otherKey = testkeys::newKey();
    QVERIFY(m_key.isValid() && m_otherKey.isValid());
    // One 60000-byte update signed with m_key, reused by most cases.
    m_update = testkeys::signedFile(m_key, 60000);
    QVERIFY(m_files.isValid());
    // The server is started once for the whole run; init() only clears its routes and recorded
    // paths.
    QVERIFY(m_server.start());
}

// Each case starts with an installed client in a folder of its own that trusts the test key.
void TestUnit1::init()
{
    MessageBox::clearShown();
    m_server.reset();
    m_app = std::make_unique<QTemporaryDir>();
    QVERIFY(m_app->isValid());
    writeFile(appFile("product.ini"), productIni(m_key));
    writeFile(appFile("zeponotejet"), oldClient);
    // The mode is set explicitly so expectOldClient can check it survives a refused or failed
    // update.
    QVERIFY(::chmod(QFile::encodeName(appFile("zeponotejet")).constData(), 0755) == 0);
}

std::optional<bool> TestUnit1::press(Tf_update &form)
{
    // The spy exists before the click, so a finished signal emitted inside click() is caught; only
    // when none came yet does it wait, up to 15 s.
    QSignalSpy ended(&form, &Tf_update::finished);
    form.findChild<QPushButton *>("Button2")->click();
    if (ended.isEmpty() && !ended.wait(15000))
        return std::nullopt;
    // A second finished signal counts as a failure, like none at all; both give nullopt.
    if (ended.size() != 1)
        return std::nullopt;
    // The signal's first argument: whether the client was replaced.
    return ended.first().first().toBool();
}

void TestUnit1::expectOldClient(const QString &folder)
{
    const QString client = QDir(folder).filePath("zeponotejet");
    QCOMPARE(readFile(client), oldClient);
    QCOMPARE(modeOf(client), 0755u);
}

void TestUnit1::expectNoDownload()
{
    // Hidden and system files are listed too, so a dotted temporary file left by the download also
    // fails the comparison.
    QCOMPARE(QDir(m_app->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             (QStringList{"product.ini", "zeponotejet"}));
}

void TestUnit1::download_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<int>("ending");
    QTest::addColumn<int>("sent");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("outcome");

    // A 200 response with Content-Length around the body.
    const auto ok = [](const QByteArray &body) { return LoopbackServer::response(200, body); };
    const int close = int(Ending::Close);
    QByteArray tampered = testkeys::signedFile(m_key, 70000);
    // One bit of byte 1000 flipped after signing, inside the program part, so only the signature
    // check can catch it.
    tampered[1000] = char(tampered[1000] ^ 0x01);
    const QString onDisk = m_files.filePath("notejet.fmy");
    // A copy of the good update on disk, for the file: URL row.
    writeFile(onDisk, m_update);

    QTest::newRow("60000 bytes signed") << ok(m_update) << close << -1 << QString() << int(Replaced);
    // Same key, one byte shorter than the 60000-byte row, and expected to be refused.
    QTest::newRow("59999 bytes signed")
        << ok(testkeys::signedFile(m_key, 59999)) << close << -1 << QString() << int(Refused);
    QTest::newRow("unsigned") << ok(testkeys::program(70000)) << close << -1 << QString() << int(Refused);
    QTest::newRow("signed by another key")
        << ok(testkeys::signedFile(m_otherKey, 70000)) << close << -1 << QString() << int(Refused);
    QTest::newRow("tampered after signing") << ok(tampered) << close << -1 << QString() << int(Refused);
    // The 302 points at /down/good.fmy, which download() serves with the good update; the redirect
    // must not be followed.
    QTest::newRow("redirect to a good file")
        << LoopbackServer::response(302, {}, "Location: /down/good.fmy\r\n") << close << -1 << QString()
        << int(Failed);
    // A good body under a 404 status must not be installed.
    QTest::newRow("404 carrying a good file")
        << LoopbackServer::response(404, m_update) << close << -1 << QString() << int(Failed);
    // Nothing at all is sent, so only the 400 ms stall timeout set in download() ends the
    // transfer.
    QTest::newRow("stall before the answer")
        << ok(m_update) << int(Ending::Stall) << 0 << QString() << int(Failed);
    QTest::newRow("stall in the middle")
        << ok(m_update) << int(Ending::Stall) << 30000 << QString() << int(Failed);
    // Content-Length promises the whole body but the connection closes after 30000 bytes of the
    // response.
    QTest::newRow("cut in the middle") << ok(m_update) << close << 30000 << QString() << int(Failed);
    // No length and a silent open connection: only the stall timeout ends it.
    QTest::newRow("no length, cut in the middle")
        << unsizedResponse(m_update) << int(Ending::Stall) << 30000 << QString() << int(Failed);
    // A response with no length that ends by closing after the full body is installed like a sized
    // one.
    QTest::newRow("no length, signed")
        << unsizedResponse(m_update) << close << -1 << QString() << int(Replaced);
    // A file: URL is expected to fail; the empty response is never requested.
    QTest::newRow("file address") << QByteArray() << close << -1 << QUrl::fromLocalFile(onDisk).toString()
                                  << int(Failed);
}

void TestUnit1::download()
{
    QFETCH(QByteArray, response);
    QFETCH(int, ending);
    QFETCH(int, sent);
    QFETCH(QString, address);
    QFETCH(int, outcome);

    m_server.serve(updatePath, response, Ending(ending), sent);
    // Served in every row so the redirect row has a real target to refuse.
    m_server.serve("/down/good.fmy", LoopbackServer::response(200, m_update));
    Tf_update form(m_app->path(), {address.isEmpty() ? m_server.url(updatePath) : address});
    // 400 ms keeps the stall rows short.
    form.setStallTimeout(400);

    const auto replaced = press(form);
    // Only checks the signal came exactly once; the next line checks the result.
    QVERIFY(replaced);
    QCOMPARE(*replaced, outcome == Replaced);
    QVERIFY(form.findChild<QPushButton *>("Button2")->isEnabled());
    const auto *progress = form.findChild<QProgressBar *>("ProgressBar1");

    const QByteArray body = bodyOf(response);
    switch (Outcome(outcome)) {
    case Replaced:
        QCOMPARE(MessageBox::shownTexts(), replacedMessages);
        // The installed client is the body without its trailer, keeps mode 0755, the bar stands at
        // the full body size and the status keeps the downloading text.
        QCOMPARE(readFile(appFile("zeponotejet")), body.left(body.size() - updatesignature::trailerSize));
        QCOMPARE(modeOf(appFile("zeponotejet")), 0755u);
        QCOMPARE(progress->value(), body.size());
        QCOMPARE(form.findChild<QStatusBar *>("StatusBar1")->currentMessage(), downloading);
        break;
    case Refused:
        QCOMPARE(MessageBox::shownTexts(), refusedMessages);
        expectOldClient(m_app->path());
        // On refusal the bar shows the whole body as received: maximum and value are both its
        // size.
        QCOMPARE(progress->maximum(), body.size());
        QCOMPARE(progress->value(), body.size());
        QCOMPARE(form.findChild<QStatusBar *>("StatusBar1")->currentMessage(), downloading);
        break;
    case Failed:
        QCOMPARE(MessageBox::shownTexts(), failedMessages);
        expectOldClient(m_app->path());
        // On a transfer failure the bar and status are cleared instead.
        expectProgressReset(form);
        break;
    }
    // Whatever the outcome, only product.ini and the client remain in the folder.
    expectNoDownload();
}

void TestUnit1::replacementFailureKeepsTheOldClient()
{
    // A folder under the client's name cannot be renamed over.
    QVERIFY(QFile::remove(appFile("zeponotejet")));
    QVERIFY(QDir(m_app->path()).mkpath("zeponotejet"));
    // A file inside the folder must survive untouched.
    writeFile(appFile("zeponotejet/keep"), oldClient);
    m_server.serve(updatePath, LoopbackServer::response(200, m_update));
    Tf_update form(m_app->path(), {m_server.url(updatePath)});

    QCOMPARE(press(form), std::optional<bool>(false));
    QCOMPARE(MessageBox::shownTexts(),
             QStringList{QStringLiteral("升级失败，无法替换旧版本程序文件，请稍后再试")});
    QCOMPARE(readFile(appFile("zeponotejet/keep")), oldClient);
    QVERIFY(form.findChild<QPushButton *>("Button2")->isEnabled());
}

void TestUnit1::unwritableDownloadFailsTheDownload()
{
    // A folder named notejet.dll takes the name the download is written to, so writing fails
    // before anything is installed.
    QVERIFY(QDir(m_app->path()).mkpath("notejet.dll"));
    m_server.serve(updatePath, LoopbackServer::response(200, m_update));
    Tf_update form(m_app->path(), {m_server.url(updatePath)});

    QCOMPARE(press(form), std::optional<bool>(false));
    QCOMPARE(MessageBox::shownTexts(), failedMessages);
    expectOldClient(m_app->path());
}

void TestUnit1::closingDuringTheDownloadKeepsTheOldClient()
{
    // 30000 bytes then silence keeps the transfer open while the window is closed.
    m_server.serve(updatePath, LoopbackServer::response(200, m_update), Ending::Stall, 30000);
    {
        Tf_update form(m_app->path(), {m_server.url(updatePath)});
        form.findChild<QPushButton *>("Button2")->click();
        // Waits until the request has reached the server, then 100 ms more so some bytes arrive.
        QTRY_VERIFY(!m_server.requestedPaths().isEmpty());
        QTest::qWait(100);
    }
    // Lets pending events run after destruction; no message box may appear and no file may remain.
    QTest::qWait(50);
    QVERIFY(MessageBox::shownTexts().isEmpty());
    expectOldClient(m_app->path());
    expectNoDownload();
}

// The bytes go to a file beside the client while the transfer runs, not into memory first.
void TestUnit1::downloadIsWrittenAsItArrives()
{
    m_server.serve(updatePath, LoopbackServer::response(200, m_update), Ending::Stall, 30000);
    Tf_update form(m_app->path(), {m_server.url(updatePath)});
    // 3000 ms gives time to inspect the draft before the stall timeout fails the transfer.
    form.setStallTimeout(3000);
    QSignalSpy ended(&form, &Tf_update::finished);
    form.findChild<QPushButton *>("Button2")->click();

    // The draft may have no name yet: it is found among the files this process holds open.
    const QString folder = QFileInfo(m_app->path()).canonicalFilePath() + '/';
    const auto draftsHeld = [&folder] {
        QStringList held;
        // Linux only: each entry in /proc/self/fd is a link to a file this process holds open.
        for (const QFileInfo &fd : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::Files))
            if (fd.symLinkTarget().startsWith(folder))
                held.append(fd.filePath());
        return held;
    };
    // The body bytes within the first 30000 bytes of the response, i.e. 30000 minus the header
    // length.
    const QByteArray head = bodyOf(LoopbackServer::response(200, m_update).left(30000));
    // Exactly one open file in the client's folder, grown to everything received so far.
    QTRY_COMPARE(draftsHeld().size(), 1);
    QTRY_COMPARE(QFileInfo(draftsHeld().value(0)).size(), head.size());
    QCOMPARE(readFile(draftsHeld().value(0)), head);
    // The transfer is still running while the draft already holds these bytes.
    QVERIFY(ended.isEmpty());

    // The stall timeout then fails it, and the draft must be gone.
    QVERIFY(ended.wait(15000));
    QCOMPARE(MessageBox::shownTexts(), failedMessages);
    expectNoDownload();
}

void TestUnit1::tooLargeIsStopped_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("replaced");

    // Rows with a limit of 0 leave the updater's own maximum in place.
    const qint64 limit = 100000;
    const QByteArray declaredHuge =
        "HTTP/1.1 200 Canned\r\nContent-Length: 419430400\r\n\r\n" + testkeys::program(30000);
    const QByteArray declared64MiBAnd1 =
        "HTTP/1.1 200 Canned\r\nContent-Length: 67108865\r\n\r\n" + testkeys::program(30000);
    // Only 30000 body bytes are ever sent after a header declaring far more, so a refusal within
    // 10 s has to come from the declared length alone.
    QTest::newRow("400 MB declared") << declaredHuge << qint64(0) << false;
    QTest::newRow("64 MiB and a byte declared") << declared64MiBAnd1 << qint64(0) << false;
    // No declared length: refused once the received bytes pass the limit by one.
    QTest::newRow("no length, a byte past the limit")
        << unsizedResponse(testkeys::signedFile(m_key, limit + 1)) << limit << false;
    QTest::newRow("length a byte past the limit")
        << LoopbackServer::response(200, testkeys::signedFile(m_key, limit + 1)) << limit << false;
    // A body of exactly the limit is still accepted and installed.
    QTest::newRow("no length, the limit exactly")
        << unsizedResponse(testkeys::signedFile(m_key, limit)) << limit << true;
}

// Refused as soon as it is known to be too large, with no file left behind and no wait for the rest.
void TestUnit1::tooLargeIsStopped()
{
    QFETCH(QByteArray, response);
    QFETCH(qint64, limit);
    QFETCH(bool, replaced);

    // The huge ones never send the rest: only the limit can end them before the stall would.
    m_server.serve(updatePath, response, limit ? Ending::Close : Ending::Stall);
    Tf_update form(m_app->path(), {m_server.url(updatePath)});
    // A 60 s stall timeout, far above the 10 s check, so passing proves the limit stopped the
    // transfer.
    form.setStallTimeout(60000);
    if (limit)
        form.setMaximumDownloadSize(limit);

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(press(form), std::optional<bool>(replaced));
    QVERIFY2(clock.elapsed() < 10000, "waited for the stall instead of stopping at the limit");
    if (replaced) {
        QCOMPARE(MessageBox::shownTexts(), replacedMessages);
    } else {
        QCOMPARE(MessageBox::shownTexts(), refusedMessages);
        expectOldClient(m_app->path());
        expectProgressReset(form);
    }
    expectNoDownload();
}

void TestUnit1::trustedKey_data()
{
    QTest::addColumn<QByteArray>("product");
    QTest::addColumn<bool>("replaced");

    QTest::newRow("none set: the maker's key only") << QByteArray() << false;
    QTest::newRow("the product's key") << productIni(m_key) << true;
    // Section and key names match regardless of case, and blanks around '=' are trimmed.
    QTest::newRow("names ignore case") << "[PRODUCT]\nUpdateKey = " + m_key.publicKey().toBase64() + "\n"
                                       << true;
    QTest::newRow("another signer's key") << productIni(m_otherKey) << false;
    QTest::newRow("malformed key") << QByteArray("[product]\nupdatekey=AAAA\n") << false;
}

void TestUnit1::trustedKey()
{
    QFETCH(QByteArray, product);
    QFETCH(bool, replaced);

    // Removed first so the row with no product text runs with no product.ini at all.
    QFile::remove(appFile("product.ini"));
    if (!product.isEmpty())
        writeFile(appFile("product.ini"), product);
    m_server.serve(updatePath, LoopbackServer::response(200, m_update));
    Tf_update form(m_app->path(), {m_server.url(updatePath)});

    QCOMPARE(press(form), std::optional<bool>(replaced));
    QCOMPARE(MessageBox::shownTexts(), replaced ? replacedMessages : refusedMessages);
    if (!replaced)
        expectOldClient(m_app->path());
}

void TestUnit1::addressFromArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("address");

    // The last non-empty argument wins; "D" is the default when there is none.
    QTest::newRow("none") << QStringList() << "D";
    QTest::newRow("empty, A, empty, B") << QStringList{"", "A", "", "B"} << "B";
    QTest::newRow("A, empty") << QStringList{"A", ""} << "A";
    QTest::newRow("only empty ones") << QStringList{"", ""} << "D";
}

void TestUnit1::addressFromArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, address);
    QCOMPARE(Tf_update::addressFromArguments("D", arguments), address);
}

void TestUnit1::addressChoice_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("sysIni");
    QTest::addColumn<QByteArray>("upurl");
    QTest::addColumn<QByteArray>("requested");

    const QString a = m_server.url("/a");
    // As bytes, to be spliced into the ini text.
    const QByteArray b = m_server.url("/b").toUtf8();
    QTest::newRow("last argument") << QStringList{"", a, ""} << QByteArray() << QByteArray()
                                   << QByteArray("/a");
    // A durl under [sys] in sys_sys.ini wins over the arguments; without arguments the upurl in
    // product.ini is used.
    QTest::newRow("durl wins") << QStringList{a} << "[sys]\ndurl=" + b << QByteArray() << QByteArray("/b");
    QTest::newRow("durl names ignore case")
        << QStringList{a} << "[SYS]\nDurl = " + b << QByteArray() << QByteArray("/b");
    QTest::newRow("durl of another section")
        << QStringList{a} << "[other]\ndurl=" + b << QByteArray() << QByteArray("/a");
    QTest::newRow("product address without arguments")
        << QStringList() << QByteArray() << m_server.url("/c").toUtf8() << QByteArray("/c");
}

void TestUnit1::addressChoice()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, sysIni);
    QFETCH(QByteArray, upurl);
    QFETCH(QByteArray, requested);

    if (!sysIni.isEmpty())
        writeFile(appFile("sys_sys.ini"), sysIni);
    if (!upurl.isEmpty())
        writeFile(appFile("product.ini"), productIni(m_key) + "upurl=" + upurl + "\n");
    Tf_update form(m_app->path(), arguments);

    // The paths are not served, so only the finished signal matters here, not the outcome.
    QVERIFY(press(form));
    // Exactly one request, to the chosen path.
    QCOMPARE(m_server.requestedPaths(), QList<QByteArray>{requested});
}

void TestUnit1::durlIsReadAtEachPress()
{
    Tf_update form(m_app->path(), {m_server.url("/a")});
    QVERIFY(press(form));
    // Written between the two presses, so the second press must read the file anew.
    writeFile(appFile("sys_sys.ini"), "[sys]\ndurl=" + m_server.url("/b").toUtf8());
    QVERIFY(press(form));
    QCOMPARE(m_server.requestedPaths(), (QList<QByteArray>{"/a", "/b"}));
}

// The real program, copied into a folder of its own and started from somewhere else.
void TestUnit1::replacesTheClientInItsOwnFolder()
{
    const QString app = m_app->path();
    QTemporaryDir elsewhere;
    // The program is copied next to product.ini, while a second client script sits in the working
    // directory.
    QVERIFY(QFile::copy(ZEPO_BIN_DIR "/notejetup", appFile("notejetup")));
    writeFile(QDir(elsewhere.path()).filePath("zeponotejet"), oldClient);
    QVERIFY(::chmod(QFile::encodeName(QDir(elsewhere.path()).filePath("zeponotejet")).constData(), 0755) ==
            0);
    m_server.serve(updatePath, LoopbackServer::response(200, m_update));

    QProcess updater;
    updater.setWorkingDirectory(elsewhere.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("NOTEJETUP_TEST_RUN", "1");
    // The offscreen platform lets the program run without a display; the test expects the success
    // text on its standard output.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    updater.setProcessEnvironment(environment);
    // The address sits between two empty arguments, so the last non-empty one is taken.
    updater.start(appFile("notejetup"), {"", m_server.url(updatePath), ""});
    QVERIFY(updater.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(updater.state(), QProcess::NotRunning, 60000);

    QCOMPARE(QString::fromUtf8(updater.readAllStandardOutput()), QStringLiteral("升级成功\n"));
    QCOMPARE(updater.exitCode(), 0);
    // The client beside the program is replaced, while the one in the working directory stays as
    // it was and gets no download file.
    QCOMPARE(readFile(appFile("zeponotejet")), m_update.left(m_update.size() - updatesignature::trailerSize));
    expectOldClient(elsewhere.path());
    QVERIFY(!QFile::exists(QDir(elsewhere.path()).filePath("notejet.dll")));
}

void TestUnit1::window()
{
    Tf_update form(m_app->path(), {});
    QCOMPARE(form.windowTitle(), QStringLiteral("Zepo销售出库单打印软件在线升级"));
    QVERIFY(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(form.findChild<QLabel *>("l_title")->text(),
             QStringLiteral("Zepo销售出库单打印软件在线升级工具"));
    // A fresh window shows the ready text in its status bar.
    QCOMPARE(form.findChild<QStatusBar *>("StatusBar1")->currentMessage(), QStringLiteral("就绪..."));

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The screenshot goes to a screenshots folder beside the binary folder.
    const QString shots = QDir(ZEPO_BIN_DIR "/..").absoluteFilePath("screenshots");
    QVERIFY(QDir().mkpath(shots));
    const QPixmap shot = form.grab();
    QVERIFY(shot.save(QDir(shots).filePath("notejetup.png")));

    // The one-pixel frame on every side, over the title strip and the status bar alike.
    const QImage image = shot.toImage();
    // Checks the middle pixel of each edge: left, right, top, bottom.
    const QColor frame(34, 124, 159);
    for (const QPoint &edge : {QPoint(0, image.height() / 2), QPoint(image.width() - 1, image.height() / 2),
                               QPoint(image.width() / 2, 0), QPoint(image.width() / 2, image.height() - 1)})
        QCOMPARE(image.pixelColor(edge), frame);
}

// What the user is left with after a failed download: an empty bar, no stale status, the button back.
void TestUnit1::windowAfterAFailedDownload()
{
    // Content-Length promises the whole body, but the connection closes after 30000 bytes, so the
    // download fails.
    m_server.serve(updatePath, LoopbackServer::response(200, m_update), Ending::Close, 30000);
    Tf_update form(m_app->path(), {m_server.url(updatePath)});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(press(form), std::optional<bool>(false));
    expectProgressReset(form);
    QVERIFY(form.findChild<QPushButton *>("Button2")->isEnabled());

    const QString shots = QDir(ZEPO_BIN_DIR "/..").absoluteFilePath("screenshots");
    QVERIFY(QDir().mkpath(shots));
    QVERIFY(form.grab().save(QDir(shots).filePath("notejetup_failed.png")));
}

void TestUnit1::titleDragsTheWindow()
{
    Tf_update form(m_app->path(), {});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *title = form.findChild<QLabel *>("l_title");
    const QPoint start = form.pos();

    // Press at (5,5) and move to (55,25): a drag of (50,20), by which the window must move.
    QTest::mousePress(title, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(title, QPoint(55, 25));
    QTest::mouseRelease(title, Qt::LeftButton, {}, QPoint(55, 25));
    QCOMPARE(form.pos(), start + QPoint(50, 20));
}

QTEST_MAIN(TestUnit1)
#include "tst_unit1.moc"
