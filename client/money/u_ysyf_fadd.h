#pragma once

// Unit u_ysyf_fadd: a receivable (MoneyType "ys") or payable ("yf") that no stock
// document made, entered (CurId "0") or changed (CurId its id) by hand. The opener
// fills the boxes of a changed record before it shows the dialog and reads them back
// after OK, which comes only once the service stored the save; "保存" is off while
// the save is out, so two quick clicks make one record.

#include "formscaffold.h"

#include <memory>

class ButtonEdit;
class CheckedReply;
class FloatEdit;
class QDateEdit;
class QLineEdit;

namespace Ui {
class TF_ysyf_fadd;
}

class TF_ysyf_fadd : public FormDialog
{
    Q_OBJECT

public:
    explicit TF_ysyf_fadd(QWidget *parent = nullptr);
    ~TF_ysyf_fadd() override;

    ButtonEdit *edt_fcom() const;
    QDateEdit *date_fdate() const;
    ButtonEdit *edt_ysyfclass() const;
    FloatEdit *edt_fmoney() const;
    QLineEdit *edt_ysyftitle() const;
    QLineEdit *edt_fdh() const;

    void FormCreate();
    void FormShow() override;
    void btn_okClick();
    void edt_fcomButtonClick();
    void edt_ysyfclassButtonClick();
    void SaveDone(const CheckedReply &reply);

private:
    std::unique_ptr<Ui::TF_ysyf_fadd> ui;
};
