#pragma once

// Unit u_spbase_sys: product management ("商品管理"), opened from the settings hub with
// the right "8". Lists the ledger's products, narrows them by keyword or category,
// adds, changes and deletes them through the product editor and the service, manages
// the product categories, exports the list and opens the spreadsheet import. A
// sub-account changes and deletes only the products it entered itself.

#include "formscaffold.h"
#include "platform/core/dataset.h"

#include <memory>

class CheckedReply;
class DataGrid;
class QMenu;

namespace Ui {
class TF_spbase_sys;
}

class TF_spbase_sys : public FormDialog
{
    Q_OBJECT

public:
    explicit TF_spbase_sys(QWidget *parent = nullptr);
    ~TF_spbase_sys() override;

    void FormCreate();
    void FormShow() override; // ApplyFieldSettings
    void ApplyFieldSettings();
    void LoadDone(const CheckedReply &reply);
    void ListDone(const CheckedReply &reply);
    void FenleiDone(const CheckedReply &reply);
    // `row` is the row whose deletion was asked for.
    void DeleteDone(const CheckedReply &reply, RowHandle row);

    void btn_searchClick();
    void List_fenleiSelectionChange();
    void btn_addClick();
    void btn_editClick();
    void btn_delClick();
    void BitBtn1Click();
    void btn_syssetClick();
    void MgridsetClick();  // 保存当前表格布局
    void MenuItem1Click(); // 自定义设置
    void MenuItem2Click(); // 导出Excel表格
    void MenuItem3Click(); // 从Excel表格导入数据

    Dataset *cds_spbase;
    DataGrid *DBG_spbasesys;
    QMenu *Pop_gridset;

private:
    void send(const QStringList &fields, void (TF_spbase_sys::*handler)(const CheckedReply &));
    QString current(const char *field) const;
    bool mayChangeCurrent();

    std::unique_ptr<Ui::TF_spbase_sys> ui;
};
