/*
 * Loads a filled-in product spreadsheet into a preview grid whose cells are all text, lets the
 * user fix or drop rows there, and sends every row in one "Wspbase.impexcel" request. The
 * constructor builds cds_spbase and the grid from ImportFields and gives both to an ImportPreview,
 * which also checks the four numeric columns. btn_addClick fills the dataset and removes nameless
 * rows. btn_add1Click tests each row through rowRefusal, fills blank categories and sends.
 * ImportDone then closes and reopens the dataset. The template download exports this same grid, so
 * the template's columns are the grid's columns.
 */
#include "masterdata/u_spbase_imp.h"
#include "ui_u_spbase_imp.h"

#include "masterdata/importpreview.h"
#include "masterdata/masterlist.h"
#include "platform/core/blanks.h"
#include "platform/core/fieldcolumn.h"
#include "platform/widgets/buttonlook.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/gridcolumns.h"
#include "platform/widgets/messagebox.h"
#include "servicerequest.h"
#include "u_data.h"
#include "xexcel.h"

#include <QPushButton>

namespace {

// The spreadsheet's columns in order, every cell as text (what is sent); the numbers
// are checked by the preview.
const FieldColumn ImportFields[] = {
    {"b_spno", Field::Type::Text, 60, "货号", 100},
    {"b_spname", Field::Type::Text, 120, "商品名称", 150},
    {"b_spxh", Field::Type::Text, 100, "型号规格", 100},
    {"b_spdw", Field::Type::Text, 60, "商品单位", 70},
    {"b_cgprice", Field::Type::Text, 60, "入库单价", 70},
    {"b_cbprice", Field::Type::Text, 60, "成本单价", 70},
    {"b_spprice", Field::Type::Text, 60, "销售单价", 70},
    {"b_kunum", Field::Type::Text, 60, "初始库存", 70},
    {"b_fenlei", Field::Type::Text, 100, "所属分类", 80},
    {"b_sp2num", Field::Type::Text, 60, "商品条码", 120},
    {"b_spother1", Field::Type::Text, 100, "备用1", 70},
    {"b_spother2", Field::Type::Text, 100, "备用2", 70},
    {"b_spother3", Field::Type::Text, 100, "备注", 90},
};

// The checks of "（2）确定导入以上数据", in order: the field must not be empty.
const struct
{
    // A field name from ImportFields; rowRefusal looks it up in cds_spbase to find the column it
    // tests.
    const char *field;
    const char *message;
} RequiredFields[] = {
    {"b_spno", "货号不能为空，且不能有重复"}, {"b_spname", "商品名称不能为空"},
    {"b_cgprice", "入库单价不能为空"},        {"b_cbprice", "成本单价不能为空"},
    {"b_spprice", "销售单价不能为空"},        {"b_kunum", "初始库存不能为空"},
};

} // namespace

TF_spbase_imp::TF_spbase_imp(QWidget *parent)
    : FormDialog(parent, ScaledFonts, FormShowRule::FirstShow), ui(std::make_unique<Ui::TF_spbase_imp>())
{
    ui->setupUi(this);
    setOutlinedLook({ui->btn_add2, ui->btn_drop});
    masterlist::useSystemFrame(this);
    DBG_spbasesys = ui->DBG_spbasesys;
    // The dataset must exist and carry its fields before the grid is bound to it and its columns
    // are added from the same table.
    cds_spbase = new Dataset(this);
    cds_spbase->setObjectName(QStringLiteral("cds_spbase"));
    addFields(*cds_spbase, ImportFields);
    DBG_spbasesys->setDataset(cds_spbase);
    DBG_spbasesys->setRowSelect(true);
    DBG_spbasesys->setRowHeight(33);
    addColumns(*DBG_spbasesys, ImportFields);
    // The preview shares the dataset, the grid and the Lab_check label, and is handed the four
    // price and stock columns with their captions; rowRefusal asks it for empty cells and for
    // misfit.
    m_preview = new ImportPreview(cds_spbase, DBG_spbasesys, ui->Lab_check,
                                  {{"b_cgprice", "入库单价"},
                                   {"b_cbprice", "成本单价"},
                                   {"b_spprice", "销售单价"},
                                   {"b_kunum", "初始库存"}});

    connect(ui->btn_add2, &QPushButton::clicked, this, &TF_spbase_imp::btn_add2Click);
    connect(ui->btn_add, &QPushButton::clicked, this, &TF_spbase_imp::btn_addClick);
    connect(ui->btn_add1, &QPushButton::clicked, this, &TF_spbase_imp::btn_add1Click);
    connect(ui->btn_drop, &QPushButton::clicked, this, &TF_spbase_imp::btn_dropClick);
    // Runs last, so the font and the scaling reach every widget built above.
    FormCreate();
}

