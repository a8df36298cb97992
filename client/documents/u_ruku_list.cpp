/*
 * Binds the inbound document list to the shared DocumentList page through the constant Side.
 */
#include "documents/u_ruku_list.h"

const DocumentListSide TF_ruku_list::Side = {
    "rk", "DBG_rukulist", "ruku", "供应商", "制单 人", 80, 60, "入库单", "mrukuadd", "ruku_addbtn", nullptr,
};

TF_ruku_list::TF_ruku_list(QWidget *parent) : DocumentList(Side, parent) {}
