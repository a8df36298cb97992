/*
 * Lists the categories of one kind in a read-only grid, narrows them by typed text, hands one
 * back, and adds, renames or deletes categories with one service request each. pickCategory fills
 * the program-wide hand-over strings. FormShow reads them on every show, titles the grid and
 * window, and requests the list; ListDone loads the reply and reapplies any typed filter. The
 * add/rename box Group_save is opened from the pop-up menu and closed by the grid, the right end
 * of its caption strip, or a finished request. send tags each request with the row it was for, and
 * ActionDone applies the reply's xstatus to that row through changeRow, which lifts and restores
 * the filter and cursor around the change.
 */
#include "masterdata/u_fenlei_sel.h"
#include "ui_u_fenlei_sel.h"

#include "platform/core/blanks.h"
#include "platform/core/fieldcolumn.h"
#include "platform/widgets/buttonlook.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/enterkey.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/popupmenu.h"
#include "platform/widgets/wholetext.h"
#include "servicerequest.h"
#include "session/Easysize.h"
#include "u_data.h"

#include <QCursor>
#include <QFocusEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

// Sent as ftype both for the list and for an insert, so one kind holds for the whole time the
// dialog is open.
QString FenleiSelKind;
QString FenleiSelCaption;
QString FenleiSelResult;

namespace {

// The press area at the right end of the edit box's caption strip that closes it.
constexpr int CaptionCloseWidth = 30;

// cds_fenlei; the grid's one column is made to the grid's width.
const FieldColumn CategoryFields[] = {
    {"id", Field::Type::Text, 40},
    {"fname", Field::Type::Text, 100},
    {"fuser", Field::Type::Text, 50},
};

} // namespace

std::optional<QString> pickCategory(QWidget *parent, const QString &kind, const QString &caption)
{
    FenleiSelKind = kind;
    FenleiSelCaption = caption;
    // Kind and caption are stored before the dialog is shown, because FormShow reads them.
    return execForm<TF_fenlei_sel>(parent, FenleiSelResult);
}

TF_fenlei_sel::TF_fenlei_sel(QWidget *parent)
    : FormDialog(parent, ScaledFonts, FormShowRule::EveryShow), ui(std::make_unique<Ui::TF_fenlei_sel>())
{
    ui->setupUi(this);
    setOutlinedLook(ui->btn_add);

    // Owned by the dialog as its Qt parent.
    cds_fenlei = new Dataset(this);
    cds_fenlei->setObjectName(QStringLiteral("cds_fenlei"));
    addFields(*cds_fenlei, CategoryFields);
    cds_fenlei->open();

    DataGrid *grid = ui->DBG_list;
    grid->setDataset(cds_fenlei);
    grid->setReadOnly(true);
    grid->setRowSelect(true);
    grid->setRowHeight(38);
    // fname is the only grid column, so column 0 is always the name; the stretched last section
    // widens it to the grid anyway.
    grid->addColumn(QStringLiteral("fname")).setWidth(grid->width() - 20);
    grid->horizontalHeader()->setStretchLastSection(true);

    setupTitleStrip(ui->img_title, ui->l_title, ui->cySkinButton1);
    ui->Image1->setPicture(QStringLiteral(":/zepo/title_strip.svg"));
    addDragHandle(ui->Image1);
    ui->Img_close->setCaptionColor(QColor(0x55, 0x6B, 0x76));
    ui->Group_save->hide();

    // The item size is 65×36 scaled and rounded half-even; for example, ScaleRate 1.25 gives
    // 81×45.
    Pop_fenlei = createPopupMenu(
        this, QStringLiteral("Pop_fenlei"),
        {{"MenuItem1", "增加", [this] { MenuItem1Click(); }},
         {"MenuItem2", "修改", [this] { MenuItem2Click(); }},
         {"MenuItem3", "删除", [this] { MenuItem3Click(); }}},
        [] { return QSize(RoundHalfEven(65 * ScaleRate), RoundHalfEven(36 * ScaleRate)); }, ui->btn_add);

    connect(ui->Edt_key, &QLineEdit::textChanged, this, &TF_fenlei_sel::Edt_keyChange);
    connect(ui->btn_ok, &QAbstractButton::clicked, this, &TF_fenlei_sel::btn_okClick);
    connect(grid, &DataGrid::rowDoubleClicked, this, &TF_fenlei_sel::DBG_listDblClick);
    connect(grid, &QAbstractItemView::clicked, this, &TF_fenlei_sel::hideEditBox);
    connect(ui->btn_add, &QAbstractButton::clicked, this, &TF_fenlei_sel::btn_addClick);
    // A right-click opens the same menu at the pointer, while a left click places it above the
    // button.
    ui->btn_add->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->btn_add, &QWidget::customContextMenuRequested, this,
            [this] { Pop_fenlei->popup(QCursor::pos()); });
    connect(ui->btn_save, &QAbstractButton::clicked, this, &TF_fenlei_sel::btn_saveClick);
    connect(ui->Edt_txt, &QLineEdit::returnPressed, this, &TF_fenlei_sel::btn_saveClick);
    connect(ui->Img_close, &QAbstractButton::clicked, this, &TF_fenlei_sel::Img_closeClick);
    // Through these filters, focus or a press in the grid, or a press on the box's caption strip,
    // closes the edit box.
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    ui->Group_save->installEventFilter(this);
    FormCreate();
}

