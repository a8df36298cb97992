#pragma once

// Unit u_chuku_list: the outbound document list (出库单管理), a work page of the main
// window opened from "Mchukulist" and, after a save, by the outbound note.

#include "documents/documentlist.h"

class TF_chuku_list : public DocumentList
{
    Q_OBJECT

public:
    explicit TF_chuku_list(QWidget *parent = nullptr);

    static const DocumentListSide Side;
};
