/*
 * Tests the spreadsheet export of a data grid and the import of a spreadsheet into a dataset,
 * driving both through GridToExcel and ExcelToDataset with the file dialog and the message box in
 * test mode. Each test queues a dialog answer (a file name or a cancel) before the call. It then
 * checks the dialog request, the texts shown, and the written file read back through
 * sheetfile::read or the dataset's records. ProductPreview, a thirteen-field dataset with a grid
 * titled from kProductTitles, is the usual target. init fixes the clock so proposed file names are
 * predictable, and cleanup undoes that and the test modes.
 */
#include "xexcel.h"

#include "platform/core/clock.h"
#include "platform/core/dataset.h"
#include "platform/sheets/sheetfile.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/filedialog.h"
#include "platform/widgets/messagebox.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Lets SheetRows be a QTest data column and a QFETCH type, as importOtherProgramsFiles_data needs.
Q_DECLARE_METATYPE(SheetRows)

namespace {

// Shown when an import into the dataset named cds_spbase fails; importOfBadNumberFails checks that
// it holds exactly one carriage return.
const QString kLongMessage =
    QStringLiteral("表格数据读取异常，请参照标准模板，【包含价格和数量】栏必须是数字！\r"
                   "如还是不行，就把你的表格另存为csv格式的，再另存为xls格式的后导入");
// Shown instead of kLongMessage when the failing dataset has any other name, such as cds_people.
const QString kShortMessage = QStringLiteral("表格数据读取异常，请参照标准模板");

// Index i is the title of field i in ProductPreview, so this order must match its fields[] table.
// The template test also expects exactly this list as the sheet's only row.
const QStringList kProductTitles = {"货号",     "商品名称", "型号规格", "商品单位", "入库单价",
                                    "成本单价", "销售单价", "初始库存", "所属分类", "商品条码",
                                    "备用1",    "备用2",    "备注"};

// The product import's preview: its thirteen fields and their grid.
struct ProductPreview
{
    Dataset ds;
    DataGrid grid;

    // Steps run in this order: fields first, then one column per field, then the grid is attached
    // and the dataset opened. A size of 0 makes a Float field shown as "#0.00", so the grid shows
    // 12.50 where the export writes 12.5.
    ProductPreview()
    {
        ds.setObjectName(QStringLiteral("cds_spbase"));
        const struct
        {
            const char *name;
            int size; // 0: a float field
        } fields[] = {{"b_spno", 60},     {"b_spname", 120}, {"b_spxh", 100},     {"b_spdw", 60},
                      {"b_cgprice", 0},   {"b_cbprice", 0},  {"b_spprice", 0},    {"b_kunum", 0},
                      {"b_fenlei", 100},  {"b_sp2num", 60},  {"b_spother1", 100}, {"b_spother2", 100},
                      {"b_spother3", 100}};
        for (const auto &f : fields) {
            if (f.size)
                ds.addTextField(QLatin1String(f.name), f.size);
            else
                ds.addField(QLatin1String(f.name), Field::Type::Float)
                    .setDisplayFormat(QStringLiteral("#0.00"));
        }
        // Column names are the field names; the titles come from kProductTitles by the same index,
        // and both lists hold thirteen entries.
        for (int i = 0; i < ds.fieldCount(); ++i)
            grid.addColumn(ds.field(i).name(), kProductTitles.at(i));
        grid.setDataset(&ds);
        ds.open();
    }

    // Appends and posts one record, filling fields by position. A shorter list leaves the
    // remaining fields unset, so add({"OLD"}) sets only b_spno.
    void add(const QStringList &texts)
    {
        ds.append();
        for (int i = 0; i < texts.size(); ++i)
            ds.field(i).setText(texts.at(i));
        ds.post();
    }

    // Reads every record back as text with all thirteen cells, so expected rows such as kWater
    // must list all thirteen values.
    SheetRows rows() const
    {
        SheetRows out;
        for (int r = 0; r < ds.recordCount(); ++r) {
            QStringList cells;
            for (int f = 0; f < ds.fieldCount(); ++f)
                cells.append(ds.text(r, f));
            out.append(cells);
        }
        return out;
    }
};

// Full thirteen-value product rows. In the import tests, index 6 (the sale price, a Float field)
// is the one replaced with bad text.
const QStringList kWater = {"A001", "矿泉水", "550ml",         "瓶", "1.2", "1.1",     "2",
                            "100",  "饮料",   "6901234567890", "",   "",    "整箱24瓶"};
const QStringList kNoodles = {"A002", "方便面", "红烧牛肉",      "袋", "2.35", "2.3", "3.5",
                              "0",    "食品",   "6920152400012", "",   "",     ""};

// Adds one "extension" column with rows for xlsx and xls, so a test using it runs once per format.
void addBothFormats()
{
    QTest::addColumn<QString>("extension");
    QTest::newRow("xlsx") << "xlsx";
    QTest::newRow("xls") << "xls";
}

} // namespace

