// Product management and the product import against the stand-in service.

#include "masterdatafixture.h"

#include "masterdata/importpreview.h"
#include "masterdata/u_spbase_add.h"
#include "masterdata/u_spbase_imp.h"
#include "masterdata/u_spbase_sys.h"
#include "platform/core/dataset.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/filedialog.h"
#include "platform/widgets/messagebox.h"
#include "testaccounts.h"
#include "u_data.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QString Manager = QStringLiteral("goods01");
const QString ManagerPassword = QStringLiteral("goods123");
const QString OwnRowsOnly =
    QStringLiteral("子账号成员只能修改、删除自己录入的记账，只有管理员才能修改他人记账");

// Collects one field's text from every record in dataset order, so list positions match row
// numbers; rowOf relies on this, and indexOf gives -1 when the number is absent.
QStringList column(const Dataset &rows, const char *field)
{
    QStringList values;
    for (int row = 0; row < rows.recordCount(); ++row)
        values << rows.text(row, rows.field(QLatin1String(field)).index());
    return values;
}

// A complete preview row, with `changes` (field, text) over it.
void appendProduct(Dataset &rows, const QString &spno, const QList<QPair<QString, QString>> &changes = {})
{
    // Starts a new record, fills the base values, then applies the overrides and posts. For
    // example, appendProduct(rows, "X", {{"b_kunum", " \t "}}) keeps the prices 1, 1, 2 and leaves
    // only the stock as blanks.
    rows.append();
    const QPair<QString, QString> values[] = {{"b_spno", spno},   {"b_spname", "导入商品"},
                                              {"b_cgprice", "1"}, {"b_cbprice", "1"},
                                              {"b_spprice", "2"}, {"b_kunum", "3"}};
    for (const auto &value : values)
        rows.field(value.first).setText(value.second);
    // The changes run after the base values, so a field named in both ends up with the change's
    // text.
    for (const auto &change : changes)
        rows.field(change.first).setText(change.second);
    rows.post();
}

// The stored products with that number.
QJsonArray storedProducts(const MasterdataFixture &fixture, const QString &spno)
{
    // Searches with the number as fkey and unwraps data.items; if any level is missing, the Qt
    // JSON accessors give an empty array, so the size is 0.
    return fixture.post({"s=Wspbase.getlist", "fkey=" + spno})
        .value("data")
        .toObject()
        .value("items")
        .toArray();
}

// Fills the product editor that `open` shows and presses its "确定"; false when no
// editor came up (it is then closed). Looks for the editor among the windows: the
// management window is modal under it.
bool answerEditor(const std::function<void(TF_spbase_add &)> &fill, const std::function<void()> &open)
{
    // Set from inside the timer slot, which captures it by reference; it stays false when no
    // editor is ever seen.
    bool answered = false;
    // open() may not return until the editor closes, so the search runs from a timer that ticks
    // inside whatever event loop open() enters.
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *editor = qobject_cast<TF_spbase_add *>(window);
            if (!editor || !editor->isVisible())
                continue;
            // Stopped before anything else, because qWaitFor below spins the event loop and a
            // further tick would fill and confirm the same editor a second time.
            poll.stop();
            answered = true;
            fill(*editor);
            editor->findChild<QPushButton *>("btn_ok")->click();
            // Waits up to 15 s for the editor to hide after "确定"; if it stays up, it is rejected
            // so open() can return. answered stays true in that case.
            if (!QTest::qWaitFor([editor] { return !editor->isVisible(); }, 15000))
                editor->reject();
            return;
        }
        // After 20 s with no editor found, every open editor is rejected, so a hidden one cannot
        // leave open() blocked; answered stays false.
        if (waited.hasExpired(20000)) {
            poll.stop();
            for (QWidget *window : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<TF_spbase_add *>(window))
                    dialog->reject();
        }
    });
    // Started before open(), because open() may block; if open() returns without running an event
    // loop, no tick happens and the result is false.
    poll.start(50);
    open();
    return answered;
}

} // namespace

