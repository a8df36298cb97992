#pragma once

// Module "wkuser": sign-in and the ledger's settings tree.

#include "method.h"

namespace wkuser {

const Module &module();

// Longest settings tree "wkuser.jsonset" stores, in bytes of JSON text.
constexpr std::size_t MaxJsonsetBytes = 64 * 1024;

} // namespace wkuser
