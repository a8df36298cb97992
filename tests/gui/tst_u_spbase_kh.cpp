// The customer prices page: its paged names and the requests it leaves unsent with
// canned replies; a price set here, kept by the stand-in service and offered by the
// outbound note's product picker, end to end.

#include "cannedreplies.h"
#include "dialogdriver.h"
#include "heldreplies.h"
#include "masterdatafixture.h"

#include "database.h"
#include "masterdata/u_people_add.h"
#include "masterdata/u_spbase_add.h"
#include "masterdata/u_spbase_kh.h"
#include "masterdata/u_spbase_sel.h"
#include "pagednameslist.h"
#include "platform/core/dataset.h"
#include "platform/core/programfolder.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/messagebox.h"
#include "u_data.h"
#include "xhttp.h"

#include <QDateTime>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

// A customer from the fixture's data, used by the end-to-end tests.
const QString Customer = QStringLiteral("张记便利店");

// A names page of `count` names.
QByteArray namesPage(int count)
{
    // Names are zero-padded to two digits: a count of 3 gives 客户01, 客户02 and 客户03.
    QStringList items;
    for (int i = 1; i <= count; ++i)
        items << QStringLiteral(R"({"pname":"客户%1"})").arg(i, 2, 10, QChar('0'));
    return CannedReplies::success("\"items\":[" + items.join(',').toUtf8() + "]");
}

// Two quote rows as the service lists them.
QByteArray quotes(const QString &customerPrice = QStringLiteral("2.5"))
{
    // A1's customer price is the parameter and its "k" is "1". A2 has 5 and "0".
    return CannedReplies::success(
        QStringLiteral(R"("items":[)"
                       R"({"id":"1","b_spno":"A1","b_spname":"矿泉水","b_spprice":2,)"
                       R"("k_price":%1,"k":"1"},)"
                       R"({"id":"2","b_spno":"A2","b_spname":"面包","b_spprice":5,)"
                       R"("k_price":5,"k":"0"}])")
            .arg(customerPrice)
            .toUtf8());
}

} // namespace

// Tests either answer chosen service methods with CannedReplies (or hold them with HeldReplies),
// or talk to the fixture's service for the end-to-end cases.
class TestSpbaseKh : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstNamesPageOneSecondAfterShow();
    void namesPaging_data();
    void namesPaging();
    void filterRestartsAtPageOne();
    void missingInputSendsNothing_data();
    void missingInputSendsNothing();
    void priceReply_data();
    void priceReply();
    void earlierQuotesReplyIsDropped();
    void replyAfterThePageIsGoneIsDropped();
    void storedPriceIsListedAndOffered();
    void replyUpdatesTheRowItWasSentFor();
    void newCustomerAndProductAreListed();

private:
    void open();
    void openCanned(CannedReplies &canned);
    void choose(const QString &name);
    void touchNames();
    int rowOf(const QString &spno) const;
    QString priceOf(const QString &spno) const;
    template <class T> T *child(const char *name) const
    {
        return m_page->findChild<T *>(QLatin1String(name));
    }
    QGroupBox *priceBox() const { return child<QGroupBox>("Group_price"); }

    MasterdataFixture m_fixture;
    std::unique_ptr<TF_spbase_kh> m_page;
};

void TestSpbaseKh::initTestCase()
{
    QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorString()));
}

void TestSpbaseKh::init()
{
    MessageBox::clearShown();
    // Logs in as the demo account before each test.
    QVERIFY(m_fixture.login(MasterdataFixture::Demo, MasterdataFixture::DemoPassword));
    MainWidth = 1274;
    MainHeight = 800;
    PageWidth = 1140;
    PageHeight = 700;
    ScaleRate = 1.0;
    // Removes any saved grid settings so that a layout from an earlier run cannot change the grid.
    QFile::remove(programfolder::file(QStringLiteral("Config/gridset")));
}

void TestSpbaseKh::cleanup()
{
    m_page.reset();
    xhttp::finishRunningRequests(10000);
}

// The page shown, its first names page in without waiting for the timer.
void TestSpbaseKh::open()
{
    m_page = std::make_unique<TF_spbase_kh>();
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    // Calls the timer slot directly instead of waiting for it. firstNamesPageOneSecondAfterShow
    // shows the timer fires after 500 ms and within 5 s.
    m_page->Timer1Timer();
    QVERIFY(MasterdataFixture::waitForRequests());
}

