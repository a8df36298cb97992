#pragma once

// Module "Wreport": the print templates.
//
// A template belongs to the user who made it (fuser) in his ledger, for one module:
// "ck" outbound notes, "rk" goods received, "ysmoney" receipts, "yfmoney" payments.
// The system templates belong to the template owner account (accounts::TemplateOwner,
// the client's product setting "templateowner"), which the service makes itself, and
// are public: every ledger sees them, as it sees the templates that account publishes
// later. Otherwise a user sees his own templates only.
// A user has at most one default template per module, which the document and
// receipt saves hand back as their print data.
//
// Rights, checked here whatever the client allows: renaming, redesigning and deleting
// need the template's owner or the template owner account; the defaults need the
// owner; publishing needs the template owner account.
//
// The system templates are read once, on the first request that needs them, from
// the folder "templates" next to the service program (the build copies
// printengine/templates/*.html there), else from printengine/templates of the
// source tree the service was built from; each module's file that is found is
// stored once per database, as a public template of the owner account.

#include "method.h"

#include <cstdint>
#include <optional>
#include <string>

namespace wreport {

const Module &module();

// The user's default template text for the module, for the "jsonmob" of a save whose
// "showprint" is "yes"; nothing while the user has none.
std::optional<std::string> defaultTemplate(Database &db, std::int64_t ledger, const std::string &login,
                                           const std::string &module);

} // namespace wreport
