/*
 * Builds the receipts and payments list page on MoneyList. Its dataset includes four custom text
 * fields, mother1 to mother4. The frame's export item is renamed and a settings item is placed
 * before it, and add, edit and delete items are added, with add hidden. Edit and add go through
 * TF_ysyf_sonadd via fillFromRow and storeInRow, then update or append the row locally. An added
 * row takes its id from the global SonaddNewId, which the dialog's SaveDone writes. Delete sends
 * the row's amount and its parent number along with its id.
 */
#include "money/u_ysyf_son.h"

#include "money/moneydialogs.h"
#include "money/u_ysyf_sonadd.h"
#include "pagednameslist.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/floatedit.h"
#include "platform/widgets/popupmenu.h"
#include "platform/widgets/wholetext.h"
#include "u_data.h"
#include "u_data_handover.h"
#include "u_data_jsonset.h"

#include <QAction>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>

namespace {

// Entry number-1 matches the dialog's edt_mother(number), so loops over 1 to 4 pair each field
// with its box.
const char *const CustomFields[] = {"mother1", "mother2", "mother3", "mother4"};

PagedListOptions listOptions()
{
    PagedListOptions options =
        MoneyList::moneyOptions("Wmoney.getListpagesub", "DBG_ysyfson", "收款单", "付款单", 150);
    // ftype is fixed from the global MoneyType when the options are built, that is, when the page
    // is constructed.
    options.extraFields = {QStringLiteral("ftype=") + MoneyType};
    options.excludedFields = {QStringLiteral("mdate"), QStringLiteral("mno")};
    // The figure is what was received or paid, so it is not called "欠款：" as owed money would be.
    options.sumTitle = "合计金额：";
    return options;
}

} // namespace

TF_ysyf_son::TF_ysyf_son(QWidget *parent) : MoneyList(listOptions(), parent)
{
    setObjectName(QStringLiteral("TF_ysyf_son"));
    Dataset *rows = dataset();
    rows->setObjectName(QStringLiteral("cds_ysyfson"));
    rows->addTextField(QStringLiteral("mcom"), 150);
    rows->addField(QStringLiteral("mdate"), Field::Type::DateTime)
        .setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    rows->addField(QStringLiteral("mmoney"), Field::Type::Float).setDisplayFormat(QStringLiteral("#0.00"));
    rows->addTextField(QStringLiteral("id"), 50);
    // The order of the fields here does not matter to the grid; column order comes from
    // addColumns.
    for (const char *name : {"mother4", "mother1", "mother2", "mother3"})
        rows->addTextField(QLatin1String(name), 150);
    rows->addTextField(QStringLiteral("mno"), 60);
    rows->addTextField(QStringLiteral("fuser"), 60);
    rows->addTextField(QStringLiteral("fname"), 80);
    rows->addTextField(QStringLiteral("mfno"), 50);
    // mfno and mysyf get no columns. fillFromRow reads them as the parent number and the ceiling.
    rows->addField(QStringLiteral("mysyf"), Field::Type::Float);

    DataGrid *g = grid();
    addColumns({
        {"id", "", 50},
        {"mdate", "付款日期", 90},
        {"mno", "单号", 140},
        {"mcom", "公司名称", 160},
        {"mmoney", "付款金额", 90},
        {"mother1", "备用1", 100},
        {"mother2", "备用2", 100},
        {"mother3", "备用3", 100},
        {"mother4", "备用4", 100},
        {"fname", "制单人", 80},
    });
    g->findColumn(QStringLiteral("id"))->setVisible(false);
    addFooterSums({"mmoney"});

    // The frame's export item is this page's MenuItem4; the settings item comes before it.
    QAction *exportItem = Pop_gridset->findChild<QAction *>(QStringLiteral("MenuItem1"));
    exportItem->setObjectName(QStringLiteral("MenuItem4"));
    auto *settingsItem = new QAction(QStringLiteral("表格自定义设置"), Pop_gridset);
    settingsItem->setObjectName(QStringLiteral("MenuItem1"));
    Pop_gridset->insertAction(exportItem, settingsItem);
    connect(settingsItem, &QAction::triggered, this, &TF_ysyf_son::MenuItem1Click);
    addPopupItems(Pop_gridset, {{"Menu_qt", "增加", [this] { Menu_qtClick(); }},
                                {"MenuItem3", "修改", [this] { MenuItem3Click(); }},
                                {"MenuItem2", "删除", [this] { MenuItem2Click(); }}});
    // The pointer is kept because FormShow sets this item's text on every show.
    Menu_qt = Pop_gridset->findChild<QAction *>(QStringLiteral("Menu_qt"));
    Menu_qt->setVisible(false);

    // Here the names are the first page only, and choosing one does nothing.
    Names->setLazyPaging(false);
    createWithNames();
}

TF_ysyf_son::~TF_ysyf_son() = default;

