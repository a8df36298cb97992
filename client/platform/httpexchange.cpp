/*
 * Posts requests through an HTTP client that the network module makes on the first post, and turns
 * each failure into a TransportError.
 */
#include "httpexchange.h"

#include "netmodule.h"

namespace httpexchange {

Client::Client(Options options) : m_options(std::move(options)) {}

Client::~Client() = default;

Response Client::post(const Request &request)
{
    // A failed load leaves m_client null, so the next post tries the load again.
    if (!m_client) {
        netmodule::Module *net = netmodule::module();
        if (!net)
            throw TransportError(netmodule::loadError().toStdString());
        m_client = net->httpClient(m_options);
    }
    QString error;
    std::optional<Response> response = m_client->post(request, error);
    if (!response)
        throw TransportError(error.toStdString());
    return std::move(*response);
}

} // namespace httpexchange
