/*
 * Fills a print template with the caller's grids and reads its page setup. The constructor runs a
 * fixed pipeline. It picks the built-in layout for a blank template, wraps plain text as HTML and
 * reads the page-size, page-orientation and page-margins meta tags. It drops elements whose
 * data-column has no data, copies each data-repeat row once per data row with that row's
 * placeholders filled, and strips rows left empty. Last, it substitutes the remaining
 * {{grid.column|filter}} placeholders from data row 1. Amounts are kept as exact decimals for sums
 * and spelt out in Chinese capitals; unresolved placeholders become empty and are collected in
 * m_unknown.
 */
#include "printtemplate.h"

#include "text.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace zeposkin {

namespace {

// Tags and placeholders may span lines, so '.' must match line breaks; tag and attribute names
// match in any case.
constexpr auto Dotall =
    QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption;

// A decimal text read exactly: value = units / 10^decimals. At most 12 integer and 6 fraction
// digits, so that units and their scaling to 6 decimals stay inside 64 bits.
struct Decimal
{
    qint64 units = 0;
    int decimals = 0;
};

std::optional<Decimal> parseDecimal(QString text)
{
    // Commas, spaces and the two listed characters are stripped first. "1,234.50" gives units
    // 123450 with 2 decimals; "-12.5" gives -125 with 1; "12." gives 12 with 0.
    text.remove(QLatin1Char(',')).remove(QChar(0xFFE5)).remove(QChar(0x00A5)).remove(QLatin1Char(' '));
    static const QRegularExpression number("^([+-]?)(\\d{1,12})(?:\\.(\\d{0,6}))?$"_text);
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QString fraction = m.captured(3);
    Decimal d;
    d.decimals = int(fraction.size());
    d.units = (m.captured(2) + fraction).toLongLong();
    if (m.captured(1) == QLatin1String("-"))
        d.units = -d.units;
    return d;
}

qint64 scaleUp(qint64 units, int by)
{
    // Scales by ten `by` times. The digit limits of Decimal keep every call in this file below
    // 10^18.
    while (by-- > 0)
        units *= 10;
    return units;
}

QString formatDecimal(const Decimal &d)
{
    const qint64 magnitude = d.units < 0 ? -d.units : d.units;
    // Zero padding guarantees a digit before the point: units 5 with 2 decimals become "005", then
    // "0.05"; -125 with 1 decimal becomes "-12.5".
    QString digits = QString::number(magnitude).rightJustified(d.decimals + 1, QLatin1Char('0'));
    if (d.decimals > 0)
        digits.insert(digits.size() - d.decimals, QLatin1Char('.'));
    return d.units < 0 ? QLatin1Char('-') + digits : digits;
}

// A cell's text as HTML. Its braces are written as character references: the filled
// text is looked through for placeholders again, and "{{" in a cell is no placeholder.
QString escaped(const QString &value)
{
    return value.toHtmlEscaped()
        .replace(QLatin1Char('\n'), QLatin1String("<br>"))
        .replace(QLatin1Char('{'), QLatin1String("&#123;"));
}

bool isNumberColumn(const Grid &grid, int col)
{
    // A column counts as numeric only if it has at least one non-blank data cell and every
    // non-blank one parses as a decimal.
    bool any = false;
    for (int row = 1; row < grid.rows(); ++row) {
        const QString text = grid.cell(col, row).trimmed();
        if (text.isEmpty())
            continue;
        if (!parseDecimal(text))
            return false;
        any = true;
    }
    return any;
}

// Columns worth printing in the automatic layouts: those with text below the captions, or,
// while there is no data at all (a template designed on an empty document), those with a caption.
QVector<int> printedColumns(const Grid &grid)
{
    const bool hasData = grid.hasDataRows();
    QVector<int> columns;
    for (int col = 0; col < grid.cols(); ++col) {
        if (hasData ? grid.columnHasData(col) : !grid.caption(col).trimmed().isEmpty())
            columns.append(col);
    }
    return columns;
}

QString fieldTable(const Grid &grid)
{
    // Caption and value pairs go three to a row, values taken from data row 1. Seven printed
    // columns give rows of 3, 3 and 1 pairs; each pair takes 11% + 22% of the width.
    constexpr int PerLine = 3;
    QString html = "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\">"_text;
    const QVector<int> columns = printedColumns(grid);
    for (int i = 0; i < columns.size(); ++i) {
        if (i % PerLine == 0)
            html += "<tr>"_text;
        const int col = columns.at(i);
        html += "<td width=\"11%\" style=\"color:#555555\">%1：</td><td width=\"22%\">%2</td>"_text.arg(
            escaped(grid.caption(col)), escaped(grid.cell(col, 1)));
        // A row closes after every third pair or after the last one, so a short final row is still
        // closed.
        if (i % PerLine == PerLine - 1 || i == columns.size() - 1)
            html += "</tr>"_text;
    }
    return html + "</table>"_text;
}

QString dataTable(const Grid &grid)
{
    const QVector<int> columns = printedColumns(grid);
    // With no column to print, the placeholder leaves no table at all.
    if (columns.isEmpty())
        return {};
    QString html = "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"4\" "
                   "style=\"border-collapse:collapse; border-color:#444444\">"
                   "<thead><tr bgcolor=\"#eeeeee\">"_text;
    for (int col : columns)
        html += "<th>%1</th>"_text.arg(escaped(grid.caption(col)));
    html += "</tr></thead>"_text;
    QVector<bool> numeric;
    for (int col : columns)
        numeric.append(isNumberColumn(grid, col));
    for (int row = 1; row < grid.rows(); ++row) {
        // Rows with no text in any column are skipped, including text in columns not printed.
        if (!grid.rowHasData(row))
            continue;
        html += "<tr>"_text;
        for (int i = 0; i < columns.size(); ++i) {
            html += "<td%1>%2</td>"_text.arg(numeric.at(i) ? " align=\"right\""_text : QString(),
                                             escaped(grid.cell(columns.at(i), row)));
        }
        html += "</tr>"_text;
    }
    return html + "</table>"_text;
}

QString columnSum(const Grid &grid, int col)
{
    // Cells that do not parse are ignored. The rest are brought to the largest decimal count
    // found: 1.5 and 2.25 become 150 and 225 hundredths, giving "3.75". The result is empty when
    // nothing parses or the sum overflows 64 bits.
    QVector<Decimal> values;
    int decimals = 0;
    for (int row = 1; row < grid.rows(); ++row) {
        if (const auto d = parseDecimal(grid.cell(col, row).trimmed())) {
            values.append(*d);
            decimals = std::max(decimals, d->decimals);
        }
    }
    if (values.isEmpty())
        return {};
    Decimal sum{0, decimals};
    for (const Decimal &d : values) {
        if (qAddOverflow(sum.units, scaleUp(d.units, decimals - d.decimals), &sum.units))
            return {};
    }
    return formatDecimal(sum);
}

constexpr std::array<QChar, 10> CapitalDigits = {u'零', u'壹', u'贰', u'叁', u'肆',
                                                 u'伍', u'陆', u'柒', u'捌', u'玖'};

// The magnitude in fen, rounded half away from zero.
qint64 roundToFen(const Decimal &d)
{
    // Rounds half away from zero: 1.235 gives magnitude 1235 with 3 decimals, divisor 10, and
    // (1235 + 5) / 10 = 124 fen; 3.5 scales up to 350 fen.
    const qint64 magnitude = d.units < 0 ? -d.units : d.units;
    if (d.decimals <= 2)
        return scaleUp(magnitude, 2 - d.decimals);
    const qint64 divisor = scaleUp(1, d.decimals - 2);
    return (magnitude + divisor / 2) / divisor;
}

// 0 to 9999 with 仟佰拾; one 零 stands for any run of zeros between digits.
QString capitalsOfGroup(int group)
{
    static const QString units[] = {QString(), "拾"_text, "佰"_text, "仟"_text};
    QString text;
    // `zero` turns on only after a digit has been written, so leading zeros add nothing and
    // trailing zeros are dropped. 1050 gives 壹仟, then a pending zero, then 零伍拾; 1000 gives just
    // 壹仟.
    bool zero = false;
    for (int place = 3, divisor = 1000; place >= 0; --place, divisor /= 10) {
        const int digit = group / divisor % 10;
        if (digit == 0) {
            zero = zero || !text.isEmpty();
            continue;
        }
        if (zero)
            text += CapitalDigits[0];
        zero = false;
        text += CapitalDigits[digit] + units[place];
    }
    return text;
}

// Whole yuan followed by 元, empty for none; 12 digits at most, so up to 亿.
QString capitalsOfYuan(qint64 yuan)
{
    static const QString groupUnits[] = {QString(), "万"_text, "亿"_text};
    QString text;
    // The yuan go in four-digit groups from 亿 down. A 零 is added between groups when a whole group
    // was zero or a lower group has fewer than four digits: 100050000 gives 壹亿, then group 5 below
    // 1000, so 零伍万, and 壹亿零伍万元.
    bool zero = false;
    for (int group = 2; group >= 0; --group) {
        const int value = int(yuan / scaleUp(1, 4 * group) % 10000);
        if (value == 0) {
            zero = zero || !text.isEmpty();
            continue;
        }
        if (!text.isEmpty() && (zero || value < 1000))
            text += CapitalDigits[0];
        zero = false;
        text += capitalsOfGroup(value) + groupUnits[group];
    }
    return text.isEmpty() ? text : text + "元"_text;
}

bool parseMillimetres(const QString &text, double &value)
{
    bool ok = false;
    // Read in the C locale so that '.' is the decimal point on any system; negatives, NaN and
    // infinity are refused.
    value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value) && value >= 0;
}

