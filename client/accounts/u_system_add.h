#pragma once

// Unit u_system_add: "子账号管理", the editor of one sub-account: login name, display
// name, password and the rights the service lists. CurId "0" adds an account, any
// other id (empty for a row added since the list was loaded) changes it.

#include "formscaffold.h"

#include <memory>

class CheckedReply;
class RightsModel;

namespace Ui {
class TF_system_add;
}

// Hand-over values between the list and the editor.
extern QString SystemAddRights; // list to editor: the account's rights, as in sauth
extern QString SystemAddSauth;  // editor to list: the rights chosen, "0,3" or "x" for none
extern QString SystemAddXauths; // editor to list: "[name]" per right chosen

// Left in both password boxes, it tells the service to keep the account's password.
inline constexpr char UnchangedPassword[] = "4.1-7.2";

class TF_system_add : public FormDialog
{
    Q_OBJECT

public:
    explicit TF_system_add(QWidget *popupParent = nullptr);
    ~TF_system_add() override;

    void FormCreate();
    void FormShow() override;
    // An existing account: its login name (which cannot change) and display name; the
    // password boxes hold the unchanged-password marker.
    void setAccount(const QString &login, const QString &name);
    QString loginName() const;
    QString displayName() const;
    // The rights in the service's order, with their checks; none before its list came.
    int rightCount() const;
    QString rightName(int right) const;
    bool isRightChecked(int right) const;
    void setRightChecked(int right, bool checked);

    void AuthsDone(const CheckedReply &reply);
    void BitBtn1Click();
    void SaveDone(const CheckedReply &reply);

private:
    std::unique_ptr<Ui::TF_system_add> ui;
    RightsModel *m_rights;
};
