/*
 * Manages the customers or suppliers of the kind in PeopleType in a full list window. The
 * constructor builds the dataset and grid, and FormCreate restores the saved grid layout and asks
 * for the list with its class names. A keyword search or a class choice sends a narrower list
 * request, and ListDone refreshes the classes only on a reply with isload=yes. Add, edit and
 * delete go through editParty and the delete request and change cds_people in place. The settings
 * menu saves the grid layout, exports the grid, or runs the import and then fetches the list
 * again.
 */
#include "masterdata/u_people_sys.h"
#include "ui_u_people_sys.h"

#include "masterdata/masterlist.h"
#include "masterdata/u_people_add.h"
#include "masterdata/u_people_imp.h"
#include "platform/core/fieldcolumn.h"
#include "platform/widgets/buttonlook.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/gridcolumns.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/popupmenu.h"
#include "servicerequest.h"
#include "session/Easysize.h"
#include "u_data.h"
#include "u_data_ui.h"
#include "xexcel.h"

#include <QMenu>
#include <QPushButton>

namespace {

// Leads the class list and is never given to a new party as its class.
const QString AllClasses = QStringLiteral("全部分类");
// Like AllClasses, a selection of this entry leaves a new party's class empty.
const QString Unclassified = QStringLiteral("未分类");
// The key given to GridLayout both when the form is created and when the user saves the layout.
const QString LayoutName = QStringLiteral("gridset");

// cds_people in field order; fuser has no column.
const FieldColumn PeopleFields[] = {
    {"id", Field::Type::Text, 50, "", 40, false},
    {"pname", Field::Type::Text, 150, "名称", 170},
    {"pclass", Field::Type::Text, 80, "所属分类", 90},
    {"ppeople", Field::Type::Text, 120, "联系人", 90},
    {"ptel", Field::Type::Text, 120, "电话", 120},
    {"paddress", Field::Type::Text, 200, "地址", 200},
    {"pother1", Field::Type::Text, 200, "备注", 100},
    {"pother2", Field::Type::Text, 200, "其它", 100},
    {"fuser", Field::Type::Text, 60},
};

// DBG_people in design order.
const char *const PeopleColumns[] = {"id",       "pname",   "ppeople", "ptel",
                                     "paddress", "pother1", "pother2", "pclass"};

// The row's fields as the editor's result writes them back.
const struct
{
    // Dataset field name, read as Latin-1 when looked up.
    const char *field;
    // Tpeople member for that field, so one loop can fill a Tpeople from the row or the row from a
    // Tpeople.
    QString Tpeople::*member;
} RowFields[] = {{"id", &Tpeople::id},           {"pname", &Tpeople::pname},
                 {"pclass", &Tpeople::pclass},   {"ppeople", &Tpeople::ppeople},
                 {"ptel", &Tpeople::ptel},       {"paddress", &Tpeople::paddress},
                 {"pother1", &Tpeople::pother1}, {"pother2", &Tpeople::pother2}};

} // namespace

