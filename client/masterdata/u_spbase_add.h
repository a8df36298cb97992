#pragma once

// Unit u_spbase_add: the product editor. It creates a product (CurId empty) or
// changes the product CurId whose fields the opener put into CurSpbase, stores it
// with "wspbase.insert" or "wspbase.update", and leaves the values as entered in
// CurSpbase. mrOK means the service accepted the product; a new product then also
// carries the id the service gave it. It is opened through editProduct.

#include "formscaffold.h"
#include "u_data_handover.h"

#include <memory>
#include <optional>
#include <vector>

class CheckedReply;
class QLineEdit;

namespace Ui {
class TF_spbase_add;
}

// Sets CurId to the product's id and shows the editor modally over `parent`: a new
// product when the id is empty, else a change of the product, whose values go into
// CurSpbase. CurSpbase (with a new product's id) when the service stored it.
std::optional<Tspbase> editProduct(QWidget *parent, const Tspbase &product);

class TF_spbase_add : public FormDialog
{
    Q_OBJECT

public:
    explicit TF_spbase_add(QWidget *popupParent = nullptr);
    ~TF_spbase_add() override;

    void FormCreate();
    void FormShow() override;
    void btn_okClick();
    void SaveDone(const CheckedReply &reply);
    void btn_syssetClick();
    void pnl_b_fenlei_edtButtonClick();
    // Captions and visibility of the three custom fields from the settings tree.
    void ApplyCustomFields();

protected:
    void done(int result) override;

private:
    void buildFields();
    void arrangeFields();
    QLineEdit *edit(const char *field) const;
    QWidget *panel(const char *field) const;
    void copyToCurSpbase() const;

    std::unique_ptr<Ui::TF_spbase_add> ui;
    std::vector<QLineEdit *> m_edits; // in the order of the field table
    QString m_id;                     // CurId when the dialog was shown
    bool m_closed = false;
};
