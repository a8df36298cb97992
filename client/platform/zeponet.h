#pragma once

// The parts of the network module (libzeponet.so), behind netmodule::Module.

#include "netmodule.h"

namespace zeponet {

std::unique_ptr<netmodule::HttpClient> httpClient(const httpexchange::Options &options);

QByteArray protect(const QByteArray &plain, const QString &keyFile);
std::optional<QByteArray> unprotect(const QByteArray &protectedBytes, const QString &keyFile);

} // namespace zeponet
