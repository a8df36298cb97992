#pragma once

// Unit u_people_sys: customer or supplier management ("客户管理" for PeopleType "ck",
// "供应商管理" for "rk"), opened from the settings hub with the right "6" or "7".
// Lists, searches and filters the parties by class, adds, changes and deletes them
// through the party editor, exports the list and opens the spreadsheet import. A
// sub-account changes and deletes only the parties it entered itself.

#include "formscaffold.h"
#include "platform/core/dataset.h"
#include "u_data_handover.h"

#include <memory>

class CheckedReply;
class DataGrid;
class QMenu;

namespace Ui {
class TF_people_sys;
}

class TF_people_sys : public FormDialog
{
    Q_OBJECT

public:
    explicit TF_people_sys(QWidget *parent = nullptr);
    ~TF_people_sys() override;

    void FormCreate();
    void ListDone(const CheckedReply &reply);
    // `row` is the row whose deletion was asked for.
    void DeleteDone(const CheckedReply &reply, RowHandle row);
    void btn_searchClick();
    void List_fenleiSelectionChange();
    void btn_addClick();
    void btn_editClick();
    void btn_delClick();
    void btn_setClick();
    void MgridsetClick();  // 保存当前表格布局
    void MenuItem1Click(); // 导出Excel表格
    void MenuItem2Click(); // 从Excel表格导入数据

    Dataset *cds_people;
    DataGrid *DBG_people;
    QMenu *Pop_gridset;

private:
    void send(const QStringList &fields);
    QString current(const char *field) const;
    bool mayChangeCurrent();
    void storeParty(const Tpeople &party);

    std::unique_ptr<Ui::TF_people_sys> ui;
};
