// The inbound document form against the stand-in service: what makes it the inbound
// twin (supplier captions, purchase price, no cost, its own settings section, no
// supplier needed for a product), the whole road of a goods-received note (new,
// save, print grids, change), and the earlier purchase prices on the price cell.
// What the two forms share is tested on the outbound form.

#include "dialogdriver.h"
#include "documentfixture.h"
#include "servicefixture.h"

#include "database.h"
#include "documents/u_ruku.h"
#include "documents/u_ruku_history.h"
#include "documents/xprint.h"
#include "platform/core/dataset.h"
#include "platform/core/stringgrid.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/messagebox.h"
#include "u_data.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

const QString Saved = QStringLiteral("保存成功！");
// Product numbers shared by the picked rows and the stock lookups, so a saved line can be traced
// back to the service's stock for the same product.
const QString Water = QStringLiteral("100001");
const QString Tea = QStringLiteral("100002");

// A product row as the product picker hands it back; the purchase price is b_cgprice.
QStringList pickedProduct(const QString &spno, const QString &name, const QString &purchase)
{
    // The row carries a cost price b_cbprice of 0.9, yet the tests expect an inbound line to show
    // cost 0, so any copying of that field into the line would show up as a failure.
    return {"b_spno=" + spno, "b_spname=" + name,      "b_spxh=550ml", "b_spother1=",
            "b_spdw=瓶",      "b_cgprice=" + purchase, "k_price=9.99", "b_spother3=",
            "b_kunum=240",    "b_spother2=",           "b_cbprice=0.9"};
}

} // namespace

// Each slot builds a fresh form through showForm; init installs the dialog hooks before that, and
// cleanup destroys the form before the fixture finishes.
class TestRuku : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newDocumentIsInbound();
    void headerFollowsItsOwnSettings();
    void settingsOpenOnTheInboundTab();
    void productNeedsNoSupplier();
    void partyKindIsAlwaysSupplier();
    void commitRoundsToTheLedger_data();
    void commitRoundsToTheLedger();
    void inboundRoad();
    void failedLoadCannotSave();
    void historyOnABlankLine();
    void emptyHistoryKeepsThePrice_data();
    void emptyHistoryKeepsThePrice();
    void takenPriceRecomputesTheLine();

private:
    TF_ruku &form() { return *m_form; }
    template <class T> T *child(const char *name) const
    {
        // findChild returns nullptr when no child has that name, so a renamed widget makes the
        // test dereference null instead of failing a comparison.
        return m_form->findChild<T *>(QLatin1String(name));
    }
    void showForm(const QString &curId);
    void pick(int row, const QStringList &product);
    void setQuantity(int row, const QString &quantity);
    QString lineText(int row, const char *field) const;
    bool waitForSave();
    QString purchase(const QString &spno, const QString &supplier, const QString &date, const QString &price);

    DocumentFixture m_docs;
    std::unique_ptr<TF_ruku> m_form;
    // Modules passed to the template designer; it stays empty when an action saves without
    // printing.
    QStringList m_designed;
    // The print grids as the form filled them for the template manager.
    QStringList m_masterLabels;
    QStringList m_detailRow1;
};

void TestRuku::initTestCase()
{
    // A failed start in initTestCase stops every test in the run, since nothing can work without
    // the service.
    QVERIFY(m_docs.start());
}

void TestRuku::init()
{
    // The per-test preparation runs before any hook is set, so the hooks below override whatever
    // defaults it installs.
    m_docs.prepare("Mrukulist");
    m_designed.clear();
    m_masterLabels.clear();
    m_detailRow1.clear();
    // The grids are read at design time: master row 0, cells 0 to 9, holds the captions, and
    // detail row 1 holds the first document line, with its row number in column 0.
    documentDialogs().designTemplates = [this](QWidget *page, const QString &module) {
        m_designed << module;
        FillDocumentPrintGrids(page);
        for (int c = 0; c < 10; ++c)
            m_masterLabels << PrintMaster.cell(c, 0);
        for (int c = 0; c < PrintDetail.columnCount(); ++c)
            m_detailRow1 << PrintDetail.cell(c, 1);
    };
    // An empty preview keeps printing from waiting on a window nobody closes.
    documentDialogs().previewPrint = [](QWidget *, const QString &, const QString &) {};
}

