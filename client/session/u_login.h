#pragma once

// Unit u_login: the login dialog. It checks the typed name and password, sends
// them with "wkuser.login", fills the session from the reply, warns when the PC's
// date is not the service's, and remembers the credentials on request (section
// "login" of hdd_set.ini, the password protected per user).

#include "formscaffold.h"

#include <memory>

class CheckedReply;
class QScreen;

namespace picture {
class Preparation;
}

namespace Ui {
class Tf_login;
}

class Tf_login : public FormDialog
{
    Q_OBJECT

public:
    explicit Tf_login(QWidget *parent = nullptr);
    ~Tf_login() override;

    // The size FormCreate gives the dialog on `screen`; its face picture fills it.
    static QSize SizeOn(const QScreen *screen);

    void FormCreate();
    void FormShow() override;
    void btn_saveClick();
    void LoginDone(const CheckedReply &reply);
    void Label1Click();
    void Label2Click();
    void Label3Click();
    void lab_weixinClick();
    void Image2Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void remember();
    void openAccountDialog(int which);

    std::unique_ptr<Ui::Tf_login> ui;
};

// Shows the login dialog modally; true when it closed after a successful login.
bool ShowLogin();

// What the login dialog needs made ahead on workers while the program starts: its face
// drawn, and a remembered password opened (that loads the protection module and
// libcrypto, some milliseconds). Made by PrepareLogin after the data module; kept until ShowLogin returns.
class LoginPreparation
{
public:
    LoginPreparation();
    ~LoginPreparation();
    LoginPreparation(const LoginPreparation &) = delete;
    LoginPreparation &operator=(const LoginPreparation &) = delete;

private:
    std::unique_ptr<picture::Preparation> m_face;
};

std::unique_ptr<LoginPreparation> PrepareLogin();
