// The stand-in's checkpoints: with SQLite's own ones off, the log of a connection's
// commits reaches the database file when the service is idle, or after the interval
// while it never is.

#include "checkpointer.h"
#include "database.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <string>

class TestCheckpointer : public QObject
{
    Q_OBJECT

private slots:
    void copiesTheLog_data();
    void copiesTheLog();
};

void TestCheckpointer::copiesTheLog_data()
{
    QTest::addColumn<bool>("idle");
    QTest::addColumn<int>("intervalMs");
    QTest::newRow("when idle") << true << 3600 * 1000;
    QTest::newRow("after the interval while never idle") << false << 50;
}

void TestCheckpointer::copiesTheLog()
{
    QFETCH(bool, idle);
    QFETCH(int, intervalMs);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ledger.db"));
    Database db(path.toStdString());
    db.setAutomaticCheckpoints(false);
    // Far more pages than SQLite's own checkpoint would let the log hold.
    db.exec("CREATE TABLE t (v TEXT)");
    {
        Transaction transaction(db);
        Statement insert = db.query("INSERT INTO t (v) VALUES (?)");
        const std::string value(1000, 'x');
        for (int i = 0; i < 8000; ++i) {
            insert.bindAll(value);
            insert.next();
            insert.reset();
        }
        transaction.commit();
    }
    const qint64 before = QFileInfo(path).size();
    QVERIFY(QFileInfo(path + QStringLiteral("-wal")).size() > 8000 * 1000);

    Checkpointer checkpointer(path.toStdString(), std::chrono::milliseconds(intervalMs));
    if (idle)
        checkpointer.idle();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > before + 8000 * 1000, 10000);
    Statement count = db.query("SELECT count(*) FROM t");
    QVERIFY(count.next());
    QCOMPARE(count.integer(0), std::int64_t(8000));
}

QTEST_GUILESS_MAIN(TestCheckpointer)
#include "tst_checkpointer.moc"