// Drives the product management form (TF_spbase_sys) and the import form (TF_spbase_imp) against
// the fixture's service. Each test starts logged in as the demo account, with no message boxes
// recorded.
class TestSpbaseSys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstLoadAndFilters();
    void addChangeDeleteKeepTheList();
    void ownRowRule_data();
    void ownRowRule();
    void deleteOfAProductInUseIsRefused();
    void deleteTakesTheRowTheBoxAskedAbout();
    void moreMenuItemsAsInThePicker();
    void importPreviewAndSend_data();
    void importPreviewAndSend();
    void previewReadsNumbersAsTheServiceDoes_data();
    void previewReadsNumbersAsTheServiceDoes();
    void templateHoldsTheTitles();
    void blankNumberCellIsEmpty_data();
    void blankNumberCellIsEmpty();
    void importWithoutCategoryGetsTheEditorsDefault();
    void tooLargeImportEndsInAMessage();

private:
    void open();
    int rowOf(const QString &spno) const;

    // Started once for the whole run, so products stored by one test are still there in later
    // tests and in later data rows.
    MasterdataFixture m_fixture;
    // Created by open() and destroyed in cleanup(), so every test that calls open() gets a freshly
    // loaded form.
    std::unique_ptr<TF_spbase_sys> m_form;
};

void TestSpbaseSys::initTestCase()
{
    QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorString()));
    // The sub-account is added once for the run, with the rights string "6,7,8" passed as it
    // stands; ownRowRule logs in as it.
    QVERIFY(testaccounts::addSubAccount(m_fixture.service(), MasterdataFixture::Demo, Manager,
                                        ManagerPassword, QStringLiteral("6,7,8")));
    // In test mode, file dialogs take the names queued with FileDialog::queueFileName instead of
    // asking the user.
    FileDialog::setTestMode(true);
}

void TestSpbaseSys::init()
{
    // Clears the record of shown boxes, so lastText and shownTexts only reflect what the current
    // test triggers.
    MessageBox::clearShown();
    QVERIFY(m_fixture.login(MasterdataFixture::Demo, MasterdataFixture::DemoPassword));
}

void TestSpbaseSys::cleanup()
{
    // Waits until no request is still pending before the form is destroyed, so no reply arrives
    // for a deleted form.
    QVERIFY(MasterdataFixture::waitForRequests());
    m_form.reset();
}

void TestSpbaseSys::open()
{
    m_form = std::make_unique<TF_spbase_sys>();
    // Showing the form starts its first load; the wait below lets the dataset fill before the test
    // reads it.
    m_form->show();
    QVERIFY(MasterdataFixture::waitForRequests());
}

int TestSpbaseSys::rowOf(const QString &spno) const
{
    return column(*m_form->cds_spbase, "b_spno").indexOf(spno);
}

void TestSpbaseSys::firstLoadAndFilters()
{
    open();
    auto *categories = m_form->findChild<QListWidget *>("List_fenlei");
    // Row 0 of the category list is the entry for all products, and at least one real category
    // follows it.
    QCOMPARE(categories->item(0)->text(), QString("全部商品"));
    QVERIFY(categories->count() > 1);
    const int all = m_form->cds_spbase->recordCount();
    QVERIFY(all >= 6);
    // The first listed product was entered by the demo account.
    QCOMPARE(column(*m_form->cds_spbase, "fuser").first(), MasterdataFixture::Demo);

    // Selecting a category sends a new list request; the assertions below run after its reply.
    categories->findItems("饮料", Qt::MatchExactly).first()->setSelected(true);
    QVERIFY(MasterdataFixture::waitForRequests());
    QStringList shown = column(*m_form->cds_spbase, "b_fenlei");
    QVERIFY(!shown.isEmpty() && shown.size() < all);
    // After duplicates are removed, a single "饮料" entry proves every shown row is in that
    // category.
    shown.removeDuplicates();
    QCOMPARE(shown, QStringList{"饮料"});

    // "查询" clears the category without a request of its own and sends the keyword as typed.
    m_form->findChild<QLineEdit *>("Edit_key")->setText(" 矿泉 ");
    m_form->btn_searchClick();
    QVERIFY(MasterdataFixture::waitForRequests());
    // The keyword is sent with its surrounding blanks, yet exactly one product matches.
    QVERIFY(categories->selectedItems().isEmpty());
    QCOMPARE(column(*m_form->cds_spbase, "b_spname"), QStringList{"矿泉水"});
}

