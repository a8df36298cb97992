#pragma once

// Unit u_ruku_history: the earlier purchase prices of one product (商品入库历史单价),
// the 13 newest inbound lines, of every supplier or only of the document's own. The
// inbound form opens it on the current line's price cell and takes the chosen price:
//
//     if (const std::optional<QString> price = pickHistoryPrice(this, spno, supplier))
//         ... // the line's d_spprice := *price
//
// The rows come from the service ("Wstock.gethistory"), which reads the token's ledger only.

#include "formscaffold.h"

#include <QString>

#include <memory>
#include <optional>

class CheckedReply;
class Dataset;

namespace Ui {
class Tf_ruku_history;
}

// The hand-over values, one each for the whole program.
extern QString HistorySpno;     // input: the line's product number
extern QString HistorySupplier; // input: the supplier as typed on the document, possibly empty
extern QString HistoryPrice;    // output: the chosen price in the price format; after Accepted only

// Sets HistorySpno and HistorySupplier and shows the dialog modally over `parent`;
// HistoryPrice when the user took a price.
std::optional<QString> pickHistoryPrice(QWidget *parent, const QString &spno, const QString &supplier);

class Tf_ruku_history : public FormDialog
{
    Q_OBJECT

public:
    explicit Tf_ruku_history(QWidget *parent = nullptr);
    ~Tf_ruku_history() override;

    Dataset *sql_his() const { return m_rows; }

    void FormCreate();
    void FormShow() override;
    void ck_hisChange();
    void BitBtn1Click();
    void HistoryDone(const CheckedReply &reply);

private:
    // Asks for the rows again, with or without the supplier filter.
    void loadRows();
    void updateChoice();

    std::unique_ptr<Ui::Tf_ruku_history> ui;
    Dataset *m_rows;
    int m_query = 0; // the newest query; older replies are dropped
};
