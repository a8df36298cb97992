/*
 * Gives the shared DocumentLines page the inbound settings held in Side.
 */
#include "documents/u_ruku_list_son.h"

const DocumentLinesSide TF_ruku_list_son::Side = {"rk", "DBG_rukuson", "供应商", "入库单号", "入库单明细"};

TF_ruku_list_son::TF_ruku_list_son(QWidget *parent) : DocumentLines(Side, parent) {}
