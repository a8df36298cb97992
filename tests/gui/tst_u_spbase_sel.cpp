#include "cannedreplies.h"
#include "dialogdriver.h"
#include "masterdatafixture.h"

#include "database.h"
#include "masterdata/u_spbase_add.h"
#include "masterdata/u_spbase_sel.h"
#include "platform/core/dataset.h"
#include "platform/core/programfolder.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/messagebox.h"
#include "u_data.h"
#include "xhttp.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

// The session's settings tree, as a login reply would give it.
void useJsonset(const QString &tree)
{
    // The display formats are set again after every load of the tree, so a test that swaps in its
    // own tree also gets that tree's decimal places.
    LoadJsonset(json::parse(tree));
    SetDisplayFormats();
}

// The demo ledger gets this many products of one category besides its own few.
constexpr int BatchSize = 100;
// Batch is both the category of the added products and the first part of their names, so keyword
// searches on "批量" reach them too.
const QString Batch = QStringLiteral("批量");

} // namespace

// The picker lives in a unique_ptr so that cleanup can destroy it before waiting on requests, and
// a test can replace it with a fresh one.
class TestSpbaseSel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstLoadLeavesOnCreation();
    void hundredRowsShowNote_data();
    void hundredRowsShowNote();
    void categoryFilter_data();
    void categoryFilter();
    void customerPrice();
    void sideDecidesPriceColumn_data();
    void sideDecidesPriceColumn();
    void resultFollowsColumnOrder();
    void emptyListChoosesEmptyValues();
    void refusedReplyChangesNothing();
    void malformedListChangesNothing();
    void lateReplyIsDropped_data();
    void lateReplyIsDropped();
    void newProductIsAppended();
    void pickProductHandsOverTheChoice_data();
    void pickProductHandsOverTheChoice();
    void gridLayoutMenu();
    void looksFinished();

private:
    void open(bool show = true);
    QStringList categories() const;
    QStringList column(const char *field) const;

    MasterdataFixture m_fixture;
    std::unique_ptr<TF_spbase_sel> m_picker;
    QString m_jsonset;
};

void TestSpbaseSel::initTestCase()
{
    QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorString()));
    // The settings tree is saved right after the first login so that init can put it back after a
    // test replaces it.
    m_jsonset = json::dump(sysmain.jsonset);

    Database db(m_fixture.service().dbFile().toStdString());
    Transaction transaction(db);
    for (int i = 1; i <= BatchSize; ++i) {
        // Numbers are padded to three digits, e.g. 5 gives "005", so the products read P005, 批量005
        // and 注=005; the note deliberately holds an "=".
        const std::string n = QStringLiteral("%1").arg(i, 3, 10, QChar('0')).toStdString();
        // Ledger and user are copied from the demo01 row of users, so the added products belong to
        // the ledger the tests log in to.
        db.run("INSERT INTO spbase (ledger, b_spno, b_spname, b_fenlei, b_spprice, b_spother3, fuser) "
               "SELECT ledger, ?, ?, ?, 5, ?, login FROM users WHERE login = 'demo01'",
               "P" + n, Batch.toStdString() + n, Batch.toStdString(), "注=" + n);
    }
    // All 100 inserts go in one transaction and become visible together at this commit.
    transaction.commit();
}

void TestSpbaseSel::init()
{
    MessageBox::clearShown();
    useJsonset(m_jsonset);
    QVERIFY(m_fixture.login(MasterdataFixture::Demo, MasterdataFixture::DemoPassword));
    // The picker reads these globals, so each test starts from no customer, the outbound side "ck"
    // and no earlier result.
    SpbaseSelCustomer.clear();
    SpbaseSelSide = QStringLiteral("ck");
    SpbaseSelResult.clear();
    MainWidth = 1274;
    PageWidth = 1140;
    PageHeight = 700;
    ScaleRate = 1.0;
    // Removing the saved layout keeps the column order stored by gridLayoutMenu from reaching
    // later pickers.
    QFile::remove(programfolder::file(QStringLiteral("Config/gridset")));
}

void TestSpbaseSel::cleanup()
{
    // The picker goes first, then running requests get up to 10 s to finish, so no reply reaches a
    // picker made by the next test.
    m_picker.reset();
    xhttp::finishRunningRequests(10000);
}

