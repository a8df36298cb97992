// The outbound document form against the stand-in service: a new note, the lines and
// their amounts, the save checks, the save round trip with its stock, receivable and
// print decision, loading a stored note for change, and the mode that pickers and
// double clicks must not change.

#include "documentfixture.h"
#include "servicefixture.h"

#include "database.h"
#include "documents/u_chuku.h"
#include "platform/core/dataset.h"
#include "platform/core/numberformat.h"
#include "platform/core/sumlist.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/messagebox.h"
#include "u_data.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Drives the TF_chuku outbound note form through Qt Test slots against the service that
// DocumentFixture runs, and checks what the form shows, sends and stores. Each test builds its
// form through showForm, which sets the shared CurId and DocType globals before construction, so a
// note id must be chosen before the form exists. init prepares the fixture and swaps the
// template-design and print-preview dialogs for lambdas that record into m_designed and
// m_previewed; cleanup destroys the form and then finishes the fixture. Lines go straight into the
// form's cds_list dataset through setLine, or through pick, which installs a product-picker lambda
// first. Saves are awaited on SpeedButton1 and then checked by reading the service's database file
// directly.
const QString FillTableFirst = QStringLiteral("！！请填写上面的表格，至少要有一条商品信息！！");
// The success message; doubleClickSavesOnce counts it to prove that only one save went through.
const QString Saved = QStringLiteral("保存成功！");
// Product number used both in picks and in stock lookups through m_docs.stockOf, so stock changes
// can be traced to this one product.
const QString Water = QStringLiteral("100001");

// A product row as the product picker hands it back.
QStringList pickedProduct(const QString &spno, const QString &name, const QString &price, const QString &cost)
{
    // Key=value pairs in the picker's field order. pickReplacesLine expects the line to take
    // k_price as its sale price, b_cbprice as its cost and a quantity of 1, so the price and cost
    // given here become the line's amounts directly.
    return {"b_spno=" + spno, "b_spname=" + name, "b_spxh=550ml",     "b_spother1=",
            "b_spdw=瓶",      "b_cgprice=1",      "k_price=" + price, "b_spother3=备注",
            "b_kunum=240",    "b_spother2=",      "b_cbprice=" + cost};
}

} // namespace

// Each private slot runs as one test, with init before it and cleanup after it; a slot ending in
// _data supplies the rows for the slot of the same name.
class TestChuku : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Test slots, in the order of the showing, lines and save-and-load sections below.
    void newDocument();
    void customFieldsShapeHeader_data();
    void customFieldsShapeHeader();
    void amounts_data();
    void amounts();
    void saveChecks_data();
    void saveChecks();
    void clearedFactorClearsAmount_data();
    void clearedFactorClearsAmount();
    void keyFilter();
    void typedQuantityKeepsToFifteenDigits_data();
    void typedQuantityKeepsToFifteenDigits();
    void controlTextDoesNotStartTyping();
    void rowsTakeTheDraggedHeight();
    void pageFollowsItsArea();
    void customerTrimmedByBlanks_data();
    void customerTrimmedByBlanks();
    void pickedPartyStaysWhole();
    void productNeedsCustomer();
    void pickReplacesLine();
    void partyKindIsAlwaysCustomer();
    void saveRoundTrip();
    void savePreviewsUnderItsTitle();
    void modeFixedAtShow();
    void doubleClickSavesOnce();
    void loadForChange();
    void refusedChangeKeepsForm();
    void failedLoadCannotSave();

private:
    // Dereferences m_form without a check, so it is only valid between showForm and cleanup.
    TF_chuku &form() { return *m_form; }
    // Looks up the form's descendants by object name; findChild returns nullptr when no child
    // matches, and the callers use the result without checking.
    template <class T> T *child(const char *name) const
    {
        return m_form->findChild<T *>(QLatin1String(name));
    }
    // An empty curId opens a new note; a stored note id opens that note for change.
    void showForm(const QString &curId);
    // Puts values into line `row` of cds_list as the grid's cells would.
    void setLine(int row, const QString &name, const QString &num, const QString &price,
                 const QString &cost = QString());
    // Fills line `row` the way the magnifier button would, with `product` as the picker's answer.
    void pick(int row, const QStringList &product);
    // True once the save started by SpeedButton1 or SpeedButton3 has finished, as judged by
    // DocumentFixture on SpeedButton1.
    bool waitForSave();
    // Reads fcom for the note numbered fno from the service's database; an empty string means no
    // such note.
    QString storedCustomer(const QString &fno) const;
    // Stores a note through the service, bypassing the form, and returns its id for showForm.
    QString insertDocument(const QString &lines);

    // Owns the service, its database and the login token for the whole run.
    DocumentFixture m_docs;
    // Rebuilt by each showForm and reset in cleanup.
    std::unique_ptr<TF_chuku> m_form;
    // Modules passed to the template designer since init, e.g. {"ck"} after a print save with no
    // default template.
    QStringList m_designed;
    // Title and data pairs passed to the print preview, two entries per preview.
    QStringList m_previewed;
};

void TestChuku::initTestCase()
{
    // Starts the service once for every test; if it fails, the whole run stops here.
    QVERIFY(m_docs.start());
}

