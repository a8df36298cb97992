// The document lists and line queries against the stand-in service with the demo
// ledger and a few hundred more documents: the pages from the main window, paging
// and sums past both ends, advanced conditions the service refuses, opening a
// document for change and saving it, and deleting one with its stock.

#include "masterdatafixture.h"

#include "database.h"
#include "documents/u_chuku.h"
#include "documents/u_chuku_list.h"
#include "documents/u_chuku_list_son.h"
#include "documents/u_ruku_list.h"
#include "documents/u_ruku_list_son.h"
#include "platform/core/dataset.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/findbyname.h"
#include "platform/widgets/messagebox.h"
#include "u_data.h"
#include "u_main.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace {

// Drives the outbound and inbound list pages of the main window against a service whose database
// file the fixture exposes, so each test acts through page slots and then checks labels, datasets
// and rows read straight from that file. initTestCase starts the fixture and appends Extra
// documents in one transaction. init logs in, sets the session globals and builds a fresh Tf_main,
// and cleanup destroys it. openPage and query follow every action with a wait on outstanding
// requests, so assertions see finished replies rather than a page still loading.
constexpr int Extra = 300; // outbound documents of 华北客户 added to the demo ledger, amount 2 each

// Same yyyy-MM-dd form is written into sysmain.xdate and into fdate of the inserted documents, so
// both carry one date.
QString today()
{
    return QDate::currentDate().toString("yyyy-MM-dd");
}

// Database::run takes std::string parameters, so the date is converted once here for the inserts.
std::string todayText()
{
    return today().toStdString();
}

} // namespace

// Database changes persist across slots in one run, so later slots see the documents earlier ones
// added, edited or deleted.
class TestChukuList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pagesFromTheMainWindow_data();
    void pagesFromTheMainWindow();
    void pagingPastTheEnds();
    void advancedRefusedAndQuoted();
    void lineQueryShowsLines();
    void openForChangeAndSave();
    void deleteRevertsStock();

private:
    // Returns null when the current page is not a T, which openForChangeAndSave uses to wait until
    // the list replaces the form.
    template <class T> T *page() const { return qobject_cast<T *>(m_main->currentPage()); }
    PagedListPage *list() const { return qobject_cast<PagedListPage *>(m_main->currentPage()); }
    // Opens the page of `item` and waits for its first query.
    bool openPage(const QString &item);
    // Takes a pointer to a PagedListPage slot, calls it on the current page and reports whether
    // the requests it started finished.
    bool query(void (PagedListPage::*click)());
    double stockOf(const QString &spno);
    // The label is looked up by object name with no null check, so the name must exist on the
    // current list page.
    QString label(const char *name) const { return list()->findChild<QLabel *>(QLatin1String(name))->text(); }

    MasterdataFixture m_fixture;
    // Held by pointer so init can build a new window and cleanup can destroy it for every slot.
    std::unique_ptr<Tf_main> m_main;
};

void TestChukuList::initTestCase()
{
    QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorString()));
    Database db(m_fixture.service().dbFile().toStdString());
    // All Extra insert and update pairs are committed together at the end of the loop.
    Transaction transaction(db);
    for (int i = 0; i < Extra; ++i) {
        // INSERT ... SELECT copies the ledger from the demo01 user row, so the documents belong to
        // the demo ledger, and fno starts empty.
        db.run("INSERT INTO fstock (ledger, fno, ftype, fdh, fdate, fcom, fmoney, fuser, fname)"
               " SELECT ledger, '', 'ck', 'HB', ?, '华北客户', 2, 'demo01', '演示账号' FROM users WHERE "
               "login = 'demo01'",
               todayText());
        const std::int64_t id = db.lastInsertId();
        // The generated id makes each number unique, e.g. id 1234 gives fno ck1234 and fdh HB1234.
        db.run("UPDATE fstock SET fno = 'ck' || id, fdh = 'HB' || id WHERE id = ?", id);
    }
    transaction.commit();
}

