/*
 * Builds the paged list of document headers shared by the outbound and inbound sides. The list
 * options query Wfstock.getList with the side's ftype. The constructor lays out the dataset fields
 * and grid columns, then wires the three top buttons and a row double-click. 增加 clears CurId and
 * presses the side's add component. 修改 and 删除 first need a current row that RowMayChange allows
 * for its fuser and fdate: 修改 puts the row's fno into CurId and presses the edit component, and 删除
 * confirms, then sends Wfstock.delete. applyColumnSettings retitles and shows or hides the three
 * custom columns from the side's settings section.
 */
#include "documents/documentlist.h"

#include "platform/widgets/datagrid.h"
#include "platform/widgets/findbyname.h"
#include "u_data.h"

#include <QPushButton>

namespace {

// The plain and the advanced query use the same service method. Every list request carries
// ftype=<side.kind>, for example ftype=ck on the outbound list, so only that side's documents come
// back.
PagedListOptions listOptions(const DocumentListSide &side)
{
    PagedListOptions options;
    options.queryMethod = "Wfstock.getList";
    options.advancedMethod = "Wfstock.getList";
    options.gridName = side.gridName;
    options.exportName = side.exportName;
    options.extraFields = {QStringLiteral("ftype=") + QLatin1String(side.kind)};
    options.excludedFields = {QStringLiteral("fdate"), QStringLiteral("fdh")};
    return options;
}

// The dataset fields and applyColumnSettings both walk this list. Each name here must also have a
// grid column in addColumns, or findColumn finds none.
const char *const CustomFields[] = {"fother1", "fother2", "fother3"};

} // namespace

DocumentList::DocumentList(const DocumentListSide &side, QWidget *parent)
    : PagedListPage(listOptions(side), parent), m_side(side)
{
    Dataset *rows = dataset();
    for (const char *name : {"fno", "fdh"})
        rows->addTextField(QLatin1String(name), 60);
    rows->addTextField(QStringLiteral("fcom"), 150);
    rows->addTextField(QStringLiteral("fpeople"), 100);
    rows->addTextField(QStringLiteral("ftel"), 100);
    rows->addTextField(QStringLiteral("faddress"), 200);
    for (const char *name : CustomFields)
        rows->addTextField(QLatin1String(name), 150);
    // fdate holds a date and time, but only the date part is shown.
    rows->addField(QStringLiteral("fdate"), Field::Type::DateTime)
        .setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The three amounts show two decimals, so 1234.5 appears as 1234.50.
    for (const char *name : {"fmoney", "flirun", "fskmoney"})
        rows->addField(QLatin1String(name), Field::Type::Float).setDisplayFormat(QStringLiteral("#0.00"));
    rows->addTextField(QStringLiteral("fname"), side.makerSize);
    rows->addTextField(QStringLiteral("fuser"), side.userSize);

    // Columns are in display order. fno, flirun, fskmoney and fuser are loaded but get no column.
    addColumns({
        {"fdate", "日期", 90},
        {"fdh", "单号", 140},
        {"fcom", side.partyTitle, 150},
        {"fpeople", "联系人", 80},
        {"ftel", "电话", 110},
        {"faddress", "地址", 170},
        {"fother1", "备注1", 80},
        {"fmoney", "金额", 90},
        {"fother2", "备注2", 80},
        {"fother3", "备注3", 80},
        {"fname", side.makerTitle, 80},
    });
    // The grid column has its own display format, so fmoney's is set here as well as on its field.
    grid()->findColumn(QStringLiteral("fmoney"))->setDisplayFormat(QStringLiteral("#0.00"));

    btn_add = addTopButton("btn_add", QStringLiteral("增加"));
    btn_edit = addTopButton("btn_edit", QStringLiteral("修改"));
    btn_del = addTopButton("btn_del", QStringLiteral("删除"));
    connect(btn_add, &QPushButton::clicked, this, &DocumentList::btn_addClick);
    connect(btn_edit, &QPushButton::clicked, this, &DocumentList::btn_editClick);
    connect(btn_del, &QPushButton::clicked, this, &DocumentList::btn_delClick);
    // A double-click runs the same checks as 修改.
    connect(grid(), &DataGrid::rowDoubleClicked, this, &DocumentList::btn_editClick);
    FormCreate();
}

DocumentList::~DocumentList() = default;

void DocumentList::applyColumnSettings()
{
    const QString section = QLatin1String(m_side.settings);
    // Without a stored section, the custom columns keep the titles and visibility set in the
    // constructor.
    if (!JsonsetHasSection(section))
        return;
    for (const char *name : CustomFields) {
        GridColumn *column = grid()->findColumn(QLatin1String(name));
        column->setTitle(JsonsetTitle(section, QLatin1String(name)));
        column->setVisible(JsonsetVisible(section, QLatin1String(name)));
    }
}

bool DocumentList::currentRowMayChange()
{
    // hasRow is checked first, so RowMayChange never reads the fields of an empty list.
    return hasRow() && RowMayChange(current("fuser"), current("fdate"));
}

void DocumentList::btn_addClick()
{
    // An empty CurId makes the entry form start a new document.
    CurId.clear();
    findbyname::press(MainWindow, QLatin1String(m_side.addButton));
}

void DocumentList::btn_editClick()
{
    if (!currentRowMayChange())
        return;
    CurId = current("fno");
    // The entry form takes this page's place: nothing here runs after the press.
    findbyname::press(MainWindow, QLatin1String(m_side.editButton));
}

void DocumentList::btn_delClick()
{
    if (!currentRowMayChange())
        return;
    // A null deleteText gives an empty detail. The outbound side passes a warning that lines and
    // receivable or payable records go too.
    const QString detail = m_side.deleteText ? QString::fromUtf8(m_side.deleteText) : QString();
    confirmDelete(detail, {QStringLiteral("s=Wfstock.delete"), QStringLiteral("fno=") + current("fno"),
                           QStringLiteral("ftype=") + QLatin1String(m_side.kind)});
}
