#pragma once

// The part of the network module (libzeponet.so) behind netmodule::Module.

#include "netmodule.h"

namespace zeponet {

std::unique_ptr<netmodule::HttpClient> httpClient(const httpexchange::Options &options);

} // namespace zeponet