// DBG_people keeps the designer's grid so the menu handlers and GridLayout can reach it;
// FormCreate runs last, once every connection is made.
TF_people_sys::TF_people_sys(QWidget *parent)
    : FormDialog(parent, SmallScaledFonts), ui(std::make_unique<Ui::TF_people_sys>())
{
    ui->setupUi(this);
    setOutlinedLook(ui->btn_set);
    masterlist::useSystemFrame(this);
    DBG_people = ui->DBG_people;

    cds_people = new Dataset(this);
    cds_people->setObjectName(QStringLiteral("cds_people"));
    addFields(*cds_people, PeopleFields);
    cds_people->open();

    DBG_people->setDataset(cds_people);
    DBG_people->setRowSelect(true);
    DBG_people->setRowHeight(33);
    // PeopleColumns sets the column order: pclass is shown last though it is third among the
    // fields.
    addColumns(*DBG_people, PeopleFields, PeopleColumns);
    // Uniform sizes let the list size every class item alike.
    ui->List_fenlei->setUniformItemSizes(true);

    // Item size follows ScaleRate; at 1.5 an item is 255 by 54.
    Pop_gridset = createPopupMenu(
        this, QStringLiteral("Pop_gridset"),
        {{"Mgridset", "保存当前表格布局", [this] { MgridsetClick(); }},
         {"MenuItem1", "导出Excel表格", [this] { MenuItem1Click(); }},
         {"MenuItem2", "从Excel表格导入数据", [this] { MenuItem2Click(); }}},
        [] { return QSize(RoundHalfEven(170 * ScaleRate), RoundHalfEven(36 * ScaleRate)); }, ui->btn_set);

    connect(ui->btn_search, &QPushButton::clicked, this, &TF_people_sys::btn_searchClick);
    connect(ui->Edit_key, &QLineEdit::returnPressed, this, &TF_people_sys::btn_searchClick);
    connect(ui->List_fenlei, &QListWidget::itemSelectionChanged, this,
            &TF_people_sys::List_fenleiSelectionChange);
    connect(ui->btn_add, &QPushButton::clicked, this, &TF_people_sys::btn_addClick);
    connect(ui->btn_edit, &QPushButton::clicked, this, &TF_people_sys::btn_editClick);
    // A double-click presses the edit button, so the same ownership checks apply.
    connect(DBG_people, &DataGrid::rowDoubleClicked, ui->btn_edit, &QPushButton::click);
    connect(ui->btn_del, &QPushButton::clicked, this, &TF_people_sys::btn_delClick);
    connect(ui->btn_set, &QPushButton::clicked, this, &TF_people_sys::btn_setClick);
    FormCreate();
}

TF_people_sys::~TF_people_sys() = default;

void TF_people_sys::FormCreate()
{
    applySessionFont();
    // PeopleType "ck" gives the customer title and any other value the supplier title.
    setWindowTitle(PeopleType == QLatin1String("ck") ? QStringLiteral("客户管理")
                                                     : QStringLiteral("供应商管理"));
    // The saved layout is applied to the grid before the first list request goes out.
    GridLayout(DBG_people, LayoutName, true);
    send({QStringLiteral("s=Wpeople.getlist"), QStringLiteral("isload=yes"),
          QStringLiteral("ptype=") + PeopleType});
    scaleForm(formsize::scaled(this));
}

void TF_people_sys::send(const QStringList &fields)
{
    sendRequest(this, fields, &TF_people_sys::ListDone);
}

void TF_people_sys::ListDone(const CheckedReply &reply)
{
    // Everything is read before the form changes: a malformed reply leaves it as it was.
    const bool reload = reply.text("isload") == QLatin1String("yes");
    // Class names are read only on a reload; otherwise the class list keeps its entries.
    const QStringList classes = reload ? masterlist::names(reply.array("fenlei")) : QStringList();
    CheckedRows rows = checkRows(*cds_people, reply.rows());
    // AllClasses is handed to fill together with the names read from the reply.
    if (reload)
        masterlist::fill(ui->List_fenlei, AllClasses, classes, ui->Label1->height());
    JsonToDataset(cds_people, std::move(rows));
}

void TF_people_sys::btn_searchClick()
{
    // A keyword search ignores the class, so the class selection is dropped first.
    masterlist::clearSelection(ui->List_fenlei);
    send({QStringLiteral("s=Wpeople.getlist"), QStringLiteral("isload=false"),
          QStringLiteral("pkey=") + ui->Edit_key->text(), QStringLiteral("ptype=") + PeopleType});
}

void TF_people_sys::List_fenleiSelectionChange()
{
    // A request goes out only when filterFields returns fields for the current selection.
    if (const std::optional<QStringList> fields =
            masterlist::filterFields(ui->List_fenlei, AllClasses,
                                     {QStringLiteral("s=Wpeople.getList"), QStringLiteral("isfenlei=yes"),
                                      QStringLiteral("ptype=") + PeopleType, QStringLiteral("isload=no")},
                                     QStringLiteral("pkey")))
        send(*fields);
}

QString TF_people_sys::current(const char *field) const
{
    return cds_people->field(QLatin1String(field)).text();
}

