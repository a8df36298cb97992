/*
 * Tests the document print path. FillDocumentPrintGrids copies a document form's header edits,
 * total and line grid into the global PrintMaster and PrintDetail string grids. RunPrintEngine
 * loads the library at PrintEngineLibrary() and passes it the template, the grids and a show mode,
 * and DocumentPrintAfterSave decides from a save reply whether to print. A recording engine
 * appends each call it gets to the log named by RECORDING_ENGINE_LOG, which log() reads back; a
 * design-only engine covers missing exports, and the real engine's PDF is checked with pdftotext.
 * init deletes the log and the installed library before each test, so every test installs the
 * engine it needs.
 */
#include "clientfixture.h"

#include "documents/xprint.h"
#include "platform/core/dataset.h"
#include "platform/core/programfolder.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/messagebox.h"
#include "session/u_pop.h"
#include "u_data.h"
#include "u_data_ui.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {

// The line fields of a document form and the design columns of its line grid.
const char *const LineFields[] = {"d_spno",    "d_spname",  "d_spxh",   "d_other1",  "d_spdw",  "d_spnum",
                                  "d_spprice", "d_spmoney", "d_other2", "d_cbprice", "d_other3"};
// These are the design columns of the line grid, in grid order, which puts 单位 before 备用1 unlike
// LineFields; the detail grid follows this order. d_cbprice has no column here.
const struct
{
    const char *field;
    const char *title;
} LineColumns[] = {{"d_spno", "货号"},    {"d_spname", "商品名称"}, {"d_spxh", "型号规格"},
                   {"d_spdw", "单位"},    {"d_other1", "备用1"},    {"d_spnum", "数量"},
                   {"d_spprice", "单价"}, {"d_spmoney", "金额"},    {"d_other2", "备用2"},
                   {"d_other3", "备用3"}};
// Each entry makes a label "<name>_lab" and an edit "<name>_edt". The fill prints captions without
// their padding spaces ("日      期" becomes 日期) and in its own column order, not this table's.
const struct
{
    const char *name;
    const char *caption;
    const char *text;
} Header[] = {{"pnl_fcom", "客户名称", "城南百货商店"},  {"pnl_fdate", "日      期", "2026-12-16"},
              {"pnl_fdh", "单  号", "20261216-0915r42"}, {"pnl_fpeople", "联系人", "王丽"},
              {"pnl_ftel", "电  话", "0571-88001234"},   {"pnl_faddress", "地  址", "城南路 8 号"},
              {"pnl_fother1", "送货方式", "送货上门"},   {"pnl_fother2", "备用2", ""},
              {"pnl_fother3", "车 牌 号", "浙A 12345"}};