void TestSpbaseSys::addChangeDeleteKeepTheList()
{
    open();
    const int before = m_form->cds_spbase->recordCount();
    // Only the name, number, sale price and stock are filled in; every other editor field keeps
    // its default.
    QVERIFY(answerEditor(
        [](TF_spbase_add &editor) {
            editor.findChild<QLineEdit *>("pnl_b_spname_edt")->setText("管理新品");
            editor.findChild<QLineEdit *>("pnl_b_spno_edt")->setText("SYS-1");
            editor.findChild<QLineEdit *>("pnl_b_spprice_edt")->setText("9.9");
            editor.findChild<QLineEdit *>("pnl_b_kunum_edt")->setText("4");
        },
        [this] { m_form->btn_addClick(); }));
    Dataset *rows = m_form->cds_spbase;
    QCOMPARE(rows->recordCount(), before + 1);
    // The new row is the stored product: its id, its enterer and its stock.
    const QString id = rows->field("id").text();
    QVERIFY(!id.isEmpty());
    QCOMPARE(rows->field("fuser").text(), MasterdataFixture::Demo);
    QCOMPARE(rows->field("b_kunum").text(), QString("4"));

    // Changing it changes that product, not a second one.
    QVERIFY(answerEditor(
        [](TF_spbase_add &editor) { editor.findChild<QLineEdit *>("pnl_b_spprice_edt")->setText("10.5"); },
        [this] { m_form->btn_editClick(); }));
    QCOMPARE(rows->recordCount(), before + 1);
    QCOMPARE(rows->field("b_spprice").text(), QString("10.5"));
    QCOMPARE(rows->field("b_kunum").text(), QString("4"));
    // Asks the service directly, so the check covers the stored data and not just the grid.
    const QJsonArray stored =
        m_fixture.post({"s=Wspbase.getlist", "fkey=SYS-1"}).value("data").toObject().value("items").toArray();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.at(0).toObject().value("b_spprice").toDouble(), 10.5);

    // The delete reply removes the row it was sent for, even when the cursor moved on.
    MessageBox::queueAnswer(QMessageBox::Ok);
    m_form->btn_delClick();
    // Moves the cursor to row 0 before the reply is handled; the reply must still remove SYS-1,
    // and the cursor must stay on row 0.
    rows->setRow(0);
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(MessageBox::lastText(), QString("删除成功"));
    QCOMPARE(rows->recordCount(), before);
    QCOMPARE(rowOf("SYS-1"), -1);
    QCOMPARE(rows->row(), 0);
}

void TestSpbaseSys::ownRowRule_data()
{
    // Each row has a product entered by a different account, then tries to delete and change it as
    // the sub-account.
    QTest::addColumn<QString>("enteredBy"); // the account that adds the product
    QTest::addColumn<bool>("allowed");
    QTest::newRow("a sub-account's own") << Manager << true;
    QTest::newRow("the main account's") << MasterdataFixture::Demo << false;
}

