/*
 * Runs product management as one dataset shown in one movable-column grid. The first request
 * brings categories and products together; keyword and category requests replace the rows. Adding
 * and editing go through editProduct, and the local row is then rewritten from what the editor
 * returned instead of being reloaded. Deleting asks the service and removes the row on a "del"
 * reply. Edit and delete first pass mayChangeCurrent, which needs a current row and masterlist's
 * ownership check on fuser.
 */
#include "masterdata/u_spbase_sys.h"
#include "ui_u_spbase_sys.h"

#include "masterdata/masterlist.h"
#include "masterdata/u_fenlei_sel.h"
#include "masterdata/u_spbase_add.h"
#include "masterdata/u_spbase_imp.h"
#include "platform/core/fieldcolumn.h"
#include "platform/widgets/buttonlook.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/gridcolumns.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/popupmenu.h"
#include "servicerequest.h"
#include "session/Easysize.h"
#include "session/u_jsonset.h"
#include "u_data.h"
#include "u_data_ui.h"
#include "xexcel.h"

#include <QMenu>
#include <QPushButton>

namespace {

const QString AllProducts = QStringLiteral("全部商品");
const QString LayoutName = QStringLiteral("gridset");

// cds_spbase in field order; stock, bar code and fuser have no column.
const FieldColumn ProductFields[] = {
    {"id", Field::Type::Text, 30, "", 40, false},
    {"b_fenlei", Field::Type::Text, 100, "所属分类", 90},
    {"b_spno", Field::Type::Text, 60, "货号", 100},
    {"b_spname", Field::Type::Text, 120, "商品名称", 160},
    {"b_spxh", Field::Type::Text, 100, "型号规格", 100},
    {"b_cbprice", Field::Type::Float, 0, "成本单价", 80},
    {"b_spother1", Field::Type::Text, 100, "备用1", 70},
    {"b_spdw", Field::Type::Text, 60, "商品单位", 70},
    {"b_spother2", Field::Type::Text, 100, "备用2", 70},
    {"b_spother3", Field::Type::Text, 100, "备注", 100},
    {"b_spprice", Field::Type::Float, 0, "销售单价", 80},
    {"b_kunum", Field::Type::Float, 0},
    {"b_sp2num", Field::Type::Text, 60},
    {"b_cgprice", Field::Type::Float, 0, "入库单价", 80},
    {"fuser", Field::Type::Text, 60},
};

// DBG_spbasesys in design order.
const char *const ProductColumns[] = {"id",        "b_fenlei",   "b_spno",     "b_spname",
                                      "b_spxh",    "b_spother1", "b_spdw",     "b_cgprice",
                                      "b_cbprice", "b_spprice",  "b_spother3", "b_spother2"};

// The row's fields that the editor gets, and those it writes back (all but id and the stock).
struct RowField
{
    const char *field;
    QString Tspbase::*member;
    bool writtenBack;
};
// Edit copies all of these into the editor but writes back only the flagged ones, so id and stock
// stay as listed. Add writes every entry, taking the service's id and stock from the new product.
const RowField RowFields[] = {
    {"id", &Tspbase::id, false},
    {"b_spno", &Tspbase::b_spno, true},
    {"b_spname", &Tspbase::b_spname, true},
    {"b_spxh", &Tspbase::b_spxh, true},
    {"b_spdw", &Tspbase::b_spdw, true},
    {"b_fenlei", &Tspbase::b_fenlei, true},
    {"b_sp2num", &Tspbase::b_sp2num, true},
    {"b_spprice", &Tspbase::b_spprice, true},
    {"b_cbprice", &Tspbase::b_cbprice, true},
    {"b_cgprice", &Tspbase::b_cgprice, true},
    {"b_kunum", &Tspbase::b_kunum, false},
    {"b_spother1", &Tspbase::b_spother1, true},
    {"b_spother2", &Tspbase::b_spother2, true},
    {"b_spother3", &Tspbase::b_spother3, true},
};

} // namespace