// A form with the controls of the outbound document that the fill reads.
class DocumentForm
{
public:
    // Builds the header labels and edits, the total, twenty blank lines and the line grid, all as
    // children of form, which therefore owns lines and grid.
    DocumentForm()
    {
        for (const auto &header : Header) {
            auto *label = new QLabel(QString::fromUtf8(header.caption), &form);
            label->setObjectName(QLatin1String(header.name) + QStringLiteral("_lab"));
            // The party and the custom fields are picked through edits with a button, as on the real form.
            QWidget *edit = nullptr;
            // pnl_fcom and every pnl_fother* edit are ButtonEdit controls, so the fill must read
            // both ButtonEdit and QLineEdit text.
            if (QByteArray(header.name) == "pnl_fcom" || QByteArray(header.name).startsWith("pnl_fother")) {
                auto *picking = new ButtonEdit(&form);
                picking->setText(QString::fromUtf8(header.text));
                edit = picking;
            } else {
                edit = new QLineEdit(QString::fromUtf8(header.text), &form);
            }
            edit->setObjectName(QLatin1String(header.name) + QStringLiteral("_edt"));
        }
        // The fill reads this total under the master title 合计金额, as masterGridOfDocument expects
        // ("1365.00").
        auto *total = new QLineEdit(QStringLiteral("1365.00"), &form);
        total->setObjectName(QStringLiteral("Edt_fmoney"));
        lines = new Dataset(&form);
        lines->setObjectName(QStringLiteral("cds_list"));
        for (const char *field : LineFields) {
            const bool number = QByteArray(field) == "d_spnum" || QByteArray(field) == "d_spprice" ||
                                QByteArray(field) == "d_spmoney" || QByteArray(field) == "d_cbprice";
            // Quantity, price, amount and cost are Float fields, so they print through the number
            // formats. The rest are text fields of size 100.
            lines->addField(QLatin1String(field), number ? Field::Type::Float : Field::Type::Text, 100);
        }
        lines->open();
        // Twenty lines exist up front, and setLine overwrites one of them; a line counts as blank
        // when its product number is null.
        for (int i = 0; i < 20; ++i) {
            lines->append();
            lines->field(QStringLiteral("d_spno")).setTextOrNull(QString());
            lines->post();
        }
        grid = new DataGrid(&form);
        grid->setObjectName(QStringLiteral("dbg_chuku"));
        grid->setDataset(lines);
        for (const auto &column : LineColumns)
            grid->addColumn(QLatin1String(column.field), QString::fromUtf8(column.title));
    }

    // Line `row` (from 0) with a product, a quantity, a price and an amount.
    void setLine(int row, const QString &name, double quantity, double price, double amount,
                 const QString &number = QString())
    {
        // Moves to an existing line and edits it in place. An empty number is stored as null
        // through setTextOrNull, so only the name marks the line as used.
        lines->setRow(row);
        lines->edit();
        lines->field(QStringLiteral("d_spno")).setTextOrNull(number);
        lines->field(QStringLiteral("d_spname")).setText(name);
        lines->field(QStringLiteral("d_spdw")).setText(QStringLiteral("箱"));
        lines->field(QStringLiteral("d_spnum")).setDouble(quantity);
        lines->field(QStringLiteral("d_spprice")).setDouble(price);
        lines->field(QStringLiteral("d_spmoney")).setDouble(amount);
        lines->post();
    }

    QWidget form;
    Dataset *lines;
    DataGrid *grid;
};

// StringGrid::cell takes the column before the row.
QStringList gridRow(const StringGrid &grid, int row)
{
    QStringList cells;
    for (int column = 0; column < grid.columnCount(); ++column)
        cells << grid.cell(column, row);
    return cells;
}

// Cell (column, row) holds the two digits, so cell(2, 0) is "20", while cell (1, 1) is left empty
// to check that empty cells are still sent.
StringGrid grid(const QString &id, int rows, int columns)
{
    StringGrid made(rows, columns);
    made.setHint(id);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            made.setCell(column, row,
                         row == 1 && column == 1 ? QString() : QStringLiteral("%1%2").arg(column).arg(row));
    return made;
}

} // namespace

class TestXprint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void callsInOrder_data();
    void callsInOrder();
    void detailWithoutColumnsIsNotSent();
    void missingLibraryIsReported();
    void missingExports_data();
    void missingExports();
    void masterGridOfDocument();
    void blankLinesKeepTheirRows();
    void detailFollowsTheGridColumns();
    void numbersInLedgerFormats_data();
    void numbersInLedgerFormats();
    void printDecision_data();
    void printDecision();
    void realEngineRendersTheNote();

private:
    void installEngine(const QString &file);
    QStringList log() const;

    std::unique_ptr<ClientFixture> m_client;
    QString m_log;
};

// One client fixture serves all tests. The log variable is set before any engine is loaded, so
// every recording engine writes to the same file.
void TestXprint::initTestCase()
{
    m_client = std::make_unique<ClientFixture>();
    m_log = m_client->file(QStringLiteral("engine.log"));
    qputenv("RECORDING_ENGINE_LOG", m_log.toLocal8Bit());
}

