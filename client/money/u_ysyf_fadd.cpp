/*
 * Implements the hand-entered receivable or payable dialog. The constructor wires both picker
 * boxes from one table, dates the form today and runs FormCreate, which puts a new bill number
 * into edt_fdh. FormShow retitles the form on every show from MoneyType and CurId. OK checks three
 * boxes and sends every box, plus the side and the user, as an insert or an update. Only SaveDone
 * accepts the dialog.
 */
#include "money/u_ysyf_fadd.h"
#include "ui_u_ysyf_fadd.h"

#include "money/moneydialogs.h"
#include "platform/core/blanks.h"
#include "platform/core/clock.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/floatedit.h"
#include "platform/widgets/messagebox.h"
#include "servicerequest.h"
#include "u_data.h"
#include "u_data_session.h"

#include <QDateEdit>
#include <QToolButton>

TF_ysyf_fadd::TF_ysyf_fadd(QWidget *parent)
    : FormDialog(parent, ScaledFonts, FormShowRule::EveryShow), ui(std::make_unique<Ui::TF_ysyf_fadd>())
{
    ui->setupUi(this);
    setupTitleStrip(ui->img_title, ui->l_title, ui->cySkinButton1);
    ui->Image1->setPicture(QStringLiteral(":/zepo/title_strip.svg"));
    addDragHandle(ui->Image1);

    const QString editStyle = ui->edt_fdh->styleSheet();
    // The two picker boxes differ only in their maximum length, tooltip and click handler. They
    // borrow edt_fdh's style sheet, so a single loop sets both up.
    const struct
    {
        ButtonEdit *box;
        int length;
        const char *tip;
        void (TF_ysyf_fadd::*click)();
    } pickers[] = {
        {ui->edt_fcom, 150, "选择往来单位", &TF_ysyf_fadd::edt_fcomButtonClick},
        {ui->edt_ysyfclass, 80, "选择分类", &TF_ysyf_fadd::edt_ysyfclassButtonClick},
    };
    for (const auto &picker : pickers) {
        picker.box->lineEdit()->setMaxLength(picker.length);
        picker.box->setStyleSheet(editStyle);
        picker.box->button()->setText(QStringLiteral("…"));
        picker.box->button()->setToolTip(QString::fromUtf8(picker.tip));
        connect(picker.box, &ButtonEdit::buttonClicked, this, picker.click);
    }
    // Today is only the default. An opener that edits a record overwrites the date after
    // construction and before exec.
    ui->date_fdate->setDate(Clock::now().date());
    connect(ui->btn_ok, &QAbstractButton::clicked, this, &TF_ysyf_fadd::btn_okClick);
    // FormCreate runs last, after all wiring. The bill number it fills is likewise replaced by an
    // editing opener.
    FormCreate();
}

TF_ysyf_fadd::~TF_ysyf_fadd() = default;

ButtonEdit *TF_ysyf_fadd::edt_fcom() const
{
    return ui->edt_fcom;
}
QDateEdit *TF_ysyf_fadd::date_fdate() const
{
    return ui->date_fdate;
}
ButtonEdit *TF_ysyf_fadd::edt_ysyfclass() const
{
    return ui->edt_ysyfclass;
}
FloatEdit *TF_ysyf_fadd::edt_fmoney() const
{
    return ui->edt_fmoney;
}
QLineEdit *TF_ysyf_fadd::edt_ysyftitle() const
{
    return ui->edt_ysyftitle;
}
QLineEdit *TF_ysyf_fadd::edt_fdh() const
{
    return ui->edt_fdh;
}

void TF_ysyf_fadd::FormCreate()
{
    ui->edt_fdh->setText(NewBillNo());
    scaleForm(formsize::scaled(this));
}

void TF_ysyf_fadd::FormShow()
{
    // Only "ys" counts as receivable here; any other MoneyType is titled as a payable.
    const bool receivable = MoneyType == QLatin1String("ys");
    if (CurId == QLatin1String("0"))
        setWindowTitle(receivable ? QStringLiteral("增加应收款") : QStringLiteral("增加应付款"));
    else
        setWindowTitle(receivable ? QStringLiteral("修改应收款") : QStringLiteral("修改应付款"));
    ui->l_title->setText(windowTitle());
}

void TF_ysyf_fadd::edt_fcomButtonClick()
{
    // DocType is passed as the picker's kind. An empty optional (a cancelled pick) leaves the box
    // as it was.
    if (const std::optional<Tpeople> party = moneyDialogs().pickParty(this, DocType))
        ui->edt_fcom->setText(party->pname);
}

void TF_ysyf_fadd::edt_ysyfclassButtonClick()
{
    if (const std::optional<QString> chosen =
            moneyDialogs().pickCategory(this, QStringLiteral("ysyf"), QStringLiteral("请选择应收应付分类")))
        ui->edt_ysyfclass->setText(*chosen);
    // Focus returns to the category box whether or not a category was chosen.
    ui->edt_ysyfclass->lineEdit()->setFocus();
}

void TF_ysyf_fadd::btn_okClick()
{
    // Every check puts the focus into the counterpart, as the form always has.
    const struct
    {
        QString text;
        const char *message;
    } checks[] = {
        {ui->edt_fcom->text(), "请输入名称"},
        {ui->edt_ysyfclass->text(), "请设置所属分类"},
        {ui->edt_fmoney->text(), "请输入金额"},
    };
    for (const auto &check : checks) {
        // trimBlanks makes a box of blanks count as empty. The checks run in table order, so a
        // form missing both the name and the amount reports the name first.
        if (trimBlanks(check.text).isEmpty()) {
            MessageBox::show(QString::fromUtf8(check.message), this);
            ui->edt_fcom->lineEdit()->setFocus();
            return;
        }
    }
    // Each field is sent as name=value. fdate is the date edit's display text as shown, not a
    // reformatted date.
    QStringList fields = {
        QStringLiteral("fcom=") + ui->edt_fcom->text(),
        QStringLiteral("fdh=") + ui->edt_fdh->text(),
        QStringLiteral("ysyfclass=") + ui->edt_ysyfclass->text(),
        QStringLiteral("fdate=") + ui->date_fdate->text(),
        QStringLiteral("fmoney=") + ui->edt_fmoney->text(),
        QStringLiteral("ysyftitle=") + ui->edt_ysyftitle->text(),
        QStringLiteral("ftype=") + MoneyType,
        QStringLiteral("fname=") + sysmain.sname,
    };
    if (CurId == QLatin1String("0"))
        fields << QStringLiteral("s=wmoney.ysyfinsert") << QStringLiteral("id=0");
    else
        fields << QStringLiteral("s=wmoney.ysyfupdate") << QStringLiteral("id=") + CurId;
    // The button is turned off before sending. The beforeRule callback turns it back on, and the
    // request is also given the dialog's hidden state as its dropWhen test.
    ui->btn_ok->setEnabled(false);
    sendRequest(this, fields, &TF_ysyf_fadd::SaveDone,
                RequestOptions().beforeRule([this] { ui->btn_ok->setEnabled(true); }).dropWhen([this] {
                    return !isVisible();
                }));
}

void TF_ysyf_fadd::SaveDone(const CheckedReply &)
{
    MessageBox::show(QStringLiteral("操作成功"), this);
    // Accepting only here means the opener's exec returns Accepted solely after the service
    // answered the save.
    accept();
}
