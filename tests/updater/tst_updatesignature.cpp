#include "testkeys.h"
#include "updatesignature.h"

#include <QProcess>
#include <QtTest>

class TestUpdateSignature : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void verify_data();
    void verify();
    void publicKeyFromBase64_data();
    void publicKeyFromBase64();
    void fromPemRejectsOtherKeys();

private:
    SigningKey m_key;
    SigningKey m_otherKey;
};

void TestUpdateSignature::initTestCase()
{
    m_key = testkeys::newKey();
    m_otherKey = testkeys::newKey();
    QVERIFY(m_key.isValid() && m_otherKey.isValid());
    QCOMPARE(m_key.publicKey().size(), updatesignature::publicKeySize);
}

void TestUpdateSignature::verify_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("valid");

    const QByteArray program = testkeys::program(1000);
    const QByteArray good = m_key.sign(program);
    const auto flipped = [&good](qsizetype at) {
        QByteArray copy = good;
        copy[at] = char(copy[at] ^ 0x40);
        return copy;
    };
    const qsizetype trailerAt = program.size();

    QTest::newRow("signed") << good << true;
    QTest::newRow("empty program signed") << m_key.sign({}) << true;
    QTest::newRow("unsigned") << program << false;
    QTest::newRow("another key") << m_otherKey.sign(program) << false;
    QTest::newRow("program changed") << flipped(10) << false;
    QTest::newRow("signature changed") << flipped(trailerAt + 5) << false;
    QTest::newRow("unknown version") << flipped(trailerAt + updatesignature::signatureSize) << false;
    QTest::newRow("bytes appended") << good + "x" << false;
    QTest::newRow("trailer alone, cut short") << good.right(updatesignature::trailerSize - 1) << false;
}

void TestUpdateSignature::verify()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, valid);

    const auto size = updatesignature::verifiedProgramSize(file, m_key.publicKey());
    QCOMPARE(size.has_value(), valid);
    if (valid)
        QCOMPARE(*size, file.size() - updatesignature::trailerSize);
}

void TestUpdateSignature::publicKeyFromBase64_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("size");

    QTest::newRow("32 bytes") << QByteArray(32, 'k').toBase64() << 32;
    QTest::newRow("blanks around") << " " + QByteArray(32, 'k').toBase64() + "\n" << 32;
    QTest::newRow("31 bytes") << QByteArray(31, 'k').toBase64() << 0;
    QTest::newRow("not Base64") << QByteArray("!!!!") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
}

void TestUpdateSignature::publicKeyFromBase64()
{
    QFETCH(QByteArray, text);
    QFETCH(int, size);
    QCOMPARE(updatesignature::publicKeyFromBase64(text).size(), size);
}

void TestUpdateSignature::fromPemRejectsOtherKeys()
{
    QVERIFY(!SigningKey::fromPem("not a key").isValid());
    // An RSA key is a valid private key, but not one the updater can check.
    const QByteArray rsa = [] {
        QProcess openssl;
        openssl.start("openssl", {"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024"});
        openssl.waitForFinished();
        return openssl.readAllStandardOutput();
    }();
    QVERIFY(rsa.startsWith("-----BEGIN PRIVATE KEY-----"));
    QVERIFY(!SigningKey::fromPem(rsa).isValid());
}

QTEST_APPLESS_MAIN(TestUpdateSignature)
#include "tst_updatesignature.moc"
