/*
 * A list of the ledger's sub-accounts, held in the cds_user dataset and shown in a read-only grid.
 * FormShow requests the list and ListDone fills the dataset. Add and edit set CurId and
 * SystemAddRights, run TF_system_add modally and, when it is accepted, write its results straight
 * into the row; the list is not reloaded. Delete asks for confirmation, sends the request and lets
 * DeleteDone remove the exact row the request was for.
 */
#include "accounts/u_system_son.h"
#include "ui_u_system_son.h"

#include "accounts/accountdialogs.h"
#include "accounts/u_system_add.h"
#include "platform/widgets/buttonlook.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/gridcolumns.h"
#include "platform/widgets/messagebox.h"
#include "servicerequest.h"
#include "u_data.h"

#include <QHeaderView>

namespace {

// cds_user in field order; the grid shows 姓名, 用户名, 用户权限.
const FieldColumn UserFields[] = {
    {"id", Field::Type::Text, 20, "", 50, false},        {"suser", Field::Type::Text, 150, "用户名", 180},
    {"sname", Field::Type::Text, 150, "姓名", 180},      {"sauth", Field::Type::Text, 500},
    {"xauths", Field::Type::Text, 500, "用户权限", 560},
};
// The grid shows name before login. sauth gets no column: it is kept only to hand over to the
// editor.
const char *const UserColumns[] = {"id", "sname", "suser", "xauths"};

} // namespace

TF_system_son::TF_system_son(QWidget *popupParent)
    : FormDialog(popupParent, ScaledFonts), ui(std::make_unique<Ui::TF_system_son>())
{
    ui->setupUi(this);
    setOutlinedLook({ui->btn_edit, ui->btn_del});
    setupAccountTitle(this, ui->img_title, ui->Image1, ui->l_title, ui->cySkinButton1);

    // Parented to the form and opened empty until the list arrives.
    cds_user = new Dataset(this);
    cds_user->setObjectName(QStringLiteral("cds_user"));
    addFields(*cds_user, UserFields);
    cds_user->open();
    DataGrid *grid = ui->DBG_user;
    grid->setDataset(cds_user);
    grid->setReadOnly(true);
    grid->setRowSelect(true);
    grid->setRowHeight(32);
    addColumns(*grid, UserFields, UserColumns);
    grid->horizontalHeader()->setStretchLastSection(true);

    connect(ui->btn_add, &QAbstractButton::clicked, this, &TF_system_son::btn_addClick);
    connect(ui->btn_edit, &QAbstractButton::clicked, this, &TF_system_son::btn_editClick);
    connect(ui->btn_del, &QAbstractButton::clicked, this, &TF_system_son::btn_delClick);
    // Double-clicks on the title row never reach rowDoubleClicked.
    connect(grid, &DataGrid::rowDoubleClicked, this, &TF_system_son::btn_editClick);
    FormCreate();
}

TF_system_son::~TF_system_son() = default;

void TF_system_son::FormCreate()
{
    applySessionFont();
    scaleForm(formsize::pageOr(this));
}

void TF_system_son::FormShow()
{
    // xtime carries the current Unix time with each request.
    sendRequest(this, {QStringLiteral("xtime=") + UnixTimeStr(), QStringLiteral("s=wkuser.getusers")},
                &TF_system_son::ListDone);
}

void TF_system_son::ListDone(const CheckedReply &reply)
{
    // The rows are checked against cds_user's fields before they replace its contents.
    CheckedRows rows = checkRows(*cds_user, reply.rows());
    JsonToDataset(cds_user, std::move(rows));
}

QString TF_system_son::current(const char *field) const
{
    return cds_user->field(QLatin1String(field)).text();
}

void TF_system_son::btn_addClick()
{
    // "0" puts the editor in add mode. The cleared rights mean nothing starts ticked.
    CurId = QStringLiteral("0");
    SystemAddRights.clear();
    TF_system_add editor(this);
    if (editor.exec() != QDialog::Accepted)
        return;
    // The new row's id stays empty, so editing it before the next showing reloads the list sends
    // an empty sid.
    cds_user->append();
    cds_user->field(QStringLiteral("suser")).setText(editor.loginName());
    cds_user->field(QStringLiteral("sname")).setText(editor.displayName());
    cds_user->field(QStringLiteral("sauth")).setText(SystemAddSauth);
    cds_user->field(QStringLiteral("xauths")).setText(SystemAddXauths);
    cds_user->post();
}

void TF_system_son::btn_editClick()
{
    // Nothing to edit without a current row.
    if (cds_user->isEmpty() || cds_user->row() < 0)
        return;
    // The row handle is taken before the modal dialog, so the result goes to this row even if the
    // cursor moves meanwhile. If the row no longer exists, locate fails and the result is dropped.
    const RowHandle row = cds_user->currentHandle();
    CurId = current("id");
    SystemAddRights = current("sauth");
    TF_system_add editor(this);
    editor.setAccount(current("suser"), current("sname"));
    if (editor.exec() != QDialog::Accepted || !cds_user->locate(row))
        return;
    cds_user->edit();
    // suser is not written back: the editor disables the login box, so it cannot change.
    cds_user->field(QStringLiteral("sname")).setText(editor.displayName());
    cds_user->field(QStringLiteral("sauth")).setText(SystemAddSauth);
    cds_user->field(QStringLiteral("xauths")).setText(SystemAddXauths);
    cds_user->post();
}

void TF_system_son::btn_delClick()
{
    if (cds_user->isEmpty() || cds_user->row() < 0)
        return;
    // The reply removes the row it was sent for, wherever the selection has gone since,
    // and that is the row the box asked about: both are taken before it.
    const RowHandle row = cds_user->currentHandle();
    const QString user = current("suser");
    if (MessageBox::question(this, QStringLiteral("删除提醒"), QStringLiteral("是否确认删除所选用户？"),
                             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    sendRequest(this, {QStringLiteral("u=") + user, QStringLiteral("s=wkuser.userdelete")},
                [this, row](const CheckedReply &reply) { DeleteDone(reply, row); });
}

void TF_system_son::DeleteDone(const CheckedReply &reply, RowHandle row)
{
    // Any reply other than "del" leaves the list as it is, silently.
    if (reply.text("msg") != QLatin1String("del"))
        return;
    // The user's current row is remembered so the cursor can go back to it after the deleted row
    // is removed.
    const RowHandle current = cds_user->currentHandle();
    if (cds_user->locate(row)) {
        cds_user->remove();
        // Once the last row is gone, the dataset is closed and opened again to reset it empty.
        if (cds_user->isEmpty()) {
            cds_user->close();
            cds_user->open();
        } else if (current != row) {
            cds_user->locate(current);
        }
    }
    MessageBox::show(QStringLiteral("删除成功"), this);
}
