#pragma once

// Unit u_sys_reg: "账本管理员用户注册", the sign-up of a new ledger with its main
// account, opened from the login dialog before anyone is signed in.

#include "formscaffold.h"

#include <memory>

class CheckedReply;

namespace Ui {
class TF_sys_reg;
}

// Whether `text` holds anything but the ASCII digits and letters; false when empty.
// ASCII only: QChar::isLetterOrNumber would let Chinese and full-width digits through.
bool HasBadChar(const QString &text);

class TF_sys_reg : public FormDialog
{
    Q_OBJECT

public:
    explicit TF_sys_reg(QWidget *popupParent = nullptr);
    ~TF_sys_reg() override;

    void FormCreate();
    void btn_saveClick();
    void RegDone(const CheckedReply &reply);

private:
    std::unique_ptr<Ui::TF_sys_reg> ui;
};
