// The request form as the stand-in reads it: the order its signature is checked in.

#include "form.h"
#include "signingorder.h"

#include <QTest>

class TestForm : public QObject
{
    Q_OBJECT

private slots:
    void sharedSortTable_data();
    void sharedSortTable();
};

// The table the client's tests read too: both sides must sign in one order.
void TestForm::sharedSortTable_data()
{
    QTest::addColumn<QStringList>("sorted");
    const QList<signingorder::Case> cases = signingorder::cases();
    QVERIFY(!cases.isEmpty());
    for (const signingorder::Case &c : cases)
        QTest::newRow(qPrintable(c.name)) << c.lines;
}

void TestForm::sharedSortTable()
{
    QFETCH(QStringList, sorted);
    QString expected;
    for (const QString &line : sorted)
        expected += line.section(u'=', 1);
    for (const QStringList &order : signingorder::shuffledOrders(sorted)) {
        std::vector<Form::Field> fields;
        for (const QString &line : order)
            fields.emplace_back(line.section(u'=', 0, 0).toStdString(), line.section(u'=', 1).toStdString());
        QCOMPARE(QString::fromStdString(Form(std::move(fields)).signedText()), expected);
    }
}

QTEST_GUILESS_MAIN(TestForm)
#include "tst_form.moc"
