#pragma once

// Unit u_sys_lost: "找回管理员密码", the recovery of a ledger's main-account password
// through its security e-mail, opened from the login dialog.

#include "formscaffold.h"

#include <memory>

class CheckedReply;

namespace Ui {
class TF_sys_lost;
}

class TF_sys_lost : public FormDialog
{
    Q_OBJECT

public:
    explicit TF_sys_lost(QWidget *popupParent = nullptr);
    ~TF_sys_lost() override;

    void FormCreate();
    void btn_ok1Click();
    void LostDone(const CheckedReply &reply);

private:
    std::unique_ptr<Ui::TF_sys_lost> ui;
};
