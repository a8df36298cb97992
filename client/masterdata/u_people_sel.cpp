/*
 * Shows a modal picker of customers or suppliers of the kind held in PeopleType. It fills a
 * read-only grid from the Wpeople service and writes the chosen row into CurPeople. FormShow asks
 * for the list together with the class names. The keyword search and the class list each send a
 * narrower list request, and ListDone refreshes the class list only when the reply says
 * isload=yes. The popup menu on the settings button adds, changes or deletes a party through
 * editParty and the delete request, and updates cds_people in place instead of reloading it.
 */
#include "masterdata/u_people_sel.h"
#include "ui_u_people_sel.h"

#include "masterdata/masterlist.h"
#include "masterdata/u_people_add.h"
#include "platform/widgets/buttonlook.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/enterkey.h"
#include "platform/widgets/gridcolumns.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/popupmenu.h"
#include "servicerequest.h"
#include "session/Easysize.h"
#include "u_data.h"

#include <QCursor>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>

namespace {

// Leads the class list. Choosing it sends the class filter without a pkey, and MenuItem1Click
// never gives it to a new party as its class.
const QString AllClasses = QStringLiteral("全部分类");
// Like AllClasses, selecting this entry leaves a new party's class empty in MenuItem1Click.
const QString Unclassified = QStringLiteral("未分类");

// cds_people in field order, with the grid's columns in design order; id has a hidden column.
const FieldColumn PeopleFields[] = {
    {"id", Field::Type::Text, 50, "", 50, false},
    {"pname", Field::Type::Text, 150, "名称", 160},
    {"pclass", Field::Type::Text, 80},
    {"ppeople", Field::Type::Text, 120, "联系人", 90},
    {"ptel", Field::Type::Text, 120, "电话", 130},
    {"paddress", Field::Type::Text, 200, "地址", 220},
    {"pother1", Field::Type::Text, 200, "备注", 90},
    {"pother2", Field::Type::Text, 200, "其它", 90},
    {"fuser", Field::Type::Text, 60},
};

// The row's fields in the order the editor's result is written back.
const struct
{
    // Dataset field name, read as Latin-1 when looked up.
    const char *field;
    // Member of Tpeople that matches the field, so one loop can both read a row into a Tpeople and
    // write one back.
    QString Tpeople::*member;
} RowFields[] = {{"id", &Tpeople::id},           {"pname", &Tpeople::pname},
                 {"pclass", &Tpeople::pclass},   {"ppeople", &Tpeople::ppeople},
                 {"ptel", &Tpeople::ptel},       {"paddress", &Tpeople::paddress},
                 {"pother1", &Tpeople::pother1}, {"pother2", &Tpeople::pother2}};

} // namespace

// PeopleType is shared, so it is set before the form is built; FormShow and every request made by
// the picker read it.
std::optional<Tpeople> pickParty(QWidget *parent, const QString &kind)
{
    PeopleType = kind;
    return execForm<TF_people_sel>(parent, CurPeople);
}

// The dataset is opened before the grid is bound to it and given its columns. FormCreate then
// scales the form, and only afterwards is the last column stretched.
TF_people_sel::TF_people_sel(QWidget *parent)
    : FormDialog(parent, SmallScaledFonts, FormShowRule::EveryShow), ui(std::make_unique<Ui::TF_people_sel>())
{
    ui->setupUi(this);
    setOutlinedLook(ui->btn_set);

    // Parented to the dialog, so it is deleted with it; its fields follow PeopleFields in order.
    cds_people = new Dataset(this);
    cds_people->setObjectName(QStringLiteral("cds_people"));
    addFields(*cds_people, PeopleFields);
    cds_people->open();

    DataGrid *grid = ui->DBG_peoplesel;
    grid->setDataset(cds_people);
    // Read-only: rows change only through the editor's result or a confirmed delete.
    grid->setReadOnly(true);
    grid->setRowSelect(true);
    grid->setRowHeight(32);
    addColumns(*grid, PeopleFields);

    setupTitleStrip(ui->img_title, ui->l_title, ui->cySkinButton1);
    ui->Image1->setPicture(QStringLiteral(":/zepo/title_strip.svg"));
    addDragHandle(ui->Image1);

    // Item size comes from ScaleRate through the callback; at ScaleRate 1.5 an item is 99 by 54.
    Pop_fenlei = createPopupMenu(
        this, QStringLiteral("Pop_fenlei"),
        {{"MenuItem1", "增加", [this] { MenuItem1Click(); }},
         {"MenuItem2", "修改", [this] { MenuItem2Click(); }},
         {"MenuItem3", "删除", [this] { MenuItem3Click(); }}},
        [] { return QSize(RoundHalfEven(66 * ScaleRate), RoundHalfEven(36 * ScaleRate)); }, ui->btn_set);

    connect(ui->btn_search, &QAbstractButton::clicked, this, &TF_people_sel::btn_searchClick);
    // Enter in the keyword box runs the same search as the button.
    connect(ui->Edt_key, &QLineEdit::returnPressed, this, &TF_people_sel::btn_searchClick);
    connect(ui->List_fenlei, &QListWidget::itemSelectionChanged, this,
            &TF_people_sel::List_fenleiSelectionChange);
    connect(ui->btn_ok, &QAbstractButton::clicked, this, &TF_people_sel::btn_okClick);
    connect(grid, &DataGrid::rowDoubleClicked, this, &TF_people_sel::DBG_peopleselDblClick);
    connect(ui->btn_set, &QAbstractButton::clicked, this, &TF_people_sel::btn_setClick);
    // A right click opens the same menu at the cursor, while a left click opens it below the
    // button in btn_setClick.
    ui->btn_set->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->btn_set, &QWidget::customContextMenuRequested, this,
            [this] { Pop_fenlei->popup(QCursor::pos()); });
    FormCreate();
    // Stretched only once scaled: the resizer would fix the last column at its stretched width.
    grid->horizontalHeader()->setStretchLastSection(true);
}

