/*
 * Runs registration of a new main account. The name, password and e-mail are checked in order,
 * then sent with sysmain.qd as one wkuser.xreg request. The save button is disabled meanwhile, and
 * the beforeRule callback turns it back on. A success closes the dialog with the shared message.
 */
#include "accounts/u_sys_reg.h"
#include "ui_u_sys_reg.h"

#include "accounts/accountdialogs.h"
#include "platform/core/blanks.h"
#include "servicerequest.h"
#include "u_data.h"

// True for any character outside ASCII digits and letters, including blanks and punctuation; an
// empty text gives false and is left to the empty-name check.
bool HasBadChar(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')))
            return true;
    }
    return false;
}

TF_sys_reg::TF_sys_reg(QWidget *popupParent)
    : FormDialog(popupParent, ScaledFonts), ui(std::make_unique<Ui::TF_sys_reg>())
{
    ui->setupUi(this);
    setupAccountTitle(this, ui->img_title, ui->Image1, ui->l_title, ui->cySkinButton1);
    // Typed capitals become lower case at once, though HasBadChar would accept them.
    forceLowerCase(ui->edt_user);
    connect(ui->btn_save, &QAbstractButton::clicked, this, &TF_sys_reg::btn_saveClick);
    FormCreate();
}

TF_sys_reg::~TF_sys_reg() = default;

void TF_sys_reg::FormCreate()
{
    // The dialog keeps its design font.
    scaleForm(formsize::scaled(this));
}

void TF_sys_reg::btn_saveClick()
{
    const QString name = ui->edt_user->text();
    const QString password = ui->edt_pwd->text();
    const QString email = ui->edt_email->text();
    // HasBadChar runs first, so a name of only spaces gets the bad-character message; once that
    // check passes the name has no blanks, and its trimmed length is its full length.
    const bool passes = passesChecks(
        this,
        {
            {[&] { return HasBadChar(name); }, "用户名仅限英文和字母,不能用汉字和特殊符号！！", ui->edt_user},
            {[&] { return trimBlanks(name).isEmpty(); }, "请输入要注册的管理员用户名！！", ui->edt_user},
            {[&] { return trimBlanks(password).isEmpty(); }, "请输入管理员密码！！", ui->edt_pwd},
            {[&] { return password != ui->edt_pwd2->text(); }, "两次密码输入不一致，请重新输入！",
             ui->edt_pwd2},
            {[&] { return trimBlanks(name).size() < 6; }, "用户名太短啦，至少要有6位！", ui->edt_user},
            {[&] { return trimBlanks(password).size() < 6; }, "密码，太短啦，至少要有6位！", ui->edt_pwd},
            {[&] { return trimBlanks(email).size() < 6; },
             "密保邮箱格式不正确！！\n格式参考！zhangsan@example.com  12345678@qq.com", ui->edt_email},
            // The login hashes the password as typed: one with blanks around it could
            // never be typed again.
            {[&] { return hasBlanksAround(password); }, BlanksAroundPassword, ui->edt_pwd},
        });
    if (!passes)
        return;
    ui->btn_save->setEnabled(false);
    // The password passed the blank-edge check, so trimBlanks leaves it unchanged here.
    sendRequest(
        this,
        {QStringLiteral("u=") + name, QStringLiteral("p=") + trimBlanks(password),
         QStringLiteral("e=") + email, QStringLiteral("qd=") + sysmain.qd, QStringLiteral("s=wkuser.xreg")},
        &TF_sys_reg::RegDone, RequestOptions().beforeRule([this] { ui->btn_save->setEnabled(true); }));
}

void TF_sys_reg::RegDone(const CheckedReply &)
{
    accountDone(this);
}
