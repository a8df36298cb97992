/*
 * A stock document page for one side of the ledger (inbound or outbound, set by DocumentSide). It
 * has nine header panels, a line grid over the cds_list dataset, and a SumList that totals amounts
 * and costs. Calls run in this order: the constructor builds the dataset; setParts takes the
 * widgets and builds the grid, menu and floating buttons; FormCreate sets defaults and sizes;
 * FormShow fixes the mode from CurId and either loads a stored document (LoadDone) or adds blank
 * lines. SaveDocument checks the lines and sends an insert or an update; SaveDone prints and
 * switches to the list. All dialogs go through the replaceable documentDialogs table.
 */
#include "documents/documentform.h"

#include "documents/u_print_sys.h"
#include "documents/u_ruku_history.h"
#include "documents/xprint.h"
#include "masterdata/u_fenlei_sel.h"
#include "masterdata/u_people_sel.h"
#include "masterdata/u_spbase_sel.h"
#include "platform/core/blanks.h"
#include "platform/core/clock.h"
#include "platform/core/dataset.h"
#include "platform/core/numberformat.h"
#include "platform/core/sumlist.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/buttonlook.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/findbyname.h"
#include "platform/widgets/gridcolumns.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/pagehost.h"
#include "platform/widgets/popupmenu.h"
#include "platform/widgets/wholetext.h"
#include "servicerequest.h"
#include "session/Easysize.h"
#include "session/u_jsonset.h"
#include "session/u_pop.h"
#include "u_data.h"
#include "u_data_ui.h"

#include <QAbstractItemDelegate>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolButton>

#include <cmath>

