/*
 * Builds the receivables and payables list page on MoneyList: the dataset fields, the grid columns
 * and footer sums, the settled filter, and three hidden popup items. fqkmoney and btn are
 * calculated per row by cds_ysyfCalcFields. The btn link opens TF_ysyf_sonadd for the row and,
 * once accepted, adds the amount to the row's fskmoney locally. The hidden edit item opens
 * TF_ysyf_fadd prefilled and copies its boxes back into the row. Both dialogs read the global
 * CurId, which each handler sets before constructing them.
 */
#include "money/u_ysyf_list.h"

#include "money/u_ysyf_fadd.h"
#include "money/u_ysyf_sonadd.h"
#include "pagednameslist.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/floatedit.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/popupmenu.h"
#include "platform/widgets/wholetext.h"
#include "u_data.h"
#include "u_data_handover.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>

namespace {

namespace text {
// %1 occurs twice, and a single arg call fills both places with the same verb.
const char DocumentMade[] = "该条记录，由出入库单自动生成，不能在这里%1，需要在出入库单管理里面，%1";
const char DeleteDetail[] = "删除会关联删除相关联的收付款记录";
} // namespace text

PagedListOptions listOptions()
{
    // 155 is the unscaled width of the page's menu items.
    PagedListOptions options =
        MoneyList::moneyOptions("Wmoney.getListpagemain", "DBG_ysyf", "应收款单", "应付款单", 155);
    options.excludedFields = {QStringLiteral("fdate"), QStringLiteral("btn"), QStringLiteral("fdh"),
                              QStringLiteral("fqkmoney")};
    options.sumMember = "qkmoney";
    options.sumTitle = "欠款：";
    return options;
}

} // namespace

TF_ysyf_list::TF_ysyf_list(QWidget *parent) : MoneyList(listOptions(), parent)
{
    setObjectName(QStringLiteral("TF_ysyf_list"));
    Dataset *rows = dataset();
    rows->setObjectName(QStringLiteral("cds_ysyf"));
    // fno and fdh are both text fields of length 60. fno is not shown as a column but is handed to
    // the payment dialog as the parent number.
    for (const char *name : {"fno", "fdh"})
        rows->addTextField(QLatin1String(name), 60);
    rows->addTextField(QStringLiteral("fcom"), 150);
    rows->addField(QStringLiteral("fdate"), Field::Type::DateTime)
        .setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    for (const char *name : {"fmoney", "fskmoney"})
        rows->addField(QLatin1String(name), Field::Type::Float).setDisplayFormat(QStringLiteral("#0.00"));
    // fqkmoney and btn are not read from the reply. They are filled by cds_ysyfCalcFields through
    // the hook set below.
    rows->addCalculatedField(QStringLiteral("fqkmoney"), Field::Type::Float)
        .setDisplayFormat(QStringLiteral("#0.00"));
    rows->addTextField(QStringLiteral("id"), 50);
    rows->addCalculatedField(QStringLiteral("btn"), Field::Type::Text, 20);
    rows->addTextField(QStringLiteral("ysyftitle"), 200);
    rows->addTextField(QStringLiteral("ysyfclass"), 60);
    rows->addTextField(QStringLiteral("fname"), 80);
    rows->addTextField(QStringLiteral("fuser"), 60);
    rows->addTextField(QStringLiteral("ftype"), 20);
    // The hook calls back into this page, so the link text follows the side this page was built
    // for.
    rows->setCalculation([this](Dataset &r) { cds_ysyfCalcFields(r); });

    DataGrid *g = grid();
    addColumns({
        {"fdate", "日期", 90},
        {"fcom", "往来单位", 160},
        {"fmoney", "金额", 90},
        {"fskmoney", "付款金额", 90},
        {"fqkmoney", "欠款金额", 90},
        {"btn", "操作", 60},
        {"fdh", "单号", 140},
        {"ysyfclass", "分类", 90},
        {"ysyftitle", "备注", 150},
        {"fname", "制单人", 80},
        {"id", "", 50},
    });
    g->findColumn(QStringLiteral("id"))->setVisible(false);
    g->findColumn(QStringLiteral("fdate"))->setFooterText(QStringLiteral("合计"));
    addFooterSums({"fmoney", "fskmoney", "fqkmoney"});
    g->findColumn(QStringLiteral("btn"))->setLink(true);
    // linkClicked gives a column index. Only the btn column reacts, so a link placed on any other
    // column does nothing.
    connect(g, &DataGrid::linkClicked, this, [this](int column) {
        if (grid()->column(column).fieldName() == QLatin1String("btn"))
            DBG_ysyfColumns9CellDataLinkClick();
    });

    Com_jieqing = new QComboBox;
    Com_jieqing->setObjectName(QStringLiteral("Com_jieqing"));
    Com_jieqing->addItems({QStringLiteral("全部"), QStringLiteral("已结清"), QStringLiteral("未结清")});
    // Index 2 (未结清) is the starting filter. extraFields sends the index itself as ftiaojian, so
    // the item order is part of the request.
    Com_jieqing->setCurrentIndex(2);
    addTopWidget(Com_jieqing, 90);

    Names->setFilterBox(Edit_kh);
    // Picking a name goes through List_fenleiSelectionChange, which turns it into a keyword
    // search.
    connect(Names, &PagedNamesList::nameChosen, this, &TF_ysyf_list::List_fenleiSelectionChange);

    addPopupItems(Pop_gridset, {{"MenuItem2", "增加", [this] { MenuItem2Click(); }},
                                {"MenuItem3", "修改", [this] { MenuItem3Click(); }},
                                {"MenuItem4", "删除", [this] { MenuItem4Click(); }}});
    // The three items are added with their handlers and then hidden. They stay in the menu but are
    // not shown.
    for (const char *name : {"MenuItem2", "MenuItem3", "MenuItem4"})
        Pop_gridset->findChild<QAction *>(QLatin1String(name))->setVisible(false);

    createWithNames();
    // The link follows the resizer's scaling, as the names do.
    QFont linkFont = g->font();
    // Only the point size is taken from Label2; the font family stays the grid's.
    linkFont.setPointSizeF(Label2->font().pointSizeF());
    g->findColumn(QStringLiteral("btn"))->setFont(linkFont);
}

