#pragma once

// Unit u_spbase_ku: the stock query page ("库存查询", right "2"). Lists the products
// with the stock the service keeps, narrows them by keyword or category, lists the
// lowest stock first, exports the list, and lets the user set one product's stock by
// hand with a reason; the service logs every such change, and the log page opens from
// here through the main window's hidden button "spbase_log".

#include "formscaffold.h"
#include "platform/core/dataset.h"

#include <memory>

class CheckedReply;
class DataGrid;
class QMenu;
class QTimer;

namespace Ui {
class TF_spbase_ku;
}

class TF_spbase_ku : public FormPage
{
    Q_OBJECT

public:
    explicit TF_spbase_ku(QWidget *parent = nullptr);
    ~TF_spbase_ku() override;

    // The product the stock change panel was opened for, as it was listed then.
    struct StockRow
    {
        RowHandle row;
        QString id, spno, spname, spxh, spdw;
        QString oldStock; // the listed stock's plain text
    };

    void FormCreate();
    void FormShow() override;
    void ApplyFieldSettings();
    void Timer1Timer();
    void LoadDone(const CheckedReply &reply);
    void ListDone(const CheckedReply &reply);
    // `sentStock` is the new stock the request carried.
    void StockDone(const CheckedReply &reply, const StockRow &product, const QString &sentStock);
    void btn_searchClick();
    void MenuItem1Click(); // 低库存商品查询
    void MenuItem2Click(); // 导出Excel
    void MgridsetClick();  // 保存当前表格布局
    void List_fenleiSelectionChange();
    void btn_setClick();
    void btn_addClick();   // 手动调整库存
    void btn_edit1Click(); // 保存
    void btn_edit2Click(); // 查看库存调整历史记录
    void Image1Click();

    Dataset *cds_ku;
    DataGrid *DBG_ku;
    QTimer *Timer1;
    QMenu *Pop_gridset;

private:
    void send(const QStringList &fields, void (TF_spbase_ku::*handler)(const CheckedReply &));
    QString current(const char *field) const;

    std::unique_ptr<Ui::TF_spbase_ku> ui;
    StockRow m_panelRow;
};
