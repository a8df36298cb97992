/*
 * Shows customer names on the left and, on the right, the products with their sale price and the
 * chosen customer's own price, which can be set per product. The constructor builds cds_spbase and
 * its grid, a pencil button placed over the current row, a paged names list filtered by Edit_kh, a
 * one-shot timer and a popup menu. FormShow starts the timer, which starts the names list;
 * choosing a name runs "Wspbasekh.getlistcom", and only the reply of the latest search fills the
 * grid. The row button opens Group_price; btn_okClick sends "Wspbasekh.insert" and PriceDone
 * writes the price into the product's row. m_query and m_rowsFor tie each reply to what the grid
 * currently lists.
 */
#include "masterdata/u_spbase_kh.h"
#include "ui_u_spbase_kh.h"

#include "masterdata/masterlist.h"
#include "masterdata/u_people_add.h"
#include "masterdata/u_spbase_add.h"
#include "pagednameslist.h"
#include "platform/core/blanks.h"
#include "platform/core/dataset.h"
#include "platform/core/fieldcolumn.h"
#include "platform/core/numberformat.h"
#include "platform/widgets/buttonlook.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/gridcolumns.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/popupmenu.h"
#include "platform/widgets/wholetext.h"
#include "servicerequest.h"
#include "session/Easysize.h"
#include "u_data.h"
#include "u_data_ui.h"

#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