TF_fenlei_sel::~TF_fenlei_sel() = default;

QPushButton *TF_fenlei_sel::btn_ok() const
{
    return ui->btn_ok;
}

void TF_fenlei_sel::FormCreate()
{
    applySessionFont();
    ui->l_title->setText(windowTitle());
    // Kept after setupUi so that FormShow can tell whether the opener has replaced the title.
    m_designTitle = windowTitle();
    scaleForm(formsize::scaled(this));
}

void TF_fenlei_sel::keyPressEvent(QKeyEvent *event)
{
    if (!keepEnterInPicker(this, event))
        FormDialog::keyPressEvent(event);
}

void TF_fenlei_sel::FormShow()
{
    ui->DBG_list->column(0).setTitle(FenleiSelCaption);
    // The management opener gives a title of its own; it stays.
    if (windowTitle() == m_designTitle)
        setWindowTitle(QStringLiteral("请选择") + FenleiSelCaption);
    ui->l_title->setText(windowTitle());
    // The reply goes to ListDone.
    sendRequest(this, {QStringLiteral("s=Wfenlei.getlist"), QStringLiteral("ftype=") + FenleiSelKind},
                &TF_fenlei_sel::ListDone);
}

void TF_fenlei_sel::ListDone(const CheckedReply &reply)
{
    // The reply rows are checked against cds_fenlei's fields before they replace its contents.
    CheckedRows rows = checkRows(*cds_fenlei, reply.rows());
    JsonToDataset(cds_fenlei, std::move(rows));
    // Rows loaded under a filter typed before the reply would all stay visible.
    Edt_keyChange();
}

void TF_fenlei_sel::Edt_keyChange()
{
    const QString typed = ui->Edt_key->text();
    // Text of blanks only clears the filter. Otherwise the typed text is matched as is, leading
    // and trailing blanks included.
    if (trimBlanks(typed).isEmpty()) {
        cds_fenlei->setFilter({});
        return;
    }
    // The text as typed, found anywhere in the name: no pattern language at all.
    const int fname = cds_fenlei->field(QStringLiteral("fname")).index();
    cds_fenlei->setFilter(
        [typed, fname](const RowView &row) { return row.text(fname).contains(typed, Qt::CaseInsensitive); });
}

void TF_fenlei_sel::btn_okClick()
{
    FenleiSelResult = cds_fenlei->field(QStringLiteral("fname")).text();
    accept();
}

void TF_fenlei_sel::DBG_listDblClick()
{
    // A double-click takes the same path as the button, so both set the result and accept.
    ui->btn_ok->click();
}

void TF_fenlei_sel::btn_addClick()
{
    // Three items open above the button.
    Pop_fenlei->popup(mapToGlobal(QPoint(ui->btn_add->x(), ui->pnl_bottom->y() - 102)));
}

void TF_fenlei_sel::MenuItem1Click()
{
    // A null handle means no existing row. The save then inserts, because Edt_id is left empty.
    m_editedRow = RowHandle();
    showEditBox(QStringLiteral("增加"), QString(), QString());
}

void TF_fenlei_sel::MenuItem2Click()
{
    // Without a row there is nothing to rename; "保存" would add a category instead.
    if (cds_fenlei->row() < 0)
        return;
    // Stored so that the rename reply changes this row even if the cursor moves before it arrives.
    m_editedRow = cds_fenlei->currentHandle();
    showEditBox(QStringLiteral("修改"), cds_fenlei->field(QStringLiteral("id")).text(),
                cds_fenlei->field(QStringLiteral("fname")).text());
}

