// Filling templates with grids, the page settings, amounts in capitals and the page layout.

#include "enginefixture.h"
#include "pagerenderer.h"
#include "printtemplate.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace zeposkin;

namespace {

// Copies a fixture grid cell by cell into the engine's Grid, so PrintTemplate is tested without
// loading the library.
Grid toGrid(const TestGrid &source)
{
    Grid grid(source.id, source.rows, source.cols);
    for (int row = 0; row < source.rows; ++row) {
        for (int col = 0; col < source.cols; ++col)
            grid.setCell(col, row, source.cell(col, row));
    }
    return grid;
}

// The data is chosen for edge cases: markup characters and a line break in the master, an
// all-blank detail line, a quantity without two decimals, and a detail cell whose text looks like
// a placeholder.
GridList smallGrids()
{
    return {toGrid(TestGrid::fromRows(
                "主表", {{"客户名称", "电话", "备用1", "地址"}, {"鑫源<五金>&店", "", "", "一楼\n二楼"}})),
            toGrid(TestGrid::fromRows("明细表", {{"序号", "商品名称", "数量", "备注"},
                                                 {"1", "合页", "2.00", "{{主表.客户名称}}"},
                                                 {"", "", "", ""},
                                                 {"3", "螺丝刀", "1.5", ""}}))};
}

} // namespace

class tst_printtemplate : public QObject
{
    Q_OBJECT

private slots:
    void fillsPlaceholders_data();
    void fillsPlaceholders();
    void readsPageSetup_data();
    void readsPageSetup();
    void writesAmountInCapitals_data();
    void writesAmountInCapitals();
    void longNoteRepeatsHeaderOnEveryPage();
    void printsOnTheTemplatesPaper_data();
    void printsOnTheTemplatesPaper();
    void gridStaysWithinItsCells();
};

// Each row gives a template, the HTML expected after filling it with smallGrids, and the
// placeholders expected to be reported unknown, in the order they appear.
void tst_printtemplate::fillsPlaceholders_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("unknown");

    // Cell text is HTML-escaped, so <, > and & cannot become markup.
    QTest::newRow("by caption, escaped") << "<p>{{主表.客户名称}}</p>"
                                         << "<p>鑫源&lt;五金&gt;&amp;店</p>" << QStringList();
    // Spaces around the name and filter are accepted. Position [1] is the master's second column,
    // so 标题 gives its caption 电话. [3] is the address, whose line break comes out as <br>.
    QTest::newRow("by position, caption filter") << "<p>{{ 主表[1] | 标题 }}:{{主表[3]}}</p>"
                                                 << "<p>电话:一楼<br>二楼</p>" << QStringList();
    // An unknown column, grid, filter and out-of-range position each fill with nothing and are
    // listed verbatim, filter included.
    QTest::newRow("unknown column, grid, filter")
        << "<p>[{{主表.传真}}][{{收款.金额}}][{{主表.电话|粗体}}][{{主表[9]}}]</p>"
        << "<p>[][][][]</p>" << QStringList{"主表.传真", "收款.金额", "主表.电话|粗体", "主表[9]"};
    // The marked row is copied once per detail data row. The all-blank second row is skipped, so
    // only 1 and 3 appear. A master placeholder inside the repeat still fills.
    QTest::newRow("repeat row skips blank lines")
        << "<table><tr "
           "data-repeat=\"明细表\"><td>{{明细表.序号}}:{{明细表.商品名称}}/{{主表.电话|标题}}</td></tr>"
           "</table>"
        << "<table><tr data-repeat=\"明细表\"><td>1:合页/电话</td></tr>"
           "<tr data-repeat=\"明细表\"><td>3:螺丝刀/电话</td></tr></table>"
        << QStringList();
    QTest::newRow("a cell's text is not read as a placeholder")
        << "<table><tr data-repeat=\"明细表\"><td>{{明细表.备注}}</td></tr></table>"
        << "<table><tr data-repeat=\"明细表\"><td>&#123;&#123;主表.客户名称}}</td></tr>"
           "<tr data-repeat=\"明细表\"><td></td></tr></table>"
        << QStringList();
    // A repeated row for a grid that was not sent is removed, and its placeholders are not
    // reported unknown.
    QTest::newRow("repeat row of a grid not sent goes")
        << "<table><tr><td>x</td></tr><tr data-repeat='收款'><td>{{收款.金额}}</td></tr></table>"
        << "<table><tr><td>x</td></tr></table>" << QStringList();
    // A data-column element goes when its column is empty in every data row or absent from the
    // grid. The 合计 sum of 2.00 and 1.5 is written as 3.50.
    QTest::newRow("column without data goes, sum keeps decimals")
        << "<table><tr><th data-column=\"主表.备用1\">备用1</th><td data-column=\"明细表.数量\">"
           "{{明细表.数量|合计}}</td><td data-column=\"明细表.单位\">x</td></tr></table>"
        << "<table><tr><td data-column=\"明细表.数量\">3.50</td></tr></table>" << QStringList();
    // 主表[1] (电话) is empty, so its cell goes, and the row left with no cells goes with it.
    QTest::newRow("row left without cells goes")
        << "<table><tr><td data-column=\"主表[1]\">{{主表.电话}}</td></tr><tr><td>a</td></tr></table>"
        << "<table><tr><td>a</td></tr></table>" << QStringList();
    // Text without markup is wrapped in a paragraph, and its space becomes a no-break space
    // U+00A0.
    QTest::newRow("plain text") << "客户 {{主表.客户名称}}"
                                << QString("<p>客户") + QChar(0xA0) + "鑫源&lt;五金&gt;&amp;店</p>"
                                << QStringList();
}

