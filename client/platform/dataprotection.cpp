/*
 * Protects and unprotects bytes through the protection module, always with the key file login.key.
 * That file lies in a zepo folder under the user's generic config location, unless a test sets
 * another folder.
 */
#include "dataprotection.h"

#include "netmodule.h"

#include <QDir>
#include <QStandardPaths>

namespace dataprotection {
namespace {

QString &keyFolderOverride()
{
    static QString folder;
    return folder;
}

QString keyFolder()
{
    if (!keyFolderOverride().isEmpty())
        return keyFolderOverride();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("zepo"));
}

} // namespace

QString keyFile()
{
    return QDir(keyFolder()).filePath(QStringLiteral("login.key"));
}

void setKeyFolderForTesting(const QString &folder)
{
    keyFolderOverride() = folder;
}

QByteArray protect(const QByteArray &plain)
{
    // Without a protection module, protect returns empty bytes and unprotect returns no value.
    netmodule::ProtectionModule *protection = netmodule::protectionModule();
    return protection ? protection->protect(plain, keyFile()) : QByteArray();
}

std::optional<QByteArray> unprotect(const QByteArray &protectedBytes)
{
    netmodule::ProtectionModule *protection = netmodule::protectionModule();
    return protection ? protection->unprotect(protectedBytes, keyFile()) : std::nullopt;
}

} // namespace dataprotection
