/*
 * Builds the shared line-query page. The constructor hands the side's list options to
 * PagedListPage, declares the row fields, adds the grid columns and only then calls FormCreate.
 * applyColumnSettings later retitles and shows or hides the custom product columns and the product
 * number from the "spbase" settings section.
 */
#include "documents/documentlines.h"

#include "platform/core/dataset.h"
#include "platform/widgets/datagrid.h"
#include "u_data.h"

namespace {

PagedListOptions linesOptions(const DocumentLinesSide &side)
{
    PagedListOptions options;
    options.queryMethod = "Wstock.getlistson";
    options.advancedMethod = "Wstock.getListson";
    options.gridName = side.gridName;
    options.exportName = side.exportName;
    // Every request carries the side's kind, e.g. "ftype=ck" for the outbound side.
    options.extraFields = {QStringLiteral("ftype=") + QLatin1String(side.kind)};
    options.excludedFields = {QStringLiteral("d_date"), QStringLiteral("d_fdh"), QStringLiteral("d_spdw"),
                              QStringLiteral("d_spprice")};
    options.fieldMapOnShow = true;
    options.valueMaxLength = 60;
    return options;
}

// The custom product columns and the product settings entry each follows.
const struct
{
    const char *column;
    const char *entry;
} ProductColumns[] = {{"d_other1", "b_spother1"}, {"d_other2", "b_spother2"}, {"d_other3", "b_spother3"}};

} // namespace

DocumentLines::DocumentLines(const DocumentLinesSide &side, QWidget *parent)
    : PagedListPage(linesOptions(side), parent)
{
    Dataset *rows = dataset();
    rows->addTextField(QStringLiteral("d_com"), 150);
    rows->addTextField(QStringLiteral("d_fdh"), 60);
    rows->addField(QStringLiteral("d_date"), Field::Type::DateTime)
        .setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    rows->addTextField(QStringLiteral("d_spno"), 60);
    rows->addTextField(QStringLiteral("d_spname"), 150);
    // Quantity, price and amount are Float fields; the other fields here are text, apart from the
    // date.
    for (const char *name : {"d_spnum", "d_spprice", "d_spmoney"})
        rows->addField(QLatin1String(name), Field::Type::Float);
    rows->addTextField(QStringLiteral("d_spxh"), 60);
    rows->addTextField(QStringLiteral("d_spdw"), 60);
    for (const char *name : {"d_other1", "d_other2", "d_other3"})
        rows->addTextField(QLatin1String(name), 120);
    rows->addTextField(QStringLiteral("fname"), 80);

    addColumns({
        {"d_date", "日期", 90},
        {"d_fdh", side.numberTitle, 130},
        {"d_com", side.partyTitle, 130},
        {"d_spno", "货号", 80},
        {"d_spname", "商品名称", 130},
        {"d_spxh", "商品型号", 90},
        {"d_other1", "备用1", 70},
        {"d_spdw", "单位", 50},
        {"d_spprice", "单价", 60},
        {"d_spnum", "数量", 60},
        {"d_spmoney", "金额", 70},
        {"d_other2", "备用2", 70},
        {"d_other3", "备用3", 70},
        {"fname", "制单人", 70},
    });
    // Runs only after every field and column above exists.
    FormCreate();
}

DocumentLines::~DocumentLines() = default;

void DocumentLines::applyColumnSettings()
{
    const QString section = QStringLiteral("spbase");
    // Without a product section the columns keep the titles and visibility set in the constructor.
    if (!JsonsetHasSection(section))
        return;
    for (const auto &c : ProductColumns) {
        // Every column looked up here is one the constructor added.
        GridColumn *column = grid()->findColumn(QLatin1String(c.column));
        column->setTitle(JsonsetTitle(section, QLatin1String(c.entry)));
        column->setVisible(JsonsetVisible(section, QLatin1String(c.entry)));
    }
    // The product number follows only the visibility of entry b_spno; its title "货号" stays.
    grid()
        ->findColumn(QStringLiteral("d_spno"))
        ->setVisible(JsonsetVisible(section, QStringLiteral("b_spno")));
}