TF_spbase_sys::TF_spbase_sys(QWidget *parent)
    : FormDialog(parent, ScaledFonts), ui(std::make_unique<Ui::TF_spbase_sys>())
{
    ui->setupUi(this);
    setOutlinedLook({ui->BitBtn1, ui->btn_sysset});
    masterlist::useSystemFrame(this);
    DBG_spbasesys = ui->DBG_spbasesys;

    cds_spbase = new Dataset(this);
    cds_spbase->setObjectName(QStringLiteral("cds_spbase"));
    addFields(*cds_spbase, ProductFields);
    cds_spbase->open();

    DBG_spbasesys->setDataset(cds_spbase);
    DBG_spbasesys->setRowSelect(true);
    DBG_spbasesys->setRowHeight(33);
    // Columns can be dragged here; MgridsetClick saves the order they end up in.
    DBG_spbasesys->setColumnsMovable(true);
    addColumns(*DBG_spbasesys, ProductFields, ProductColumns);
    ui->List_fenlei->setUniformItemSizes(true);

    Pop_gridset = createPopupMenu(
        this, QStringLiteral("Pop_gridset"),
        {{"Mgridset", "保存当前表格布局", [this] { MgridsetClick(); }},
         {"MenuItem1", "自定义设置", [this] { MenuItem1Click(); }},
         {"MenuItem2", "导出Excel表格", [this] { MenuItem2Click(); }},
         {"MenuItem3", "从Excel表格导入数据", [this] { MenuItem3Click(); }}},
        [] { return QSize(RoundHalfEven(155 * ScaleRate), RoundHalfEven(36 * ScaleRate)); }, ui->Label3);

    connect(ui->btn_search, &QPushButton::clicked, this, &TF_spbase_sys::btn_searchClick);
    connect(ui->Edit_key, &QLineEdit::returnPressed, this, &TF_spbase_sys::btn_searchClick);
    connect(ui->List_fenlei, &QListWidget::itemSelectionChanged, this,
            &TF_spbase_sys::List_fenleiSelectionChange);
    connect(ui->btn_add, &QPushButton::clicked, this, &TF_spbase_sys::btn_addClick);
    connect(ui->btn_edit, &QPushButton::clicked, this, &TF_spbase_sys::btn_editClick);
    connect(DBG_spbasesys, &DataGrid::rowDoubleClicked, this, &TF_spbase_sys::btn_editClick);
    connect(ui->btn_del, &QPushButton::clicked, this, &TF_spbase_sys::btn_delClick);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TF_spbase_sys::BitBtn1Click);
    connect(ui->btn_sysset, &QPushButton::clicked, this, &TF_spbase_sys::btn_syssetClick);
    FormCreate();
}

TF_spbase_sys::~TF_spbase_sys() = default;

void TF_spbase_sys::FormCreate()
{
    applySessionFont();
    // The saved layout is applied at creation, right after the load request leaves, not on each
    // show.
    send({QStringLiteral("s=Wspbase.getlist"), QStringLiteral("isload=yes")}, &TF_spbase_sys::LoadDone);
    GridLayout(DBG_spbasesys, LayoutName, true);
    scaleForm(formsize::scaled(this));
}

void TF_spbase_sys::FormShow()
{
    ApplyFieldSettings();
}

void TF_spbase_sys::ApplyFieldSettings()
{
    // Only the cost and sale prices get djformat here; b_cgprice is not given one.
    for (const char *field : {"b_cbprice", "b_spprice"})
        DBG_spbasesys->findColumn(QLatin1String(field))->setDisplayFormat(sysmain.djformat);
    masterlist::applyCustomColumns(*DBG_spbasesys);
}

// Passes fields unchanged, so every caller puts its own s= method first.
void TF_spbase_sys::send(const QStringList &fields, void (TF_spbase_sys::*handler)(const CheckedReply &))
{
    sendRequest(this, fields, handler);
}

void TF_spbase_sys::LoadDone(const CheckedReply &reply)
{
    // Categories and rows are both read before the list or the grid changes.
    const QStringList categories = masterlist::names(reply.array("fenlei"));
    CheckedRows rows = checkRows(*cds_spbase, reply.rows());
    masterlist::fill(ui->List_fenlei, AllProducts, categories, ui->Label3->height());
    JsonToDataset(cds_spbase, std::move(rows));
}

void TF_spbase_sys::ListDone(const CheckedReply &reply)
{
    CheckedRows rows = checkRows(*cds_spbase, reply.rows());
    JsonToDataset(cds_spbase, std::move(rows));
}

// Refreshes only the category list, reading "items" instead of "fenlei"; the rows stay as they
// are.
void TF_spbase_sys::FenleiDone(const CheckedReply &reply)
{
    masterlist::fill(ui->List_fenlei, AllProducts, masterlist::names(reply.array("items")),
                     ui->Label3->height());
}

void TF_spbase_sys::btn_searchClick()
{
    // The category choice is cleared first, because this search is not narrowed by a category.
    masterlist::clearSelection(ui->List_fenlei);
    // The keyword goes as typed, blanks and all.
    send({QStringLiteral("s=Wspbase.getlist"), QStringLiteral("fkey=") + ui->Edit_key->text()},
         &TF_spbase_sys::ListDone);
}

void TF_spbase_sys::List_fenleiSelectionChange()
{
    // filterFields builds the request from the selected item and returns nothing when no request
    // should go, in which case nothing is sent.
    if (const std::optional<QStringList> fields = masterlist::filterFields(
            ui->List_fenlei, AllProducts,
            {QStringLiteral("s=Wspbase.getList"), QStringLiteral("isfenlei=yes")}, QStringLiteral("fkey")))
        send(*fields, &TF_spbase_sys::ListDone);
}