void TestSpbaseSel::open(bool show)
{
    m_picker = std::make_unique<TF_spbase_sel>();
    if (show) {
        m_picker->show();
        // Waiting until the window is exposed means visibility and size checks see a laid-out
        // dialog.
        QVERIFY(QTest::qWaitForWindowExposed(m_picker.get()));
    }
    QVERIFY(MasterdataFixture::waitForRequests());
}

QStringList TestSpbaseSel::categories() const
{
    QStringList names;
    auto *list = m_picker->findChild<QListWidget *>("List_fenlei");
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

QStringList TestSpbaseSel::column(const char *field) const
{
    QStringList values;
    Dataset *rows = m_picker->cds_spbasesel;
    for (int row = 0; row < rows->recordCount(); ++row)
        values << rows->text(row, rows->field(QLatin1String(field)).index());
    return values;
}

void TestSpbaseSel::firstLoadLeavesOnCreation()
{
    open(false); // never shown: the constructor sent the request
    QCOMPARE(categories().mid(0, 5), (QStringList{"全部商品", "饮料", "零食", "日用品", Batch}));
    QCOMPARE(m_picker->cds_spbasesel->recordCount(), BatchSize); // the first 100 of 106
    QCOMPARE(column("b_spno").first(), QStringLiteral("100001"));
    QCOMPARE(m_picker->findChild<QListWidget *>("List_fenlei")->item(1)->sizeHint().height(), 38);
    // The dialog takes the page size set in init, 1140 by 700.
    QCOMPARE(m_picker->size(), QSize(PageWidth, PageHeight));
}

void TestSpbaseSel::hundredRowsShowNote_data()
{
    QTest::addColumn<QString>("category"); // empty: search by keyword
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("rows");
    QTest::newRow("exactly 100 in a category") << Batch << "" << 100;
    // Names 批量001 to 批量099 contain "批量0" but 批量100 does not, hence 99 rows.
    QTest::newRow("99 by keyword") << ""
                                   << "批量0" << 99;
    QTest::newRow("blank keyword lists all") << ""
                                             << "   " << 100;
    QTest::newRow("nothing found") << ""
                                   << "没有这种商品" << 0;
}

void TestSpbaseSel::hundredRowsShowNote()
{
    QFETCH(QString, category);
    QFETCH(QString, keyword);
    QFETCH(int, rows);
    open();
    auto *note = m_picker->findChild<QLabel *>("L_msg");
    QVERIFY(note->isVisible()); // the first load had 100
    if (category.isEmpty()) {
        m_picker->findChild<QLineEdit *>("Edit_key")->setText(keyword);
        m_picker->findChild<QToolButton *>("SpeedButton1")->click();
    } else {
        auto *list = m_picker->findChild<QListWidget *>("List_fenlei");
        // Choosing a category item is enough to send the filtered query; no button is pressed.
        list->setCurrentItem(list->findItems(category, Qt::MatchExactly).first());
    }
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(m_picker->cds_spbasesel->recordCount(), rows);
    // The note shows only at exactly 100 rows; 99 or 0 hide it.
    QCOMPARE(note->isVisible(), rows == 100);
    QVERIFY(categories().contains(Batch)); // a search leaves the categories alone
}

void TestSpbaseSel::categoryFilter_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("one category") << "饮料" << QStringList{"100001", "100002"};
    QTest::newRow("all products") << "全部商品" << QStringList();
}

void TestSpbaseSel::categoryFilter()
{
    QFETCH(QString, category);
    QFETCH(QStringList, numbers);
    open();
    auto *list = m_picker->findChild<QListWidget *>("List_fenlei");
    // Going to another category first means the chosen one, even "全部商品", is a real change from a
    // filtered list.
    list->setCurrentItem(list->findItems("零食", Qt::MatchExactly).first());
    QVERIFY(MasterdataFixture::waitForRequests());
    list->setCurrentItem(list->findItems(category, Qt::MatchExactly).first());
    QVERIFY(MasterdataFixture::waitForRequests());
    if (numbers.isEmpty())
        QCOMPARE(m_picker->cds_spbasesel->recordCount(), 100);
    else
        QCOMPARE(column("b_spno"), numbers);

    // Taking the selection away sends nothing.
    list->clearSelection();
    // Checked right away, with no wait: clearing the selection must not start a request.
    QCOMPARE(xhttp::runningRequests(), 0);
}

