// Spreadsheet export and import, from what the user starts with to what the user gets.
// Export: GridToExcel on a product list's grid, from its dataset (10 fields, texts and
// numbers) to the .xlsx file, the save dialog answered at once; against a bare
// libxlsxwriter loop writing the same cell texts, already UTF-8, in the same mode.
// 10,000 and 100,000 records. The .xls export (at most 65,536 rows) against our .xlsx
// export of the same records. Import: both files read back into rows, against openpyxl
// (read-only) and xlrd reading the same files, timed inside Python from opening the
// file to the last cell. Best of several rounds on each side.

#include "xexcel.h"

#include "platform/core/dataset.h"
#include "platform/sheets/sheetfile.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/filedialog.h"
#include "platform/widgets/messagebox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kColumns = 10;
constexpr int kRounds = 5;
const QString kPython = QStringLiteral("/usr/bin/python3");

// A product list as the export sees it: a grid over a dataset of texts and numbers.
struct ProductList
{
    Dataset ds;
    DataGrid grid;

    explicit ProductList(int count)
    {
        static const char16_t *const units[] = {u"个", u"瓶", u"袋", u"箱", u"kg"};
        static const char16_t *const kinds[] = {u"饮料", u"食品", u"日用品", u"文具"};
        const struct
        {
            const char *name;
            const char *title;
            int size; // 0: a float field
        } fields[kColumns] = {{"b_spno", "货号", 60},        {"b_spname", "商品名称", 120},
                              {"b_spxh", "型号规格", 100},   {"b_spdw", "商品单位", 60},
                              {"b_cgprice", "入库单价", 0},  {"b_cbprice", "成本单价", 0},
                              {"b_spprice", "销售单价", 0},  {"b_kunum", "库存", 0},
                              {"b_fenlei", "所属分类", 100}, {"b_sp2num", "商品条码", 60}};
        for (const auto &f : fields) {
            if (f.size)
                ds.addTextField(QLatin1String(f.name), f.size);
            else
                ds.addField(QLatin1String(f.name), Field::Type::Float)
                    .setDisplayFormat(QStringLiteral("#0.00"));
            grid.addColumn(QLatin1String(f.name), QString::fromUtf8(f.title));
        }
        grid.setDataset(&ds);
        ds.open();
        ds.reserve(count);
        ControlsDisabled still(ds);
        for (int i = 1; i <= count; ++i) {
            ds.append();
            ds.field(0).setText(QStringLiteral("SP%1").arg(i, 6, 10, QLatin1Char('0')));
            ds.field(1).setText(QStringLiteral("测试商品%1号").arg(i));
            ds.field(2).setText(QStringLiteral("%1ml").arg(100 + i % 900));
            ds.field(3).setText(QString::fromUtf16(units[i % 5]));
            ds.field(4).setText(QString::number(1 + i % 97 * 0.25));
            ds.field(5).setText(QString::number(1 + i % 89 * 0.2));
            ds.field(6).setText(QString::number(2 + i % 83 * 0.5));
            ds.field(7).setText(QString::number(i % 500));
            ds.field(8).setText(QString::fromUtf16(kinds[i % 4]));
            ds.field(9).setText(QStringLiteral("690%1").arg(i, 10, 10, QLatin1Char('0')));
            ds.post();
        }
    }

    // The cells the export writes, as the baseline takes them.
    std::vector<std::vector<std::string>> utf8Cells() const
    {
        std::vector<std::vector<std::string>> cells;
        std::vector<std::string> titles;
        for (int c = 0; c < kColumns; ++c)
            titles.push_back(grid.column(c).title().toStdString());
        cells.push_back(std::move(titles));
        for (int r = 0; r < ds.recordCount(); ++r) {
            std::vector<std::string> row;
            for (int c = 0; c < kColumns; ++c)
                row.push_back(ds.text(r, c).toStdString());
            cells.push_back(std::move(row));
        }
        return cells;
    }

    SheetRows rows() const
    {
        SheetRows out;
        for (const std::vector<std::string> &row : utf8Cells()) {
            QStringList cells;
            for (const std::string &text : row)
                cells.append(QString::fromStdString(text));
            out.append(cells);
        }
        return out;
    }
};

// `prepare` runs before each round, outside the timing.
double bestOf(const std::function<void(int)> &run, const std::function<void()> &prepare = {})
{
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        run(round);
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

// The baseline: libxlsxwriter alone, its input already UTF-8.
void bareXlsx(const QString &path, const std::vector<std::vector<std::string>> &cells)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "bench");
    for (size_t r = 0; r < cells.size(); ++r)
        for (size_t c = 0; c < cells[r].size(); ++c)
            worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), cells[r][c].c_str(), nullptr);
    workbook_close(workbook);
}

