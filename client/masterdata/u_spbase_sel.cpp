/*
 * Holds the product picker. pickProduct stores the counterpart and document side in globals, then
 * runs the dialog modally. The first request asks for categories and products together; keyword
 * and category requests later replace only the rows. Every request carries the side and
 * counterpart from the globals. Replies that arrive after the dialog closed are dropped. On OK,
 * the current row becomes "field=value" lines in the grid's column order.
 */
#include "masterdata/u_spbase_sel.h"
#include "ui_u_spbase_sel.h"

#include "masterdata/u_spbase_add.h"
#include "platform/core/blanks.h"
#include "platform/core/dataset.h"
#include "platform/widgets/buttonlook.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/gridcolumns.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/popupmenu.h"
#include "servicerequest.h"
#include "session/Easysize.h"
#include "u_data.h"
#include "u_data_ui.h"

#include <QHeaderView>
#include <QMenu>

QString SpbaseSelCustomer;
QString SpbaseSelSide;
QStringList SpbaseSelResult;

namespace {

const QString AllProducts = QStringLiteral("全部商品");
const QString LayoutName = QStringLiteral("gridset");
const QString SpbaseSection = QStringLiteral("spbase");
constexpr int CategoryItemHeight = 38;
// showItems compares the reply's row count with this: exactly 100 rows shows L_msg, 99 or 101 hide
// it.
constexpr int PickerRows = 100;

// cds_spbasesel, in field order; id, b_fenlei, b_spprice and b_sp2num have no column.
const FieldColumn ProductFields[] = {
    {"id", Field::Type::Text, 30},
    {"b_fenlei", Field::Type::Text, 100},
    {"b_spno", Field::Type::Text, 60, "货号", 100},
    {"b_spname", Field::Type::Text, 120, "商品名称", 170},
    {"b_spxh", Field::Type::Text, 100, "型号规格", 110},
    {"b_cbprice", Field::Type::Float, 0, "", 80, false},
    {"b_spother1", Field::Type::Text, 100, "备用1", 70},
    {"b_spdw", Field::Type::Text, 60, "单位", 50},
    {"b_spother2", Field::Type::Text, 100, "备用2", 70},
    {"b_spother3", Field::Type::Text, 100, "备注", 100},
    {"b_spprice", Field::Type::Float, 0},
    {"b_kunum", Field::Type::Float, 0, "当前库存", 80},
    {"b_sp2num", Field::Type::Text, 60},
    {"b_cgprice", Field::Type::Float, 0, "入库单价", 80},
    {"k_price", Field::Type::Float, 0, "销售单价", 80},
};

// DBG_spsel in design order.
const char *const ProductColumns[] = {"b_spno",  "b_spname",   "b_spxh",   "b_spother1",
                                      "b_spdw",  "b_cgprice",  "k_price",  "b_spother3",
                                      "b_kunum", "b_spother2", "b_cbprice"};

// ApplyFieldSettings gives these the price format sysmain.djformat.
const char *const PriceColumns[] = {"b_cbprice", "k_price", "b_cgprice"};
// These take their titles and visibility from the "spbase" settings section, when it has them.
const char *const CustomColumns[] = {"b_spother1", "b_spother2", "b_spother3"};

// What a product made in the editor puts into the new row (k_price and id aside).
struct NewRowField
{
    const char *field;
    QString Tspbase::*member;
};

// k_price has no entry: N2Click fills it from b_spprice, and id separately.
const NewRowField NewRowFields[] = {
    {"b_spno", &Tspbase::b_spno},         {"b_spname", &Tspbase::b_spname},
    {"b_spxh", &Tspbase::b_spxh},         {"b_spdw", &Tspbase::b_spdw},
    {"b_fenlei", &Tspbase::b_fenlei},     {"b_sp2num", &Tspbase::b_sp2num},
    {"b_spprice", &Tspbase::b_spprice},   {"b_cbprice", &Tspbase::b_cbprice},
    {"b_spother1", &Tspbase::b_spother1}, {"b_spother2", &Tspbase::b_spother2},
    {"b_spother3", &Tspbase::b_spother3}, {"b_cgprice", &Tspbase::b_cgprice},
    {"b_kunum", &Tspbase::b_kunum},
};

} // namespace

QString SpbaseSelValue(const QString &field)
{
    return SpbaseSelValue(SpbaseSelResult, field);
}

// Matches on the whole "field=" prefix, so "b_sp" does not match "b_spno=A1". The first matching
// line wins; the text after that prefix is returned whole, so "b_spother3=x=y" gives "x=y".
QString SpbaseSelValue(const QStringList &lines, const QString &field)
{
    const QString key = field + QLatin1Char('=');
    for (const QString &line : lines) {
        if (line.startsWith(key))
            return line.mid(key.size());
    }
    return QString();
}