// Also resets the quantity and price formats to two decimals, since numbersInLedgerFormats changes
// them.
void TestXprint::init()
{
    QFile::remove(m_log);
    QFile::remove(PrintEngineLibrary());
    MessageBox::clearShown();
    sysmain.slformat = QStringLiteral("#0.00");
    sysmain.djformat = QStringLiteral("#0.00");
}

// The old library is removed first because QFile::copy does not overwrite an existing file.
// QVERIFY2 names the source file if the copy fails.
void TestXprint::installEngine(const QString &file)
{
    QFile::remove(PrintEngineLibrary());
    QVERIFY2(QFile::copy(file, PrintEngineLibrary()), qPrintable(file));
}

// A missing log returns an empty list, which is how tests check that no engine call happened.
// Empty lines are dropped.
QStringList TestXprint::log() const
{
    QFile file(m_log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Modes 0 to 3 map to the design, preview, and print calls, where ShowPrint carries 1 when the
// printer is to be chosen and 0 for the default printer.
void TestXprint::callsInOrder_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("show");
    QTest::newRow("designer") << 0 << "ShowDesign";
    QTest::newRow("preview") << 1 << "ShowPreview";
    QTest::newRow("print, choosing the printer") << 2 << "ShowPrint\t1";
    QTest::newRow("print on the default printer") << 3 << "ShowPrint\t0";
}

// Calls arrive in a fixed order: init, then both grids added, then each cell row by row (columns
// within a row), master before detail, then the show call. The library is unloaded after every
// run.
void TestXprint::callsInOrder()
{
    QFETCH(int, mode);
    QFETCH(QString, show);
    installEngine(QStringLiteral(RECORDING_ENGINE));
    const StringGrid master = grid(QStringLiteral("主表"), 2, 3);
    const StringGrid detail = grid(QStringLiteral("明细表"), 3, 2);
    QWidget owner;
    RunPrintEngine(&owner, QStringLiteral("<p>模板</p>"), &master, detail, QStringLiteral("预览"), mode,
                   [](const char *) {});

    // "owner" and "set" appear because an owner and a callback are given;
    // detailWithoutColumnsIsNotSent shows "0" and "null" when both are nullptr.
    const QStringList expected = {
        "SetInit\towner\t预览\t<p>模板</p>\tset",
        "AddGrid\t主表\t2\t3",
        "AddGrid\t明细表\t3\t2",
        "SetGridCells\t主表\t0\t0\t00",
        "SetGridCells\t主表\t1\t0\t10",
        "SetGridCells\t主表\t2\t0\t20",
        "SetGridCells\t主表\t0\t1\t01",
        "SetGridCells\t主表\t1\t1\t",
        "SetGridCells\t主表\t2\t1\t21",
        "SetGridCells\t明细表\t0\t0\t00",
        "SetGridCells\t明细表\t1\t0\t10",
        "SetGridCells\t明细表\t0\t1\t01",
        "SetGridCells\t明细表\t1\t1\t",
        "SetGridCells\t明细表\t0\t2\t02",
        "SetGridCells\t明细表\t1\t2\t12",
        show,
        "unloaded",
    };
    QCOMPARE(log(), expected);
    QVERIFY(MessageBox::shownTexts().isEmpty());
}

void TestXprint::detailWithoutColumnsIsNotSent()
{
    installEngine(QStringLiteral(RECORDING_ENGINE));
    const StringGrid master = grid(QStringLiteral("主表"), 2, 1);
    StringGrid detail = grid(QStringLiteral("明细表"), 3, 2);
    // With zero columns, the detail grid is neither added nor filled, even though it has rows.
    detail.setColumnCount(0);
    RunPrintEngine(nullptr, QString(), &master, detail, QStringLiteral("收付款单打印"), 1, nullptr);
    const QStringList expected = {
        "SetInit\t0\t收付款单打印\t\tnull", "AddGrid\t主表\t2\t1", "SetGridCells\t主表\t0\t0\t00",
        "SetGridCells\t主表\t0\t1\t01",     "ShowPreview",         "unloaded",
    };
    QCOMPARE(log(), expected);
}

// init removed the library, so loading fails: the failure text is shown and no call is logged.
void TestXprint::missingLibraryIsReported()
{
    const StringGrid master = grid(QStringLiteral("主表"), 2, 2);
    RunPrintEngine(nullptr, QString(), &master, master, QStringLiteral("预览"), 1, nullptr);
    QCOMPARE(MessageBox::shownTexts(), QStringList{PrintEngineFailureText()});
    QVERIFY(log().isEmpty());
}

void TestXprint::missingExports_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("messages");
    // When exports other than the mode's own are missing, they are skipped without a message. When
    // the mode's export is missing, nothing but the unload happens, so the check comes before any
    // other call.
    QTest::newRow("only the mode's export: the rest is skipped silently")
        << 0 << QStringList{"ShowDesign", "unloaded"} << QStringList();
    QTest::newRow("the mode's export missing")
        << 1 << QStringList{"unloaded"} << QStringList{PrintEngineFailureText()};
}

