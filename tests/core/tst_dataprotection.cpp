/*
 * Exercises the dataprotection functions, which seal and open byte strings with a key kept in a
 * per-user key file. initTestCase points the key folder at a fresh temporary home. Tests that need
 * a key of their own point the folder at another temporary directory and point it back at the
 * shared home under m_home at their end, because the folder setting stays in force for the whole
 * run. Together the tests check four things: what a sealed value looks like, the mode and size the
 * key file must have, that protect replaces a key file that is not fit for use, and that nothing
 * is sealed when no key file can be made.
 */
#include "platform/core/dataprotection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// How a key file that must not be used came to be there.
enum class UnfitKey
{
    Empty,
    Short,
    Long,
    GroupReadable,
    WorldReadable,
    Link,
    OtherOwner,
};

// Replaces the file's contents and then sets the exact mode with chmod, so the umask has no effect
// on the result. The && chain stops at the first step that fails and returns false.
bool writeFile(const QString &path, const QByteArray &bytes, mode_t mode)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
           file.flush() && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// lstat describes a symbolic link itself rather than its target. If the call fails, the zeroed
// struct is returned, so the checks made on it fail instead of reading garbage.
struct stat statOf(const QString &path)
{
    struct stat info = {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

} // namespace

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
    void unfitKeyIsReplaced_data();
    void unfitKeyIsReplaced();
    void noPlaceForAKey_data();
    void noPlaceForAKey();

private:
    // The shared key home for the whole run. It is made in initTestCase and lives as long as the
    // test object.
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestDataProtection::initTestCase()
{
    m_home = std::make_unique<QTemporaryDir>();
    // Neither config nor zepo exists yet, so the first protect must create both folders.
    dataprotection::setKeyFolderForTesting(m_home->filePath(QStringLiteral("config/zepo")));
}

void TestDataProtection::roundTrip_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::newRow("password") << QByteArray("demo123");
    QTest::newRow("chinese") << QStringLiteral("密码123 ").toUtf8();
    // Even an empty input must seal to non-empty bytes, because an empty result is how protect
    // reports failure (see noPlaceForAKey).
    QTest::newRow("empty") << QByteArray();
}

void TestDataProtection::roundTrip()
{
    QFETCH(QByteArray, plain);
    const QByteArray sealed = dataprotection::protect(plain);
    QVERIFY(!sealed.isEmpty());
    // Every byte array contains the empty array, so the check only means something for non-empty
    // input.
    if (!plain.isEmpty())
        QVERIFY(!sealed.contains(plain));
    // Comparing against an optional keeps an empty plain text that opens correctly apart from a
    // failure, which gives nullopt.
    QCOMPARE(dataprotection::unprotect(sealed), std::optional<QByteArray>(plain));
    QVERIFY(dataprotection::isProtected(sealed));
    // A fresh nonce every time: the same password never gives the same bytes.
    QVERIFY(dataprotection::protect(plain) != sealed);
}

