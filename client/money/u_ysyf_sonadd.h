#pragma once

// Unit u_ysyf_sonadd: one receipt (MoneyType "ys") or payment ("yf") entered against a
// receivable or payable, or changed, saved on the service and on request printed
// through the template manager (module "ysmoney" / "yfmoney", the master grid only).
//
// The opener prepares the boxes before it shows the dialog:
//
//     TF_ysyf_sonadd dialog(this);
//     CurId = QStringLiteral("0");               // a new receipt; or the receipt's id
//     dialog.fixParty(row.fcom);                  // the counterpart, not to be changed
//     dialog.Edt_fno()->setText(row.fno);         // the record it settles
//     assignText(dialog.edt_ysyf(), moneyToStr(outstanding)); // whole, in cents
//     if (dialog.exec() == QDialog::Accepted)
//         received += dialog.amount();
//
// The dialog closes with OK only once the service has stored the save; both save
// buttons are off while it is out, so two quick clicks save one receipt.

#include "formscaffold.h"

#include <QString>

#include <memory>

class ButtonEdit;
class CheckedReply;
class FloatEdit;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;

namespace Ui {
class TF_ysyf_sonadd;
}

// The id the service gave the last new receipt or payment.
extern QString SonaddNewId;

class TF_ysyf_sonadd : public FormDialog
{
    Q_OBJECT

public:
    explicit TF_ysyf_sonadd(QWidget *parent = nullptr);
    ~TF_ysyf_sonadd() override;

    // The boxes the openers fill and read back.
    QLineEdit *Edt_dh() const;
    ButtonEdit *edt_com() const;
    QDateEdit *date_sub() const;
    FloatEdit *edt_ysyf() const;
    FloatEdit *edt_fkmoney() const;
    ButtonEdit *edt_mother(int number) const; // 1..4
    QLineEdit *Edt_fno() const;
    // The counterpart of a receivable: shown, not to be changed, its picker off.
    void fixParty(const QString &name);
    // The numeric value of the amount box: 0 when empty or not a number.
    double amount() const;

    void FormCreate();
    void FormShow() override;
    void SpeedButton1Click() { SaveRecord(false); }
    void SpeedButton3Click() { SaveRecord(true); }
    void btn_setClick();
    void edt_comButtonClick();
    void PickCategory(int number);
    void MenuItem1Click(); // 自定义设置
    void MgridsetClick();  // 打印模板设置
    void SaveRecord(bool print);
    void SaveDone(const CheckedReply &reply);
    // PrintMaster with the ten captions and the boxes' texts, PrintDetail without columns.
    void FillPrintGrids();

    QMenu *Pop_gridset = nullptr;
    double FirstAmount = 0;

private:
    void applyCustomTitles(bool visibility);
    void setSaving(bool saving);
    QLabel *motherLabel(int number) const;

    std::unique_ptr<Ui::TF_ysyf_sonadd> ui;
};
