/*
 * Keeps one process-wide MoneyDialogs whose four callbacks the money forms call instead of opening
 * the pickers, the settings dialog and the template manager themselves. defaultDialogs builds the
 * real ones. moneyDialogs hands out the same static instance on every call, so a test can
 * overwrite single members, and resetMoneyDialogs rebuilds it from the defaults.
 */
#include "money/moneydialogs.h"

#include "documents/u_print_sys.h"
#include "masterdata/u_fenlei_sel.h"
#include "masterdata/u_people_sel.h"
#include "session/u_jsonset.h"

namespace {

MoneyDialogs defaultDialogs()
{
    MoneyDialogs d;
    d.pickParty = ::pickParty;
    d.pickCategory = ::pickCategory;
    d.editFieldSettings = [](QWidget *parent, int page) {
        JsonsetPage = page;
        TF_jsonset dialog(parent);
        return dialog.exec() == QDialog::Accepted;
    };
    d.manageTemplates = [](QWidget *parent, const QString &module) {
        PrintModule = module;
        Tf_print_sys manager(parent);
        manager.exec();
    };
    return d;
}

} // namespace

MoneyDialogs &moneyDialogs()
{
    static MoneyDialogs dialogs = defaultDialogs();
    return dialogs;
}

void resetMoneyDialogs()
{
    moneyDialogs() = defaultDialogs();
}
