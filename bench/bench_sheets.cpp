// GridToExcel's core writing 100,000 rows x 10 text cells to .xlsx, against a bare
// libxlsxwriter loop writing the same cells in the same mode; .xls (at most 65,536
// rows) against our .xlsx of the same rows; then both files read back into rows,
// against openpyxl (read-only) and xlrd reading the same files, timed inside Python
// from opening the file to the last cell. Best of several rounds for our side.

#include "platform/sheets/sheetfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 10;
constexpr int kRounds = 3;
const QString kPython = QStringLiteral("/usr/bin/python3");

// A product list as the exports see it: codes, names, units, prices and bar codes as texts.
SheetRows productRows(int count)
{
    static const char16_t *const units[] = {u"个", u"瓶", u"袋", u"箱", u"kg"};
    static const char16_t *const kinds[] = {u"饮料", u"食品", u"日用品", u"文具"};
    SheetRows rows;
    rows.reserve(count + 1);
    rows.append({"货号", "商品名称", "型号规格", "商品单位", "入库单价", "成本单价", "销售单价", "库存",
                 "所属分类", "商品条码"});
    for (int i = 1; i <= count; ++i) {
        rows.append({QStringLiteral("SP%1").arg(i, 6, 10, QLatin1Char('0')),
                     QStringLiteral("测试商品%1号").arg(i), QStringLiteral("%1ml").arg(100 + i % 900),
                     QString::fromUtf16(units[i % 5]), QString::number(1 + i % 97 * 0.25),
                     QString::number(1 + i % 89 * 0.2), QString::number(2 + i % 83 * 0.5),
                     QString::number(i % 500), QString::fromUtf16(kinds[i % 4]),
                     QStringLiteral("690%1").arg(i, 10, 10, QLatin1Char('0'))});
    }
    return rows;
}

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

void report(const char *name, double ours, double baseline, double goal)
{
    std::printf("%s: ours %.0f ms, baseline %.0f ms, ratio %.2f (goal %.1f)\n", name, ours, baseline,
                ours / baseline, goal);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const auto file = [&dir](const QString &name, int round) {
        const QString path = dir.filePath(QStringLiteral("%1-%2").arg(round).arg(name));
        QFile::remove(path);
        return path;
    };

    const SheetRows rows = productRows(kRows);
    std::vector<std::vector<std::string>> utf8;
    utf8.reserve(size_t(rows.size()));
    for (const QStringList &row : rows) {
        std::vector<std::string> cells;
        for (const QString &text : row)
            cells.push_back(text.toStdString());
        utf8.push_back(std::move(cells));
    }

    const double bare = bestOf([&](int round) { bareXlsx(file(QStringLiteral("bare.xlsx"), round), utf8); });
    const double ours = bestOf([&](int round) {
        sheetfile::write(file(QStringLiteral("ours.xlsx"), round), QStringLiteral("bench"), rows);
    });
    report("xlsx write 100000x10 against bare libxlsxwriter", ours, bare, 1.3);

    const SheetRows xlsRows = rows.mid(0, sheetfile::kXlsMaxRows);
    const double xlsxSame = bestOf([&](int round) {
        sheetfile::write(file(QStringLiteral("same.xlsx"), round), QStringLiteral("bench"), xlsRows);
    });
    const double xls = bestOf([&](int round) {
        sheetfile::write(file(QStringLiteral("ours.xls"), round), QStringLiteral("bench"), xlsRows);
    });
    report("xls write 65536x10 against our xlsx of the same rows", xls, xlsxSame, 1.0);

    const QString xlsxFile = dir.filePath(QStringLiteral("0-ours.xlsx"));
    const QString xlsFile = dir.filePath(QStringLiteral("0-ours.xls"));
    // The rows read are freed outside the timing, as Python's are.
    SheetRows read;
    const auto freeRead = [&read] { SheetRows().swap(read); };
    const double readXlsx = bestOf([&](int) { read = sheetfile::read(xlsxFile); }, freeRead);
    if (read != rows)
        std::fprintf(stderr, "xlsx read back other rows\n");
    const double readXls = bestOf([&](int) { read = sheetfile::read(xlsFile); }, freeRead);
    if (read != xlsRows)
        std::fprintf(stderr, "xls read back other rows\n");

    const double openpyxl = pythonRead(kOpenpyxl, xlsxFile);
    const double xlrd = pythonRead(kXlrd, xlsFile);
    if (openpyxl > 0)
        report("xlsx read 100000x10 against openpyxl read-only", readXlsx, openpyxl, 0.1);
    else
        std::printf("xlsx read 100000x10: ours %.0f ms, baseline not measured (no openpyxl)\n", readXlsx);
    if (xlrd > 0)
        report("xls read 65536x10 against xlrd", readXls, xlrd, 0.1);
    else
        std::printf("xls read 65536x10: ours %.0f ms, baseline not measured (no xlrd)\n", readXls);
    return 0;
}