// The globals must be set before the dialog is built, because its constructor already sends the
// first request with them.
std::optional<QStringList> pickProduct(QWidget *parent, const QString &customer, const QString &side)
{
    SpbaseSelCustomer = customer;
    SpbaseSelSide = side;
    return execForm<TF_spbase_sel>(parent, SpbaseSelResult);
}

TF_spbase_sel::TF_spbase_sel(QWidget *popupParent)
    : FormDialog(popupParent, DesignFonts), ui(std::make_unique<Ui::TF_spbase_sel>())
{
    ui->setupUi(this);
    setOutlinedLook(ui->btn_set);
    DBG_spsel = ui->DBG_spsel;
    setupTitleStrip(ui->img_title, ui->l_title, ui->cySkinButton1);
    // The dataset comes before the grid, which binds to it and builds its columns from
    // ProductFields.
    buildDataset();
    buildGrid();
    buildMenu();
    // Stays hidden until a reply brings exactly PickerRows rows.
    ui->L_msg->hide();
    ui->L_msg->setTextFormat(Qt::PlainText);
    ui->List_fenlei->setUniformItemSizes(true);

    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TF_spbase_sel::SpeedButton1Click);
    connect(ui->Edit_key, &QLineEdit::returnPressed, this, &TF_spbase_sel::SpeedButton1Click);
    connect(ui->List_fenlei, &QListWidget::itemSelectionChanged, this,
            &TF_spbase_sel::List_fenleiSelectionChange);
    connect(ui->btn_ok, &QPushButton::clicked, this, &TF_spbase_sel::btn_okClick);
    connect(DBG_spsel, &DataGrid::rowDoubleClicked, this, &TF_spbase_sel::btn_okClick);
    connect(ui->btn_set, &QPushButton::clicked, this, &TF_spbase_sel::btn_setClick);
    FormCreate();
    // The last shown column takes up the grid's width; stretched only once scaled, since the
    // resizer would fix it at its stretched width.
    DBG_spsel->horizontalHeader()->setStretchLastSection(true);
}

TF_spbase_sel::~TF_spbase_sel() = default;

void TF_spbase_sel::buildDataset()
{
    cds_spbasesel = new Dataset(this);
    cds_spbasesel->setObjectName(QStringLiteral("cds_spbasesel"));
    addFields(*cds_spbasesel, ProductFields);
    cds_spbasesel->open();
}

void TF_spbase_sel::buildGrid()
{
    DBG_spsel->setDataset(cds_spbasesel);
    DBG_spsel->setRowSelect(true);
    DBG_spsel->setRowHeight(32);
    addColumns(*DBG_spsel, ProductFields, ProductColumns);
}

void TF_spbase_sel::buildMenu()
{
    Pop_gridset = createPopupMenu(
        this, QStringLiteral("Pop_gridset"),
        {{"N1", "保存表格布局", [this] { N1Click(); }}, {"N2", "新建商品资料", [this] { N2Click(); }}},
        [] { return QSize(RoundHalfEven(155 * ScaleRate), RoundHalfEven(36 * ScaleRate)); }, ui->btn_set);
}

void TF_spbase_sel::FormCreate()
{
    applySessionFont();
    // isload=yes asks for the category list as well; LoadDone takes both from one reply.
    send({QStringLiteral("isload=yes")}, &TF_spbase_sel::LoadDone);
    scaleForm(formsize::page());
}

// Takes fields by value so it can prepend. The final order is s, kcom, ftype, then the caller's
// fields. For example, a keyword "abc" on an outbound pick gives s=Wspbase.getlistsel,
// kcom=<customer>, ftype=ck, fkey=abc.
void TF_spbase_sel::send(QStringList fields, void (TF_spbase_sel::*handler)(const CheckedReply &))
{
    fields.prepend(QStringLiteral("ftype=") + SpbaseSelSide);
    fields.prepend(QStringLiteral("kcom=") + SpbaseSelCustomer);
    fields.prepend(QStringLiteral("s=Wspbase.getlistsel"));
    // Once done() has set m_closed, replies still on the way are dropped and do not reach the
    // handlers.
    sendRequest(this, fields, handler, RequestOptions().dropWhen([this] { return m_closed; }));
}

void TF_spbase_sel::FormShow()
{
    ApplyFieldSettings();
}