void tst_printtemplate::fillsPlaceholders()
{
    QFETCH(QString, text);
    QFETCH(QString, html);
    QFETCH(QStringList, unknown);

    const GridList grids = smallGrids();
    const PrintTemplate filled(text, grids);
    QCOMPARE(filled.html(), html);
    QCOMPARE(filled.unknownFields(), unknown);
}

// Sizes and margins are in millimetres. Without meta tags the page is A4 with 12 mm margins.
void tst_printtemplate::readsPageSetup_data()
{
    QTest::addColumn<QString>("head");
    QTest::addColumn<QSizeF>("paper");
    QTest::addColumn<QMarginsF>("margins");

    const QMarginsF standard(12, 12, 12, 12);
    QTest::newRow("nothing said: A4") << "" << QSizeF(210, 297) << standard;
    // A custom size is read as width x height, here wider than it is high.
    QTest::newRow("custom size lying")
        << "<meta name=\"page-size\" content=\"241x140\">" << QSizeF(241, 140) << standard;
    // A5 is 148 x 210, and 横向 swaps it to 210 x 148.
    QTest::newRow("named size turned")
        << "<meta name=\"page-size\" content=\"a5\"><meta name=\"page-orientation\" content=\"横向\">"
        << QSizeF(210, 148) << standard;
    // Two values follow CSS: top and bottom first, then left and right, while QMarginsF takes
    // left, top, right, bottom. Attribute order in the tag does not matter.
    QTest::newRow("two margins, attributes swapped")
        << "<meta content=\"8 10\" name=\"page-margins\">" << QSizeF(210, 297) << QMarginsF(10, 8, 10, 8);
    // The CSS order top, right, bottom, left (5 6 7 8) becomes QMarginsF(8, 5, 6, 7).
    QTest::newRow("four margins, CSS order")
        << "<meta name='page-margins' content='5 6 7 8'>" << QSizeF(210, 297) << QMarginsF(8, 5, 6, 7);
    // A 20 x 10 mm page and a negative margin are both ignored, leaving the defaults.
    QTest::newRow("nonsense is ignored")
        << "<meta name=\"page-size\" content=\"20x10\"><meta name=\"page-margins\" content=\"-3\">"
        << QSizeF(210, 297) << standard;
}

