/*
 * Builds and runs the product add and change dialog. buildFields creates one labelled box per
 * Fields entry inside Flow_top, arrangeFields lays the visible boxes out in two columns, and
 * ApplyCustomFields retitles or hides the three spare fields from the spbase settings section.
 * editProduct hands the product over through CurId and CurSpbase, and FormShow reads them to fill
 * the boxes or to propose a new article number. btn_okClick checks and completes the boxes, sends
 * an insert or update and copies the boxes into CurSpbase. SaveDone shows the service's message,
 * takes over a new id and accepts the dialog.
 */
#include "masterdata/u_spbase_add.h"
#include "masterdata/masterlist.h"
#include "ui_u_spbase_add.h"

#include "masterdata/u_fenlei_sel.h"
#include "platform/core/blanks.h"
#include "platform/core/clock.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/buttonlook.h"
#include "platform/widgets/floatedit.h"
#include "platform/widgets/fonts.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/wholetext.h"
#include "servicerequest.h"
#include "session/Easysize.h"
#include "session/u_jsonset.h"
#include "u_data.h"
#include "u_data_ui.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Decides which kind of box buildFields makes for a field.
enum class Entry
{
    // A plain line edit.
    Text,
    Category, // text with the category picker's button
    Price,    // the ledger's price decimals
    Stock,    // the ledger's quantity decimals
};

// One entry box: its field name, caption, box kind, maximum length and the Tspbase member it is
// filled from and copied to.
struct EntryField
{
    const char *name;
    const char *caption;
    Entry entry;
    // Maximum number of characters, set with setMaxLength.
    int limit;
    // Member used both by FormShow to fill the box and by copyToCurSpbase to store its text.
    QString Tspbase::*member;
};

// In the order Flow_top lays them out.
const EntryField Fields[] = {
    {"b_spname", "商品名称", Entry::Text, 100, &Tspbase::b_spname},
    {"b_spno", "货      号", Entry::Text, 40, &Tspbase::b_spno},
    {"b_spxh", "型号规格", Entry::Text, 60, &Tspbase::b_spxh},
    {"b_fenlei", "商品分类", Entry::Category, 60, &Tspbase::b_fenlei},
    {"b_spdw", "商品单位", Entry::Text, 60, &Tspbase::b_spdw},
    {"b_sp2num", "商品条码", Entry::Text, 100, &Tspbase::b_sp2num},
    {"b_spother1", "备用1", Entry::Text, 100, &Tspbase::b_spother1},
    {"b_spother2", "备用2", Entry::Text, 100, &Tspbase::b_spother2},
    {"b_cgprice", "入库单价", Entry::Price, 12, &Tspbase::b_cgprice},
    {"b_cbprice", "成本单价", Entry::Price, 12, &Tspbase::b_cbprice},
    {"b_kunum", "初始库存", Entry::Stock, 12, &Tspbase::b_kunum},
    {"b_spprice", "销售单价", Entry::Price, 12, &Tspbase::b_spprice},
    {"b_spother3", "备用3", Entry::Text, 100, &Tspbase::b_spother3},
};

// The fields of the save request, in the order they are sent.
const char *const RequestOrder[] = {"b_spno",     "b_spname",   "b_cbprice", "b_fenlei",  "b_spxh",
                                    "b_sp2num",   "b_spdw",     "b_spprice", "b_cgprice", "b_kunum",
                                    "b_spother1", "b_spother2", "b_spother3"};

// The spare fields whose caption and visibility come from the spbase settings section.
const char *const CustomFields[] = {"b_spother1", "b_spother2", "b_spother3"};

// Boxes that get "0" when left empty; the purchase price is sent as typed.
const char *const ZeroDefaults[] = {"b_spprice", "b_cbprice", "b_kunum"};

// One required box and the message shown when it is empty.
struct Check
{
    const char *field;
    const char *message;
};

// Run in this order; the first empty box is named and takes the focus.
const Check SaveChecks[] = {
    {"b_spname", "请输入商品名称"},
    {"b_spno", "请输入商品货号"},
};