void TestXprint::missingExports()
{
    QFETCH(int, mode);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, messages);
    installEngine(QStringLiteral(DESIGN_ONLY_ENGINE));
    const StringGrid master = grid(QStringLiteral("主表"), 2, 2);
    RunPrintEngine(nullptr, QString(), &master, master, QStringLiteral("模板设计"), mode, nullptr);
    QCOMPARE(log(), calls);
    QCOMPARE(MessageBox::shownTexts(), messages);
}

void TestXprint::masterGridOfDocument()
{
    DocumentForm document;
    document.setLine(0, QStringLiteral("矿泉水"), 2, 12.5, 25);
    // The fill keeps five preset rows rather than shrinking to the two it writes; rows 2 to 4 stay
    // blank.
    PrintMaster.setRowCount(5);
    FillDocumentPrintGrids(&document.form);

    QCOMPARE(PrintMaster.hint(), QStringLiteral("主表"));
    QCOMPARE(PrintMaster.rowCount(), 5);
    QCOMPARE(PrintMaster.columnCount(), 12);
    // Twelve master columns, the last two empty; captions lose their padding spaces, and the total
    // comes from Edt_fmoney.
    QCOMPARE(gridRow(PrintMaster, 0), (QStringList{"日期", "单号", "送货方式", "客户名称", "备用2", "车牌号",
                                                   "联系人", "电话", "地址", "合计金额", "", ""}));
    QCOMPARE(gridRow(PrintMaster, 1),
             (QStringList{"2026-12-16", "20261216-0915r42", "送货上门", "城南百货商店", "", "浙A 12345",
                          "王丽", "0571-88001234", "城南路 8 号", "1365.00", "", ""}));
    for (int row = 2; row < 5; ++row)
        QCOMPARE(gridRow(PrintMaster, row).join(QString()), QString());
}

void TestXprint::blankLinesKeepTheirRows()
{
    DocumentForm document;
    document.setLine(0, QStringLiteral("矿泉水"), 2, 12.5, 25);
    document.setLine(2, QStringLiteral("苏打饼干"), 1, 8, 8);
    // The current row is set away from the first line to check where the fill leaves it.
    document.lines->setRow(5);
    FillDocumentPrintGrids(&document.form);

    QCOMPARE(PrintDetail.hint(), QStringLiteral("明细表"));
    QCOMPARE(PrintDetail.columnCount(), 11);
    QCOMPARE(PrintDetail.rowCount(), 4);
    QCOMPARE(gridRow(PrintDetail, 0), (QStringList{"序号", "货号", "商品名称", "型号规格", "单位", "备用1",
                                                   "数量", "单价", "金额", "备用2", "备用3"}));
    QCOMPARE(gridRow(PrintDetail, 1),
             (QStringList{"1", "", "矿泉水", "", "箱", "", "2.00", "12.50", "25.00", "", ""}));
    QCOMPARE(gridRow(PrintDetail, 2).join(QString()), QString());
    QCOMPARE(PrintDetail.cell(0, 3), QStringLiteral("3"));
    QCOMPARE(PrintDetail.cell(2, 3), QStringLiteral("苏打饼干"));
    // After the fill, the dataset is on its first row, not row 5 where it was.
    QCOMPARE(document.lines->row(), 0);
}

