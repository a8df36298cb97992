/*
 * Implements the receipt and payment entry dialog shared by both money lists. The constructor
 * wires the party picker, four custom category boxes and a settings popup, then runs FormCreate,
 * which titles the custom boxes from the "money" settings and fills a new bill number. The opener
 * sets CurId and fills the boxes before exec, and FormShow takes the amount as FirstAmount.
 * SaveRecord checks the boxes and sends an insert or an update. SaveDone runs the print step the
 * reply asks for, stores a new id and accepts.
 */
#include "money/u_ysyf_sonadd.h"
#include "ui_u_ysyf_sonadd.h"

#include "documents/xprint.h"
#include "money/moneydialogs.h"
#include "platform/core/blanks.h"
#include "platform/core/clock.h"
#include "platform/core/numberformat.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/buttonlook.h"
#include "platform/widgets/floatedit.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/popupmenu.h"
#include "servicerequest.h"
#include "session/Easysize.h"
#include "u_data.h"
#include "u_data_jsonset.h"
#include "u_data_session.h"

#include <QDateEdit>
#include <QMenu>
#include <QToolButton>

#include <iterator>

// Written only by SaveDone, when the reply's msg is "add". TF_ysyf_son reads it after an accepted
// add.
QString SonaddNewId;

namespace {

namespace text {
const QString NoAmount = QStringLiteral("！！！请输入金额！！");
const QString OverCeiling = QStringLiteral("！！！付款金额不能大于应收应付金额！！");
const QString NoParty = QStringLiteral("！！！单位不能为空！！");
const QString Saved = QStringLiteral("保存成功");
const QString PrintTitle = QStringLiteral("收付款单打印");
} // namespace text

// The longest text each custom box takes, mother1..mother4.
constexpr int MotherLength[] = {60, 100, 100, 150};

// The ten columns of the receipt's print grid: fixed captions whatever the labels say.
const char *const PrintCaptions[] = {"单号",   "公司名称", "付款人",   "日期", "账户",
                                     "经手人", "应收应付", "付款金额", "备注", "制单人"};

// The global is read on every call. Any value other than "yf" counts as a receipt.
bool isPayment()
{
    return MoneyType == QLatin1String("yf");
}

// A number edit's value, 0 when its text reads as none.
double numval(const QLineEdit *edit)
{
    // Both "" and "abc" give 0, which makes an unreadable ceiling refuse any positive amount.
    return strToFloat(edit->text()).value_or(0);
}

} // namespace

TF_ysyf_sonadd::TF_ysyf_sonadd(QWidget *parent)
    : FormDialog(parent, SmallScaledFonts, FormShowRule::EveryShow),
      ui(std::make_unique<Ui::TF_ysyf_sonadd>())
{
    ui->setupUi(this);
    setOutlinedLook({ui->SpeedButton3, ui->btn_set});
    setupTitleStrip(ui->img_title, ui->l_title, ui->cySkinButton1);
    ui->Image1->setPicture(QStringLiteral(":/zepo/title_strip.svg"));
    addDragHandle(ui->Image1);

    const QString editStyle = ui->Edt_dh->styleSheet();
    ui->edt_com->lineEdit()->setMaxLength(150);
    ui->edt_com->setStyleSheet(editStyle);
    ui->edt_com->button()->setText(QStringLiteral("…"));
    ui->edt_com->button()->setToolTip(QStringLiteral("选择往来单位"));
    connect(ui->edt_com, &ButtonEdit::buttonClicked, this, &TF_ysyf_sonadd::edt_comButtonClick);
    // number is captured by value, so each box's button picks for its own field.
    for (int number = 1; number <= 4; ++number) {
        ButtonEdit *box = edt_mother(number);
        box->lineEdit()->setMaxLength(MotherLength[number - 1]);
        box->setStyleSheet(editStyle);
        box->button()->setText(QStringLiteral("…"));
        connect(box, &ButtonEdit::buttonClicked, this, [this, number] { PickCategory(number); });
    }
    ui->date_sub->setDate(Clock::now().date());

    // The popup's items are 140 by 38 before ScaleRate, and the popup is tied to btn_set.
    Pop_gridset = createPopupMenu(
        this, QStringLiteral("Pop_gridset"),
        {{"Mgridset", "打印模板设置", [this] { MgridsetClick(); }},
         {"MenuItem1", "自定义设置", [this] { MenuItem1Click(); }}},
        [] { return QSize(RoundHalfEven(140 * ScaleRate), RoundHalfEven(38 * ScaleRate)); }, ui->btn_set);

    connect(ui->SpeedButton1, &QAbstractButton::clicked, this, &TF_ysyf_sonadd::SpeedButton1Click);
    connect(ui->SpeedButton3, &QAbstractButton::clicked, this, &TF_ysyf_sonadd::SpeedButton3Click);
    connect(ui->btn_set, &QAbstractButton::clicked, this, &TF_ysyf_sonadd::btn_setClick);
    FormCreate();
}

TF_ysyf_sonadd::~TF_ysyf_sonadd() = default;

