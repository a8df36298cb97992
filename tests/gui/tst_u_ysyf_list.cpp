// The receivables and payables list against the stand-in service: the side texts, a
// receivable settled in two receipts from its link with the row and the footers
// following, a delete that takes the row it was sent for though the user moved on, the
// rows of stock documents left to their documents, a manual record changed and copied
// back, and a chosen name queried.

#include "database.h"
#include "dialogdriver.h"
#include "moneyfixture.h"

#include "money/u_ysyf_fadd.h"
#include "money/u_ysyf_list.h"
#include "money/u_ysyf_sonadd.h"
#include "pagednameslist.h"
#include "platform/core/dataset.h"
#include "platform/core/numberformat.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/floatedit.h"
#include "platform/widgets/messagebox.h"
#include "u_data_handover.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include <memory>

class TestYsyfList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sideTexts_data();
    void sideTexts();
    void settleInTwoReceipts();
    void settledRowOwesNothing_data();
    void settledRowOwesNothing();
    void deleteTakesTheRowItWasSentFor();
    void documentRowsStayWithTheirDocuments();
    void changedRecordIsCopiedBack();
    void untouchedChangeKeepsLongValues();
    void chosenNameIsQueried();

private:
    bool open(const QString &side = QStringLiteral("ys")) { return m_money.open(m_page, side); }
    // The keyword query for `key` in the settled view `settled` (0 all, 1 settled, 2 unsettled).
    bool search(const QString &key, int settled = 2);
    bool selectRow(const QString &id) { return MoneyFixture::selectRow(m_page.get(), id); }
    // Records a receipt of `amount` from the current row's link.
    void receive(const QString &amount, const QString &ceiling);
    QString field(const char *name) const { return MoneyFixture::field(m_page.get(), name); }
    QString footer(const char *name) const { return MoneyFixture::footer(m_page.get(), name); }

    MoneyFixture m_money;
    std::unique_ptr<TF_ysyf_list> m_page;
};

void TestYsyfList::initTestCase()
{
    QVERIFY(m_money.start());
}

void TestYsyfList::init()
{
    // The records a test adds are of the side it opens, receivables unless it says.
    m_money.prepare(QStringLiteral("ys"));
}

void TestYsyfList::cleanup()
{
    QVERIFY(MasterdataFixture::waitForRequests());
    m_page.reset();
}

bool TestYsyfList::search(const QString &key, int settled)
{
    m_page->Com_jieqing->setCurrentIndex(settled);
    return MoneyFixture::search(m_page.get(), key);
}

void TestYsyfList::receive(const QString &amount, const QString &ceiling)
{
    DialogDriver driver;
    driver.expect<TF_ysyf_sonadd>([amount, ceiling](TF_ysyf_sonadd &dialog) {
        QCOMPARE(dialog.edt_ysyf()->text(), ceiling);
        QVERIFY(dialog.edt_com()->lineEdit()->isReadOnly());
        dialog.edt_fkmoney()->setText(amount);
        // The dialog closes itself once the service has stored the receipt.
        dialog.SpeedButton1Click();
    });
    m_page->DBG_ysyfColumns9CellDataLinkClick();
}

void TestYsyfList::sideTexts_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("party");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("exportName");
    QTest::newRow("receivables") << "ys"
                                 << "客户"
                                 << "收款"
                                 << "应收款单";
    QTest::newRow("payables") << "yf"
                              << "供应商"
                              << "付款"
                              << "应付款单";
}

void TestYsyfList::sideTexts()
{
    QFETCH(QString, side);
    QFETCH(QString, party);
    QFETCH(QString, link);
    QFETCH(QString, exportName);
    QVERIFY(open(side));
    QCOMPARE(m_page->grid()->findColumn("fcom")->title(), party);
    QCOMPARE(QString::fromUtf8(m_page->options().exportName), exportName);
    QCOMPARE(m_page->Com_jieqing->currentText(), QStringLiteral("未结清"));
    // The demo ledger owes and is owed something on both sides.
    QVERIFY(!m_page->dataset()->isEmpty());
    QCOMPARE(field("btn"), link);
    QVERIFY(m_page->Lab_sum->text().toDouble() > 0);
    // The advanced query offers the counterpart under its new title, not the date or link.
    QVERIFY(!m_page->FieldOf(party).isEmpty());
    QVERIFY(m_page->FieldOf(QStringLiteral("操作")).isEmpty());
    QVERIFY(m_page->FieldOf(QStringLiteral("日期")).isEmpty());
    // Only the layout and the export show in "更多".
    QStringList shown;
    for (QAction *action : m_page->Pop_gridset->actions())
        if (action->isVisible())
            shown << action->text();
    QCOMPARE(shown, (QStringList{"保存当前表格布局", "导出Excel表格"}));
}

