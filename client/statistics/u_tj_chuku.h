#pragma once

// Unit u_tj_chuku: the outbound document statistics "出库单统计", amount and profit
// of the outbound documents of a date range per day, month, year or custom field.

#include "statistics/statframe.h"

class TF_tj_chuku : public StatFrame
{
    Q_OBJECT

public:
    explicit TF_tj_chuku(QWidget *parent = nullptr);
};
