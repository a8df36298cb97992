// The stock query page and its manual stock change against the stand-in service.

#include "masterdatafixture.h"

#include "database.h"
#include "masterdata/u_spbase_ku.h"
#include "platform/core/dataset.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/messagebox.h"
#include "u_data.h"

#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>

class TestSpbaseKu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void oneFirstLoadAfterShow();
    void manualChangeUpdatesTheRowItWasOpenedFor();
    void refusalKeepsThePanel();
    void stockGoesBackAsShown_data();
    void stockGoesBackAsShown();
    void closePictureShowsOnThePanel();

private:
    int rowOf(const TF_spbase_ku &page, const QString &spno) const;
    double footerSum(TF_spbase_ku &page) const;

    MasterdataFixture m_fixture;
};

void TestSpbaseKu::initTestCase()
{
    QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorString()));
}

void TestSpbaseKu::init()
{
    // Clearing the recorded message texts first means every later lastText() check sees only what
    // this test's page put up.
    MessageBox::clearShown();
    QVERIFY(m_fixture.login(MasterdataFixture::Demo, MasterdataFixture::DemoPassword));
}

void TestSpbaseKu::cleanup()
{
    // Each test ends only once its page's requests have finished, so no reply meant for one test
    // can arrive during the next.
    QVERIFY(MasterdataFixture::waitForRequests());
}

// Scans every row and compares the b_spno text exactly, giving the first matching row or -1 when
// the product is not listed.
int TestSpbaseKu::rowOf(const TF_spbase_ku &page, const QString &spno) const
{
    const Dataset &rows = *page.cds_ku;
    for (int row = 0; row < rows.recordCount(); ++row)
        if (rows.text(row, rows.field("b_spno").index()) == spno)
            return row;
    return -1;
}

// The footer is read back as text and parsed; text that is not a number would read as 0 and fail
// the comparisons.
double TestSpbaseKu::footerSum(TF_spbase_ku &page) const
{
    return page.DBG_ku->footerText(page.DBG_ku->findColumn("b_kunum")->index()).toDouble();
}

void TestSpbaseKu::oneFirstLoadAfterShow()
{
    TF_spbase_ku page;
    page.show();
    // 300 ms is well short of the delay, so an empty dataset here shows the load has not been sent
    // early.
    QTest::qWait(300);
    QVERIFY(page.cds_ku->isEmpty()); // not yet: the first load leaves 800 ms after showing
    QVERIFY(QTest::qWaitFor([&] { return !page.cds_ku->isEmpty(); }, 10000));
    QVERIFY(MasterdataFixture::waitForRequests());
    // A stopped timer after the rows arrive shows the delayed first load fires once and does not
    // repeat.
    QVERIFY(!page.Timer1->isActive());
    auto *categories = page.findChild<QListWidget *>("List_fenlei");
    QCOMPARE(categories->item(0)->text(), QString("全部商品"));
    double sum = 0;
    for (int row = 0; row < page.cds_ku->recordCount(); ++row)
        sum += page.cds_ku->toDouble(row, page.cds_ku->field("b_kunum").index());
    // The expected total is summed here from the rows themselves, independently of the grid's
    // footer.
    QCOMPARE(footerSum(page), sum);
}

void TestSpbaseKu::manualChangeUpdatesTheRowItWasOpenedFor()
{
    TF_spbase_ku page;
    page.show();
    QVERIFY(QTest::qWaitFor([&] { return !page.cds_ku->isEmpty(); }, 10000));
    QVERIFY(MasterdataFixture::waitForRequests());
    const int row = rowOf(page, "100003");
    // Requiring a row above 0, not just a found one, lets the later move to row 0 prove that the
    // panel keeps the product it was opened for.
    QVERIFY(row > 0);
    const double before = footerSum(page);
    const double old = page.cds_ku->toDouble(row, page.cds_ku->field("b_kunum").index());
    page.cds_ku->setRow(row);
    // With two decimals set before the panel opens, the box is expected to show the stock as
    // QString::number(old, 'f', 2), e.g. 3 as "3.00".
    sysmain.num_sl = 2;
    page.btn_addClick();
    auto *stock = page.findChild<QLineEdit *>("edt_kunum");
    QCOMPARE(page.findChild<QLineEdit *>("edt_spno")->text(), QString("100003"));
    QCOMPARE(stock->text(), QString::number(old, 'f', 2));
    stock->setText("7.50");
    page.findChild<QLineEdit *>("pother")->setText("盘点");
    page.cds_ku->setRow(0); // the panel stays with its product
    page.btn_edit1Click();
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(MessageBox::lastText(), QString("库存数量修改成功"));
    QVERIFY(!page.findChild<QWidget *>("Pnl_edit")->isVisible());
    QCOMPARE(page.cds_ku->toDouble(row, page.cds_ku->field("b_kunum").index()), 7.5);
    QCOMPARE(page.cds_ku->row(), 0);
    // Only the edited row's share of the footer changes: with a footer of 100 and an old stock of
    // 3, it becomes 100 - 3 + 7.5 = 104.5.
    QCOMPARE(footerSum(page), before - old + 7.5);

    Database db(m_fixture.service().dbFile().toStdString());
    // The newest log line for the product, by highest id, is the one this save wrote; stock
    // columns come back as text and are parsed with strtod.
    Statement line =
        db.query("SELECT poldstock, pnewstock, pother, fuser FROM spbaselog WHERE pspno = '100003' "
                 "ORDER BY id DESC LIMIT 1");
    QVERIFY(line.next());
    QCOMPARE(std::strtod(line.text(0).c_str(), nullptr), old);
    QCOMPARE(std::strtod(line.text(1).c_str(), nullptr), 7.5);
    QCOMPARE(QString::fromStdString(line.text(2)), QString("盘点"));
    QCOMPARE(QString::fromStdString(line.text(3)), MasterdataFixture::Demo);
}

