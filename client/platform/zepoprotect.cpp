/*
 * Exports the protection module's entry point. Its module passes protect and unprotect on to
 * zepoprotect with the same bytes and key file.
 */
#include "zepoprotect.h"

namespace {

class ProtectionModule final : public netmodule::ProtectionModule
{
public:
    QByteArray protect(const QByteArray &plain, const QString &keyFile) override
    {
        return zepoprotect::protect(plain, keyFile);
    }

    std::optional<QByteArray> unprotect(const QByteArray &protectedBytes, const QString &keyFile) override
    {
        return zepoprotect::unprotect(protectedBytes, keyFile);
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) netmodule::ProtectionModule *zepoprotect_module(int interfaceVersion)
{
    static ProtectionModule module;
    // One static module serves every caller. A caller with a different interface version gets
    // null.
    return interfaceVersion == netmodule::kInterfaceVersion ? &module : nullptr;
}
