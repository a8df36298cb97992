#pragma once

// Unit u_people_add: the customer and supplier editor. Creates a party (CurId empty)
// or changes one (CurId its id, CurPeople its values) of the kind PeopleType ("ck"
// customers, "rk" suppliers) with one save request.
//
// Opening it:
//
//     CurId = QString();              // or the party's id, with CurPeople filled
//     PeopleType = QStringLiteral("ck");
//     TF_people_add editor(this);
//     editor.setClass(className);     // optional, for a new party
//     if (editor.exec() == QDialog::Accepted)
//         ...                         // CurPeople holds the values sent and the id returned
//
// CurPeople holds the typed values as soon as a request has been sent; only
// Accepted says that the service stored them.

#include "platform/widgets/borderlessdialog.h"

#include <QString>

#include <memory>

class CheckedReply;
class TFormResizer;

namespace Ui {
class TF_people_add;
}

class TF_people_add : public BorderlessDialog
{
    Q_OBJECT

public:
    explicit TF_people_add(QWidget *parent = nullptr);
    ~TF_people_add() override;

    // Puts a class into pnl_pclass_edt before the dialog is shown (a new party only).
    void setClass(const QString &className);

    void FormCreate();
    void FormShow();
    void btn_okClick();
    void pnl_pclass_edtButtonClick();
    void SaveDone(const CheckedReply &reply);

    TFormResizer *FormResizer1;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString boxText(const char *field) const;
    void setBoxText(const char *field, const QString &text);

    std::unique_ptr<Ui::TF_people_add> ui;
};
