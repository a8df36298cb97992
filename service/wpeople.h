#pragma once

// Module "Wpeople": the ledger's customers ("ck") and suppliers ("rk").
//
// A sub-account may change or delete only the parties it entered itself; the main
// account ("99") may change every party. The rule holds here whatever the client does.

#include "method.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace wpeople {

const Module &module();

// A LIKE pattern that finds `keyword` as a plain substring: "%", "_" and "\" in the
// keyword are escaped with "\", so the query must say ESCAPE '\'.
std::string containsPattern(std::string_view keyword);

// The ledger's categories and parties (wfenlei::seedDemo first), for the demo ledger.
void seedDemo(Database &db, std::int64_t ledger, const std::string &user);

} // namespace wpeople
