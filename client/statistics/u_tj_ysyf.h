#pragma once

// Unit u_tj_ysyf: the receivable ("应收款统计", MoneyType "ys") or payable ("应付款统计",
// "yf") statistics: amounts owed, settled and outstanding per party, maker, period,
// class or remark.

#include "statistics/statframe.h"

class TF_tj_ysyf : public StatFrame
{
    Q_OBJECT

public:
    explicit TF_tj_ysyf(QWidget *parent = nullptr);
};
