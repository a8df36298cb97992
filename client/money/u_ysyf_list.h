#pragma once

// Unit u_ysyf_list: the receivables (MoneyType "ys", customers) or payables ("yf",
// suppliers) of the ledger, a page at a time, with the settled filter and the
// outstanding total of the whole query. The "操作" link of a row records a receipt or
// payment against it (u_ysyf_sonadd) and adds it to the row in place; the names on the
// left run the keyword query for the chosen customer or supplier.
//
// The rows made by stock documents change only with their documents: the hidden
// "修改" and "删除" refuse them, and the service does too.

#include "money/moneylist.h"

class QComboBox;

class TF_ysyf_list : public MoneyList
{
    Q_OBJECT

public:
    explicit TF_ysyf_list(QWidget *parent = nullptr);
    ~TF_ysyf_list() override;

    void FormShow() override;
    void cds_ysyfCalcFields(Dataset &rows);
    // The link of the "操作" column: a receipt or payment for the current row.
    void DBG_ysyfColumns9CellDataLinkClick();
    void List_fenleiSelectionChange(const QString &name);
    void MenuItem2Click(); // 增加 (hidden)
    void MenuItem3Click(); // 修改 (hidden)
    void MenuItem4Click(); // 删除 (hidden)

    QComboBox *Com_jieqing;

protected:
    QStringList extraFields() const override;

private:
    // The refusals of the hidden items for the current row; true when it may go on.
    bool currentRowMayChange(bool deleting);
};
