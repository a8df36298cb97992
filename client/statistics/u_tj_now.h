#pragma once

// Unit u_tj_now: the day, month and year summary "日月年简表统计". The user picks a
// day, a month or a year on one of three tabs; the service answers with what was
// newly recorded in it: the amounts and numbers of inbound and outbound documents,
// receivables, payables, receipts and payments, and the products that went in and
// out. Only the reply of the latest query fills the page.

#include "formscaffold.h"

#include <QPair>

#include <initializer_list>

class CheckedReply;
class DataGrid;
class Dataset;
class QDateEdit;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;

class TF_tj_now : public FormPage
{
    Q_OBJECT

public:
    explicit TF_tj_now(QWidget *parent = nullptr);
    ~TF_tj_now() override;

    void FormCreate();
    void ClearSummary();
    void StatDone(const CheckedReply &reply);

    void btn_daysearchClick();
    void btn_daypveClick();
    void btn_dayClick();
    void btn_daynextClick();
    void btn_monthsearchClick();
    void btn_monthpveClick();
    void btn_monthClick();
    void btn_monthnextClick();
    void btn_yearsearchClick();
    void btn_yearpveClick();
    void btn_yearClick();
    void btn_yearnextClick();
    void MgridsetClick();
    void MenuItem1Click();

    QTabWidget *Page_search;
    QDateEdit *date_now;
    QSpinBox *mon_year;
    QSpinBox *mon_month;
    QSpinBox *year_year;
    QGroupBox *GroupBox1;
    // The summary, in the order of its lines: 入库, 出库, 应收, 应付, 收款, 付款.
    QLabel *Lab_rk, *Lab_ck, *Lab_ys, *Lab_yf, *Lab_sk, *Lab_fk;
    QLabel *Lab_rknum, *Lab_cknum, *Lab_ysnum, *Lab_yfnum, *Lab_sknum, *Lab_fknum;
    Dataset *cds_rukulist;
    Dataset *cds_cklist;
    DataGrid *DBG_nowru;
    DataGrid *DBG_nowchu;
    QMenu *Pop_gridset;

private:
    struct TabButton
    {
        const char *name;
        const char *caption;
        void (TF_tj_now::*click)();
    };
    // A tab: "当前统计：", its period controls with their widths, then its five buttons.
    void createTab(const char *name, const char *caption, std::initializer_list<QPair<QWidget *, int>> period,
                   const TabButton (&buttons)[5]);
    void createSummary();
    DataGrid *createProductGrid(const char *box, const char *caption, const char *name, Dataset *list, int x);
    void query(const char *type, const QString &key);
    void stepMonth(int months);
    void stepYear(int years);
    void popUnder(QWidget *button);

    int m_query = 0; // the latest query; a tab switch drops every earlier one too
};