TF_spbase_imp::~TF_spbase_imp() = default;

void TF_spbase_imp::FormCreate()
{
    applySessionFont();
    scaleForm(masterlist::mainLess(this, 100));
}

void TF_spbase_imp::FormShow()
{
    // Every column is shown here: the template carries all thirteen.
    masterlist::applyCustomColumns(*DBG_spbasesys, false);
    // Closed and reopened on each show, as ImportDone does after a successful import.
    cds_spbase->close();
    cds_spbase->open();
}

void TF_spbase_imp::btn_add2Click()
{
    // The grid itself is exported, so the template's header carries the grid's columns; FormShow
    // passes false to applyCustomColumns so all thirteen stay.
    GridToExcel(*DBG_spbasesys, windowTitle() + QStringLiteral("标准模板"));
}

void TF_spbase_imp::btn_addClick()
{
    ExcelToDataset(*cds_spbase);
    if (cds_spbase->isEmpty())
        return;
    const Field &name = cds_spbase->field(QStringLiteral("b_spname"));
    ControlsDisabled still(*cds_spbase);
    // Runs from the last row down, so removing a row never shifts a row not yet visited: with rows
    // 2 and 3 blank among five, 3 goes first, then 2, leaving the former rows 0, 1 and 4.
    for (int row = cds_spbase->recordCount() - 1; row >= 0; --row) {
        // A name that is empty or only blanks marks a row to drop, such as a trailing empty line
        // of the sheet.
        if (trimBlanks(cds_spbase->text(row, name.index())).isEmpty()) {
            cds_spbase->setRow(row);
            cds_spbase->remove();
        }
    }
    cds_spbase->first();
}

QString TF_spbase_imp::rowRefusal(int row) const
{
    // The table's order decides the message: a row missing both 货号 and 商品名称 is refused with the 货号
    // message only.
    for (const auto &required : RequiredFields) {
        if (m_preview->cellEmpty(row, cds_spbase->field(QLatin1String(required.field)).index()))
            return QString::fromUtf8(required.message);
    }
    // Reached only when no required cell is empty; an empty result means the row passes.
    return m_preview->misfit(row);
}

void TF_spbase_imp::btn_add1Click()
{
    if (!cds_spbase->isOpen() || cds_spbase->isEmpty())
        return;
    // Stops at the first refused row, puts the cursor on it and focuses the grid so the user sees
    // which row to fix; nothing is sent until every row passes.
    for (int row = 0; row < cds_spbase->recordCount(); ++row) {
        const QString refusal = rowRefusal(row);
        if (!refusal.isEmpty()) {
            cds_spbase->setRow(row);
            DBG_spbasesys->setFocus();
            MessageBox::show(refusal, this);
            return;
        }
    }
    // Comes after all checks pass, so a refused batch is left exactly as loaded.
    fillDefaultCategory();
    // Off from send to reply: a second press would send the batch again.
    ui->btn_add1->setEnabled(false);
    // The whole dataset goes as JSON in "binfo"; the beforeRule callback turns the button back on.
    sendRequest(
        this, {QStringLiteral("s=Wspbase.impexcel"), QStringLiteral("binfo=") + DatasetToJson(cds_spbase)},
        &TF_spbase_imp::ImportDone, RequestOptions().beforeRule([this] { ui->btn_add1->setEnabled(true); }));
}

// As the editor saves a product without a category; the preview shows what is sent.
void TF_spbase_imp::fillDefaultCategory()
{
    // setText writes to the current row, so each blank row is made current before the edit.
    Field &category = cds_spbase->field(QStringLiteral("b_fenlei"));
    ControlsDisabled still(*cds_spbase);
    // The user's row is restored once the blanks are filled.
    const int current = cds_spbase->row();
    for (int row = 0; row < cds_spbase->recordCount(); ++row) {
        if (!trimBlanks(cds_spbase->text(row, category.index())).isEmpty())
            continue;
        cds_spbase->setRow(row);
        cds_spbase->edit();
        category.setText(masterlist::Unclassified);
        cds_spbase->post();
    }
    cds_spbase->setRow(current);
}

void TF_spbase_imp::btn_dropClick()
{
    m_preview->dropCurrentRow();
}

void TF_spbase_imp::ImportDone(const CheckedReply &)
{
    MessageBox::show(QStringLiteral("导入成功"), this);
    cds_spbase->close();
    cds_spbase->open();
}
