#pragma once

// Unit u_ysyf_son: the ledger's receipts (MoneyType "ys") or payments ("yf"), a page at
// a time with their custom fields, each changed through the entry dialog
// (u_ysyf_sonadd) or deleted, which gives the receivable or payable its amount back.
// The names on the left show the first page only and choose nothing.

#include "money/moneylist.h"

class QAction;

class TF_ysyf_son : public MoneyList
{
    Q_OBJECT

public:
    explicit TF_ysyf_son(QWidget *parent = nullptr);
    ~TF_ysyf_son() override;

    void FormShow() override;
    void MenuItem1Click(); // 表格自定义设置
    void MenuItem2Click(); // 删除
    void MenuItem3Click(); // 修改
    void Menu_qtClick();   // 增加 (hidden)

protected:
    void applyColumnSettings() override;

private:
    // Fills the entry dialog's boxes from the current row.
    void fillFromRow(class TF_ysyf_sonadd &dialog);
    // Writes the dialog's boxes into the current row (in edit or insert mode).
    void storeInRow(const class TF_ysyf_sonadd &dialog);

    QAction *Menu_qt;
};