void TestSpbaseKh::openCanned(CannedReplies &canned)
{
    // The answers are registered before open(), so both the first names page and the quotes come
    // from them.
    canned.answer("Wpeople.getListPageNames", namesPage(3));
    canned.answer("Wspbasekh.getlistcom", quotes());
    open();
}

void TestSpbaseKh::choose(const QString &name)
{
    auto *list = child<QListWidget>("List_fenlei");
    const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(name));
    // Making a name current asks for that customer's quotes, which the wait lets arrive.
    list->setCurrentItem(found.first());
    QVERIFY(MasterdataFixture::waitForRequests());
}

// What a user does to reach the end of the names: scroll there and move the mouse.
void TestSpbaseKh::touchNames()
{
    auto *list = child<QListWidget>("List_fenlei");
    // Scrolling, a mouse move and a repaint together make the list ask for the next page.
    // namesPaging shows that a repaint alone asks nothing.
    list->scrollToBottom();
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 22), list->viewport()->mapToGlobal(QPointF(20, 22)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &move);
    list->viewport()->grab();
    QCoreApplication::processEvents();
    QVERIFY(MasterdataFixture::waitForRequests());
}

// Returns -1 when no row has that number. priceOf then returns "(no row)", so a failing comparison
// names the cause.
int TestSpbaseKh::rowOf(const QString &spno) const
{
    const Dataset &rows = *m_page->cds_spbase;
    for (int row = 0; row < rows.recordCount(); ++row)
        if (rows.text(row, rows.field("b_spno").index()) == spno)
            return row;
    return -1;
}

QString TestSpbaseKh::priceOf(const QString &spno) const
{
    const Dataset &rows = *m_page->cds_spbase;
    const int row = rowOf(spno);
    return row < 0 ? QStringLiteral("(no row)") : rows.text(row, rows.field("k_price").index());
}

void TestSpbaseKh::firstNamesPageOneSecondAfterShow()
{
    CannedReplies canned;
    canned.answer("Wpeople.getListPageNames", namesPage(3));
    m_page = std::make_unique<TF_spbase_kh>();
    // The size, MainWidth minus 10 by PageHeight, is set before show().
    QCOMPARE(m_page->size(), QSize(MainWidth - 10, PageHeight));
    m_page->show();
    QTest::qWait(500);
    QVERIFY(canned.requests().isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return !canned.requests().isEmpty(); }, 5000));
    QVERIFY(CannedReplies::waitForRequests());
    const QMap<QString, QString> sent = canned.lastFields("Wpeople.getListPageNames");
    QCOMPARE(sent.value("ftype"), QString("ck"));
    QCOMPARE(sent.value("page"), QString("1"));
    // The first request asks for page 1 with 18 names per page and no xlike field.
    QCOMPARE(sent.value("perpage"), QString("18"));
    QVERIFY(!sent.contains("xlike"));
    QCOMPARE(child<QListWidget>("List_fenlei")->count(), 3);
    QCOMPARE(canned.requests().size(), 1);
}

void TestSpbaseKh::namesPaging_data()
{
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<bool>("morePages");
    // Only a page of exactly 18 names, the page size, keeps paging. Both 17 and 19 end it.
    QTest::newRow("18 names keep paging") << 18 << true;
    QTest::newRow("17 names end it") << 17 << false;
    QTest::newRow("19 names end it too") << 19 << false;
}

void TestSpbaseKh::namesPaging()
{
    QFETCH(int, pageSize);
    QFETCH(bool, morePages);
    CannedReplies canned;
    canned.answer("Wpeople.getListPageNames", namesPage(pageSize));
    open();
    // The names alone, drawn without the user, ask nothing.
    child<QListWidget>("List_fenlei")->viewport()->grab();
    QCoreApplication::processEvents();
    QVERIFY(CannedReplies::waitForRequests());
    QCOMPARE(canned.requests().size(), 1);

    // Two touches ask for pages 2 and 3 when paging goes on: 3 requests and 54 names. Otherwise
    // the count stays at one request.
    touchNames();
    touchNames();
    const QMap<QString, QString> sent = canned.lastFields("Wpeople.getListPageNames");
    QCOMPARE(canned.requests().size(), morePages ? 3 : 1);
    if (morePages) {
        QCOMPARE(sent.value("page"), QString("3"));
        QCOMPARE(sent.value("xlike"), QString(""));
        QCOMPARE(m_page->Names->page(), 3);
    }
    QCOMPARE(child<QListWidget>("List_fenlei")->count(), pageSize * (morePages ? 3 : 1));
    QCOMPARE(m_page->Names->hasMore(), morePages);
    // The page counter is the list's own: a later "查询" sends no page number.
    QCOMPARE(child<QLineEdit>("Edit_key")->text(), QString());
    choose("客户02");
    // The quotes request goes out with an empty xlike.
    QCOMPARE(canned.lastFields("Wspbasekh.getlistcom").value("xlike"), QString(""));
}

