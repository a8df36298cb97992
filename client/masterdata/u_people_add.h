#pragma once

// Unit u_people_add: the customer and supplier editor. Creates a party (CurId empty)
// or changes one (CurId its id, CurPeople its values) of the kind PeopleType ("ck"
// customers, "rk" suppliers) with one save request. It is opened through editParty:
//
//     Tpeople party;                  // a new party; or the stored one with its id
//     party.pclass = className;       // optional, for a new party
//     if (const std::optional<Tpeople> stored = editParty(this, QStringLiteral("ck"), party))
//         ...                         // the values sent and the id returned
//
// CurPeople holds the typed values as soon as a request has been sent; only a
// result says that the service stored them.

#include "formscaffold.h"
#include "u_data_handover.h"

#include <QString>

#include <memory>
#include <optional>

class CheckedReply;

namespace Ui {
class TF_people_add;
}

// Sets PeopleType to `kind` and CurId to the party's id and shows the editor modally
// over `parent`. A party with an id is changed: its other values go into CurPeople
// (CurPeople.id stays until the reply). A new one keeps CurPeople; its pclass, when
// given, is put into the class box. CurPeople when the service stored the party.
std::optional<Tpeople> editParty(QWidget *parent, const QString &kind, const Tpeople &party);

class TF_people_add : public FormDialog
{
    Q_OBJECT

public:
    explicit TF_people_add(QWidget *parent = nullptr);
    ~TF_people_add() override;

    // Puts a class into pnl_pclass_edt before the dialog is shown (a new party only).
    void setClass(const QString &className);

    void FormCreate();
    void FormShow() override;
    void btn_okClick();
    void pnl_pclass_edtButtonClick();
    void SaveDone(const CheckedReply &reply);

private:
    QString boxText(const char *field) const;
    void setBoxText(const char *field, const QString &text);

    std::unique_ptr<Ui::TF_people_add> ui;
};
