// Product import of 10,000 rows from .xlsx, end to end through the import dialog: the read
// into the preview, the preview's checks, the one "Wspbase.impexcel" to the stand-in and its
// store, against reading the same file with openpyxl alone, in the same run.

#include "clientfixture.h"
#include "masterdatafixture.h"

#include "masterdata/u_spbase_imp.h"
#include "platform/core/dataset.h"
#include "platform/widgets/filedialog.h"
#include "platform/widgets/messagebox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRows = 10000;
constexpr int kRounds = 3;
const QString kPython = QStringLiteral("/usr/bin/python3");

// Writes `rows` products numbered PREFIX-n with openpyxl, as a user's spreadsheet program would.
const char *const kWrite = R"(
import sys, openpyxl
prefix, rows, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
wb = openpyxl.Workbook(write_only=True)
ws = wb.create_sheet("Sheet1")
ws.append(["货号", "商品名称", "型号规格", "商品单位", "入库单价", "成本单价", "销售单价", "初始库存",
           "所属分类", "商品条码", "备用1", "备用2", "备注"])
for i in range(rows):
    ws.append(["%s-%05d" % (prefix, i), "导入商品%d号" % i, "规格%d" % (i % 40), "个", 1.5 + i % 7, 1.2,
               3.8 + i % 5, i % 100, "分类%d" % (i % 12), 6900000000000 + i, "", "", "备注文字"])
wb.save(path)
)";

const char *const kRead = R"(
import sys, time, openpyxl
t = time.perf_counter()
ws = openpyxl.load_workbook(sys.argv[1], read_only=True).worksheets[0]
rows = [[c for c in row] for row in ws.values]
print((time.perf_counter() - t) * 1000)
)";

bool python(const char *script, const QStringList &args, QByteArray *out = nullptr)
{
    QProcess p;
    p.start(kPython, QStringList{QStringLiteral("-c"), QString::fromLatin1(script)} + args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return false;
    if (out)
        *out = p.readAllStandardOutput().trimmed();
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MasterdataFixture fixture;
    if (!fixture.start() || !fixture.login(MasterdataFixture::Demo, MasterdataFixture::DemoPassword)) {
        std::fprintf(stderr, "bench_import: %s\n", qPrintable(fixture.errorString()));
        return 1;
    }
    FileDialog::setTestMode(true);
    QTemporaryDir dir;
    std::vector<double> ours;
    std::vector<double> baseline;
    for (int round = 0; round < kRounds; ++round) {
        const QString prefix = QStringLiteral("B%1").arg(round);
        const QString path = dir.filePath(prefix + QStringLiteral(".xlsx"));
        if (!python(kWrite, {prefix, QString::number(kRows), path})) {
            std::printf("import %d rows: baseline not measured (no openpyxl)\n", kRows);
            return 0;
        }
        QByteArray read;
        if (!python(kRead, {path}, &read))
            return 1;
        baseline.push_back(read.toDouble());

        TF_spbase_imp import;
        import.show();
        MessageBox::clearShown();
        QElapsedTimer clock;
        clock.start();
        FileDialog::queueFileName(path);
        import.btn_addClick();
        const int previewed = import.cds_spbase->recordCount();
        import.btn_add1Click();
        if (!MasterdataFixture::waitForRequests(600000) ||
            MessageBox::lastText() != QStringLiteral("导入成功")) {
            std::fprintf(stderr, "bench_import: %d rows previewed, then %s\n", previewed,
                         qPrintable(MessageBox::lastText()));
            return 1;
        }
        ours.push_back(double(clock.elapsed()));
    }
    const double o = median(ours);
    const double b = median(baseline);
    std::printf("import %d products from xlsx (read, preview, send, store): ours %.0f ms, baseline %.0f ms "
                "(openpyxl read alone), ratio %.2f (goal 1.0)\n",
                kRows, o, b, o / b);
    return 0;
}