TF_ysyf_list::~TF_ysyf_list() = default;

void TF_ysyf_list::FormShow()
{
    // The party column is titled 供应商 for payables and 客户 otherwise before the frame's own FormShow
    // runs.
    grid()
        ->findColumn(QStringLiteral("fcom"))
        ->setTitle(isPayment() ? QStringLiteral("供应商") : QStringLiteral("客户"));
    PagedListPage::FormShow();
}

QStringList TF_ysyf_list::extraFields() const
{
    // ftiaojian is the combo index 0 to 2, and ftype is the side fixed at construction.
    return {QStringLiteral("ftiaojian=") + QString::number(Com_jieqing->currentIndex()),
            QStringLiteral("ftype=") + moneyType()};
}

void TF_ysyf_list::cds_ysyfCalcFields(Dataset &rows)
{
    const Field &owed = rows.field(QStringLiteral("fmoney"));
    const Field &paid = rows.field(QStringLiteral("fskmoney"));
    Field &outstanding = rows.field(QStringLiteral("fqkmoney"));
    // A null on either side leaves the outstanding empty instead of treating it as zero. Otherwise
    // fmoney 120.50 with fskmoney 20.25 gives 100.25.
    if (owed.isNull() || paid.isNull())
        outstanding.clear();
    else
        outstanding.setDouble(roundMoney(owed.toDouble() - paid.toDouble()));
    rows.field(QStringLiteral("btn")).setText(isPayment() ? QStringLiteral("付款") : QStringLiteral("收款"));
}

