/*
 * Runs the built signing tool as a separate process against files in a fresh temporary folder. One
 * test has the tool print the public key of a private key, sign a program and checks that the
 * output verifies under that printed key; the data-driven refusal cases check exit codes and that
 * no output file appears.
 */
#include "testkeys.h"
#include "updatesignature.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// ZEPO_BIN_DIR comes from the build as a string literal, joined here with the tool's name.
const QString tool = QStringLiteral(ZEPO_BIN_DIR "/notejetsign");

struct Run
{
    int exitCode;
    QByteArray output;
};

Run run(const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    process.waitForFinished();
    // A crash gives -1, so it never matches an expected exit code.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput()};
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestNotejetsign : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void signsForTheKeyItPrints();
    void refuses_data();
    void refuses();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

void TestNotejetsign::init()
{
    // init runs before every test function: each gets a new folder holding a valid key, a
    // 70000-byte program and a file that is not a key; replacing the pointer deletes the previous
    // folder.
    m_dir = std::make_unique<QTemporaryDir>();
    writeFile(path("key.pem"), testkeys::newPrivateKeyPem());
    writeFile(path("zeponotejet"), testkeys::program(70000));
    writeFile(path("garbage.pem"), "not a key");
}

void TestNotejetsign::signsForTheKeyItPrints()
{
    const Run printed = run({"--public-key", path("key.pem")});
    QCOMPARE(printed.exitCode, 0);
    // The printed output must decode to a public key of exactly publicKeySize bytes.
    const QByteArray key = updatesignature::publicKeyFromBase64(printed.output);
    QCOMPARE(key.size(), updatesignature::publicKeySize);

    QCOMPARE(run({path("key.pem"), path("zeponotejet"), path("notejet.fmy")}).exitCode, 0);
    const QByteArray signedFile = readFile(path("notejet.fmy"));
    // verifiedProgramSize gives the program length only when the trailer verifies under this key,
    // so equality shows the signature covers exactly the original bytes; startsWith shows those
    // bytes come first, unchanged.
    QCOMPARE(updatesignature::verifiedProgramSize(signedFile, key), readFile(path("zeponotejet")).size());
    QVERIFY(signedFile.startsWith(readFile(path("zeponotejet"))));
}

void TestNotejetsign::refuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");

    // Exit code 2 for a usage error, 1 for a key, program or input that cannot be used.
    QTest::newRow("no arguments") << QStringList() << 2;
    QTest::newRow("missing key") << QStringList{"nokey.pem", "zeponotejet", "out"} << 1;
    QTest::newRow("not a key") << QStringList{"garbage.pem", "zeponotejet", "out"} << 1;
    QTest::newRow("missing program") << QStringList{"key.pem", "noprogram", "out"} << 1;
    QTest::newRow("already signed") << QStringList{"key.pem", "signed", "out"} << 1;
}

void TestNotejetsign::refuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);

    // Each row first signs once to make "signed", so "already signed" has a real signed file as
    // input.
    QCOMPARE(run({path("key.pem"), path("zeponotejet"), path("signed")}).exitCode, 0);
    // Names become paths in the folder; "nokey.pem", "noprogram" and "out" are never created
    // beforehand.
    for (QString &argument : arguments)
        argument = path(argument);
    QCOMPARE(run(arguments).exitCode, exitCode);
    // A refused run must leave no output file, not even a partial one.
    QVERIFY(!QFile::exists(path("out")));
}

QTEST_APPLESS_MAIN(TestNotejetsign)
#include "tst_notejetsign.moc"
