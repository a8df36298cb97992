#pragma once

// Module "Wmoney": the ledger's receivables ("ys") and payables ("yf") and the receipts
// and payments that settle them.
//
// A receivable or payable is a row of "money" (made by a stock document's save, origin
// "ck"/"rk", or entered by hand, origin "ys"/"yf"); what was received or paid against it
// so far is its `fskmoney`. Each receipt or payment is a row of "moneyson" that belongs to
// one money row and goes with it when that row is deleted. The service keeps `fskmoney`
// from the stored amounts alone, and refuses a receipt or a change that would take more
// than is outstanding.

#include "method.h"

#include <cstdint>
#include <string>

namespace wmoney {

const Module &module();

// What was received or paid so far against the record `fno` (0 when it has none), in cents.
std::int64_t settledOf(Database &db, std::int64_t ledger, const std::string &fno);

// The refusal of an amount below what was received or paid already.
std::string belowSettledRefusal(std::int64_t settledCents);

// The receipts or payments of record `fno` that named its party `oldParty` name its party now.
void receiptsFollowParty(Database &db, std::int64_t ledger, const std::string &fno,
                         const std::string &oldParty);

// A few hand-made receivables and payables for the demo ledger, and receipts and
// payments that settle some of its records in full and some in part (after its documents).
void seedDemo(Database &db, std::int64_t ledger, const std::string &login, const std::string &name);

} // namespace wmoney
