#pragma once

// Unit u_spbase_sel: the product picker of the document lines. It lists the
// ledger's products priced for one counterpart and one document side, narrows
// them by keyword or category, lets the user create a product on the spot, and
// hands the chosen row back as "field=value" lines.
//
// Opening it (the outbound and inbound documents):
//
//     // the customer is sent as kcom; the side is "ck", or "rk" for an inbound document
//     if (const std::optional<QStringList> row = pickProduct(this, customerName, QStringLiteral("ck")))
//         price = SpbaseSelValue(*row, QStringLiteral("k_price"));

#include "formscaffold.h"
#include "platform/core/json.h"
#include "platform/widgets/borderlessdialog.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class CheckedReply;
class CheckedRows;
class DataGrid;
class Dataset;
class QMenu;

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

// Sets SpbaseSelCustomer and SpbaseSelSide and shows the picker modally over
// `parent` (its first request leaves before); SpbaseSelResult when the user chose.
std::optional<QStringList> pickProduct(QWidget *parent, const QString &customer, const QString &side);

class TF_spbase_sel : public FormDialog
{
    Q_OBJECT

public:
    explicit TF_spbase_sel(QWidget *popupParent = nullptr);
    ~TF_spbase_sel() override;

    void FormCreate();
    void FormShow() override; // ApplyFieldSettings on the first show
    void ApplyFieldSettings();
    void LoadDone(const CheckedReply &reply);
    void ListDone(const CheckedReply &reply);
    void SpeedButton1Click();
    void List_fenleiSelectionChange();
    void btn_okClick();
    void btn_setClick();
    void N1Click(); // 保存表格布局
    void N2Click(); // 新建商品资料

    Dataset *cds_spbasesel;
    DataGrid *DBG_spsel;
    QMenu *Pop_gridset;

protected:
    void done(int result) override;

private:
    void buildDataset();
    void buildGrid();
    void buildMenu();
    void send(QStringList fields, void (TF_spbase_sel::*handler)(const CheckedReply &));
    // The rows of "data"."items" into the list, with the note at exactly 100 rows.
    void showItems(CheckedRows rows);

    std::unique_ptr<Ui::TF_spbase_sel> ui;
    bool m_closed = false;
};