void TestRuku::cleanup()
{
    // The form goes first, so it never outlives the fixture state it was built against.
    m_form.reset();
    m_docs.finish();
}

// The globals are set before construction. An empty CurId gives a new document, and a number opens
// that document for change, as inboundRoad and failedLoadCannotSave rely on.
void TestRuku::showForm(const QString &curId)
{
    CurId = curId;
    DocType = QStringLiteral("rk");
    m_form = std::make_unique<TF_ruku>();
    m_form->show();
}

void TestRuku::pick(int row, const QStringList &product)
{
    // The product list is captured by value, so the hook still holds it after pick returns.
    documentDialogs().pickProduct = [product](QWidget *, const QString &, const QString &) {
        return std::optional<QStringList>(product);
    };
    form().cds_list()->setRow(row);
    // Selecting the row first matters: the picker fills whichever line is current.
    form().gridbtn1Click();
}

void TestRuku::setQuantity(int row, const QString &quantity)
{
    Dataset *ds = form().cds_list();
    ds->setRow(row);
    ds->edit();
    // Posting the edit is what makes the form recompute the line's money and the header total that
    // later checks read.
    ds->field("d_spnum").setTextOrNull(quantity);
    ds->post();
}

QString TestRuku::lineText(int row, const char *field) const
{
    const Dataset *ds = m_form->cds_list();
    // Reads by row and column index, so the check leaves the dataset's current row where it was.
    return ds->text(row, ds->field(QLatin1String(field)).index());
}

bool TestRuku::waitForSave()
{
    return DocumentFixture::waitForSave(child<QAbstractButton>("SpeedButton1"));
}

// Stores an inbound document of one line straight through the service; its number.
QString TestRuku::purchase(const QString &spno, const QString &supplier, const QString &date,
                           const QString &price)
{
    // The single line has quantity 1, so price and money are the same value; flirun and fmoney
    // repeat it for the header.
    const QString lines = QStringLiteral(R"([{"d_spno":"%1","d_spname":"进货品","d_spnum":"1",)"
                                         R"("d_spprice":"%2","d_spmoney":"%2","d_cbprice":"0"}])")
                              .arg(spno, price);
    const QJsonObject reply = m_docs.postSigned(
        {"s=Wfstock.kucuninsert", "fno=", "ftype=rk", "fdh=R-1", "fdate=" + date, "fcom=" + supplier,
         "fpeople=", "ftel=", "faddress=", "fother1=", "fother2=", "fother3=", "fname=演示账号",
         "flirun=" + price, "fmoney=" + price, "sinfo=" + lines});
    // A reply without data.id yields an empty string, which the callers treat as failure.
    return reply.value("data").toObject().value("id").toString();
}

// ---------------------------------------------------------------- the inbound twin