// Settings section read by ApplyCustomFields.
const QString SpbaseSection = QStringLiteral("spbase");
// Label width in design pixels.
constexpr int LabelWidth = 76;
// Panel height; each box is 4 pixels shorter, so 30.
constexpr int RowHeight = 34;

// The field name as a QString, used to build the widgets' object names.
QString fieldName(const EntryField &field)
{
    return QString::fromLatin1(field.name);
}

} // namespace

// A non-empty id means a change, so CurSpbase takes the given product. An empty id leaves
// CurSpbase untouched, and FormShow starts a new product.
std::optional<Tspbase> editProduct(QWidget *parent, const Tspbase &product)
{
    CurId = product.id;
    if (!CurId.isEmpty())
        CurSpbase = product;
    return execForm<TF_spbase_add>(parent, CurSpbase);
}

// buildFields has to run before the category box is looked up by name, and FormCreate runs after
// it so the spare fields can be applied to built panels.
TF_spbase_add::TF_spbase_add(QWidget *popupParent)
    : FormDialog(popupParent, DesignFonts), ui(std::make_unique<Ui::TF_spbase_add>())
{
    ui->setupUi(this);
    setOutlinedLook(ui->btn_sysset);
    setupTitleStrip(ui->img_title, ui->l_title, ui->cySkinButton1);
    buildFields();
    connect(ui->btn_ok, &QPushButton::clicked, this, &TF_spbase_add::btn_okClick);
    connect(ui->btn_sysset, &QPushButton::clicked, this, &TF_spbase_add::btn_syssetClick);
    // Found by the pnl_b_fenlei_edt name that buildFields gives the ButtonEdit.
    auto *category = findChild<ButtonEdit *>(QStringLiteral("pnl_b_fenlei_edt"));
    connect(category, &ButtonEdit::buttonClicked, this, &TF_spbase_add::pnl_b_fenlei_edtButtonClick);
    FormCreate();
}

TF_spbase_add::~TF_spbase_add() = default;

void TF_spbase_add::buildFields()
{
    for (const EntryField &field : Fields) {
        const QString name = fieldName(field);
        auto *panel = new QWidget(ui->Flow_top);
        // Naming scheme pnl_<field>, with _lab and _edt suffixes; panel(), ApplyCustomFields and
        // the constructor find widgets by these names.
        panel->setObjectName(QStringLiteral("pnl_") + name);
        panel->setFixedHeight(RowHeight);
        auto *row = new QHBoxLayout(panel);
        row->setContentsMargins(0, 0, 12, 0);
        row->setSpacing(6);
        auto *label = new QLabel(QString::fromUtf8(field.caption), panel);
        label->setObjectName(panel->objectName() + QStringLiteral("_lab"));
        label->setFixedWidth(LabelWidth);
        label->setTextFormat(Qt::PlainText);
        row->addWidget(label);

        QLineEdit *edit = nullptr;
        QWidget *box = nullptr;
        if (field.entry == Entry::Category) {
            auto *buttonEdit = new ButtonEdit(panel);
            buttonEdit->button()->setText(QStringLiteral("…"));
            buttonEdit->button()->setToolTip(QStringLiteral("选择商品分类"));
            edit = buttonEdit->lineEdit();
            box = buttonEdit;
        } else if (field.entry == Entry::Text) {
            edit = new QLineEdit(panel);
            box = edit;
        } else {
            auto *floatEdit = new FloatEdit(panel);
            // Price boxes take sysmain.num_dj decimals, stock boxes sysmain.num_sl.
            const int decimals = field.entry == Entry::Price ? sysmain.num_dj : sysmain.num_sl;
            floatEdit->setValidator(new DecimalsValidator(decimals, floatEdit));
            // Number boxes start at "0", so a new product shows zero prices and stock.
            floatEdit->setText(QStringLiteral("0"));
            edit = floatEdit;
            box = edit;
        }
        box->setObjectName(panel->objectName() + QStringLiteral("_edt"));
        box->setFixedHeight(RowHeight - 4);
        // The limit applies to the line edit itself, which for the category field is the one
        // inside the ButtonEdit.
        edit->setMaxLength(field.limit);
        row->addWidget(box, 1);
        // m_edits is filled in Fields order, so m_edits[i] belongs to Fields[i]; edit(), FormShow
        // and copyToCurSpbase rely on this.
        m_edits.push_back(edit);
    }
    edit("b_kunum")->setToolTip(QStringLiteral("库存数量会自动根据入库和出库增减"));
    arrangeFields();
}

