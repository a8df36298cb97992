/*
 * Tests the spreadsheet reader and writer for .xlsx and .xls, and the compound-file reader under
 * .xls. Files come from fixtures or are written into one temporary directory and read back, then
 * checked against an independent Python reader when openpyxl and xlrd are present. Python's
 * presence is probed once in initTestCase. requirePython is called after a test's own checks, so
 * those checks still run before a skip. Cut, patched and randomly damaged compound files must end
 * in an error or a stream, never a read past their bytes. The large DIFAT workbook is written once
 * and reused from the directory.
 */
#include "platform/sheets/cellformat.h"
#include "platform/sheets/compoundfile.h"
#include "platform/sheets/sheetfile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

// Lets SheetRows be a QTest data column and a QFETCH target.
Q_DECLARE_METATYPE(SheetRows)

namespace {

// A fixed interpreter path; PATH is not searched.
const QString kPython = QStringLiteral("/usr/bin/python3");

// Reads the first sheet the way another program sees it: its name, its cells as texts
// and whether every cell is a text cell.
const char *const kIndependentReader = R"(
import json, sys
path = sys.argv[1]
if path.endswith('.xlsx'):
    import openpyxl
    wb = openpyxl.load_workbook(path, read_only=True)
    ws = wb.worksheets[0]
    rows, all_text = [], True
    for row in ws.iter_rows():
        cells = []
        for c in row:
            if c.value is None:
                cells.append('')
            else:
                all_text = all_text and c.data_type == 's'
                cells.append(str(c.value))
        rows.append(cells)
    name = ws.title
else:
    import xlrd
    wb = xlrd.open_workbook(path)
    ws = wb.sheet_by_index(0)
    rows, all_text = [], True
    for r in range(ws.nrows):
        cells = []
        for c in range(ws.ncols):
            cell = ws.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                cells.append('')
            else:
                all_text = all_text and cell.ctype == xlrd.XL_CELL_TEXT
                cells.append(str(cell.value))
        rows.append(cells)
    name = ws.name
while rows and not any(rows[-1]):
    rows.pop()
rows = [r[:max([i + 1 for i, v in enumerate(r) if v] or [0])] for r in rows]
print(json.dumps({'sheet': name, 'rows': rows, 'allText': all_text}))
)";

// What the Python reader reports. allText starts false, so a failed run, whose output parses to an
// empty object, also fails an allText check.
struct Independent
{
    QString sheet;
    SheetRows rows;
    bool allText = false;
};

// True only if both modules import and the interpreter exits normally with code 0 within 30
// seconds.
bool havePythonReaders()
{
    QProcess p;
    p.start(kPython, {QStringLiteral("-c"), QStringLiteral("import openpyxl, xlrd")});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Allows 180 seconds. On a timeout or a non-zero exit it logs standard error and returns empty
// bytes, which readers then see as an empty result.
QByteArray runPython(const QString &script, const QStringList &args)
{
    QProcess p;
    p.start(kPython, QStringList{QStringLiteral("-c"), script} + args);
    if (!p.waitForFinished(180000) || p.exitCode() != 0) {
        qWarning().noquote() << p.readAllStandardError();
        return {};
    }
    return p.readAllStandardOutput();
}

// The script drops trailing empty rows and each row's trailing empty cells but keeps empty rows
// inside. Its result can therefore equal SheetRows that hold {} rows. Every cell arrives as a JSON
// string, since the script applies str().
Independent readIndependently(const QString &path)
{
    const QJsonObject o =
        QJsonDocument::fromJson(runPython(QString::fromUtf8(kIndependentReader), {path})).object();
    Independent result;
    result.sheet = o.value(u"sheet").toString();
    result.allText = o.value(u"allText").toBool();
    for (const QJsonValue &row : o.value(u"rows").toArray()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells.append(cell.toString());
        result.rows.append(cells);
    }
    return result;
}

// The fixture path under the test-data directory's sheets folder.
QString fixture(const QString &name)
{
    return QStringLiteral(ZEPO_TEST_DATA "/sheets/") + name;
}

// Repeats `unit` until it reaches `length`, then cuts: longText(5, u"abc") is "abcab".
QString longText(int length, QStringView unit)
{
    QString text;
    while (text.size() < length)
        text += unit;
    return text.left(length);
}

// The same text that scripts/make-sheet-fixtures.py puts into the fixtures.
QString fixtureLongText()
{
    // 4210 characters of the repeated ten-character unit.
    return longText(4210, u"货号商品名称型号规格");
}

// One row per format: `pattern` with the extension filled in.
void addBothFormats(const char *column, const QString &pattern)
{
    // One row tagged "xlsx" and one tagged "xls". The pattern "formats.%1" gives "formats.xlsx"
    // and "formats.xls".
    QTest::addColumn<QString>(column);
    for (const char *extension : {"xlsx", "xls"})
        QTest::newRow(extension) << pattern.arg(QLatin1String(extension));
}

// An empty text means the read succeeded. Only SheetError is caught.
QString readError(const QString &path)
{
    try {
        sheetfile::read(path);
    } catch (const SheetError &e) {
        return e.text();
    }
    return QString();
}

// Always names the sheet "Sheet1"; an empty result means the write succeeded.
QString writeError(const QString &path, const SheetRows &rows)
{
    try {
        sheetfile::write(path, QStringLiteral("Sheet1"), rows);
    } catch (const SheetError &e) {
        return e.text();
    }
    return QString();
}

// Empty bytes when the file cannot be opened.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns 0 when the four bytes would run past the end.
quint32 headerU32(const QByteArray &file, int at)
{
    if (at + 4 > file.size())
        return 0;
    return qFromLittleEndian<quint32>(file.constData() + at);
}

// Sector n of a compound file with 512-byte sectors starts after the 512-byte header.
int sectorOffset(quint32 sector)
{
    // Sector 0 starts at 512 and sector 40 at 41 * 512 = 20992.
    return int(sector + 1) * 512;
}

// A copy of exactly `size` bytes in a buffer of its own, so that the sanitizer sees any
// read past it.
QByteArray exactCopy(const QByteArray &bytes, qsizetype size)
{
    return QByteArray(bytes.constData(), size);
}

} // namespace

