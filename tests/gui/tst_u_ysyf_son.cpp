// The receipts and payments list against the stand-in service: the side titles and the
// menu, a change through the entry dialog (and one over what is owed, refused), and a
// delete that gives the receivable its amount back and takes the row it was sent for
// though the user moved on.

#include "database.h"
#include "dialogdriver.h"
#include "moneyfixture.h"

#include "money/u_ysyf_son.h"
#include "money/u_ysyf_sonadd.h"
#include "platform/core/dataset.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/floatedit.h"
#include "platform/widgets/messagebox.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include <memory>

// Each test works on the records that init prepares for the receivables side, through a
// TF_ysyf_son page that open creates. cleanup waits for the requests still out before the page is
// destroyed, so a test ends only once its replies have been handled.
class TestYsyfSon : public QObject
{
    Q_OBJECT

private slots:
    // The fixture starts once for the whole run, and if it fails to start no test runs.
    void initTestCase();
    void init();
    void cleanup();

    void sideTexts_data();
    void sideTexts();
    void changeFollowsTheRow();
    void changeKeepsTheWholeAmount_data();
    void changeKeepsTheWholeAmount();
    void deleteRestoresWhatIsOwed();

private:
    // The fixture is handed m_page itself, so the page it opens is the one every helper below
    // reads. The side defaults to receivables, "ys".
    bool open(const QString &side = QStringLiteral("ys")) { return m_money.open(m_page, side); }
    // This helper and the three below pass m_page.get(), so each needs a successful open first.
    bool search(const QString &key) { return MoneyFixture::search(m_page.get(), key); }
    bool selectRow(const QString &id) { return MoneyFixture::selectRow(m_page.get(), id); }
    QString field(const char *name) const { return MoneyFixture::field(m_page.get(), name); }
    QString footer(const char *name) const { return MoneyFixture::footer(m_page.get(), name); }

    // Shared by every test. The page is replaced by each open and dropped in cleanup.
    MoneyFixture m_money;
    std::unique_ptr<TF_ysyf_son> m_page;
};

void TestYsyfSon::initTestCase()
{
    QVERIFY(m_money.start());
}

void TestYsyfSon::init()
{
    // The records a test adds are of the side it opens, receivables unless it says.
    m_money.prepare(QStringLiteral("ys"));
}

void TestYsyfSon::cleanup()
{
    // The wait comes before the reset, so no reply is still owed to a page that is gone.
    QVERIFY(MasterdataFixture::waitForRequests());
    m_page.reset();
}

// There is one row per side, each giving the titles expected for the counterpart column and the
// amount column, and the export name.
void TestYsyfSon::sideTexts_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("party");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("exportName");
    QTest::newRow("receipts") << "ys"
                              << "客户"
                              << "收款金额"
                              << "收款单";
    QTest::newRow("payments") << "yf"
                              << "供应商"
                              << "付款金额"
                              << "付款单";
}

void TestYsyfSon::sideTexts()
{
    QFETCH(QString, side);
    QFETCH(QString, party);
    QFETCH(QString, amount);
    QFETCH(QString, exportName);
    QVERIFY(open(side));
    QCOMPARE(m_page->grid()->findColumn("mcom")->title(), party);
    QCOMPARE(m_page->grid()->findColumn("mmoney")->title(), amount);
    QCOMPARE(QString::fromUtf8(m_page->options().exportName), exportName);
    QVERIFY(!m_page->dataset()->isEmpty());
    QVERIFY(m_page->Lab_sum->text().toDouble() > 0);
    // Each visible action is kept as its object name plus its text, so the check covers the order
    // and also which handler each entry carries. MenuItem3 changes a receipt and MenuItem2 deletes
    // one, as the tests below use them.
    QStringList shown;
    for (QAction *action : m_page->Pop_gridset->actions())
        if (action->isVisible())
            shown << action->objectName() + QLatin1Char(' ') + action->text();
    QCOMPARE(shown, (QStringList{"Mgridset 保存当前表格布局", "MenuItem1 表格自定义设置",
                                 "MenuItem4 导出Excel表格", "MenuItem3 修改", "MenuItem2 删除"}));
    // The names are the first page only.
    QVERIFY(m_page->List_fenlei->count() <= 18);
}

void TestYsyfSon::changeFollowsTheRow()
{
    // This is a receivable of 100 with 30 already paid, followed by one receipt of 30 on it.
    const QString record = m_money.addRecord(QStringLiteral("改收款客户"), 100, 30);
    const QString receipt = m_money.addReceipt(record, 30);
    QVERIFY(open());
    QVERIFY(search(QStringLiteral("改收款客户")));
    QVERIFY(selectRow(receipt));
    const QString parent = field("mfno");
    {
        // Over what is owed: the service refuses, the dialog stays for another amount.
        DialogDriver driver;
        driver
            .expect<TF_ysyf_sonadd>([parent](TF_ysyf_sonadd &dialog) {
                // The change dialog opens with the receipt's own amount, 30, and 70 still owed
                // (100 − 30). It also shows the receivable's number, read from the selected row's
                // mfno.
                QCOMPARE(dialog.edt_fkmoney()->text(), QStringLiteral("30"));
                QCOMPARE(dialog.edt_ysyf()->text(), QStringLiteral("70"));
                QCOMPARE(dialog.Edt_fno()->text(), parent);
                // Past the dialog's own check, which knows only what was owed when the
                // receipt was entered: the service counts the receipts as they are now.
                dialog.edt_ysyf()->setText(QStringLiteral("1000"));
                dialog.edt_fkmoney()->setText(QStringLiteral("120"));
                dialog.SpeedButton1Click();
                // The refusal arrives while the dialog is still open, so the wait happens inside
                // the callback.
                QVERIFY(MasterdataFixture::waitForRequests());
                QVERIFY(dialog.isVisible());
                QVERIFY(MessageBox::lastText().contains(QStringLiteral("金额不能大于")));
            })
            .thenReject();
        m_page->MenuItem3Click();
    }
    // Nothing was stored, so the receipt still shows 30 and the receivable still has 30 paid.
    QCOMPARE(field("mmoney"), QStringLiteral("30.00"));
    QCOMPARE(m_money.paidOn(record), 30.0);
    {
        DialogDriver driver;
        driver.expect<TF_ysyf_sonadd>([](TF_ysyf_sonadd &dialog) {
            dialog.edt_fkmoney()->setText(QStringLiteral("50"));
            dialog.edt_mother(3)->setText(QStringLiteral("补记"));
            dialog.SpeedButton1Click();
        });
        m_page->MenuItem3Click();
    }
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(field("id"), receipt);
    QCOMPARE(field("mmoney"), QStringLiteral("50.00"));
    QCOMPARE(field("mother3"), QStringLiteral("补记"));
    QCOMPARE(footer("mmoney"), QStringLiteral("50.00"));
    // The receivable follows the changed receipt: 30 paid becomes 50, which is the old 30 plus the
    // difference of 20.
    QCOMPARE(m_money.paidOn(record), 50.0);
}