struct NamedSize
{
    const char *name;
    QPageSize::PageSizeId id;
};

constexpr NamedSize NamedSizes[] = {
    {"A3", QPageSize::A3}, {"A4", QPageSize::A4}, {"A5", QPageSize::A5},
    {"A6", QPageSize::A6}, {"B5", QPageSize::B5}, {"Letter", QPageSize::Letter},
};

// "A5", or "241x140" in millimetres as the paper lies, which also gives the orientation.
void readPageSize(const QString &value, QPageSize &size, std::optional<QPageLayout::Orientation> &shape)
{
    // A name match sets the size but leaves the orientation alone. A custom size is taken only
    // with sides between 50 and 2000 mm, separated by x, × or *: "241x140" stores an upright 140 ×
    // 241 and sets the shape to Landscape.
    for (const NamedSize &named : NamedSizes) {
        if (value.compare(QLatin1String(named.name), Qt::CaseInsensitive) == 0)
            size = QPageSize(named.id);
    }
    static const QRegularExpression custom("^([\\d.]+)\\s*[x×*]\\s*([\\d.]+)$"_text,
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = custom.match(value);
    double width = 0, height = 0;
    if (!m.hasMatch() || !parseMillimetres(m.captured(1), width) || !parseMillimetres(m.captured(2), height))
        return;
    if (std::min(width, height) < 50 || std::max(width, height) > 2000)
        return;
    // QPageSize keeps sizes upright.
    size = QPageSize(QSizeF(std::min(width, height), std::max(width, height)), QPageSize::Millimeter,
                     QString(), QPageSize::ExactMatch);
    // Equal sides count as Portrait.
    shape = width > height ? QPageLayout::Landscape : QPageLayout::Portrait;
}

std::optional<QPageLayout::Orientation> readOrientation(const QString &value)
{
    if (value.compare(QLatin1String("landscape"), Qt::CaseInsensitive) == 0 || value == "横向"_text)
        return QPageLayout::Landscape;
    if (value.compare(QLatin1String("portrait"), Qt::CaseInsensitive) == 0 || value == "纵向"_text)
        return QPageLayout::Portrait;
    return std::nullopt;
}

// One to four values in millimetres, in CSS order: top, right, bottom, left.
std::optional<QMarginsF> readMargins(const QString &value)
{
    QVector<double> mm;
    // Parsing stops at the first part that is not a millimetre value, keeping the values before
    // it; each value is capped at 50 mm. No values, or more than four, leave the margins
    // unchanged.
    for (const QString &part : value.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        double v = 0;
        if (!parseMillimetres(part, v))
            break;
        mm.append(std::min(v, 50.0));
    }
    switch (mm.size()) {
    case 1:
        return QMarginsF(mm[0], mm[0], mm[0], mm[0]);
    case 2:
        // QMarginsF takes left, top, right, bottom: "10 20" gives 10 mm top and bottom and 20 mm
        // left and right.
        return QMarginsF(mm[1], mm[0], mm[1], mm[0]);
    case 3:
        return QMarginsF(mm[1], mm[0], mm[1], mm[2]);
    case 4:
        return QMarginsF(mm[3], mm[0], mm[1], mm[2]);
    default:
        return std::nullopt;
    }
}

} // namespace

