/*
 * Manages print templates in a dialog. cds_report holds the rows that Wreport.getlist returns for
 * PrintModule, and mr is computed per row as 是 when printid equals the login user. Most buttons
 * check for a current row and ownership, then send() posts a Wreport request with a Target that
 * remembers the row's handle and id. applyMarker matches the reply's msg marker to a handler that
 * edits that remembered row. Design runs the print engine with forwardDesignSaved as callback,
 * which reaches this dialog through designingManager; each save is queued in m_uploads and sent
 * one at a time. Print and preview run the engine on the current row's rinfo with no callback.
 */
#include "documents/u_print_sys.h"
#include "ui_u_print_sys.h"

#include "documents/xprint.h"
#include "platform/core/blanks.h"
#include "platform/core/clock.h"
#include "platform/core/productsettings.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/gridcolumns.h"
#include "platform/widgets/messagebox.h"
#include "servicerequest.h"
#include "session/Easysize.h"
#include "u_data.h"

#include <QPointer>

namespace {

// NotOwnTemplate is shown when design or rename is refused. CopyFirst is shown when default,
// remove-default, delete or publish is refused.
const char NotOwnTemplate[] = "请复制为自定义模板后，操作自己的模板";
const char CopyFirst[] = "请复制为自定义模板后操作";
// Done is the success text of most actions. A delete has its own text, and a copy shows none.
const char Done[] = "操作成功";

// The engine calls the designer's save through a bare code address, with no object:
// this plain function forwards it to the manager whose designer is open.
QPointer<Tf_print_sys> &designingManager()
{
    // There is a single static slot, so only one design session is forwarded at a time. The
    // QPointer turns null if the dialog it holds is destroyed.
    static QPointer<Tf_print_sys> manager;
    return manager;
}

void forwardDesignSaved(const char *utf8)
{
    // A save that arrives while no dialog is designing is dropped.
    if (Tf_print_sys *manager = designingManager().data())
        manager->DesignSaved(utf8);
}

// cds_report in field order; "mr" is worked out from printid.
const FieldColumn ReportFields[] = {
    {"rtitle", Field::Type::Text, 120, "模板名称", 260},
    {"id", Field::Type::Integer},
    {"rclass", Field::Type::Text, 120, "类型", 110},
    {"rother", Field::Type::Text, 200, "备注", 200},
    {"fuser", Field::Type::Text, 60, "所属人", 110},
    {"mr", Field::Type::Text, 40, "默认模板", 90, true, false, Field::Kind::Calculated},
    {"rmodule", Field::Type::Text, 80, "所属模块", 100},
    {"printid", Field::Type::Text, 60},
    {"rinfo", Field::Type::Text, 0},
};

// DBGridEh1 in design order.
const char *const ReportColumns[] = {"rtitle", "rmodule", "rclass", "rother", "mr", "fuser"};

// The help page of the service's web site: the first help link of the login, else the maker's site.
QString helpAddress()
{
    // HelpList lines are key=value. section(…, 1) takes everything after the first '=', so
    // "help=a=b" yields "a=b". A line with nothing after '=' is skipped.
    for (const QString &line : std::as_const(HelpList)) {
        const QString address = line.section(QLatin1Char('='), 1);
        if (!address.isEmpty())
            return address;
    }
    return productsettings::current().website;
}

QString memberText(const Json &data, const char *name)
{
    // A reply that is not an object, or lacks the member, gives an empty text, and an empty text
    // matches no marker in applyMarker.
    return data.is_object() && data.contains(name) ? json::text(data, name) : QString();
}

QWidget *mainWindow()
{
    // qobject_cast gives null when MainWindow is unset or not a widget, and printWith then skips
    // restoring it.
    return qobject_cast<QWidget *>(MainWindow.data());
}

} // namespace

QString TemplateOwnerAccount()
{
    // Read from the current product settings at each call; every owner-account check in this
    // dialog goes through it.
    return productsettings::current().templateOwner;
}

