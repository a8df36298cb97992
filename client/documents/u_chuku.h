#pragma once

// Unit u_chuku: the outbound document (出库单), the sales delivery note. A work page
// of the main window: a new note from "Mchukuadd" (CurId empty), a stored one for
// change from "chuku_addbtn" (CurId its number). After a successful save the
// outbound list "mchukulist" takes the page.

#include "documents/documentform.h"

#include <QPointer>

#include <memory>

namespace Ui {
class TF_chuku;
}

class TF_chuku : public DocumentForm
{
    Q_OBJECT

public:
    explicit TF_chuku(QWidget *parent = nullptr);
    ~TF_chuku() override;

    // What makes this form the outbound one.
    static const DocumentSide Side;

private:
    std::unique_ptr<Ui::TF_chuku> ui;
};

// The one outbound page while it exists.
extern QPointer<TF_chuku> F_chuku;
