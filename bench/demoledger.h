#pragma once

// The demo ledger's id in a stand-in's database. Its statement ends here: a statement left
// open keeps a read snapshot, and a later write on the same connection could not upgrade a
// snapshot that the stand-in has written past.

#include "database.h"

#include <cstdint>

inline std::int64_t demoLedger(Database &db)
{
    Statement demo = db.query("SELECT ledger FROM users WHERE login = 'demo01'");
    return demo.next() ? demo.integer(0) : 0;
}
