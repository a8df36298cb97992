/*
 * Sets up the stock change log on the shared paged list. The options name the query method, the
 * grid, the export title and the sizes. The constructor then adds the log's fields and grid
 * columns, and calls FormCreate last.
 */
#include "masterdata/u_spbase_log.h"

#include "platform/core/dataset.h"
#include "platform/widgets/datagrid.h"
#include "u_data.h"

namespace {

// Built anew for each page; the two size lambdas compute their sizes each time they are called, so
// pageSize follows MainWidth and MainHeight as they are then.
PagedListOptions logOptions()
{
    PagedListOptions options;
    options.queryMethod = "Wspbaselog.getlist";
    options.advancedMethod = nullptr;
    options.gridName = "DBG_spbaselog";
    options.exportName = "库存调整记录";
    options.firstQueryByTimer = false; // at the end of FormCreate, not on show
    options.sumMember = nullptr;
    options.labelsFromEveryReply = true;
    options.savedQuery = false; // paging sends the boxes' current texts
    options.keyHint = "关键字模糊查询";
    options.keyMaxLength = 0;
    options.fonts = ScaledFonts;
    options.menuItemSize = [] { return QSize(155, 36); }; // whatever ScaleRate
    options.pageSize = [] { return QSize(MainWidth - 100, MainHeight - 100); };
    return options;
}

} // namespace

TF_spbase_log::TF_spbase_log(QWidget *parent) : PagedListPage(logOptions(), parent)
{
    Dataset *rows = dataset();
    rows->addTextField(QStringLiteral("pspno"), 60);
    rows->addTextField(QStringLiteral("pspname"), 150);
    rows->addField(QStringLiteral("poldstock"), Field::Type::Float);
    rows->addField(QStringLiteral("pnewstock"), Field::Type::Float);
    rows->addTextField(QStringLiteral("pspxh"), 60);
    rows->addTextField(QStringLiteral("pspdw"), 60);
    rows->addTextField(QStringLiteral("pother"), 120);
    rows->addTextField(QStringLiteral("fuser"), 120);
    // Only the date-time field gets a display format here; the two stock fields are floats without
    // one.
    rows->addField(QStringLiteral("pdatetime"), Field::Type::DateTime)
        .setDisplayFormat(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const struct
    {
        const char *field;
        const char *title;
        int width;
    } columns[] = {
        {"pdatetime", "日期", 150},      {"pspno", "货号", 100},      {"pspname", "商品名称", 160},
        {"pspxh", "商品型号", 100},      {"pspdw", "单位", 60},       {"poldstock", "原库存", 90},
        {"pnewstock", "调整后库存", 90}, {"pother", "调整原因", 200}, {"fuser", "操作员", 90},
    };
    // The table's order is the grid's order: date first, account last.
    for (const auto &c : columns)
        grid()->addColumn(QLatin1String(c.field), QString::fromUtf8(c.title)).setWidth(c.width);
    // Runs after the fields and columns exist, so the first query's rows have somewhere to go.
    FormCreate();
}

TF_spbase_log::~TF_spbase_log() = default;