void TestSpbaseKh::filterRestartsAtPageOne()
{
    CannedReplies canned;
    canned.answer("Wpeople.getListPageNames", namesPage(18));
    open();
    touchNames();
    // After one touch the list is at page 2. The names page registered next answers the filtered
    // requests.
    QCOMPARE(m_page->Names->page(), 2);
    canned.answer("Wpeople.getListPageNames", namesPage(4));
    // The leading space is kept, and the emptied box asks again too. Four names are fewer than 18,
    // so paging ends.
    for (const QString &typed : {QStringLiteral(" 华联"), QString()}) {
        child<QLineEdit>("Edit_kh")->setText(typed);
        QVERIFY(CannedReplies::waitForRequests());
        const QMap<QString, QString> sent = canned.lastFields("Wpeople.getListPageNames");
        QCOMPARE(sent.value("page"), QString("1"));
        QCOMPARE(sent.value("xlike", "(none)"), typed); // as typed, an empty box too
        QCOMPARE(child<QListWidget>("List_fenlei")->count(), 4);
        QVERIFY(!m_page->Names->hasMore());
    }
}

void TestSpbaseKh::missingInputSendsNothing_data()
{
    QTest::addColumn<bool>("nameChosen");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("press");
    QTest::addColumn<QString>("message");
    // An empty message column means no message box is expected.
    QTest::newRow("查询 without a name") << false << ""
                                         << "btn_search"
                                         << "请选择左侧客户名称，再查询相关报价！";
    QTest::newRow("row button without a name") << false << ""
                                               << "grid_btn"
                                               << "请先选择左侧客户名称";
    QTest::newRow("确定 without a name") << false << "3"
                                         << "btn_ok"
                                         << "";
    QTest::newRow("确定 with an empty price") << true << ""
                                              << "btn_ok"
                                              << "";
}