void TestSpbaseSel::customerPrice()
{
    SpbaseSelCustomer = QStringLiteral("张记便利店");
    open();
    m_picker->findChild<QLineEdit *>("Edit_key")->setText("10000");
    m_picker->findChild<QToolButton *>("SpeedButton1")->click();
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(column("b_spno").mid(0, 2), (QStringList{"100001", "100002"}));
    QCOMPARE(column("k_price").mid(0, 2), (QStringList{"1.8", "3.5"})); // own price, then the sale price
}

void TestSpbaseSel::sideDecidesPriceColumn_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<bool>("inboundPriceShown");
    QTest::newRow("outbound") << "ck" << false;
    QTest::newRow("inbound") << "rk" << true;
}

void TestSpbaseSel::sideDecidesPriceColumn()
{
    QFETCH(QString, side);
    QFETCH(bool, inboundPriceShown);
    // The side is set before the picker is made, and column visibility is checked straight after
    // open().
    SpbaseSelSide = side;
    open();
    DataGrid *grid = m_picker->DBG_spsel;
    QCOMPARE(grid->findColumn("b_cgprice")->isVisible(), inboundPriceShown);
    QCOMPARE(grid->findColumn("k_price")->isVisible(), !inboundPriceShown);
    QCOMPARE(grid->findColumn("b_cbprice")->isVisible(), false);
    QCOMPARE(grid->findColumn("k_price")->displayFormat(), QStringLiteral("#0.00"));
}

void TestSpbaseSel::pickProductHandsOverTheChoice_data()
{
    QTest::addColumn<bool>("choose");
    QTest::newRow("chosen") << true;
    QTest::newRow("closed without a choice") << false;
}

void TestSpbaseSel::pickProductHandsOverTheChoice()
{
    QFETCH(bool, choose);
    QString shownRow;
    // The zero timer fires once pickProduct's modal dialog is running, finds it as the active
    // modal widget, and either picks row 0 or rejects when loading failed, no choice is wanted or
    // the list is empty.
    QTimer::singleShot(0, this, [&] {
        auto *picker = qobject_cast<TF_spbase_sel *>(QApplication::activeModalWidget());
        if (!picker)
            return;
        if (!MasterdataFixture::waitForRequests() || !choose || picker->cds_spbasesel->isEmpty()) {
            picker->reject();
            return;
        }
        picker->cds_spbasesel->setRow(0);
        shownRow = picker->cds_spbasesel->field(QStringLiteral("b_spno")).text();
        picker->btn_okClick();
    });
    const std::optional<QStringList> row =
        pickProduct(nullptr, QStringLiteral("华联超市"), QStringLiteral("rk"));
    // Customer and side are stored in the globals whether or not a product is chosen.
    QCOMPARE(SpbaseSelCustomer, QString("华联超市"));
    QCOMPARE(SpbaseSelSide, QString("rk"));
    QCOMPARE(row.has_value(), choose);
    if (choose) {
        QVERIFY(!shownRow.isEmpty());
        QCOMPARE(*row, SpbaseSelResult);
        QCOMPARE(SpbaseSelValue(*row, QStringLiteral("b_spno")), shownRow);
    }
}

void TestSpbaseSel::resultFollowsColumnOrder()
{
    // b_spother2 is hidden and b_spother3 is renamed, while b_spother1 keeps its default title
    // because the tree does not name it.
    useJsonset(QStringLiteral(R"({"mainset":{"num_dj":2,"num_sl":0,"num_je":2},)"
                              R"("spbase":{"b_spother2":{"title":"产地","visible":false},)"
                              R"("b_spother3":{"title":"说明","visible":true}}})"));
    open();
    DataGrid *grid = m_picker->DBG_spsel;
    QCOMPARE(grid->findColumn("b_spother2")->isVisible(), false);
    QCOMPARE(grid->findColumn("b_spother3")->title(), QStringLiteral("说明"));
    QCOMPARE(grid->findColumn("b_spother1")->title(), QStringLiteral("备用1"));
    // Moving the note column to the front must move its line to the front of the result, since the
    // lines follow the grid's column order.
    grid->moveColumn(grid->findColumn("b_spother3")->index(), 0);
    m_picker->cds_spbasesel->setRow(10); // P005, whose note holds "="
    m_picker->findChild<QPushButton *>("btn_ok")->click();
    QCOMPARE(m_picker->result(), int(QDialog::Accepted));
    // Eleven lines, one per column in display order; SpbaseSelValue gives everything after the
    // first "=", so the note keeps its own "=".
    QCOMPARE(SpbaseSelResult, (QStringList{"b_spother3=注=005", "b_spno=P005", "b_spname=批量005",
                                           "b_spxh=", "b_spother1=", "b_spdw=", "b_cgprice=0", "k_price=5",
                                           "b_kunum=0", "b_spother2=", "b_cbprice=0"}));
    QCOMPARE(SpbaseSelValue("b_spother3"), QStringLiteral("注=005"));
    QCOMPARE(SpbaseSelValue("id"), QString()); // no column, no line
}