struct PrintTemplate::Ref
{
    const Grid *grid = nullptr;
    // resolveRef() sets -2 for a named column that does not exist and then fails.
    int column = -1; // -1: the grid as a whole
};

QPageLayout PageSetup::layout() const
{
    return QPageLayout(size, orientation, margins, QPageLayout::Millimeter);
}

QSizeF PageSetup::paperSize() const
{
    const QSizeF portrait = size.size(QPageSize::Millimeter);
    // QPageSize keeps sizes upright, so landscape swaps them: A4's 210 × 297 becomes 297 × 210.
    return orientation == QPageLayout::Landscape ? portrait.transposed() : portrait;
}

QString PageSetup::describe() const
{
    const QSizeF paper = paperSize();
    const auto mm = [](double v) { return QLocale::c().toString(v, 'g', 4); };
    QString text = "%1×%2 毫米"_text.arg(mm(paper.width()), mm(paper.height()));
    // One figure when all four margins are equal, otherwise top, right, bottom and left in that
    // order. Each is printed with up to 4 significant digits.
    if (margins.left() == margins.top() && margins.left() == margins.right() &&
        margins.left() == margins.bottom())
        return text + "，边距 %1 毫米"_text.arg(mm(margins.left()));
    return text + "，边距 %1/%2/%3/%4 毫米"_text.arg(mm(margins.top()), mm(margins.right()),
                                                     mm(margins.bottom()), mm(margins.left()));
}

