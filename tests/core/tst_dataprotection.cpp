#include "platform/core/dataprotection.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestDataProtection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void keyFileOnlyForTheUser();
    void refusesWhatItDidNotProtect_data();
    void refusesWhatItDidNotProtect();
    void anotherKeyCannotOpen();

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestDataProtection::initTestCase()
{
    m_home = std::make_unique<QTemporaryDir>();
    dataprotection::setKeyFolderForTesting(m_home->filePath(QStringLiteral("config/zepo")));
}

void TestDataProtection::roundTrip_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::newRow("password") << QByteArray("demo123");
    QTest::newRow("chinese") << QStringLiteral("密码123 ").toUtf8();
    QTest::newRow("empty") << QByteArray();
}

void TestDataProtection::roundTrip()
{
    QFETCH(QByteArray, plain);
    const QByteArray sealed = dataprotection::protect(plain);
    QVERIFY(!sealed.isEmpty());
    if (!plain.isEmpty())
        QVERIFY(!sealed.contains(plain));
    QCOMPARE(dataprotection::unprotect(sealed), std::optional<QByteArray>(plain));
    // A fresh nonce every time: the same password never gives the same bytes.
    QVERIFY(dataprotection::protect(plain) != sealed);
}

void TestDataProtection::keyFileOnlyForTheUser()
{
    QTemporaryDir home;
    dataprotection::setKeyFolderForTesting(home.filePath(QStringLiteral("config/zepo")));
    QVERIFY(!QFile::exists(dataprotection::keyFile()));
    dataprotection::protect("x");
    const QFileInfo key(dataprotection::keyFile());
    QVERIFY(key.exists());
    QCOMPARE(key.size(), 32);
    QCOMPARE(key.permissions() & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(QFileInfo(key.path()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
             QFileDevice::Permissions());
    dataprotection::setKeyFolderForTesting(m_home->filePath(QStringLiteral("config/zepo")));
}

void TestDataProtection::refusesWhatItDidNotProtect_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray sealed = dataprotection::protect("demo123");
    QVERIFY(dataprotection::unprotect(sealed).has_value());
    QByteArray flipped = sealed;
    flipped[sealed.size() / 2] = char(flipped[sealed.size() / 2] ^ 1);
    QTest::newRow("plain password") << QByteArray("demo123");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one bit changed") << flipped;
    QTest::newRow("cut short") << sealed.left(sealed.size() - 1);
}

void TestDataProtection::refusesWhatItDidNotProtect()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!dataprotection::unprotect(bytes).has_value());
}

void TestDataProtection::anotherKeyCannotOpen()
{
    const QByteArray sealed = dataprotection::protect("demo123");
    QTemporaryDir other;
    dataprotection::setKeyFolderForTesting(other.path());
    dataprotection::protect("another user's key");
    QVERIFY(!dataprotection::unprotect(sealed).has_value());
    dataprotection::setKeyFolderForTesting(m_home->filePath(QStringLiteral("config/zepo")));
    QVERIFY(dataprotection::unprotect(sealed).has_value());
}

QTEST_GUILESS_MAIN(TestDataProtection)
#include "tst_dataprotection.moc"
