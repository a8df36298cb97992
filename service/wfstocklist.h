#pragma once

// The paged lists of the stock documents: "Wfstock.getList" (one row per document of
// a side, with what was received or paid against its receivable or payable) and the
// line queries "Wstock.getlistson" / "Wstock.getListson" (one row per document line).
// Both show every document of the ledger's side to whoever holds the side's right;
// the tables are those of module Wfstock.

#include "method.h"

#include <cstdint>
#include <string>

namespace wfstocklist {

const Module &module();

// The handlers, for the benchmark that runs the same queries without HTTP.
Json getList(Request &request);
Json getListson(Request &request);

// Four months of outbound and inbound documents with their lines, stock and
// receivables and payables, for the demo ledger (after its parties and products).
void seedDemo(Database &db, std::int64_t ledger, const std::string &login, const std::string &name);

} // namespace wfstocklist