PrintTemplate::PrintTemplate(const QString &templateText, const GridList &grids) : m_grids(grids)
{
    QString text = templateText.trimmed().isEmpty() ? builtInLayout() : templateText;
    // Plain text is converted so that its line breaks survive as HTML.
    if (!Qt::mightBeRichText(text))
        text = Qt::convertFromPlainText(text);
    // The page setup is read from the template before any element is removed.
    readPageSetup(text);
    // Columns are dropped before repeat rows are copied, so an optional cell inside a repeat row
    // is removed once rather than in every copy.
    text = removeEmptyColumns(text);
    text = expandRepeatRows(text);
    // Deletes rows left with no cells, for example a row whose cells all had data-column pointing
    // at empty columns.
    static const QRegularExpression emptyRow("<tr\\b[^>]*>\\s*</tr\\s*>"_text, Dotall);
    text.remove(emptyRow);
    // Outside repeat rows, every placeholder reads data row 1; the empty row-grid name means no
    // grid is taken as the row being repeated.
    m_html = substitute(text, QString(), 1);
}

QString PrintTemplate::builtInLayout()
{
    // A4 with 15 mm margins: the field table of 主表, a blank paragraph, then the data table of 明细表.
    return "<html>\n<head>\n"
           "<meta name=\"page-size\" content=\"A4\">\n"
           "<meta name=\"page-margins\" content=\"15\">\n"
           "</head>\n<body style=\"font-size:10pt\">\n"
           "{{主表|字段}}\n"
           "<p></p>\n"
           "{{明细表|表格}}\n"
           "</body>\n</html>\n"_text;
}

