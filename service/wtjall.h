#pragma once

// Module "Wtjall": the statistics of a ledger over a date range, grouped and filtered
// the way the client's statistics pages ask, and the day, month and year summary.
//
// The client names its grouping and its filter field by the expressions of its own
// tables ("fcom", "DATE_FORMAT(fdate,'%Y-%m')"). Each method accepts only the
// expressions it knows and maps each to its own part of the SQL; anything else is
// refused with a message. The filter value is always a bound parameter, compared
// for equality. Every method needs the statistics right "5" (or the main account).

#include "method.h"

namespace wtjall {

const Module &module();

} // namespace wtjall
