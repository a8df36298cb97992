/*
 * Builds on its first call the one list of every module the dispatcher serves. The function-local
 * static builds it once and shares it with every later call, each entry pointing at what that
 * module's module() returns.
 */
#include "modules.h"

#include "accounts.h"
#include "ledgerusers.h"
#include "wfenlei.h"
#include "wfstock.h"
#include "wfstocklist.h"
#include "wkuser.h"
#include "wmoney.h"
#include "wpeople.h"
#include "wreport.h"
#include "wspbase.h"
#include "wspbasekh.h"
#include "wspbaselog.h"
#include "wtjall.h"

const std::vector<const Module *> &serviceModules()
{
    // One line per module. Accounts comes first: the other modules' tables refer to its tables.
    static const std::vector<const Module *> modules = {
        &accounts::module(),    &wkuser::module(),     &wspbase::module(),   &wfenlei::module(),
        &wpeople::module(),     &wreport::module(),    &wfstock::module(),   &wfstocklist::module(),
        &ledgerusers::module(), &wspbaselog::module(), &wspbasekh::module(), &wmoney::module(),
        &wtjall::module(),
    };
    // Returned by reference, so callers share the one list rather than copying it.
    return modules;
}