QLineEdit *TF_ysyf_sonadd::Edt_dh() const
{
    return ui->Edt_dh;
}
ButtonEdit *TF_ysyf_sonadd::edt_com() const
{
    return ui->edt_com;
}
QDateEdit *TF_ysyf_sonadd::date_sub() const
{
    return ui->date_sub;
}
FloatEdit *TF_ysyf_sonadd::edt_ysyf() const
{
    return ui->edt_ysyf;
}
FloatEdit *TF_ysyf_sonadd::edt_fkmoney() const
{
    return ui->edt_fkmoney;
}
QLineEdit *TF_ysyf_sonadd::Edt_fno() const
{
    return ui->Edt_fno;
}

ButtonEdit *TF_ysyf_sonadd::edt_mother(int number) const
{
    // number must be 1 to 4; it indexes a four-element array.
    ButtonEdit *const boxes[] = {ui->edt_mother1, ui->edt_mother2, ui->edt_mother3, ui->edt_mother4};
    return boxes[number - 1];
}

QLabel *TF_ysyf_sonadd::motherLabel(int number) const
{
    QLabel *const labels[] = {ui->L_mother1, ui->L_mother2, ui->L_mother3, ui->L_mother4};
    return labels[number - 1];
}

void TF_ysyf_sonadd::fixParty(const QString &name)
{
    ui->edt_com->setText(name);
    // Read-only state, a disabled button and a pale background together keep the opener's party
    // from being changed.
    ui->edt_com->setReadOnly(true);
    ui->edt_com->button()->setEnabled(false);
    ui->edt_com->lineEdit()->setStyleSheet(QStringLiteral("background: #FFFFE1;"));
}

double TF_ysyf_sonadd::amount() const
{
    return numval(ui->edt_fkmoney);
}

void TF_ysyf_sonadd::FormCreate()
{
    // Only at creation does visibility follow the settings. After the settings dialog,
    // MenuItem1Click refreshes only the titles.
    applyCustomTitles(true);
    ui->Edt_dh->setText(NewBillNo());
    scaleForm(formsize::scaled(this));
}

void TF_ysyf_sonadd::FormShow()
{
    ui->l_title->setText(isPayment() ? QStringLiteral("付款单") : QStringLiteral("收款单"));
    ui->L_ysyf->setText(isPayment() ? QStringLiteral("应付款") : QStringLiteral("应收款"));
    ui->L_mmoney->setText(isPayment() ? QStringLiteral("实付金额") : QStringLiteral("实收金额"));
    setWindowTitle(QStringLiteral("收款单"));
    // After the opener filled the boxes: the base of a changed amount.
    FirstAmount = amount();
}

void TF_ysyf_sonadd::applyCustomTitles(bool visibility)
{
    const QString section = QStringLiteral("money");
    for (int number = 1; number <= 4; ++number) {
        const QString member = QStringLiteral("mother%1").arg(number);
        QLabel *label = motherLabel(number);
        label->setText(JsonsetTitle(section, member));
        if (visibility)
            label->setVisible(JsonsetVisible(section, member));
    }
}

void TF_ysyf_sonadd::btn_setClick()
{
    Pop_gridset->popup(ui->btn_set->mapToGlobal(QPoint(0, ui->btn_set->height())));
}

void TF_ysyf_sonadd::edt_comButtonClick()
{
    if (const std::optional<Tpeople> party = moneyDialogs().pickParty(this, DocType))
        ui->edt_com->setText(party->pname);
}

void TF_ysyf_sonadd::PickCategory(int number)
{
    ButtonEdit *box = edt_mother(number);
    // The picker gets kind "mother1" to "mother4", and the box's current label text as its
    // caption.
    if (const std::optional<QString> chosen = moneyDialogs().pickCategory(
            this, QStringLiteral("mother%1").arg(number), motherLabel(number)->text()))
        box->setText(*chosen);
    // Focus returns to that box whether or not anything was chosen.
    box->lineEdit()->setFocus();
}

void TF_ysyf_sonadd::MenuItem1Click()
{
    JsonsetPage = 4;
    if (moneyDialogs().editFieldSettings(this, JsonsetPage))
        applyCustomTitles(false);
}

void TF_ysyf_sonadd::MgridsetClick()
{
    // The grids are filled first, so the template manager works on this form's current values.
    FillPrintGrids();
    // The module name is the side plus "money", e.g. "ysmoney" or "yfmoney".
    moneyDialogs().manageTemplates(this, MoneyType + QStringLiteral("money"));
}