// What the user does: the export item, the file name typed into the dialog.
void exportGrid(ProductList &list, const QString &path)
{
    FileDialog::queueFileName(path);
    GridToExcel(list.grid, QStringLiteral("bench"));
    if (!MessageBox::shownTexts().isEmpty()) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(MessageBox::lastText()));
        MessageBox::clearShown();
    }
}

// Milliseconds Python spends reading every cell of `path`; negative when it cannot.
double pythonRead(const char *script, const QString &path)
{
    QProcess p;
    p.start(kPython, {QStringLiteral("-c"), QString::fromLatin1(script), path});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return -1;
    return p.readAllStandardOutput().trimmed().toDouble();
}

const char *const kOpenpyxl = R"(
import sys, time, openpyxl
t = time.perf_counter()
ws = openpyxl.load_workbook(sys.argv[1], read_only=True).worksheets[0]
rows = [[c for c in row] for row in ws.values]
print((time.perf_counter() - t) * 1000)
)";

const char *const kXlrd = R"(
import sys, time, xlrd
t = time.perf_counter()
ws = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
rows = [ws.row_values(r) for r in range(ws.nrows)]
print((time.perf_counter() - t) * 1000)
)";

void report(const QString &name, double ours, double baseline, double goal)
{
    std::printf("%s: ours %.0f ms, baseline %.0f ms, ratio %.2f (goal %.1f)\n", qPrintable(name), ours,
                baseline, ours / baseline, goal);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FileDialog::setTestMode(true);
    MessageBox::setTestMode(true);
    QTemporaryDir dir;
    const auto file = [&dir](const QString &name, int round) {
        const QString path = dir.filePath(QStringLiteral("%1-%2").arg(round).arg(name));
        QFile::remove(path);
        return path;
    };

    for (const int count : {10000, 100000}) {
        ProductList list(count);
        const std::vector<std::vector<std::string>> cells = list.utf8Cells();
        const QString size = QStringLiteral("%1x%2").arg(count + 1).arg(kColumns);
        const double bare =
            bestOf([&](int round) { bareXlsx(file(QStringLiteral("bare.xlsx"), round), cells); });
        const double ours =
            bestOf([&](int round) { exportGrid(list, file(QStringLiteral("ours.xlsx"), round)); });
        report(QStringLiteral("xlsx export %1 from the dataset against bare libxlsxwriter").arg(size), ours,
               bare, 1.2);
    }

    ProductList list(sheetfile::kXlsMaxRows - 1);
    const double xlsxSame =
        bestOf([&](int round) { exportGrid(list, file(QStringLiteral("same.xlsx"), round)); });
    const double xls = bestOf([&](int round) { exportGrid(list, file(QStringLiteral("ours.xls"), round)); });
    report(QStringLiteral("xls export %1x%2 against our xlsx export of the same records")
               .arg(sheetfile::kXlsMaxRows)
               .arg(kColumns),
           xls, xlsxSame, 1.0);

    const SheetRows expected = list.rows();
    const QString xlsxFile = dir.filePath(QStringLiteral("0-same.xlsx"));
    const QString xlsFile = dir.filePath(QStringLiteral("0-ours.xls"));
    // The rows read are freed outside the timing, as Python's are.
    SheetRows read;
    const auto freeRead = [&read] { SheetRows().swap(read); };
    const double readXlsx = bestOf([&](int) { read = sheetfile::read(xlsxFile); }, freeRead);
    if (read != expected)
        std::fprintf(stderr, "xlsx read back other rows\n");
    const double readXls = bestOf([&](int) { read = sheetfile::read(xlsFile); }, freeRead);
    if (read != expected)
        std::fprintf(stderr, "xls read back other rows\n");

    const QString readSize = QStringLiteral("%1x%2").arg(sheetfile::kXlsMaxRows).arg(kColumns);
    const double openpyxl = pythonRead(kOpenpyxl, xlsxFile);
    const double xlrd = pythonRead(kXlrd, xlsFile);
    if (openpyxl > 0)
        report(QStringLiteral("xlsx read %1 against openpyxl read-only").arg(readSize), readXlsx, openpyxl,
               0.1);
    else
        std::printf("xlsx read %s: ours %.0f ms, baseline not measured (no openpyxl)\n", qPrintable(readSize),
                    readXlsx);
    if (xlrd > 0)
        report(QStringLiteral("xls read %1 against xlrd").arg(readSize), readXls, xlrd, 0.1);
    else
        std::printf("xls read %s: ours %.0f ms, baseline not measured (no xlrd)\n", qPrintable(readSize),
                    readXls);
    return 0;
}
