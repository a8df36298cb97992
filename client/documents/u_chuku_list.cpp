/*
 * Gives the shared document list the outbound values: kind ck, 客户 as party, the chuku settings
 * section, and a delete warning.
 */
#include "documents/u_chuku_list.h"

const DocumentListSide TF_chuku_list::Side = {
    "ck",
    "DBG_chukulist",
    "chuku",
    "客户",
    "制单人",
    100,
    50,
    "出库单",
    "mchukuadd",
    "chuku_addbtn",
    "删除出库单会关联删除本单下相关联的出库明细和应收应付记录",
};

TF_chuku_list::TF_chuku_list(QWidget *parent) : DocumentList(Side, parent) {}