void TestDataProtection::keyFileOnlyForTheUser()
{
    QTemporaryDir home;
    dataprotection::setKeyFolderForTesting(home.filePath(QStringLiteral("config/zepo")));
    // The key is made lazily: no file exists until the first protect.
    QVERIFY(!QFile::exists(dataprotection::keyFile()));
    dataprotection::protect("x");
    const QFileInfo key(dataprotection::keyFile());
    QVERIFY(key.exists());
    QCOMPARE(key.size(), 32);
    // On Unix the User bits of the owning user are the Owner bits. Once they are masked out, what
    // is left must be exactly owner read and write, meaning mode 0600 with no execute, group or
    // other bits.
    QCOMPARE(key.permissions() & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
    // The folder that holds the key must not be listable by the group or by others, nor enterable
    // by others.
    QCOMPARE(QFileInfo(key.path()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
             QFileDevice::Permissions());
    dataprotection::setKeyFolderForTesting(m_home->filePath(QStringLiteral("config/zepo")));
}

void TestDataProtection::refusesWhatItDidNotProtect_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("protectedForm");
    const QByteArray sealed = dataprotection::protect("demo123");
    QVERIFY(dataprotection::unprotect(sealed).has_value());
    QByteArray flipped = sealed;
    // Flipping the lowest bit of the middle byte keeps the length and shape, so the bytes are
    // still recognised as sealed, yet they must no longer open.
    flipped[sealed.size() / 2] = char(flipped[sealed.size() / 2] ^ 1);
    QTest::newRow("plain password") << QByteArray("demo123") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("one bit changed") << flipped << true;
    QTest::newRow("cut short") << sealed.left(sealed.size() - 1) << true;
    // The first 30 bytes are too few to be taken for the sealed form at all.
    QTest::newRow("tag alone") << sealed.left(30) << false;
}

void TestDataProtection::refusesWhatItDidNotProtect()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, protectedForm);
    QVERIFY(!dataprotection::unprotect(bytes).has_value());
    QCOMPARE(dataprotection::isProtected(bytes), protectedForm);
}

void TestDataProtection::anotherKeyCannotOpen()
{
    const QByteArray sealed = dataprotection::protect("demo123");
    QTemporaryDir other;
    // other.path() already exists, so only the key file is new here.
    dataprotection::setKeyFolderForTesting(other.path());
    dataprotection::protect("another user's key");
    QVERIFY(!dataprotection::unprotect(sealed).has_value());
    dataprotection::setKeyFolderForTesting(m_home->filePath(QStringLiteral("config/zepo")));
    // Back on the first key the same bytes open again, which shows the failure above came from the
    // key and not from the sealed bytes.
    QVERIFY(dataprotection::unprotect(sealed).has_value());
}

void TestDataProtection::unfitKeyIsReplaced_data()
{
    QTest::addColumn<UnfitKey>("unfit");
    QTest::newRow("empty") << UnfitKey::Empty;
    QTest::newRow("16 bytes") << UnfitKey::Short;
    QTest::newRow("33 bytes") << UnfitKey::Long;
    QTest::newRow("readable by the group") << UnfitKey::GroupReadable;
    QTest::newRow("readable by others") << UnfitKey::WorldReadable;
    QTest::newRow("a link to a key") << UnfitKey::Link;
    QTest::newRow("owned by another user") << UnfitKey::OtherOwner;
}