bool TF_people_sys::mayChangeCurrent()
{
    // Requires a non-empty list, a current row, and ownRowMayChange's consent for that row's
    // fuser.
    return !cds_people->isEmpty() && cds_people->row() >= 0 &&
           masterlist::ownRowMayChange(current("fuser"), this);
}

void TF_people_sys::storeParty(const Tpeople &party)
{
    // Every RowFields entry is written, id included; fuser is left for the caller to set.
    for (const auto &field : RowFields)
        cds_people->field(QLatin1String(field.field)).setText(party.*field.member);
}

void TF_people_sys::btn_addClick()
{
    Tpeople party;
    // A new party starts in the selected class, unless that is none, AllClasses or Unclassified.
    const QString chosen = masterlist::selected(ui->List_fenlei);
    if (!chosen.isEmpty() && chosen != AllClasses && chosen != Unclassified)
        party.pclass = chosen;
    const std::optional<Tpeople> stored = editParty(this, PeopleType, party);
    if (!stored)
        return;
    // The row is appended only after the editor returns a party, so cancelling changes nothing.
    cds_people->append();
    storeParty(*stored);
    // Entered by this user, so a sub-account may change or delete it at once.
    cds_people->field(QStringLiteral("fuser")).setText(sysmain.suser);
    cds_people->post();
}

void TF_people_sys::btn_editClick()
{
    if (!mayChangeCurrent())
        return;
    // The handle survives cursor moves while the editor is open; if locate fails, the edited
    // result is dropped.
    const RowHandle row = cds_people->currentHandle();
    Tpeople party;
    for (const auto &field : RowFields)
        party.*field.member = current(field.field);
    const std::optional<Tpeople> stored = editParty(this, PeopleType, party);
    if (!stored || !cds_people->locate(row))
        return;
    cds_people->edit();
    storeParty(*stored);
    cds_people->post();
}

void TF_people_sys::btn_delClick()
{
    if (!mayChangeCurrent())
        return;
    // Taken before the box: a reply may move the cursor while it is up.
    const RowHandle row = cds_people->currentHandle();
    // The id comes from the same row as the handle, before any reply can move the cursor.
    const QString id = current("id");
    if (!masterlist::confirmDelete(this))
        return;
    // The class selection is cleared so the list no longer shows a filter.
    masterlist::clearSelection(ui->List_fenlei);
    sendRequest(this, {QStringLiteral("s=Wpeople.delete"), QStringLiteral("id=") + id},
                [this, row](const CheckedReply &reply) { DeleteDone(reply, row); });
}

void TF_people_sys::DeleteDone(const CheckedReply &reply, RowHandle row)
{
    // Only a msg of "del" counts as a deletion; other replies change nothing.
    if (reply.text("msg") != QLatin1String("del"))
        return;
    masterlist::removeDeletedRow(*cds_people, row);
    MessageBox::show(QStringLiteral("删除成功！"), this);
}

void TF_people_sys::btn_setClick()
{
    Pop_gridset->popup(ui->btn_set->mapToGlobal(QPoint(0, ui->btn_set->height())));
}

void TF_people_sys::MgridsetClick()
{
    // The confirmation box is shown first, and the layout is stored right after it.
    MessageBox::show(QStringLiteral("表格布局保存成功"), this);
    GridLayout(DBG_people, LayoutName, false);
}

void TF_people_sys::MenuItem1Click()
{
    // The export is named after the kind: customer data for "ck", supplier data otherwise.
    GridToExcel(*DBG_people, PeopleType == QLatin1String("ck") ? QStringLiteral("客户资料")
                                                               : QStringLiteral("供应商资料"));
}

void TF_people_sys::MenuItem2Click()
{
    {
        // The import dialog lives in its own block, so it is destroyed before the list is fetched
        // again.
        TF_people_imp import(this);
        import.exec();
    }
    // The keyword is cleared so the search that follows lists every party of the kind, including
    // the imported ones.
    ui->Edit_key->clear();
    btn_searchClick();
}