// Two columns in table order; hidden panels leave no gap.
void TF_spbase_add::arrangeFields()
{
    // The old layout is deleted first because a widget takes only one layout; the panels stay, as
    // they are children of Flow_top.
    delete ui->Flow_top->layout();
    auto *grid = new QGridLayout(ui->Flow_top);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(14);
    int placed = 0;
    for (const EntryField &field : Fields) {
        QWidget *box = panel(field.name);
        if (box->isHidden())
            continue;
        // Placement counts only visible panels. With b_spother1 hidden, b_spother2 moves up to
        // slot 6, which is row 3, column 0.
        grid->addWidget(box, placed / 2, placed % 2);
        ++placed;
    }
    // Stretch goes to the row below the last used one: 13 visible panels fill rows 0 to 6, so row
    // 7 takes the spare height.
    grid->setRowStretch((placed + 1) / 2, 1);
}

QLineEdit *TF_spbase_add::edit(const char *field) const
{
    // Linear search by name; an unknown name gives nullptr.
    for (size_t i = 0; i < std::size(Fields); ++i) {
        if (qstrcmp(Fields[i].name, field) == 0)
            return m_edits[i];
    }
    return nullptr;
}

QWidget *TF_spbase_add::panel(const char *field) const
{
    // Only direct children of Flow_top are searched, which is where buildFields puts the panels.
    return ui->Flow_top->findChild<QWidget *>(QStringLiteral("pnl_") + QLatin1String(field),
                                              Qt::FindDirectChildrenOnly);
}

void TF_spbase_add::FormCreate()
{
    applySessionFont();
    ApplyCustomFields();
    // Width is half of MainWidth, rounded half to even, and height is PageHeight less 180.
    scaleForm(QSize(RoundHalfEven(MainWidth * 0.5), PageHeight - 180));
}

// Without a "spbase" section, or without the field in it, the field keeps its
// design caption and stays visible.
void TF_spbase_add::ApplyCustomFields()
{
    for (const char *field : CustomFields) {
        const QString member = QString::fromLatin1(field);
        if (!JsonsetHasMember(SpbaseSection, member))
            continue;
        // The label is found by the pnl_<field>_lab name set in buildFields.
        ui->Flow_top->findChild<QLabel *>(QStringLiteral("pnl_") + member + QStringLiteral("_lab"))
            ->setText(JsonsetTitle(SpbaseSection, member));
        // A field stays visible unless the section says otherwise, since true is passed as the
        // default.
        panel(field)->setHidden(!JsonsetVisible(SpbaseSection, member, true));
    }
    // Re-laid out so hidden spare fields leave no gap.
    arrangeFields();
}

void TF_spbase_add::FormShow()
{
    // btn_okClick and SaveDone decide between insert and update by m_id, which is taken from CurId
    // here.
    m_id = CurId;
    auto *stockLabel = ui->Flow_top->findChild<QLabel *>(QStringLiteral("pnl_b_kunum_lab"));
    if (m_id.isEmpty()) {
        setWindowTitle(QStringLiteral("增加商品资料"));
        stockLabel->setText(QStringLiteral("初始库存"));
        // Unix seconds without the first four digits: six digits since 2001.
        edit("b_spno")->setText(QString::number(Clock::now().toSecsSinceEpoch()).mid(4));
    } else {
        stockLabel->setText(QStringLiteral("当前库存"));
        // When changing a product the stock box is hidden and the layout rebuilt, but its value
        // from CurSpbase is still filled in and sent.
        panel("b_kunum")->hide();
        arrangeFields();
        setWindowTitle(QStringLiteral("修改商品资料"));
        // Fills every box from the member of CurSpbase that matches it.
        for (size_t i = 0; i < std::size(Fields); ++i)
            assignText(m_edits[i], CurSpbase.*Fields[i].member);
    }
    ui->l_title->setText(windowTitle());
}

