/*
 * Lists products with their stock, filtered by a category list, a key search or a low-stock query,
 * and lets the user change one product's stock with a reason. The constructor builds cds_ku and a
 * grid whose red stock column totals in the footer, hides the edit panel and sets up a one-shot
 * timer and a popup menu. Each FormShow starts the timer; its load fills both the category list
 * and the grid, while searches, the low-stock query and category choices replace only the grid's
 * rows through ListDone. btn_addClick copies the current row into m_panelRow, btn_edit1Click sends
 * "Wspbaselog.insert" from that copy, and StockDone writes the new stock back into that product's
 * row.
 */
#include "masterdata/u_spbase_ku.h"
#include "ui_u_spbase_ku.h"

#include "masterdata/masterlist.h"
#include "platform/core/fieldcolumn.h"
#include "platform/widgets/buttonlook.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/findbyname.h"
#include "platform/widgets/gridcolumns.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/popupmenu.h"
#include "platform/widgets/wholetext.h"
#include "servicerequest.h"
#include "session/Easysize.h"
#include "u_data.h"
#include "u_data_ui.h"
#include "xexcel.h"

#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace {

// Text of the category list's entry for every product, given both to fill and to filterFields.
const QString AllProducts = QStringLiteral("全部商品");
const QString LayoutName = QStringLiteral("gridset");
// Height of each category item; the list keeps uniform item sizes.
constexpr int CategoryItemHeight = 38;
constexpr int FirstLoadDelayMs = 800;

// cds_ku in field order; category, cost and purchase prices and bar code have no column.
const FieldColumn StockFields[] = {
    {"id", Field::Type::Text, 30, "", 40, false},
    {"b_fenlei", Field::Type::Text, 100},
    {"b_spno", Field::Type::Text, 60, "编号", 100},
    {"b_spname", Field::Type::Text, 120, "商品名称", 170},
    {"b_spxh", Field::Type::Text, 100, "型号规格", 110},
    {"b_cbprice", Field::Type::Float, 0},
    {"b_spother1", Field::Type::Text, 100, "备用1", 70},
    {"b_spdw", Field::Type::Text, 60, "商品单位", 70},
    {"b_spother2", Field::Type::Text, 100, "备注", 100},
    {"b_spother3", Field::Type::Text, 100, "备用2", 70},
    {"b_spprice", Field::Type::Float, 0, "销售单价", 90},
    {"b_kunum", Field::Type::Float, 0, "库存数量", 100},
    {"b_sp2num", Field::Type::Text, 60},
    {"b_cgprice", Field::Type::Float, 0},
};

// Columns in display order; category, cost and purchase prices and bar code are fields only.
const char *const StockColumns[] = {"id",     "b_spno",     "b_spname",   "b_spxh",    "b_spother1",
                                    "b_spdw", "b_spother2", "b_spother3", "b_spprice", "b_kunum"};

} // namespace

TF_spbase_ku::TF_spbase_ku(QWidget *parent)
    : FormPage(parent, SmallScaledFonts), ui(std::make_unique<Ui::TF_spbase_ku>())
{
    ui->setupUi(this);
    setOutlinedLook({ui->btn_set, ui->btn_edit2});
    DBG_ku = ui->DBG_ku;
    cds_ku = new Dataset(this);
    cds_ku->setObjectName(QStringLiteral("cds_ku"));
    addFields(*cds_ku, StockFields);
    // Opened while empty, so the grid is bound to an open dataset before the first load.
    cds_ku->open();

    DBG_ku->setDataset(cds_ku);
    DBG_ku->setRowSelect(true);
    DBG_ku->setRowHeight(33);
    addColumns(*DBG_ku, StockFields, StockColumns);
    GridColumn *stock = DBG_ku->findColumn(QStringLiteral("b_kunum"));
    stock->setTextColor(Qt::red);
    // The footer shows the sum of the stock column.
    stock->setFooterSum();
    DBG_ku->setFooterVisible(true);
    ui->List_fenlei->setUniformItemSizes(true);

    ui->Pnl_edit->hide();
    // The stock box accepts negative values.
    ui->edt_kunum->setSigned(true);
    // The white cross on a plate of its own: the panel under it is white too.
    ui->Image1->setPicture(QStringLiteral(":/zepo/close.svg"));
    ui->Image1->setHoverPictures(QStringLiteral(":/zepo/close_hot.svg"),
                                 QStringLiteral(":/zepo/close_plate.svg"));

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(FirstLoadDelayMs);
    connect(Timer1, &QTimer::timeout, this, &TF_spbase_ku::Timer1Timer);

    Pop_gridset = createPopupMenu(
        this, QStringLiteral("Pop_gridset"),
        {{"Mgridset", "保存当前表格布局", [this] { MgridsetClick(); }},
         {"MenuItem1", "低库存商品查询", [this] { MenuItem1Click(); }},
         {"MenuItem2", "导出Excel", [this] { MenuItem2Click(); }}},
        [] { return QSize(RoundHalfEven(155 * ScaleRate), RoundHalfEven(36 * ScaleRate)); }, ui->btn_set);

    connect(ui->btn_search, &QPushButton::clicked, this, &TF_spbase_ku::btn_searchClick);
    // Enter in the key box runs the same search as the button.
    connect(ui->Edit_key, &QLineEdit::returnPressed, this, &TF_spbase_ku::btn_searchClick);
    connect(ui->List_fenlei, &QListWidget::itemSelectionChanged, this,
            &TF_spbase_ku::List_fenleiSelectionChange);
    connect(ui->btn_set, &QPushButton::clicked, this, &TF_spbase_ku::btn_setClick);
    connect(ui->btn_add, &QPushButton::clicked, this, &TF_spbase_ku::btn_addClick);
    // A double-click on a row opens the stock panel just as btn_add does.
    connect(DBG_ku, &DataGrid::rowDoubleClicked, ui->btn_add, &QPushButton::click);
    connect(ui->btn_edit1, &QPushButton::clicked, this, &TF_spbase_ku::btn_edit1Click);
    connect(ui->btn_edit2, &QPushButton::clicked, this, &TF_spbase_ku::btn_edit2Click);
    connect(ui->Image1, &QAbstractButton::clicked, this, &TF_spbase_ku::Image1Click);
    FormCreate();
}