void TestChuku::init()
{
    // Resets the fixture's state before each test, for the module name given.
    m_docs.prepare("Mchukulist");
    m_designed.clear();
    m_previewed.clear();
    // Both dialogs would otherwise open for real; each is replaced with a recorder so the tests
    // can check which print path a save took.
    documentDialogs().designTemplates = [this](QWidget *, const QString &module) { m_designed << module; };
    documentDialogs().previewPrint = [this](QWidget *, const QString &title, const QString &data) {
        m_previewed << title << data;
    };
}

void TestChuku::cleanup()
{
    // The form goes first, so it no longer exists when the fixture finishes.
    m_form.reset();
    m_docs.finish();
}

void TestChuku::showForm(const QString &curId)
{
    // Set before construction because the form takes its mode from these globals when it is built;
    // partyKindIsAlwaysCustomer and modeFixedAtShow check that later changes to them are ignored.
    CurId = curId;
    DocType = QStringLiteral("ck");
    // Any earlier form is destroyed here. With a note id, showing starts loading that note, and
    // SpeedButton1 stays disabled until the load ends (see loadForChange).
    m_form = std::make_unique<TF_chuku>();
    m_form->show();
}

void TestChuku::setLine(int row, const QString &name, const QString &num, const QString &price,
                        const QString &cost)
{
    // Edits the dataset behind the grid, not the grid cells, so no key filter or cell editor takes
    // part.
    Dataset *ds = form().cds_list();
    ds->setRow(row);
    ds->edit();
    ds->field("d_spname").setTextOrNull(name);
    ds->field("d_spnum").setTextOrNull(num);
    ds->field("d_spprice").setTextOrNull(price);
    ds->field("d_cbprice").setTextOrNull(cost);
    // Posting commits the row. The tests read the line's amount and Edt_fmoney straight after this
    // call, so the recalculation must already have run by the time post returns.
    ds->post();
}

void TestChuku::pick(int row, const QStringList &product)
{
    // Copies the product into the lambda, so the answer stays valid after pick returns, whatever
    // customer the form passes in.
    documentDialogs().pickProduct = [product](QWidget *, const QString &, const QString &) {
        return std::optional<QStringList>(product);
    };
    // gridbtn1Click fills the current row, so the row is selected first.
    form().cds_list()->setRow(row);
    form().gridbtn1Click();
}

bool TestChuku::waitForSave()
{
    return DocumentFixture::waitForSave(child<QAbstractButton>("SpeedButton1"));
}

QString TestChuku::storedCustomer(const QString &fno) const
{
    // Opens the service's database file directly, independent of the form's requests.
    Database db(m_docs.service().dbFile().toStdString());
    Statement row = db.query("SELECT fcom FROM fstock WHERE fno = ?", fno.toStdString());
    // Returns an empty string when no row has that fno.
    return row.next() ? QString::fromStdString(row.text(0)) : QString();
}

QString TestChuku::insertDocument(const QString &lines)
{
    // A fixed header: a 5.40 total with a 1.80 profit, dated 2026-12-01, for 华联超市. Only the lines
    // in sinfo vary, and these header values are what loadForChange expects to see.
    const QJsonObject reply = m_docs.service().post(
        {"s=Wfstock.kucuninsert", "fno=", "ftype=ck", "fdh=20261201-093012", "fdate=2026-12-01",
         "fcom=华联超市", "fpeople=王经理", "ftel=0571-88001234", "faddress=文三路88号", "fother1=红",
         "fother2=", "fother3=加急", "fname=演示账号", "flirun=1.80", "fmoney=5.40", "sinfo=" + lines,
         "token=" + m_docs.token(), "t=1700000000"});
    // Empty when the reply carries no data.id, which makes showForm open a new note instead.
    return reply.value("data").toObject().value("id").toString();
}

// ---------------------------------------------------------------- showing

void TestChuku::newDocument()
{
    showForm(QString());
    // A new note starts with 20 blank lines, with the cursor on the first.
    QCOMPARE(form().cds_list()->recordCount(), 20);
    QCOMPARE(form().cds_list()->row(), 0);
    QCOMPARE(child<QDateEdit>("pnl_fdate_edt")->text(), QDate::currentDate().toString("yyyy-MM-dd"));
    // An 8-digit date, a hyphen and 6 more digits, e.g. 20261201-093012, the form used by
    // insertDocument.
    QVERIFY(QRegularExpression("^\\d{8}-\\d{4}\\d{2}$")
                .match(child<QLineEdit>("pnl_fdh_edt")->text())
                .hasMatch());
    QCOMPARE(child<QLineEdit>("Edt_fmoney")->text(), QString("0.00"));
    // Ten grid columns on a new note.
    QCOMPARE(form().grid()->columnCount(), 10);
    QVERIFY(child<QAbstractButton>("SpeedButton1")->isEnabled());
}

void TestChuku::customFieldsShapeHeader_data()
{
    QTest::addColumn<QList<bool>>("visible");
    QTest::addColumn<int>("rows");
    // Any visible custom field needs a third header row; with none, the header shrinks to two
    // rows.
    QTest::newRow("all three") << QList<bool>{true, true, true} << 3;
    QTest::newRow("only the second") << QList<bool>{false, true, false} << 3;
    QTest::newRow("none") << QList<bool>{false, false, false} << 2;
}

