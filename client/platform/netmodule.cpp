#include "netmodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <dlfcn.h>

#include <mutex>

namespace netmodule {
namespace {

template<typename M>
struct Loaded
{
    M *module = nullptr;
    QString error;
};

void *entryPoint(const char *kEntryPoint, const char *kFileName, QString &error)
{
    // Tests and benchmarks link the module; the program has it beside itself. Only
    // that absolute path is tried, never a search path or the working folder.
    if (void *linked = ::dlsym(RTLD_DEFAULT, kEntryPoint))
        return linked;
    const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) {
        error = QStringLiteral("The program folder is unknown: %1 not loaded").arg(QLatin1String(kFileName));
        return nullptr;
    }
    const QString path = QDir(folder).filePath(QLatin1String(kFileName));
    void *handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        error = QStringLiteral("Cannot load %1: %2").arg(path, QString::fromLocal8Bit(::dlerror()));
        return nullptr;
    }
    if (void *symbol = ::dlsym(handle, kEntryPoint))
        return symbol;
    error = QStringLiteral("%1 has no %2").arg(path, QLatin1String(kEntryPoint));
    ::dlclose(handle);
    return nullptr;
}

template<typename M, typename Entry>
Loaded<M> load(const char *entryName, const char *fileName)
{
    Loaded<M> result;
    if (void *entry = entryPoint(entryName, fileName, result.error)) {
        result.module = reinterpret_cast<Entry>(entry)(kInterfaceVersion);
        if (!result.module)
            result.error = QStringLiteral("%1 is of another version").arg(QLatin1String(fileName));
    }
    if (!result.module)
        qWarning("%s", qPrintable(result.error));
    return result;
}

const Loaded<Module> &loaded()
{
    static Loaded<Module> result;
    static std::once_flag once;
    std::call_once(once, [] { result = load<Module, EntryPoint>(kEntryPoint, kFileName); });
    return result;
}

const Loaded<ProtectionModule> &loadedProtection()
{
    static Loaded<ProtectionModule> result;
    static std::once_flag once;
    std::call_once(once, [] {
        result = load<ProtectionModule, ProtectionEntryPoint>(kProtectionEntryPoint, kProtectionFileName);
    });
    return result;
}

} // namespace

Module *module()
{
    return loaded().module;
}

QString loadError()
{
    return loaded().error;
}

ProtectionModule *protectionModule()
{
    return loadedProtection().module;
}

QString protectionLoadError()
{
    return loadedProtection().error;
}

} // namespace netmodule
