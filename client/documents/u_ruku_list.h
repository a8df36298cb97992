#pragma once

// Unit u_ruku_list: the inbound document list (入库单管理), a work page of the main
// window opened from "Mrukulist" and, after a save, by the inbound note.

#include "documents/documentlist.h"

class TF_ruku_list : public DocumentList
{
    Q_OBJECT

public:
    explicit TF_ruku_list(QWidget *parent = nullptr);

    static const DocumentListSide Side;
};