void TestChukuList::init()
{
    QVERIFY(m_fixture.login(MasterdataFixture::Demo, MasterdataFixture::DemoPassword));
    sysmain.xdate = today();
    // With 20 per page the 300 added documents fill exactly 15 pages.
    sysmain.perpage = QStringLiteral("20");
    sysmain.date_set = 2;
    sysmain.svermsg = QStringLiteral("0"); // no update prompt
    // Each slot then sees only the messages it caused.
    MessageBox::clearShown();
    m_main = std::make_unique<Tf_main>();
    m_main->show();
}

void TestChukuList::cleanup()
{
    // Waiting first keeps any reply from arriving at a page that has already been destroyed.
    QVERIFY(MasterdataFixture::waitForRequests());
    m_main.reset();
    // Flushes objects queued with deleteLater so no page outlives the window into the next slot.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // openForChangeAndSave sets CurId via the edit button, so it is reset for the next slot.
    CurId.clear();
}

bool TestChukuList::openPage(const QString &item)
{
    // By name, ignoring case, as the document forms press them.
    if (!findbyname::press(m_main.get(), item))
        return false;
    PagedListPage *p = list();
    // lab_now reads "0" until the first query fills the page, so the wait (up to 15 s) ends on
    // that reply before the remaining requests are drained.
    return p && QTest::qWaitFor([p] { return p->lab_now->text() != "0"; }, 15000) &&
           MasterdataFixture::waitForRequests();
}

bool TestChukuList::query(void (PagedListPage::*click)())
{
    (list()->*click)();
    return MasterdataFixture::waitForRequests();
}

double TestChukuList::stockOf(const QString &spno)
{
    Database db(m_fixture.service().dbFile().toStdString());
    Statement row = db.query("SELECT b_kunum FROM spbase WHERE b_spno = ?", spno.toStdString());
    // b_kunum is read as text and parsed with strtod; -1 marks goods with no spbase row, as
    // opposed to zero stock.
    return row.next() ? std::strtod(row.text(0).c_str(), nullptr) : -1;
}

void TestChukuList::pagesFromTheMainWindow_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("grid");

    // item is the menu object name; the test lowers it to show that press ignores case.
    QTest::newRow("outbound list") << "Mchukulist"
                                   << "出库单管理"
                                   << "DBG_chukulist";
    QTest::newRow("inbound list") << "Mrukulist"
                                  << "入库单管理"
                                  << "DBG_rukulist";
    QTest::newRow("outbound lines") << "Mchukuson"
                                    << "出库明细查询"
                                    << "DBG_chukuson";
    QTest::newRow("inbound lines") << "Mrukuson"
                                   << "入库明细查询"
                                   << "DBG_rukuson";
}

void TestChukuList::pagesFromTheMainWindow()
{
    QFETCH(QString, item);
    QFETCH(QString, title);
    QFETCH(QString, grid);
    QVERIFY(openPage(item.toLower()));
    QCOMPARE(m_main->findChild<QLabel *>("l_title")->text(), title);
    QCOMPARE(list()->grid()->objectName(), grid);
    // The demo ledger shows a newcomer something on every page.
    QVERIFY(list()->dataset()->recordCount() > 0);
    QCOMPARE(label("lab_now"), QString("1"));
    // Lab_count holds the number of pages, not rows.
    QVERIFY(label("Lab_count").toInt() >= 1);
    QVERIFY(label("Lab_sum").toDouble() > 0);
    QVERIFY(MessageBox::shownTexts().isEmpty());
}