void TestSpbaseKu::refusalKeepsThePanel()
{
    TF_spbase_ku page;
    page.show();
    QVERIFY(QTest::qWaitFor([&] { return !page.cds_ku->isEmpty(); }, 10000));
    QVERIFY(MasterdataFixture::waitForRequests());
    page.cds_ku->setRow(0);
    const QString stock = page.cds_ku->field("b_kunum").text();
    page.btn_addClick();
    // A lone "." is not a number, so the save must be refused with the panel still open and the
    // listed stock untouched.
    page.findChild<QLineEdit *>("edt_kunum")->setText(".");
    page.btn_edit1Click();
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(MessageBox::lastText(), QString("调整后库存必须是数字"));
    QVERIFY(page.findChild<QWidget *>("Pnl_edit")->isVisible());
    QCOMPARE(page.cds_ku->field("b_kunum").text(), stock);
}

void TestSpbaseKu::stockGoesBackAsShown_data()
{
    QTest::addColumn<double>("listed"); // the stock the list shows
    QTest::addColumn<QString>("typed"); // over the box's text; empty: saved untouched
    QTest::addColumn<QString>("box");   // what the box holds when "保存" is pressed
    // Ten whole digits plus cents check that a large stock survives the box and the save without
    // losing its cents.
    QTest::newRow("ten digits and cents, untouched") << 1234567890.25 << ""
                                                     << "1234567890.25";
    QTest::newRow("a count below zero") << 3.0 << "-12.5"
                                        << "-12.5";
    // keyClicks types one character at a time, so the box's input rules apply: the second minus is
    // dropped and "4-2" leaves "42".
    QTest::newRow("minus only in front") << 3.0 << "4-2"
                                         << "42";
}

void TestSpbaseKu::stockGoesBackAsShown()
{
    QFETCH(double, listed);
    QFETCH(QString, typed);
    QFETCH(QString, box);
    TF_spbase_ku page;
    page.show();
    QVERIFY(QTest::qWaitFor([&] { return !page.cds_ku->isEmpty(); }, 10000));
    QVERIFY(MasterdataFixture::waitForRequests());
    const int row = rowOf(page, "100003");
    QVERIFY(row >= 0);
    page.cds_ku->setRow(row);
    // The listed stock is set in the dataset itself, so the box's filled-in text comes from what
    // the list shows.
    page.cds_ku->edit();
    page.cds_ku->field("b_kunum").setDouble(listed);
    page.cds_ku->post();
    sysmain.num_sl = 2;
    page.btn_addClick();
    auto *stock = page.findChild<QLineEdit *>("edt_kunum");
    QCOMPARE(stock->text(), QString::number(listed, 'f', 2));
    if (!typed.isEmpty()) {
        stock->clear();
        QTest::keyClicks(stock, typed);
    }
    QCOMPARE(stock->text(), box);
    page.btn_edit1Click();
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(MessageBox::lastText(), QString("库存数量修改成功"));
    // The list row and the newest log line must both hold the box's text read as a number.
    QCOMPARE(page.cds_ku->toDouble(row, page.cds_ku->field("b_kunum").index()), box.toDouble());

    Database db(m_fixture.service().dbFile().toStdString());
    Statement line =
        db.query("SELECT pnewstock FROM spbaselog WHERE pspno = '100003' ORDER BY id DESC LIMIT 1");
    QVERIFY(line.next());
    QCOMPARE(std::strtod(line.text(0).c_str(), nullptr), box.toDouble());
}

void TestSpbaseKu::closePictureShowsOnThePanel()
{
    TF_spbase_ku page;
    page.show();
    QVERIFY(QTest::qWaitFor([&] { return !page.cds_ku->isEmpty(); }, 10000));
    QVERIFY(MasterdataFixture::waitForRequests());
    page.cds_ku->setRow(0);
    page.btn_addClick();
    auto *close = page.findChild<QWidget *>("Image1");
    QVERIFY(close->isVisible());
    // Not under the mouse: the cross must still stand out from the white panel.
    const QImage shown = close->grab().toImage();
    int dark = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            dark += qGray(shown.pixel(x, y)) < 200;
    // More than a quarter of the picture's pixels must be darker than gray 200, e.g. over 100 of a
    // 20 by 20 picture.
    QVERIFY2(dark > shown.width() * shown.height() / 4, qPrintable(QString::number(dark)));
}

QTEST_MAIN(TestSpbaseKu)
#include "tst_u_spbase_ku.moc"