Tf_print_sys::Tf_print_sys(QWidget *parent)
    : FormDialog(parent, ScaledFonts), ui(std::make_unique<Ui::Tf_print_sys>())
{
    ui->setupUi(this);
    // WA_StyledBackground lets style sheets paint these panels' backgrounds.
    for (QWidget *panel : {ui->Panel1, ui->Panel2})
        panel->setAttribute(Qt::WA_StyledBackground);
    setupTitleStrip(ui->img_title, ui->l_title, ui->cySkinButton1);
    addDragHandle(ui->Image1);
    ui->Image1->setPicture(QStringLiteral(":/zepo/nav_chuku.svg"));
    ui->Image1->setKeepAspect(true);

    // Parented to the dialog, so the dataset is deleted with it.
    cds_report = new Dataset(this);
    cds_report->setObjectName(QStringLiteral("cds_report"));
    addFields(*cds_report, ReportFields);
    // The calculation reruns per row. printid equal to sysmain.suser shows 是; any other value
    // shows 否.
    cds_report->setCalculation([](Dataset &rows) {
        const bool isDefault = rows.field(QStringLiteral("printid")).text() == sysmain.suser;
        rows.field(QStringLiteral("mr")).setText(isDefault ? QStringLiteral("是") : QStringLiteral("否"));
    });
    cds_report->open();

    DataGrid *grid = ui->DBGridEh1;
    grid->setDataset(cds_report);
    // Only the six ReportColumns are shown. id, printid and rinfo stay in the dataset for requests
    // and the engine.
    addColumns(*grid, ReportFields, ReportColumns);
    grid->setRowSelect(true);
    grid->setRowHeight(31);
    grid->setTitleHeight(31);

    ui->ATLabelLink1->setUrl(helpAddress());
    ui->ATLabelLink1->setTextFormat(Qt::PlainText);

    // One table wires each button to its slot, so a new button needs only one entry here.
    const struct
    {
        QAbstractButton *button;
        void (Tf_print_sys::*click)();
    } clicks[] = {
        {ui->SpeedButton4, &Tf_print_sys::SpeedButton4Click},
        {ui->SpeedButton2, &Tf_print_sys::SpeedButton2Click},
        {ui->SpeedButton1, &Tf_print_sys::SpeedButton1Click},
        {ui->SpeedButton5, &Tf_print_sys::SpeedButton5Click},
        {ui->SpeedButton8, &Tf_print_sys::SpeedButton8Click},
        {ui->SpeedButton3, &Tf_print_sys::SpeedButton3Click},
        {ui->SpeedButton6, &Tf_print_sys::SpeedButton6Click},
        {ui->SpeedButton7, &Tf_print_sys::SpeedButton7Click},
        {ui->btn_public, &Tf_print_sys::btn_publicClick},
        {ui->SpeedButton9, &Tf_print_sys::SpeedButton9Click},
        {ui->SpeedButton10, &Tf_print_sys::SpeedButton10Click},
    };
    for (const auto &click : clicks)
        connect(click.button, &QAbstractButton::clicked, this, click.click);
    connect(ui->ATLabelLink1, &LinkLabel::clicked, this, &Tf_print_sys::ATLabelLink1Click);
    connect(grid, &QAbstractItemView::clicked, this, &Tf_print_sys::DBGridEh1CellClick);
    FormCreate();
}

Tf_print_sys::~Tf_print_sys()
{
    // Clears the slot only while it still points here, leaving another dialog's design session in
    // place.
    if (designingManager() == this)
        designingManager() = nullptr;
}

void Tf_print_sys::FormCreate()
{
    applySessionFont();
    ui->l_title->setText(windowTitle());
    // The list uses the NumericCode reply rule, while actions use Numeric. The reply goes to
    // ListDone.
    sendRequest(this, {QStringLiteral("s=Wreport.getlist"), QStringLiteral("rtype=") + PrintModule},
                &Tf_print_sys::ListDone, RequestOptions().rule(ReplyRule::NumericCode));
    scaleForm(formsize::scaled(this));
}

// A malformed list of rows leaves the list as it was.
void Tf_print_sys::ListDone(const CheckedReply &reply)
{
    CheckedRows rows = checkRows(*cds_report, reply.rows());
    JsonToDataset(cds_report, std::move(rows));
}

// ---------------------------------------------------------------- current row

bool Tf_print_sys::hasRows() const
{
    // Needs both a non-empty dataset and a valid cursor before any row field is read.
    return !cds_report->isEmpty() && cds_report->row() >= 0;
}

QString Tf_print_sys::currentText(const char *field) const
{
    return cds_report->field(QLatin1String(field)).text();
}

