#pragma once

// The accounts of a ledger as their owners manage them: sign-up of a new ledger,
// recovery of the main account's password through the outbox, the main account's
// password change, and the sub-accounts with their rights.

#include "method.h"

namespace ledgerusers {

const Module &module();

// The rights a sub-account can be given, by index: the client's right codes 0 to 8.
extern const char *const RightNames[];
extern const int RightCount;

// Tells the service to keep an account's password on an edit.
inline constexpr char KeepPassword[] = "4.1-7.2";

} // namespace ledgerusers