void TF_fenlei_sel::MenuItem3Click()
{
    if (cds_fenlei->row() < 0)
        return;
    // Taken before the box: a reply may move the cursor while it is up.
    const RowHandle row = cds_fenlei->currentHandle();
    const QString id = cds_fenlei->field(QStringLiteral("id")).text();
    if (MessageBox::information(this, QStringLiteral("提示"), QStringLiteral("是真的要删除吗？"),
                                QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // Not a save, so 保存 is left alone. `row` lets the reply remove exactly this row.
    send({QStringLiteral("s=Wfenlei.delete"), QStringLiteral("id=") + id}, row, false);
}

void TF_fenlei_sel::btn_saveClick()
{
    // Enter in the box comes here too, also while a save is under way.
    if (!ui->btn_save->isEnabled())
        return;
    const QString name = ui->Edt_txt->text();
    if (trimBlanks(name).isEmpty()) {
        MessageBox::show(QStringLiteral("请填写完整再保存"), this);
        ui->Edt_txt->setFocus();
        return;
    }
    // A second press while the first request runs would store the category twice.
    ui->btn_save->setEnabled(false);
    // For example, an empty Edt_id sends insert with fname and ftype, while Edt_id "12" sends
    // update with id=12 and the row kept in m_editedRow.
    if (ui->Edt_id->text().isEmpty())
        send({QStringLiteral("s=Wfenlei.insert"), QStringLiteral("fname=") + name,
              QStringLiteral("ftype=") + FenleiSelKind},
             RowHandle(), true);
    else
        send({QStringLiteral("s=Wfenlei.update"), QStringLiteral("id=") + ui->Edt_id->text(),
              QStringLiteral("fname=") + name},
             m_editedRow, true);
}

void TF_fenlei_sel::send(const QStringList &fields, RowHandle row, bool isSave)
{
    RequestOptions options;
    // Only a save disabled 保存, so only a save carries the step that turns it back on.
    if (isSave)
        options.beforeRule([this] { ui->btn_save->setEnabled(true); });
    // `row` is captured by value, so each reply knows its own row even when several requests are
    // in flight.
    sendRequest(
        this, fields, [this, row](const CheckedReply &reply) { ActionDone(reply, row); }, std::move(options));
}

void TF_fenlei_sel::ActionDone(const CheckedReply &reply, RowHandle row)
{
    // Everything is read before the form changes: a failed read leaves it as it was.
    const QString status = reply.text("xstatus");
    const bool added = status == QLatin1String("add");
    const bool renamed = status == QLatin1String("edit");
    const QString id = added ? reply.text("id") : QString();
    const QString name = added || renamed ? reply.text("fname") : QString();
    // The box closes for every status. Any status other than add, edit or del changes no row but
    // still shows 操作成功.
    hideEditBox();
    if (added) {
        cds_fenlei->insert();
        cds_fenlei->field(QStringLiteral("id")).setText(id);
        cds_fenlei->field(QStringLiteral("fname")).setText(name);
        cds_fenlei->post();
    } else if (renamed) {
        // `name` is captured by reference, which holds because changeRow runs the change before
        // returning.
        changeRow(row, [this, &name] {
            cds_fenlei->edit();
            cds_fenlei->field(QStringLiteral("fname")).setText(name);
            cds_fenlei->post();
        });
    } else if (status == QLatin1String("del")) {
        changeRow(row, [this] { cds_fenlei->remove(); });
    }
    MessageBox::show(QStringLiteral("操作成功"), this);
}

void TF_fenlei_sel::changeRow(RowHandle row, const std::function<void()> &change)
{
    // Additions pass a null row and are inserted directly in ActionDone, so there is nothing to
    // look up here.
    if (row.isNull())
        return;
    // The row the request was for may be hidden by the filter typed meanwhile; the
    // cursor stays where the user left it.
    const RowHandle current = cds_fenlei->currentHandle();
    const bool filtered = cds_fenlei->isFiltered();
    // For example, with "ab" typed, a renamed row "cd" is hidden: the filter is lifted so locate()
    // can find it, then Edt_keyChange rebuilds the filter from the box text.
    if (filtered)
        cds_fenlei->setFilter({});
    if (cds_fenlei->locate(row))
        change();
    if (filtered)
        Edt_keyChange();
    // If the changed row was itself current, the cursor stays on it, or after a deletion wherever
    // remove() left it.
    if (current != row)
        cds_fenlei->locate(current);
}

void TF_fenlei_sel::Img_closeClick()
{
    hideEditBox();
}

void TF_fenlei_sel::showEditBox(const QString &caption, const QString &id, const QString &name)
{
    ui->Group_save->setTitle(caption);
    ui->Edt_id->setText(id);
    assignText(ui->Edt_txt, name);
    ui->Group_save->show();
    // Raised so the box sits above the grid it overlaps.
    ui->Group_save->raise();
    ui->Edt_txt->setFocus();
}

void TF_fenlei_sel::hideEditBox()
{
    ui->Group_save->hide();
}

bool TF_fenlei_sel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->DBG_list && event->type() == QEvent::FocusIn) {
        // Focus coming back from the pop-up menu or another window is no move into the grid.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            hideEditBox();
    } else if (watched == ui->DBG_list->viewport() && event->type() == QEvent::MouseButtonPress) {
        hideEditBox();
    } else if (watched == ui->Group_save && event->type() == QEvent::MouseButtonPress) {
        // The caption strip is the title line above the box's contents.
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        // Only a press in the caption's top font-height pixels and in its last 30 pixels counts;
        // for example, with width 250 that means x > 220.
        if (at.y() < ui->Group_save->fontMetrics().height() &&
            at.x() > ui->Group_save->width() - CaptionCloseWidth)
            hideEditBox();
    }
    // The filter never consumes an event; each one continues to the base class.
    return FormDialog::eventFilter(watched, event);
}