void TF_spbase_add::btn_okClick()
{
    // While a save is pending the button is disabled, and a call that bypasses the button returns
    // here too.
    if (!ui->btn_ok->isEnabled())
        return;
    // The first required box found empty stops the save.
    for (const Check &check : SaveChecks) {
        if (trimBlanks(edit(check.field)->text()).isEmpty()) {
            MessageBox::show(QString::fromUtf8(check.message), this);
            edit(check.field)->setFocus();
            return;
        }
    }
    // An empty category is saved as masterlist::Unclassified.
    if (trimBlanks(edit("b_fenlei")->text()).isEmpty())
        edit("b_fenlei")->setText(masterlist::Unclassified);
    // Each zero-default box left empty is set to "0" before the request is built.
    for (const char *field : ZeroDefaults) {
        if (trimBlanks(edit(field)->text()).isEmpty())
            edit(field)->setText(QStringLiteral("0"));
    }

    QStringList fields;
    // Each field goes as name=text, untrimmed, in RequestOrder.
    for (const char *field : RequestOrder)
        fields << QLatin1String(field) + QLatin1Char('=') + edit(field)->text();
    // A new product is sent with id=0 and the insert service; a change is sent with its own id and
    // the update service.
    if (m_id.isEmpty())
        fields << QStringLiteral("s=wspbase.insert") << QStringLiteral("id=0");
    else
        fields << QStringLiteral("s=wspbase.update") << QStringLiteral("id=") + m_id;
    // Until the reply: a second press would store the product twice.
    ui->btn_ok->setEnabled(false);
    // Once done() has set m_closed, a late reply is dropped instead of reaching SaveDone.
    sendRequest(this, fields, &TF_spbase_add::SaveDone,
                RequestOptions().dropWhen([this] { return m_closed; }).beforeRule([this] {
                    ui->btn_ok->setEnabled(true);
                }));
    // CurSpbase takes the boxes' text right after the request is sent, before any reply arrives.
    copyToCurSpbase();
}

void TF_spbase_add::copyToCurSpbase() const
{
    for (size_t i = 0; i < std::size(Fields); ++i)
        CurSpbase.*Fields[i].member = m_edits[i]->text();
}

void TF_spbase_add::SaveDone(const CheckedReply &reply)
{
    // The service's own text, shown on success as the rule shows it on a refusal.
    MessageBox::show(reply.text("msg"), this);
    // A new product takes its id over, so that the opener's row can be changed at once.
    const Json &data = reply.data();
    // The id is taken only if the reply carries it as a string or a number; otherwise CurSpbase.id
    // stays as it was.
    const auto id = data.find("id");
    if (m_id.isEmpty() && id != data.end() && (id->is_string() || id->is_number()))
        CurSpbase.id = json::text(*id);
    // accept() closes the dialog, and the caller then reads CurSpbase.
    accept();
}

void TF_spbase_add::btn_syssetClick()
{
    // After the settings dialog is accepted, the spare fields are re-read and laid out again.
    JsonsetPage = 0;
    TF_jsonset dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        ApplyCustomFields();
}

void TF_spbase_add::pnl_b_fenlei_edtButtonClick()
{
    // The picker is given the category label's text, which ApplyCustomFields never changes.
    const std::optional<QString> chosen =
        pickCategory(this, QStringLiteral("spfl"),
                     ui->Flow_top->findChild<QLabel *>(QStringLiteral("pnl_b_fenlei_lab"))->text());
    if (chosen)
        assignText(edit("b_fenlei"), *chosen);
    // Focus returns to the category box whether or not a category was chosen.
    edit("b_fenlei")->setFocus();
}

// m_closed is set for every result, accept or reject, so a save reply that comes later is dropped.
void TF_spbase_add::done(int result)
{
    m_closed = true;
    FormDialog::done(result);
}
