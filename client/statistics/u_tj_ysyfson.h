#pragma once

// Unit u_tj_ysyfson: the receipt ("收款单统计", MoneyType "ys") or payment ("付款单统计",
// "yf") statistics: amounts received or paid per period, party, maker or custom field.

#include "statistics/statframe.h"

class TF_tj_ysyfson : public StatFrame
{
    Q_OBJECT

public:
    explicit TF_tj_ysyfson(QWidget *parent = nullptr);
};
