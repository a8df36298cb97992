#pragma once

// Module "Wfstock": the stock documents of a ledger, outbound ("ck", delivery notes
// to customers) and inbound ("rk", goods received from suppliers).
//
// A save is one transaction: the header and its lines under a new document number,
// the stock of every line's product moved (outbound subtracts, inbound adds; an
// update first takes back what the old lines moved) and the document's receivable
// or payable in "money" created or brought up to date. Numbers of the lines that do
// not read as numbers refuse the whole save. A sub-account may change only its own
// documents of the current month (the service's date). A deletion takes back the
// stock the lines moved and removes the lines and the receivable or payable with the
// receipts or payments against it, in the request's one transaction.

#include "method.h"

#include <string>

namespace wfstock {

const Module &module();

// The handlers, for the benchmark that runs the same transaction without HTTP.
Json kucuninsert(Request &request);
Json kucunupdate(Request &request);
// "Wfstock.delete".
Json remove(Request &request);

} // namespace wfstock