void TestSpbaseSys::ownRowRule()
{
    QFETCH(QString, enteredBy);
    QFETCH(bool, allowed);
    // Each data row uses its own number, so both products can exist together in one run.
    const QString number = allowed ? QStringLiteral("OWN-SUB") : QStringLiteral("OWN-MAIN");
    QVERIFY(
        m_fixture.login(enteredBy, enteredBy == Manager ? ManagerPassword : MasterdataFixture::DemoPassword));
    // Stores the product through the service under the enterer's login, so its enterer is set to
    // that account.
    QCOMPARE(m_fixture.post({"s=wspbase.insert", "id=0", "b_spno=" + number, "b_spname=自录"})
                 .value("data")
                 .toObject()
                 .value("code")
                 .toInt(),
             200);
    // Switches to the sub-account before opening the form, because the rule is checked against the
    // current login.
    QVERIFY(m_fixture.login(Manager, ManagerPassword));
    open();
    m_form->cds_spbase->setRow(rowOf(number));
    // Drops any boxes shown while the form loaded, so only this delete's boxes are compared.
    MessageBox::clearShown();
    if (allowed)
        MessageBox::queueAnswer(QMessageBox::Cancel);
    m_form->btn_delClick();
    if (allowed) {
        QCOMPARE(MessageBox::shownTexts(), QStringList{"是否确认删除所选记录？"});
    } else {
        QCOMPARE(MessageBox::shownTexts(), QStringList{OwnRowsOnly});
        MessageBox::clearShown();
        m_form->btn_editClick(); // refused before any editor opens
        QCOMPARE(MessageBox::shownTexts(), QStringList{OwnRowsOnly});
    }
}

void TestSpbaseSys::deleteTakesTheRowTheBoxAskedAbout()
{
    // Both products are inserted under the demo login, which is also the form's user, so deleting
    // them is permitted.
    for (const char *number : {"BOX-ASKED", "BOX-MOVED"})
        QCOMPARE(
            m_fixture
                .post({"s=wspbase.insert", "id=0", QStringLiteral("b_spno=") + number, "b_spname=删除确认"})
                .value("data")
                .toObject()
                .value("code")
                .toInt(),
            200);
    open();
    Dataset *rows = m_form->cds_spbase;
    rows->setRow(rowOf("BOX-ASKED"));
    // Taken before the delete, while both products are still listed.
    const int moved = rowOf("BOX-MOVED");
    // Something that arrives while the box is up moves the cursor on.
    MessageBox::queueAnswer(QMessageBox::Ok, [rows, moved] { rows->setRow(moved); });
    m_form->btn_delClick();
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(MessageBox::lastText(), QString("删除成功"));
    QCOMPARE(rowOf("BOX-ASKED"), -1);
    QVERIFY(rowOf("BOX-MOVED") >= 0);
    // Counts how many stored products match the number on the service.
    const auto stored = [this](const char *number) {
        return m_fixture.post({"s=Wspbase.getlist", QStringLiteral("fkey=") + number})
            .value("data")
            .toObject()
            .value("items")
            .toArray()
            .size();
    };
    QCOMPARE(stored("BOX-ASKED"), 0);
    QCOMPARE(stored("BOX-MOVED"), 1);
}

void TestSpbaseSys::moreMenuItemsAsInThePicker()
{
    // ScaleRate is global, so it is saved here and set back at the end.
    const double saved = ScaleRate;
    ScaleRate = 1.2;
    open();
    QMenu *menu = m_form->findChild<QMenu *>("Pop_gridset");
    QVERIFY(menu);
    for (QAction *item : menu->actions())
        QCOMPARE(menu->actionGeometry(item).size(), QSize(186, 43));
    ScaleRate = saved;
}