TF_spbase_ku::~TF_spbase_ku() = default;

void TF_spbase_ku::FormCreate()
{
    applySessionFont();
    GridLayout(DBG_ku, LayoutName, true);
    scaleForm(masterlist::mainLess(this, 100));
}

void TF_spbase_ku::FormShow()
{
    // Each show restarts the timer, which reloads the rows and the categories.
    Timer1->start();
    ApplyFieldSettings();
    GridColumn *stock = DBG_ku->findColumn(QStringLiteral("b_kunum"));
    // The stock column keeps its own font, or the grid's when it has none, at Label2's point size.
    QFont font = stock->font().value_or(DBG_ku->font());
    font.setPointSizeF(ui->Label2->font().pointSizeF());
    stock->setFont(font);
}

void TF_spbase_ku::ApplyFieldSettings()
{
    DBG_ku->findColumn(QStringLiteral("b_spprice"))->setDisplayFormat(sysmain.djformat);
    GridColumn *stock = DBG_ku->findColumn(QStringLiteral("b_kunum"));
    stock->setDisplayFormat(sysmain.slformat);
    stock->setFooterFormat(sysmain.slformat);
    masterlist::applyCustomColumns(*DBG_ku);
}

void TF_spbase_ku::Timer1Timer()
{
    Timer1->stop();
    // "isload=yes" is the request whose reply also carries the categories that LoadDone reads.
    send({QStringLiteral("s=Wspbase.getlist"), QStringLiteral("isload=yes")}, &TF_spbase_ku::LoadDone);
}

void TF_spbase_ku::send(const QStringList &fields, void (TF_spbase_ku::*handler)(const CheckedReply &))
{
    sendRequest(this, fields, handler);
}

void TF_spbase_ku::LoadDone(const CheckedReply &reply)
{
    // The categories are read before the list is filled, then the rows go into the grid.
    const QStringList categories = masterlist::names(reply.array("fenlei"));
    CheckedRows rows = checkRows(*cds_ku, reply.rows());
    masterlist::fill(ui->List_fenlei, AllProducts, categories, CategoryItemHeight);
    JsonToDataset(cds_ku, std::move(rows));
}

void TF_spbase_ku::ListDone(const CheckedReply &reply)
{
    // Replaces only the rows; the category list keeps its items.
    CheckedRows rows = checkRows(*cds_ku, reply.rows());
    JsonToDataset(cds_ku, std::move(rows));
}

void TF_spbase_ku::btn_searchClick()
{
    // A key search runs over all categories, so the list's selection is cleared first. Should this
    // emit itemSelectionChanged, List_fenleiSelectionChange sends only when filterFields returns
    // fields.
    masterlist::clearSelection(ui->List_fenlei);
    send({QStringLiteral("s=Wspbase.getlist"), QStringLiteral("fkey=") + ui->Edit_key->text()},
         &TF_spbase_ku::ListDone);
}

void TF_spbase_ku::MenuItem1Click()
{
    masterlist::clearSelection(ui->List_fenlei);
    // "isorder=yes" asks for the low-stock list, also narrowed by the key.
    send({QStringLiteral("s=Wspbase.getlist"), QStringLiteral("isorder=yes"),
          QStringLiteral("fkey=") + ui->Edit_key->text()},
         &TF_spbase_ku::ListDone);
}

void TF_spbase_ku::List_fenleiSelectionChange()
{
    // filterFields builds the request for the selected category under "fkey"; when it returns
    // nothing, no request is sent.
    if (const std::optional<QStringList> fields = masterlist::filterFields(
            ui->List_fenlei, AllProducts,
            {QStringLiteral("s=Wspbase.getList"), QStringLiteral("isfenlei=yes")}, QStringLiteral("fkey")))
        send(*fields, &TF_spbase_ku::ListDone);
}