TF_people_sel::~TF_people_sel() = default;

void TF_people_sel::FormCreate()
{
    applySessionFont();
    // Without a main window (no page area yet) the dialog keeps its design size.
    scaleForm(formsize::pageOr(this));
}

// Only when keepEnterInPicker does not take the key does the base dialog handle it.
void TF_people_sel::keyPressEvent(QKeyEvent *event)
{
    if (!keepEnterInPicker(this, event))
        FormDialog::keyPressEvent(event);
}

// PeopleType "ck" gives the customer title and any other value the supplier title. The request
// carries isload=yes, so the reply brings the classes as well.
void TF_people_sel::FormShow()
{
    setWindowTitle(PeopleType == QLatin1String("ck") ? QStringLiteral("客户选择")
                                                     : QStringLiteral("供应商选择"));
    ui->l_title->setText(windowTitle());
    sendList({QStringLiteral("s=Wpeople.getlist"), QStringLiteral("isload=yes"),
              QStringLiteral("ptype=") + PeopleType});
}

void TF_people_sel::sendList(const QStringList &fields)
{
    sendRequest(this, fields, &TF_people_sel::ListDone);
}

void TF_people_sel::ListDone(const CheckedReply &reply)
{
    // Everything is read before the form changes: a malformed reply leaves it as it was.
    // The service's answer, not the request, decides whether the classes come anew.
    const bool reload = reply.text("isload") == QLatin1String("yes");
    // AllClasses is put in first, so after a reload the list holds at least that entry even when
    // the reply has no classes.
    QStringList classes{AllClasses};
    if (reload) {
        for (const Json &item : reply.array("fenlei"))
            classes << json::text(item, "fname");
    }
    // The rows are checked against the dataset's fields before the class list or the dataset is
    // touched.
    CheckedRows rows = checkRows(*cds_people, reply.rows());
    if (reload) {
        // Blocking signals keeps the clear and refill from firing List_fenleiSelectionChange and a
        // filter request.
        const QSignalBlocker quiet(ui->List_fenlei);
        ui->List_fenlei->clear();
        ui->List_fenlei->addItems(classes);
        // Each class row gets a fixed height of 38.
        for (int i = 0; i < ui->List_fenlei->count(); ++i)
            ui->List_fenlei->item(i)->setSizeHint(QSize(0, 38));
    }
    // The dataset's rows are replaced last, after the class list.
    JsonToDataset(cds_people, std::move(rows));
}

void TF_people_sel::btn_searchClick()
{
    // A keyword search ignores the class, so the class selection is dropped first without sending
    // a request.
    clearClassSelection();
    sendList({QStringLiteral("s=Wpeople.getlist"), QStringLiteral("isload=false"),
              QStringLiteral("pkey=") + ui->Edt_key->text(), QStringLiteral("ptype=") + PeopleType});
}

void TF_people_sel::List_fenleiSelectionChange()
{
    // itemSelectionChanged also fires when the selection is cleared; an empty selection sends
    // nothing.
    if (ui->List_fenlei->selectedItems().isEmpty())
        return;
    const QString chosen = selectedClass();
    QStringList fields{QStringLiteral("s=Wpeople.getList"), QStringLiteral("isfenlei=yes"),
                       QStringLiteral("ptype=") + PeopleType, QStringLiteral("isload=no")};
    // Choosing a named class adds pkey=<name>; choosing AllClasses omits pkey, so every class of
    // the kind is asked for.
    if (chosen != AllClasses)
        fields << QStringLiteral("pkey=") + chosen;
    sendList(fields);
}

