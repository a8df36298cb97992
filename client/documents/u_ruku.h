#pragma once

// Unit u_ruku: the inbound document (入库单), goods received from a supplier. A work
// page of the main window: a new document from "Mrukuadd" (CurId empty), a stored one
// for change from "ruku_addbtn" (CurId its number). Lines take the product's purchase
// price and carry no cost; the price cell of the current line offers the product's
// earlier purchase prices. After a successful save the inbound list "mrukulist" takes
// the page.

#include "documents/documentform.h"

#include <QPointer>

#include <memory>

namespace Ui {
class TF_ruku;
}

class TF_ruku : public DocumentForm
{
    Q_OBJECT

public:
    explicit TF_ruku(QWidget *parent = nullptr);
    ~TF_ruku() override;

    // What makes this form the inbound one.
    static const DocumentSide Side;

private:
    std::unique_ptr<Ui::TF_ruku> ui;
};

// The one inbound page while it exists.
extern QPointer<TF_ruku> F_ruku;
