/*
 * Previews customer or supplier rows read from a spreadsheet and sends them in one request.
 * cds_people and DBG_people share the ImportFields layout, so the template written from the grid,
 * the rows read back from a spreadsheet and the JSON that is sent all use the same columns in the
 * same order. btn_add1Click drops rows with a blank name, reports how many, and sends the rest
 * with PeopleType. ImportDone empties the preview only when the reply's msg is "add". The title,
 * and with it the template's file name, depends on PeopleType as read in FormCreate.
 */
#include "masterdata/u_people_imp.h"
#include "ui_u_people_imp.h"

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

// The spreadsheet's columns in order.
const FieldColumn ImportFields[] = {
    {"pname", Field::Type::Text, 150, "名称", 150},    {"ppeople", Field::Type::Text, 120, "联系人", 120},
    {"ptel", Field::Type::Text, 120, "电话", 120},     {"paddress", Field::Type::Text, 200, "地址", 200},
    {"pother1", Field::Type::Text, 200, "备注", 200},  {"pother2", Field::Type::Text, 200, "其它", 200},
    {"pclass", Field::Type::Text, 80, "所属分类", 80},
};

// Closing and reopening keeps the fields and drops every row.
void reopenEmpty(Dataset &dataset)
{
    dataset.close();
    dataset.open();
}

} // namespace

TF_people_imp::TF_people_imp(QWidget *parent)
    : FormDialog(parent, DesignFonts), ui(std::make_unique<Ui::TF_people_imp>())
{
    ui->setupUi(this);
    setOutlinedLook({ui->btn_add2, ui->btn_drop});
    masterlist::useSystemFrame(this);
    DBG_people = ui->DBG_people;
    cds_people = new Dataset(this);
    cds_people->setObjectName(QStringLiteral("cds_people"));
    addFields(*cds_people, ImportFields);
    cds_people->open();
    DBG_people->setDataset(cds_people);
    DBG_people->setRowSelect(true);
    DBG_people->setRowHeight(33);
    addColumns(*DBG_people, ImportFields);
    // The preview works on the same dataset and grid and reports through Lab_check; btn_dropClick
    // removes rows through it.
    m_preview = new ImportPreview(cds_people, DBG_people, ui->Lab_check, {});

    connect(ui->btn_add2, &QPushButton::clicked, this, &TF_people_imp::btn_add2Click);
    connect(ui->btn_add, &QPushButton::clicked, this, &TF_people_imp::btn_addClick);
    connect(ui->btn_add1, &QPushButton::clicked, this, &TF_people_imp::btn_add1Click);
    connect(ui->btn_drop, &QPushButton::clicked, this, &TF_people_imp::btn_dropClick);
    FormCreate();
}

TF_people_imp::~TF_people_imp() = default;

void TF_people_imp::FormCreate()
{
    applySessionFont();
    // PeopleType is read once, when the dialog is built, so it must be set before construction.
    setWindowTitle(PeopleType == QLatin1String("ck") ? QStringLiteral("客户导入")
                                                     : QStringLiteral("供应商导入"));
    scaleForm(formsize::scaled(this));
}

void TF_people_imp::btn_add2Click()
{
    // The template carries the titles only.
    reopenEmpty(*cds_people);
    // The dataset is emptied first, so the file holds only the column titles and any rows in the
    // preview are lost. For example, the title 客户导入 gives the name 客户导入标准模板.
    GridToExcel(*DBG_people, windowTitle() + QStringLiteral("标准模板"));
}

void TF_people_imp::btn_addClick()
{
    ExcelToDataset(*cds_people);
}

void TF_people_imp::btn_add1Click()
{
    // An empty preview sends nothing.
    if (cds_people->isEmpty())
        return;
    int dropped = 0;
    {
        const int name = cds_people->field(QStringLiteral("pname")).index();
        ControlsDisabled still(*cds_people);
        // Walking backwards keeps the indices of rows not yet visited valid. For example, with
        // rows 0–4 and rows 1 and 3 blank, row 3 is removed first, then row 1.
        for (int row = cds_people->recordCount() - 1; row >= 0; --row) {
            if (trimBlanks(cds_people->text(row, name)).isEmpty()) {
                cds_people->setRow(row);
                cds_people->remove();
                ++dropped;
            }
        }
        // The cursor goes back to the first remaining row after the removals.
        cds_people->first();
    }
    if (dropped > 0) {
        // For example, 10 rows with 2 blank names give [2行] dropped and [8] rows to import.
        MessageBox::show(QStringLiteral("[名称]空白不全的不能导入，发现[%1行]已删除,有效导入[%2]行数据")
                             .arg(dropped)
                             .arg(cds_people->recordCount()),
                         this);
    }
    // Off from send to reply: parties have no unique key, so a second press would store the batch twice.
    ui->btn_add1->setEnabled(false);
    // pinfo carries the remaining rows as JSON, and ptype tells the service the party kind.
    sendRequest(this,
                {QStringLiteral("s=Wpeople.impexcel"), QStringLiteral("pinfo=") + DatasetToJson(cds_people),
                 QStringLiteral("ptype=") + PeopleType},
                &TF_people_imp::ImportDone,
                RequestOptions().beforeRule([this] { ui->btn_add1->setEnabled(true); }));
}

void TF_people_imp::btn_dropClick()
{
    m_preview->dropCurrentRow();
}

void TF_people_imp::ImportDone(const CheckedReply &reply)
{
    // Any other msg leaves the preview rows in place.
    if (reply.text("msg") != QLatin1String("add"))
        return;
    MessageBox::show(QStringLiteral("导入成功"), this);
    reopenEmpty(*cds_people);
}