void TestChuku::customFieldsShapeHeader()
{
    QFETCH(QList<bool>, visible);
    QFETCH(int, rows);
    // Writes the field settings before showForm, because the form reads them while it is being
    // built.
    for (int i = 0; i < 3; ++i)
        JsonsetWrite("chuku", QStringLiteral("fother%1").arg(i + 1), QStringLiteral("自定%1").arg(i + 1),
                     visible[i]);
    // Gives the product's b_spother2 a caption but hides it, which the last two checks trace into
    // the grid's d_other2 column.
    JsonsetWrite("spbase", "b_spother2", "产地", false);
    showForm(QString());
    // The height of one header row, taken as the vertical gap between the first-row and second-row
    // panels.
    const int rowHeight = child<QWidget>("pnl_fpeople")->y() - child<QWidget>("pnl_fcom")->y();
    const QWidget *top = child<QWidget>("Pnl_top");
    // Rounds to the nearest whole row: with rowHeight 30 and a header 88 high, (88 + 15) / 30 = 3.
    QCOMPARE((top->height() + rowHeight / 2) / rowHeight, rows);
    // The grid takes the room the header gives up.
    QCOMPARE(form().grid()->y(), top->geometry().bottom() + 1);
    // Visible custom fields close up from the left of the third row.
    const char *const thirdRow[] = {"pnl_fpeople", "pnl_ftel", "pnl_faddress"};
    // Counts only visible fields, so in "only the second" fother2 must sit at pnl_fpeople's x.
    int slot = 0;
    for (int i = 0; i < 3; ++i) {
        const QWidget *panel = child<QWidget>(qPrintable(QStringLiteral("pnl_fother%1").arg(i + 1)));
        QCOMPARE(!panel->isHidden(), visible[i]);
        QCOMPARE(child<QLabel>(qPrintable(QStringLiteral("pnl_fother%1_lab").arg(i + 1)))->text(),
                 QStringLiteral("自定%1").arg(i + 1));
        if (visible[i])
            QCOMPARE(panel->x(), child<QWidget>(thirdRow[slot++])->x());
    }
    QCOMPARE(form().grid()->findColumn("d_other2")->title(), QString("产地"));
    QVERIFY(!form().grid()->findColumn("d_other2")->isVisible());
}

// ---------------------------------------------------------------- lines

void TestChuku::amounts_data()
{
    QTest::addColumn<QString>("num");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("profit");
    // An empty cost means a cost of zero, so the profit equals the amount.
    QTest::newRow("3 x 1.25") << "3"
                              << "1.25"
                              << ""
                              << "3.75"
                              << "3.75"
                              << "3.75";
    // 10 × 10 = 100 and 10 × 6.45 = 64.50, so the profit is 100.00 − 64.50 = 35.50. The line shows
    // "100" while the header total shows two decimals.
    QTest::newRow("profit") << "10"
                            << "10"
                            << "6.45"
                            << "100"
                            << "100.00"
                            << "35.50";
    // The price keeps the ledger's two decimals, and the amount is made of what is shown.
    QTest::newRow("price rounded to the ledger") << "100"
                                                 << "1.255"
                                                 << ""
                                                 << "126"
                                                 << "126.00"
                                                 << "126.00";
    // 2.005 is taken as 2.01, so 2.01 × 2 = 4.02.
    QTest::newRow("quantity rounded to the ledger") << "2.005"
                                                    << "2"
                                                    << ""
                                                    << "4.02"
                                                    << "4.02"
                                                    << "4.02";
}

void TestChuku::amounts()
{
    QFETCH(QString, num);
    QFETCH(QString, price);
    QFETCH(QString, cost);
    QFETCH(QString, amount);
    QFETCH(QString, total);
    QFETCH(QString, profit);
    showForm(QString());
    setLine(0, "矿泉水", num, price, cost);
    Dataset *ds = form().cds_list();
    QCOMPARE(ds->text(0, ds->field("d_spmoney").index()), amount);
    QCOMPARE(child<QLineEdit>("Edt_fmoney")->text(), total);
    const SumList *sums = form().sum_list();
    // The sums are fixed-point integers scaled by SumList::kScale. Slot 0 minus slot 1 is the
    // amount total minus the cost total, e.g. 100.00 − 64.50 in the "profit" row.
    QCOMPARE(formatFloat("0.00", double(sums->fixedValue(0) - sums->fixedValue(1)) / SumList::kScale),
             profit);
    // What is sent is what is shown.
    const QJsonArray sent = QJsonDocument::fromJson(DetailToJson(ds).toUtf8()).array();
    const double shownPrice = sent.at(0).toObject().value("d_spprice").toString().toDouble();
    const double shownNum = sent.at(0).toObject().value("d_spnum").toString().toDouble();
    // Recomputing from the serialised price and quantity has to give the line's amount, so no
    // hidden precision survives beyond what DetailToJson sends.
    QCOMPARE(RoundDec(2, shownPrice * shownNum), amount.toDouble());
}

void TestChuku::clearedFactorClearsAmount_data()
{
    QTest::addColumn<QString>("num");
    QTest::addColumn<QString>("price");
    QTest::newRow("price cleared") << "3"
                                   << "";
    QTest::newRow("quantity cleared") << ""
                                      << "1.25";
}

void TestChuku::clearedFactorClearsAmount()
{
    QFETCH(QString, num);
    QFETCH(QString, price);
    showForm(QString());
    setLine(0, "矿泉水", "3", "1.25", "1");
    setLine(1, "绿茶", "1", "2", "1");
    QCOMPARE(child<QLineEdit>("Edt_fmoney")->text(), QString("5.75"));
    setLine(0, "矿泉水", num, price, "1");
    Dataset *ds = form().cds_list();
    QVERIFY(ds->isNull(0, ds->field("d_spmoney").index()));
    QVERIFY(ds->isNull(0, ds->field("d_cbmoney").index()));
    QCOMPARE(child<QLineEdit>("Edt_fmoney")->text(), QString("2.00"));
}

