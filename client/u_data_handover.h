#pragma once

// Unit u_data: the hand-over records and values through which one form tells the next
// what to open, and the print grids a document fills for the print bridge. The opener
// writes them before it creates the next form.

#include "platform/core/stringgrid.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

// The product handed between the product forms and the product editor.
class Tspbase
{
public:
    QString id;
    QString b_spno;     // product number
    QString b_spname;   // name
    QString b_cbprice;  // cost price
    QString b_cgprice;  // inbound price
    QString b_fenlei;   // category
    QString b_sp2num;   // bar code
    QString b_spxh;     // model and size
    QString b_spdw;     // unit
    QString b_spprice;  // sale price
    QString b_kunum;    // stock quantity
    QString b_spother1; // custom fields
    QString b_spother2;
    QString b_spother3;
};

// The customer or supplier handed between forms.
class Tpeople
{
public:
    QString id;
    QString pname;    // name
    QString pclass;   // category
    QString ppeople;  // contact person
    QString ptel;     // telephone
    QString paddress; // address
    QString pother2;  // custom fields, pother2 before pother1
    QString pother1;
};

extern Tspbase CurSpbase;
extern Tpeople CurPeople;
extern StringGrid PrintMaster; // header print grid "主表"
extern StringGrid PrintDetail; // line print grid "明细表"

// Hand-over values: the opener writes them before it creates the next form.
extern QString CurId;      // "" new document, product or party; "0" new receipt, payable or sub-account
extern QString DocType;    // "ck" outbound (customers), "rk" inbound (suppliers)
extern QString PeopleType; // "ck" customers, "rk" suppliers
extern QString MoneyType;  // "ys" receivables and receipts, "yf" payables and payments
extern QPointer<QObject> MainWindow;
extern QStringList HelpList; // "title=address" lines from the login
extern int MainWidth;
extern int MainHeight;
extern int PageWidth;
extern int PageHeight;
extern double ScaleRate;
extern int JsonsetPage; // tab of the settings dialog: 0 products .. 4 receipts

// The print-template manager's hand-over values, shared with the print bridge.
// Module of the listed templates ("ck", "rk", "ysmoney", "yfmoney"), set by the opener.
extern QString PrintModule;
// Id of the template being designed or made the default.
extern QString PrintRid;
// Text of the template being designed: the last one the designer handed back.
extern QString PrintRinfo;
// Record number of the row being designed.
extern int PrintRecNo;
