#pragma once

// Unit u_ruku_list_son: the inbound line query (入库明细查询), a work page opened from "Mrukuson".

#include "documents/documentlines.h"

class TF_ruku_list_son : public DocumentLines
{
    Q_OBJECT

public:
    explicit TF_ruku_list_son(QWidget *parent = nullptr);

    static const DocumentLinesSide Side;
};
