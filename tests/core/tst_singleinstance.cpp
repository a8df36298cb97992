/*
 * Checks that SingleInstance lets one process claim a key while later claimants fail and wake the
 * holder through a local stream socket. initTestCase points XDG_RUNTIME_DIR at a temporary folder,
 * so the sockets the tests create live there and socketPath can rebuild a path from serverName.
 * Each test uses its own key suffix, so tests do not reuse each other's socket.
 */
#include "platform/core/singleinstance.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void secondCopyWakesTheFirst();
    void socketLeftByACrashIsReplaced();
    void onlyTheRequestLineWakes();
    void keysAreIndependent();
    void releasedWhenTheFirstEnds();
    void socketNameIsSafe();

private:
    QTemporaryDir m_runtime;

    // Rebuilds the socket path from the runtime folder set in initTestCase, so it matches only
    // while XDG_RUNTIME_DIR still points there.
    QByteArray socketPath(const SingleInstance &instance) const
    {
        return QFile::encodeName(m_runtime.filePath(instance.serverName() + QStringLiteral(".socket")));
    }

    // What any local program could write to the socket.
    static void sendRaw(const QByteArray &path, const QByteArray &bytes)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // qstrncpy always terminates the copy, so a path longer than sun_path is cut short rather
        // than overrunning it.
        qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
        QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
    }

    QString key(const char *suffix) const
    {
        // The process id keeps concurrent runs of the suite from claiming the same key; the
        // spaces, brackets and non-ASCII characters give serverName something to clean.
        return QStringLiteral("Zepo销售出库单打印软件[电脑版] test %1 %2")
            .arg(QCoreApplication::applicationPid())
            .arg(QLatin1String(suffix));
    }
};

void TestSingleInstance::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // Must be set before any SingleInstance is built, because socketPath assumes the socket lands
    // in this folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void TestSingleInstance::secondCopyWakesTheFirst()
{
    SingleInstance first(key("a"));
    QVERIFY(first.claim());
    QSignalSpy woken(&first, &SingleInstance::activationRequested);
    SingleInstance second(key("a"));
    QVERIFY(!second.claim());
    // The failed second claim wakes the first; wait runs the event loop so the signal can arrive,
    // and the count shows it came once.
    QVERIFY(woken.wait(3000));
    QCOMPARE(woken.count(), 1);
}

void TestSingleInstance::socketLeftByACrashIsReplaced()
{
    SingleInstance first(key("f"));
    {
        // A leftover file at the socket path, as a crash would leave, must not block the claim.
        QFile stale(QFile::decodeName(socketPath(first)));
        QVERIFY(stale.open(QIODevice::WriteOnly));
    }
    QVERIFY(first.claim());
    QSignalSpy woken(&first, &SingleInstance::activationRequested);
    // The temporary's claim fails and still wakes first.
    QVERIFY(!SingleInstance(key("f")).claim());
    QVERIFY(woken.wait(3000));
}

void TestSingleInstance::onlyTheRequestLineWakes()
{
    SingleInstance first(key("g"));
    QVERIFY(first.claim());
    QSignalSpy woken(&first, &SingleInstance::activationRequested);
    // None of these three payloads may wake the instance: activate with more text on its line,
    // activate with no newline, and 4096 bytes with no newline at all.
    sendRaw(socketPath(first), "hello\nactivate now\n");
    sendRaw(socketPath(first), "activate");
    sendRaw(socketPath(first), QByteArray(4096, 'a'));
    QVERIFY(!woken.wait(300));
    // Only a line that is exactly activate, ended by a newline, raises the signal, and it comes
    // once.
    sendRaw(socketPath(first), "hello\nactivate\n");
    QVERIFY(woken.wait(3000));
    QCOMPARE(woken.count(), 1);
}

void TestSingleInstance::keysAreIndependent()
{
    SingleInstance first(key("b"));
    SingleInstance other(key("c"));
    QVERIFY(first.claim());
    QVERIFY(other.claim());
    QVERIFY(first.serverName() != other.serverName());
}

void TestSingleInstance::releasedWhenTheFirstEnds()
{
    {
        SingleInstance first(key("d"));
        // Destroying first at the end of this block frees the key, so next can claim it.
        QVERIFY(first.claim());
    }
    SingleInstance next(key("d"));
    QVERIFY(next.claim());
}

void TestSingleInstance::socketNameIsSafe()
{
    const QString name = SingleInstance(key("e")).serverName();
    QVERIFY(name.startsWith(QLatin1String("zepo-")));
    // isLetterOrNumber also accepts non-ASCII letters, so this checks that spaces, brackets and
    // other punctuation are gone.
    for (const QChar c : name)
        QVERIFY2(c.isLetterOrNumber() || c == QLatin1Char('-'), qPrintable(name));
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
