/*
 * Runs the password recovery dialog. The login name and e-mail are checked, then sent as one
 * Wkuser.lost request. The button is disabled while the request is out, and the request's
 * beforeRule callback turns it back on. A success closes the dialog.
 */
#include "accounts/u_sys_lost.h"
#include "ui_u_sys_lost.h"

#include "accounts/accountdialogs.h"
#include "platform/core/blanks.h"
#include "servicerequest.h"

TF_sys_lost::TF_sys_lost(QWidget *popupParent)
    : FormDialog(popupParent, ScaledFonts), ui(std::make_unique<Ui::TF_sys_lost>())
{
    // setupUi must come first, because every later step uses the widgets it creates.
    ui->setupUi(this);
    setupAccountTitle(this, ui->img_title, ui->Image1, ui->l_title, ui->cySkinButton1);
    connect(ui->btn_ok1, &QAbstractButton::clicked, this, &TF_sys_lost::btn_ok1Click);
    FormCreate();
}

TF_sys_lost::~TF_sys_lost() = default;

void TF_sys_lost::FormCreate()
{
    // The dialog keeps its design font.
    scaleForm(formsize::scaled(this));
}

void TF_sys_lost::btn_ok1Click()
{
    const QString name = ui->edt_user->text();
    const QString email = ui->edt_email->text();
    // The empty check runs before the length check, so a blank name gets its own message; the name
    // and e-mail are sent as typed, not trimmed.
    const bool passes = passesChecks(
        this,
        {
            {[&] { return trimBlanks(name).isEmpty(); }, "请填写登陆用户名", ui->edt_user},
            {[&] { return trimBlanks(name).size() < 6; }, "用户名太短啦，至少要有6位！", ui->edt_user},
            {[&] { return trimBlanks(email).size() < 6; }, "邮箱填写不正确，请重新输入！", ui->edt_email},
        });
    if (!passes)
        return;
    // A second press would reset the password a second time.
    ui->btn_ok1->setEnabled(false);
    sendRequest(
        this, {QStringLiteral("s=Wkuser.lost"), QStringLiteral("u=") + name, QStringLiteral("e=") + email},
        &TF_sys_lost::LostDone, RequestOptions().beforeRule([this] { ui->btn_ok1->setEnabled(true); }));
}

void TF_sys_lost::LostDone(const CheckedReply &)
{
    accountDone(this);
}