void TestSpbaseSys::deleteOfAProductInUseIsRefused()
{
    // A single document line that uses product 100002.
    const QJsonArray lines{QJsonObject{{"d_spno", "100002"},
                                       {"d_spname", "绿茶"},
                                       {"d_spxh", ""},
                                       {"d_other1", ""},
                                       {"d_spdw", "瓶"},
                                       {"d_spnum", "1"},
                                       {"d_spprice", "3.5"},
                                       {"d_spmoney", "3.5"},
                                       {"d_other2", ""},
                                       {"d_cbprice", ""},
                                       {"d_other3", ""}}};
    // Stores an outgoing stock document ("ck") whose line list is sent as compact JSON in sinfo;
    // after this, product 100002 is in use.
    const QJsonObject saved = m_fixture.post(
        {"s=Wfstock.kucuninsert", "fno=", "ftype=ck", "fdh=1",
         "fdate=" + QDate::currentDate().toString("yyyy-MM-dd"), "fcom=华联超市",
         "fpeople=", "ftel=", "faddress=", "fother1=", "fother2=", "fother3=", "fname=演示", "fmoney=3.5",
         "flirun=0", "sinfo=" + QString::fromUtf8(QJsonDocument(lines).toJson(QJsonDocument::Compact))});
    QCOMPARE(saved.value("data").toObject().value("code").toInt(), 200);
    open();
    const int before = m_form->cds_spbase->recordCount();
    m_form->cds_spbase->setRow(rowOf("100002"));
    // Confirms the delete, so that the service's refusal is the last box shown.
    MessageBox::queueAnswer(QMessageBox::Ok);
    m_form->btn_delClick();
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(MessageBox::lastText(), QString("该商品已有出入库单据使用，不能删除"));
    // After the refusal, the grid still holds every row.
    QCOMPARE(m_form->cds_spbase->recordCount(), before);
}

// A number cell the preview lets through must be one the service stores; else the
// whole import is refused after the user was told it fits.
void TestSpbaseSys::previewReadsNumbersAsTheServiceDoes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    // Accepted: digits with an optional leading minus, an optional point at either end, and blanks
    // around them; a plus sign, a thousands comma, an exponent or words are refused.
    QTest::newRow("whole") << "12" << true;
    QTest::newRow("negative") << "-1.5" << true;
    QTest::newRow("blanks around") << " 3 " << true;
    QTest::newRow("point first") << ".5" << true;
    QTest::newRow("point last") << "5." << true;
    QTest::newRow("plus sign") << "+5" << false;
    QTest::newRow("thousands comma") << "1,000" << false;
    QTest::newRow("exponent") << "1e3" << false;
    QTest::newRow("word") << "十元" << false;
}

void TestSpbaseSys::previewReadsNumbersAsTheServiceDoes()
{
    QFETCH(QString, text);
    QFETCH(bool, number);
    QCOMPARE(ImportPreview::isNumberText(text), number);
}

void TestSpbaseSys::importPreviewAndSend_data()
{
    // Both workbook formats hold the same rows and must give the same preview.
    QTest::addColumn<QString>("file");
    QTest::newRow("xlsx") << "products.xlsx";
    QTest::newRow("xls") << "products.xls";
}