void TestChuku::saveChecks_data()
{
    QTest::addColumn<QStringList>("line0"); // name, num, price
    QTest::addColumn<QStringList>("line2");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("column");
    // `messages` lists every box in the order it was shown; `row` and `column` say where the
    // cursor must land. In every row the list ends with FillTableFirst.
    QTest::newRow("nothing written") << QStringList{} << QStringList{} << QStringList{FillTableFirst} << 0
                                     << "";
    QTest::newRow("first line blank")
        << QStringList{} << QStringList{"矿泉水", "1", "2"} << QStringList{FillTableFirst} << 0 << "";
    QTest::newRow("no quantity") << QStringList{"矿泉水", "1", "2"} << QStringList{"绿茶", "", "3.5"}
                                 << QStringList{"数量不能为空", FillTableFirst} << 2 << "d_spnum";
    QTest::newRow("no quantity on the first line")
        << QStringList{"矿泉水", "", "2"} << QStringList{} << QStringList{"数量不能为空", FillTableFirst} << 0
        << "d_spnum";
    // A missing price is reported on row 2, but the column is not checked.
    QTest::newRow("no price, quantity set") << QStringList{"矿泉水", "1", "2"} << QStringList{"绿茶", "2", ""}
                                            << QStringList{"单价不能为空", FillTableFirst} << 2 << "";
}

void TestChuku::saveChecks()
{
    QFETCH(QStringList, line0);
    QFETCH(QStringList, line2);
    QFETCH(QStringList, messages);
    QFETCH(int, row);
    QFETCH(QString, column);
    showForm(QString());
    const int before = m_docs.documentCount();
    if (!line0.isEmpty())
        setLine(0, line0[0], line0[1], line0[2]);
    if (!line2.isEmpty())
        setLine(2, line2[0], line2[1], line2[2]);
    // Save-and-print; the line checks run and stop it before any request goes out.
    form().SpeedButton3Click();
    QCOMPARE(MessageBox::shownTexts(), messages);
    QCOMPARE(form().cds_list()->row(), row);
    if (!column.isEmpty())
        QCOMPARE(form().grid()->column(form().grid()->currentIndex().column()).fieldName(), column);
    // Nothing went out: the buttons stay usable and nothing is stored.
    QVERIFY(child<QAbstractButton>("SpeedButton1")->isEnabled());
    // Gives any request that did go out time to arrive before the count is compared.
    QTest::qWait(300);
    QCOMPARE(m_docs.documentCount(), before);
}

void TestChuku::keyFilter()
{
    showForm(QString());
    QStringList pickedFor;
    // Records the customer each picker call receives and answers with nothing picked.
    documentDialogs().pickProduct = [&](QWidget *, const QString &customer, const QString &) {
        pickedFor << customer;
        return std::optional<QStringList>();
    };
    // The blanks around the name are dropped before the picker sees it.
    child<ButtonEdit>("pnl_fcom_edt")->setText("  华联超市 ");
    DataGrid *grid = form().grid();
    form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form()));
    grid->setFocus();
    const int num = grid->findColumn("d_spnum")->index();
    grid->setCurrentIndex(grid->model()->index(0, num));
    // Keys go where the focus is: the grid first, then the cell editor it opens.
    for (const char c : QByteArray("2x.5"))
        QTest::keyClick(QApplication::focusWidget(), c);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    // The typed x is refused, so only 2.5 reaches the editor.
    QCOMPARE(editor->text(), QString("2.5"));
    QTest::keyClick(editor, Qt::Key_Return);
    Dataset *ds = form().cds_list();
    // Retried because the value reaches the dataset only after the editor closes.
    QTRY_COMPARE(ds->text(0, ds->field("d_spnum").index()), QString("2.5"));
    QVERIFY(MessageBox::shownTexts().isEmpty());

    grid->setCurrentIndex(grid->model()->index(1, grid->findColumn("d_spno")->index()));
    // Typing into the product-code column shows one "click the magnifier" message and opens the
    // picker for the trimmed customer, instead of writing the key.
    QTest::keyClick(grid, 'a');
    QCOMPARE(MessageBox::shownTexts().size(), 1);
    QVERIFY(MessageBox::lastText().startsWith("请点击放大镜按钮"));
    QCOMPARE(pickedFor, QStringList{"华联超市"});
}

void TestChuku::typedQuantityKeepsToFifteenDigits_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<double>("total");
    // The 16th digit is refused as it is typed: 10^20 never gets into the line.
    QTest::newRow("10^20") << "2" << QByteArray("100000000000000000000") << "100000000000000"
                           << 200000000000002.0;
    // The total leaves the range of the exact sums; it is rounded, never wrapped.
    QTest::newRow("15 digits by 15 digits") << "999999999999999" << QByteArray("999999999999999")
                                            << "999999999999999" << 999999999999998000000000000003.0;
}

