#pragma once

// Unit u_spbase_imp: the product import ("商品资料导入"). The user downloads the
// template, fills it in a spreadsheet program, loads it into the preview and confirms;
// the rows are checked and sent in one "Wspbase.impexcel", which stores all of them or
// none. Product management opens it and reloads its list when it closes.
//
// The preview holds every cell as text, exactly as it will be sent: a price or a
// stock that is not a number is marked, and the import waits until the user fixes it
// in the grid or drops the row ("删除所选行").

#include "formscaffold.h"

#include <memory>

class CheckedReply;
class Dataset;
class DataGrid;
class ImportPreview;

namespace Ui {
class TF_spbase_imp;
}

class TF_spbase_imp : public FormDialog
{
    Q_OBJECT

public:
    explicit TF_spbase_imp(QWidget *parent = nullptr);
    ~TF_spbase_imp() override;

    void FormCreate();
    void FormShow() override;
    void btn_add2Click(); // 下载表格模板
    void btn_addClick();  // （1）点击选择要导入的Excel表格
    void btn_add1Click(); // （2）确定导入以上数据
    void btn_dropClick(); // 删除所选行
    void ImportDone(const CheckedReply &reply);

    Dataset *cds_spbase;
    DataGrid *DBG_spbasesys;

private:
    // The message of the first check that `row` fails; empty when it passes.
    QString rowRefusal(int row) const;
    void fillDefaultCategory();

    std::unique_ptr<Ui::TF_spbase_imp> ui;
    ImportPreview *m_preview;
};