void TF_spbase_sel::ApplyFieldSettings()
{
    // With true, the saved "gridset" layout is applied first (N1Click passes false). The formats
    // and visibilities set below come after it.
    GridLayout(DBG_spsel, LayoutName, true);
    for (const char *field : PriceColumns)
        DBG_spsel->findColumn(QLatin1String(field))->setDisplayFormat(sysmain.djformat);
    DBG_spsel->findColumn(QStringLiteral("b_kunum"))->setDisplayFormat(sysmain.slformat);
    // A ledger without these settings keeps the design titles, all shown.
    for (const char *field : CustomColumns) {
        const QString member = QString::fromLatin1(field);
        if (!JsonsetHasMember(SpbaseSection, member))
            continue;
        GridColumn *column = DBG_spsel->findColumn(member);
        column->setTitle(JsonsetTitle(SpbaseSection, member));
        column->setVisible(JsonsetVisible(SpbaseSection, member, true));
    }
    // Exactly one of the two price columns shows. "rk" shows the inbound price b_cgprice; any
    // other side, empty included, shows k_price.
    const bool inbound = SpbaseSelSide == QLatin1String("rk");
    DBG_spsel->findColumn(QStringLiteral("b_cgprice"))->setVisible(inbound);
    DBG_spsel->findColumn(QStringLiteral("k_price"))->setVisible(!inbound);
}

void TF_spbase_sel::showItems(CheckedRows rows)
{
    // Counted before the rows are moved into the dataset.
    const bool full = rows.count() == PickerRows;
    JsonToDataset(cds_spbasesel, std::move(rows));
    ui->L_msg->setVisible(full);
}

void TF_spbase_sel::LoadDone(const CheckedReply &reply)
{
    // Everything is read before the form changes.
    QStringList categories{AllProducts};
    for (const Json &category : reply.array("fenlei"))
        categories << json::text(category, "fname");
    CheckedRows rows = checkRows(*cds_spbasesel, reply.rows());
    {
        // Filling the list is no choice of the user's: it sends nothing.
        const QSignalBlocker quiet(ui->List_fenlei);
        ui->List_fenlei->clear();
        ui->List_fenlei->addItems(categories);
        for (int i = 0; i < ui->List_fenlei->count(); ++i)
            ui->List_fenlei->item(i)->setSizeHint(QSize(0, CategoryItemHeight));
    }
    // Runs after the category list is refilled, so rows and categories come from the same reply.
    showItems(std::move(rows));
}

void TF_spbase_sel::ListDone(const CheckedReply &reply)
{
    showItems(checkRows(*cds_spbasesel, reply.rows()));
}

void TF_spbase_sel::SpeedButton1Click()
{
    // The keyword is trimmed of blanks. This search carries no isfenlei and leaves the category
    // selection as it is.
    send({QStringLiteral("fkey=") + trimBlanks(ui->Edit_key->text())}, &TF_spbase_sel::ListDone);
}

void TF_spbase_sel::List_fenleiSelectionChange()
{
    const QList<QListWidgetItem *> selected = ui->List_fenlei->selectedItems();
    // Nothing is selected after the list is cleared; that sends no request.
    if (selected.isEmpty())
        return;
    QStringList fields;
    // "全部商品" sends isfenlei=yes without fkey. Any other category sends its text as fkey.
    if (selected.first()->text() != AllProducts)
        fields << QStringLiteral("fkey=") + selected.first()->text();
    fields << QStringLiteral("isfenlei=yes");
    send(fields, &TF_spbase_sel::ListDone);
}

void TF_spbase_sel::btn_okClick()
{
    try {
        QStringList lines;
        // Every column, hidden ones included, is read in its current display order from the
        // dataset's current row.
        for (int index : DBG_spsel->columnOrder()) {
            const QString field = DBG_spsel->column(index).fieldName();
            lines << field + QLatin1Char('=') + cds_spbasesel->field(field).text();
        }
        // Assigned only after every line is built. If a read throws, the previous SpbaseSelResult
        // stays and the dialog does not close.
        SpbaseSelResult = lines;
    } catch (const std::exception &) {
        return; // the dialog stays open
    }
    accept();
}

void TF_spbase_sel::btn_setClick()
{
    // Opens the menu under the button's lower-left corner.
    Pop_gridset->popup(ui->btn_set->mapToGlobal(QPoint(0, ui->btn_set->height())));
}

void TF_spbase_sel::N1Click()
{
    GridLayout(DBG_spsel, LayoutName, false);
    MessageBox::show(QStringLiteral("表格布局保存成功"), this);
}

void TF_spbase_sel::N2Click()
{
    // The product the editor returns is appended to this list only. k_price copies b_spprice.
    if (const std::optional<Tspbase> product = editProduct(this, Tspbase())) {
        cds_spbasesel->append();
        for (const NewRowField &value : NewRowFields)
            cds_spbasesel->field(QLatin1String(value.field)).setTextOrNull((*product).*value.member);
        cds_spbasesel->field(QStringLiteral("k_price")).setTextOrNull(product->b_spprice);
        // The service's id, so that the row names the product it stands for.
        cds_spbasesel->field(QStringLiteral("id")).setTextOrNull(product->id);
        cds_spbasesel->post();
    }
    // Runs whether the editor saved or was cancelled.
    ApplyFieldSettings(); // the editor may have changed the settings tree
}

void TF_spbase_sel::done(int result)
{
    // Set before the base closes the dialog, so the drop condition in send already holds for any
    // late reply.
    m_closed = true;
    FormDialog::done(result);
}