void TestChukuList::pagingPastTheEnds()
{
    QVERIFY(openPage("mchukulist"));
    PagedListPage *p = list();
    p->Edt_key->setText(QStringLiteral("华北"));
    QVERIFY(query(&PagedListPage::btn_searchClick));
    // The keyword is expected to match only the added documents: 300 rows / 20 per page = 15
    // pages, and 300 × 2 = 600 for the sum.
    QCOMPARE(label("Lab_count"), QString::number(Extra / 20));
    QCOMPARE(label("Lab_sum"), QString::number(Extra * 2));
    // On page 1 the previous button stays on page 1 and only reports the first page.
    QVERIFY(query(&PagedListPage::btn_prevClick));
    QCOMPARE(MessageBox::lastText(), QStringLiteral("已到首页"));
    QVERIFY(query(&PagedListPage::btn_nextClick));
    QCOMPARE(label("lab_now"), QString("2"));
    // The foot button jumps to page 15, which holds a full 20 rows because 300 divides evenly.
    QVERIFY(query(&PagedListPage::btn_footClick));
    QCOMPARE(label("lab_now"), QString::number(Extra / 20));
    QCOMPARE(p->dataset()->recordCount(), 20);
    // Cleared so lastText below can only come from the next click at the last page.
    MessageBox::clearShown();
    QVERIFY(query(&PagedListPage::btn_nextClick));
    QCOMPARE(MessageBox::lastText(), QStringLiteral("已到尾页"));
    QVERIFY(query(&PagedListPage::btn_headClick));
    QCOMPARE(label("lab_now"), QString("1"));
    // After the head button, the first row on page 1 belongs to the filtered customer.
    QCOMPARE(p->dataset()->field("fcom").text(), QStringLiteral("华北客户"));
    // A keyword that finds nothing: one empty page, and 下一页 stays put.
    p->Edt_key->setText(QStringLiteral("没有这个客户"));
    QVERIFY(query(&PagedListPage::btn_searchClick));
    // An empty result still reports one page and a sum of 0.
    QCOMPARE(label("Lab_count"), QString("1"));
    QCOMPARE(label("Lab_sum"), QString("0"));
    QVERIFY(p->dataset()->isEmpty());
    QVERIFY(query(&PagedListPage::btn_nextClick));
    QCOMPARE(MessageBox::lastText(), QStringLiteral("已到尾页"));
}

void TestChukuList::advancedRefusedAndQuoted()
{
    {
        Database db(m_fixture.service().dbFile().toStdString());
        // The doubled quote stores O'Neil; the name has a quote and a percent sign to test that
        // the advanced value is matched literally. The inner block closes this Database before the
        // page opens.
        db.run("INSERT INTO fstock (ledger, fno, ftype, fdh, fdate, fcom, fmoney, fuser, fname)"
               " SELECT ledger, 'ckq1', 'ck', 'Q1', ?, 'O''Neil 50%', 77, 'demo01', '演示账号'"
               " FROM users WHERE login = 'demo01'",
               todayText());
    }
    QVERIFY(openPage("mchukulist"));
    PagedListPage *p = list();
    // Called before the advanced fields are filled, as a user does before an advanced search.
    p->Edt_keyButtonClick();
    p->Com_akey->setCurrentText(QStringLiteral("客户"));
    p->Edt_avalue->setText(QStringLiteral("O'Neil 50%"));
    QVERIFY(query(&PagedListPage::btn_hightClick));
    // Exactly one row means the quote ended nothing early and % was not taken as a wildcard.
    QCOMPARE(p->dataset()->recordCount(), 1);
    QCOMPARE(label("Lab_sum"), QString("77"));
    // A refusal shows the service's message and keeps the rows.
    p->Com_akey->setCurrentText(QStringLiteral("金额"));
    p->Edt_avalue->setText(QStringLiteral("七十"));
    QVERIFY(query(&PagedListPage::btn_hightClick));
    QCOMPARE(MessageBox::lastText(), QStringLiteral("该查询条件的值必须是数字：fmoney"));
    // The refused query left the earlier single row in the dataset.
    QCOMPARE(p->dataset()->recordCount(), 1);
}

void TestChukuList::lineQueryShowsLines()
{
    QVERIFY(openPage("mrukuson"));
    PagedListPage *p = list();
    // Inbound line query with the condition quantity > 30, set through the advanced fields.
    p->Edt_keyButtonClick();
    p->Com_akey->setCurrentText(QStringLiteral("数量"));
    p->Com_atype->setCurrentText(QStringLiteral(">"));
    p->Edt_avalue->setText("30");
    QVERIFY(query(&PagedListPage::btn_hightClick));
    QVERIFY(!p->dataset()->isEmpty());
    // Walks the whole dataset from first to eof, so every returned line must exceed 30.
    for (p->dataset()->first(); !p->dataset()->eof(); p->dataset()->next())
        QVERIFY(p->dataset()->field("d_spnum").toDouble() > 30);
    // The grid of the line page titles its document number column as an inbound number.
    QCOMPARE(p->grid()->findColumn("d_fdh")->title(), QStringLiteral("入库单号"));
}

