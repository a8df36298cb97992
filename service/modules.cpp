#include "modules.h"

#include "accounts.h"
#include "ledgerusers.h"
#include "wfenlei.h"
#include "wfstock.h"
#include "wkuser.h"
#include "wpeople.h"
#include "wreport.h"
#include "wspbase.h"

const std::vector<const Module *> &serviceModules()
{
    // One line per module. Accounts comes first: the other modules' tables refer to its tables.
    static const std::vector<const Module *> modules = {
        &accounts::module(), &wkuser::module(),  &wspbase::module(), &wfenlei::module(),
        &wpeople::module(),  &wreport::module(), &wfstock::module(), &ledgerusers::module(),
    };
    return modules;
}