void tst_printtemplate::readsPageSetup()
{
    QFETCH(QString, head);
    QFETCH(QSizeF, paper);
    QFETCH(QMarginsF, margins);

    const GridList grids;
    // An empty grid list is enough, since only the head matters.
    const PrintTemplate filled("<html><head>" + head + "</head><body>x</body></html>", grids);
    QCOMPARE(filled.pageSetup().paperSize(), paper);
    QCOMPARE(filled.pageSetup().margins, margins);
}

// Each row pairs an amount as text with its expected capitals. Text that is not a number, or too
// large, comes back unchanged.
void tst_printtemplate::writesAmountInCapitals_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("capitals");

    QTest::newRow("zero") << "0.00"
                          << "零元整";
    QTest::newRow("fen only") << "0.07"
                              << "柒分";
    QTest::newRow("jiao only") << "0.5"
                               << "伍角整";
    QTest::newRow("ten") << "10"
                         << "壹拾元整";
    QTest::newRow("jiao ends") << "125.50"
                               << "壹佰贰拾伍元伍角整";
    // A zero run inside the yuan digits gives one 零, and a missing 角 puts 零 before the 分.
    QTest::newRow("zeros inside") << "1005.07"
                                  << "壹仟零伍元零柒分";
    // Zeros that end the yuan digits give no 零 before 元.
    QTest::newRow("zero yuan digits") << "1000.07"
                                      << "壹仟元零柒分";
    QTest::newRow("wan") << "100000"
                         << "壹拾万元整";
    QTest::newRow("zero after wan") << "10010"
                                    << "壹万零壹拾元整";
    // The zero digits between 亿 and the units fold into a single 零.
    QTest::newRow("yi and yuan") << "100000001"
                                 << "壹亿零壹元整";
    QTest::newRow("yi and wan") << "100010000"
                                << "壹亿零壹万元整";
    // 2.675 rounds to 2.68, not down to 2.67.
    QTest::newRow("rounds half away from zero") << "2.675"
                                                << "贰元陆角捌分";
    QTest::newRow("negative") << "-36.2"
                              << "负叁拾陆元贰角整";
    QTest::newRow("thousands separator, yuan sign") << "¥1,234.56"
                                                    << "壹仟贰佰叁拾肆元伍角陆分";
    QTest::newRow("largest") << "999999999999.99"
                             << "玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分";
    QTest::newRow("not a number") << "面议"
                                  << "面议";
    // Thirteen integer digits exceed the largest amount, 999999999999.99, so the text is returned
    // as is.
    QTest::newRow("too large") << "1234567890123"
                               << "1234567890123";
}

void tst_printtemplate::writesAmountInCapitals()
{
    QFETCH(QString, amount);
    QFETCH(QString, capitals);
    QCOMPARE(chineseAmount(amount), capitals);
}

// Forty detail lines must spill onto two or more pages. pdftotext ends each page with a form feed,
// so counting \f gives the page count. Each page, read alone, must show the column caption and a 第
// x 页，共 y 页 footer that counts the same total.
void tst_printtemplate::longNoteRepeatsHeaderOnEveryPage()
{
    const GridList grids = {toGrid(deliveryNoteMaster()), toGrid(deliveryNoteDetail(40))};
    const PrintTemplate filled(systemTemplate("ck"), grids);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("long.pdf");
    QVERIFY(PageRenderer::writePdf(filled, pdf, "出库单打印"));

    const QString all = pdfText(pdf);
    const int pages = int(all.count(QLatin1Char('\f')));
    QVERIFY2(pages >= 2, qPrintable(all));
    // The last filler line must be printed, so no lines were lost across the page breaks.
    QVERIFY(all.contains("电线 40 号"));
    for (int page = 1; page <= pages; ++page) {
        const QString text = pdfText(pdf, page, page);
        QVERIFY2(text.contains("商品名称"), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("第 %1 页，共 %2 页").arg(page).arg(pages)), qPrintable(text));
    }
}