void TestSpbaseKh::missingInputSendsNothing()
{
    QFETCH(bool, nameChosen);
    QFETCH(QString, price);
    QFETCH(QString, press);
    QFETCH(QString, message);
    CannedReplies canned;
    openCanned(canned);
    if (nameChosen) {
        choose("客户02");
        m_page->grid_btnClick();
        QVERIFY(priceBox()->isVisible());
    } else {
        // The quotes of a customer whose name has left the list with a new filter.
        JsonToDataset(m_page->cds_spbase, json::parse(QStringLiteral(R"([{"b_spno":"A1","k_price":2}])")));
    }
    child<QLineEdit>("edt_price")->setText(price);
    // The request count before the press is compared after it, to prove that nothing was sent.
    const qsizetype before = canned.requests().size();
    MessageBox::clearShown();
    if (press == QLatin1String("grid_btn"))
        m_page->grid_btn->click();
    else
        child<QPushButton>(press.toLatin1().constData())->click();
    QVERIFY(CannedReplies::waitForRequests());
    QCOMPARE(canned.requests().size(), before);
    QCOMPARE(MessageBox::shownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(priceBox()->isVisible(), nameChosen);
}

void TestSpbaseKh::priceReply_data()
{
    QTest::addColumn<QByteArray>("reply"); // empty: the network fails
    QTest::addColumn<bool>("boxOpen");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("rowPrice");
    // Only data.code 200 with msg "add" shows 设置成功 and writes the price into the row. Any other
    // reply inside a ret 200 envelope closes the box and leaves the row alone. A service refusal
    // or a network failure keeps the box open.
    QTest::newRow("stored") << CannedReplies::success(R"("msg":"add")") << false << "设置成功"
                            << "3.125";
    QTest::newRow("refused by the method")
        << QByteArray(R"({"ret":200,"data":{"code":500,"msg":"客户报价必须是数字"}})") << false
        << "客户报价必须是数字"
        << "2.5";
    QTest::newRow("another change marker")
        << QByteArray(R"({"ret":200,"data":{"code":"200","msg":"edit"}})") << false << ""
        << "2.5";
    QTest::newRow("refused by the service")
        << QByteArray(R"({"ret":500,"msg":"服务繁忙"})") << true << "服务繁忙"
        << "2.5";
    QTest::newRow("network failure") << QByteArray() << true << "(network)"
                                     << "2.5";
}

void TestSpbaseKh::priceReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, boxOpen);
    QFETCH(QString, message);
    QFETCH(QString, rowPrice);
    CannedReplies canned;
    openCanned(canned);
    if (reply.isEmpty())
        canned.fail("Wspbasekh.insert", "connection reset");
    else
        canned.answer("Wspbasekh.insert", reply);
    choose("客户02");
    m_page->cds_spbase->setRow(rowOf("A1"));
    m_page->grid_btn->click();
    // The box opens with A1's customer price of 2.5 in two places.
    QCOMPARE(child<QLineEdit>("edt_price")->text(), QString("2.50"));
    child<QLineEdit>("edt_price")->setText("3.125");
    MessageBox::clearShown();
    auto *ok = child<QPushButton>("btn_ok");
    ok->click();
    QVERIFY(!ok->isEnabled()); // no second price before the reply
    // The second click meets a disabled button, so exactly one insert is counted below.
    ok->click();
    QVERIFY(CannedReplies::waitForRequests());
    QVERIFY(ok->isEnabled());
    QCOMPARE(canned.requests().last().method, QString("Wspbasekh.insert"));
    const QMap<QString, QString> sent = canned.lastFields("Wspbasekh.insert");
    QCOMPARE(sent.value("kprice"), QString("3.125"));
    QCOMPARE(sent.value("kspno"), QString("A1"));
    QCOMPARE(sent.value("kcom"), QString("客户02"));
    int inserts = 0;
    for (const CannedReplies::Request &request : canned.requests())
        inserts += request.method == QLatin1String("Wspbasekh.insert");
    QCOMPARE(inserts, 1);
    QCOMPARE(priceBox()->isVisible(), boxOpen);
    const QStringList shown = MessageBox::shownTexts();
    if (message == QLatin1String("(network)"))
        QVERIFY2(!shown.isEmpty(), "the failure is told");
    else
        QCOMPARE(shown, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(priceOf("A1"), rowPrice);
}

void TestSpbaseKh::earlierQuotesReplyIsDropped()
{
    CannedReplies canned;
    canned.answer("Wpeople.getListPageNames", namesPage(3));
    open();
    // Answers quotes requests by customer, 1.1 for 客户01 and 3.3 otherwise, and answers everything
    // else with three names.
    HeldReplies held([](const HeldReplies::Fields &fields) {
        if (fields.value("s") == QLatin1String("Wspbasekh.getlistcom"))
            return quotes(fields.value("kcom") == QLatin1String("客户01") ? "1.1" : "3.3");
        return namesPage(3);
    });
    held.holdWhen("kcom", "客户01");
    auto *list = child<QListWidget>("List_fenlei");
    // 客户01 is chosen and its reply held, then 客户03 is chosen. The older reply must not overwrite
    // the newer one: A1 shows 3.3 and the customer box shows 客户03.
    list->setCurrentRow(0);
    list->setCurrentRow(2);
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(held.requestCount(), 2);
    QCOMPARE(priceOf("A1"), QString("3.3"));
    QCOMPARE(child<QLineEdit>("edt_com")->text(), QString("客户03"));
}

void TestSpbaseKh::replyAfterThePageIsGoneIsDropped()
{
    CannedReplies canned;
    openCanned(canned);
    canned.answer("Wspbasekh.insert", CannedReplies::success(R"("msg":"add")"));
    choose("客户02");
    // No row was chosen, yet the request below names A1.
    m_page->grid_btn->click();
    child<QPushButton>("btn_ok")->click();
    MessageBox::clearShown();
    m_page.reset(); // the main window replaced the page
    QVERIFY(CannedReplies::waitForRequests());
    QCOMPARE(canned.lastFields("Wspbasekh.insert").value("kspno"), QString("A1"));
    QCOMPARE(MessageBox::shownTexts(), QStringList());
}