bool Tf_print_sys::owns() const
{
    return currentText("fuser") == sysmain.suser;
}

bool Tf_print_sys::ownsOrIsOwnerAccount() const
{
    // The template-owner account may change any template, not only its own.
    return owns() || sysmain.suser == TemplateOwnerAccount();
}

Tf_print_sys::Target Tf_print_sys::currentTarget() const
{
    Target target;
    // The handle is kept rather than the row number, so rowOf can find the row again after rows
    // are added or removed.
    target.row = cds_report->currentHandle();
    // id is kept as the text sent as rid=, and madeDefault compares it as text.
    target.id = currentText("id");
    return target;
}

// ---------------------------------------------------------------- requests and replies

void Tf_print_sys::send(const QStringList &fields, const Target &target)
{
    // The Target is captured by value, so the reply finds its row however long it takes to arrive.
    sendRequest(
        this, fields, [this, target](const CheckedReply &reply) { ActionDone(reply, target); },
        RequestOptions().rule(ReplyRule::Numeric));
}

void Tf_print_sys::ActionDone(const CheckedReply &reply, const Target &target)
{
    applyMarker(memberText(reply.data(), "msg"), target, reply.data());
}

void Tf_print_sys::applyMarker(const QString &marker, const Target &target, const Json &data)
{
    // Markers are tried in order and only the first match runs. An unknown marker does nothing.
    // setpublic only reports success; add changes the list and shows no message.
    static const struct
    {
        const char *marker;
        void (Tf_print_sys::*apply)(const Target &target, const Json &data);
        const char *message;
    } markers[] = {
        {"del", &Tf_print_sys::deleted, "删除成功"},
        {"setdefault", &Tf_print_sys::madeDefault, Done},
        {"qxdefault", &Tf_print_sys::defaultRemoved, Done},
        {"edit", &Tf_print_sys::renamed, Done},
        {"add", &Tf_print_sys::copied, nullptr},
        {"setpublic", nullptr, Done},
    };
    for (const auto &entry : markers) {
        if (marker != QLatin1String(entry.marker))
            continue;
        if (entry.apply)
            (this->*entry.apply)(target, data);
        if (entry.message)
            MessageBox::show(QString::fromUtf8(entry.message), this);
        return;
    }
}

bool Tf_print_sys::editTarget(const Target &target, const std::function<void()> &change)
{
    // A row removed in the meantime gives -1, and nothing is edited.
    const int row = cds_report->rowOf(target.row);
    if (row < 0)
        return false;
    // The cursor is saved and restored by handle, so the user's current row stays current after
    // the edit.
    const RowHandle current = cds_report->currentHandle();
    cds_report->setRow(row);
    cds_report->edit();
    change();
    cds_report->post();
    cds_report->locate(current);
    return true;
}

void Tf_print_sys::deleted(const Target &target, const Json &)
{
    // Unlike editTarget, this does not restore the earlier cursor.
    const int row = cds_report->rowOf(target.row);
    if (row < 0)
        return;
    cds_report->setRow(row);
    cds_report->remove();
}

void Tf_print_sys::madeDefault(const Target &target, const Json &)
{
    // Keeps one default per user. Every row's printid is cleared, and only the row whose id
    // matches the target gets suser. For example, with ids 3, 7 and 9 and target 7, rows 3 and 9
    // end empty and row 7 gets suser, so mr shows 是 on row 7 alone.
    const RowHandle current = cds_report->currentHandle();
    const int idField = cds_report->field(QStringLiteral("id")).index();
    ControlsDisabled still(*cds_report);
    for (int row = 0; row < cds_report->recordCount(); ++row) {
        cds_report->setRow(row);
        cds_report->edit();
        Field &printid = cds_report->field(QStringLiteral("printid"));
        printid.clear();
        if (cds_report->text(row, idField) == target.id)
            printid.setText(sysmain.suser);
        cds_report->post();
    }
    cds_report->locate(current);
}

void Tf_print_sys::defaultRemoved(const Target &target, const Json &)
{
    // Only printid is cleared on the target row; mr is recomputed from it.
    editTarget(target, [this] { cds_report->field(QStringLiteral("printid")).clear(); });
}

