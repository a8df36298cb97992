#pragma once

// Unit u_tj_ruku: the inbound document statistics "入库单统计", the amount of the
// inbound documents of a date range per day, month, year or custom field.

#include "statistics/statframe.h"

class TF_tj_ruku : public StatFrame
{
    Q_OBJECT

public:
    explicit TF_tj_ruku(QWidget *parent = nullptr);
};