void TestYsyfList::settleInTwoReceipts()
{
    const QString id = m_money.addRecord(QStringLiteral("两次收款客户"), 100, 30);
    QVERIFY(open());
    QVERIFY(search(QStringLiteral("两次收款客户")));
    QCOMPARE(m_page->dataset()->recordCount(), 1);
    QCOMPARE(field("fqkmoney"), QStringLiteral("70.00"));
    QCOMPARE(m_page->Lab_sum->text(), QStringLiteral("70"));

    receive(QStringLiteral("20"), QStringLiteral("70"));
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(MessageBox::lastText(), QStringLiteral("保存成功"));
    QCOMPARE(field("fskmoney"), QStringLiteral("50.00"));
    QCOMPARE(field("fqkmoney"), QStringLiteral("50.00"));
    QCOMPARE(footer("fmoney"), QStringLiteral("100.00"));
    QCOMPARE(footer("fskmoney"), QStringLiteral("50.00"));
    QCOMPARE(footer("fqkmoney"), QStringLiteral("50.00"));
    // The total is the service's and waits for the next query.
    QCOMPARE(m_page->Lab_sum->text(), QStringLiteral("70"));

    receive(QStringLiteral("50"), QStringLiteral("50"));
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(field("fqkmoney"), QStringLiteral("0.00"));
    QCOMPARE(footer("fqkmoney"), QStringLiteral("0.00"));
    // The settled row stays in the unsettled view until the next query.
    QCOMPARE(m_page->dataset()->recordCount(), 1);
    QCOMPARE(m_money.paidOn(id), 100.0);
    QCOMPARE(m_money.receiptsOf(id), 2);

    QVERIFY(search(QStringLiteral("两次收款客户")));
    QVERIFY(m_page->dataset()->isEmpty());
    QCOMPARE(m_page->Lab_sum->text(), QStringLiteral("0"));
    QVERIFY(search(QStringLiteral("两次收款客户"), 1));
    QCOMPARE(m_page->dataset()->recordCount(), 1);
    QCOMPARE(field("fskmoney"), QStringLiteral("100.00"));
}

void TestYsyfList::settledRowOwesNothing_data()
{
    // Amounts whose sum in binary misses the amount owed by a little, below or above.
    QTest::addColumn<double>("owed");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("sum a little over") << 0.7 << "0.02"
                                       << "0.68";
    QTest::newRow("sum a little under") << 0.55 << "0.08"
                                        << "0.47";
    QTest::newRow("hundreds") << 100.1 << "0.01"
                              << "100.09";
}

void TestYsyfList::settledRowOwesNothing()
{
    QFETCH(double, owed);
    QFETCH(QString, first);
    QFETCH(QString, second);
    const QString party = QStringLiteral("结清客户") + QTest::currentDataTag();
    m_money.addRecord(party, owed);
    QVERIFY(open());
    QVERIFY(search(party));
    receive(first, floatToStr(owed));
    QVERIFY(MasterdataFixture::waitForRequests());
    receive(second, second);
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(field("fqkmoney"), QStringLiteral("0.00"));
    QCOMPARE(footer("fqkmoney"), QStringLiteral("0.00"));
    QCOMPARE(m_page->dataset()->field("fqkmoney").toDouble(), 0.0);

    // The link offers nothing more to receive, and a cent more is refused.
    DialogDriver driver;
    driver
        .expect<TF_ysyf_sonadd>([](TF_ysyf_sonadd &dialog) {
            QCOMPARE(dialog.edt_ysyf()->text(), QStringLiteral("0"));
            for (const char *amount : {"0.01", "1.11"}) {
                dialog.edt_fkmoney()->setText(QLatin1String(amount));
                dialog.SpeedButton1Click();
                QCOMPARE(MessageBox::lastText(), QStringLiteral("！！！付款金额不能大于应收应付金额！！"));
                QVERIFY(dialog.isVisible());
            }
        })
        .thenReject();
    m_page->DBG_ysyfColumns9CellDataLinkClick();
}

void TestYsyfList::deleteTakesTheRowItWasSentFor()
{
    const QString first = m_money.addRecord(QStringLiteral("删除测试客户"), 10, 4);
    m_money.addReceipt(first, 4);
    const QString second = m_money.addRecord(QStringLiteral("删除测试客户"), 20);
    QVERIFY(open());
    QVERIFY(search(QStringLiteral("删除测试客户")));
    QCOMPARE(m_page->dataset()->recordCount(), 2);

    QVERIFY(selectRow(first));
    MessageBox::queueAnswer(QMessageBox::Ok);
    m_page->MenuItem4Click();
    QCOMPARE(MessageBox::shownTexts().value(0),
             QStringLiteral("是否确认删除所选记录？\n删除会关联删除相关联的收付款记录"));
    // The user moves on while the delete is out.
    QVERIFY(selectRow(second));
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(MessageBox::lastText(), QStringLiteral("删除成功"));
    QCOMPARE(m_page->dataset()->recordCount(), 1);
    QCOMPARE(field("id"), second);
    QCOMPARE(footer("fmoney"), QStringLiteral("20.00"));
    // The receipts go with their record.
    QCOMPARE(m_money.paidOn(first), -1.0);
    QCOMPARE(m_money.receiptsOf(first), 0);
    QCOMPARE(m_money.paidOn(second), 0.0);

    // The last row gone, the grid is empty and its footers back to nothing owed.
    MessageBox::queueAnswer(QMessageBox::Ok);
    m_page->MenuItem4Click();
    QVERIFY(MasterdataFixture::waitForRequests());
    QVERIFY(m_page->dataset()->isEmpty());
    QCOMPARE(footer("fmoney"), QStringLiteral("0.00"));
    QCOMPARE(m_money.paidOn(second), -1.0);
}

