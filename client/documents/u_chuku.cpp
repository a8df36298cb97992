#include "documents/u_chuku.h"
#include "ui_u_chuku.h"

QPointer<TF_chuku> F_chuku;

const DocumentSide TF_chuku::Side = {
    "ck",
    "dbg_chuku",
    "chuku",
    "Wfstock.getlistfno",
    "k_price",
    true,
    true,
    "请点击放大镜按钮，选择要出库的商品，每行选择一个商品【货号、商品名称、型号、单位】从选择里面自动获取",
    3,
    "mchukulist",
    "出库单打印",
    false,
};

TF_chuku::TF_chuku(QWidget *parent) : DocumentForm(Side, parent), ui(std::make_unique<Ui::TF_chuku>())
{
    ui->setupUi(this);
    F_chuku = this;
    // Unlike the inbound grid, the user may change the height of the outbound rows.
    ui->dbg_chuku->setRowsResizable(true);
    setParts(documentParts(*ui, ui->dbg_chuku));
    FormCreate();
}

TF_chuku::~TF_chuku() = default;
