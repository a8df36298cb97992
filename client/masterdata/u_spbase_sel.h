#pragma once

// Unit u_spbase_sel: the product picker of the document lines. It lists the
// ledger's products priced for one counterpart and one document side, narrows
// them by keyword or category, lets the user create a product on the spot, and
// hands the chosen row back as "field=value" lines.
//
// Opening it (the outbound and inbound documents):
//
//     SpbaseSelCustomer = customerName;   // sent as kcom
//     SpbaseSelSide = QStringLiteral("ck"); // "rk" for an inbound document
//     TF_spbase_sel picker(this);         // the first request leaves here
//     if (picker.exec() == QDialog::Accepted)
//         price = SpbaseSelValue(QStringLiteral("k_price"));

#include "platform/core/json.h"
#include "platform/widgets/borderlessdialog.h"

#include <QString>
#include <QStringList>

#include <memory>

class CheckedReply;
class DataGrid;
class Dataset;
class QMenu;
class TFormResizer;

namespace Ui {
class TF_spbase_sel;
}

// The hand-over values, one each for the whole program.
extern QString SpbaseSelCustomer; // input: the counterpart's name
extern QString SpbaseSelSide;     // input: "ck" outbound, "rk" inbound
// Output after Accepted: one "field=value" line per grid column, in the grid's
// current column order, hidden columns included. A value may itself hold "=".
extern QStringList SpbaseSelResult;

// The value of `field` in SpbaseSelResult (the text after the first "="); empty
// when there is no such line.
QString SpbaseSelValue(const QString &field);
// The same from any such list of name=value lines.
QString SpbaseSelValue(const QStringList &lines, const QString &field);

class TF_spbase_sel : public BorderlessDialog
{
    Q_OBJECT

public:
    explicit TF_spbase_sel(QWidget *popupParent = nullptr);
    ~TF_spbase_sel() override;

    void FormCreate();
    void ApplyFieldSettings();
    void LoadDone(const CheckedReply &reply);
    void ListDone(const CheckedReply &reply);
    void SpeedButton1Click();
    void List_fenleiSelectionChange();
    void btn_okClick();
    void btn_setClick();
    void N1Click(); // 保存表格布局
    void N2Click(); // 新建商品资料

    TFormResizer *FormResizer1;
    Dataset *cds_spbasesel;
    DataGrid *DBG_spsel;
    QMenu *Pop_gridset;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void buildDataset();
    void buildGrid();
    void buildMenu();
    void send(QStringList fields, void (TF_spbase_sel::*handler)(const CheckedReply &));
    // "data"."items" into the list, with the note at exactly 100 rows.
    void loadItems(const CheckedReply &reply);

    std::unique_ptr<Ui::TF_spbase_sel> ui;
    bool m_shown = false;
    bool m_closed = false;
};