void TestSpbaseSel::emptyListChoosesEmptyValues()
{
    open();
    m_picker->findChild<QLineEdit *>("Edit_key")->setText("没有这种商品");
    m_picker->findChild<QToolButton *>("SpeedButton1")->click();
    QVERIFY(MasterdataFixture::waitForRequests());
    // A double click on the empty grid must leave the picker open, and OK then returns one empty
    // value per column.
    QTest::mouseDClick(m_picker->DBG_spsel->viewport(), Qt::LeftButton);
    m_picker->findChild<QPushButton *>("btn_ok")->click();
    QCOMPARE(m_picker->result(), int(QDialog::Accepted));
    QCOMPARE(SpbaseSelResult.size(), 11);
    for (const QString &line : SpbaseSelResult)
        QVERIFY2(line.endsWith('='), qPrintable(line));
}

void TestSpbaseSel::refusedReplyChangesNothing()
{
    open();
    const QStringList before = categories();
    // With the expired token the service refuses the search: one message, and the earlier 100
    // rows, note and categories stay.
    sysmain.token = QStringLiteral("expired");
    m_picker->findChild<QLineEdit *>("Edit_key")->setText("饮");
    m_picker->findChild<QToolButton *>("SpeedButton1")->click();
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(MessageBox::shownTexts().size(), 1);
    QCOMPARE(m_picker->cds_spbasesel->recordCount(), 100);
    QVERIFY(m_picker->findChild<QLabel *>("L_msg")->isVisible());
    QCOMPARE(categories(), before);
}

void TestSpbaseSel::malformedListChangesNothing()
{
    // The second item's id is not valid JSON, so the whole list must be rejected.
    const QByteArray broken = CannedReplies::success(
        R"("fenlei":[{"fname":"新分类"}],"items":[{"id":"9","b_spname":"新商品"},{"id":tru}])");
    {
        // The first load reads the rows before it rebuilds the categories.
        CannedReplies canned;
        canned.answer("Wspbase.getlistsel", broken);
        open();
        QVERIFY(!categories().contains("新分类"));
        QCOMPARE(m_picker->cds_spbasesel->recordCount(), 0);
        // The picker is destroyed inside the block, while the block's canned replies still exist.
        m_picker.reset();
    }
    CannedReplies canned;
    canned.answer(
        "Wspbase.getlistsel",
        CannedReplies::success(R"("fenlei":[{"fname":"饮料"}],"items":[{"id":"1","b_spname":"可乐"}])"));
    open();
    QCOMPARE(categories(), (QStringList{"全部商品", "饮料"}));
    canned.answer("Wspbase.getlistsel", broken);
    m_picker->findChild<QToolButton *>("SpeedButton1")->click();
    QVERIFY(MasterdataFixture::waitForRequests());
    // Two requests: the first load and the search that got the broken list.
    QCOMPARE(canned.requests().size(), 2);
    QCOMPARE(column("b_spname"), QStringList{"可乐"});
    QCOMPARE(categories(), (QStringList{"全部商品", "饮料"}));
}

void TestSpbaseSel::lateReplyIsDropped_data()
{
    QTest::addColumn<bool>("destroyed"); // else only closed
    QTest::newRow("dialog gone") << true;
    QTest::newRow("dialog closed") << false;
}

void TestSpbaseSel::lateReplyIsDropped()
{
    QFETCH(bool, destroyed);
    m_picker = std::make_unique<TF_spbase_sel>();
    // Rejected before its first reply arrives; whether the dialog is destroyed or only closed, the
    // late reply may neither fill the picker nor show a message.
    m_picker->reject();
    if (destroyed)
        m_picker.reset();
    QVERIFY(MasterdataFixture::waitForRequests());
    // The short wait lets any queued delivery of the reply run before the checks.
    QTest::qWait(20);
    if (!destroyed) {
        QCOMPARE(m_picker->cds_spbasesel->recordCount(), 0);
        QCOMPARE(categories(), QStringList());
    }
    QCOMPARE(MessageBox::shownTexts(), QStringList());
}