void TF_people_sel::clearClassSelection()
{
    // Clearing is no choice: nothing is sent for it.
    const QSignalBlocker quiet(ui->List_fenlei);
    ui->List_fenlei->clearSelection();
}

QString TF_people_sel::selectedClass() const
{
    const QList<QListWidgetItem *> selected = ui->List_fenlei->selectedItems();
    // Only the first selected item counts; with none selected the result is a null string.
    return selected.isEmpty() ? QString() : selected.first()->text();
}

QString TF_people_sel::current(const char *field) const
{
    // Reads from whichever row is current in cds_people.
    return cds_people->field(QLatin1String(field)).text();
}

void TF_people_sel::btn_okClick()
{
    // With an empty list or no current row the press does nothing and the dialog stays open.
    if (cds_people->isEmpty() || cds_people->row() < 0)
        return;
    CurPeople.pname = current("pname");
    CurPeople.paddress = current("paddress");
    CurPeople.ptel = current("ptel");
    CurPeople.ppeople = current("ppeople");
    CurPeople.pother1 = current("pother1");
    CurPeople.pother2 = current("pother2");
    // accept() comes after the copy, so the caller finds the chosen row in CurPeople.
    accept();
}

void TF_people_sel::DBG_peopleselDblClick()
{
    // Clicking the button routes a double-click through btn_okClick and its checks.
    ui->btn_ok->click();
}

void TF_people_sel::btn_setClick()
{
    // The menu opens at the button's lower-left corner.
    Pop_fenlei->popup(ui->btn_set->mapToGlobal(QPoint(0, ui->btn_set->height())));
}

void TF_people_sel::storeParty(const Tpeople &party)
{
    // Every RowFields entry is written, id included; fuser is not among them.
    for (const auto &field : RowFields)
        cds_people->field(QLatin1String(field.field)).setText(party.*field.member);
}

void TF_people_sel::MenuItem1Click()
{
    Tpeople party;
    const QString chosen = selectedClass();
    // A new party starts in the selected class, unless none is selected or the selection is
    // AllClasses or Unclassified.
    if (!chosen.isEmpty() && chosen != AllClasses && chosen != Unclassified)
        party.pclass = chosen;
    const std::optional<Tpeople> stored = editParty(this, PeopleType, party);
    if (!stored)
        return;
    // A row is appended only once the editor returns a party, so cancelling leaves the dataset
    // untouched.
    cds_people->append();
    storeParty(*stored);
    // Entered by this user, so it may be changed or deleted at once.
    cds_people->field(QStringLiteral("fuser")).setText(sysmain.suser);
    cds_people->post();
}

void TF_people_sel::MenuItem2Click()
{
    // Nothing happens without a current row, or when ownRowMayChange refuses the row by its fuser.
    if (cds_people->isEmpty() || cds_people->row() < 0 ||
        !masterlist::ownRowMayChange(current("fuser"), this))
        return;
    // The handle is kept because the cursor may move while the editor is open; if locate can no
    // longer find the row, the result is dropped.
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

void TF_people_sel::MenuItem3Click()
{
    if (cds_people->isEmpty() || cds_people->row() < 0 ||
        !masterlist::ownRowMayChange(current("fuser"), this))
        return;
    // Taken before the box: a reply may move the cursor while it is up.
    const RowHandle row = cds_people->currentHandle();
    // The id is read before the confirmation box, from the row the handle names.
    const QString id = current("id");
    if (!masterlist::confirmDelete(this))
        return;
    // The class selection is cleared silently, so no list request goes out alongside the delete.
    clearClassSelection();
    // The lambda carries the row handle, so the reply removes exactly the row that was asked for.
    sendRequest(this, {QStringLiteral("s=Wpeople.delete"), QStringLiteral("id=") + id},
                [this, row](const CheckedReply &reply) { DeleteDone(reply, row); });
}

void TF_people_sel::DeleteDone(const CheckedReply &reply, RowHandle row)
{
    // Only a msg of "del" counts as a deletion; any other reply leaves the dataset as it is.
    if (reply.text("msg") != QLatin1String("del"))
        return;
    // The user's current row is remembered and returned to after the removal. If it was the
    // deleted row itself, the cursor stays where remove() leaves it.
    const RowHandle current = cds_people->currentHandle();
    // If the row has already gone locally, nothing is removed, but the success box still shows.
    if (cds_people->locate(row)) {
        cds_people->remove();
        if (current != row)
            cds_people->locate(current);
    }
    MessageBox::show(QStringLiteral("删除成功"), this);
}
