/*
 * Builds the statistics page that a StatView describes: a top bar with the date range, an optional
 * grouping box and one filter condition, and under it a splitter that holds the grid and the bar
 * chart. The constructor lays out the controls, sets up the dataset, the grid columns and the
 * chart series, then sets the start dates and scales the form. The first show fills StatMap and
 * the boxes, and each box item carries the expression that queryFields later sends. A search
 * numbers its request, so only the latest reply reaches StatDone, which loads the dataset and
 * refills the chart's sources row by row.
 */
#include "statistics/statframe.h"

#include "platform/core/blanks.h"
#include "platform/core/checkedreply.h"
#include "platform/core/clock.h"
#include "platform/core/dataset.h"
#include "platform/core/usermessage.h"
#include "platform/widgets/buttonlook.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/filedialog.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/pagehost.h"
#include "platform/widgets/popupmenu.h"
#include "servicerequest.h"
#include "session/Easysize.h"
#include "u_data.h"
#include "xexcel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

namespace text {
const QString NoFilter = QStringLiteral("更多查询条件");
const QString KeyHint = QStringLiteral("选择查询条件后填写");
const QString PictureTitle = QStringLiteral("图片另存为");
const QString PictureFilter = QStringLiteral("图片文件|*.bmp;");
const QString PictureNotSaved = QStringLiteral("图片保存失败，请检查文件名和文件夹");
const QString Total = QStringLiteral("合计");
} // namespace text

// The design size of a page, which the resizer scales to the page area.
constexpr int DesignWidth = 1014;
constexpr int DesignHeight = 652;
constexpr int BarTop = 12;
constexpr int BarHeight = 32;
constexpr int RowHeight = 36;
constexpr int TitleHeight = 38;
constexpr int MenuBelowButton = 42;
constexpr int FirstColumnWidth = 110;
constexpr int ColumnWidth = 84;

// The controls of the top bar from left to right, with their design widths and the
// gap before each.
struct BarPlace
{
    QWidget *widget;
    int width;
    int gap;
};