void PrintTemplate::readPageSetup(const QString &text)
{
    static const QRegularExpression meta("<meta\\b[^>]*>"_text, Dotall);
    static const QRegularExpression name("\\bname\\s*=\\s*[\"']([^\"']*)[\"']"_text, Dotall);
    static const QRegularExpression content("\\bcontent\\s*=\\s*[\"']([^\"']*)[\"']"_text, Dotall);
    std::optional<QPageLayout::Orientation> shape; // of a custom size: wins over page-orientation
    // Every meta tag is examined, and a later tag with the same name overrides an earlier one. The
    // shape of a custom size is applied after the loop, so it wins over page-orientation in any
    // order; unknown names are ignored.
    for (auto it = meta.globalMatch(text); it.hasNext();) {
        const QString tag = it.next().captured(0);
        const QString key = name.match(tag).captured(1).trimmed().toLower();
        const QString value = content.match(tag).captured(1).trimmed();
        if (key == QLatin1String("page-size")) {
            readPageSize(value, m_page.size, shape);
        } else if (key == QLatin1String("page-orientation")) {
            if (const auto orientation = readOrientation(value))
                m_page.orientation = *orientation;
        } else if (key == QLatin1String("page-margins")) {
            if (const auto margins = readMargins(value))
                m_page.margins = *margins;
        }
    }
    if (shape)
        m_page.orientation = *shape;
}

bool PrintTemplate::resolveRef(const QString &refText, Ref &ref) const
{
    // "grid[3]" picks column 3 by index, "grid.label" picks by caption, and "grid" alone means the
    // whole grid with column -1. Only the first dot splits, so "a.b.c" is grid "a" with label
    // "b.c". An unknown grid, or a missing column such as index 9 of a 5-column grid, returns
    // false.
    static const QRegularExpression byIndex("^([^.\\[\\]]+?)\\s*\\[\\s*(\\d{1,6})\\s*\\]$"_text);
    const QString text = refText.trimmed();
    QString gridId;
    QString label;
    int index = -1;
    if (const QRegularExpressionMatch m = byIndex.match(text); m.hasMatch()) {
        gridId = m.captured(1).trimmed();
        index = m.captured(2).toInt();
    } else if (const qsizetype dot = text.indexOf(QLatin1Char('.')); dot >= 0) {
        gridId = text.left(dot).trimmed();
        label = text.mid(dot + 1).trimmed();
    } else {
        gridId = text;
    }
    ref.grid = findGrid(m_grids, gridId);
    if (!ref.grid)
        return false;
    if (index >= 0) {
        ref.column = index < ref.grid->cols() ? index : -2;
    } else if (!label.isEmpty()) {
        ref.column = ref.grid->columnOf(label);
        if (ref.column < 0)
            ref.column = -2;
    }
    return ref.column != -2;
}

