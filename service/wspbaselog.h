#pragma once

// Module "Wspbaselog": the ledger's stock change log. Every change of a product's
// stock leaves one row here in the transaction that makes it: the initial stock of a
// new or imported product, each document saved, changed or deleted, and each manual
// correction. So the changes of one product's rows add up to its stock.

#include "method.h"

#include <cstdint>
#include <string>

namespace wspbaselog {

const Module &module();

// One product's stock change from `oldStock` to `newStock` (as SQLite reads the texts). The
// row belongs to the product `spid`; the texts are what the product was called at the time.
struct Change
{
    std::int64_t spid;
    std::string spno, spname, spxh, spdw;
    std::string oldStock, newStock;
};
// `when` ("yyyy-mm-dd hh:mm:ss") dates the row; empty means now.
void logChange(Database &db, std::int64_t ledger, const Change &change, const std::string &reason,
               const std::string &user, const std::string &when = {});

// Logs, before they are applied, the changes that adding `factor` times the quantities of
// document `doc`'s lines makes to the stock of the products they were saved for.
void logDocumentMove(Database &db, std::int64_t ledger, std::int64_t doc, int factor,
                     const std::string &reason, const std::string &user);

} // namespace wspbaselog
