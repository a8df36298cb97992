#pragma once

// Unit u_chuku_list_son: the outbound line query (出库明细查询), a work page opened from "Mchukuson".

#include "documents/documentlines.h"

class TF_chuku_list_son : public DocumentLines
{
    Q_OBJECT

public:
    explicit TF_chuku_list_son(QWidget *parent = nullptr);

    static const DocumentLinesSide Side;
};