void Tf_print_sys::renamed(const Target &target, const Json &)
{
    // The row takes the name as typed, kept in the Target. The name box closes only when a rename
    // reply arrives.
    editTarget(target,
               [this, &target] { cds_report->field(QStringLiteral("rtitle")).setTextOrNull(target.title); });
    closeNameBox();
}

void Tf_print_sys::copied(const Target &target, const Json &data)
{
    const QString title = json::text(data, "rtitle");
    const QString rclass = json::text(data, "rclass");
    const QString module = json::text(data, "rmodule");
    // A missing or non-numeric id in the reply gives 0.
    const qint64 id = data.contains("id") && data["id"].is_number() ? data["id"].get<qint64>() : 0;
    // The copy is appended as a row owned by the login user. Its rinfo is the text remembered when
    // the copy was sent, not anything in the reply.
    cds_report->append();
    cds_report->field(QStringLiteral("rtitle")).setTextOrNull(title);
    cds_report->field(QStringLiteral("id")).setInteger(id);
    cds_report->field(QStringLiteral("rclass")).setTextOrNull(rclass);
    cds_report->field(QStringLiteral("fuser")).setTextOrNull(sysmain.suser);
    cds_report->field(QStringLiteral("rinfo")).setTextOrNull(target.rinfo);
    cds_report->field(QStringLiteral("rmodule")).setTextOrNull(module);
    cds_report->post();
}

// ---------------------------------------------------------------- buttons

void Tf_print_sys::SpeedButton4Click()
{
    if (!hasRows())
        return;
    CopyRinfo = currentText("rinfo");
    Target target = currentTarget();
    target.rinfo = CopyRinfo;
    // The new name is the source title plus 可编辑 and the time, so 出库单 copied at 14:05 becomes
    // 出库单可编辑14:05.
    const QString title = currentText("rtitle") + QStringLiteral("可编辑") +
                          Clock::now().time().toString(QStringLiteral("HH:mm"));
    send({QStringLiteral("s=Wreport.insertone"), QStringLiteral("rmodule=") + currentText("rmodule"),
          QStringLiteral("rtitle=") + title, QStringLiteral("rid=") + target.id},
         target);
}

void Tf_print_sys::SpeedButton2Click()
{
    if (!hasRows())
        return;
    // Only the template's owner or the owner account may design it.
    if (!ownsOrIsOwnerAccount()) {
        MessageBox::show(QString::fromUtf8(NotOwnTemplate), this);
        return;
    }
    try {
        // These print globals describe the template being designed; DesignSaved reads PrintRid for
        // each upload.
        PrintRecNo = cds_report->recNo();
        PrintRinfo = currentText("rinfo");
        PrintRid = currentText("id");
        const Target designed = currentTarget();
        // Set for the engine's run so forwardDesignSaved reaches this dialog. It is cleared when
        // runEngine returns or throws, so later saves are dropped.
        designingManager() = this;
        runEngine(PrintRinfo, QStringLiteral("模板设计"), PrintDesign);
        designingManager() = nullptr;
        // The row keeps the designer's last text even when its upload failed.
        editTarget(designed,
                   [this] { cds_report->field(QStringLiteral("rinfo")).setTextOrNull(PrintRinfo); });
    } catch (const std::exception &) {
        designingManager() = nullptr;
    }
}

void Tf_print_sys::DesignSaved(const char *utf8)
{
    // A null text becomes an empty template.
    PrintRinfo = QString::fromUtf8(utf8 ? utf8 : "");
    // Each save is queued with the id being designed, and a send starts only when the queue was
    // empty. With three quick saves, the first is sent and the other two follow in order from
    // whenEnded.
    m_uploads.push_back({PrintRid, PrintRinfo});
    if (m_uploads.size() == 1)
        sendFirstUpload();
}

void Tf_print_sys::sendFirstUpload()
{
    if (m_uploads.empty())
        return;
    const Upload &upload = m_uploads.front();
    // An upload only stores the text; whatever its reply says, no row changes.
    sendRequest(
        this,
        {QStringLiteral("s=Wreport.updatemob"), QStringLiteral("rid=") + upload.id,
         QStringLiteral("rinfo=") + upload.rinfo},
        [](const CheckedReply &) {}, RequestOptions().rule(ReplyRule::Numeric).whenEnded([this] {
            // whenEnded runs whatever the reply, so a failed upload still moves the queue on.
            m_uploads.pop_front();
            sendFirstUpload();
        }));
}