QString TF_spbase_ku::current(const char *field) const
{
    // Text of `field` in the current row.
    return cds_ku->field(QLatin1String(field)).text();
}

void TF_spbase_ku::btn_addClick()
{
    // The panel needs a current row.
    if (cds_ku->isEmpty() || cds_ku->row() < 0)
        return;
    // The box takes as many decimals as sysmain.num_sl.
    ui->edt_kunum->setDecimals(sysmain.num_sl);
    ui->Pnl_edit->show();
    ui->Pnl_edit->raise();
    CurId = current("id");
    // The panel belongs to this product until it closes, wherever the cursor goes.
    m_panelRow = {cds_ku->currentHandle(), CurId,
                  current("b_spno"),       current("b_spname"),
                  current("b_spxh"),       current("b_spdw"),
                  current("b_kunum")};
    ui->edt_spno->setText(m_panelRow.spno);
    // The stock is shown with num_sl decimals, never fewer than 0: with num_sl 2, a stock of 12.5
    // shows "12.50", and with a negative num_sl, 12.4 shows "12".
    assignText(ui->edt_kunum, QString::number(cds_ku->field(QStringLiteral("b_kunum")).toDouble(), 'f',
                                              qMax(0, sysmain.num_sl)));
    // The reason keeps what it held.
}

void TF_spbase_ku::btn_edit1Click()
{
    // A copy, so opening the panel on another row before the reply cannot change which product
    // this reply updates.
    const StockRow product = m_panelRow;
    // The stock is sent as typed and is written back unchanged by StockDone.
    const QString sentStock = ui->edt_kunum->text();
    // Off from send to reply: one change per press.
    ui->btn_edit1->setEnabled(false);
    sendRequest(
        this,
        {QStringLiteral("s=Wspbaselog.insert"), QStringLiteral("id=") + product.id,
         QStringLiteral("pspno=") + product.spno, QStringLiteral("pspname=") + product.spname,
         QStringLiteral("pspxh=") + product.spxh, QStringLiteral("pspdw=") + product.spdw,
         QStringLiteral("poldstock=") + product.oldStock, QStringLiteral("pnewstock=") + sentStock,
         QStringLiteral("pother=") + ui->pother->text()},
        [this, product, sentStock](const CheckedReply &reply) { StockDone(reply, product, sentStock); },
        RequestOptions().beforeRule([this] { ui->btn_edit1->setEnabled(true); }));
}

void TF_spbase_ku::StockDone(const CheckedReply &reply, const StockRow &product, const QString &sentStock)
{
    // Only a reply whose "msg" is "kuedit" closes the panel and updates the grid.
    if (reply.text("msg") != QLatin1String("kuedit"))
        return;
    ui->Pnl_edit->hide();
    MessageBox::show(QStringLiteral("库存数量修改成功"), this);
    // The box ran a loop of its own: a reload may have replaced the rows meanwhile, so the
    // product's row is found again, by its slot or else by its id.
    const RowHandle before = cds_ku->currentHandle();
    // The remembered slot counts only if it still holds the same id; otherwise every row is
    // searched by id, and when none matches nothing is written.
    bool found = cds_ku->locate(product.row) && current("id") == product.id;
    for (int row = 0; !found && row < cds_ku->recordCount(); ++row) {
        cds_ku->setRow(row);
        found = current("id") == product.id;
    }
    if (found) {
        cds_ku->edit();
        // oldStock went as "poldstock"; the grid now shows the stock that was sent.
        cds_ku->field(QStringLiteral("b_kunum")).setTextOrNull(sentStock);
        cds_ku->post();
    }
    // The user's row is restored after the search moved the cursor.
    if (!before.isNull())
        cds_ku->locate(before);
}

void TF_spbase_ku::btn_edit2Click()
{
    // The click replaces this page: nothing of it is touched afterwards.
    if (MainWindow)
        findbyname::press(MainWindow, QStringLiteral("spbase_log"));
}

void TF_spbase_ku::Image1Click()
{
    // Closing the panel sends nothing.
    ui->Pnl_edit->hide();
}

void TF_spbase_ku::btn_setClick()
{
    // Opens just below the button's lower-left corner.
    Pop_gridset->popup(ui->btn_set->mapToGlobal(QPoint(0, ui->btn_set->height())));
}

void TF_spbase_ku::MgridsetClick()
{
    // false stores the layout that FormCreate reads back with true.
    GridLayout(DBG_ku, LayoutName, false);
    MessageBox::show(QStringLiteral("表格布局保存成功"), this);
}

void TF_spbase_ku::MenuItem2Click()
{
    // Exports the grid under the title "库存查询".
    GridToExcel(*DBG_ku, QStringLiteral("库存查询"));
}
