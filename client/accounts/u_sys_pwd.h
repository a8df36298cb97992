#pragma once

// Unit u_sys_pwd: "管理密码修改", the signed-in main account's password change, opened
// from the settings hub.

#include "formscaffold.h"

#include <memory>

class CheckedReply;

namespace Ui {
class TF_sys_pwd;
}

class TF_sys_pwd : public FormDialog
{
    Q_OBJECT

public:
    explicit TF_sys_pwd(QWidget *popupParent = nullptr);
    ~TF_sys_pwd() override;

    void FormCreate();
    void btn_ok1Click();
    void PwdDone(const CheckedReply &reply);

private:
    std::unique_ptr<Ui::TF_sys_pwd> ui;
};