class TestSheetFile : public QObject
{
    Q_OBJECT

private:
    // Holds every file the tests write and is removed with them when the object goes.
    QTemporaryDir m_dir;
    // Set once in initTestCase; read by requirePython and escapeLookalikes.
    bool m_python = false;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // An .xls of our own whose FAT needs more sectors than the header lists: the rest
    // are found through a DIFAT sector.
    QByteArray difatWorkbook()
    {
        // Written only if absent, so every caller after the first reads the same bytes. Each of
        // the 1900 rows holds its number followed by 4000 characters.
        const QString file = path(QStringLiteral("difat.xls"));
        if (!QFile::exists(file)) {
            SheetRows rows;
            for (int r = 0; r < 1900; ++r)
                rows.append({QString::number(r) + longText(4000, u"0123456789abcdef")});
            sheetfile::write(file, QStringLiteral("difat"), rows);
        }
        return fileBytes(file);
    }
    void requirePython()
    {
        // QSKIP ends the current test as skipped, so callers put it after the checks that need no
        // Python.
        if (!m_python)
            QSKIP("/usr/bin/python3 lacks openpyxl or xlrd");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_python = havePythonReaders();
    }

    void cellFormat_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bar code, General") << "General" << 6901234567890.0 << false << "6901234567890";
        QTest::newRow("fraction, General") << "General" << 12.5 << false << "12.5";
        // General switches to exponent form for large values.
        QTest::newRow("large, General") << "General" << 1e20 << false << "1E20";
        QTest::newRow("two places") << "0.00" << 12.5 << false << "12.50";
        // 2.675 is stored in binary just below itself, so plain binary rounding would give 2.67.
        // The expected 2.68 requires rounding of the decimal value.
        QTest::newRow("half away from zero") << "0.00" << 2.675 << false << "2.68";
        // -0.001 rounds to zero, and the sign is dropped with it.
        QTest::newRow("minus zero dropped") << "0.00" << -0.001 << false << "0.00";
        QTest::newRow("zero padded") << "000000" << 123.0 << false << "000123";
        QTest::newRow("grouping") << "#,##0" << 1234567.0 << false << "1,234,567";
        QTest::newRow("negative grouping") << "#,##0.00" << -1234.5 << false << "-1,234.50";
        // A trailing comma divides by 1000: 12345 becomes 12.345, shown as 12.3.
        QTest::newRow("thousands scale") << "0.0," << 12345.0 << false << "12.3";
        // 0.125 becomes 12.5 percent, which rounds half away from zero to 13%.
        QTest::newRow("percent") << "0%" << 0.125 << false << "13%";
        QTest::newRow("scientific") << "0.00E+00" << 12345.0 << false << "1.23E+04";
        // The exponent is kept a multiple of three: 12345 is 12.345E+3.
        QTest::newRow("engineering") << "##0.0E+0" << 12345.0 << false << "12.3E+3";
        QTest::newRow("negative section") << "0.00;(0.00)" << -3.5 << false << "(3.50)";
        // The third section applies to zero and prints its quoted text.
        QTest::newRow("zero section") << "0;-0;\"零\"" << 0.0 << false << "零";
        QTest::newRow("optional digit of zero") << "#" << 0.0 << false << "";
        // Empty optional decimals still leave the point: 12 shows as "12.".
        QTest::newRow("optional decimals") << "0.##" << 12.0 << false << "12.";
        // Digits fill from the right around the literal "-": 1234567 becomes 123-4567.
        QTest::newRow("digits around a literal") << "000-0000" << 1234567.0 << false << "123-4567";
        QTest::newRow("quoted currency") << "\"¥\"#,##0.00" << 12.0 << false << "¥12.00";
        QTest::newRow("locale currency") << "[$¥-804]#,##0.00" << 12.0 << false << "¥12.00";
        QTest::newRow("colour") << "[Red]0.00" << 1.0 << false << "1.00";
        // The "_" and "*" padding becomes single spaces around the number.
        QTest::newRow("accounting") << "_ * #,##0.00_ ;_ * -#,##0.00_ ;_ * \"-\"??_ ;_ @_ " << 12.0 << false
                                    << " 12.00 ";
        QTest::newRow("text format") << "@" << 12.5 << false << "12.5";
        // Fraction codes fall back to General output.
        QTest::newRow("fraction as General") << "# ?/?" << 0.5 << false << "0.5";
        // Date codes, including locale and Chinese ones, all produce yyyy-mm-dd. Serial 45356 is
        // 2024-03-05.
        QTest::newRow("date") << "yyyy-mm-dd" << 45356.0 << false << "2024-03-05";
        QTest::newRow("locale date") << "m/d/yy" << 45356.0 << false << "2024-03-05";
        QTest::newRow("chinese date") << "yyyy\"年\"m\"月\"d\"日\"" << 45356.0 << false << "2024-03-05";
        // Seconds are shown even though the code has none. The fraction .60434027778 times 86400
        // is 52215 seconds, which is 14:30:15.
        QTest::newRow("date and time")
            << "yyyy-mm-dd hh:mm" << 45356.60434027778 << false << "2024-03-05 14:30:15";
        // A time alone prints as hh:mm:ss: 0.5 of a day is 12:00:00.
        QTest::newRow("time") << "h:mm" << 0.5 << false << "12:00:00";
        QTest::newRow("minutes") << "mm:ss" << 60.0 / 86400 << false << "00:01:00";
        // Elapsed hours pass 24: 1.5 days is 36 hours.
        QTest::newRow("elapsed hours") << "[h]:mm:ss" << 1.5 << false << "36:00:00";
        QTest::newRow("1900-01-01") << "yyyy-mm-dd" << 1.0 << false << "1900-01-01";
        QTest::newRow("before the leap bug") << "yyyy-mm-dd" << 59.0 << false << "1900-02-28";
        // Serial 60 is kept as a February 29 of 1900, so serial 61 lands on March 1.
        QTest::newRow("the leap bug's day") << "yyyy-mm-dd" << 60.0 << false << "1900-02-29";
        QTest::newRow("after the leap bug") << "yyyy-mm-dd" << 61.0 << false << "1900-03-01";
        // The 1904 system counts 1462 days fewer: 43894 + 1462 = 45356, the same day as in the
        // 1900 system.
        QTest::newRow("1904 system") << "yyyy-mm-dd" << 43894.0 << true << "2024-03-05";
        // A negative serial is not a date and falls back to the number's text.
        QTest::newRow("negative date") << "yyyy-mm-dd" << -1.0 << false << "-1";
    }

    void cellFormat()
    {
        QFETCH(QString, code);
        QFETCH(double, value);
        QFETCH(bool, date1904);
        QFETCH(QString, expected);
        QCOMPARE(CellFormat(code).text(value, date1904), expected);
    }

    void builtinFormats()
    {
        QCOMPARE(CellFormat::builtin(0).text(6901234567890.0), QStringLiteral("6901234567890"));
        QCOMPARE(CellFormat::builtin(2).text(12.5), QStringLiteral("12.50"));
        QCOMPARE(CellFormat::builtin(14).text(45356.0), QStringLiteral("2024-03-05"));
        QCOMPARE(CellFormat::builtin(31).text(45356.0), QStringLiteral("2024-03-05"));
        QCOMPARE(CellFormat::builtin(49).text(12.5), QStringLiteral("12.5"));
        // An unknown id gives the same text as General.
        QCOMPARE(CellFormat::builtin(999).text(12.5), QStringLiteral("12.5"));
    }

    // Files made by openpyxl and xlwt: numbers read as the sheet shows them.
    void readOtherProgramsFiles_data() { addBothFormats("file", QStringLiteral("formats.%1")); }

    void readOtherProgramsFiles()
    {
        QFETCH(QString, file);
        // The empty row inside must come back as an empty row, not be dropped.
        const SheetRows expected = {
            {"说明", "值"},
            {"条码", "6901234567890"},
            {"小数", "12.5"},
            {"两位小数", "12.50"},
            {"补零", "000123"},
            {"千分位", "1,234,567.89"},
            {"百分比", "12.5%"},
            {"日期", "2024-03-05"},
            {"中文日期", "2024-03-05"},
            {"日期时间", "2024-03-05 14:30:15"},
            {"负数", "(3.50)"},
            {"布尔", "TRUE"},
            {"文本", "中文文本"},
            {"文本数字", "000123"},
            {},
            {"整数", "42"},
            {"长文本", fixtureLongText()},
        };
        const SheetRows rows = sheetfile::read(fixture(file));
        QCOMPARE(rows.size(), expected.size());
        // Compared row by row, so a failure names the row that differs.
        for (qsizetype r = 0; r < rows.size(); ++r)
            QCOMPARE(rows.at(r), expected.at(r));
    }

    void readOtherProgramsDates_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<SheetRows>("expected");
        QTest::newRow("xlsx 1904 dates") << "date1904.xlsx" << SheetRows{{"日期"}, {"2024-03-05"}};
        QTest::newRow("xls 1904 dates") << "date1904.xls" << SheetRows{{"日期"}, {"2024-03-05"}};
        // A file with only a title row must read as that single row.
        const QStringList titles = {"货号",     "商品名称", "型号规格", "商品单位", "入库单价",
                                    "成本单价", "销售单价", "初始库存", "所属分类", "商品条码",
                                    "备用1",    "备用2",    "备注"};
        QTest::newRow("xlsx title only") << "titleonly.xlsx" << SheetRows{titles};
        QTest::newRow("xls title only") << "titleonly.xls" << SheetRows{titles};
    }

    void readOtherProgramsDates()
    {
        QFETCH(QString, file);
        QFETCH(SheetRows, expected);
        QCOMPARE(sheetfile::read(fixture(file)), expected);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<SheetRows>("rows");

        const SheetRows chinese = {
            {"货号", "商品名称", "销售单价"}, {"A001", "矿泉水", "2"}, {"A002", "方便面", "3.5"}};
        // Rows labelled by the sizes they pass: 300 characters, then 5000 CJK characters (10000
        // bytes in UTF-16) and 9000 Latin characters (9000 bytes in 8-bit form), each past 8224
        // bytes.
        const SheetRows longTexts = {{"255+", longText(300, u"abc")},
                                     {"CJK over 8224 bytes", longText(5000, u"长文本")},
                                     {"Latin over 8224 bytes", longText(9000, u"0123456789")},
                                     {"after them", "end"}};
        const SheetRows titleOnly = {{"货号", "商品名称", "商品条码"}};
        // An empty row inside, a row whose first cell is empty, and a final row shorter than the
        // others.
        const SheetRows emptyRowInside = {{"名称", "电话"}, {"甲", "1"}, {}, {"", "2"}, {"乙"}};
        const SheetRows numbersAsText = {{"条码", "补零", "价格", "日期"},
                                         {"6901234567890", "000123", "12.5", "2024-03-05"}};
        // Tab, newline, XML's special characters, and a character stored as a UTF-16 surrogate
        // pair.
        const SheetRows special = {{"tab\there", "line\nbreak", "<&>\"'", "😀 surrogate pair"}};
        SheetRows manyStrings;
        // 1500 rows of distinct texts beside one text repeated in every row.
        for (int r = 0; r < 1500; ++r)
            manyStrings.append({QStringLiteral("商品%1").arg(r), QStringLiteral("item %1").arg(r), "个"});

        const QList<std::pair<const char *, SheetRows>> cases = {
            {"chinese", chinese},
            {"long texts", longTexts},
            {"title only", titleOnly},
            {"empty row inside", emptyRowInside},
            {"numbers as text", numbersAsText},
            {"special characters", special},
            {"many strings", manyStrings},
        };
        // Seven cases for each format, fourteen rows, tagged like "xlsx chinese".
        for (const char *ext : {"xlsx", "xls"})
            for (const auto &[name, rows] : cases)
                QTest::addRow("%s %s", ext, name) << QString::fromLatin1(ext) << rows;
    }

    // What we write, we and another program read back as the same texts, all text cells.
    void roundTrip()
    {
        QFETCH(QString, extension);
        QFETCH(SheetRows, rows);
        // Named after the data tag, so each row writes a file of its own.
        const QString file = path(QStringLiteral("%1.%2").arg(QTest::currentDataTag()).arg(extension));
        sheetfile::write(file, QStringLiteral("商品资料"), rows);
        QCOMPARE(sheetfile::read(file), rows);

        requirePython();
        const Independent other = readIndependently(file);
        QCOMPARE(other.sheet, QStringLiteral("商品资料"));
        QCOMPARE(other.rows, rows);
        // Every non-empty cell must be a text cell, so texts like "000123" or "2024-03-05" are not
        // stored as numbers.
        QVERIFY(other.allText);
    }

    // A text that looks like an .xlsx escape (_xHHHH_) is stored with its underscore
    // escaped, as office programs do, so that readers give it back as it was. openpyxl
    // shows what the file holds: it does not decode the escapes.
    void escapeLookalikes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("escape") << "_x0041_"
                                << "_x005F_x0041_";
        QTest::newRow("inside, mixed case") << "a_x4e2D_b"
                                            << "a_x005F_x4e2D_b";
        QTest::newRow("escaped underscore") << "_x005F_"
                                            << "_x005F_x005F_";
        QTest::newRow("two sharing an underscore") << "_x0041_x0042_"
                                                   << "_x005F_x0041_x005F_x0042_";
        QTest::newRow("after an underscore") << "__x0041__"
                                             << "__x005F_x0041__";
        // Only a lower-case x is escaped.
        QTest::newRow("capital X") << "_X0041_"
                                   << "_X0041_";
        // Three hex digits are not an escape.
        QTest::newRow("too few digits") << "_x041_"
                                        << "_x041_";
        QTest::newRow("not hexadecimal") << "_x00G1_"
                                         << "_x00G1_";
    }

    void escapeLookalikes()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        const SheetRows rows{{"货号", text}};
        // Each row checks both formats in one test function.
        for (const char *extension : {"xlsx", "xls"}) {
            const QString file =
                path(QStringLiteral("escape-%1.%2").arg(QTest::currentDataTag(), QLatin1String(extension)));
            sheetfile::write(file, QStringLiteral("Sheet1"), rows);
            QCOMPARE(sheetfile::read(file), rows);
            // Without Python the format's own round trip still runs for both extensions.
            if (!m_python)
                continue;
            // .xls has no such escape: xlrd reads the text itself.
            const QString seen = QLatin1String(extension) == u"xlsx" ? stored : text;
            QCOMPARE(readIndependently(file).rows, (SheetRows{{"货号", seen}}));
        }
        // Placed last, so the skip comes only after both own round trips have passed.
        requirePython();
    }

    void safeSheetName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "商品资料20240305"
                               << "商品资料20240305";
        QTest::newRow("forbidden characters") << "a[b]:c*d?e/f\\g"
                                              << "a_b__c_d_e_f_g";
        // Apostrophes at either end are removed.
        QTest::newRow("apostrophes around") << "'quoted'"
                                            << "quoted";
        // An empty name becomes "Sheet1".
        QTest::newRow("empty") << ""
                               << "Sheet1";
        // Names are cut to 31 characters.
        QTest::newRow("too long") << QString(40, u'长') << QString(31, u'长');
        // The 31 is counted in characters, not UTF-16 units. The 31st character is the first emoji
        // and is kept whole, giving 32 units.
        QTest::newRow("pair at the cut") << QString(30, u'x') + "😀😀" << QString(30, u'x') + "😀";
    }

    void safeSheetName()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(sheetfile::safeSheetName(name), expected);
    }

    void writtenSheetName_data() { addBothFormats("extension", QStringLiteral("%1")); }

    void writtenSheetName()
    {
        QFETCH(QString, extension);
        requirePython();
        const QString file = path(QStringLiteral("named.") + extension);
        // The prefix is 12 characters with "[", "/" and "]" turned to underscores. With 30 more it
        // is 42, cut to 31: 12 plus 19.
        sheetfile::write(file, QStringLiteral("出库单[2024/03]") + QString(30, u'长'), {{"a"}});
        QCOMPARE(readIndependently(file).sheet, QStringLiteral("出库单_2024_03_") + QString(19, u'长'));
    }

    void refusesExistingFile_data() { addBothFormats("extension", QStringLiteral("%1")); }

    void refusesExistingFile()
    {
        QFETCH(QString, extension);
        const QString file = path(QStringLiteral("existing.") + extension);
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the user's own file");
        old.close();

        // The write is refused with the fileExists error, the old bytes stay unchanged, and no
        // hidden ".part" file is left behind.
        QCOMPARE(writeError(file, {{"new"}}), SheetError::fileExists(file).text());
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("the user's own file"));
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden), {});
    }

    // A name near the file system's limit: the part file beside it must not be longer.
    void writesLongFileNames()
    {
        // 80 characters of three UTF-8 bytes each is 240 bytes, 244 with ".xls".
        const QString file = path(QString(80, u'商') + QStringLiteral(".xls"));
        sheetfile::write(file, QStringLiteral("Sheet1"), {{"a"}});
        QCOMPARE(sheetfile::read(file), SheetRows{{"a"}});
    }

    // Each refusal says where the sheet stops fitting, and no file is left.
    void refusesWhatFormatsCannotHold_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<SheetRows>("rows");
        QTest::addColumn<QString>("error");
        // One character over the cell limit.
        const QString tooLong(sheetfile::kMaxCellText + 1, u'x');
        // The error names the first column that does not fit: row 3, column 257.
        QTest::newRow("xls too wide")
            << "wide.xls" << SheetRows{{"a"}, {"b"}, QStringList(257, QStringLiteral("x"))}
            << "表格超过 256 列，xls 格式存不下：第 3 行第 257 列起";
        QTest::newRow("xlsx text too long")
            << "toolong.xlsx" << SheetRows{{"货号", "名称"}, {"A1", "水"}, {"A2", tooLong}}
            << "单元格文字超过 32767 个字符，表格存不下：第 3 行第 2 列";
        // Leading empty cells still count, so the long text is column 4.
        QTest::newRow("xls text too long") << "toolong.xls" << SheetRows{{"a"}, {"", "", "", tooLong}}
                                           << "单元格文字超过 32767 个字符，表格存不下：第 2 行第 4 列";
        QTest::newRow("xlsx text too long in the title row")
            << "title.xlsx" << SheetRows{{tooLong}}
            << "单元格文字超过 32767 个字符，表格存不下：第 1 行第 1 列";
    }

    void refusesWhatFormatsCannotHold()
    {
        QFETCH(QString, name);
        QFETCH(SheetRows, rows);
        QFETCH(QString, error);
        const QString file = path(name);
        // After a refusal, neither the file nor a ".part" file may remain.
        QCOMPARE(writeError(file, rows), error);
        QVERIFY(!QFile::exists(file));
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden), {});
    }

    void refusesUnknownExtensions()
    {
        const QString csv = path(QStringLiteral("table.csv"));
        // A .csv is refused by its extension, and nothing is written.
        QCOMPARE(writeError(csv, {{"a"}}), SheetError::unknownExtension(csv).text());
        QVERIFY(!QFile::exists(csv));
    }

    // The largest .xls sheet: 65,536 rows, a workbook stream past what 109 FAT sectors map.
    void xlsRowLimit()
    {
        SheetRows rows;
        rows.reserve(sheetfile::kXlsMaxRows + 1);
        for (int r = 0; r < sheetfile::kXlsMaxRows; ++r) {
            QStringList row;
            for (int c = 0; c < 8; ++c)
                row.append(QStringLiteral("r%1c%2").arg(r).arg(c));
            rows.append(row);
        }
        const QString file = path(QStringLiteral("max.xls"));
        sheetfile::write(file, QStringLiteral("max"), rows);
        // A 512-byte FAT sector maps 128 sectors, so 109 of them cover 109 * 128 * 512 = 7143424
        // bytes. A larger file needs DIFAT sectors.
        QVERIFY(QFileInfo(file).size() > 109 * 128 * 512);
        QCOMPARE(sheetfile::read(file), rows);

        const QString over = path(QStringLiteral("over.xls"));
        // One extra row: the error names row 65537 alone. Two extra rows give a range.
        rows.append({QStringLiteral("one too many")});
        QCOMPARE(writeError(over, rows), QStringLiteral("表格超过 65536 行，xls 格式存不下：第 65537 行"));
        rows.append({QStringLiteral("two too many")});
        QCOMPARE(writeError(over, rows),
                 QStringLiteral("表格超过 65536 行，xls 格式存不下：第 65537 行至第 65538 行"));
        QVERIFY(!QFile::exists(over));

        requirePython();
        const QByteArray seen =
            runPython(QStringLiteral("import sys, xlrd\n"
                                     "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                     "print(s.nrows, s.ncols, s.cell_value(65535, 7))"),
                      {file});
        // The last cell, row 65535, column 7 (zero-based), must read back from another program.
        QCOMPARE(seen.trimmed(), QByteArray("65536 8 r65535c7"));
    }

    void largeXlsx()
    {
        SheetRows rows;
        // 70000 rows, more than .xls holds.
        const int count = 70000;
        rows.reserve(count);
        for (int r = 0; r < count; ++r)
            rows.append({QString::number(r), QStringLiteral("商品%1").arg(r),
                         QStringLiteral("6901234%1").arg(r, 6, 10, QLatin1Char('0'))});
        const QString file = path(QStringLiteral("large.xlsx"));
        sheetfile::write(file, QStringLiteral("large"), rows);
        QCOMPARE(sheetfile::read(file), rows);

        requirePython();
        const QByteArray seen = runPython(
            QStringLiteral("import sys, openpyxl\n"
                           "ws = openpyxl.load_workbook(sys.argv[1], read_only=True).worksheets[0]\n"
                           "rows = list(ws.values)\n"
                           "print(len(rows), rows[-1][1], rows[-1][2])"),
            {file});
        QCOMPARE(QString::fromUtf8(seen.trimmed()), QStringLiteral("70000 商品69999 6901234069999"));
    }

    void readErrors_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("missing");
        QFile xls(fixture(QStringLiteral("formats.xls")));
        QFile xlsx(fixture(QStringLiteral("formats.xlsx")));
        QVERIFY(xls.open(QIODevice::ReadOnly) && xlsx.open(QIODevice::ReadOnly));
        // A missing file gets a different error from the files that exist.
        QTest::newRow("missing file") << QByteArray() << true;
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("text file") << QByteArray("货号,名称\nA001,水\n") << false;
        // The first 3000 bytes of each fixture.
        QTest::newRow("cut xls") << xls.read(3000) << false;
        QTest::newRow("cut xlsx") << xlsx.read(3000) << false;
    }

    void readErrors()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, missing);
        // Every case uses an .xlsx name, whatever its content.
        const QString file = path(QStringLiteral("bad-%1.xlsx").arg(QTest::currentDataTag()));
        if (!missing) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const QString error = readError(file);
        // A missing file is cannotRead; an empty, text or cut file is notASpreadsheet.
        QCOMPARE(error,
                 missing ? SheetError::cannotRead(file).text() : SheetError::notASpreadsheet(file).text());
    }

    // A file cut short or pointing at a sector the cut took away is refused: only whole
    // sectors inside the file are read, the DIFAT's included.
    void cutCompoundFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("size");    // how much of the file is kept
        QTest::addColumn<int>("patchAt"); // a header field set to the cut sector's number, or -1
        const QByteArray small = fileBytes(fixture(QStringLiteral("formats.xls")));
        const QByteArray difat = difatWorkbook();
        // The DIFAT count at 0x48 must be non-zero, or the DIFAT rows test nothing.
        QVERIFY(headerU32(difat, 0x48) > 0);
        const int smallSize = int(small.size()), difatSize = int(difat.size());
        // The header's first DIFAT sector (0x44) and first directory sector (0x30).
        const int difatAt = sectorOffset(headerU32(difat, 0x44));
        const int directoryAt = sectorOffset(headerU32(difat, 0x30));
        // The last entry used in the header's FAT list at 0x4C; 0x2C holds the FAT sector count.
        const int lastFatAt = sectorOffset(headerU32(small, 0x4C + 4 * (headerU32(small, 0x2C) - 1)));

        // Inside the 512-byte header.
        QTest::newRow("xls cut in the header") << small << 300 << -1;
        // One byte past the header.
        QTest::newRow("xls cut after the header") << small << 513 << -1;
        QTest::newRow("xls cut in its last FAT sector") << small << lastFatAt + 256 << -1;
        QTest::newRow("xls one byte short") << small << smallSize - 1 << -1;
        QTest::newRow("xls half a sector short") << small << smallSize - 256 << -1;
        QTest::newRow("xls a sector short") << small << smallSize - 512 << -1;
        // Half of sector 0, whose whole sector starts at 512.
        QTest::newRow("difat cut in the first FAT sector") << difat << 768 << -1;
        QTest::newRow("difat cut in a later FAT sector") << difat << sectorOffset(40) + 100 << -1;
        QTest::newRow("difat cut in the DIFAT sector") << difat << difatAt + 100 << -1;
        // Four bytes short of the DIFAT sector's end, where the next DIFAT sector's number is
        // stored.
        QTest::newRow("difat cut at the DIFAT sector's end") << difat << difatAt + 508 << -1;
        QTest::newRow("difat cut in the directory") << difat << directoryAt + 200 << -1;
        QTest::newRow("difat one byte short") << difat << difatSize - 1 << -1;
        QTest::newRow("difat a sector short") << difat << difatSize - 512 << -1;
        // Every header field that names a sector, pointed at the cut last one.
        const int cut = smallSize - 100;
        QTest::newRow("xls FAT in the cut sector") << small << cut << 0x4C;
        QTest::newRow("xls directory in the cut sector") << small << cut << 0x30;
        QTest::newRow("xls mini FAT in the cut sector") << small << cut << 0x3C;
        QTest::newRow("difat DIFAT in the cut sector") << difat << difatSize - 100 << 0x44;
        // The last of the header's 109 FAT entries.
        QTest::newRow("difat FAT in the cut sector") << difat << difatSize - 100 << 0x4C + 4 * 108;
    }

    void cutCompoundFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, size);
        QFETCH(int, patchAt);
        // The whole file must read first, so the refusal below is the cut's doing.
        QVERIFY(compoundfile::readStream(bytes, u"Workbook").has_value());
        QByteArray cut = exactCopy(bytes, size);
        if (patchAt >= 0)
            qToLittleEndian(quint32((size - 512) / 512), cut.data() + patchAt);
        QVERIFY(!compoundfile::readStream(cut, u"Workbook").has_value());

        const QString file = path(QStringLiteral("cut.xls"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(cut);
        out.close();
        // A file on disk gets the same refusal through sheetfile::read.
        QCOMPARE(readError(file), SheetError::notASpreadsheet(file).text());
    }

    // Cuts at many places and flipped bytes in each part of the container: an error or a
    // stream, never a read past the file (run under the sanitizers).
    void mutatedCompoundFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        const QByteArray small = fileBytes(fixture(QStringLiteral("formats.xls")));
        const QByteArray difat = difatWorkbook();
        const int fatSectors = int(headerU32(difat, 0x2C));
        const int difatAt = sectorOffset(headerU32(difat, 0x44));
        const int directoryAt = sectorOffset(headerU32(difat, 0x30));
        QTest::newRow("xls header") << small << 0 << 512;
        QTest::newRow("xls sectors") << small << 512 << int(small.size());
        QTest::newRow("difat header") << difat << 0 << 512;
        // The range from sector 0 up to the start of sector fatSectors.
        QTest::newRow("difat FAT") << difat << 512 << sectorOffset(quint32(fatSectors));
        QTest::newRow("difat DIFAT") << difat << difatAt << difatAt + 512;
        QTest::newRow("difat directory") << difat << directoryAt << directoryAt + 512;
    }

    void mutatedCompoundFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, from);
        QFETCH(int, to);
        // Cuts at, beside and between the sector ends inside the part.
        // Each copy of a large file costs its whole size: fewer of them there.
        const bool large = bytes.size() > (1 << 20);
        // Large files advance 8192 bytes between cuts.
        const int sectorStep = large ? 512 * 16 : 512;
        for (int end = from; end <= to; end += sectorStep)
            for (const int cut : {end - 1, end, end + 1, end + 256})
                if (cut > 0 && cut < bytes.size())
                    compoundfile::readStream(exactCopy(bytes, cut), u"Workbook");
        // A fixed seed, so every run damages the same bytes.
        QRandomGenerator random(20240305);
        for (int round = 0; round < (large ? 24 : 150); ++round) {
            // Odd rounds keep the full size. Even rounds cut 1 to 511 bytes off the end.
            QByteArray damaged =
                exactCopy(bytes, round % 2 ? bytes.size() : bytes.size() - random.bounded(1, 512));
            for (int k = 0; k < 3; ++k)
                damaged[random.bounded(from, std::min<int>(to, int(damaged.size())))] =
                    char(random.bounded(256));
            // The result is ignored: the round only has to end.
            compoundfile::readStream(damaged, u"Workbook");
        }
    }

    // Each row keeps room for its own cells only: one cell in the last column must not
    // make every later row hold 16,384.
    void rowsSizedByTheirOwnWidth_data()
    {
        QTest::addColumn<SheetRows>("rows");
        // kXlsxMaxColumns cells, all empty but the last.
        QStringList widest(sheetfile::kXlsxMaxColumns);
        widest.last() = QStringLiteral("XFD");
        SheetRows wideFirst{widest}, wideInside, growing;
        for (int r = 0; r < 200; ++r) {
            wideFirst.append({QString::number(r), "水", "瓶"});
            wideInside.append(r == 100 ? widest : QStringList{QString::number(r), "面"});
            // Widths cycle from 1 to 7 cells.
            growing.append(QStringList(r % 7 + 1, QStringLiteral("x")));
        }
        QTest::newRow("wide first row") << wideFirst;
        QTest::newRow("wide row inside") << wideInside;
        QTest::newRow("rows of many widths") << growing;
    }

    void rowsSizedByTheirOwnWidth()
    {
        QFETCH(SheetRows, rows);
        const QString file = path(QStringLiteral("widths-%1.xlsx").arg(QTest::currentDataTag()));
        sheetfile::write(file, QStringLiteral("widths"), rows);
        const SheetRows read = sheetfile::read(file);
        QCOMPARE(read, rows);
        // A row's capacity must equal its size, so no row keeps room for cells it does not have.
        for (qsizetype r = 0; r < read.size(); ++r)
            QVERIFY2(read.at(r).capacity() == read.at(r).size(),
                     qPrintable(QStringLiteral("row %1: %2 cells, room for %3")
                                    .arg(r)
                                    .arg(read.at(r).size())
                                    .arg(read.at(r).capacity())));
    }

    // Damaged files end in an error or in some rows, never in a crash (run under the sanitizers).
    void damagedFiles_data() { addBothFormats("file", QStringLiteral("formats.%1")); }

    void damagedFiles()
    {
        QFETCH(QString, file);
        QFile source(fixture(file));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray original = source.readAll();
        QRandomGenerator random(20240305);
        const QString damaged = path(QStringLiteral("damaged-") + file);
        // 300 rounds of four random bytes each, rewriting one file. The error is not checked.
        for (int round = 0; round < 300; ++round) {
            QByteArray bytes = original;
            for (int k = 0; k < 4; ++k)
                bytes[random.bounded(int(bytes.size()))] = char(random.bounded(256));
            QFile out(damaged);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(bytes);
            out.close();
            readError(damaged);
        }
    }
};

// Runs the tests with a core application only, no GUI.
QTEST_GUILESS_MAIN(TestSheetFile)
#include "tst_sheetfile.moc"