void TestSpbaseSel::newProductIsAppended()
{
    open();
    // A stale value is set first so the check on the id proves the save replaced it.
    CurId = QStringLiteral("stale");
    bool filled = false;
    DialogDriver dialogs;
    dialogs.expect<TF_spbase_add>([&](TF_spbase_add &editor) {
        editor.findChild<QLineEdit *>("pnl_b_spname_edt")->setText("现做的新品");
        editor.findChild<QLineEdit *>("pnl_b_spno_edt")->setText("NEW-1");
        editor.findChild<QLineEdit *>("pnl_b_spprice_edt")->setText("7.5");
        editor.findChild<QLineEdit *>("pnl_b_cbprice_edt")->setText("4");
        filled = true;
        editor.findChild<QPushButton *>("btn_ok")->click();
    });
    m_picker->N2Click();
    QVERIFY(filled);
    QCOMPARE(MessageBox::shownTexts(), QStringList{"保存成功"});
    Dataset *rows = m_picker->cds_spbasesel;
    // The saved product is appended as row 100 and made current; a product saved without a
    // category lists as "未分类".
    QCOMPARE(rows->recordCount(), 101);
    QCOMPARE(rows->row(), 100); // the new row is current
    QCOMPARE(rows->field("b_spname").text(), QStringLiteral("现做的新品"));
    QCOMPARE(rows->field("k_price").text(), QStringLiteral("7.5"));
    QCOMPARE(rows->field("b_cbprice").text(), QStringLiteral("4"));
    QCOMPARE(rows->field("b_fenlei").text(), QStringLiteral("未分类"));
    QVERIFY(!rows->field("id").text().isEmpty());
    QCOMPARE(rows->field("id").text(), CurSpbase.id);
    m_picker->findChild<QPushButton *>("btn_ok")->click();
    QCOMPARE(SpbaseSelValue("b_spno"), QStringLiteral("NEW-1"));
}

void TestSpbaseSel::gridLayoutMenu()
{
    // At scale 1.1 the sizes 155 by 36 become 170.5 and 39.6, which round to 170 by 40.
    ScaleRate = 1.1; // 170.5 and 39.6: halves go to the even neighbour
    open();
    QMenu *menu = m_picker->Pop_gridset;
    QAction *save = menu->findChild<QAction *>("N1");
    QCOMPARE(menu->actionGeometry(save).size(), QSize(170, 40));

    DataGrid *grid = m_picker->DBG_spsel;
    grid->moveColumn(grid->findColumn("b_spdw")->index(), 0);
    save->trigger();
    QCOMPARE(MessageBox::shownTexts(), QStringList{"表格布局保存成功"});
    QVERIFY(QFile::exists(programfolder::file(QStringLiteral("Config/gridset"))));

    // A new picker takes the saved order.
    m_picker.reset();
    open();
    grid = m_picker->DBG_spsel;
    // A new picker must read the saved layout and start with the unit column moved to the front.
    QCOMPARE(grid->column(grid->columnOrder().first()).fieldName(), QStringLiteral("b_spdw"));
}

// Saved as pictures when ZEPO_SHOTS names a folder.
void TestSpbaseSel::looksFinished()
{
    SpbaseSelCustomer = QStringLiteral("张记便利店");
    open();
    // The columns take up the grid's width: no empty strip, no sideways scrolling.
    DataGrid *grid = m_picker->DBG_spsel;
    // The header's total length must equal the viewport's width.
    QCOMPARE(grid->horizontalHeader()->length(), grid->viewport()->width());
    QVERIFY(MasterdataFixture::shoot(m_picker.get(), "u_spbase_sel"));
    // The menu is opened at point (900, 600) in picker coordinates, and its picture is taken once
    // it is exposed.
    m_picker->Pop_gridset->popup(m_picker->mapToGlobal(QPoint(900, 600)));
    QVERIFY(QTest::qWaitForWindowExposed(m_picker->Pop_gridset));
    QVERIFY(MasterdataFixture::shoot(m_picker->Pop_gridset, "u_spbase_sel_menu"));
    m_picker->Pop_gridset->hide();
}

QTEST_MAIN(TestSpbaseSel)
#include "tst_u_spbase_sel.moc"