void TF_ysyf_list::DBG_ysyfColumns9CellDataLinkClick()
{
    if (!hasRow())
        return;
    Dataset *rows = dataset();
    // The row handle is kept across the modal dialog. If locate cannot find the row afterward,
    // nothing is written.
    const RowHandle row = rows->currentHandle();
    const Field &outstanding = rows->field(QStringLiteral("fqkmoney"));
    TF_ysyf_sonadd dialog(this);
    // CurId "0" makes the entry dialog save a new receipt or payment (subinsert).
    CurId = QStringLiteral("0");
    // The row's party is written in and locked, so the receipt stays on this customer or supplier.
    dialog.fixParty(current("fcom"));
    dialog.Edt_fno()->setText(current("fno"));
    // The outstanding amount becomes the dialog's read-only ceiling. A null outstanding leaves the
    // box empty, which numval reads as 0, so any positive amount is refused.
    assignText(dialog.edt_ysyf(), outstanding.isNull() ? QString() : moneyToStr(outstanding.toDouble()));
    dialog.edt_ysyf()->setReadOnly(true);
    if (dialog.exec() != QDialog::Accepted || !rows->locate(row))
        return;
    Field &paid = rows->field(QStringLiteral("fskmoney"));
    // A null paid counts as 0. Paid 20.25 plus an accepted 50 is posted as 70.25.
    const double before = paid.isNull() ? 0 : paid.toDouble();
    rows->edit();
    paid.setDouble(roundMoney(before + dialog.amount()));
    rows->post();
}

void TF_ysyf_list::List_fenleiSelectionChange(const QString &name)
{
    // The chosen name is placed in the keyword box and the ordinary search runs, so the result
    // matches typing the name by hand.
    Edt_key->setText(name);
    btn_searchClick();
}

bool TF_ysyf_list::currentRowMayChange(bool deleting)
{
    if (!hasRow())
        return false;
    const QString origin = current("ftype");
    // A non-empty ftype counts as document-made when it is a substring of "ckrk", as "ck" and "rk"
    // are. Any other value falls through to RowMayChange.
    if (!origin.isEmpty() && QStringLiteral("ckrk").contains(origin)) {
        MessageBox::show(QString::fromUtf8(text::DocumentMade)
                             .arg(deleting ? QStringLiteral("删除") : QStringLiteral("修改")),
                         this);
        return false;
    }
    return RowMayChange(current("fuser"), current("fdate"));
}

void TF_ysyf_list::MenuItem2Click()
{
    // CurId "0" makes TF_ysyf_fadd save an insert.
    CurId = QStringLiteral("0");
    TF_ysyf_fadd dialog(this);
    dialog.exec();
}

void TF_ysyf_list::MenuItem3Click()
{
    if (!currentRowMayChange(false))
        return;
    Dataset *rows = dataset();
    const RowHandle row = rows->currentHandle();
    // CurId is set before the dialog is constructed, because its FormShow and OK handler both read
    // it.
    CurId = current("id");
    TF_ysyf_fadd dialog(this);
    dialog.edt_fcom()->setText(current("fcom"));
    dialog.date_fdate()->setDate(rows->field(QStringLiteral("fdate")).toDateTime().date());
    assignText(dialog.edt_fdh(), current("fdh"));
    dialog.edt_ysyfclass()->setText(current("ysyfclass"));
    assignText(dialog.edt_ysyftitle(), current("ysyftitle"));
    assignText(dialog.edt_fmoney(), current("fmoney"));
    if (dialog.exec() != QDialog::Accepted || !rows->locate(row))
        return;
    rows->edit();
    rows->field(QStringLiteral("fcom")).setText(dialog.edt_fcom()->text());
    // The edited date goes back as midnight of that day.
    rows->field(QStringLiteral("fdate")).setDateTime(dialog.date_fdate()->date().startOfDay());
    rows->field(QStringLiteral("fdh")).setText(dialog.edt_fdh()->text());
    rows->field(QStringLiteral("ysyfclass")).setText(dialog.edt_ysyfclass()->text());
    rows->field(QStringLiteral("ysyftitle")).setText(dialog.edt_ysyftitle()->text());
    // A text that reads as no number leaves the amount empty rather than failing.
    rows->field(QStringLiteral("fmoney")).setTextOrNull(dialog.edt_fmoney()->text());
    rows->post();
}

void TF_ysyf_list::MenuItem4Click()
{
    // The request names the row by id only. The warning text shown before it says the linked
    // receipts and payments go with it.
    if (currentRowMayChange(true))
        confirmDelete(QString::fromUtf8(text::DeleteDetail),
                      {QStringLiteral("s=Wmoney.ysyfdelete"), QStringLiteral("id=") + current("id")});
}