// Makes a centred label with the given object name; createControls places it through the bar list,
// not here.
QLabel *barLabel(QWidget *page, const char *name, const QString &caption)
{
    auto *label = new QLabel(caption, page);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// Pairs each dateTitles entry with an expression: the field itself for days, DATE_FORMAT for
// months and YEAR for years. With "fdate" the month line sends DATE_FORMAT(fdate,'%Y-%m'). arg
// fills only the numbered %1 marker and leaves %Y and %m for the service.
QList<StatLine> dateLines(const QString &dateField)
{
    const QStringList titles = dateTitles();
    return {{titles[0], dateField},
            {titles[1], QStringLiteral("DATE_FORMAT(%1,'%Y-%m')").arg(dateField)},
            {titles[2], QStringLiteral("YEAR(%1)").arg(dateField)}};
}

// The order matters: dateLines reads these titles by index 0 to 2, and pages use the same list for
// their grouping titles.
QStringList dateTitles()
{
    return {QStringLiteral("按日统计"), QStringLiteral("按月统计"), QStringLiteral("按年统计")};
}

// xtitle comes first, as StatView expects for its fields; only xtitle gives a width (150).
std::vector<FieldColumn> documentStatFields()
{
    return {{"xtitle", Field::Type::Text, 150},
            {"xfmoney", Field::Type::Float},
            {"xflirun", Field::Type::Float},
            {"xcount", Field::Type::Integer}};
}

// Each custom member is sent under its own name as its expression.
const std::vector<StatCustomField> DocumentCustomFields = {
    {"fother1", "fother1"}, {"fother2", "fother2"}, {"fother3", "fother3"}};

// The form is sized to its design size first, so every geometry below is in design coordinates.
// createGrid needs the grid and Chart_tjchu that createControls makes. FormCreate runs last, so
// the start dates and the scaling reach controls that already exist.
StatFrame::StatFrame(StatView view, QWidget *parent)
    : FormPage(parent, SmallScaledFonts), m_view(std::move(view))
{
    resize(DesignWidth, DesignHeight);
    createControls();
    createGrid();
    FormCreate();
}

StatFrame::~StatFrame() = default;

void StatFrame::createControls()
{
    // Com_group is made only for a view that has groups. Otherwise it stays null, and every later
    // use checks it.
    if (!m_view.groups.isEmpty()) {
        Com_group = new QComboBox(this);
        Com_group->setObjectName(QStringLiteral("Com_group"));
    }
    QLabel *from = barLabel(this, "Label1", QStringLiteral("筛选："));
    date_s = new QDateEdit(this);
    date_s->setObjectName(QStringLiteral("date_s"));
    QLabel *to = barLabel(this, "Label2", QStringLiteral("~"));
    date_e = new QDateEdit(this);
    date_e->setObjectName(QStringLiteral("date_e"));
    // queryFields sends the text of these edits, so this display format is what the service gets
    // as sdate and edate.
    for (QDateEdit *edit : {date_s, date_e}) {
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
    }
    Com_key = new QComboBox(this);
    Com_key->setObjectName(QStringLiteral("Com_key"));
    QLabel *equals = barLabel(this, "Label3", QStringLiteral("="));
    QFont bold = equals->font();
    bold.setBold(true);
    equals->setFont(bold);
    equals->setStyleSheet(QStringLiteral("color: red;"));
    Edt_key = new QLineEdit(this);
    Edt_key->setObjectName(QStringLiteral("Edt_key"));
    Edt_key->setPlaceholderText(text::KeyHint);
    Edt_key->setToolTip(text::KeyHint);
    btn_search = new QPushButton(QStringLiteral("查询"), this);
    btn_search->setObjectName(QStringLiteral("btn_search"));
    btn_set = new QPushButton(QStringLiteral("更多"), this);
    btn_set->setObjectName(QStringLiteral("btn_set"));
    setOutlinedLook(btn_set);

    std::vector<BarPlace> bar;
    if (Com_group)
        bar.push_back({Com_group, 120, 10});
    bar.insert(bar.end(), {{from, 48, 10},
                           {date_s, 120, 0},
                           {to, 20, 0},
                           {date_e, 120, 0},
                           {Com_key, 130, 12},
                           {equals, 20, 0},
                           {Edt_key, 170, 0},
                           {btn_search, 80, 12},
                           {btn_set, 80, 8}});
    // Each control starts `gap` after the previous one's end. With a grouping box, the box spans
    // 10 to 130 and btn_set ends at 960, inside the 1014 design width. Without one, every control
    // sits 130 further left.
    int x = 0;
    for (const BarPlace &p : bar) {
        x += p.gap;
        p.widget->setGeometry(x, BarTop, p.width, BarHeight);
        x += p.width;
    }

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    // The splitter starts 12 below the bar, at y 56, with 6 on each side. It is 1002 wide and 652
    // - 12 - 32 - 18 = 590 tall, which leaves 6 at the bottom.
    m_splitter->setGeometry(6, BarTop + BarHeight + 12, DesignWidth - 12,
                            DesignHeight - BarTop - BarHeight - 18);
    m_splitter->setChildrenCollapsible(false);
    // The panes are laid out by the splitter: the resizer scales the splitter only.
    auto pane = [this](QWidget *inside) {
        // Each pane is a holder with a zero-margin layout, so the grid or the chart fills its pane
        // whatever size the splitter gives it.
        auto *holder = new QWidget(m_splitter);
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(inside);
        m_splitter->addWidget(holder);
    };
    grid = new DataGrid(this);
    grid->setObjectName(m_view.grid);
    pane(grid);
    Chart_tjchu = new BarChart(this);
    Chart_tjchu->setObjectName(QStringLiteral("Chart_tjchu"));
    pane(Chart_tjchu);
    // With integer division this gives 436 for the grid and 577 for the chart. The splitter shares
    // its own width out in that ratio.
    m_splitter->setSizes({DesignWidth * 43 / 100, DesignWidth * 57 / 100});

    // Both items open from btn_set. The menu size is given as a function: 155 by 37 times
    // ScaleRate, rounded with RoundHalfEven.
    Pop_gridset = createPopupMenu(
        this, QStringLiteral("Pop_gridset"),
        {{"Mgridset", "保存图表为图片", [this] { MgridsetClick(); }},
         {"MenuItem1", "导出Excel表格", [this] { MenuItem1Click(); }}},
        [] { return QSize(RoundHalfEven(155 * ScaleRate), RoundHalfEven(37 * ScaleRate)); }, btn_set);

    connect(btn_search, &QPushButton::clicked, this, &StatFrame::btn_searchClick);
    connect(btn_set, &QPushButton::clicked, this, &StatFrame::btn_setClick);
}

void StatFrame::createGrid()
{
    // The dataset is given the view's fields and opened before the grid binds to it. The columns
    // follow m_view.columns, so column index 0 is the first StatColumn.
    dataset = new Dataset(this);
    dataset->setObjectName(m_view.dataset);
    addFields(*dataset, m_view.fields.data(), m_view.fields.data() + m_view.fields.size());
    dataset->open();
    grid->setDataset(dataset);
    for (const StatColumn &c : m_view.columns) {
        GridColumn &column = grid->addColumn(QLatin1String(c.field), c.title);
        // The first column is 110 wide and shows the total caption in its footer; every other
        // column is 84 wide and shows its footer sum.
        column.setWidth(column.index() == 0 ? FirstColumnWidth : ColumnWidth);
        // A null or empty format leaves the field's own display.
        if (c.format && *c.format)
            column.setDisplayFormat(QLatin1String(c.format));
        if (column.index() == 0)
            column.setFooterText(text::Total);
        else
            column.setFooterSum();
    }
    grid->setRowSelect(true);
    grid->setRowHeight(RowHeight);
    grid->setTitleHeight(TitleHeight);
    grid->setColumnsMovable(true);
    grid->setFooterVisible(true);

    // Series are handed over in m_view.series order. StatDone relies on this: it feeds chart
    // source i from m_view.series[i].member.
    std::vector<BarSeriesSetup> series;
    for (const StatSeries &s : m_view.series)
        series.push_back(s.chart);
    Chart_tjchu->setSeries(series);
}

void StatFrame::FormCreate()
{
    applySessionFont();
    const QDate today = Clock::now().date();
    // When date_set is 2 the range is the 30 days up to today; for any other value it runs from
    // the first of the current month.
    date_s->setDate(sysmain.date_set == 2 ? today.addDays(-30) : QDate(today.year(), today.month(), 1));
    date_e->setDate(today);
    scaleForm(formsize::wideOr(this));
}

void StatFrame::FormShow()
{
    // Runs on the first show only (FormPage's rule): the items are built once.
    StatMap = m_view.lines;
    // The first item carries an empty expression, so xkeytype is sent empty until a condition is
    // picked.
    Com_key->clear();
    Com_key->addItem(text::NoFilter, QString());
    // addItem looks up each title in StatMap, so StatMap must be filled first. A title that no
    // line holds gets an empty expression.
    for (const QString &title : m_view.keys)
        addItem(Com_key, title);
    if (Com_group) {
        for (const QString &title : m_view.groups)
            addItem(Com_group, title);
    }
    // Custom fields come after the fixed items, and they are also appended to StatMap.
    addCustomFields();
    Com_key->setCurrentIndex(0);
    if (Com_group) {
        // If startGroup is not among the items, findText gives -1 and nothing is selected, so
        // xgroup is sent empty.
        Com_group->setCurrentIndex(Com_group->findText(m_view.startGroup));
        // The signal is connected after the start selection, so that selection does not retitle
        // the grid column.
        connect(Com_group, &QComboBox::currentIndexChanged, this, &StatFrame::Com_groupChange);
    }
}

void StatFrame::addCustomFields()
{
    // Nothing is added without a section, or when the settings lack that section.
    if (m_view.section.isEmpty() || !JsonsetHasSection(m_view.section))
        return;
    // In the order the settings keep them, which the user may have changed.
    for (const QString &member : JsonsetMembers(m_view.section)) {
        const auto field =
            std::find_if(m_view.customFields.begin(), m_view.customFields.end(),
                         [&](const StatCustomField &f) { return member == QLatin1String(f.member); });
        // A settings member with no entry in customFields is skipped, and so is one that
        // JsonsetVisible reports hidden.
        if (field == m_view.customFields.end() || !JsonsetVisible(m_view.section, member, false))
            continue;
        const StatLine line{JsonsetTitle(m_view.section, member), QLatin1String(field->expression)};
        StatMap << line;
        // The item carries its own expression: a custom title that repeats a fixed one
        // or holds "=" still sends its field.
        Com_key->addItem(line.title, line.expression);
        if (Com_group)
            Com_group->addItem(line.title, line.expression);
    }
}

// Returns the first line with this title, so with duplicate titles the earlier line wins. Returns
// empty when no line matches.
QString StatFrame::expressionOf(const QString &title) const
{
    for (const StatLine &line : StatMap)
        if (line.title == title)
            return line.expression;
    return QString();
}

void StatFrame::addItem(QComboBox *box, const QString &title)
{
    box->addItem(title, expressionOf(title));
}

QStringList StatFrame::queryFields() const
{
    // The fields go in this order: s, then ftype if the view has a kind, sdate, edate, then xgroup
    // on a grouping page, then xkeytype and xkey. The three group, key-type and key values are
    // trimmed with trimBlanks.
    QStringList fields{QStringLiteral("s=") + m_view.method};
    if (!m_view.kind.isEmpty())
        fields << QStringLiteral("ftype=") + m_view.kind;
    fields << QStringLiteral("sdate=") + date_s->text() << QStringLiteral("edate=") + date_e->text();
    if (Com_group)
        fields << QStringLiteral("xgroup=") + trimBlanks(Com_group->currentData().toString());
    fields << QStringLiteral("xkeytype=") + trimBlanks(Com_key->currentData().toString())
           << QStringLiteral("xkey=") + trimBlanks(Edt_key->text());
    return fields;
}

void StatFrame::btn_searchClick()
{
    QObject *context = PageHost::requestContext(this);
    // Without a request context nothing is sent and m_query stays as it was.
    if (!context)
        return;
    // The number is taken before sending. The reply callback compares it with m_query when the
    // reply arrives, and by then later searches may have raised m_query.
    const int query = ++m_query;
    sendRequest(context, queryFields(), [this, query](const CheckedReply &reply) {
        // A slower earlier query must not paint another range's figures.
        if (query == m_query)
            StatDone(reply);
    });
}

void StatFrame::StatDone(const CheckedReply &reply)
{
    // The rows are checked against the dataset's fields before loading. Then the chart's sources
    // are cleared, so points from the previous query never mix with these.
    CheckedRows rows = checkRows(*dataset, reply.rows());
    JsonToDataset(dataset, std::move(rows));
    Chart_tjchu->clearSources();
    // Field indices are looked up once, not per row: xtitle for the labels, and one member per
    // series in series order.
    const int title = dataset->field(QStringLiteral("xtitle")).index();
    std::vector<int> members;
    for (const StatSeries &s : m_view.series)
        members.push_back(dataset->field(QLatin1String(s.member)).index());
    // An item that lacks a member ends the chart there; the grid keeps every row.
    for (int row = 0; row < dataset->recordCount(); ++row) {
        const bool complete = !dataset->isNull(row, title) &&
                              std::none_of(members.begin(), members.end(),
                                           [&](int field) { return dataset->isNull(row, field); });
        if (!complete)
            break;
        // One point per series per row, all labelled with the row's title. addPoint numbers them x
        // = 1, 2, … in row order. The chart draws at most BarChart::MostBars of them.
        for (size_t i = 0; i < members.size(); ++i)
            Chart_tjchu->addPoint(int(i), dataset->toDouble(row, members[i]), dataset->text(row, title));
    }
    Chart_tjchu->redraw();
}

void StatFrame::Com_groupChange()
{
    // When the grid has an xtitle column, its header takes the grouping title.
    if (GridColumn *column = grid->findColumn(QStringLiteral("xtitle")))
        column->setTitle(Com_group->currentText());
}

void StatFrame::btn_setClick()
{
    // btn_set's position is in page coordinates, so it is mapped from the page. The menu opens at
    // the button's left edge, 42 below its bottom.
    Pop_gridset->popup(mapToGlobal(QPoint(btn_set->x(), btn_set->y() + btn_set->height() + MenuBelowButton)));
}

void StatFrame::MenuItem1Click()
{
    GridToExcel(*grid, m_view.sheetName);
}

void StatFrame::MgridsetClick()
{
    // The suggested name is pictureName plus a timestamp to the second, with a .bmp suffix. An
    // empty path means the dialog was cancelled.
    const QString path = FileDialog::getSaveFileName(
        this, text::PictureTitle, text::PictureFilter,
        m_view.pictureName + Clock::now().toString(QStringLiteral("yyyyMMddHHmmss")), QStringLiteral(".bmp"));
    if (path.isEmpty())
        return;
    switch (Chart_tjchu->savePicture(path)) {
    case BarChart::Saved::Yes:
        break;
    // savePicture never replaces an existing file; the user is told the file exists instead.
    case BarChart::Saved::FileExists:
        MessageBox::show(usermessage::fileExists(path), this);
        break;
    case BarChart::Saved::Failed:
        MessageBox::show(text::PictureNotSaved, this);
        break;
    }
}
