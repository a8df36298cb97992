/*
 * Builds a summary page for one day, month or year. There is a tab per period with its own inputs
 * and step buttons, a box of six amount-and-count lines, and two product grids for the inbound and
 * outbound lists. Every search or step calls query with the period type and a key; query clears
 * the summary and numbers the request, and only the latest reply reaches StatDone. StatDone fills
 * the labels through the SummaryLines member pointers and loads both datasets. Switching tabs also
 * raises the query number and clears the summary. The more button on each tab opens one shared
 * menu that exports either grid.
 */
#include "statistics/u_tj_now.h"

#include "platform/core/checkedreply.h"
#include "platform/core/clock.h"
#include "platform/core/dataset.h"
#include "platform/core/fieldcolumn.h"
#include "platform/widgets/buttonlook.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/gridcolumns.h"
#include "platform/widgets/pagehost.h"
#include "platform/widgets/popupmenu.h"
#include "servicerequest.h"
#include "session/Easysize.h"
#include "statistics/statframe.h"
#include "u_data.h"
#include "xexcel.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <iterator>

namespace {

constexpr int DesignWidth = 1014;
constexpr int DesignHeight = 652;
// These bound the year spin boxes, and stepMonth and stepYear refuse to go outside them.
constexpr int FirstYear = 1999;
constexpr int LastYear = 2999;
constexpr int MenuBelowButton = 42;
constexpr int BoxTop = 116;
// 652 - 116 - 10 = 526, the height of the summary box and of both product boxes.
constexpr int BoxHeight = DesignHeight - BoxTop - 10;
constexpr int RowHeight = 30;

// The product lists' fields, and their columns in the grids' order.
const FieldColumn ProductFields[] = {
    {"d_spxh", Field::Type::Text, 60, "型号规格", 80},
    {"d_spname", Field::Type::Text, 150, "商品名称", 120},
    {"spmoney", Field::Type::Float},
    {"spnum", Field::Type::Float, 0, "数量", 60},
    {"d_spdw", Field::Type::Text, 30, "单位", 50},
};
// The grids show four of the five fields, in this order; spmoney stays in the datasets without a
// column.
const char *const ProductColumns[] = {"d_spname", "d_spxh", "d_spdw", "spnum"};

// One line of the summary: its caption, its labels and the reply members they show.
struct SummaryLine
{
    const char *caption;
    const char *amountName;
    const char *countName;
    // Member pointers to the page's labels, so ClearSummary and StatDone can reach all six lines
    // through this one table.
    QLabel *TF_tj_now::*amount;
    QLabel *TF_tj_now::*count;
};
// This order is also the top-to-bottom order of the lines in the summary box.
const SummaryLine SummaryLines[] = {
    {"入 库：", "rkmoney", "rknum", &TF_tj_now::Lab_rk, &TF_tj_now::Lab_rknum},
    {"出库：", "ckmoney", "cknum", &TF_tj_now::Lab_ck, &TF_tj_now::Lab_cknum},
    {"应收：", "ysmoney", "ysnum", &TF_tj_now::Lab_ys, &TF_tj_now::Lab_ysnum},
    {"应付：", "yfmoney", "yfnum", &TF_tj_now::Lab_yf, &TF_tj_now::Lab_yfnum},
    {"收款：", "skmoney", "sknum", &TF_tj_now::Lab_sk, &TF_tj_now::Lab_sknum},
    {"付款：", "fkmoney", "fknum", &TF_tj_now::Lab_fk, &TF_tj_now::Lab_fknum},
};

// The label names are those of the amount members with "Lab_" for the prefix.
QString labelName(const char *member, bool count)
{
    // Uses the member's first two letters: "rkmoney" gives "Lab_rk" and, for its count,
    // "Lab_rknum".
    return QStringLiteral("Lab_") + QLatin1String(member, 2) + (count ? QStringLiteral("num") : QString());
}

QString countText(const QString &count)
{
    return QStringLiteral("(%1)笔").arg(count);
}

// The range is set before the value: a year set first would be clamped by QSpinBox's default
// range. The box is made without a parent, and createTab later moves it onto its tab.
QSpinBox *spinBox(QWidget *parent, const char *name, int low, int high, int value)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(low, high);
    box->setValue(value);
    return box;
}

} // namespace