void TestRuku::newDocumentIsInbound()
{
    showForm(QString());
    QCOMPARE(form().windowTitle(), QString("入库开单"));
    QCOMPARE(child<QLabel>("pnl_fcom_lab")->text(), QString("供应商"));
    QCOMPARE(child<QLabel>("pnl_ftel_lab")->text(), QString("联系电话"));
    QCOMPARE(form().grid()->objectName(), QString("dbg_ruku"));
    // Ten columns and twenty blank lines on a new document.
    QCOMPARE(form().grid()->columnCount(), 10);
    QCOMPARE(form().cds_list()->recordCount(), 20);
    // Unlike the outbound grid, the rows keep their height.
    QCOMPARE(form().grid()->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(child<QAction>("MenuItem4")->text(), QString("入库单自定义设置"));
}

void TestRuku::headerFollowsItsOwnSettings()
{
    // Both sections get different captions; only the ruku ones may appear. fother2 is written with
    // false, and its panel must be hidden.
    JsonsetWrite("ruku", "fother1", "批次", true);
    JsonsetWrite("ruku", "fother2", "仓库", false);
    JsonsetWrite("chuku", "fother1", "车牌", true);
    JsonsetWrite("chuku", "fother2", "司机", true);
    showForm(QString());
    QCOMPARE(child<QLabel>("pnl_fother1_lab")->text(), QString("批次"));
    QCOMPARE(child<QLabel>("pnl_fother2_lab")->text(), QString("仓库"));
    QVERIFY(child<QWidget>("pnl_fother2")->isHidden());
}

void TestRuku::settingsOpenOnTheInboundTab()
{
    showForm(QString());
    QList<int> pages;
    // Returning false declines the dialog, so only the page it was opened on is recorded.
    documentDialogs().editFieldSettings = [&](QWidget *, int page) {
        pages << page;
        return false;
    };
    form().MenuItem4Click();
    QCOMPARE(pages, QList<int>{2});
    QCOMPARE(JsonsetPage, 2);
    // Sub-accounts may not change the ledger's fields.
    sysmain.sauth = SplitRights(QStringLiteral("0,1"));
    form().MenuItem4Click();
    QCOMPARE(pages.size(), 1);
    QCOMPARE(MessageBox::shownTexts(), QStringList{"只有管理员账号有该权限，子账号没有权限"});
}

void TestRuku::productNeedsNoSupplier()
{
    showForm(QString());
    QStringList asked;
    documentDialogs().pickProduct = [&](QWidget *, const QString &supplier, const QString &side) {
        asked << supplier + '|' + side;
        return std::optional<QStringList>(pickedProduct(Water, "矿泉水", "1.2"));
    };
    form().cds_list()->setRow(0);
    form().gridbtn1Click();
    // No supplier is set yet, so the picker is asked with an empty supplier and the side rk.
    QCOMPARE(asked, QStringList{"|rk"});
    // The price comes from b_cgprice and the quantity defaults to 1, so money is 1.2 × 1 = 1.2.
    QCOMPARE(lineText(0, "d_spprice"), QString("1.2"));
    QCOMPARE(lineText(0, "d_spmoney"), QString("1.2"));
    QCOMPARE(lineText(0, "d_spnum"), QString("1"));
    QCOMPARE(lineText(0, "d_cbprice"), QString("0"));
    QCOMPARE(lineText(0, "d_cbmoney"), QString("0"));

    // Typing in a product column opens the picker at once, without the outbound hint.
    DataGrid *grid = form().grid();
    // Row 1, d_spname column: a plain key press there must call the picker a second time.
    grid->setCurrentIndex(grid->model()->index(1, grid->findColumn("d_spname")->index()));
    QTest::keyClick(grid, 'a');
    QCOMPARE(asked.size(), 2);
    QVERIFY(MessageBox::shownTexts().isEmpty());
}

void TestRuku::partyKindIsAlwaysSupplier()
{
    showForm(QString());
    // The stock-out menu was opened and dismissed on the way.
    DocType = QStringLiteral("ck");
    QString asked;
    documentDialogs().pickParty = [&](QWidget *, const QString &kind) -> std::optional<Tpeople> {
        asked = kind;
        Tpeople party;
        party.pname = QStringLiteral("农夫山泉经销部");
        party.ptel = QStringLiteral("0571-86001111");
        return party;
    };
    form().pnl_fcom_edtButtonClick();
    QCOMPARE(asked, QString("rk"));
    QCOMPARE(child<ButtonEdit>("pnl_fcom_edt")->text(), QString("农夫山泉经销部"));
    QCOMPARE(child<QLineEdit>("pnl_ftel_edt")->text(), QString("0571-86001111"));
}

void TestRuku::commitRoundsToTheLedger_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("amount");
    // The expected amounts match rounding each factor to two places before multiplying. Here 2.005
    // becomes 2.01, and 2.01 × 2 = 4.02, where the unrounded product would be 4.01.
    QTest::newRow("quantity") << "2.005"
                              << "2"
                              << "4.02";
    // 1.255 becomes 1.26, and 1.26 × 100 = 126 rather than 125.5.
    QTest::newRow("price") << "100"
                           << "1.255"
                           << "126";
}

