#include "accounts/u_system_add.h"
#include "ui_u_system_add.h"

#include "accounts/accountdialogs.h"
#include "platform/core/blanks.h"
#include "platform/widgets/messagebox.h"
#include "servicerequest.h"
#include "u_data.h"

#include <QCheckBox>
#include <QGridLayout>

QString SystemAddRights;
QString SystemAddSauth;
QString SystemAddXauths;

TF_system_add::TF_system_add(QWidget *popupParent)
    : FormDialog(popupParent, ScaledFonts), ui(std::make_unique<Ui::TF_system_add>())
{
    ui->setupUi(this);
    setupAccountTitle(this, ui->img_title, ui->Image1, ui->l_title, ui->cySkinButton1);
    auto *grid = new QGridLayout(ui->ck_auth);
    grid->setContentsMargins(18, 26, 12, 12);
    grid->setVerticalSpacing(6);
    // Saving before the service has listed the rights would take every right away.
    ui->BitBtn1->setEnabled(false);
    connect(ui->BitBtn1, &QAbstractButton::clicked, this, &TF_system_add::BitBtn1Click);
    FormCreate();
}

TF_system_add::~TF_system_add() = default;

void TF_system_add::FormCreate()
{
    applySessionFont();
    scaleForm(pageShare(this, 2, 1));
}

void TF_system_add::FormShow()
{
    sendRequest(this, {QStringLiteral("s=wkuser.getauths"), QStringLiteral("qd=") + sysmain.qd},
                &TF_system_add::AuthsDone);
}

void TF_system_add::setAccount(const QString &login, const QString &name)
{
    ui->edt_suser->setText(login);
    ui->edt_suser->setEnabled(false);
    ui->edt_sname->setText(name);
    ui->edt_spwd->setText(QLatin1String(UnchangedPassword));
    ui->edt_pwd2->setText(QLatin1String(UnchangedPassword));
}

QString TF_system_add::loginName() const
{
    return ui->edt_suser->text();
}

QString TF_system_add::displayName() const
{
    return ui->edt_sname->text();
}

void TF_system_add::AuthsDone(const CheckedReply &reply)
{
    QStringList names;
    try {
        const Json items = json::parse(QString::fromUtf8(reply.rows().text()));
        if (!items.is_array())
            throw ReplyError("the rights are not a list");
        for (const Json &item : items) {
            if (!item.is_string())
                throw ReplyError("a right that is not a name");
            names << json::fromStd(item.get<std::string>());
        }
    } catch (const ReplyError &) {
        MessageBox::show(QStringLiteral("网络开小差啦，请检测网络！"), this);
        return;
    }
    // Filled while hidden: boxes added to a shown group are shown and laid out one by one,
    // which grows with the square of their number.
    const bool hidden = ui->ck_auth->isHidden();
    ui->ck_auth->hide();
    qDeleteAll(m_rights);
    m_rights.clear();
    m_rights.reserve(names.size());
    auto *grid = static_cast<QGridLayout *>(ui->ck_auth->layout());
    // Two columns, filled left to right and then down.
    for (const QString &name : std::as_const(names)) {
        auto *box = new QCheckBox(name, ui->ck_auth);
        box->setObjectName(QStringLiteral("ck_auth_%1").arg(m_rights.size()));
        grid->addWidget(box, int(m_rights.size()) / 2, int(m_rights.size()) % 2);
        m_rights.append(box);
    }
    grid->setRowStretch(int(m_rights.size() + 1) / 2, 1);
    ui->ck_auth->setHidden(hidden);
    for (const QString &part : SystemAddRights.split(QLatin1Char(','))) {
        bool number = false;
        const int index = part.toInt(&number);
        if (number && index >= 0 && index < m_rights.size())
            m_rights[index]->setChecked(true);
    }
    ui->BitBtn1->setEnabled(true);
}

void TF_system_add::BitBtn1Click()
{
    const QString login = ui->edt_suser->text();
    const QString password = ui->edt_spwd->text();
    const bool passes = passesChecks(
        this,
        {
            {[&] { return trimBlanks(login).isEmpty(); }, "用户登陆名不能为空，请重新输入", ui->edt_suser},
            {[&] { return trimBlanks(password).isEmpty(); }, "用户密码不能为空，请重新输入", ui->edt_spwd},
            {[&] { return password != ui->edt_pwd2->text(); }, "两次密码输入不一致，请重新输入",
             ui->edt_spwd},
            {[&] { return trimBlanks(login).size() < 6; }, "用户名太短啦，至少要有6位！", ui->edt_suser},
            {[&] { return trimBlanks(password).size() < 6; }, "密码，太短啦，至少要有6位！", ui->edt_spwd},
        });
    if (!passes)
        return;
    SystemAddXauths.clear();
    SystemAddSauth = QStringLiteral("x");
    for (int i = 0; i < m_rights.size(); ++i) {
        if (m_rights[i]->isChecked()) {
            SystemAddSauth += QLatin1Char(',') + QString::number(i);
            SystemAddXauths += QLatin1Char('[') + m_rights[i]->text() + QLatin1Char(']');
        }
    }
    // The "x" stands alone only when no right was chosen.
    if (SystemAddSauth.startsWith(QLatin1String("x,")))
        SystemAddSauth.remove(0, 2);
    ui->BitBtn1->setEnabled(false);
    sendRequest(
        this,
        {CurId == QLatin1String("0") ? QStringLiteral("s=wkuser.useradd")
                                     : QStringLiteral("s=wkuser.useredit"),
         QStringLiteral("sid=") + CurId, QStringLiteral("u=") + login, QStringLiteral("a=") + SystemAddSauth,
         QStringLiteral("n=") + ui->edt_sname->text(), QStringLiteral("p=") + password},
        &TF_system_add::SaveDone, RequestOptions().beforeRule([this] { ui->BitBtn1->setEnabled(true); }));
}

void TF_system_add::SaveDone(const CheckedReply &reply)
{
    // The service's own words, on success too.
    MessageBox::show(reply.text("msg"), this);
    accept();
}