void TestChuku::typedQuantityKeepsToFifteenDigits()
{
    QFETCH(QString, price);
    QFETCH(QByteArray, typed);
    QFETCH(QString, quantity);
    QFETCH(double, total);
    showForm(QString());
    setLine(0, "矿泉水", "", price);
    setLine(1, "绿茶", "1", "2");
    DataGrid *grid = form().grid();
    form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form()));
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, grid->findColumn("d_spnum")->index()));
    for (const char c : typed)
        QTest::keyClick(QApplication::focusWidget(), c);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->text(), quantity);
    QTest::keyClick(editor, Qt::Key_Return);
    Dataset *ds = form().cds_list();
    // Compared as numbers, since the text form of such large values may differ.
    QTRY_COMPARE(ds->field("d_spnum").toDouble(), quantity.toDouble());
    const QString shown = child<QLineEdit>("Edt_fmoney")->text();
    // A wrapped total would show up as a minus sign in Edt_fmoney.
    QVERIFY2(!shown.startsWith('-'), qPrintable(shown));
    // QCOMPARE on doubles is fuzzy, which is what lets the rounded total match.
    QCOMPARE(shown.toDouble(), total);
    QVERIFY(MessageBox::shownTexts().isEmpty());
}

// On X11 Delete and Backspace carry control characters as their text.
void TestChuku::controlTextDoesNotStartTyping()
{
    showForm(QString());
    bool opened = false;
    documentDialogs().pickProduct = [&](QWidget *, const QString &, const QString &) {
        opened = true;
        return std::optional<QStringList>();
    };
    child<ButtonEdit>("pnl_fcom_edt")->setText("华联超市");
    DataGrid *grid = form().grid();
    grid->setCurrentIndex(grid->model()->index(0, grid->findColumn("d_spname")->index()));
    for (const auto &[key, text] :
         {std::pair{Qt::Key_Delete, QChar(0x7f)}, {Qt::Key_Backspace, QChar(0x08)}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(text));
        QApplication::sendEvent(grid, &press);
    }
    QVERIFY(!opened);
    QVERIFY(MessageBox::shownTexts().isEmpty());
}

void TestChuku::rowsTakeTheDraggedHeight()
{
    showForm(QString());
    DataGrid *grid = form().grid();
    QHeaderView *rows = grid->verticalHeader();
    // Interactive mode lets the user drag a row border.
    QCOMPARE(rows->sectionResizeMode(0), QHeaderView::Interactive);
    const int height = grid->rowHeight() + 12;
    // Dragging any single row, here row 2, sets the height for every row, from 0 through 19.
    rows->resizeSection(2, height);
    QCOMPARE(grid->rowHeight(), height);
    QCOMPARE(rows->sectionSize(0), height);
    QCOMPARE(rows->sectionSize(19), height);
    // Rows added later take the height too.
    form().MenuItem2Click();
    // After MenuItem2Click the last row, whatever the count now is, still has the dragged height.
    QCOMPARE(rows->sectionSize(form().cds_list()->recordCount() - 1), height);
}

// As when the main window's right bar is hidden: the page grows, and its parts with it.
void TestChuku::pageFollowsItsArea()
{
    showForm(QString());
    DataGrid *grid = form().grid();
    auto *bottom = child<QWidget>("Pnl_bottom");
    auto *print = child<QWidget>("SpeedButton3");
    const int rowHeight = grid->rowHeight();
    // Distance from the print button's right edge to the form's edge, which must stay the same at
    // both sizes.
    const int printMargin = form().width() - print->geometry().right();
    // Grows by 230 × 40 and then shrinks to 230 × 40 below the starting size, so both directions
    // are covered.
    for (const QSize size : {form().size() + QSize(230, 40), form().size() - QSize(230, 40)}) {
        form().resize(size);
        QCoreApplication::processEvents();
        QCOMPARE(child<QWidget>("Pnl_top")->width(), size.width());
        QCOMPARE(grid->geometry().right(), size.width() - 1);
        QCOMPARE(bottom->geometry().right(), size.width() - 1);
        QCOMPARE(bottom->geometry().bottom(), size.height() - 1);
        // The grid ends exactly where the bottom panel begins and takes all the height that
        // changes; the row height stays fixed.
        QCOMPARE(grid->geometry().bottom() + 1, bottom->y());
        QCOMPARE(size.width() - print->geometry().right(), printMargin);
        QCOMPARE(grid->rowHeight(), rowHeight);
    }
}

void TestChuku::customerTrimmedByBlanks_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("asked");
    // Only ASCII blanks are trimmed: U+3000 stays, so a customer made only of it is not empty and
    // the picker opens.
    QTest::newRow("ideographic space alone") << "　"
                                             << "　";
    QTest::newRow("ideographic space kept") << " 客户甲　"
                                            << "客户甲　";
}

void TestChuku::customerTrimmedByBlanks()
{
    QFETCH(QString, typed);
    QFETCH(QString, asked);
    showForm(QString());
    QStringList pickedFor;
    documentDialogs().pickProduct = [&](QWidget *, const QString &customer, const QString &) {
        pickedFor << customer;
        return std::optional<QStringList>();
    };
    child<ButtonEdit>("pnl_fcom_edt")->setText(typed);
    form().gridbtn1Click();
    // No "fill in the customer first" message, unlike the three ASCII spaces in
    // productNeedsCustomer.
    QVERIFY(MessageBox::shownTexts().isEmpty());
    QCOMPARE(pickedFor, QStringList{asked});
}