TF_tj_now::TF_tj_now(QWidget *parent) : FormPage(parent, SmallScaledFonts)
{
    setObjectName(QStringLiteral("TF_tj_now"));
    resize(DesignWidth, DesignHeight);
    const QDate today = Clock::now().date();

    Page_search = new QTabWidget(this);
    Page_search->setObjectName(QStringLiteral("Page_search"));
    Page_search->setGeometry(10, 8, DesignWidth - 20, 96);
    date_now = new QDateEdit(today);
    date_now->setObjectName(QStringLiteral("date_now"));
    date_now->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date_now->setCalendarPopup(true);
    // The fifth button has no slot, so createTab makes it a more button that opens Pop_gridset
    // under itself.
    createTab("TabSheet1", "每日统计", {{date_now, 140}},
              {{"btn_daysearch", "查询", &TF_tj_now::btn_daysearchClick},
               {"btn_daypve", "上一天", &TF_tj_now::btn_daypveClick},
               {"btn_day", "今天", &TF_tj_now::btn_dayClick},
               {"btn_daynext", "下一天", &TF_tj_now::btn_daynextClick},
               {"btn_set1", "更多", nullptr}});
    mon_year = spinBox(nullptr, "mon_year", FirstYear, LastYear, today.year());
    mon_year->setSuffix(QStringLiteral(" 年"));
    mon_month = spinBox(nullptr, "mon_month", 1, 12, today.month());
    mon_month->setSuffix(QStringLiteral(" 月"));
    createTab("TabSheet2", "每月统计", {{mon_year, 90}, {mon_month, 70}},
              {{"btn_monthsearch", "查询", &TF_tj_now::btn_monthsearchClick},
               {"btn_monthpve", "上一月", &TF_tj_now::btn_monthpveClick},
               {"btn_month", "本月", &TF_tj_now::btn_monthClick},
               {"btn_monthnext", "下一月", &TF_tj_now::btn_monthnextClick},
               {"btn_set2", "更多", nullptr}});
    year_year = spinBox(nullptr, "year_year", FirstYear, LastYear, today.year());
    year_year->setSuffix(QStringLiteral(" 年"));
    createTab("TabSheet3", "每年统计", {{year_year, 100}},
              {{"btn_yearsearch", "查询", &TF_tj_now::btn_yearsearchClick},
               {"btn_yearpve", "上一年", &TF_tj_now::btn_yearpveClick},
               {"btn_year", "本年", &TF_tj_now::btn_yearClick},
               {"btn_yearnext", "下一年", &TF_tj_now::btn_yearnextClick},
               {"btn_set", "更多", nullptr}});
    Page_search->setCurrentIndex(0);
    // Switching tabs clears the summary, and no earlier query may fill it again.
    connect(Page_search, &QTabWidget::currentChanged, this, [this] {
        ++m_query;
        ClearSummary();
    });

    createSummary();
    cds_rukulist = new Dataset(this);
    cds_rukulist->setObjectName(QStringLiteral("cds_rukulist"));
    cds_cklist = new Dataset(this);
    cds_cklist->setObjectName(QStringLiteral("cds_cklist"));
    // (1014 - 340) / 2 = 337. The inbound box starts at 320 and the outbound box at 667, which
    // ends at 1004.
    const int boxWidth = (DesignWidth - 320 - 20) / 2;
    DBG_nowru = createProductGrid("GroupBox3", "当期新增入库商品统计", "DBG_nowru", cds_rukulist, 320);
    DBG_nowchu =
        createProductGrid("GroupBox4", "当期新增出库商品统计", "DBG_nowchu", cds_cklist, 330 + boxWidth);

    Pop_gridset = createPopupMenu(
        this, QStringLiteral("Pop_gridset"),
        {{"Mgridset", "导出新增入库商品统计", [this] { MgridsetClick(); }},
         {"MenuItem1", "导出新增出库商品统计", [this] { MenuItem1Click(); }}},
        [] { return QSize(RoundHalfEven(190 * ScaleRate), RoundHalfEven(36 * ScaleRate)); }, this);
    // The summary and both datasets must exist first. The page then opens with zero amounts and
    // counts, and with closed datasets.
    ClearSummary();
    FormCreate();
}

TF_tj_now::~TF_tj_now() = default;

