#pragma once

// Unit u_system_son: "子用户管理", the list of the ledger's sub-accounts with their
// rights, for the main account: add, change and delete through the editor
// TF_system_add. The list loads once per showing and changes its rows locally after.

#include "formscaffold.h"
#include "platform/core/dataset.h"

#include <memory>

class CheckedReply;

namespace Ui {
class TF_system_son;
}

class TF_system_son : public FormDialog
{
    Q_OBJECT

public:
    explicit TF_system_son(QWidget *popupParent = nullptr);
    ~TF_system_son() override;

    void FormCreate();
    void FormShow() override;
    void btn_addClick();
    void btn_editClick();
    void btn_delClick();
    void ListDone(const CheckedReply &reply);
    // `row` is the row whose deletion was asked for.
    void DeleteDone(const CheckedReply &reply, RowHandle row);

    Dataset *cds_user;

private:
    QString current(const char *field) const;

    std::unique_ptr<Ui::TF_system_son> ui;
};