// The header's limit is for typing: a party's long texts arrive whole, as the service holds them.
void TestChuku::pickedPartyStaysWhole()
{
    showForm(QString());
    Tpeople party;
    // 70 characters, and an address of 12 + 60 = 72, both over the 60-character typing limit that
    // the last check expects on the address.
    party.pname = QString(70, QChar(u'华'));
    party.paddress = QStringLiteral("浙江省杭州市西湖区文三路") + QString(60, QChar(u'号'));
    documentDialogs().pickParty = [&](QWidget *, const QString &) { return std::optional<Tpeople>(party); };
    form().pnl_fcom_edtButtonClick();
    QCOMPARE(child<ButtonEdit>("pnl_fcom_edt")->text(), party.pname);
    auto *address = child<QLineEdit>("pnl_faddress_edt");
    QCOMPARE(address->text(), party.paddress);
    // A short text brings the typing limit back.
    party.paddress = QStringLiteral("文三路88号");
    form().pnl_fcom_edtButtonClick();
    QCOMPARE(address->maxLength(), 60);
}

void TestChuku::productNeedsCustomer()
{
    showForm(QString());
    bool opened = false;
    documentDialogs().pickProduct = [&](QWidget *, const QString &, const QString &) {
        opened = true;
        return std::optional<QStringList>();
    };
    // Spaces only count as no customer: the picker never opens and the message is shown instead.
    child<ButtonEdit>("pnl_fcom_edt")->setText("   ");
    form().gridbtn1Click();
    QVERIFY(!opened);
    QCOMPARE(MessageBox::shownTexts(), QStringList{"请先填写或选择【客户名称】"});
}

void TestChuku::pickReplacesLine()
{
    showForm(QString());
    child<ButtonEdit>("pnl_fcom_edt")->setText("张记便利店");
    // An existing line with other values that the pick must overwrite field by field.
    setLine(1, "旧商品", "7", "9.9", "5");
    pick(1, pickedProduct(Water, "矿泉水", "1.8", "0.9"));
    Dataset *ds = form().cds_list();
    auto value = [ds](const char *field) { return ds->text(1, ds->field(field).index()); };
    QCOMPARE(value("d_spno"), Water);
    QCOMPARE(value("d_spname"), QString("矿泉水"));
    QCOMPARE(value("d_spdw"), QString("瓶"));
    QCOMPARE(value("d_other3"), QString("备注"));
    QCOMPARE(value("d_spnum"), QString("1"));
    QCOMPARE(value("d_spprice"), QString("1.8"));
    // The quantity of 1 makes the amount equal the price and the cost amount equal the cost.
    QCOMPARE(value("d_spmoney"), QString("1.8"));
    QCOMPARE(value("d_cbprice"), QString("0.9"));
    QCOMPARE(value("d_cbmoney"), QString("0.9"));

    // scripts/screenshots.sh looks at the form with a few lines filled.
    const QString shots = qEnvironmentVariable("ZEPO_SCREENSHOTS");
    // Runs only when the variable names a directory; chuku.png is written there.
    if (!shots.isEmpty()) {
        pick(0, pickedProduct("100004", "牛肉干", "18.5", "12"));
        setLine(0, "牛肉干", "3", "18.5", "12");
        pick(2, pickedProduct("100005", "抽纸", "15.8", "9.8"));
        form().grid()->setFocus();
        QTest::qWait(100);
        form().grab().save(shots + "/chuku.png");
    }
}

void TestChuku::partyKindIsAlwaysCustomer()
{
    showForm(QString());
    // The stock-in menu was opened and dismissed on the way.
    DocType = QStringLiteral("rk");
    QString asked;
    documentDialogs().pickParty = [&](QWidget *, const QString &kind) -> std::optional<Tpeople> {
        asked = kind;
        Tpeople party;
        party.pname = QStringLiteral("华联超市");
        party.ppeople = QStringLiteral("王经理");
        party.ptel = QStringLiteral("0571-88001234");
        party.paddress = QStringLiteral("文三路88号");
        return party;
    };
    form().pnl_fcom_edtButtonClick();
    // The picker is asked for "ck", and the picked party fills the customer, contact, phone and
    // address.
    QCOMPARE(asked, QString("ck"));
    QCOMPARE(child<ButtonEdit>("pnl_fcom_edt")->text(), QString("华联超市"));
    QCOMPARE(child<QLineEdit>("pnl_fpeople_edt")->text(), QString("王经理"));
    QCOMPARE(child<QLineEdit>("pnl_ftel_edt")->text(), QString("0571-88001234"));
    QCOMPARE(child<QLineEdit>("pnl_faddress_edt")->text(), QString("文三路88号"));
}

// ---------------------------------------------------------------- save and load

