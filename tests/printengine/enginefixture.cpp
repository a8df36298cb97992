/*
 * Builds the sample print grids the engine tests send, and reads back what the engine wrote.
 * TestGrid::fromRows turns string rows into a row-major cell vector. The delivery note, goods
 * received and receipt builders feed it fixed header and data rows, and goodsReceivedMaster
 * overwrites cells of the delivery note master. systemTemplate reads a module's template from the
 * source tree. pdfText and pdfPageSizes run the external pdftotext and pdfinfo tools on a PDF, and
 * give an empty result when the tool fails, times out or exits with an error.
 */
#include "enginefixture.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

TestGrid TestGrid::fromRows(const QString &id, const QList<QStringList> &rows, int minRows)
{
    // The row count is the larger of the given rows and minRows, and the column count comes from
    // the first row alone. With no rows, rows.value(0) is an empty list, so cols is 0. Example:
    // the master below has 2 rows of 12 and minRows 5, giving a 5 x 12 grid.
    TestGrid grid{id, int(std::max<qsizetype>(rows.size(), minRows)), int(rows.value(0).size()), {}};
    // Resizing fills every cell with an empty string, so padding rows past rows.size() stay empty
    // without a loop.
    grid.cells.resize(grid.rows * grid.cols);
    for (int row = 0; row < rows.size(); ++row) {
        // value(col) gives an empty string where a row is shorter than the first one, and cells
        // past cols in a longer row are dropped.
        for (int col = 0; col < grid.cols; ++col)
            grid.cells[row * grid.cols + col] = rows.at(row).value(col);
    }
    return grid;
}

TestGrid deliveryNoteMaster()
{
    return TestGrid::fromRows(QStringLiteral("主表"),
                              {{"日期", "单号", "业务员", "客户名称", "备用2", "备用3", "联系人", "电话",
                                "地址", "合计金额", "", ""},
                               {"2026-12-16", "CK20261216093015", "李娜", "鑫源五金店", "", "", "王建国",
                                "13800138000", "广州市天河区体育西路88号", "1365.00", "", ""}},
                              5);
}

TestGrid deliveryNoteDetail(int lines)
{
    QList<QStringList> rows = {
        {"序号", "货号", "商品名称", "型号规格", "单位", "备用1", "数量", "单价", "金额", "备用2", "备用3"}};
    const QList<QStringList> products = {
        {"SP001", "不锈钢合页", "4寸", "个", "", "20.00", "12.50", "250.00", "", ""},
        {},
        {"SP017", "十字螺丝刀", "PH2×150", "把", "", "30.00", "18.00", "540.00", "", ""},
        {"SP023", "防水胶带", "48mm×10m", "卷", "", "50.00", "11.50", "575.00", "", ""},
    };
    // Line 2 is blank, as the client sends a blank line between filled ones.
    for (int line = 1; line <= lines; ++line) {
        if (line <= products.size()) {
            const QStringList &product = products.at(line - 1);
            // An empty product entry becomes 11 empty strings, the header's width. A filled one
            // gets its line number put in front.
            rows.append(product.isEmpty() ? QStringList(11) : QStringList{QString::number(line)} + product);
        } else {
            const QString n = QString::number(line);
            rows.append(
                {n, "SP1" + n, "电线 " + n + " 号", "BV2.5", "米", "", "1.00", "2.00", "2.00", "", ""});
        }
    }
    // No minRows is given, so the detail has exactly lines + 1 rows.
    return TestGrid::fromRows(QStringLiteral("明细表"), rows);
}

TestGrid goodsReceivedMaster()
{
    TestGrid grid = deliveryNoteMaster();
    // Cells are row-major: 3 and 7 are captions in row 0, and cols + 1 and cols + 3 (13 and 15
    // with 12 columns) are the order number and partner in row 1.
    grid.cells[3] = QStringLiteral("供应商");
    grid.cells[7] = QStringLiteral("联系电话");
    grid.cells[grid.cols + 1] = QStringLiteral("RK20261216101500");
    grid.cells[grid.cols + 3] = QStringLiteral("永固建材批发部");
    return grid;
}

TestGrid receiptMaster(const QString &company, const QString &amount)
{
    return TestGrid::fromRows(
        QStringLiteral("主表"),
        {{"单号", "公司名称", "付款人", "日期", "账户", "经手人", "应收应付", "付款金额", "备注", "制单人"},
         {"SK20261216112000", company, "刘晓", "2026-12-16", "工商银行", "陈明", "3200.00", amount,
          "十二月货款", "张店长"}},
        5);
}

QString systemTemplate(const QString &module)
{
    // ZEPO_SOURCE_DIR is a string literal joined to the path at compile time, and %1 takes the
    // module, e.g. ck gives ck.html.
    QFile file(QStringLiteral(ZEPO_SOURCE_DIR "/printengine/templates/%1.html").arg(module));
    // A missing or unreadable template yields an empty string rather than an error here.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString pdfText(const QString &path, int first, int last)
{
    QStringList arguments{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    // Bounds of 0 or less are left out, so pdftotext reads the whole document.
    if (first > 0)
        arguments << QStringLiteral("-f") << QString::number(first);
    if (last > 0)
        arguments << QStringLiteral("-l") << QString::number(last);
    // The "-" output name sends the text to standard output, which is read below.
    arguments << path << QStringLiteral("-");
    QProcess process;
    process.start(QStringLiteral("pdftotext"), arguments);
    // A tool that fails to start, runs past 30 seconds or exits nonzero gives an empty string,
    // which callers check for.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

QList<QSizeF> pdfPageSizes(const QString &path)
{
    QProcess process;
    // Passing -f and -l makes pdfinfo print one size line per page, not just a summary.
    process.start(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                              QStringLiteral("9999"), path});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    // "Page    1 size: 683.15 x 396.85 pts", points of 1/72 inch.
    static const QRegularExpression line(QStringLiteral("Page +\\d+ size: +([0-9.]+) x ([0-9.]+) pts"));
    QList<QSizeF> sizes;
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    for (auto it = line.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Points become millimetres by 25.4 / 72. For example, 683.15 x 396.85 pts gives about 241
        // x 140 mm.
        sizes.append(QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()) * 25.4 / 72);
    }
    return sizes;
}
