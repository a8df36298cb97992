#pragma once

// Unit u_people_imp: the customer or supplier import ("客户导入" / "供应商导入" for
// PeopleType "ck" / "rk"). The rows of a spreadsheet are previewed, the nameless ones
// dropped with a count, and the rest sent in one "Wpeople.impexcel", which stores all
// of them or none. The management window opens it and reloads its list afterwards.

#include "formscaffold.h"

#include <memory>

class CheckedReply;
class Dataset;
class DataGrid;
class ImportPreview;

namespace Ui {
class TF_people_imp;
}

class TF_people_imp : public FormDialog
{
    Q_OBJECT

public:
    explicit TF_people_imp(QWidget *parent = nullptr);
    ~TF_people_imp() override;

    void FormCreate();
    void btn_add2Click(); // 下载表格模板
    void btn_addClick();  // （1）点击选择要导入的Excel表格
    void btn_add1Click(); // （2）确定导入以上数据
    void btn_dropClick(); // 删除所选行
    void ImportDone(const CheckedReply &reply);

    Dataset *cds_people;
    DataGrid *DBG_people;

private:
    std::unique_ptr<Ui::TF_people_imp> ui;
    ImportPreview *m_preview;
};