// These amounts have 11 and 12 whole digits plus cents, and each must come back unshortened.
void TestYsyfSon::changeKeepsTheWholeAmount_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("shown");
    QTest::newRow("eleven digits and cents") << 12345678901.5 << "12345678901.5";
    QTest::newRow("twelve digits and cents") << 123456789012.25 << "123456789012.25";
}

void TestYsyfSon::changeKeepsTheWholeAmount()
{
    QFETCH(double, amount);
    QFETCH(QString, shown);
    const QString party = QStringLiteral("大额收款客户") + QTest::currentDataTag();
    // A receivable settled by one receipt of the whole amount.
    const QString record = m_money.addRecord(party, amount);
    const QString receipt = m_money.addReceipt(record, amount);
    // The receivable is marked fully paid straight in the database, leaving nothing owed. An
    // untouched amount must still save, because its difference is zero.
    Database(m_money.base().service().dbFile().toStdString())
        .run("UPDATE money SET fskmoney = fmoney WHERE id = ?", std::int64_t(record.toLongLong()));
    QVERIFY(open());
    QVERIFY(search(party));
    QVERIFY(selectRow(receipt));
    {
        // Only the remark changes: the amount goes back as it came.
        DialogDriver driver;
        driver.expect<TF_ysyf_sonadd>([shown](TF_ysyf_sonadd &dialog) {
            QCOMPARE(dialog.edt_fkmoney()->text(), shown);
            // The ceiling shown is the one from when the receipt was added, before the update,
            // when the whole amount was still owed.
            QCOMPARE(dialog.edt_ysyf()->text(), shown);
            dialog.edt_mother(3)->setText(QStringLiteral("补记备注"));
            dialog.SpeedButton1Click();
        });
        m_page->MenuItem3Click();
    }
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(MessageBox::lastText(), QStringLiteral("保存成功"));
    QCOMPARE(field("mother3"), QStringLiteral("补记备注"));
    // The amount is compared as a number, so the whole value is checked, cents included.
    QCOMPARE(m_page->dataset()->field("mmoney").toDouble(), amount);
    QCOMPARE(m_money.paidOn(record), amount);
}

void TestYsyfSon::deleteRestoresWhatIsOwed()
{
    // This is a receivable of 100 with 60 paid, split into receipts of 40 and 20, which gives the
    // 60.00 footer and total checked below.
    const QString record = m_money.addRecord(QStringLiteral("删收款客户"), 100, 60);
    const QString first = m_money.addReceipt(record, 40);
    const QString second = m_money.addReceipt(record, 20);
    QVERIFY(open());
    QVERIFY(search(QStringLiteral("删收款客户")));
    QCOMPARE(m_page->dataset()->recordCount(), 2);
    QCOMPARE(footer("mmoney"), QStringLiteral("60.00"));
    QCOMPARE(m_page->Lab_sum->text(), QStringLiteral("60"));

    QVERIFY(selectRow(first));
    MessageBox::queueAnswer(QMessageBox::Ok);
    // The delete goes out for the first receipt. Selecting the second before the reply checks that
    // the removed row is still the one the delete was sent for.
    m_page->MenuItem2Click();
    QCOMPARE(MessageBox::shownTexts().value(0),
             QStringLiteral("是否确认删除所选记录？\n删除后会恢复应收应付款欠款"));
    QVERIFY(selectRow(second));
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(MessageBox::lastText(), QStringLiteral("删除成功"));
    QCOMPARE(m_page->dataset()->recordCount(), 1);
    QCOMPARE(field("id"), second);
    QCOMPARE(footer("mmoney"), QStringLiteral("20.00"));
    // Deleting the 40 receipt brings the paid amount from 60 down to 20.
    QCOMPARE(m_money.paidOn(record), 20.0);
    QCOMPARE(m_money.receiptsOf(record), 1);

    // A cancelled confirmation sends nothing.
    MessageBox::queueAnswer(QMessageBox::Cancel);
    m_page->MenuItem2Click();
    // The wait finds nothing to answer, and the count and paid amount stay as they were.
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(m_page->dataset()->recordCount(), 1);
    QCOMPARE(m_money.paidOn(record), 20.0);
}

QTEST_MAIN(TestYsyfSon)
#include "tst_u_ysyf_son.moc"