QString TF_spbase_sys::current(const char *field) const
{
    return cds_spbase->field(QLatin1String(field)).text();
}

bool TF_spbase_sys::mayChangeCurrent()
{
    // False on an empty list or with no current row. Otherwise masterlist decides from the row's
    // fuser.
    return !cds_spbase->isEmpty() && cds_spbase->row() >= 0 &&
           masterlist::ownRowMayChange(current("fuser"), this);
}

void TF_spbase_sys::btn_addClick()
{
    // An empty Tspbase opens the editor for a new product.
    if (const std::optional<Tspbase> product = editProduct(this, Tspbase())) {
        cds_spbase->append();
        for (const RowField &value : RowFields)
            cds_spbase->field(QLatin1String(value.field)).setTextOrNull((*product).*value.member);
        // The service's id and this user: the new row can be changed and deleted at once.
        cds_spbase->field(QStringLiteral("fuser")).setText(sysmain.suser);
        cds_spbase->post();
    }
    ApplyFieldSettings(); // the editor may have changed the settings tree
}

void TF_spbase_sys::btn_editClick()
{
    if (!mayChangeCurrent())
        return;
    // The handle is taken before the modal editor. If that row is gone by the time the editor
    // closes, locate fails and nothing is written.
    const RowHandle row = cds_spbase->currentHandle();
    Tspbase product;
    for (const RowField &value : RowFields)
        product.*value.member = current(value.field);
    const std::optional<Tspbase> stored = editProduct(this, product);
    if (stored && cds_spbase->locate(row)) {
        cds_spbase->edit();
        for (const RowField &value : RowFields) {
            if (value.writtenBack)
                cds_spbase->field(QLatin1String(value.field)).setTextOrNull((*stored).*value.member);
        }
        cds_spbase->post();
    }
    // Runs whether the editor saved or was cancelled.
    ApplyFieldSettings();
}

void TF_spbase_sys::btn_delClick()
{
    if (!mayChangeCurrent())
        return;
    // Taken before the box: a reply may move the cursor while it is up.
    const RowHandle row = cds_spbase->currentHandle();
    const QString id = current("id");
    if (!masterlist::confirmDelete(this))
        return;
    // The category choice is cleared before the delete request leaves.
    masterlist::clearSelection(ui->List_fenlei);
    sendRequest(this, {QStringLiteral("s=Wspbase.delete"), QStringLiteral("id=") + id},
                [this, row](const CheckedReply &reply) { DeleteDone(reply, row); });
}

void TF_spbase_sys::DeleteDone(const CheckedReply &reply, RowHandle row)
{
    // Only msg "del" counts as deleted; any other reply leaves the row as it is and shows nothing.
    if (reply.text("msg") != QLatin1String("del"))
        return;
    // Removes the row captured before the confirm box, which may no longer be the current one.
    masterlist::removeDeletedRow(*cds_spbase, row);
    MessageBox::show(QStringLiteral("删除成功"), this);
}

void TF_spbase_sys::BitBtn1Click()
{
    // The manager reads these globals, so they are set before it is built.
    FenleiSelKind = QStringLiteral("spfl");
    FenleiSelCaption = QStringLiteral("商品分类");
    {
        TF_fenlei_sel manager(this);
        manager.btn_ok()->setText(QStringLiteral("返回"));
        manager.setWindowTitle(QStringLiteral("商品分类管理"));
        manager.exec();
    }
    // After the manager closes, only the categories are fetched again; the rows stay.
    send({QStringLiteral("s=Wfenlei.getList"), QStringLiteral("ftype=spfl")}, &TF_spbase_sys::FenleiDone);
}

void TF_spbase_sys::btn_syssetClick()
{
    Pop_gridset->popup(ui->btn_sysset->mapToGlobal(QPoint(0, ui->btn_sysset->height())));
}

void TF_spbase_sys::MgridsetClick()
{
    GridLayout(DBG_spbasesys, LayoutName, false);
    MessageBox::show(QStringLiteral("表格布局保存成功"), this);
}

void TF_spbase_sys::MenuItem1Click()
{
    // Opens the settings dialog on page 0; columns are reapplied only when it is accepted.
    JsonsetPage = 0;
    TF_jsonset dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        ApplyFieldSettings();
}

void TF_spbase_sys::MenuItem2Click()
{
    GridToExcel(*DBG_spbasesys, QStringLiteral("商品资料"));
}

void TF_spbase_sys::MenuItem3Click()
{
    {
        // The import dialog is scoped so it is gone before the list reloads.
        TF_spbase_imp import(this);
        import.exec();
    }
    // Whatever happened there, the whole list comes again.
    ui->Edit_key->clear();
    btn_searchClick();
}