// A key that cannot be read, or that others may have read, neither opens what it protected nor
// stops a new one from being made: the password is then remembered again under the new key.
void TestDataProtection::unfitKeyIsReplaced()
{
    QFETCH(UnfitKey, unfit);
    QTemporaryDir home;
    dataprotection::setKeyFolderForTesting(home.filePath(QStringLiteral("zepo")));
    const QString key = dataprotection::keyFile();
    const QByteArray sealed = dataprotection::protect("demo123");
    QVERIFY(!sealed.isEmpty());
    QFile keyFile(key);
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    // The old key is kept to build the short and long variants and to check afterwards that a
    // link's target was not written through.
    const QByteArray oldKey = keyFile.readAll();
    keyFile.close();
    const QString linked = home.filePath(QStringLiteral("elsewhere.key"));

    switch (unfit) {
    case UnfitKey::Empty:
        // Mode 0600 here and in the next two cases, so only the length makes the key unfit.
        QVERIFY(writeFile(key, {}, 0600));
        break;
    case UnfitKey::Short:
        QVERIFY(writeFile(key, oldKey.left(16), 0600));
        break;
    case UnfitKey::Long:
        QVERIFY(writeFile(key, oldKey + 'x', 0600));
        break;
    case UnfitKey::GroupReadable:
        QVERIFY(::chmod(QFile::encodeName(key).constData(), 0640) == 0);
        break;
    case UnfitKey::WorldReadable:
        QVERIFY(::chmod(QFile::encodeName(key).constData(), 0604) == 0);
        break;
    case UnfitKey::Link:
        // The real key moves aside and a symbolic link takes its place. The target's contents and
        // mode are fine; only the link makes the key unfit.
        QVERIFY(QFile::rename(key, linked));
        QVERIFY(QFile::link(linked, key));
        break;
    case UnfitKey::OtherOwner:
        // Giving a file to another uid and gid needs root. Otherwise the row is skipped.
        if (::geteuid() != 0)
            QSKIP("giving a file away takes root");
        QVERIFY(::chown(QFile::encodeName(key).constData(), 65534, 65534) == 0);
        break;
    }

    QCOMPARE(dataprotection::unprotect(sealed), std::nullopt);
    // protect must make a new key rather than fail because of the old one.
    const QByteArray resealed = dataprotection::protect("demo123");
    QVERIFY(!resealed.isEmpty());
    QCOMPARE(dataprotection::unprotect(resealed), std::optional<QByteArray>("demo123"));
    QCOMPARE(dataprotection::unprotect(dataprotection::protect("again")), std::optional<QByteArray>("again"));
    // After another protect, resealed still opens, so the new key is kept and not remade on each
    // call.
    QCOMPARE(dataprotection::unprotect(resealed), std::optional<QByteArray>("demo123"));

    // statOf uses lstat, so a link left at the key path would fail S_ISREG.
    const struct stat info = statOf(key);
    QVERIFY(S_ISREG(info.st_mode));
    // 07777 also keeps the setuid, setgid and sticky bits, so those must be clear as well.
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
    QCOMPARE(info.st_uid, ::geteuid());
    QCOMPARE(info.st_size, off_t(32));
    // The key folder must end with login.key alone: no temporary or backup file is left beside it.
    QCOMPARE(QDir(QFileInfo(key).path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("login.key")});
    // The link's target still holds the old key, so the new key was written as a new file and not
    // through the link.
    if (unfit == UnfitKey::Link) {
        QFile target(linked);
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), oldKey);
    }
    dataprotection::setKeyFolderForTesting(m_home->filePath(QStringLiteral("config/zepo")));
}

void TestDataProtection::noPlaceForAKey_data()
{
    QTest::addColumn<bool>("folderIsAFile");
    QTest::newRow("the key folder is a file") << true;
    QTest::newRow("the key file is a folder") << false;
}

// Nothing to keep a key in: nothing is protected, and what is there is left alone.
void TestDataProtection::noPlaceForAKey()
{
    QFETCH(bool, folderIsAFile);
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("zepo"));
    dataprotection::setKeyFolderForTesting(folder);
    // Either the folder path itself is blocked, or the path of the key file inside the folder.
    const QString blocker = folderIsAFile ? folder : dataprotection::keyFile();
    if (folderIsAFile) {
        QVERIFY(writeFile(blocker, "not a folder", 0644));
    } else {
        // A directory sits where the key file belongs, with a file inside that must survive
        // untouched.
        QVERIFY(QDir().mkpath(blocker));
        QVERIFY(writeFile(QDir(blocker).filePath(QStringLiteral("kept")), "kept", 0644));
    }

    // An empty result means nothing was sealed.
    QCOMPARE(dataprotection::protect("demo123"), QByteArray());
    // An arbitrary 43-byte input cannot open without a key, and trying must not create one.
    QCOMPARE(dataprotection::unprotect(QByteArray("ZP1") + QByteArray(40, 'x')), std::nullopt);
    if (folderIsAFile) {
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("not a folder"));
    } else {
        QCOMPARE(QDir(blocker).entryList(QDir::Files), QStringList{QStringLiteral("kept")});
        // The folder still holds only the blocking directory named login.key; nothing was made
        // beside it.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("login.key")});
    }
    dataprotection::setKeyFolderForTesting(m_home->filePath(QStringLiteral("config/zepo")));
}

QTEST_GUILESS_MAIN(TestDataProtection)
#include "tst_dataprotection.moc"
