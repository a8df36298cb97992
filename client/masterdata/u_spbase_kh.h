#pragma once

// Unit u_spbase_kh: the customer prices page ("客户报价", right "4"). On the left the
// customer names, paged in as the user scrolls; on the right the ledger's products with
// their default sale price and the chosen customer's own price, and a small price box
// that sets one product's price for that customer on the service. The product picker
// of an outbound note offers that price for the customer.

#include "formscaffold.h"

#include <QString>

#include <memory>

class CheckedReply;
class DataGrid;
class Dataset;
class PagedNamesList;
class QMenu;
class QTimer;
class QToolButton;

namespace Ui {
class TF_spbase_kh;
}

class TF_spbase_kh : public FormPage
{
    Q_OBJECT

public:
    explicit TF_spbase_kh(QWidget *parent = nullptr);
    ~TF_spbase_kh() override;

    // One price request: the product and customer it was sent for and the price it carried.
    struct PriceSent
    {
        QString spno;
        QString com;
        QString price;
    };

    void FormCreate();
    void FormShow() override;
    void ApplyFieldSettings();
    void Timer1Timer();
    void List_fenleiSelectionChange(const QString &name);
    void btn_searchClick();
    // `com` is the customer the quotes were asked for, `query` the number of that "查询".
    void ListDone(const CheckedReply &reply, const QString &com, int query);
    void grid_btnClick();
    void btn_okClick();
    void PriceDone(const CheckedReply &reply, const PriceSent &sent);
    void btn_group_closeClick();
    void btn_setClick();
    void MgridsetClick(); // 保存当前表格布局
    void MaddcomClick();  // 新加新客户
    void MaddspClick();   // 增加新商品资料

    Dataset *cds_spbase;
    DataGrid *DBG_baojia;
    PagedNamesList *Names;
    QTimer *Timer1;
    QMenu *Pop_gridset;
    QToolButton *grid_btn;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeRowButton();
    QString selectedName() const;
    int rowOf(const QString &spno) const;

    std::unique_ptr<Ui::TF_spbase_kh> ui;
    int m_query = 0;   // the last "查询" sent: replies of earlier ones are dropped
    QString m_rowsFor; // the customer whose quotes the grid lists
};