// data is the template, sheet the paper a print dialog might have left set, and paper the expected
// page in millimetres.
void tst_printtemplate::printsOnTheTemplatesPaper_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("sheet"); // what a print dialog left on the printer, "" for nothing
    QTest::addColumn<QSizeF>("paper");  // millimetres, as the paper lies

    const QString turnedA5 =
        "<html><head><meta name=\"page-size\" content=\"A5\">"
        "<meta name=\"page-orientation\" content=\"landscape\"></head><body>x</body></html>";
    // The ck template is expected to print on 241 x 140 mm.
    QTest::newRow("delivery note as prepared") << systemTemplate("ck") << "" << QSizeF(241, 140);
    QTest::newRow("delivery note after a Letter sheet")
        << systemTemplate("ck") << "Letter portrait" << QSizeF(241, 140);
    QTest::newRow("receipt after a turned A4")
        << systemTemplate("ysmoney") << "A4 landscape" << QSizeF(241, 93);
    QTest::newRow("turned A5 after an upright one") << turnedA5 << "A5 portrait" << QSizeF(210, 148);
    // An empty template uses the built-in layout on upright A4.
    QTest::newRow("built-in A4 after a turned Letter") << QString() << "Letter landscape" << QSizeF(210, 297);
}

// Whatever sheet the printer holds when the pages are painted, every page comes out on the
// template's paper.
void tst_printtemplate::printsOnTheTemplatesPaper()
{
    QFETCH(QString, data);
    QFETCH(QString, sheet);
    QFETCH(QSizeF, paper);

    const GridList grids = {toGrid(deliveryNoteMaster()), toGrid(deliveryNoteDetail(30))};
    const PrintTemplate filled(data, grids);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("note.pdf");
    QPrinter printer(PageRenderer::PrinterMode);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // preparePrinter applies the template's setup first. The sheet then overrides it, so print()
    // itself must restore the template's paper for the PDF pages to match.
    PageRenderer::preparePrinter(printer, filled.pageSetup(), "出库单打印");
    if (!sheet.isEmpty()) {
        const QStringList words = sheet.split(' ');
        printer.setPageSize(QPageSize(words[0] == "A4"   ? QPageSize::A4
                                      : words[0] == "A5" ? QPageSize::A5
                                                         : QPageSize::Letter));
        printer.setPageOrientation(words[1] == "landscape" ? QPageLayout::Landscape : QPageLayout::Portrait);
        printer.setFullPage(false);
    }
    QVERIFY(PageRenderer(filled, &printer).print(printer));

    const QList<QSizeF> pages = pdfPageSizes(pdf);
    QVERIFY2(!pages.isEmpty(), "no PDF, or pdfinfo is missing");
    for (const QSizeF &page : pages) {
        // Half a millimetre allows for rounding between points and millimetres.
        QVERIFY2(qAbs(page.width() - paper.width()) < 0.5 && qAbs(page.height() - paper.height()) < 0.5,
                 qPrintable(QStringLiteral("%1 x %2 mm").arg(page.width()).arg(page.height())));
    }
}

// Negative sizes clamp to an empty grid, where setCell is ignored and cell returns an empty
// string.
void tst_printtemplate::gridStaysWithinItsCells()
{
    Grid negative("主表", -1, -5);
    QCOMPARE(negative.rows(), 0);
    QCOMPARE(negative.cols(), 0);
    negative.setCell(0, 0, "x");
    QCOMPARE(negative.cell(0, 0), QString());

    // A wrong count from the caller must not take the memory of the machine.
    const Grid huge("明细表", std::numeric_limits<int32_t>::max(), 12);
    QCOMPARE(huge.cols(), 12);
    // The product is taken in 64 bits so the check itself cannot overflow. A cap of 2^20 cells
    // bounds 12 columns at 87381 rows.
    QVERIFY(qint64(huge.rows()) * huge.cols() <= 1 << 20);
    // Row rows() is one past the last row and reads as an empty string.
    QCOMPARE(huge.cell(11, huge.rows()), QString());
}

QTEST_MAIN(tst_printtemplate)
#include "tst_printtemplate.moc"