void Tf_print_sys::SpeedButton1Click()
{
    if (!hasRows())
        return;
    if (!ownsOrIsOwnerAccount()) {
        MessageBox::show(QString::fromUtf8(NotOwnTemplate), this);
        return;
    }
    ui->Edit_name->setText(currentText("rtitle"));
    // The grid is disabled while the name box is open, so the row cannot be changed from it.
    // closeNameBox enables it again.
    ui->DBGridEh1->setEnabled(false);
    ui->box_name->show();
    ui->box_name->raise();
    ui->Edit_name->setFocus();
}

void Tf_print_sys::SpeedButton6Click()
{
    if (!hasRows())
        return;
    Target target = currentTarget();
    // The typed name goes into the Target so renamed can store it in the row.
    target.title = ui->Edit_name->text();
    send({QStringLiteral("s=Wreport.updatetitle"), QStringLiteral("rid=") + target.id,
          QStringLiteral("rtitle=") + trimBlanks(target.title)},
         target);
}

void Tf_print_sys::SpeedButton7Click()
{
    closeNameBox();
}

void Tf_print_sys::closeNameBox()
{
    ui->DBGridEh1->setEnabled(true);
    ui->box_name->hide();
}

void Tf_print_sys::SpeedButton5Click()
{
    // A row already marked as the default (mr 是) needs no request.
    if (!hasRows() || currentText("mr") == QStringLiteral("是"))
        return;
    // Setting a default needs the user's own template; the owner account gets no exception here.
    if (!owns()) {
        MessageBox::show(QString::fromUtf8(CopyFirst), this);
        return;
    }
    PrintRid = currentText("id");
    send({QStringLiteral("s=Wreport.setprintid"), QStringLiteral("rid=") + PrintRid,
          QStringLiteral("rtype=") + PrintModule},
         currentTarget());
}

void Tf_print_sys::SpeedButton8Click()
{
    // A row that is not the default (mr 否) has nothing to remove.
    if (!hasRows() || currentText("mr") == QStringLiteral("否"))
        return;
    sendOwnAction("Wreport.qxprintid", owns());
}

void Tf_print_sys::SpeedButton3Click()
{
    if (!hasRows())
        return;
    sendOwnAction("Wreport.delete", ownsOrIsOwnerAccount());
}

void Tf_print_sys::btn_publicClick()
{
    if (!hasRows())
        return;
    // Only the owner account may publish a template.
    sendOwnAction("Wreport.setpublic", sysmain.suser == TemplateOwnerAccount());
}

void Tf_print_sys::sendOwnAction(const char *method, bool allowed)
{
    if (!allowed) {
        MessageBox::show(QString::fromUtf8(CopyFirst), this);
        return;
    }
    const Target target = currentTarget();
    send({QStringLiteral("s=") + QLatin1String(method), QStringLiteral("rid=") + target.id}, target);
}

void Tf_print_sys::SpeedButton9Click()
{
    printWith(QStringLiteral("打印"));
}

void Tf_print_sys::SpeedButton10Click()
{
    printWith(QStringLiteral("预览"));
}

void Tf_print_sys::printWith(const QString &title)
{
    if (!hasRows())
        return;
    // Only the designer hands a template back: a preview uploads nothing.
    runEngine(currentText("rinfo"), title, PrintPreview);
    // After printing or previewing, a minimized main window is shown again.
    if (QWidget *main = mainWindow(); main && main->isMinimized())
        main->showNormal();
}

void Tf_print_sys::runEngine(const QString &data, const QString &title, int mode)
{
    // Only design mode passes the save callback; print and preview pass none.
    RunPrintEngine(this, data, &PrintMaster, PrintDetail, title, mode,
                   mode == PrintDesign ? forwardDesignSaved : nullptr);
    // The dialog is shown and brought to the front again once the engine returns.
    show();
    raise();
    activateWindow();
}

void Tf_print_sys::ATLabelLink1Click()
{
    // The link reveals the publish button only for the owner account.
    if (sysmain.suser == TemplateOwnerAccount())
        ui->btn_public->show();
}

void Tf_print_sys::DBGridEh1CellClick()
{
    // Keeps the name box in step with the clicked row.
    if (hasRows())
        ui->Edit_name->setText(currentText("rtitle"));
}