// Lays out one tab: the caption label at 12, the period controls from 96 with 6 between them, then
// 20 more before the buttons, which are 80 wide on 88 steps. On the daily tab the date ends at
// 236, so the buttons start at 262.
void TF_tj_now::createTab(const char *name, const char *caption,
                          std::initializer_list<QPair<QWidget *, int>> period, const TabButton (&buttons)[5])
{
    // The tab is made without a parent; addTab puts it in Page_search.
    auto *tab = new QWidget;
    tab->setObjectName(QLatin1String(name));
    Page_search->addTab(tab, QString::fromUtf8(caption));
    auto *label = new QLabel(QStringLiteral("当前统计："), tab);
    label->setObjectName(QLatin1String(name) + QStringLiteral("_label"));
    label->setGeometry(12, 12, 84, 32);
    int x = 96;
    for (const QPair<QWidget *, int> &control : period) {
        control.first->setParent(tab);
        control.first->setGeometry(x, 12, control.second, 32);
        x += control.second + 6;
    }
    x += 20;
    for (const TabButton &b : buttons) {
        auto *button = new QPushButton(QString::fromUtf8(b.caption), tab);
        button->setObjectName(QLatin1String(b.name));
        button->setGeometry(x, 12, 80, 32);
        x += 88;
        // A button without a slot opens the menu under itself and gets the outlined look.
        if (b.click)
            connect(button, &QPushButton::clicked, this, b.click);
        else
            connect(button, &QPushButton::clicked, this, [this, button] { popUnder(button); });
        if (!b.click)
            setOutlinedLook(button);
    }
}