void TestChuku::saveRoundTrip()
{
    showForm(QString());
    // Stock before the save, so the save's effect can be measured as a difference.
    const double water = m_docs.stockOf(Water);
    child<ButtonEdit>("pnl_fcom_edt")->setText("张记便利店");
    pick(0, pickedProduct(Water, "矿泉水", "1.8", "0.9"));
    setLine(0, "矿泉水", "3", "1.8", "0.9");
    // A blank line between the two is not part of the note.
    pick(2, pickedProduct("", "送货费", "5", ""));
    // 3 × 1.8 + 5 = 10.40.
    QCOMPARE(child<QLineEdit>("Edt_fmoney")->text(), QString("10.40"));

    form().SpeedButton3Click();
    // Both save buttons lock while the request is out.
    QVERIFY(!child<QAbstractButton>("SpeedButton1")->isEnabled());
    QVERIFY(!child<QAbstractButton>("SpeedButton3")->isEnabled());
    QVERIFY(waitForSave());
    // Only the product with a number moves stock, by the 3 sold.
    QCOMPARE(m_docs.stockOf(Water), water - 3);
    Database db(m_docs.service().dbFile().toStdString());
    Statement money =
        db.query("SELECT m.fmoney, m.fcom, f.flirun, (SELECT count(*) FROM stock s WHERE s.doc = f.id)"
                 " FROM fstock f JOIN money m ON m.fno = f.fno ORDER BY f.id DESC LIMIT 1");
    QVERIFY(money.next());
    QCOMPARE(std::strtod(money.text(0).c_str(), nullptr), 10.4);
    QCOMPARE(QString::fromStdString(money.text(1)), QString("张记便利店"));
    // (5.40 − 2.70) + (5 − 0) = 7.7.
    QCOMPARE(std::strtod(money.text(2).c_str(), nullptr), 7.7);
    // Two stock lines were stored; the blank row 1 between them is skipped.
    QCOMPARE(money.integer(3), 2);
    // Saved with print and nobody's default template: the template manager, then the list.
    QCOMPARE(m_designed, QStringList{"ck"});
    QVERIFY(m_previewed.isEmpty());
    QCOMPARE(m_docs.listPresses(), 1);
    // The note is stored; this form saves it no second time.
    QVERIFY(!child<QAbstractButton>("SpeedButton1")->isEnabled());
}

void TestChuku::savePreviewsUnderItsTitle()
{
    {
        // The scoped block closes the database before the form talks to the service.
        Database db(m_docs.service().dbFile().toStdString());
        // Adds a template with rinfo layout-ck to every ledger, for login demo01, and makes it
        // that login's default for ck, so a print save previews it instead of opening the
        // designer.
        db.run("INSERT INTO reports (ledger, rtitle, rclass, rother, fuser, rmodule, rinfo, public)"
               " SELECT id, '默认出库单', '出库单', '', 'demo01', 'ck', 'layout-ck', 0 FROM ledgers");
        db.run("INSERT INTO report_defaults (ledger, login, rmodule, report)"
               " SELECT ledger, 'demo01', 'ck', id FROM reports WHERE rinfo = 'layout-ck'");
    }
    showForm(QString());
    child<ButtonEdit>("pnl_fcom_edt")->setText("张记便利店");
    pick(0, pickedProduct(Water, "矿泉水", "1.8", "0.9"));
    form().SpeedButton3Click();
    QVERIFY(waitForSave());
    // The preview's title is Chinese, read as the UTF-8 it is written in.
    QCOMPARE(m_previewed, (QStringList{"出库单打印", "layout-ck"}));
}

void TestChuku::modeFixedAtShow()
{
    const QString fno = insertDocument(QStringLiteral(
        R"([{"d_spno":"100001","d_spname":"矿泉水","d_spnum":"3","d_spprice":"1.8","d_spmoney":"5.4"}])"));
    showForm(fno);
    // Buttons unlock once the stored note has loaded.
    QVERIFY(QTest::qWaitFor([&] { return child<QAbstractButton>("SpeedButton1")->isEnabled(); }, 15000));
    // The product picker's "新建商品资料" sets the shared CurId for its editor.
    CurId.clear();
    const int before = m_docs.documentCount();
    child<ButtonEdit>("pnl_fcom_edt")->setText("李四");
    form().SpeedButton1Click();
    QVERIFY(waitForSave());
    // Same count and a new customer on the same fno: an update, not a new note.
    QCOMPARE(m_docs.documentCount(), before);
    QCOMPARE(storedCustomer(fno), QString("李四"));
    // A plain save whose reply does not ask for printing prints nothing.
    QVERIFY(m_designed.isEmpty() && m_previewed.isEmpty());
}

void TestChuku::doubleClickSavesOnce()
{
    showForm(QString());
    child<ButtonEdit>("pnl_fcom_edt")->setText("李四");
    pick(0, pickedProduct(Water, "矿泉水", "2", "0.9"));
    const int before = m_docs.documentCount();
    // Two real clicks on SpeedButton1, then a save-and-print, in a row.
    QTest::mouseClick(child<QAbstractButton>("SpeedButton1"), Qt::LeftButton);
    QTest::mouseClick(child<QAbstractButton>("SpeedButton1"), Qt::LeftButton);
    form().SpeedButton3Click();
    QVERIFY(waitForSave());
    QTest::qWait(300);
    // Exactly one note stored and one success message, whichever of the three presses started the
    // save.
    QCOMPARE(m_docs.documentCount(), before + 1);
    QCOMPARE(MessageBox::shownTexts().count(Saved), 1);
}

