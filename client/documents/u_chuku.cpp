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
};

TF_chuku::TF_chuku(QWidget *parent) : DocumentForm(Side, parent), ui(std::make_unique<Ui::TF_chuku>())
{
    ui->setupUi(this);
    F_chuku = this;
    DocumentParts parts{};
    parts.Pnl_top = ui->Pnl_top;
    QWidget *const panels[] = {ui->pnl_fcom,    ui->Pnl_fdate,   ui->pnl_fdh,
                               ui->pnl_fpeople, ui->pnl_ftel,    ui->pnl_faddress,
                               ui->pnl_fother1, ui->pnl_fother2, ui->pnl_fother3};
    QLabel *const labels[] = {ui->pnl_fcom_lab,    ui->pnl_fdate_lab,   ui->pnl_fdh_lab,
                              ui->pnl_fpeople_lab, ui->pnl_ftel_lab,    ui->pnl_faddress_lab,
                              ui->pnl_fother1_lab, ui->pnl_fother2_lab, ui->pnl_fother3_lab};
    std::copy(std::begin(panels), std::end(panels), parts.panels);
    std::copy(std::begin(labels), std::end(labels), parts.labels);
    parts.pnl_fcom_edt = ui->pnl_fcom_edt;
    parts.pnl_fdate_edt = ui->pnl_fdate_edt;
    parts.pnl_fdh_edt = ui->pnl_fdh_edt;
    parts.pnl_fpeople_edt = ui->pnl_fpeople_edt;
    parts.pnl_ftel_edt = ui->pnl_ftel_edt;
    parts.pnl_faddress_edt = ui->pnl_faddress_edt;
    parts.pnl_fother_edt[0] = ui->pnl_fother1_edt;
    parts.pnl_fother_edt[1] = ui->pnl_fother2_edt;
    parts.pnl_fother_edt[2] = ui->pnl_fother3_edt;
    parts.Pnl_bottom = ui->Pnl_bottom;
    parts.Edt_fmoney = ui->Edt_fmoney;
    parts.SpeedButton1 = ui->SpeedButton1;
    parts.btn_set = ui->btn_set;
    parts.SpeedButton3 = ui->SpeedButton3;
    parts.grid = ui->dbg_chuku;
    // Unlike the inbound grid, the user may change the height of the outbound rows.
    ui->dbg_chuku->setRowsResizable(true);
    setParts(parts);
    FormCreate();
}

TF_chuku::~TF_chuku() = default;
