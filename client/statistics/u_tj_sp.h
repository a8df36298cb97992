#pragma once

// Unit u_tj_sp: the product statistics "商品出入库统计", outbound and inbound amounts and
// quantities per product over a date range, without grouping or kind.

#include "statistics/statframe.h"

class TF_tj_sp : public StatFrame
{
    Q_OBJECT

public:
    explicit TF_tj_sp(QWidget *parent = nullptr);
};