// The fixture holds an empty row, a nameless row, a word in a price and a repeated number.
void TestSpbaseSys::importPreviewAndSend()
{
    QFETCH(QString, file);
    // Each run imports the same numbers: the first one's products go first.
    for (const QString spno : {"000123", "A-002", "A-005"}) {
        const QJsonArray found = m_fixture.post({"s=Wspbase.getlist", "fkey=" + spno})
                                     .value("data")
                                     .toObject()
                                     .value("items")
                                     .toArray();
        for (const QJsonValue &row : found)
            m_fixture.post({"s=Wspbase.delete", "id=" + row.toObject().value("id").toString()});
    }
    TF_spbase_imp import;
    import.show();
    Dataset *rows = import.cds_spbase;
    // The queued name answers the open dialog, so btn_addClick reads that workbook into the
    // preview.
    FileDialog::queueFileName(QStringLiteral(ZEPO_TEST_DATA "/imports/") + file);
    import.btn_addClick();
    // The empty row and the nameless row do not appear among the four preview rows; 000123 keeps
    // its leading zeros, and A-002 appears twice.
    QCOMPARE(column(*rows, "b_spno"), (QStringList{"000123", "A-002", "A-003", "A-002"}));
    QCOMPARE(column(*rows, "b_sp2num").first(), QString("6901234567892"));
    // The preview keeps a word in a price exactly as typed; it is only refused on sending.
    QCOMPARE(column(*rows, "b_spprice").at(2), QString("十元"));
    QCOMPARE(column(*rows, "b_kunum").last(), QString("8.5"));

    // The word in the price stops the import at its row; nothing is sent.
    import.btn_add1Click();
    QCOMPARE(MessageBox::lastText(),
             QString("第3行【销售单价】“十元”不是数字，请在表格中改正，或删除这一行"));
    // The cursor is moved to the faulty row: index 2 is the third row, which is the row number the
    // message gives.
    QCOMPARE(rows->row(), 2);
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(m_fixture.post({"s=Wspbase.getlist", "fkey=000123"})
                 .value("data")
                 .toObject()
                 .value("items")
                 .toArray()
                 .size(),
             0);

    // Dropped, the repeated number is the service's to refuse, naming the row; the preview stays.
    import.btn_dropClick();
    import.btn_add1Click();
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(MessageBox::lastText(), QString("第3行：货号“A-002”与第2行重复"));
    // After the service refuses, all three preview rows are still there.
    QCOMPARE(rows->recordCount(), 3);

    // Fixed in the grid, it goes through, and a second press then does nothing.
    rows->setRow(2);
    // The change has to be posted before sending, or the preview would still send A-002.
    rows->edit();
    rows->field("b_spno").setText("A-005");
    rows->post();
    import.btn_add1Click();
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(MessageBox::lastText(), QString("导入成功"));
    // The preview is emptied after success, so a second press has nothing to send.
    QVERIFY(rows->isEmpty());
    const QJsonArray stored = m_fixture.post({"s=Wspbase.getlist", "fkey=000123"})
                                  .value("data")
                                  .toObject()
                                  .value("items")
                                  .toArray();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.at(0).toObject().value("b_spname").toString(), QString("进口咖啡"));
    QCOMPARE(stored.at(0).toObject().value("b_sp2num").toString(), QString("6901234567892"));
    // Of the three rows sent, only 000123 is checked here, including the name, barcode and stock
    // read from the workbook.
    QCOMPARE(stored.at(0).toObject().value("b_kunum").toDouble(), 12.0);
}

void TestSpbaseSys::templateHoldsTheTitles()
{
    TF_spbase_imp import;
    import.show();
    // The folder and the template written into it are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString path = dir.filePath("template.xlsx");
    // The queued path answers the save dialog that btn_add2Click opens.
    FileDialog::queueFileName(path);
    import.btn_add2Click();
    QCOMPARE(FileDialog::lastRequest().proposedName.left(10), QString("商品资料导入标准模板"));
    QProcess python;
    // Reads the saved workbook with openpyxl, then prints the first row's cell values joined by
    // '|' and, on a second line, the sheet's row count.
    python.start("/usr/bin/python3", {"-c",
                                      "import openpyxl,sys; s=openpyxl.load_workbook(sys.argv[1]).active; "
                                      "print('|'.join(str(c.value) for c in s[1])); print(s.max_row)",
                                      path});
    QVERIFY(python.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).trimmed().split('\n');
    QCOMPARE(lines.value(0).split('|').size(), 13);
    QCOMPARE(lines.value(0).split('|').first(), QString("货号"));
    // A row count of 1 means the template holds only the title row.
    QCOMPARE(lines.value(1).trimmed(), QString("1"));
}

void TestSpbaseSys::blankNumberCellIsEmpty_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("message");
    // Each number field of the preview, with the message that names it when the field is empty.
    QTest::newRow("purchase price") << "b_cgprice"
                                    << "入库单价不能为空";
    QTest::newRow("cost price") << "b_cbprice"
                                << "成本单价不能为空";
    QTest::newRow("sale price") << "b_spprice"
                                << "销售单价不能为空";
    QTest::newRow("stock") << "b_kunum"
                           << "初始库存不能为空";
}

