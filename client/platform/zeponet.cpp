/*
 * Exports the network module's entry point, which hands HTTP client creation to
 * zeponet::httpClient.
 */
#include "zeponet.h"

namespace {

class NetModule final : public netmodule::Module
{
public:
    std::unique_ptr<netmodule::HttpClient> httpClient(const httpexchange::Options &options) override
    {
        return zeponet::httpClient(options);
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) netmodule::Module *zeponet_module(int interfaceVersion)
{
    static NetModule module;
    // A caller built for another interface version gets null.
    return interfaceVersion == netmodule::kInterfaceVersion ? &module : nullptr;
}
