/*
 * Resolves the program folder: a folder set for tests wins over the executable's directory, and
 * file() joins a name onto whichever one is current.
 */
#include "platform/core/programfolder.h"

#include <QCoreApplication>
#include <QDir>

namespace programfolder {
namespace {
QString &overridden()
{
    static QString folder;
    return folder;
}
} // namespace

QString path()
{
    if (!overridden().isEmpty())
        return overridden();
    return QCoreApplication::applicationDirPath();
}

QString file(const QString &name)
{
    return QDir(path()).filePath(name);
}

void setForTesting(const QString &folder)
{
    overridden() = folder;
}

} // namespace programfolder