void TestXprint::detailFollowsTheGridColumns()
{
    DocumentForm document;
    document.setLine(0, QStringLiteral("矿泉水"), 2, 12.5, 25, QStringLiteral("A001"));
    // The amount moved before the quantity; the renamed custom column hidden.
    document.grid->moveColumn(7, 5);
    GridColumn &custom = document.grid->column(4);
    custom.setTitle(QStringLiteral("产地"));
    custom.setVisible(false);
    FillDocumentPrintGrids(&document.form);

    // The hidden column stays in the detail under its new title 产地; only the grid's order and
    // titles matter.
    QCOMPARE(gridRow(PrintDetail, 0), (QStringList{"序号", "货号", "商品名称", "型号规格", "单位", "产地",
                                                   "金额", "数量", "单价", "备用2", "备用3"}));
    QCOMPARE(gridRow(PrintDetail, 1),
             (QStringList{"1", "A001", "矿泉水", "", "箱", "", "25.00", "2.00", "12.50", "", ""}));
}

void TestXprint::numbersInLedgerFormats_data()
{
    QTest::addColumn<QString>("slformat");
    QTest::addColumn<QString>("djformat");
    QTest::addColumn<bool>("priced");
    QTest::addColumn<QStringList>("printed"); // quantity, price, amount
    QTest::newRow("two decimals") << "#0.00"
                                  << "#0.00" << true << QStringList{"2.00", "12.50", "25.00"};
    // The quantity follows slformat and the price djformat ("#0." prints 2, "#0.000" prints
    // 12.500), while the amount keeps two decimals under both.
    QTest::newRow("whole quantities, three price decimals")
        << "#0."
        << "#0.000" << true << QStringList{"2", "12.500", "25.00"};
    // A product chosen but not yet priced prints blank cells, not zeros.
    QTest::newRow("no quantity or price yet") << "#0.00"
                                              << "#0.00" << false << QStringList{"", "", ""};
}

void TestXprint::numbersInLedgerFormats()
{
    QFETCH(QString, slformat);
    QFETCH(QString, djformat);
    QFETCH(bool, priced);
    QFETCH(QStringList, printed);
    sysmain.slformat = slformat;
    sysmain.djformat = djformat;
    DocumentForm document;
    if (priced) {
        document.setLine(0, QStringLiteral("矿泉水"), 2, 12.5, 25);
    } else {
        // Only the name is set on the first line, so its quantity, price and amount stay null.
        document.lines->first();
        document.lines->edit();
        document.lines->field(QStringLiteral("d_spname")).setText(QStringLiteral("矿泉水"));
        document.lines->post();
    }
    FillDocumentPrintGrids(&document.form);
    QCOMPARE((QStringList{PrintDetail.cell(6, 1), PrintDetail.cell(7, 1), PrintDetail.cell(8, 1)}), printed);
}

void TestXprint::printDecision_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("calls");
    // An isprint of "no" means no engine call at all; "yes" passes jsonmob as the template and
    // previews it under the title 出库单打印 for "ck".
    QTest::newRow("no print asked") << R"({"isprint":"no","showprint":"yes","jsonmob":"x"})" << QStringList();
    QTest::newRow("preview of the print data")
        << R"({"isprint":"yes","showprint":"yes","jsonmob":"<p>{{主表.客户名称}}</p>"})"
        << QStringList{"SetInit\towner\t出库单打印\t<p>{{主表.客户名称}}</p>\tnull", "AddGrid\t主表\t5\t12",
                       "AddGrid\t明细表\t2\t11"};
}

