/*
 * Runs the main account's password change. The old and new passwords are checked, then sent with
 * the signed-in account's suser as one wkuser.repwd request. A success shows the shared message
 * and closes the dialog.
 */
#include "accounts/u_sys_pwd.h"
#include "ui_u_sys_pwd.h"

#include "accounts/accountdialogs.h"
#include "platform/core/blanks.h"
#include "servicerequest.h"
#include "u_data.h"

TF_sys_pwd::TF_sys_pwd(QWidget *popupParent)
    : FormDialog(popupParent, ScaledFonts), ui(std::make_unique<Ui::TF_sys_pwd>())
{
    ui->setupUi(this);
    setupAccountTitle(this, ui->img_title, ui->Image1, ui->l_title, ui->cySkinButton1);
    connect(ui->btn_ok1, &QAbstractButton::clicked, this, &TF_sys_pwd::btn_ok1Click);
    FormCreate();
}

TF_sys_pwd::~TF_sys_pwd() = default;

void TF_sys_pwd::FormCreate()
{
    // The dialog keeps its design font.
    scaleForm(pageShare(this, 2, 2));
}

void TF_sys_pwd::btn_ok1Click()
{
    const QString old = ui->edt_sys_pwdold->text();
    const QString password = ui->edt_sys_pwd1->text();
    // The confirmation is compared untrimmed, and both passwords are sent as typed. The blank-edge
    // check means the new password has no blanks around it, while the old one is only
    // length-checked after trimming and may still have them.
    const bool passes = passesChecks(
        this,
        {
            {[&] { return trimBlanks(password).isEmpty(); }, "密码不能为空！", ui->edt_sys_pwd1},
            {[&] { return trimBlanks(old).size() < 6; }, "密码太短啦，至少要有6位！", ui->edt_sys_pwdold},
            {[&] { return trimBlanks(password).size() < 6; }, "密码，太短啦，至少要有6位！",
             ui->edt_sys_pwd1},
            {[&] { return password != ui->edt_sys_pwd2->text(); }, "两次密码输入不一致，请重新输入！",
             ui->edt_sys_pwd2},
            {[&] { return hasBlanksAround(password); }, BlanksAroundPassword, ui->edt_sys_pwd1},
        });
    if (!passes)
        return;
    // A second press would be answered with a wrong old password after the first succeeded.
    ui->btn_ok1->setEnabled(false);
    sendRequest(this,
                {QStringLiteral("s=wkuser.repwd"), QStringLiteral("suser=") + sysmain.suser,
                 QStringLiteral("pwdold=") + old, QStringLiteral("pwdnew=") + password},
                &TF_sys_pwd::PwdDone, RequestOptions().beforeRule([this] { ui->btn_ok1->setEnabled(true); }));
}

void TF_sys_pwd::PwdDone(const CheckedReply &)
{
    accountDone(this);
}
