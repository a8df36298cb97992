/*
 * Edits one customer or supplier through program-wide state. editParty sets PeopleType, CurId and
 * CurPeople; FormShow titles the dialog and, for an existing party, fills the boxes from
 * CurPeople; btn_okClick checks the name, sends one insert or update and copies the boxes into
 * CurPeople. SaveDone stores the returned id and accepts. The PartyBoxes table drives sending,
 * filling and copying alike, and each box is found by its name pnl_<field>_edt.
 */
#include "masterdata/u_people_add.h"
#include "ui_u_people_add.h"

#include "masterdata/u_fenlei_sel.h"
#include "platform/core/blanks.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/wholetext.h"
#include "servicerequest.h"
#include "session/Easysize.h"
#include "u_data.h"

#include <QLineEdit>
#include <QShowEvent>
#include <QToolButton>

#include <iterator>

namespace {

// The boxes in the order their values are sent and copied into CurPeople.
struct PartyBox
{
    const char *field;
    // A pointer to member, so a single table can both read and write the matching Tpeople field.
    QString Tpeople::*member;
};
const PartyBox PartyBoxes[] = {
    {"pname", &Tpeople::pname},     {"pclass", &Tpeople::pclass},     {"ppeople", &Tpeople::ppeople},
    {"ptel", &Tpeople::ptel},       {"paddress", &Tpeople::paddress}, {"pother2", &Tpeople::pother2},
    {"pother1", &Tpeople::pother1},
};

bool isCustomer()
{
    return PeopleType == QLatin1String("ck");
}

} // namespace

std::optional<Tpeople> editParty(QWidget *parent, const QString &kind, const Tpeople &party)
{
    PeopleType = kind;
    // Throughout this file an empty CurId means a new party: FormShow, btn_okClick and the
    // setClass check below all test it.
    CurId = party.id;
    if (!CurId.isEmpty()) {
        const QString id = CurPeople.id;
        CurPeople = party;
        CurPeople.id = id;
    }
    return execForm<TF_people_add>(parent, CurPeople, [&party](TF_people_add &editor) {
        // Only a new party gets the opener's class; an edited party's class comes from CurPeople
        // in FormShow.
        if (CurId.isEmpty() && !party.pclass.isEmpty())
            editor.setClass(party.pclass);
    });
}

TF_people_add::TF_people_add(QWidget *parent)
    : FormDialog(parent, SmallScaledFonts, FormShowRule::EveryShow), ui(std::make_unique<Ui::TF_people_add>())
{
    ui->setupUi(this);

    setupTitleStrip(ui->img_title, ui->l_title, ui->cySkinButton1);
    ui->Image1->setPicture(QStringLiteral(":/zepo/title_strip.svg"));
    addDragHandle(ui->Image1);
    ButtonEdit *classBox = ui->pnl_pclass_edt;
    classBox->lineEdit()->setMaxLength(80);
    classBox->button()->setText(QStringLiteral("…"));
    classBox->button()->setToolTip(QStringLiteral("选择分类"));
    // Copies the name box's style sheet, so the class box looks the same.
    classBox->setStyleSheet(ui->pnl_pname_edt->styleSheet());

    connect(ui->btn_ok, &QAbstractButton::clicked, this, &TF_people_add::btn_okClick);
    connect(classBox, &ButtonEdit::buttonClicked, this, &TF_people_add::pnl_pclass_edtButtonClick);
    FormCreate();
}

TF_people_add::~TF_people_add() = default;

void TF_people_add::FormCreate()
{
    // The editor keeps its design font.
    scaleForm(formsize::scaled(this));
}

void TF_people_add::setClass(const QString &className)
{
    ui->pnl_pclass_edt->setText(className);
}

void TF_people_add::FormShow()
{
    if (CurId.isEmpty()) {
        // A new party: the boxes keep what they hold, the opener's class included.
        setWindowTitle(isCustomer() ? QStringLiteral("增加客户资料") : QStringLiteral("增加供应商资料"));
    } else {
        setWindowTitle(isCustomer() ? QStringLiteral("修改客户资料") : QStringLiteral("修改供应商资料"));
        // Only an existing party overwrites the boxes; a new one leaves whatever they already
        // hold.
        for (const PartyBox &box : PartyBoxes)
            setBoxText(box.field, CurPeople.*box.member);
    }
    ui->l_title->setText(windowTitle());
}

void TF_people_add::pnl_pclass_edtButtonClick()
{
    const std::optional<QString> chosen =
        pickCategory(this, PeopleType,
                     isCustomer() ? QStringLiteral("请选择客户分类") : QStringLiteral("请选择供应商分类"));
    if (chosen)
        ui->pnl_pclass_edt->setText(*chosen);
    // Focus returns to the class box whether or not a class was chosen.
    ui->pnl_pclass_edt->lineEdit()->setFocus();
}

void TF_people_add::btn_okClick()
{
    if (trimBlanks(boxText("pname")).isEmpty()) {
        MessageBox::show(QStringLiteral("请输入名称"), this);
        ui->pnl_pname_edt->setFocus();
        return;
    }
    // Written into the box, so 未分类 is both sent and copied into CurPeople.
    if (trimBlanks(boxText("pclass")).isEmpty())
        setBoxText("pclass", QStringLiteral("未分类"));

    // The name, the kind, then the other boxes, all as typed.
    const auto sent = [this](const PartyBox &box) {
        return QLatin1String(box.field) + QLatin1Char('=') + boxText(box.field);
    };
    // For example, a customer gives pname=…, ptype=ck, pclass=…, ppeople=…, ptel=…, paddress=…,
    // pother2=…, pother1=…, then s=… and id=….
    QStringList fields{sent(PartyBoxes[0]), QStringLiteral("ptype=") + PeopleType};
    for (auto box = std::next(std::begin(PartyBoxes)); box != std::end(PartyBoxes); ++box)
        fields << sent(*box);
    // A new party is sent with id=0 and gets its real id from the reply.
    if (CurId.isEmpty())
        fields << QStringLiteral("s=wpeople.insert") << QStringLiteral("id=0");
    else
        fields << QStringLiteral("s=wpeople.update") << QStringLiteral("id=") + CurId;
    // A second press while the first request runs would make a second party.
    ui->btn_ok->setEnabled(false);
    sendRequest(this, fields, &TF_people_add::SaveDone,
                RequestOptions().beforeRule([this] { ui->btn_ok->setEnabled(true); }));
    // Copied just after sending, before any reply, so CurPeople holds the values even if the save
    // fails.
    for (const PartyBox &box : PartyBoxes)
        CurPeople.*box.member = boxText(box.field);
}

void TF_people_add::SaveDone(const CheckedReply &reply)
{
    CurPeople.id = reply.text("id");
    MessageBox::show(QStringLiteral("操作成功"), this);
    accept();
}

QString TF_people_add::boxText(const char *field) const
{
    const QString name = QStringLiteral("pnl_%1_edt").arg(QLatin1String(field));
    // The class box is a ButtonEdit and is looked for first; every other name is found as a
    // QLineEdit.
    if (const auto *classBox = findChild<ButtonEdit *>(name))
        return classBox->text();
    return findChild<QLineEdit *>(name)->text();
}

void TF_people_add::setBoxText(const char *field, const QString &text)
{
    const QString name = QStringLiteral("pnl_%1_edt").arg(QLatin1String(field));
    if (auto *classBox = findChild<ButtonEdit *>(name))
        classBox->setText(text);
    else
        assignText(findChild<QLineEdit *>(name), text);
}
