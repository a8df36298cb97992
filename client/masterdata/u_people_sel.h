#pragma once

// Unit u_people_sel: the customer and supplier picker. Lists the parties of the kind
// PeopleType ("ck" customers, "rk" suppliers), narrows them by keyword or class,
// adds, changes or deletes one on the spot through the editor, and hands the chosen
// one back in CurPeople (pname, ppeople, ptel, paddress, pother1, pother2; id and
// pclass stay as they were). It is opened through pickParty:
//
//     if (const std::optional<Tpeople> party = pickParty(this, DocType))
//         fcom->setText(party->pname);
//
// "增加" and "修改" may change CurPeople and CurId on the way even when the picker is
// then closed without a choice.

#include "formscaffold.h"
#include "platform/core/dataset.h"
#include "u_data_handover.h"

#include <QString>

#include <memory>
#include <optional>

class CheckedReply;
class QMenu;

namespace Ui {
class TF_people_sel;
}

// Sets PeopleType to `kind` and shows the picker modally over `parent`; CurPeople
// when the user chose a party.
std::optional<Tpeople> pickParty(QWidget *parent, const QString &kind);

class TF_people_sel : public FormDialog
{
    Q_OBJECT

public:
    explicit TF_people_sel(QWidget *parent = nullptr);
    ~TF_people_sel() override;

    void FormCreate();
    void FormShow() override;
    void btn_searchClick();
    void List_fenleiSelectionChange();
    void btn_okClick();
    void DBG_peopleselDblClick();
    void btn_setClick();
    void MenuItem1Click();
    void MenuItem2Click();
    void MenuItem3Click();
    void ListDone(const CheckedReply &reply);
    // `row` is the row whose deletion was asked for.
    void DeleteDone(const CheckedReply &reply, RowHandle row);

    Dataset *cds_people;
    QMenu *Pop_fenlei;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void sendList(const QStringList &fields);
    void clearClassSelection();
    QString selectedClass() const;
    QString current(const char *field) const;
    // Writes the party's id and fields into the current row (in insert or edit mode).
    void storeParty(const Tpeople &party);

    std::unique_ptr<Ui::TF_people_sel> ui;
};