void TestRuku::commitRoundsToTheLedger()
{
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(QString, amount);
    showForm(QString());
    pick(0, pickedProduct(Water, "矿泉水", price));
    setQuantity(0, quantity);
    QCOMPARE(lineText(0, "d_spmoney"), amount);
    // Inbound lines carry no cost: the profit sent is the whole total.
    QCOMPARE(lineText(0, "d_cbmoney"), QString("0"));
}

// ---------------------------------------------------------------- the road

void TestRuku::inboundRoad()
{
    // Stock is read before the document, so the checks below are relative to whatever the service
    // already held.
    const double water = m_docs.stockOf(Water);
    const double tea = m_docs.stockOf(Tea);
    showForm(QString());
    child<ButtonEdit>("pnl_fcom_edt")->setText("农夫山泉经销部");
    pick(0, pickedProduct(Water, "矿泉水", "1.2"));
    setQuantity(0, "48");
    pick(1, pickedProduct(Tea, "绿茶", "2.5"));
    setQuantity(1, "24");
    // 48 × 1.2 = 57.6 plus 24 × 2.5 = 60 gives 117.60.
    QCOMPARE(child<QLineEdit>("Edt_fmoney")->text(), QString("117.60"));

    // This path both saves and prints: m_designed is expected to hold rk afterwards.
    form().SpeedButton3Click();
    // Both buttons stay off until the reply: a second click sends nothing.
    QVERIFY(!child<QAbstractButton>("SpeedButton1")->isEnabled());
    QVERIFY(!child<QAbstractButton>("SpeedButton3")->isEnabled());
    QVERIFY(waitForSave());
    QCOMPARE(m_docs.stockOf(Water), water + 48);
    QCOMPARE(m_docs.stockOf(Tea), tea + 24);
    QString fno;
    {
        Database db(m_docs.service().dbFile().toStdString());
        // Takes the newest document and its money row, joined by number, so both ledgers are
        // checked for the same save.
        Statement row = db.query("SELECT f.fno, f.ftype, f.fmoney, f.flirun, m.ftype, m.fmoney, m.fcom"
                                 " FROM fstock f JOIN money m ON m.fno = f.fno ORDER BY f.id DESC LIMIT 1");
        QVERIFY(row.next());
        fno = QString::fromStdString(row.text(0));
        QCOMPARE(QString::fromStdString(row.text(1)), QString("rk"));
        // Amounts are parsed with strtod, so the comparison does not depend on how the database
        // formats the stored text.
        QCOMPARE(std::strtod(row.text(2).c_str(), nullptr), 117.6);
        QCOMPARE(std::strtod(row.text(3).c_str(), nullptr), 117.6);
        // A payable to the supplier, not a receivable.
        QCOMPARE(QString::fromStdString(row.text(4)), QString("rk"));
        QCOMPARE(std::strtod(row.text(5).c_str(), nullptr), 117.6);
        QCOMPARE(QString::fromStdString(row.text(6)), QString("农夫山泉经销部"));
    }
    // Printed with nobody's default template: the inbound templates, with the inbound captions.
    QCOMPARE(m_designed, QStringList{"rk"});
    QCOMPARE(m_masterLabels, (QStringList{"日期", "单号", "自定义1", "供应商", "自定义2", "自定义3", "联系人",
                                          "联系电话", "地址", "合计金额"}));
    QCOMPARE(m_detailRow1.mid(0, 3), (QStringList{"1", Water, "矿泉水"}));
    QCOMPARE(m_docs.listPresses(), 1);

    // The list opens it again for change ("ruku_addbtn" with CurId).
    {
        // Whatever cost the service holds, an inbound line has none.
        Database db(m_docs.service().dbFile().toStdString());
        // Gives the stored lines a cost of 0.7, so the reload below must show 0 despite it.
        db.run("UPDATE stock SET d_cbprice = 0.7 WHERE doc = (SELECT id FROM fstock WHERE fno = ?)",
               fno.toStdString());
    }
    m_form.reset();
    m_designed.clear();
    MessageBox::clearShown();
    showForm(fno);
    // SpeedButton1 turning on marks the end of the load; before that the dataset may still be
    // empty.
    QVERIFY(QTest::qWaitFor([&] { return child<QAbstractButton>("SpeedButton1")->isEnabled(); }, 15000));
    QCOMPARE(child<ButtonEdit>("pnl_fcom_edt")->text(), QString("农夫山泉经销部"));
    // Twenty-two rows: the two saved lines and twenty more.
    QCOMPARE(form().cds_list()->recordCount(), 22);
    QCOMPARE(lineText(0, "d_spname"), QString("矿泉水"));
    QCOMPARE(lineText(0, "d_cbprice"), QString("0"));
    QCOMPARE(lineText(1, "d_spnum"), QString("24"));
    // The shared CurId changes under the open form (a picker's editor): the mode stays.
    CurId.clear();
    setQuantity(0, "40");
    // SpeedButton1 saves without printing. Water ends at +40, not +88, and one fstock row remains
    // for the number, so the change replaces the earlier lines.
    form().SpeedButton1Click();
    QVERIFY(waitForSave());
    QCOMPARE(m_docs.stockOf(Water), water + 40);
    QCOMPARE(m_docs.stockOf(Tea), tea + 24);
    Database db(m_docs.service().dbFile().toStdString());
    Statement row =
        db.query("SELECT count(*), max(f.fmoney) FROM fstock f WHERE f.fno = ?", fno.toStdString());
    QVERIFY(row.next());
    QCOMPARE(row.integer(0), 1);
    // 40 × 1.2 = 48 plus the unchanged 60 gives 108.
    QCOMPARE(std::strtod(row.text(1).c_str(), nullptr), 108.0);
    QVERIFY(m_designed.isEmpty());
    // One more list press than after the first save.
    QCOMPARE(m_docs.listPresses(), 2);
}

