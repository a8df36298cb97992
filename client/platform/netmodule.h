#pragma once

// The client's TLS transport and its password protection live in modules of their own
// in the program folder, loaded on first use: libzeponet.so (QtNetwork) and
// libzepoprotect.so (libcrypto). Linking QtNetwork and libcrypto into the program would
// load them, with Kerberos and the proxy library behind them, before main(): several
// milliseconds of every start-up that shows the login dialog and has not sent anything
// yet. The protection is a module apart, so that opening a remembered password at
// start-up loads libcrypto alone.
//
// Only QtCore and std types cross the boundary, and no exception does.

#include "httpexchange.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace netmodule {

// Raised whenever the interface below changes: a module of another build is refused
// instead of being called through the wrong table.
constexpr int kInterfaceVersion = 2;
// extern "C" Module *zeponet_module(int interfaceVersion); null for another version.
constexpr char kEntryPoint[] = "zeponet_module";
constexpr char kFileName[] = "libzeponet.so";
// extern "C" ProtectionModule *zepoprotect_module(int interfaceVersion), the same way.
constexpr char kProtectionEntryPoint[] = "zepoprotect_module";
constexpr char kProtectionFileName[] = "libzepoprotect.so";

// The HTTP client of one request; see httpexchange::Client.
class HttpClient
{
public:
    virtual ~HttpClient() = default;
    // The final response; nothing, with `error` saying why, when none could be had.
    virtual std::optional<httpexchange::Response> post(const httpexchange::Request &request,
                                                       QString &error) = 0;
};

class Module
{
public:
    virtual std::unique_ptr<HttpClient> httpClient(const httpexchange::Options &options) = 0;

protected:
    ~Module() = default; // the module's own, for the life of the process
};

class ProtectionModule
{
public:
    // See dataprotection; the key is kept in `keyFile`, made there on first use.
    virtual QByteArray protect(const QByteArray &plain, const QString &keyFile) = 0;
    virtual std::optional<QByteArray> unprotect(const QByteArray &protectedBytes, const QString &keyFile) = 0;

protected:
    ~ProtectionModule() = default;
};

// The module, loaded on the first call from any thread: the one already linked into
// the process, else libzeponet.so of the program folder. Null when neither could be
// had; `loadError()` then says why.
Module *module();
QString loadError();

// The same for the protection module.
ProtectionModule *protectionModule();
QString protectionLoadError();

} // namespace netmodule