namespace {

namespace text {
const QString FillTableFirst = QStringLiteral("！！请填写上面的表格，至少要有一条商品信息！！");
const QString QuantityMissing = QStringLiteral("数量不能为空");
const QString PriceMissing = QStringLiteral("单价不能为空");
const QString Saved = QStringLiteral("保存成功！");
const QString LayoutSaved = QStringLiteral("表格布局保存成功");
const QString MainAccountOnly = QStringLiteral("只有管理员账号有该权限，子账号没有权限");
const QString NoProductForHistory = QStringLiteral("该行未选择商品，无法查看该商品的历史入库单价");
} // namespace text

// The number of empty lines added after a new or loaded document, ready for typing.
constexpr int BlankLines = 20;
constexpr int MaxHeaderText = 60;
constexpr int FloatingButtonWidth = 32;
// The delete button's left edge, measured back from the grid's right edge in viewport coordinates.
constexpr int DeleteButtonOffset = 55;
constexpr int HistoryButtonWidth = 24;
const QColor CurrentLineColor(166, 202, 240);

// The fields of cds_list in the order the save sends them; the cost has no column.
const FieldColumn LineFields[] = {
    {"d_spno", Field::Type::Text, 60, "货号", 90, true, true},
    {"d_spname", Field::Type::Text, 100, "商品名称", 190, true, true},
    {"d_spxh", Field::Type::Text, 60, "型号规格", 110, true, true},
    {"d_other1", Field::Type::Text, 100, "备用1", 90},
    {"d_spdw", Field::Type::Text, 40, "单位", 60, true, true},
    {"d_spnum", Field::Type::Float, 0, "数量", 80},
    {"d_spprice", Field::Type::Float, 0, "单价", 80},
    {"d_spmoney", Field::Type::Float, 0, "金额", 90, true, true},
    {"d_other2", Field::Type::Text, 80, "备用2", 90},
    {"d_cbmoney", Field::Type::Float, 0},
    {"d_cbprice", Field::Type::Float, 0},
    {"d_other3", Field::Type::Text, 80, "备用3", 90},
};

// The grid in design order.
const char *const LineColumns[] = {"d_spno",  "d_spname",  "d_spxh",    "d_spdw",   "d_other1",
                                   "d_spnum", "d_spprice", "d_spmoney", "d_other2", "d_other3"};

// Typing in any of these columns opens the product picker instead of editing the cell.
const char *const ProductColumns[] = {"d_spno", "d_spname", "d_spxh", "d_spdw"};

// The header keys in the order of DocumentParts::panels.
const char *const HeaderKeys[] = {"fcom",     "fdate",   "fdh",     "fpeople", "ftel",
                                  "faddress", "fother1", "fother2", "fother3"};
// Indexes HeaderKeys, DocumentParts::panels and labels, and is the argument of fieldEdit.
enum HeaderIndex
{
    Fcom,
    Fdate,
    Fdh,
    Fpeople,
    Ftel,
    Faddress,
    Fother1,
    Fother2,
    Fother3
};

// The line members of a picked product; the price member is the side's own.
struct PickedText
{
    const char *field;
    const char *member;
};
// Each field pairs with the picker member it is copied from in gridbtn1Click.
const PickedText PickedTexts[] = {
    {"d_spno", "b_spno"},       {"d_spname", "b_spname"},   {"d_spxh", "b_spxh"},       {"d_spdw", "b_spdw"},
    {"d_other1", "b_spother1"}, {"d_other2", "b_spother2"}, {"d_other3", "b_spother3"},
};

// The members of a loaded line, read as texts into the float fields by their conversion.
const char *const LoadedMembers[] = {"d_spname",  "d_spxh",  "d_other1", "d_spdw",
                                     "d_spprice", "d_spnum", "d_other2", "d_other3"};

// Takes only four-entry arrays, the size of ProductColumns.
bool isOneOf(const QString &name, const char *const (&names)[4])
{
    for (const char *n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

enum class Face
{
    Magnifier,
    Cross,
    Clock
};

// The floating button faces.
QIcon drawnIcon(Face kind)
{
    return chipIcon([kind](QPainter &p) {
        const QColor blue(0x22, 0x7C, 0x9F);
        switch (kind) {
        case Face::Magnifier:
            p.setPen(QPen(blue, 3));
            p.drawEllipse(QRectF(6, 6, 14, 14));
            p.setPen(QPen(blue, 4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(19, 19), QPointF(26, 26));
            break;
        case Face::Cross:
            p.setPen(QPen(QColor(0xD4, 0x3F, 0x3A), 4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(9, 9), QPointF(23, 23));
            p.drawLine(QPointF(23, 9), QPointF(9, 23));
            break;
        case Face::Clock:
            p.setPen(QPen(QColor(0xE0, 0x8A, 0x1E), 3));
            p.drawEllipse(QRectF(5, 5, 22, 22));
            p.setPen(QPen(QColor(0xE0, 0x8A, 0x1E), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(16, 16), QPointF(16, 9));
            p.drawLine(QPointF(16, 16), QPointF(21, 19));
            break;
        }
    });
}

// The table's starting hooks. Tests or callers can swap entries in documentDialogs() and get these
// back with resetDocumentDialogs.
DocumentDialogs defaultDialogs()
{
    DocumentDialogs d;
    d.pickParty = ::pickParty;
    d.pickProduct = ::pickProduct;
    d.pickCategory = ::pickCategory;
    d.pickHistoryPrice = ::pickHistoryPrice;
    d.editFieldSettings = [](QWidget *parent, int page) {
        // The settings dialog reads the page from the shared JsonsetPage, so it is set before the
        // dialog is built.
        JsonsetPage = page;
        TF_jsonset dialog(parent);
        return dialog.exec() == QDialog::Accepted;
    };
    d.designTemplates = [](QWidget *form, const QString &module) {
        FillDocumentPrintGrids(form);
        PrintModule = module;
        Tf_print_sys manager(form);
        manager.exec();
    };
    d.previewPrint = [](QWidget *form, const QString &title, const QString &data) {
        FillDocumentPrintGrids(form);
        // The print engine runs even when MainWindow is unset. Only a window that exists is
        // brought to the front afterwards.
        auto *owner = qobject_cast<QWidget *>(MainWindow.data());
        RunPrintEngine(owner, data, &PrintMaster, PrintDetail, title, PrintPreview, nullptr);
        if (owner) {
            owner->show();
            owner->raise();
            owner->activateWindow();
        }
    };
    return d;
}

} // namespace

DocumentDialogs &documentDialogs()
{
    // Built on first use, then shared by every form.
    static DocumentDialogs dialogs = defaultDialogs();
    return dialogs;
}

void resetDocumentDialogs()
{
    documentDialogs() = defaultDialogs();
}

// ---------------------------------------------------------------- creation

DocumentForm::DocumentForm(const DocumentSide &side, QWidget *parent)
    : FormPage(parent, ScaledFonts), m_side(side)
{
    createLines();
}

DocumentForm::~DocumentForm()
{
    // The widgets go while this is still a DocumentForm: their last signals and
    // events (focus leaving the grid, say) reach nothing half destroyed.
    m_closing = true;
    // Deletes only the direct child widgets. With m_closing set, the filters and handlers below
    // return at once while they go.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

void DocumentForm::createLines()
{
    m_lines = new Dataset(this);
    m_lines->setObjectName(QStringLiteral("cds_list"));
    addFields(*m_lines, LineFields);
    // The dataset runs cds_listCalcFields to round a line and work out its amounts.
    m_lines->setCalculation([this](Dataset &lines) { cds_listCalcFields(lines); });
    m_lines->open();
    // Sum 0 is the amount, sum 1 the cost. value(0) fills the total box and fixedValue(0) and (1)
    // give the profit.
    m_sums = new SumList(m_lines, this);
    m_sums->setObjectName(QStringLiteral("sum_list"));
    m_sums->addItem(QStringLiteral("d_spmoney"));
    m_sums->addItem(QStringLiteral("d_cbmoney"));
    connect(m_sums, &SumList::sumListChanged, this, &DocumentForm::sum_listSumListChanged);
}

void DocumentForm::setParts(const DocumentParts &parts)
{
    // Must come before FormCreate and FormShow, which use the panels, the grid and the buttons
    // taken here.
    m_parts = parts;
    for (QLineEdit *edit : {m_parts.pnl_fcom_edt->lineEdit(), m_parts.pnl_fdh_edt, m_parts.pnl_fpeople_edt,
                            m_parts.pnl_ftel_edt, m_parts.pnl_faddress_edt})
        edit->setMaxLength(MaxHeaderText);
    for (ButtonEdit *edit : m_parts.pnl_fother_edt)
        edit->lineEdit()->setMaxLength(MaxHeaderText);
    m_parts.pnl_fdate_edt->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_parts.pnl_fdate_edt->setCalendarPopup(true);
    m_parts.Edt_fmoney->setReadOnly(true);
    createGrid();
    createMenu();
    createFloatingButtons();

    connect(m_parts.SpeedButton1, &QAbstractButton::clicked, this, &DocumentForm::SpeedButton1Click);
    connect(m_parts.SpeedButton3, &QAbstractButton::clicked, this, &DocumentForm::SpeedButton3Click);
    connect(m_parts.btn_set, &QAbstractButton::clicked, this, &DocumentForm::btn_setClick);
    connect(m_parts.pnl_fcom_edt, &ButtonEdit::buttonClicked, this, &DocumentForm::pnl_fcom_edtButtonClick);
    // The three option pickers pass "fother1" to "fother3"; PickOption reads the last digit back.
    for (int i = 0; i < 3; ++i)
        connect(m_parts.pnl_fother_edt[i], &ButtonEdit::buttonClicked, this,
                [this, i] { PickOption(QStringLiteral("fother%1").arg(i + 1)); });
    m_parts.labels[Fdate]->installEventFilter(this);
}

void DocumentForm::createGrid()
{
    DataGrid *g = m_parts.grid;
    g->setDataset(m_lines);
    addColumns(*g, LineFields, LineColumns);
    g->findColumn(QStringLiteral("d_spmoney"))->setDisplayFormat(QStringLiteral("#0.00"));
    g->setReadOnly(false);
    g->setRowSelect(false);
    g->setRowIndicator(true);
    g->setColumnsMovable(true);
    g->setCurrentRowColor(CurrentLineColor);
    g->setKeyFilter([this](QKeyEvent *event) { return gridKeyPress(event); });
    // Grid focus drives the floating buttons and the sum recount. Viewport resizes re-place the
    // buttons.
    g->installEventFilter(this);
    g->viewport()->installEventFilter(this);
    // Any change to where the current line's cells appear moves the floating buttons with them.
    connect(m_lines, &Dataset::currentRowChanged, this, &DocumentForm::placeFloatingButtons);
    connect(g->verticalScrollBar(), &QScrollBar::valueChanged, this, &DocumentForm::placeFloatingButtons);
    connect(g->horizontalScrollBar(), &QScrollBar::valueChanged, this, &DocumentForm::placeFloatingButtons);
    connect(g->horizontalHeader(), &QHeaderView::sectionResized, this, &DocumentForm::placeFloatingButtons);
    connect(g->horizontalHeader(), &QHeaderView::sectionMoved, this, &DocumentForm::placeFloatingButtons);
}

void DocumentForm::createMenu()
{
    // Kind "ck" is the outbound side; it only changes the caption of the settings entry.
    const bool outbound = QLatin1String(m_side.kind) == QLatin1String("ck");
    Pop_set = createPopupMenu(
        this, QStringLiteral("Pop_set"),
        {{"MenuItem1", "保存表格布局", [this] { MenuItem1Click(); }},
         {"MenuItem4", outbound ? "出库单自定义设置" : "入库单自定义设置", [this] { MenuItem4Click(); }},
         {"MenuItem3", "打印模板设计", [this] { MenuItem3Click(); }},
         {"MenuItem2", "增加一行明细", [this] { MenuItem2Click(); }}},
        [] { return QSize(int(std::lround(140 * ScaleRate)), int(std::lround(37 * ScaleRate))); },
        m_parts.btn_set);
}

void DocumentForm::createFloatingButtons()
{
    QWidget *viewport = m_parts.grid->viewport();
    struct Button
    {
        QToolButton **button;
        const char *name;
        const char *tip;
        Face face;
    };
    const Button buttons[] = {
        {&gridbtn1, "gridbtn1", "选择商品", Face::Magnifier},
        {&grid_del, "grid_del", "删除该行", Face::Cross},
        {&gridbtndj, "gridbtndj", "历史入库单价", Face::Clock},
    };
    // Children of the viewport, so their geometry is in viewport coordinates and they scroll with
    // the cells. They stay hidden until placeFloatingButtons shows them.
    for (const Button &b : buttons) {
        *b.button = new QToolButton(viewport);
        (*b.button)->setObjectName(QLatin1String(b.name));
        (*b.button)->setToolTip(QString::fromUtf8(b.tip));
        (*b.button)->setIcon(drawnIcon(b.face));
        (*b.button)->setAutoRaise(true);
        (*b.button)->setFocusPolicy(Qt::NoFocus);
        (*b.button)->hide();
    }
    connect(gridbtn1, &QToolButton::clicked, this, &DocumentForm::gridbtn1Click);
    connect(grid_del, &QToolButton::clicked, this, &DocumentForm::grid_delClick);
    connect(gridbtndj, &QToolButton::clicked, this, &DocumentForm::gridbtndjClick);
}

void DocumentForm::FormCreate()
{
    applySessionFont();
    // A new number and today's date. A loaded document overwrites both in LoadDone.
    m_parts.pnl_fdh_edt->setText(NewBillNo());
    m_parts.pnl_fdate_edt->setDate(Clock::now().date());
    m_lines->field(QStringLiteral("d_spprice")).setDisplayFormat(sysmain.djformat);
    m_lines->field(QStringLiteral("d_spnum")).setDisplayFormat(sysmain.slformat);
    // Applies the stored grid layout. MenuItem1Click makes the same call with false and then
    // reports the layout as saved.
    GridLayout(m_parts.grid, QStringLiteral("gridset"), true);
    scaleForm(formsize::pageOr(this));
    // The size the layout was made for; resizeEvent measures each change from this size.
    m_arrangedSize = size();
    layoutHeader();
    // Shows the starting total, 0.00 on an empty dataset.
    sum_listSumListChanged();
}

void DocumentForm::FormShow()
{
    // The pickers opened from this form overwrite the shared CurId: the mode is fixed now.
    m_fno = CurId;
    if (!m_fno.isEmpty()) {
        // Until the stored document is here, a save would overwrite it with an empty one.
        m_saveAllowed = false;
        setSaving(false);
        // Without a request context, nothing is sent and saving stays disallowed.
        if (QObject *context = PageHost::requestContext(this))
            sendRequest(
                context,
                {QStringLiteral("s=") + QLatin1String(m_side.loadMethod), QStringLiteral("fno=") + m_fno},
                [this](const CheckedReply &reply) { LoadDone(reply); });
    } else {
        // The dataset is held still while the blank lines go in, and the cursor then returns to
        // the top.
        ControlsDisabled still(*m_lines);
        appendBlankLines(BlankLines);
        m_lines->first();
    }
    // Runs in both modes, so custom labels and visibility apply before any load reply arrives.
    ApplyFieldSettings();
}

// ---------------------------------------------------------------- settings tree

void DocumentForm::ApplyFieldSettings()
{
    const QString section = QLatin1String(m_side.settings);
    // Only members present in the section change anything. A member with no visibility setting
    // keeps the panel as it is now.
    if (JsonsetHasSection(section)) {
        for (int i = 0; i < 3; ++i) {
            const QString member = QStringLiteral("fother%1").arg(i + 1);
            if (!JsonsetHasMember(section, member))
                continue;
            m_parts.labels[Fother1 + i]->setText(JsonsetTitle(section, member));
            m_parts.panels[Fother1 + i]->setVisible(
                JsonsetVisible(section, member, !m_parts.panels[Fother1 + i]->isHidden()));
        }
    }
    const QString spbase = QStringLiteral("spbase");
    if (JsonsetHasSection(spbase)) {
        for (int i = 1; i <= 3; ++i) {
            const QString member = QStringLiteral("b_spother%1").arg(i);
            // The column is looked up before the member check, so d_other1 to d_other3 must exist
            // in the grid.
            GridColumn *column = m_parts.grid->findColumn(QStringLiteral("d_other%1").arg(i));
            if (!JsonsetHasMember(spbase, member))
                continue;
            column->setTitle(JsonsetTitle(spbase, member));
            column->setVisible(JsonsetVisible(spbase, member, column->isVisible()));
        }
        GridColumn *number = m_parts.grid->findColumn(QStringLiteral("d_spno"));
        number->setVisible(JsonsetVisible(spbase, QStringLiteral("b_spno"), number->isVisible()));
    }
    layoutHeader();
}

// The header flows like a panel of three per row: the visible custom fields close
// up in the third row, which disappears with all three hidden. The grid takes the room.
void DocumentForm::layoutHeader()
{
    QWidget *const *p = m_parts.panels;
    const int x0 = p[0]->x();
    const int y0 = p[0]->y();
    const int columnStep = p[1]->x() - x0;
    const int rowStep = p[3]->y() - y0;
    int slot = 0;
    for (int i = 0; i < 9; ++i) {
        if (p[i]->isHidden())
            continue;
        p[i]->move(x0 + (slot % 3) * columnStep, y0 + (slot / 3) * rowStep);
        ++slot;
    }
    const int rows = (slot + 2) / 3;
    m_parts.Pnl_top->resize(m_parts.Pnl_top->width(), 2 * y0 + rows * rowStep);
    // The grid starts just below the header and reaches down to the bottom bar, never with a
    // negative height.
    const int gridTop = m_parts.Pnl_top->geometry().bottom() + 1;
    m_parts.grid->setGeometry(m_parts.grid->x(), gridTop, m_parts.grid->width(),
                              std::max(0, m_parts.Pnl_bottom->y() - gridTop));
    placeFloatingButtons();
}

// ---------------------------------------------------------------- lines

void DocumentForm::appendBlankLines(int count)
{
    for (int i = 0; i < count; ++i) {
        m_lines->append();
        // An empty product number marks the line as blank. Each line is posted at once so the next
        // append starts a new one.
        m_lines->field(QStringLiteral("d_spno")).setText(QString());
        m_lines->post();
    }
}

void DocumentForm::appendLoadedLine(const Json &line)
{
    m_lines->append();
    const auto spno = line.find("d_spno");
    // A missing d_spno becomes empty text. The other members go through setTextOrNull, and the
    // float fields convert that text themselves.
    m_lines->field(QStringLiteral("d_spno")).setText(spno == line.end() ? QString() : json::text(*spno));
    for (const char *member : LoadedMembers)
        m_lines->field(QLatin1String(member)).setTextOrNull(json::text(line, member));
    Field &cost = m_lines->field(QStringLiteral("d_cbprice"));
    // Only sides that keep cost take the stored cost; the others store 0.
    if (m_side.keepsCost)
        cost.setTextOrNull(json::text(line, "d_cbprice"));
    else
        cost.setDouble(0);
    m_lines->post();
}

// Quantity and price are kept to the ledger's decimals, so that what the grid shows,
// what the amount is made of, what is sent and what is printed are one number.
void DocumentForm::cds_listCalcFields(Dataset &lines)
{
    Field &quantity = lines.field(QStringLiteral("d_spnum"));
    Field &price = lines.field(QStringLiteral("d_spprice"));
    Field &cost = lines.field(QStringLiteral("d_cbprice"));
    // Quantity is rounded to sysmain.num_sl decimals and price to num_dj; a null value stays null.
    if (!quantity.isNull())
        quantity.setDouble(RoundDec(sysmain.num_sl, quantity.toDouble()));
    if (!price.isNull())
        price.setDouble(RoundDec(sysmain.num_dj, price.toDouble()));
    if (!m_side.keepsCost) {
        cost.setDouble(0);
        lines.field(QStringLiteral("d_cbmoney")).setDouble(0);
    }
    // A cleared price or quantity leaves no amount behind, so the total follows.
    if (price.isNull() || quantity.isNull()) {
        lines.field(QStringLiteral("d_spmoney")).clear();
        if (m_side.keepsCost)
            lines.field(QStringLiteral("d_cbmoney")).clear();
        return;
    }
    // A line with no product name keeps whatever amount it has, so blank lines stay blank.
    if (lines.field(QStringLiteral("d_spname")).text().isEmpty())
        return;
    // Price 2.5 with quantity 3 gives an amount of 7.50, rounded to two decimals. The cost amount
    // is made the same way from the cost price.
    lines.field(QStringLiteral("d_spmoney")).setDouble(RoundDec(2, price.toDouble() * quantity.toDouble()));
    if (m_side.keepsCost)
        lines.field(QStringLiteral("d_cbmoney"))
            .setDouble(RoundDec(2, cost.toDouble() * quantity.toDouble()));
}

void DocumentForm::sum_listSumListChanged()
{
    // Sums can still change while the children are deleted in the destructor. The total box is not
    // touched then.
    if (m_closing)
        return;
    m_parts.Edt_fmoney->setText(formatFloat(QStringLiteral("0.00"), m_sums->value(0)));
}

void DocumentForm::pnl_fdate_labClick()
{
    // A click on the date label only refreshes the total box.
    sum_listSumListChanged();
}

void DocumentForm::grid_delClick()
{
    // Removes the current line; an empty dataset is left alone.
    if (!m_lines->isEmpty())
        m_lines->remove();
}

void DocumentForm::MenuItem2Click()
{
    appendBlankLines(1);
}

void DocumentForm::MenuItem1Click()
{
    GridLayout(m_parts.grid, QStringLiteral("gridset"), false);
    MessageBox::show(text::LayoutSaved, this);
}

// ---------------------------------------------------------------- pickers

void DocumentForm::pnl_fcom_edtButtonClick()
{
    // The form's own side, whatever the shared DocumentType says by now.
    const std::optional<Tpeople> party = documentDialogs().pickParty(this, QLatin1String(m_side.kind));
    // No value means the picker was cancelled, and the header is left unchanged.
    if (!party)
        return;
    m_parts.pnl_fcom_edt->setText(party->pname);
    assignText(m_parts.pnl_fpeople_edt, party->ppeople);
    assignText(m_parts.pnl_ftel_edt, party->ptel);
    assignText(m_parts.pnl_faddress_edt, party->paddress);
}

void DocumentForm::gridbtn1Click()
{
    const QString customer = trimBlanks(m_parts.pnl_fcom_edt->text());
    // Sides that need a counterpart refuse to pick products until one is filled in. The message
    // quotes that panel's own label.
    if (m_side.needsCounterpart && customer.isEmpty()) {
        MessageBox::show(
            QStringLiteral("请先填写或选择【") + m_parts.labels[Fcom]->text() + QStringLiteral("】"), this);
        m_parts.pnl_fcom_edt->lineEdit()->setFocus();
        return;
    }
    const std::optional<QStringList> picked =
        documentDialogs().pickProduct(this, customer, QLatin1String(m_side.kind));
    if (!picked)
        return;
    // An open cell editor is committed first, so its text does not land on top of the picked
    // product.
    commitGridEdit();
    if (m_lines->isEmpty())
        appendBlankLines(1);
    m_lines->edit();
    for (const PickedText &t : PickedTexts)
        m_lines->field(QLatin1String(t.field))
            .setTextOrNull(SpbaseSelValue(*picked, QLatin1String(t.member)));
    const QString price = SpbaseSelValue(*picked, QLatin1String(m_side.priceMember));
    const QString cost =
        m_side.keepsCost ? SpbaseSelValue(*picked, QStringLiteral("b_cbprice")) : QStringLiteral("0");
    m_lines->field(QStringLiteral("d_spprice")).setTextOrNull(price);
    // The amount starts equal to the price, which matches the quantity of 1 set below.
    m_lines->field(QStringLiteral("d_spmoney")).setTextOrNull(price);
    m_lines->field(QStringLiteral("d_cbprice")).setTextOrNull(cost);
    m_lines->field(QStringLiteral("d_cbmoney")).setTextOrNull(cost);
    m_lines->field(QStringLiteral("d_spnum")).setDouble(1);
    m_lines->post();
}

void DocumentForm::PickOption(const QString &name)
{
    // "fother2" gives index 1. A name whose last character is not 1 to 3 is ignored.
    const int index = name.right(1).toInt() - 1;
    if (index < 0 || index > 2)
        return;
    ButtonEdit *edit = m_parts.pnl_fother_edt[index];
    const std::optional<QString> chosen =
        documentDialogs().pickCategory(this, name, m_parts.labels[Fother1 + index]->text());
    if (chosen)
        edit->setText(*chosen);
    // Focus returns to the edit whether or not an option was chosen.
    edit->lineEdit()->setFocus();
}

void DocumentForm::gridbtndjClick()
{
    commitGridEdit();
    if (m_lines->isEmpty() || m_lines->field(QStringLiteral("d_spname")).text().isEmpty()) {
        MessageBox::show(text::NoProductForHistory, this);
        return;
    }
    // The line the prices are for, wherever the cursor is when the dialog closes.
    const RowHandle line = m_lines->currentHandle();
    const std::optional<QString> price = documentDialogs().pickHistoryPrice(
        this, m_lines->field(QStringLiteral("d_spno")).text(), m_parts.pnl_fcom_edt->text());
    // No price chosen (an empty history) leaves the line's price as it is.
    bool isNumber = false;
    // Without a price, or with text that is not a number, isNumber stays false and nothing
    // changes.
    const double value = price ? price->toDouble(&isNumber) : 0;
    // locate fails if the line was removed while the dialog was open.
    if (!isNumber || !m_lines->locate(line))
        return;
    m_lines->edit();
    m_lines->field(QStringLiteral("d_spprice")).setDouble(value);
    m_lines->post();
}

// ---------------------------------------------------------------- grid

bool DocumentForm::gridKeyPress(QKeyEvent *event)
{
    // Returning true swallows the key. Tab, Backtab, Escape and keys that produce no text always
    // reach the grid.
    const QModelIndex current = m_parts.grid->currentIndex();
    const QString typed = event->text();
    if (!current.isValid() || typed.isEmpty() || event->key() == Qt::Key_Tab ||
        event->key() == Qt::Key_Backtab || event->key() == Qt::Key_Escape)
        return false;
    const QString field = m_parts.grid->column(current.column()).fieldName();
    const QChar c = typed.front();
    // Only printable text starts typing: on X11 Delete carries U+007F, Backspace U+0008.
    if (isOneOf(field, ProductColumns) && c.isPrint()) {
        if (m_side.productHint)
            MessageBox::show(QString::fromUtf8(m_side.productHint), this);
        gridbtn1Click();
        return true;
    }
    if (field != QLatin1String("d_spnum") && field != QLatin1String("d_spprice"))
        return false;
    // Control characters (Backspace, Enter, the edit shortcuts) go on; of the rest
    // only digits and the point, which the cell's validator checks once more.
    return c.isPrint() && !c.isDigit() && c != QLatin1Char('.');
}

void DocumentForm::placeFloatingButtons()
{
    // The "shown" flag is set on the grid's first focus-in. Until then the buttons never appear.
    if (m_closing || !gridbtn1 || !gridbtn1->property("shown").toBool())
        return;
    DataGrid *g = m_parts.grid;
    const GridColumn *name = g->findColumn(QStringLiteral("d_spname"));
    const int row = m_lines->row();
    // The name cell of the current line. It is empty when there is no current line or the column
    // is hidden, and then all three buttons hide.
    const QRect cell = row < 0 ? QRect() : g->visualRect(g->model()->index(row, name->index()));
    if (cell.isEmpty() || !g->viewport()->rect().intersects(cell)) {
        gridbtn1->hide();
        grid_del->hide();
        gridbtndj->hide();
        return;
    }
    // The magnifier sits at the right end of the name cell: with the cell's right edge at 299, it
    // spans x 268 to 299.
    gridbtn1->setGeometry(cell.right() + 1 - FloatingButtonWidth, cell.top(), FloatingButtonWidth,
                          cell.height());
    // With a grid 800 wide and its viewport at x 20, gridRight is 780 and the delete button starts
    // at 725.
    const int gridRight = g->width() - g->viewport()->x();
    grid_del->setGeometry(gridRight - DeleteButtonOffset, cell.top(), FloatingButtonWidth, cell.height());
    gridbtn1->show();
    grid_del->show();
    // The earlier prices sit at the left end of the price cell they would replace: the
    // price itself stands on the right.
    const GridColumn *price = g->findColumn(QStringLiteral("d_spprice"));
    const QRect priceCell = g->visualRect(g->model()->index(row, price->index()));
    // The history button appears only on sides with price history and only while the price column
    // is shown.
    const bool showPrices = m_side.priceHistory && price->isVisible() && !priceCell.isEmpty();
    if (showPrices)
        gridbtndj->setGeometry(priceCell.left(), priceCell.top(), HistoryButtonWidth, priceCell.height());
    gridbtndj->setVisible(showPrices);
}

bool DocumentForm::eventFilter(QObject *watched, QEvent *event)
{
    if (m_closing)
        return false;
    if (watched == m_parts.grid && event->type() == QEvent::FocusIn) {
        gridbtn1->setProperty("shown", true);
        placeFloatingButtons();
    } else if (watched == m_parts.grid && event->type() == QEvent::FocusOut) {
        // Leaving the grid recounts the sums, so the total follows edits made in the cells.
        m_sums->recalc();
    } else if (watched == m_parts.grid->viewport() && event->type() == QEvent::Resize) {
        placeFloatingButtons();
    } else if (watched == m_parts.labels[Fdate] && event->type() == QEvent::MouseButtonRelease) {
        pnl_fdate_labClick();
    }
    // Every event also goes on to the base class; nothing is consumed here.
    return FormPage::eventFilter(watched, event);
}

// The page follows its area (the right bar hidden or shown): the header, the grid and the
// bottom bar stretch, the bottom buttons keep to the right. Scaling again would not do:
// the resizer scales the grid's row heights from their current values each time.
void DocumentForm::resizeEvent(QResizeEvent *event)
{
    FormPage::resizeEvent(event);
    // Nothing moves until FormCreate has recorded a size, or when the size is unchanged.
    if (m_closing || !m_arrangedSize.isValid() || size() == m_arrangedSize)
        return;
    const int dx = width() - m_arrangedSize.width();
    const int dy = height() - m_arrangedSize.height();
    // The new size becomes the baseline before anything moves, so the next change is measured from
    // here. Growing from 1000 to 1200 wide widens the header, grid and bottom bar by 200 and moves
    // the three buttons 200 to the right.
    m_arrangedSize = size();
    QWidget *bottom = m_parts.Pnl_bottom;
    m_parts.Pnl_top->resize(m_parts.Pnl_top->width() + dx, m_parts.Pnl_top->height());
    m_parts.grid->resize(m_parts.grid->width() + dx, m_parts.grid->height());
    bottom->setGeometry(bottom->x(), bottom->y() + dy, bottom->width() + dx, bottom->height());
    for (QWidget *button :
         {static_cast<QWidget *>(m_parts.SpeedButton1), static_cast<QWidget *>(m_parts.btn_set),
          static_cast<QWidget *>(m_parts.SpeedButton3)})
        button->move(button->x() + dx, button->y());
    // layoutHeader then sets the grid's height from the bottom bar's new position.
    layoutHeader();
}

void DocumentForm::commitGridEdit()
{
    DataGrid *g = m_parts.grid;
    // An open editor's text is pushed into the dataset and the editor closed. Then a pending line
    // edit is posted.
    if (QWidget *editor = g->indexWidget(g->currentIndex())) {
        emit g->itemDelegate()->commitData(editor);
        emit g->itemDelegate()->closeEditor(editor);
    }
    if (m_lines->isEditing())
        m_lines->post();
}

// ---------------------------------------------------------------- menu

void DocumentForm::btn_setClick()
{
    const int left = m_parts.btn_set->mapToGlobal(QPoint(0, 0)).x();
    // The menu opens above the bottom bar, left-aligned with the settings button.
    const int top = m_parts.Pnl_bottom->mapToGlobal(QPoint(0, 0)).y() - Pop_set->sizeHint().height();
    Pop_set->popup(QPoint(left, top));
}

void DocumentForm::MenuItem4Click()
{
    // Without right "99", only the message is shown.
    if (!HasRight(QStringLiteral("99"))) {
        MessageBox::show(text::MainAccountOnly, this);
        return;
    }
    JsonsetPage = m_side.settingsPage;
    // The field settings are re-applied only when the dialog is accepted.
    if (documentDialogs().editFieldSettings(this, JsonsetPage))
        ApplyFieldSettings();
}

void DocumentForm::MenuItem3Click()
{
    // A cell still being typed into is committed first, so the templates see the current lines.
    commitGridEdit();
    documentDialogs().designTemplates(this, QLatin1String(m_side.kind));
}

// ---------------------------------------------------------------- load and save

void DocumentForm::LoadDone(const CheckedReply &reply)
{
    const Json &head = reply.object("fitems");
    const Json &lines = reply.array("slist");
    // Each header key is read from fitems; the order here is the order the boxes are filled in.
    static const HeaderIndex loadOrder[] = {Fcom,    Fdate, Fdh,      Fother1, Fother2,
                                            Fpeople, Ftel,  Faddress, Fother3};
    for (const HeaderIndex i : loadOrder) {
        const QString value = json::text(head, HeaderKeys[i]);
        // The date comes as text and is converted with StrToDate.
        if (i == Fdate)
            m_parts.pnl_fdate_edt->setDate(StrToDate(value));
        else
            assignText(fieldEdit(i), value);
    }
    // The stored total is shown until the sums next change and replace it.
    m_parts.Edt_fmoney->setText(json::text(head, "fmoney"));
    {
        ControlsDisabled still(*m_lines);
        for (const Json &line : lines)
            appendLoadedLine(line);
        // The stored lines come first, then 20 blank lines, with the cursor moved to the top.
        appendBlankLines(BlankLines);
        m_lines->first();
    }
    // Only now does saving become possible; FormShow had blocked it.
    m_saveAllowed = true;
    setSaving(false);
}

QLineEdit *DocumentForm::fieldEdit(int index) const
{
    switch (index) {
    case Fcom:
        return m_parts.pnl_fcom_edt->lineEdit();
    case Fdh:
        return m_parts.pnl_fdh_edt;
    case Fpeople:
        return m_parts.pnl_fpeople_edt;
    case Ftel:
        return m_parts.pnl_ftel_edt;
    case Faddress:
        return m_parts.pnl_faddress_edt;
    case Fdate:
        // The date edit's inner line edit. fieldText reads the date from the date edit itself.
        return m_parts.pnl_fdate_edt->findChild<QLineEdit *>();
    default:
        // Fother1 to Fother3 map to pnl_fother_edt[0] to [2].
        return m_parts.pnl_fother_edt[index - Fother1]->lineEdit();
    }
}

int DocumentForm::firstBadLine()
{
    const Dataset &ds = *m_lines;
    const int name = ds.field(QStringLiteral("d_spname")).index();
    const int quantity = ds.field(QStringLiteral("d_spnum")).index();
    const int price = ds.field(QStringLiteral("d_spprice")).index();
    const int amount = ds.field(QStringLiteral("d_spmoney")).index();
    for (int row = 0; row < ds.recordCount(); ++row) {
        // Lines without a product name are skipped. A missing quantity moves focus to its cell; a
        // missing price or amount only moves the cursor to the line. Returns the row found, or -1.
        if (ds.text(row, name).isEmpty())
            continue;
        if (ds.isNull(row, quantity)) {
            MessageBox::show(text::QuantityMissing, this);
            m_lines->setRow(row);
            DataGrid *g = m_parts.grid;
            g->setCurrentIndex(g->model()->index(row, g->findColumn(QStringLiteral("d_spnum"))->index()));
            g->setFocus();
            return row;
        }
        if (ds.isNull(row, price) || ds.isNull(row, amount)) {
            MessageBox::show(text::PriceMissing, this);
            m_lines->setRow(row);
            return row;
        }
    }
    return -1;
}

void DocumentForm::SaveDocument(bool print)
{
    // Refused until the document is loaded, after a save has succeeded, and while a save is in
    // flight.
    if (!m_saveAllowed || m_saving)
        return;
    commitGridEdit();
    m_lines->first();
    // Only the first line is checked for a product, so a document whose first line is blank is
    // refused.
    if (m_lines->isEmpty() || m_lines->field(QStringLiteral("d_spname")).text().isEmpty()) {
        MessageBox::show(text::FillTableFirst, this);
        return;
    }
    if (firstBadLine() >= 0) {
        // firstBadLine has already shown its own message and moved to the line; this message
        // follows it.
        MessageBox::show(text::FillTableFirst, this);
        return;
    }
    QObject *context = PageHost::requestContext(this);
    // With no context nothing is sent, and the save buttons stay enabled.
    if (!context)
        return;
    setSaving(true);
    // Whatever stops the reply before the save is confirmed lets the user try again.
    sendRequest(
        context, saveFields(print), [this](const CheckedReply &reply) { SaveDone(reply); },
        RequestOptions().beforeRule([this] { setSaving(false); }));
}

QString DocumentForm::fieldText(int index) const
{
    return index == Fdate ? m_parts.pnl_fdate_edt->text() : fieldEdit(index)->text();
}

QStringList DocumentForm::saveFields(bool print) const
{
    // An empty document number inserts a new document; any other number updates that document.
    QStringList fields{QStringLiteral("s=") + (m_fno.isEmpty() ? QStringLiteral("Wfstock.kucuninsert")
                                                               : QStringLiteral("Wfstock.kucunupdate"))};
    if (print)
        fields << QStringLiteral("isprint=yes");
    fields << QStringLiteral("fno=") + m_fno << QStringLiteral("ftype=") + QLatin1String(m_side.kind);
    static const HeaderIndex sendOrder[] = {Fdh,      Fdate,   Fcom,    Fpeople, Ftel,
                                            Faddress, Fother1, Fother2, Fother3};
    for (const HeaderIndex i : sendOrder)
        fields << QLatin1String(HeaderKeys[i]) + QLatin1Char('=') + fieldText(i);
    // Exact in fixed point when both sums are; beyond that range as near as doubles get.
    qint64 fixedProfit = 0;
    // The profit is the amount sum minus the cost sum. Sums of 125.50 and 80.25 give "45.25". It
    // is exact while both sums are exact and the subtraction does not overflow.
    const bool exact = m_sums->isExact(0) && m_sums->isExact(1) &&
                       !__builtin_sub_overflow(m_sums->fixedValue(0), m_sums->fixedValue(1), &fixedProfit);
    const double profit = exact ? double(fixedProfit) / SumList::kScale : m_sums->value(0) - m_sums->value(1);
    fields << QStringLiteral("fname=") + sysmain.sname
           << QStringLiteral("flirun=") + formatFloat(QStringLiteral("0.00"), profit)
           << QStringLiteral("fmoney=") + m_parts.Edt_fmoney->text()
           << QStringLiteral("sinfo=") + DetailToJson(m_lines);
    return fields;
}

void DocumentForm::setSaving(bool saving)
{
    m_saving = saving;
    // Print and save need both a permitted save and no save in flight. The settings button is
    // locked only during a save.
    const bool enabled = m_saveAllowed && !m_saving;
    m_parts.SpeedButton1->setEnabled(enabled);
    m_parts.SpeedButton3->setEnabled(enabled);
    m_parts.btn_set->setEnabled(!m_saving);
}

void DocumentForm::SaveDone(const CheckedReply &reply)
{
    // The document is stored: this form's life ends with the list that replaces it.
    m_saveAllowed = false;
    setSaving(false);
    MessageBox::show(text::Saved, this);
    // The reply's print flags decide what happens next: a preview of the template text it returns,
    // or the template designer.
    PrintAfterSave({reply.text("isprint"), reply.text("showprint"), reply.text("jsonmob")},
                   {[this](const QString &templateText) {
                        documentDialogs().previewPrint(this, QString::fromUtf8(m_side.printTitle),
                                                       templateText);
                    },
                    [this] { documentDialogs().designTemplates(this, QLatin1String(m_side.kind)); }});
    // Pressing the side's list button by name switches the page to the document list, but only
    // when MainWindow exists.
    if (MainWindow)
        findbyname::press(MainWindow, QLatin1String(m_side.listButton));
}
