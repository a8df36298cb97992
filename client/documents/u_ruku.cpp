/*
 * Creates the inbound entry page from the shared document form with the inbound side values. It
 * records the page in F_ruku, which turns null when the page is destroyed.
 */
#include "documents/u_ruku.h"
#include "ui_u_ruku.h"

QPointer<TF_ruku> F_ruku;

const DocumentSide TF_ruku::Side = {
    "rk",  "dbg_ruku", "ruku", "wfstock.getlistfno", "b_cgprice",  false,
    false, nullptr,    2,      "mrukulist",          "入库单打印", true,
};

TF_ruku::TF_ruku(QWidget *parent) : DocumentForm(Side, parent), ui(std::make_unique<Ui::TF_ruku>())
{
    ui->setupUi(this);
    F_ruku = this;
    setParts(documentParts(*ui, ui->dbg_ruku));
    FormCreate();
}

TF_ruku::~TF_ruku() = default;
