#pragma once

// Module "Wspbasekh": each customer's own prices, kept in "spbasekh" (Wspbase) by
// customer name and product number. The list prices every product of the ledger for
// one customer; a product without a price of its own offers its sale price.

#include "method.h"

namespace wspbasekh {

const Module &module();

} // namespace wspbasekh