void TF_ysyf_son::FormShow()
{
    DataGrid *g = grid();
    g->findColumn(QStringLiteral("mcom"))
        ->setTitle(isPayment() ? QStringLiteral("供应商") : QStringLiteral("客户"));
    // The amount column reads 付款金额 for payables and 收款金额 for receivables.
    g->findColumn(QStringLiteral("mmoney"))
        ->setTitle(isPayment() ? QStringLiteral("付款金额") : QStringLiteral("收款金额"));
    Menu_qt->setText(QStringLiteral("增加"));
    MoneyList::FormShow();
}

void TF_ysyf_son::applyColumnSettings()
{
    const QString section = QStringLiteral("money");
    // Every custom column takes its title and visibility from the "money" section of the settings,
    // by its own field name.
    for (const char *name : CustomFields) {
        GridColumn *column = grid()->findColumn(QLatin1String(name));
        column->setTitle(JsonsetTitle(section, QLatin1String(name)));
        column->setVisible(JsonsetVisible(section, QLatin1String(name)));
    }
}

void TF_ysyf_son::MenuItem1Click()
{
    // Page 4 is both stored in the global JsonsetPage and passed to the dialog.
    JsonsetPage = 4;
    // The columns follow at once; the advanced query keeps its fields until the page opens again.
    if (moneyDialogs().editFieldSettings(this, JsonsetPage))
        applyColumnSettings();
}

void TF_ysyf_son::fillFromRow(TF_ysyf_sonadd &dialog)
{
    const Dataset *rows = dataset();
    dialog.edt_com()->setText(current("mcom"));
    dialog.date_sub()->setDate(rows->field(QStringLiteral("mdate")).toDateTime().date());
    dialog.Edt_fno()->setText(current("mfno"));
    assignText(dialog.Edt_dh(), current("mno"));
    // A null number fills the box with empty text rather than a formatted zero.
    const auto numberText = [rows](const char *field) {
        const Field &f = rows->field(QLatin1String(field));
        return f.isNull() ? QString() : moneyToStr(f.toDouble());
    };
    assignText(dialog.edt_fkmoney(), numberText("mmoney"));
    assignText(dialog.edt_ysyf(), numberText("mysyf"));
    for (int number = 1; number <= 4; ++number)
        dialog.edt_mother(number)->setText(current(CustomFields[number - 1]));
}

void TF_ysyf_son::storeInRow(const TF_ysyf_sonadd &dialog)
{
    Dataset *rows = dataset();
    rows->field(QStringLiteral("mcom")).setText(dialog.edt_com()->text());
    rows->field(QStringLiteral("mdate")).setDateTime(dialog.date_sub()->date().startOfDay());
    rows->field(QStringLiteral("mno")).setText(dialog.Edt_dh()->text());
    for (int number = 1; number <= 4; ++number)
        rows->field(QLatin1String(CustomFields[number - 1])).setText(dialog.edt_mother(number)->text());
    // amount() parses the box with strToFloat, so a text that reads as no number is stored as 0.
    rows->field(QStringLiteral("mmoney")).setDouble(dialog.amount());
}

void TF_ysyf_son::MenuItem3Click()
{
    // Editing needs a current row, and RowMayChange must accept its maker and mdate.
    if (!hasRow() || !RowMayChange(current("fuser"), current("mdate")))
        return;
    Dataset *rows = dataset();
    const RowHandle row = rows->currentHandle();
    // A non-"0" CurId makes the dialog send an update that carries the change of amount against
    // the value it opened with.
    CurId = current("id");
    TF_ysyf_sonadd dialog(this);
    fillFromRow(dialog);
    if (dialog.exec() != QDialog::Accepted || !rows->locate(row))
        return;
    rows->edit();
    storeInRow(dialog);
    rows->post();
}

void TF_ysyf_son::Menu_qtClick()
{
    CurId = QStringLiteral("0");
    TF_ysyf_sonadd dialog(this);
    // An added receipt has mfno "0", so it is sent without a parent receivable or payable.
    dialog.Edt_fno()->setText(QStringLiteral("0"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    Dataset *rows = dataset();
    rows->append();
    // SonaddNewId is written only when a save reply says "add". The appended row's id is the one
    // from the save just accepted.
    rows->field(QStringLiteral("id")).setText(SonaddNewId);
    storeInRow(dialog);
    rows->post();
}

void TF_ysyf_son::MenuItem2Click()
{
    if (!hasRow() || !RowMayChange(current("fuser"), current("mdate")))
        return;
    const Field &amount = dataset()->field(QStringLiteral("mmoney"));
    // A null amount is sent as an empty mmoney. mfno tells which parent record the deleted amount
    // belonged to.
    confirmDelete(QStringLiteral("删除后会恢复应收应付款欠款"),
                  {QStringLiteral("s=Wmoney.subdelete"), QStringLiteral("id=") + current("id"),
                   QStringLiteral("mmoney=") + (amount.isNull() ? QString() : moneyToStr(amount.toDouble())),
                   QStringLiteral("mfno=") + current("mfno")});
}