void TestYsyfList::documentRowsStayWithTheirDocuments()
{
    QVERIFY(open());
    QVERIFY(search(QString(), 0));
    Dataset *rows = m_page->dataset();
    rows->first();
    while (!rows->eof() && rows->field(QStringLiteral("ftype")).text() != QLatin1String("ck"))
        rows->next();
    QVERIFY2(!rows->eof(), "the demo ledger has receivables of outbound documents");
    const int count = rows->recordCount();
    m_page->MenuItem3Click();
    QCOMPARE(MessageBox::lastText(),
             QStringLiteral("该条记录，由出入库单自动生成，不能在这里修改，需要在出入库单管理里面，修改"));
    m_page->MenuItem4Click();
    QCOMPARE(MessageBox::lastText(),
             QStringLiteral("该条记录，由出入库单自动生成，不能在这里删除，需要在出入库单管理里面，删除"));
    // Neither asked nor sent anything.
    QCOMPARE(MessageBox::shownTexts().size(), 2);
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(rows->recordCount(), count);
}

void TestYsyfList::changedRecordIsCopiedBack()
{
    const QString id = m_money.addRecord(QStringLiteral("改应收客户"), 100, 20);
    QVERIFY(open());
    QVERIFY(search(QStringLiteral("改应收客户")));
    DialogDriver driver;
    driver.expect<TF_ysyf_fadd>([](TF_ysyf_fadd &dialog) {
        QCOMPARE(dialog.edt_fcom()->text(), QStringLiteral("改应收客户"));
        QCOMPARE(dialog.edt_fmoney()->text(), QStringLiteral("100"));
        dialog.edt_fmoney()->setText(QStringLiteral("150.50"));
        dialog.edt_ysyftitle()->setText(QStringLiteral("补差价"));
        dialog.btn_okClick();
    });
    m_page->MenuItem3Click();
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(CurId, id);
    QCOMPARE(field("fmoney"), QStringLiteral("150.50"));
    QCOMPARE(field("fqkmoney"), QStringLiteral("130.50"));
    QCOMPARE(field("ysyftitle"), QStringLiteral("补差价"));
    QCOMPARE(footer("fmoney"), QStringLiteral("150.50"));
    // The service keeps what was received.
    Database db(m_money.base().service().dbFile().toStdString());
    Statement row =
        db.query("SELECT fmoney, ysyftitle FROM money WHERE id = ?", std::int64_t(id.toLongLong()));
    QVERIFY(row.next());
    QCOMPARE(row.text(0), std::string("150.5"));
    QCOMPARE(row.text(1), std::string("补差价"));
    QCOMPARE(m_money.paidOn(id), 20.0);
}

void TestYsyfList::untouchedChangeKeepsLongValues()
{
    // Longer than the boxes take from the keyboard: 12 characters for the amount.
    const QString id = m_money.addRecord(QStringLiteral("大额应收客户"), 12345678901.5, 1);
    QVERIFY(open());
    QVERIFY(search(QStringLiteral("大额应收客户")));
    DialogDriver driver;
    driver.expect<TF_ysyf_fadd>([](TF_ysyf_fadd &dialog) {
        QCOMPARE(dialog.edt_fmoney()->text(), QStringLiteral("12345678901.5"));
        dialog.btn_okClick();
    });
    m_page->MenuItem3Click();
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(field("fmoney"), QStringLiteral("12345678901.50"));
    Database db(m_money.base().service().dbFile().toStdString());
    Statement row = db.query("SELECT fmoney FROM money WHERE id = ?", std::int64_t(id.toLongLong()));
    QVERIFY(row.next());
    QCOMPARE(row.text(0), std::string("12345678901.5"));
}

void TestYsyfList::chosenNameIsQueried()
{
    QVERIFY(open());
    QListWidget *names = m_page->List_fenlei;
    QVERIFY(QTest::qWaitFor([names] { return names->count() > 0; }, 15000));
    const QString name = names->item(0)->text();
    names->setCurrentRow(0);
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(m_page->Edt_key->text(), name);
    Dataset *rows = m_page->dataset();
    for (rows->first(); !rows->eof(); rows->next())
        QVERIFY(rows->field(QStringLiteral("fcom")).text().contains(name) ||
                rows->field(QStringLiteral("fdh")).text().contains(name) ||
                rows->field(QStringLiteral("ysyftitle")).text().contains(name));
}

QTEST_MAIN(TestYsyfList)
#include "tst_u_ysyf_list.moc"