QString PrintTemplate::removeEmptyColumns(const QString &text) const
{
    static const QRegularExpression optional(
        "<(td|th|p|div|span)\\b[^>]*\\bdata-column\\s*=\\s*[\"']([^\"']*)[\"'][^>]*>.*?</\\1\\s*>"_text,
        Dotall);
    QString out;
    qsizetype last = 0;
    for (auto it = optional.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        Ref ref;
        // An element is kept only when its reference names an existing column with text in some
        // data row; a whole-grid or unknown reference drops it.
        const bool keep =
            resolveRef(m.captured(2), ref) && ref.column >= 0 && ref.grid->columnHasData(ref.column);
        out += QStringView(text).mid(last, m.capturedStart() - last);
        if (keep)
            out += m.captured(0);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

QString PrintTemplate::expandRepeatRows(const QString &text)
{
    static const QRegularExpression repeat(
        "<tr\\b[^>]*\\bdata-repeat\\s*=\\s*[\"']([^\"']*)[\"'][^>]*>.*?</tr\\s*>"_text, Dotall);
    QString out;
    qsizetype last = 0;
    for (auto it = repeat.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        const QString gridId = m.captured(1).trimmed();
        const Grid *grid = findGrid(m_grids, gridId);
        // The row's text is skipped before the check, so a missing grid removes it.
        if (!grid)
            continue; // a receipt has no detail grid: its row simply goes
        // One filled copy per data row that has text; a grid with no data rows removes the row
        // entirely.
        for (int row = 1; row < grid->rows(); ++row) {
            if (grid->rowHasData(row))
                out += substitute(m.captured(0), gridId, row);
        }
    }
    out += QStringView(text).mid(last);
    return out;
}

QString PrintTemplate::substitute(const QString &text, const QString &rowGrid, int row)
{
    // The lazy match makes "{{a}} x {{b}}" two placeholders. Text between placeholders is copied
    // unchanged.
    static const QRegularExpression placeholder("\\{\\{(.*?)\\}\\}"_text, Dotall);
    QString out;
    qsizetype last = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += resolve(m.captured(1), rowGrid, row);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

QString PrintTemplate::resolve(const QString &placeholder, const QString &rowGrid, int row)
{
    // The part before the first '|' is the reference and the rest is the filter.
    const qsizetype bar = placeholder.indexOf(QLatin1Char('|'));
    const QString filter = bar < 0 ? QString() : placeholder.mid(bar + 1).trimmed();
    Ref ref;
    if (resolveRef(bar < 0 ? placeholder : placeholder.left(bar), ref)) {
        const Grid &grid = *ref.grid;
        if (ref.column < 0) {
            // A whole grid supports only the field-table and data-table filters.
            if (filter == "字段"_text)
                return fieldTable(grid);
            if (filter == "表格"_text)
                return dataTable(grid);
        } else {
            // A column placeholder reads the row being repeated when its grid is the repeating
            // one, and data row 1 otherwise.
            const QString value = grid.cell(ref.column, grid.id() == rowGrid ? row : 1);
            if (filter.isEmpty())
                return escaped(value);
            if (filter == "标题"_text)
                return escaped(grid.caption(ref.column));
            if (filter == "大写"_text)
                return escaped(chineseAmount(value));
            // Returned unescaped because formatDecimal() produces only digits, '.' and '-'.
            if (filter == "合计"_text)
                return columnSum(grid, ref.column);
        }
    }
    // Every other case yields empty text, including an unknown filter or a filter that does not
    // fit the reference. The placeholder is recorded once in m_unknown.
    const QString name = placeholder.trimmed();
    if (!m_unknown.contains(name))
        m_unknown.append(name);
    return {};
}

QString chineseAmount(const QString &amount)
{
    const std::optional<Decimal> parsed = parseDecimal(amount.trimmed());
    // Text that is not a decimal comes back unchanged.
    if (!parsed)
        return amount;
    const qint64 fen = roundToFen(*parsed);
    const int jiao = int(fen / 10 % 10);
    const int cents = int(fen % 10);
    // 1234.50 is 123450 fen: 壹仟贰佰叁拾肆元 plus 伍角整. 10.05 gives 壹拾元零伍分. 0.05 gives just 伍分, since no
    // yuan text precedes it.
    QString text = capitalsOfYuan(fen / 100);
    if (jiao == 0 && cents == 0)
        text += text.isEmpty() ? "零元整"_text : "整"_text;
    else if (cents == 0)
        text += CapitalDigits[jiao] + "角整"_text;
    else if (jiao == 0)
        text += (text.isEmpty() ? QString() : QString(CapitalDigits[0])) + CapitalDigits[cents] + "分"_text;
    else
        text += CapitalDigits[jiao] + "角"_text + CapitalDigits[cents] + "分"_text;
    // The sign is added only when the rounded amount is non-zero, so -0.001 reads 零元整.
    if (parsed->units < 0 && fen > 0)
        text.prepend("负"_text);
    return text;
}

} // namespace zeposkin