void TestChukuList::openForChangeAndSave()
{
    QVERIFY(openPage("mchukulist"));
    auto *l = page<TF_chuku_list>();
    l->Edt_key->setText(QStringLiteral("华联超市"));
    QVERIFY(query(&PagedListPage::btn_searchClick));
    QVERIFY(!l->dataset()->isEmpty());
    // The first matching document becomes current, and its fno is read before the edit switches
    // pages.
    l->dataset()->setRow(0);
    const QString fno = l->dataset()->field("fno").text();
    // The edit button puts the current fno into CurId and opens the outbound form in place of the
    // list.
    l->btn_editClick();
    QCOMPARE(CurId, fno);
    QCOMPARE(m_main->findChild<QLabel *>("l_title")->text(), QStringLiteral("出库单修改"));
    auto *form = page<TF_chuku>();
    QVERIFY(form);
    // The form loads the document by request, so its fields are read only after that finishes.
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(form->documentNo(), fno);
    QCOMPARE(form->findChild<ButtonEdit *>("pnl_fcom_edt")->text(), QStringLiteral("华联超市"));
    form->findChild<QLineEdit *>("pnl_fpeople_edt")->setText(QStringLiteral("改过的联系人"));
    // Saves the form; the check below reads fpeople straight from the database to confirm the
    // change reached the service.
    form->SpeedButton1Click();
    // After the save the outbound list takes the page again.
    QVERIFY(QTest::qWaitFor([this] { return page<TF_chuku_list>() != nullptr; }, 15000));
    QVERIFY(MessageBox::shownTexts().contains(QStringLiteral("保存成功！")));
    Database db(m_fixture.service().dbFile().toStdString());
    Statement row = db.query("SELECT fpeople FROM fstock WHERE fno = ?", fno.toStdString());
    QVERIFY(row.next());
    QCOMPARE(QString::fromStdString(row.text(0)), QStringLiteral("改过的联系人"));
}

void TestChukuList::deleteRevertsStock()
{
    QVERIFY(openPage("mrukulist"));
    auto *l = page<TF_ruku_list>();
    // The first row of the inbound list is the document deleted below.
    l->dataset()->setRow(0);
    const QString fno = l->dataset()->field("fno").text();
    Database db(m_fixture.service().dbFile().toStdString());
    QString spno;
    double quantity = 0;
    {
        // Sums one goods number over all lines of that document, so goods on several lines count
        // in full.
        Statement line = db.query("SELECT s.d_spno, SUM(s.d_spnum) FROM stock s JOIN fstock f ON f.id = s.doc"
                                  " WHERE f.fno = ? GROUP BY s.d_spno LIMIT 1",
                                  fno.toStdString());
        QVERIFY(line.next());
        spno = QString::fromStdString(line.text(0));
        quantity = std::strtod(line.text(1).c_str(), nullptr);
    }
    // Stock before the delete, compared after it to the same value minus quantity.
    const double stock = stockOf(spno);
    const int rows = l->dataset()->recordCount();
    // Answers the delete confirmation with OK before the button asks it.
    MessageBox::queueAnswer(QMessageBox::Ok);
    l->btn_delClick();
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(MessageBox::lastText(), QStringLiteral("删除成功"));
    // The deleted document also leaves the shown dataset.
    QCOMPARE(l->dataset()->recordCount(), rows - 1);
    // Goods received go out of the stock again, and the payable goes with the document.
    QCOMPARE(stockOf(spno), stock - quantity);
    // Both the document row in fstock and its row in money are gone from the database.
    QVERIFY(!db.query("SELECT 1 FROM fstock WHERE fno = ?", fno.toStdString()).next());
    QVERIFY(!db.query("SELECT 1 FROM money WHERE fno = ?", fno.toStdString()).next());
}

QTEST_MAIN(TestChukuList)
#include "tst_u_chuku_list.moc"