void TestChuku::loadForChange()
{
    const QString fno = insertDocument(QStringLiteral(
        R"([{"d_spno":"100001","d_spname":"矿泉水","d_spxh":"550ml","d_other1":"","d_spdw":"瓶","d_spnum":"3",)"
        R"("d_spprice":"1.8","d_spmoney":"5.4","d_other2":"","d_cbprice":"0.9","d_other3":""},)"
        R"({"d_spname":"送货费","d_spnum":"1","d_spprice":"5","d_spmoney":"5"}])"));
    const double water = m_docs.stockOf(Water);
    showForm(fno);
    // Disabled while loading, so a save cannot go out before the note is in the form.
    QVERIFY(!child<QAbstractButton>("SpeedButton1")->isEnabled());
    QVERIFY(QTest::qWaitFor([&] { return child<QAbstractButton>("SpeedButton1")->isEnabled(); }, 15000));
    QCOMPARE(child<ButtonEdit>("pnl_fcom_edt")->text(), QString("华联超市"));
    QCOMPARE(child<QDateEdit>("pnl_fdate_edt")->text(), QString("2026-12-01"));
    QCOMPARE(child<QLineEdit>("pnl_fdh_edt")->text(), QString("20261201-093012"));
    QCOMPARE(child<ButtonEdit>("pnl_fother1_edt")->text(), QString("红"));
    QCOMPARE(child<ButtonEdit>("pnl_fother3_edt")->text(), QString("加急"));
    QCOMPARE(child<QLineEdit>("pnl_faddress_edt")->text(), QString("文三路88号"));
    Dataset *ds = form().cds_list();
    // The 2 stored lines plus 20 blank ones.
    QCOMPARE(ds->recordCount(), 22);
    QCOMPARE(ds->row(), 0);
    QCOMPARE(ds->text(0, ds->field("d_spname").index()), QString("矿泉水"));
    // The cost amount is rebuilt on load as 3 × 0.9, since the stored line had no d_cbmoney.
    QCOMPARE(ds->text(0, ds->field("d_cbmoney").index()), QString("2.7"));
    QCOMPARE(ds->text(1, ds->field("d_spno").index()), QString());
    QCOMPARE(ds->text(1, ds->field("d_spname").index()), QString("送货费"));
    // 5.4 + 5 = 10.40.
    QCOMPARE(child<QLineEdit>("Edt_fmoney")->text(), QString("10.40"));

    setLine(0, "矿泉水", "5", "1.8", "0.9");
    form().SpeedButton1Click();
    QVERIFY(waitForSave());
    // Raising 3 to 5 moves stock by 2 more, because the 3 already out are accounted for.
    QCOMPARE(m_docs.stockOf(Water), water - 2);
    QCOMPARE(m_docs.listPresses(), 1);
}

void TestChuku::refusedChangeKeepsForm()
{
    const QString fno = insertDocument(QStringLiteral(
        R"([{"d_spno":"100001","d_spname":"矿泉水","d_spnum":"3","d_spprice":"1.8","d_spmoney":"5.4"}])"));
    // Records 5 received against the note, which becomes the floor for its amount.
    const QJsonObject receipt = m_docs.service().post(
        {"s=wmoney.subinsert", "isprint=no", "mno=SK-1", "mfno=" + fno, "mtype=ys", "mcom=华联超市",
         "mdate=2026-12-01", "mother1=", "mother2=", "mother3=", "mother4=", "fname=演示账号", "id=0",
         "mmoney=5", "token=" + m_docs.token(), "t=1700000000"});
    QCOMPARE(receipt.value("data").toObject().value("code").toInt(), 200);
    const double water = m_docs.stockOf(Water);
    showForm(fno);
    QVERIFY(QTest::qWaitFor([&] { return child<QAbstractButton>("SpeedButton1")->isEnabled(); }, 15000));

    // 1.80 is less than the 5 received against the note: the service refuses it.
    setLine(0, "矿泉水", "1", "1.8", "0.9");
    form().SpeedButton1Click();
    // The refusal comes back as a message from the service after the request.
    QVERIFY(QTest::qWaitFor([] { return !MessageBox::shownTexts().isEmpty(); }, 15000));
    QCOMPARE(MessageBox::shownTexts(), QStringList{"金额不能小于已收付的金额：5"});
    QVERIFY(QTest::qWaitFor([&] { return child<QAbstractButton>("SpeedButton1")->isEnabled(); }, 15000));
    QCOMPARE(m_docs.listPresses(), 0);
    // The form keeps the edited 1.80 and can save again, while stock and the list stay untouched.
    QCOMPARE(child<QLineEdit>("Edt_fmoney")->text(), QString("1.80"));
    QCOMPARE(m_docs.stockOf(Water), water);
    // The user may put the amount right and save the same note.
    setLine(0, "矿泉水", "3", "1.8", "0.9");
    form().SpeedButton1Click();
    QVERIFY(waitForSave());
    QCOMPARE(m_docs.listPresses(), 1);
}

void TestChuku::failedLoadCannotSave()
{
    // A note number that is not stored.
    showForm(QStringLiteral("ck999999"));
    QVERIFY(QTest::qWaitFor([] { return !MessageBox::shownTexts().isEmpty(); }, 15000));
    QCOMPARE(MessageBox::shownTexts(), QStringList{"该单据不存在或已被删除"});
    QVERIFY(!child<QAbstractButton>("SpeedButton1")->isEnabled());
    QVERIFY(!child<QAbstractButton>("SpeedButton3")->isEnabled());
    // Even after MenuItem2Click and a valid line, saving sends nothing and shows no further
    // message.
    form().MenuItem2Click();
    setLine(0, "矿泉水", "1", "2");
    const int before = m_docs.documentCount();
    form().SpeedButton1Click();
    QTest::qWait(300);
    QCOMPARE(m_docs.documentCount(), before);
    QCOMPARE(MessageBox::shownTexts().size(), 1);
}

// Builds the QApplication and runs the slots; the .moc include is needed because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_MAIN(TestChuku)
#include "tst_u_chuku.moc"