void TestRuku::failedLoadCannotSave()
{
    // This number does not exist in the service.
    showForm(QStringLiteral("rk999999"));
    QVERIFY(QTest::qWaitFor([] { return !MessageBox::shownTexts().isEmpty(); }, 15000));
    QCOMPARE(MessageBox::shownTexts(), QStringList{"该单据不存在或已被删除"});
    // After a failed load both save buttons stay off.
    QVERIFY(!child<QAbstractButton>("SpeedButton1")->isEnabled());
    QVERIFY(!child<QAbstractButton>("SpeedButton3")->isEnabled());
    form().MenuItem2Click();
    pick(0, pickedProduct(Water, "矿泉水", "1.2"));
    // Even after MenuItem2 and a picked line, clicking save must show no new message.
    form().SpeedButton1Click();
    // The pause gives any reply time to arrive before the message count is checked.
    QTest::qWait(300);
    QCOMPARE(MessageBox::shownTexts().size(), 1);
}

// ---------------------------------------------------------------- price history

void TestRuku::historyOnABlankLine()
{
    showForm(QString());
    bool opened = false;
    documentDialogs().pickHistoryPrice = [&](QWidget *, const QString &, const QString &) {
        opened = true;
        return std::optional<QString>();
    };
    // Row 3 has no product, so no dialog opens and the form explains why instead.
    form().cds_list()->setRow(3);
    form().gridbtndjClick();
    QVERIFY(!opened);
    QCOMPARE(MessageBox::shownTexts(), QStringList{"该行未选择商品，无法查看该商品的历史入库单价"});
}