void TestSpbaseKh::storedPriceIsListedAndOffered()
{
    open();
    choose(Customer);
    QVERIFY(m_page->cds_spbase->recordCount() > 2);
    // The stored customer price, as opposed to the product's sale price.
    QCOMPARE(priceOf("100001"), QString("1.8")); // its own price
    m_page->cds_spbase->setRow(rowOf("100003"));
    m_page->grid_btn->click();
    QVERIFY(priceBox()->isVisible());
    QCOMPARE(child<QLineEdit>("edt_com")->text(), Customer);
    QCOMPARE(child<QLineEdit>("Edt_spno")->text(), QString("100003"));
    // More decimals than the box shows are kept and sent as typed.
    child<QLineEdit>("edt_price")->setText("6.125");
    child<QPushButton>("btn_ok")->click();
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(MessageBox::lastText(), QString("设置成功"));
    QVERIFY(!priceBox()->isVisible());
    QCOMPARE(priceOf("100003"), QString("6.125"));

    // Reads the service's database file directly to check the price as stored, text "6.125"
    // included.
    Database db(m_fixture.service().dbFile().toStdString());
    Statement stored =
        db.query("SELECT price FROM spbasekh WHERE kcom = ? AND b_spno = '100003'", Customer.toStdString());
    QVERIFY(stored.next());
    QCOMPARE(stored.text(0), std::string("6.125"));

    // The outbound note's picker offers it for this customer.
    SpbaseSelCustomer = Customer;
    SpbaseSelSide = QStringLiteral("ck");
    TF_spbase_sel picker;
    picker.show();
    QVERIFY(MasterdataFixture::waitForRequests());
    const Dataset &offered = *picker.cds_spbasesel;
    QString offeredPrice;
    for (int row = 0; row < offered.recordCount(); ++row)
        if (offered.text(row, offered.field("b_spno").index()) == QLatin1String("100003"))
            offeredPrice = offered.text(row, offered.field("k_price").index());
    QCOMPARE(offeredPrice, QString("6.125"));
    SpbaseSelCustomer.clear();
}

void TestSpbaseKh::replyUpdatesTheRowItWasSentFor()
{
    open();
    choose(Customer);
    Dataset &rows = *m_page->cds_spbase;
    rows.setRow(rowOf("100002"));
    m_page->grid_btn->click();
    const QString other = priceOf("100004");
    child<QLineEdit>("edt_price")->setText("9.5");
    child<QPushButton>("btn_ok")->click();
    // The reply must update the row it was sent for, not the current row, and must leave the
    // current row where the user moved it.
    rows.setRow(rowOf("100004")); // the keyboard moves on before the reply
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(MessageBox::lastText(), QString("设置成功"));
    QCOMPARE(priceOf("100002"), QString("9.5"));
    QCOMPARE(priceOf("100004"), other);
    QCOMPARE(rows.row(), rowOf("100004"));
}

void TestSpbaseKh::newCustomerAndProductAreListed()
{
    open();
    choose(Customer);
    // A name based on the time, so repeated runs do not meet an earlier stored customer.
    const QString name = "报价客户" + QString::number(QDateTime::currentMSecsSinceEpoch());
    {
        DialogDriver dialogs;
        dialogs.expect<TF_people_add>([&](TF_people_add &editor) {
            editor.findChild<QLineEdit *>("pnl_pname_edt")->setText(name);
            editor.findChild<QPushButton *>("btn_ok")->click();
        });
        // CurId is given a leftover value before the add. The new customer must still appear at
        // the end of the list.
        CurId = QStringLiteral("stale");
        m_page->MaddcomClick();
    }
    QCOMPARE(PeopleType, QString("ck"));
    auto *list = child<QListWidget>("List_fenlei");
    QCOMPARE(list->item(list->count() - 1)->text(), name);

    const int before = m_page->cds_spbase->recordCount();
    {
        DialogDriver dialogs;
        dialogs.expect<TF_spbase_add>([&](TF_spbase_add &editor) {
            editor.findChild<QLineEdit *>("pnl_b_spname_edt")->setText("报价新品");
            editor.findChild<QLineEdit *>("pnl_b_spno_edt")->setText("KH-1");
            editor.findChild<QLineEdit *>("pnl_b_spprice_edt")->setText("7.5");
            editor.findChild<QPushButton *>("btn_ok")->click();
        });
        m_page->MaddspClick();
    }
    // The new product is listed with its sale price as the customer price and becomes the current
    // row.
    QCOMPARE(m_page->cds_spbase->recordCount(), before + 1);
    QCOMPARE(priceOf("KH-1"), QString("7.5"));
    QCOMPARE(m_page->cds_spbase->field("b_spname").text(), QString("报价新品"));
}

QTEST_MAIN(TestSpbaseKh)
#include "tst_u_spbase_kh.moc"