// A number cell of blanks holds no number: it stops the import as an empty one does,
// at its row, and nothing is stored as 0.
void TestSpbaseSys::blankNumberCellIsEmpty()
{
    QFETCH(QString, field);
    QFETCH(QString, message);
    // A number per field, so the four data rows do not touch each other's products.
    const QString spno = "BLANK-" + field;
    TF_spbase_imp import;
    import.show();
    // A valid row comes before the blank one; the error must point at row 1, not at the first row.
    appendProduct(*import.cds_spbase, spno + "-ok");
    appendProduct(*import.cds_spbase, spno, {{field, " \t "}});
    import.btn_add1Click();
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(MessageBox::lastText(), message);
    // The cursor stops at the blank row, and both rows remain in the preview.
    QCOMPARE(import.cds_spbase->row(), 1);
    QCOMPARE(import.cds_spbase->recordCount(), 2);
    QCOMPARE(storedProducts(m_fixture, spno).size(), 0);
}

void TestSpbaseSys::importWithoutCategoryGetsTheEditorsDefault()
{
    TF_spbase_imp import;
    import.show();
    // Three rows: one with no category, one with blanks, and one with a category.
    appendProduct(*import.cds_spbase, "NOCAT-1");
    appendProduct(*import.cds_spbase, "NOCAT-2", {{"b_fenlei", "  "}});
    appendProduct(*import.cds_spbase, "NOCAT-3", {{"b_fenlei", "饮料"}});
    import.btn_add1Click();
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(MessageBox::lastText(), QString("导入成功"));
    // A category of blanks counts as missing and gets the same default as an absent one.
    const QStringList expected{"未分类", "未分类", "饮料"};
    for (int i = 0; i < expected.size(); ++i) {
        // The numbers are NOCAT-1 to NOCAT-3, matching the position of each expected category.
        const QJsonArray stored = storedProducts(m_fixture, QStringLiteral("NOCAT-%1").arg(i + 1));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.at(0).toObject().value("b_fenlei").toString(), expected.at(i));
    }
}

// Some 70,000 products are more than the service takes at once: the user reads what to
// do, keeps the rows and may send again.
void TestSpbaseSys::tooLargeImportEndsInAMessage()
{
    constexpr int Rows = 70000;
    TF_spbase_imp import;
    import.show();
    Dataset &rows = *import.cds_spbase;
    {
        // Both objects last only for this block, so they are finished before the record count is
        // read.
        ControlsDisabled still(rows);
        DatasetLoader loader(rows, Rows);
        const QByteArray name = QStringLiteral("批量导入的测试商品名称").toUtf8();
        for (int row = 0; row < Rows; ++row) {
            loader.beginRow();
            // Numbers BIG-0 to BIG-69999, all different, so no row is refused as a repeat.
            const QByteArray spno = "BIG-" + QByteArray::number(row);
            // The 13 texts are given in field order, the same count as the template's titles.
            const std::string_view texts[] = {
                spno.constData(), name.constData(), "型号", "个", "1", "1", "2", "3",
                "分类",           "690000000000",   "",     "",   ""};
            for (int field = 0; field < int(std::size(texts)); ++field)
                loader.setText(field, texts[field]);
            loader.endRow();
        }
    }
    QCOMPARE(rows.recordCount(), Rows);
    // Looked up now so that the button can be checked after the refused send.
    auto *send = import.findChild<QPushButton *>("btn_add1");
    import.btn_add1Click();
    // Allows 120 s, because building and sending 70,000 rows takes longer than the default wait.
    QVERIFY(MasterdataFixture::waitForRequests(120000));
    QCOMPARE(MessageBox::lastText(), QString("提交的数据太多（超过16MB），请分批导入"));
    QCOMPARE(rows.recordCount(), Rows);
    QVERIFY(send->isEnabled());
    // BIG-1 is not stored, so none of the rows was taken.
    QCOMPARE(storedProducts(m_fixture, "BIG-1").size(), 0);
}

QTEST_MAIN(TestSpbaseSys)
#include "tst_u_spbase_sys.moc"