namespace {

const QString LayoutName = QStringLiteral("gridset");
// Time between FormShow and the start of the names list.
constexpr int FirstNamesDelayMs = 1000;
// The row button is 32 pixels wide and its left side sits 59 pixels in from the grid's right edge:
// with a grid 800 wide and the viewport at x 1, left is 800 − 59 − 1 = 740.
constexpr int RowButtonWidth = 32;
constexpr int RowButtonFromRight = 59;

// cds_spbase in field order; the columns in design order below. The design widths leave
// the row button room at the grid's right end.
const FieldColumn QuoteFields[] = {
    {"id", Field::Type::Text, 30, "", 40, false},
    {"b_spno", Field::Type::Text, 60, "编号", 90},
    {"b_spname", Field::Type::Text, 120, "商品名称", 180},
    {"b_spxh", Field::Type::Text, 100, "型号规格", 110},
    {"b_spother1", Field::Type::Text, 100, "备用1", 70},
    {"b_spdw", Field::Type::Text, 60, "单位", 60},
    {"b_spother2", Field::Type::Text, 100, "备注", 100},
    {"b_spother3", Field::Type::Text, 100, "备用2", 70},
    {"b_spprice", Field::Type::Float, 0, "默认售价", 70},
    {"k_price", Field::Type::Float, 0, "客户报价", 85},
    {"k", Field::Type::Text, 5},
    {"b_fenlei", Field::Type::Text, 100},
};

// Columns in display order; "k" and "b_fenlei" are fields without a column.
const char *const QuoteColumns[] = {"id",     "b_spno",     "b_spname",   "b_spxh",    "b_spother1",
                                    "b_spdw", "b_spother2", "b_spother3", "b_spprice", "k_price"};

// What a product made on this page brings into its quote row.
struct NewRowField
{
    // Name of the cds_spbase field that receives the member's text.
    const char *field;
    QString Tspbase::*member;
};

// "k_price" is absent: MaddspClick fills it from the sale price.
const NewRowField NewRowFields[] = {
    {"b_spno", &Tspbase::b_spno},         {"b_spname", &Tspbase::b_spname},
    {"b_spxh", &Tspbase::b_spxh},         {"b_spdw", &Tspbase::b_spdw},
    {"b_spprice", &Tspbase::b_spprice},   {"b_spother1", &Tspbase::b_spother1},
    {"b_spother2", &Tspbase::b_spother2}, {"b_spother3", &Tspbase::b_spother3},
};

// The price box shows two decimals, or every decimal of a price that has more: a price
// of 1.235 is shown, and sent again, as it is.
QString priceText(const Field &price)
{
    // A null price leaves the box empty.
    if (price.isNull())
        return QString();
    const double value = price.toDouble();
    const QString two = formatFloat(QStringLiteral("0.00"), value);
    // The two-decimal text is used only when it parses back to exactly the same value: 12.5 gives
    // "12.50", but 1.235 does not survive rounding to two places, so the field's own text "1.235"
    // is shown.
    return strToFloat(two) == value ? two : price.text();
}

// A pencil on the row button's chip.
QIcon pencilIcon()
{
    // Draws a thick diagonal shaft, a triangular tip at its lower left and a short underline below
    // it.
    return chipIcon([](QPainter &p) {
        const QColor blue(0x22, 0x7C, 0x9F);
        p.setPen(QPen(blue, 5, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(11.5, 20.5), QPointF(21.5, 10.5));
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        p.drawPolygon(QPolygonF({QPointF(7.5, 24.5), QPointF(9.3, 18.7), QPointF(13.3, 22.7)}));
        p.setPen(QPen(blue, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 25), QPointF(25, 25));
    });
}

} // namespace

TF_spbase_kh::TF_spbase_kh(QWidget *parent)
    : FormPage(parent, SmallScaledFonts), ui(std::make_unique<Ui::TF_spbase_kh>())
{
    ui->setupUi(this);
    DBG_baojia = ui->DBG_baojia;
    cds_spbase = new Dataset(this);
    cds_spbase->setObjectName(QStringLiteral("cds_spbase"));
    addFields(*cds_spbase, QuoteFields);
    // Opened while empty, so the grid is bound to an open dataset before any search.
    cds_spbase->open();

    DBG_baojia->setDataset(cds_spbase);
    DBG_baojia->setRowSelect(true);
    DBG_baojia->setRowHeight(33);
    addColumns(*DBG_baojia, QuoteFields, QuoteColumns);
    ui->Group_price->hide();

    // As a child of the viewport, its geometry uses the same coordinates as rowViewportPosition;
    // it stays hidden until placeRowButton finds a visible current row.
    grid_btn = new QToolButton(DBG_baojia->viewport());
    grid_btn->setObjectName(QStringLiteral("grid_btn"));
    grid_btn->setToolTip(QStringLiteral("自定义客户报价"));
    grid_btn->setIcon(pencilIcon());
    grid_btn->setIconSize(QSize(26, 26));
    grid_btn->setAutoRaise(true);
    // The button never takes keyboard focus from the grid.
    grid_btn->setFocusPolicy(Qt::NoFocus);
    grid_btn->hide();

    // The same "ck" is passed to editParty in MaddcomClick.
    Names = new PagedNamesList(ui->List_fenlei, QStringLiteral("ck"));
    Names->setFilterBox(ui->Edit_kh);
    // A chosen name clears the key, closes the price box and searches.
    connect(Names, &PagedNamesList::nameChosen, this, &TF_spbase_kh::List_fenleiSelectionChange);

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(FirstNamesDelayMs);
    connect(Timer1, &QTimer::timeout, this, &TF_spbase_kh::Timer1Timer);

    // The menu size follows ScaleRate: at 1.5, 155 × 1.5 = 232.5 rounds half-even to 232, and 36 ×
    // 1.5 = 54.
    Pop_gridset = createPopupMenu(
        this, QStringLiteral("Pop_gridset"),
        {{"Mgridset", "保存当前表格布局", [this] { MgridsetClick(); }},
         {"Maddcom", "新加新客户", [this] { MaddcomClick(); }},
         {"Maddsp", "增加新商品资料", [this] { MaddspClick(); }}},
        [] { return QSize(RoundHalfEven(155 * ScaleRate), RoundHalfEven(36 * ScaleRate)); }, ui->btn_set);

    connect(ui->btn_search, &QPushButton::clicked, this, &TF_spbase_kh::btn_searchClick);
    connect(ui->btn_set, &QPushButton::clicked, this, &TF_spbase_kh::btn_setClick);
    connect(ui->btn_ok, &QPushButton::clicked, this, &TF_spbase_kh::btn_okClick);
    connect(ui->btn_group_close, &QPushButton::clicked, this, &TF_spbase_kh::btn_group_closeClick);
    connect(grid_btn, &QToolButton::clicked, this, &TF_spbase_kh::grid_btnClick);
    // Any click in the grid closes the price box.
    connect(DBG_baojia, &QAbstractItemView::clicked, ui->Group_price, &QWidget::hide);

    // The row button follows the current row wherever the grid draws it.
    connect(cds_spbase, &Dataset::currentRowChanged, this, &TF_spbase_kh::placeRowButton);
    connect(cds_spbase, &Dataset::reset, this, &TF_spbase_kh::placeRowButton);
    connect(DBG_baojia->verticalScrollBar(), &QScrollBar::valueChanged, this, &TF_spbase_kh::placeRowButton);
    connect(DBG_baojia->verticalHeader(), &QHeaderView::sectionResized, this, &TF_spbase_kh::placeRowButton);
    DBG_baojia->viewport()->installEventFilter(this);
    FormCreate();
}

TF_spbase_kh::~TF_spbase_kh() = default;

void TF_spbase_kh::FormCreate()
{
    applySessionFont();
    // true reads the saved layout under LayoutName; MgridsetClick passes false to store it.
    GridLayout(DBG_baojia, LayoutName, true);
    scaleForm(formsize::wideOr(this));
    // Runs after scaleForm, so the list items take Edit_kh's scaled font and height plus 10.
    Names->setItemLook(ui->Edit_kh->font(), ui->Edit_kh->height() + 10);
}

void TF_spbase_kh::FormShow()
{
    // Each show restarts the timer, and Timer1Timer starts the names list again.
    Timer1->start();
    ApplyFieldSettings();
}

void TF_spbase_kh::ApplyFieldSettings()
{
    // Both price columns take sysmain.djformat on every show, so a changed setting is seen at the
    // next show.
    for (const char *price : {"b_spprice", "k_price"})
        DBG_baojia->findColumn(QLatin1String(price))->setDisplayFormat(sysmain.djformat);
    masterlist::applyCustomColumns(*DBG_baojia);
}

void TF_spbase_kh::Timer1Timer()
{
    Timer1->stop();
    Names->start();
}

QString TF_spbase_kh::selectedName() const
{
    // Read from the list's selection, not from edt_com.
    return masterlist::selected(ui->List_fenlei);
}

void TF_spbase_kh::List_fenleiSelectionChange(const QString &name)
{
    ui->Edit_key->clear();
    btn_group_closeClick();
    ui->edt_com->setText(name);
    btn_searchClick();
}

void TF_spbase_kh::btn_searchClick()
{
    const QString name = selectedName();
    // A search needs a customer selected in the list.
    if (name.isEmpty()) {
        MessageBox::show(QStringLiteral("请选择左侧客户名称，再查询相关报价！"), this);
        return;
    }
    // The search number travels with the callback; ListDone compares it with m_query.
    const int query = ++m_query;
    sendRequest(this,
                {QStringLiteral("s=Wspbasekh.getlistcom"), QStringLiteral("kcom=") + name,
                 QStringLiteral("xlike=") + trimBlanks(ui->Edit_key->text())},
                [this, name, query](const CheckedReply &reply) { ListDone(reply, name, query); });
    // The price box closes as soon as a search is sent.
    btn_group_closeClick();
}

void TF_spbase_kh::ListDone(const CheckedReply &reply, const QString &com, int query)
{
    // Only the last "查询" fills the grid: an earlier one may answer after it.
    if (query != m_query)
        return;
    // Search A then search B sends numbers 1 and 2; if A's reply arrives after B's, it is dropped
    // before this point. m_rowsFor changes only here, when the grid is actually filled.
    CheckedRows rows = checkRows(*cds_spbase, reply.rows());
    JsonToDataset(cds_spbase, std::move(rows));
    m_rowsFor = com;
}

void TF_spbase_kh::grid_btnClick()
{
    const QString name = selectedName();
    if (name.isEmpty()) {
        MessageBox::show(QStringLiteral("请先选择左侧客户名称"), this);
        return;
    }
    // A price can only be set for an existing current row.
    if (cds_spbase->isEmpty() || cds_spbase->row() < 0)
        return;
    ui->edt_spname->setText(cds_spbase->field(QStringLiteral("b_spname")).text());
    ui->Edt_spno->setText(cds_spbase->field(QStringLiteral("b_spno")).text());
    // The box shows the customer's current price through priceText, so sending it unchanged sends
    // the same value.
    assignText(ui->edt_price, priceText(cds_spbase->field(QStringLiteral("k_price"))));
    // sent.com in btn_okClick is taken from this box.
    ui->edt_com->setText(name);
    ui->Group_price->show();
    // Raised so the box lies above the grid.
    ui->Group_price->raise();
}

void TF_spbase_kh::btn_okClick()
{
    const QString price = ui->edt_price->text();
    // With an empty price or no customer selected nothing is sent and the box stays open.
    if (price.isEmpty() || selectedName().isEmpty())
        return;
    // The reply is for this product and customer, wherever the cursor or the list has gone.
    const PriceSent sent{ui->Edt_spno->text(), ui->edt_com->text(), price};
    // Off from send to reply: one price per press.
    ui->btn_ok->setEnabled(false);
    // whenAccepted closes the box; beforeRule turns the button back on.
    sendRequest(
        this,
        {QStringLiteral("s=Wspbasekh.insert"), QStringLiteral("kprice=") + sent.price,
         QStringLiteral("kspno=") + sent.spno, QStringLiteral("kcom=") + sent.com},
        [this, sent](const CheckedReply &reply) { PriceDone(reply, sent); },
        RequestOptions().beforeRule([this] { ui->btn_ok->setEnabled(true); }).whenAccepted([this] {
            ui->Group_price->hide();
        }));
}

int TF_spbase_kh::rowOf(const QString &spno) const
{
    // Returns the first row whose number matches exactly, or −1 when none does.
    const int field = cds_spbase->field(QStringLiteral("b_spno")).index();
    for (int row = 0; row < cds_spbase->recordCount(); ++row)
        if (cds_spbase->text(row, field) == spno)
            return row;
    return -1;
}

void TF_spbase_kh::PriceDone(const CheckedReply &reply, const PriceSent &sent)
{
    // Only a reply whose "msg" is "add" updates the grid.
    if (reply.text("msg") != QLatin1String("add"))
        return;
    // Becomes null if the page is destroyed while the message box runs.
    const QPointer<TF_spbase_kh> alive(this);
    MessageBox::show(QStringLiteral("设置成功"), this);
    // The box ran a loop of its own: the page may be gone, or list other rows now.
    if (!alive || m_rowsFor != sent.com)
        return;
    // Found by product number, since the cursor may have moved since the request was sent.
    const int row = rowOf(sent.spno);
    if (row < 0)
        return;
    // The user's row is restored after the edit; without one the cursor stays on the edited row.
    const RowHandle before = cds_spbase->currentHandle();
    cds_spbase->setRow(row);
    cds_spbase->edit();
    // Stores the price as it was typed and sent.
    cds_spbase->field(QStringLiteral("k_price")).setTextOrNull(sent.price);
    cds_spbase->post();
    if (!before.isNull())
        cds_spbase->locate(before);
}

void TF_spbase_kh::btn_group_closeClick()
{
    ui->Group_price->hide();
    // Also turns the grid back on.
    DBG_baojia->setEnabled(true);
}

void TF_spbase_kh::btn_setClick()
{
    // Opens just below the button's lower-left corner.
    Pop_gridset->popup(ui->btn_set->mapToGlobal(QPoint(0, ui->btn_set->height())));
}

void TF_spbase_kh::MgridsetClick()
{
    GridLayout(DBG_baojia, LayoutName, false);
    MessageBox::show(QStringLiteral("表格布局保存成功"), this);
}

void TF_spbase_kh::MaddcomClick()
{
    // editParty is given "ck" and an empty Tpeople; a saved customer's name is added to the list
    // without reloading it.
    if (const std::optional<Tpeople> party = editParty(this, QStringLiteral("ck"), Tpeople()))
        Names->appendName(party->pname);
}

void TF_spbase_kh::MaddspClick()
{
    // An empty Tspbase makes editProduct create a product; nothing happens unless it was stored.
    const std::optional<Tspbase> product = editProduct(this, Tspbase());
    if (!product)
        return;
    // The row is added only locally, whichever customer is listed.
    cds_spbase->append();
    for (const NewRowField &value : NewRowFields)
        cds_spbase->field(QLatin1String(value.field)).setTextOrNull((*product).*value.member);
    // Until the next search the customer's price is the sale price.
    cds_spbase->field(QStringLiteral("k_price")).setTextOrNull(product->b_spprice);
    cds_spbase->post();
}

void TF_spbase_kh::placeRowButton()
{
    // An empty dataset or no current row hides the button.
    const int row = cds_spbase->isEmpty() ? -1 : cds_spbase->row();
    QWidget *viewport = DBG_baojia->viewport();
    const int top = row < 0 ? 0 : DBG_baojia->rowViewportPosition(row);
    const int height = row < 0 ? 0 : DBG_baojia->QTableView::rowHeight(row);
    // Hidden while the row is wholly above or below the viewport: with a viewport 300 high and
    // rows 33 high, a top of −40 ends at −7 and hides it, while a top of −20 ends at 13 and still
    // shows it.
    if (height <= 0 || top + height <= 0 || top >= viewport->height()) {
        grid_btn->hide();
        return;
    }
    // Near the grid's right edge, past the last column of the design layout.
    const int left = DBG_baojia->width() - RowButtonFromRight - viewport->x();
    // One pixel down from the row's top, as high as the row.
    grid_btn->setGeometry(left, top + 1, RowButtonWidth, height);
    grid_btn->show();
}

bool TF_spbase_kh::eventFilter(QObject *watched, QEvent *event)
{
    // A resized viewport changes its height and the grid's width, both used in placing the button;
    // the event still goes on to the base filter.
    if (watched == DBG_baojia->viewport() && event->type() == QEvent::Resize)
        placeRowButton();
    return FormPage::eventFilter(watched, event);
}
