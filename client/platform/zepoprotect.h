#pragma once

// The protection module (libzepoprotect.so) behind netmodule::ProtectionModule.

#include "netmodule.h"

namespace zepoprotect {

QByteArray protect(const QByteArray &plain, const QString &keyFile);
std::optional<QByteArray> unprotect(const QByteArray &protectedBytes, const QString &keyFile);

} // namespace zepoprotect
