#include "singleinstance.h"

#include <QSignalSpy>
#include <QTest>

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondCopyWakesTheFirst();
    void keysAreIndependent();
    void releasedWhenTheFirstEnds();
    void socketNameIsSafe();

private:
    QString key(const char *suffix) const
    {
        return QStringLiteral("Zepo销售出库单打印软件[电脑版] test %1 %2")
            .arg(QCoreApplication::applicationPid())
            .arg(QLatin1String(suffix));
    }
};

void TestSingleInstance::secondCopyWakesTheFirst()
{
    SingleInstance first(key("a"));
    QVERIFY(first.claim());
    QSignalSpy woken(&first, &SingleInstance::activationRequested);
    SingleInstance second(key("a"));
    QVERIFY(!second.claim());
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
        QVERIFY(first.claim());
    }
    SingleInstance next(key("d"));
    QVERIFY(next.claim());
}

void TestSingleInstance::socketNameIsSafe()
{
    const QString name = SingleInstance(key("e")).serverName();
    QVERIFY(name.startsWith(QLatin1String("zepo-")));
    for (const QChar c : name)
        QVERIFY2(c.isLetterOrNumber() || c == QLatin1Char('-'), qPrintable(name));
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