void TestXprint::printDecision()
{
    QFETCH(QString, reply);
    QFETCH(QStringList, calls);
    installEngine(QStringLiteral(RECORDING_ENGINE));
    DocumentForm document;
    document.setLine(0, QStringLiteral("矿泉水"), 2, 12.5, 25);
    QWidget main;
    MainWindow = &main;
    // The master keeps five rows, as in masterGridOfDocument, which gives the expected
    // "AddGrid\t主表\t5\t12"; the detail has the title row and one line.
    PrintMaster.setRowCount(5);
    // The busy window is shown before the reply is handled. It stays visible only when no print
    // runs, as the next comparison checks.
    HttpState(QStringLiteral("star")); // the save's busy window, up while its reply is handled
    DocumentPrintAfterSave(&document.form, json::parse(reply), QStringLiteral("ck"));
    // Reset at once because main is a local that is destroyed when the test returns.
    MainWindow = nullptr;
    QCOMPARE(PopForm->isVisible(), calls.isEmpty());
    HttpState(QStringLiteral("end"));

    // Keeps only the setup calls, dropping the cells, the show call and the unload, so both rows
    // compare against the same short list.
    QStringList heads;
    for (const QString &line : log())
        if (!line.startsWith(QLatin1String("SetGridCells")) && line != QLatin1String("ShowPreview") &&
            line != QLatin1String("unloaded"))
            heads << line;
    QCOMPARE(heads, calls);
    if (!calls.isEmpty()) {
        // Column 2 of detail row 1 is the product name of the first line.
        QVERIFY(log().contains(QStringLiteral("SetGridCells\t明细表\t2\t1\t矿泉水")));
        // After a print, the main window given as owner is shown.
        QVERIFY(main.isVisible());
    }
}

void TestXprint::realEngineRendersTheNote()
{
    // The rendered PDF is checked only through pdftotext's text output, so the test is skipped
    // without it.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    installEngine(QStringLiteral(ZEPO_BIN_DIR "/libzeposkin.so"));
    const QString pdf = m_client->file(QStringLiteral("note.pdf"));
    // These variables are set only around this run and cleared right after, so no later engine
    // load sees them.
    qputenv("ZEPOSKIN_NOWINDOW", "1");
    qputenv("ZEPOSKIN_PDF", pdf.toLocal8Bit());
    QFile templateFile(QStringLiteral(ZEPO_SOURCE_DIR "/printengine/templates/ck.html"));
    QVERIFY(templateFile.open(QIODevice::ReadOnly));
    DocumentForm document;
    document.setLine(0, QStringLiteral("农夫山泉矿泉水"), 2, 12.5, 25);
    document.setLine(1, QStringLiteral("奥利奥夹心饼干"), 10, 6.8, 68);
    FillDocumentPrintGrids(&document.form);
    RunPrintEngine(nullptr, QString::fromUtf8(templateFile.readAll()), &PrintMaster, PrintDetail,
                   QStringLiteral("出库单打印"), PrintPreview, nullptr);
    qunsetenv("ZEPOSKIN_NOWINDOW");
    qunsetenv("ZEPOSKIN_PDF");

    QVERIFY(MessageBox::shownTexts().isEmpty());
    QProcess pdftotext;
    // The "-" argument makes pdftotext write the text to standard output, which is read below.
    pdftotext.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(pdftotext.waitForFinished(30000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (const char *expected : {"城南百货商店", "农夫山泉矿泉水", "奥利奥夹心饼干", "12.50", "68.00"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
}

QTEST_MAIN(TestXprint)
#include "tst_xprint.moc"