void TestRuku::emptyHistoryKeepsThePrice_data()
{
    QTest::addColumn<bool>("answered");
    // Cancelling returns no value, and taking from an empty history returns an empty string;
    // neither may change the price.
    QTest::newRow("cancelled") << false;
    QTest::newRow("taken from an empty history") << true;
}

void TestRuku::emptyHistoryKeepsThePrice()
{
    QFETCH(bool, answered);
    showForm(QString());
    pick(0, pickedProduct(Water, "矿泉水", "1.2"));
    setQuantity(0, "10");
    documentDialogs().pickHistoryPrice = [&](QWidget *, const QString &, const QString &) {
        return answered ? std::optional<QString>(QString()) : std::optional<QString>();
    };
    form().gridbtndjClick();
    QCOMPARE(lineText(0, "d_spprice"), QString("1.2"));
    // 10 × 1.2 = 12, and the header total shows it as 12.00.
    QCOMPARE(lineText(0, "d_spmoney"), QString("12"));
    QCOMPARE(child<QLineEdit>("Edt_fmoney")->text(), QString("12.00"));
}

// The real dialog over the real history: the product and the supplier as the form has them.
void TestRuku::takenPriceRecomputesTheLine()
{
    // The apostrophes must come back unchanged in HistorySpno and HistorySupplier, and must still
    // match the stored rows.
    const QString spno = QStringLiteral("R'7");
    const QString supplier = QStringLiteral("O'Neil 批发");
    // Two purchases of the same product at 1.1 and 1.4, from different suppliers.
    QVERIFY(!purchase(spno, supplier, "2026-03-01", "1.1").isEmpty());
    QVERIFY(!purchase(spno, "别家", "2026-03-02", "1.4").isEmpty());
    showForm(QString());
    child<ButtonEdit>("pnl_fcom_edt")->setText(supplier);
    pick(0, pickedProduct(spno, "特价水", "2"));
    setQuantity(0, "10");
    // The button sits on the current line's price cell.
    form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form()));
    form().grid()->setFocus();
    auto *button = child<QToolButton>("gridbtndj");
    QTRY_VERIFY(button->isVisible());
    const QRect price = form().grid()->visualRect(
        form().grid()->model()->index(0, form().grid()->findColumn("d_spprice")->index()));
    QCOMPARE(button->geometry().left(), price.left());
    QVERIFY(price.contains(button->geometry()));

    QStringList shown;
    DialogDriver dialogs;
    // The history opens with both purchases. Ticking ck_his narrows it to the form's supplier,
    // leaving the 1.1 row, and BitBtn1 takes that price.
    dialogs.expect<Tf_ruku_history>([&](Tf_ruku_history &history) {
        QVERIFY(QTest::qWaitFor([&] { return history.sql_his()->recordCount() == 2; }, 15000));
        history.findChild<QCheckBox *>("ck_his")->setChecked(true);
        QVERIFY(QTest::qWaitFor([&] { return history.sql_his()->recordCount() == 1; }, 15000));
        const Dataset *rows = history.sql_his();
        shown << rows->field("d_date").text() << rows->field("d_spprice").displayText();
        history.findChild<QAbstractButton *>("BitBtn1")->click();
    });
    button->click();
    // The dialog displays 1.10, while the line stores 1.1.
    QCOMPARE(shown, (QStringList{"2026-03-01", "1.10"}));
    QCOMPARE(HistorySpno, spno);
    QCOMPARE(HistorySupplier, supplier);
    QCOMPARE(lineText(0, "d_spprice"), QString("1.1"));
    // 10 × 1.1 = 11, and the header shows 11.00.
    QCOMPARE(lineText(0, "d_spmoney"), QString("11"));
    QCOMPARE(child<QLineEdit>("Edt_fmoney")->text(), QString("11.00"));
}

// The widgets need the application object this macro creates before any test runs.
QTEST_MAIN(TestRuku)
#include "tst_u_ruku.moc"