void TF_tj_now::createSummary()
{
    GroupBox1 = new QGroupBox(QStringLiteral("当期新增数据概览"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(10, BoxTop, 300, BoxHeight);
    int y = 44;
    int line = 0;
    // The six lines start at y 44, 72 apart. The last one starts at 404 and ends at 434, inside
    // the 526 box.
    for (const SummaryLine &l : SummaryLines) {
        auto *caption = new QLabel(QString::fromUtf8(l.caption), GroupBox1);
        caption->setObjectName(QStringLiteral("Label_sum%1").arg(++line));
        caption->setGeometry(16, y, 70, RowHeight);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QLabel *amount = new QLabel(GroupBox1);
        amount->setObjectName(labelName(l.amountName, false));
        amount->setGeometry(92, y, 120, RowHeight);
        amount->setStyleSheet(QStringLiteral("color: #D0421B; font-weight: bold;"));
        QLabel *count = new QLabel(GroupBox1);
        count->setObjectName(labelName(l.amountName, true));
        count->setGeometry(214, y, 76, RowHeight);
        count->setStyleSheet(QStringLiteral("color: #5A6B7B;"));
        // The new labels are stored in the members the line names, for ClearSummary and StatDone.
        this->*l.amount = amount;
        this->*l.count = count;
        y += 72;
    }
}

DataGrid *TF_tj_now::createProductGrid(const char *box, const char *caption, const char *name, Dataset *list,
                                       int x)
{
    // The fields are added to the given dataset here, and each dataset passes through this call
    // once.
    addFields(*list, ProductFields);
    auto *group = new QGroupBox(QString::fromUtf8(caption), this);
    group->setObjectName(QLatin1String(box));
    const int width = (DesignWidth - 320 - 20) / 2;
    group->setGeometry(x, BoxTop, width, BoxHeight);
    auto *grid = new DataGrid(group);
    grid->setObjectName(QLatin1String(name));
    // The grid sits 8 in from the box's left edge and 28 down from its top. It is 16 narrower and
    // 36 shorter than the box.
    grid->setGeometry(8, 28, width - 16, BoxHeight - 36);
    grid->setDataset(list);
    addColumns(*grid, ProductFields, ProductColumns);
    grid->setRowHeight(RowHeight);
    return grid;
}

void TF_tj_now::FormCreate()
{
    applySessionFont();
    scaleForm(formsize::wideOr(this));
}

void TF_tj_now::ClearSummary()
{
    for (const SummaryLine &l : SummaryLines) {
        (this->*l.amount)->setText(QStringLiteral("0.00"));
        (this->*l.count)->setText(countText(QStringLiteral("0")));
    }
    // Closing the product datasets keeps the previous period's lists from showing with the zeroed
    // summary.
    cds_rukulist->close();
    cds_cklist->close();
}

void TF_tj_now::query(const char *type, const QString &key)
{
    // The summary is cleared even when no request can be sent.
    ClearSummary();
    QObject *context = PageHost::requestContext(this);
    if (!context)
        return;
    // The number is taken before sending; a reply whose number is no longer m_query is dropped.
    const int query = ++m_query;
    sendRequest(context,
                {QStringLiteral("s=Wtjall.getevery"), QStringLiteral("qtype=") + QLatin1String(type),
                 QStringLiteral("qkey=") + key},
                [this, query](const CheckedReply &reply) {
                    // A slower earlier query must not show another period's figures.
                    if (query == m_query)
                        StatDone(reply);
                });
}

void TF_tj_now::StatDone(const CheckedReply &reply)
{
    const Json &items = reply.object("items");
    // Read every member first: a reply that lacks one changes nothing.
    const Json &inbound = reply.array("rklist");
    const Json &outbound = reply.array("cklist");
    checkRows(inbound);
    checkRows(outbound);
    QStringList amounts;
    QStringList counts;
    for (const SummaryLine &l : SummaryLines) {
        amounts << json::text(items, l.amountName);
        counts << json::text(items, l.countName);
    }
    // Only runs once every member has been read; index i of amounts and counts belongs to
    // SummaryLines[i].
    for (int i = 0; i < int(std::size(SummaryLines)); ++i) {
        (this->*SummaryLines[i].amount)->setText(amounts[i]);
        (this->*SummaryLines[i].count)->setText(countText(counts[i]));
    }
    JsonToDataset(cds_rukulist, inbound);
    JsonToDataset(cds_cklist, outbound);
}

void TF_tj_now::btn_daysearchClick()
{
    // The key is the date's yyyy-MM-dd text.
    query("day", date_now->text());
}

void TF_tj_now::btn_daypveClick()
{
    // Steps the date, then searches the new day at once.
    date_now->setDate(date_now->date().addDays(-1));
    btn_daysearchClick();
}

void TF_tj_now::btn_dayClick()
{
    date_now->setDate(Clock::now().date());
    btn_daysearchClick();
}

void TF_tj_now::btn_daynextClick()
{
    date_now->setDate(date_now->date().addDays(1));
    btn_daysearchClick();
}

void TF_tj_now::btn_monthsearchClick()
{
    // The month is padded to two digits, so month 3 is sent as the year followed by "-03".
    query("month",
          QStringLiteral("%1-%2").arg(mon_year->value()).arg(mon_month->value(), 2, 10, QLatin1Char('0')));
}

// A step past the spin boxes' years is refused: the boxes would clamp the year and
// send a month that the user did not ask for.
void TF_tj_now::stepMonth(int months)
{
    // Counts months from year 0. December (month 12) stepped by +1 gives year * 12 + 12, which
    // becomes the next year's month 1. January stepped by -1 gives the previous year's December.
    const int index = mon_year->value() * 12 + mon_month->value() - 1 + months;
    if (index / 12 < FirstYear || index / 12 > LastYear)
        return;
    mon_year->setValue(index / 12);
    mon_month->setValue(index % 12 + 1);
    btn_monthsearchClick();
}

void TF_tj_now::btn_monthpveClick()
{
    stepMonth(-1);
}

void TF_tj_now::btn_monthClick()
{
    const QDate today = Clock::now().date();
    mon_year->setValue(today.year());
    mon_month->setValue(today.month());
    btn_monthsearchClick();
}

void TF_tj_now::btn_monthnextClick()
{
    stepMonth(1);
}

void TF_tj_now::btn_yearsearchClick()
{
    query("year", QString::number(year_year->value()));
}

void TF_tj_now::stepYear(int years)
{
    // A year outside FirstYear to LastYear is refused, and no query is sent.
    const int year = year_year->value() + years;
    if (year < FirstYear || year > LastYear)
        return;
    year_year->setValue(year);
    btn_yearsearchClick();
}

void TF_tj_now::btn_yearpveClick()
{
    stepYear(-1);
}

void TF_tj_now::btn_yearClick()
{
    year_year->setValue(Clock::now().date().year());
    btn_yearsearchClick();
}

void TF_tj_now::btn_yearnextClick()
{
    stepYear(1);
}

void TF_tj_now::popUnder(QWidget *button)
{
    // The point is in the button's own coordinates: its left edge, 42 below its bottom.
    Pop_gridset->popup(button->mapToGlobal(QPoint(0, button->height() + MenuBelowButton)));
}

void TF_tj_now::MgridsetClick()
{
    // The inbound grid is exported; MenuItem1Click exports the outbound one.
    GridToExcel(*DBG_nowru, QStringLiteral("新增入库商品统计"));
}

void TF_tj_now::MenuItem1Click()
{
    GridToExcel(*DBG_nowchu, QStringLiteral("新增出库商品统计"));
}
