// Money in whole cents: typed amounts round a half cent away from zero on their digits,
// stored amounts come back as the cents they were, and the shortest text reads back.

#include "amount.h"

#include <QTest>

// QTest runs each test slot once for every row added by the slot of the same name with the _data
// suffix, and QFETCH reads that row's columns.
class TestAmount : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void fromStored_data();
    void fromStored();
};

void TestAmount::parse_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("text");

    QTest::newRow("whole") << "80" << true << qint64(8000) << "80";
    QTest::newRow("one decimal") << "80.5" << true << qint64(8050) << "80.5";
    // The half cent is judged on the typed digits, so 1.005 gives 101 cents; a negative rounds
    // away from zero, -0.125 giving -13.
    QTest::newRow("half cent up") << "1.005" << true << qint64(101) << "1.01";
    QTest::newRow("below half a cent") << "2.6749999" << true << qint64(267) << "2.67";
    QTest::newRow("half cent of a negative") << "-0.125" << true << qint64(-13) << "-0.13";
    QTest::newRow("point first") << ".5" << true << qint64(50) << "0.5";
    QTest::newRow("point last") << "7." << true << qint64(700) << "7";
    QTest::newRow("nothing but a point") << "." << false << qint64(0) << "";
    QTest::newRow("largest kept") << "9999999999999.99" << true << qint64(999999999999999)
                                  << "9999999999999.99";
    // 9999999999999.99 is 999999999999999 cents, the largest kept; rounding .995 up would reach
    // 1000000000000000, so the row is refused.
    QTest::newRow("rounds up to too large") << "9999999999999.995" << false << qint64(0) << "";
    QTest::newRow("too large") << "999999999999999" << false << qint64(0) << "";
    QTest::newRow("far too large, without decimals") << "98765432109876543" << false << qint64(0) << "";
    QTest::newRow("far too large, with a point") << "98765432109876543." << false << qint64(0) << "";
    QTest::newRow("exponent") << "1e3" << false << qint64(0) << "";
    QTest::newRow("two points") << "1.2.3" << false << qint64(0) << "";
}

void TestAmount::parse()
{
    QFETCH(QString, typed);
    QFETCH(bool, valid);
    QFETCH(qint64, cents);
    QFETCH(QString, text);
    const std::optional<amount::Cents> parsed = amount::parse(typed.toStdString());
    QCOMPARE(parsed.has_value(), valid);
    // A refused row only checks that parse returned nothing; its cents and text columns are not
    // read.
    if (!valid)
        return;
    QCOMPARE(qint64(*parsed), cents);
    // The text drops trailing zeros and a bare point, so 8050 cents reads 80.5 and 700 reads 7.
    QCOMPARE(QString::fromStdString(amount::text(*parsed)), text);
}

void TestAmount::fromStored_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<qint64>("cents");

    // As SQLite writes REAL values; 1.005 is a little below it as a double.
    QTest::newRow("half cent") << "1.005" << qint64(101);
    QTest::newRow("with a zero") << "80.0" << qint64(8000);
    // A sum of doubles carries noise, yet 0.30000000000000004 still rounds to 30 cents.
    QTest::newRow("noise of a sum") << "0.30000000000000004" << qint64(30);
    QTest::newRow("largest kept") << "9999999999999.99" << qint64(999999999999999);
    // 1.0e+15 is beyond the largest amount kept, and the expected value shows it comes back as
    // that largest, 999999999999999 cents.
    QTest::newRow("exponent") << "1.0e+15" << qint64(999999999999999);
    QTest::newRow("tiny") << "1.0e-07" << qint64(0);
}

void TestAmount::fromStored()
{
    QFETCH(QString, stored);
    QFETCH(qint64, cents);
    QCOMPARE(qint64(amount::fromStored(stored.toStdString())), cents);
}

QTEST_MAIN(TestAmount)
#include "tst_amount.moc"
