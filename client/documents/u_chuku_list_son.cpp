/*
 * Gives the shared line query the outbound kind ck, its grid section and titles.
 */
#include "documents/u_chuku_list_son.h"

const DocumentLinesSide TF_chuku_list_son::Side = {"ck", "DBG_chukuson", "客户", "出库单号", "出库单明细"};

TF_chuku_list_son::TF_chuku_list_son(QWidget *parent) : DocumentLines(Side, parent) {}
