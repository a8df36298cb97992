#pragma once

// The dialogs the money forms open besides their own: the pickers, the settings dialog
// and the template manager. The defaults are the program's; tests put their own
// answers here, as for the document forms.

#include "u_data_handover.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

struct MoneyDialogs
{
    // The customer ("ck") or supplier ("rk") picker; the chosen party.
    std::function<std::optional<Tpeople>(QWidget *parent, const QString &kind)> pickParty;
    // The category picker of `kind` under `caption`; the chosen name.
    std::function<std::optional<QString>(QWidget *parent, const QString &kind, const QString &caption)>
        pickCategory;
    // The settings dialog on tab `page`; true when its settings were saved.
    std::function<bool(QWidget *parent, int page)> editFieldSettings;
    // The template manager of `module` over `parent`, after the print grids were filled.
    std::function<void(QWidget *parent, const QString &module)> manageTemplates;
};
MoneyDialogs &moneyDialogs();
// Puts the defaults back.
void resetMoneyDialogs();