class TestXexcel : public QObject
{
    Q_OBJECT

private:
    // One directory serves every test of this object, so the file names built below carry the test
    // function and data tag to stay apart.
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    // For example, in exportNeverOverwrites with the xls row this gives
    // "exportNeverOverwrites-xls.xls" inside m_dir.
    QString exportedFile(const QString &extension) const
    {
        return path(
            QStringLiteral("%1-%2.%3").arg(QTest::currentTestFunction(), QTest::currentDataTag(), extension));
    }

private slots:
    // Runs before each test. The fixed time makes the timestamp suffix of the proposed export
    // name, as exportAsksForTheFile checks.
    void init()
    {
        QVERIFY(m_dir.isValid());
        MessageBox::setTestMode(true);
        FileDialog::setTestMode(true);
        Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(9, 8, 7)));
    }

    // Undoes init's settings in reverse order after each test, so no test leaves a fixed clock or
    // test mode behind for the next.
    void cleanup()
    {
        Clock::setSource({});
        FileDialog::setTestMode(false);
        MessageBox::setTestMode(false);
    }

    // A cancelled save still records the request: the proposed name is the given title followed by
    // the fixed clock's timestamp, the default extension is ".xls", and cancelling shows no
    // message.
    void exportAsksForTheFile()
    {
        ProductPreview preview;
        FileDialog::queueCancel();
        GridToExcel(preview.grid, QStringLiteral("商品资料"));
        const FileDialog::Request asked = FileDialog::lastRequest();
        QCOMPARE(asked.kind, FileDialog::Kind::Save);
        QCOMPARE(asked.title, QStringLiteral("表格另存为"));
        QCOMPARE(asked.filter, QStringLiteral("Excel文件|*.xlsx;*.xls"));
        QCOMPARE(asked.proposedName, QStringLiteral("商品资料20240305090807"));
        QCOMPARE(asked.defaultExtension, QStringLiteral(".xls"));
        QCOMPARE(MessageBox::shownTexts(), {});
    }

    // A closed dataset stops the export before any dialog is opened.
    void exportOfClosedDatasetDoesNothing()
    {
        ProductPreview preview;
        preview.ds.close();
        GridToExcel(preview.grid, QStringLiteral("商品资料"));
        QCOMPARE(FileDialog::requests().size(), 0);
        QCOMPARE(MessageBox::shownTexts(), {});
    }

    // Visible columns in the order the user moved them to, with their current titles
    // and the fields' plain texts (12.5, not the grid's 12.50).
    void exportWritesWhatTheGridShows_data() { addBothFormats(); }

    // Hiding and moving columns must change the sheet. Expected data rows stop at their last
    // non-empty cell; for kWater, the cells after the barcode are the two empty spare fields, and
    // its note column is hidden.
    void exportWritesWhatTheGridShows()
    {
        QFETCH(QString, extension);
        ProductPreview preview;
        preview.add(kWater);
        preview.add({"A003", "长名称", "", "", "12.5", "0", "12.5", "3", "", "000123"});
        preview.grid.column(2).setVisible(false);  // 型号规格
        preview.grid.column(12).setVisible(false); // 备注
        preview.grid.moveColumn(6, 0);             // 销售单价 first
        // After the move, index 10 still holds field 10 (备用1), because only field 6 changed place
        // ahead of it; that title becomes 产地.
        preview.grid.column(10).setTitle(QStringLiteral("产地"));
        const QString file = exportedFile(extension);
        FileDialog::queueFileName(file);

        GridToExcel(preview.grid, QStringLiteral("商品资料"));

        QCOMPARE(MessageBox::shownTexts(), {});
        const SheetRows expected = {
            {"销售单价", "货号", "商品名称", "商品单位", "入库单价", "成本单价", "初始库存", "所属分类",
             "商品条码", "产地", "备用2"},
            {"2", "A001", "矿泉水", "瓶", "1.2", "1.1", "100", "饮料", "6901234567890"},
            {"12.5", "A003", "长名称", "", "12.5", "0", "3", "", "000123"},
        };
        // "000123" comes back with its leading zeros, so the code is written as text.
        QCOMPARE(sheetfile::read(file), expected);
        // The export leaves the dataset's controls enabled once it finishes.
        QVERIFY(!preview.ds.controlsDisabled());
    }

    // How the import forms make their templates.
    void exportOfEmptyDatasetHoldsTheTitles()
    {
        ProductPreview preview;
        const QString file = path(QStringLiteral("template.xlsx"));
        FileDialog::queueFileName(file);
        GridToExcel(preview.grid, QStringLiteral("商品资料导入标准模板"));
        // With no records, the sheet holds only the title row, which is why this serves as an
        // empty import template.
        QCOMPARE(sheetfile::read(file), SheetRows{kProductTitles});
    }

    void exportAddsTheDefaultExtension()
    {
        ProductPreview preview;
        preview.add(kWater);
        // The chosen name has no extension, so the export adds the dialog's default ".xls".
        FileDialog::queueFileName(path(QStringLiteral("导出")));
        GridToExcel(preview.grid, QStringLiteral("商品资料"));
        QFile file(path(QStringLiteral("导出.xls")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The first eight bytes are compared with a fixed header, so the test checks the content
        // written and not just the file name.
        QCOMPARE(file.read(8), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    }

    void exportNeverOverwrites_data() { addBothFormats(); }

    // An existing file at the chosen name makes the export refuse with SheetError::fileExists and
    // leave the old bytes alone.
    void exportNeverOverwrites()
    {
        QFETCH(QString, extension);
        ProductPreview preview;
        preview.add(kWater);
        const QString file = exportedFile(extension);
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("kept");
        old.close();
        FileDialog::queueFileName(file);

        GridToExcel(preview.grid, QStringLiteral("商品资料"));

        QCOMPARE(MessageBox::shownTexts(), {SheetError::fileExists(file).text()});
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("kept"));
        QVERIFY(!preview.ds.controlsDisabled());
    }

    // With the title row, kXlsMaxRows data rows make one row more than xls can hold. The message
    // names that row (65537), and no file is left behind.
    void exportOfTooManyRowsForXls()
    {
        ProductPreview preview;
        // Controls are disabled only while the rows are added and re-enabled before the export
        // starts.
        preview.ds.disableControls();
        for (int i = 0; i < sheetfile::kXlsMaxRows; ++i)
            preview.add({QString::number(i), "水", "", "", "1", "1", "1", "1"});
        preview.ds.enableControls();
        const QString file = path(QStringLiteral("toomany.xls"));
        FileDialog::queueFileName(file);
        GridToExcel(preview.grid, QStringLiteral("商品资料"));
        QCOMPARE(MessageBox::shownTexts(),
                 {QStringLiteral("表格超过 65536 行，xls 格式存不下：第 65537 行")});
        QVERIFY(!QFile::exists(file));
    }

    // The refusal names the sheet's row (the title row is row 1) and column.
    void exportOfTooLongTextSaysWhere_data() { addBothFormats(); }

    // Rows are counted with the title as row 1. The short note is row 2, and the over-long note is
    // row 3, column 2, which gives "第 3 行第 2 列" in the message.
    void exportOfTooLongTextSaysWhere()
    {
        QFETCH(QString, extension);
        Dataset notes;
        notes.addTextField(QStringLiteral("name"), 20);
        notes.addTextField(QStringLiteral("note"), 0);
        notes.open();
        DataGrid grid;
        grid.addColumn(QStringLiteral("name"), QStringLiteral("名称"));
        grid.addColumn(QStringLiteral("note"), QStringLiteral("备注"));
        grid.setDataset(&notes);
        // The second note is one character over sheetfile::kMaxCellText; the first stays within
        // it.
        for (const QString &note : {QStringLiteral("短"), QString(sheetfile::kMaxCellText + 1, u'长')}) {
            notes.append();
            notes.field(0).setText(QStringLiteral("甲"));
            notes.field(1).setText(note);
            notes.post();
        }
        const QString file = exportedFile(extension);
        FileDialog::queueFileName(file);

        GridToExcel(grid, QStringLiteral("备注"));

        QCOMPARE(MessageBox::shownTexts(),
                 {QStringLiteral("单元格文字超过 32767 个字符，表格存不下：第 3 行第 2 列")});
        // The refusal happens before anything is written, for both formats.
        QVERIFY(!QFile::exists(file));
        QVERIFY(!notes.controlsDisabled());
    }

    // The limit counts characters as spreadsheet programs do (UTF-16 units), not bytes:
    // the longest Chinese text and the longest text beyond the basic plane fit whole.
    void exportKeepsTheLongestTexts()
    {
        Dataset notes;
        notes.addTextField(QStringLiteral("note"), 0);
        notes.open();
        DataGrid grid;
        grid.addColumn(QStringLiteral("note"), QStringLiteral("备注"));
        grid.setDataset(&notes);
        const QString chinese(sheetfile::kMaxCellText, u'长');
        // Each 𠀀 takes two UTF-16 units. With a limit of 32767, 16383 of them make 32766 units,
        // and the added 'x' brings the text exactly to the limit.
        const QString beyond = QString::fromUtf8("𠀀").repeated(sheetfile::kMaxCellText / 2) + u'x';
        for (const QString &note : {chinese, beyond}) {
            notes.append();
            notes.field(0).setText(note);
            notes.post();
        }
        const QString file = path(QStringLiteral("longest.xlsx"));
        FileDialog::queueFileName(file);

        GridToExcel(grid, QStringLiteral("备注"));

        QCOMPARE(MessageBox::shownTexts(), {});
        QCOMPARE(sheetfile::read(file), (SheetRows{{"备注"}, {chinese}, {beyond}}));
    }

    // A row still being edited is exported as the user sees it.
    void exportPostsThePendingEdit()
    {
        ProductPreview preview;
        preview.add(kWater);
        // The appended record is not posted, so it is still being edited when the export runs.
        preview.ds.append();
        preview.ds.field(0).setText(QStringLiteral("A009"));
        preview.ds.field(4).setText(QStringLiteral("3"));
        const QString file = path(QStringLiteral("pending.xlsx"));
        FileDialog::queueFileName(file);

        GridToExcel(preview.grid, QStringLiteral("商品资料"));

        QCOMPARE(MessageBox::shownTexts(), {});
        // The pending row comes back as {"A009", "", "", "", "3"}: its cells stop at the last one
        // that is filled.
        QCOMPARE(sheetfile::read(file), (SheetRows{kProductTitles, kWater, {"A009", "", "", "", "3"}}));
        // The export posted the pending edit rather than cancelling it.
        QVERIFY(!preview.ds.isEditing());
    }

    void importAsksForTheFile()
    {
        ProductPreview preview;
        FileDialog::queueCancel();
        ExcelToDataset(preview.ds);
        QCOMPARE(FileDialog::lastRequest().kind, FileDialog::Kind::Open);
        QCOMPARE(FileDialog::lastRequest().title, QStringLiteral("请选择要导入的Excel表格"));
        // The open filter ends with a semicolon, unlike the save filter in exportAsksForTheFile.
        QCOMPARE(FileDialog::lastRequest().filter, QStringLiteral("Excel文件|*.xlsx;*.xls;"));
    }

    void cancelledImportKeepsTheRows()
    {
        ProductPreview preview;
        preview.add(kWater);
        preview.add(kNoodles);
        FileDialog::queueCancel();
        ExcelToDataset(preview.ds);
        // A cancel at the dialog leaves the existing records in place and shows no message.
        QCOMPARE(preview.rows(), (SheetRows{kWater, kNoodles}));
        QCOMPARE(MessageBox::shownTexts(), {});
    }

    // Sheets made by openpyxl and xlwt, numbers stored as numbers.
    void importOtherProgramsFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<SheetRows>("expected");
        QTest::newRow("xlsx") << "products.xlsx" << SheetRows{kWater, kNoodles};
        QTest::newRow("xls") << "products.xls" << SheetRows{kWater, kNoodles};
        QTest::newRow("xlsx title only") << "titleonly.xlsx" << SheetRows{};
        QTest::newRow("xls title only") << "titleonly.xls" << SheetRows{};
    }

    void importOtherProgramsFiles()
    {
        QFETCH(QString, file);
        QFETCH(SheetRows, expected);
        ProductPreview preview;
        // This record must vanish after the import; the files with only a title row leave zero
        // records, not the old one.
        preview.add({"OLD"}); // replaced by the import
        // ZEPO_TEST_DATA is a build-time path to the stored test sheets.
        FileDialog::queueFileName(QStringLiteral(ZEPO_TEST_DATA "/sheets/") + file);
        ExcelToDataset(preview.ds);
        QCOMPARE(MessageBox::shownTexts(), {});
        QVERIFY(preview.ds.isOpen());
        QCOMPARE(preview.rows(), expected);
    }

    // Fields by position: extra columns ignored, missing cells empty, empty rows kept,
    // texts cut to the field's size at a whole character.
    void importByPosition_data() { addBothFormats(); }

    void importByPosition()
    {
        QFETCH(QString, extension);
        Dataset people;
        people.setObjectName(QStringLiteral("cds_people"));
        people.addTextField(QStringLiteral("pname"), 150);
        people.addTextField(QStringLiteral("ppeople"), 120);
        people.addTextField(QStringLiteral("ptel"), 120);
        people.open();
        // Sixty three-byte characters fill 180 bytes, but pname's size is 150, so the import keeps
        // 50 whole characters (150 bytes), as expected below.
        const QString longName = QString(60, u'名'); // 180 bytes in UTF-8
        const QString file = exportedFile(extension);
        // Columns are matched by position. The fourth column has no field and is dropped, the
        // empty row becomes an all-empty record, and the short rows leave their missing cells
        // empty.
        sheetfile::write(file, QStringLiteral("客户"),
                         {{"名称", "联系人", "电话", "多余"},
                          {"甲", "张三", "123", "ignored"},
                          {},
                          {longName},
                          {"乙", "", "456"}});
        FileDialog::queueFileName(file);

        ExcelToDataset(people);

        QCOMPARE(MessageBox::shownTexts(), {});
        // Four records come from the four data rows, because the title row is skipped.
        QCOMPARE(people.recordCount(), 4);
        const QStringList expected[] = {
            {"甲", "张三", "123"}, {"", "", ""}, {QString(50, u'名'), "", ""}, {"乙", "", "456"}};
        for (int r = 0; r < 4; ++r)
            for (int f = 0; f < 3; ++f)
                QCOMPARE(people.text(r, f), expected[r].at(f));
    }

    // A word or nothing in a number column fails the whole import: empty preview, one message.
    void importOfBadNumberFails_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("price");
        for (const char *ext : {"xlsx", "xls"}) {
            QTest::addRow("%s word", ext) << QString::fromLatin1(ext) << "两元";
            QTest::addRow("%s empty", ext) << QString::fromLatin1(ext) << "";
        }
    }

    void importOfBadNumberFails()
    {
        QFETCH(QString, extension);
        QFETCH(QString, price);
        ProductPreview preview;
        preview.add(kWater);
        QStringList bad = kNoodles;
        // Index 6 is b_spprice, a Float field, so a word or an empty cell there cannot be read as
        // a number.
        bad[6] = price;
        const QString file = exportedFile(extension);
        sheetfile::write(file, QStringLiteral("商品资料"), {kProductTitles, kWater, bad, kNoodles});
        FileDialog::queueFileName(file);

        ExcelToDataset(preview.ds);

        QCOMPARE(MessageBox::shownTexts(), {kLongMessage});
        QCOMPARE(kLongMessage.count(u'\r'), 1);
        QVERIFY(preview.ds.isOpen());
        // A failure empties the preview entirely: neither the good kWater row from the file nor
        // the record added before the import remains.
        QCOMPARE(preview.ds.recordCount(), 0);
        // The controls are enabled again after the failed import.
        QVERIFY(!preview.ds.controlsDisabled());
    }

    void importOfUnreadableFileFails_data()
    {
        QTest::addColumn<QString>("datasetName");
        QTest::addColumn<QString>("message");
        QTest::newRow("products") << "cds_spbase" << kLongMessage;
        QTest::newRow("people") << "cds_people" << kShortMessage;
    }

    void importOfUnreadableFileFails()
    {
        QFETCH(QString, datasetName);
        QFETCH(QString, message);
        ProductPreview preview;
        // The failure message is chosen by the dataset's object name, so renaming the product
        // preview switches it to the short text.
        preview.ds.setObjectName(datasetName);
        preview.add(kWater);
        const QString file = path(QStringLiteral("notes.xlsx"));
        QFile text(file);
        QVERIFY(text.open(QIODevice::WriteOnly));
        // Plain comma-separated text under an .xlsx name makes the sheet reader fail on the
        // content, not on the name.
        text.write("货号,商品名称\n");
        text.close();
        FileDialog::queueFileName(file);

        ExcelToDataset(preview.ds);

        QCOMPARE(MessageBox::shownTexts(), {message});
        QVERIFY(preview.ds.isOpen());
        QCOMPARE(preview.ds.recordCount(), 0);
    }
};

QTEST_MAIN(TestXexcel)
#include "tst_xexcel.moc"