void TF_ysyf_sonadd::SaveRecord(bool print)
{
    // The checks run in the order amount, ceiling, party, and each failure focuses the box at
    // fault.
    if (trimBlanks(ui->edt_fkmoney->text()).isEmpty()) {
        MessageBox::show(text::NoAmount, this);
        ui->edt_fkmoney->setFocus();
        return;
    }
    // Both sides in cents: float noise in the ceiling never refuses its own amount.
    if (roundMoney(amount()) > roundMoney(numval(ui->edt_ysyf))) {
        // With a ceiling of 100 and an amount of 100.00 the save passes; 100.01 is refused.
        MessageBox::show(text::OverCeiling, this);
        ui->edt_fkmoney->setFocus();
        return;
    }
    if (trimBlanks(ui->edt_com->text()).isEmpty()) {
        MessageBox::show(text::NoParty, this);
        ui->edt_com->lineEdit()->setFocus();
        return;
    }
    QStringList fields = {
        QStringLiteral("isprint=") + (print ? QStringLiteral("yes") : QStringLiteral("no")),
        QStringLiteral("mno=") + ui->Edt_dh->text(),
        QStringLiteral("mfno=") + ui->Edt_fno->text(),
        QStringLiteral("mtype=") + MoneyType,
        QStringLiteral("mcom=") + ui->edt_com->text(),
        QStringLiteral("mother4=") + ui->edt_mother4->text(),
        QStringLiteral("mdate=") + ui->date_sub->text(),
        QStringLiteral("mother1=") + ui->edt_mother1->text(),
        QStringLiteral("mother2=") + ui->edt_mother2->text(),
        QStringLiteral("mother3=") + ui->edt_mother3->text(),
        QStringLiteral("fname=") + sysmain.sname,
    };
    if (CurId == QLatin1String("0")) {
        // An insert sends the ceiling and the amount.
        fields << QStringLiteral("s=wmoney.subinsert") << QStringLiteral("id=0")
               << QStringLiteral("mysyf=") + ui->edt_ysyf->text()
               << QStringLiteral("mmoney=") + ui->edt_fkmoney->text();
    } else {
        // An update sends the change from FirstAmount: opened at 50 and saved at 80 gives 30, and
        // lowering to 20 gives -30.
        fields << QStringLiteral("mxmoney=") + moneyToStr(amount() - FirstAmount)
               << QStringLiteral("mmoney=") + ui->edt_fkmoney->text() << QStringLiteral("s=wmoney.subupdate")
               << QStringLiteral("id=") + CurId;
    }
    // A second click while the save is out would record the receipt twice.
    setSaving(true);
    sendRequest(
        this, fields, &TF_ysyf_sonadd::SaveDone,
        RequestOptions().beforeRule([this] { setSaving(false); }).dropWhen([this] { return !isVisible(); }));
}

void TF_ysyf_sonadd::setSaving(bool saving)
{
    // Both save buttons go off together. setSaving(false) from the beforeRule callback turns them
    // back on.
    ui->SpeedButton1->setEnabled(!saving);
    ui->SpeedButton3->setEnabled(!saving);
}

void TF_ysyf_sonadd::SaveDone(const CheckedReply &reply)
{
    MessageBox::show(text::Saved, this);
    const Json &data = reply.data();
    const auto member = [&data](const char *name) {
        const Json *value = json::find(&data, name);
        // A missing or non-string member reads as an empty text.
        return value && value->is_string() ? json::fromStd(value->get<std::string>()) : QString();
    };
    const QString module = MoneyType + QStringLiteral("money");
    // Two callbacks are passed with the reply's print fields. The first refills the grids and runs
    // the print engine with a template text. The second refills them and opens the template
    // manager.
    PrintAfterSave(DocumentPrint{member("isprint"), member("showprint"), member("jsonmob")},
                   {[this](const QString &templateText) {
                        FillPrintGrids();
                        RunPrintEngine(this, templateText, &PrintMaster, PrintDetail, text::PrintTitle,
                                       PrintPreview, nullptr);
                    },
                    [this, &module] {
                        FillPrintGrids();
                        moneyDialogs().manageTemplates(this, module);
                    }});
    // An update's reply leaves SonaddNewId as it was.
    if (reply.text("msg") == QLatin1String("add"))
        SonaddNewId = reply.text("id");
    // Acceptance comes after the print step, so the opener's exec returns only once printing has
    // been handled.
    accept();
}

void TF_ysyf_sonadd::FillPrintGrids()
{
    // Both grids are cleared on each fill. The detail grid gets no columns, and the master gets
    // one column per caption.
    PrintMaster.clean();
    PrintDetail.clean();
    PrintDetail.setColumnCount(0);
    PrintMaster.setColumnCount(int(std::size(PrintCaptions)));
    PrintMaster.setHint(QStringLiteral("主表"));
    const QString values[] = {ui->Edt_dh->text(),   ui->edt_com->text(),     ui->edt_mother4->text(),
                              ui->date_sub->text(), ui->edt_mother1->text(), ui->edt_mother2->text(),
                              ui->edt_ysyf->text(), ui->edt_fkmoney->text(), ui->edt_mother3->text(),
                              sysmain.sname};
    // Row 0 holds the captions and row 1 the values, paired by index. mother4 falls under 付款人,
    // mother1 under 账户, mother2 under 经手人 and mother3 under 备注.
    for (int column = 0; column < int(std::size(PrintCaptions)); ++column) {
        PrintMaster.setCell(column, 0, QString::fromUtf8(PrintCaptions[column]));
        PrintMaster.setCell(column, 1, values[column]);
    }
}
