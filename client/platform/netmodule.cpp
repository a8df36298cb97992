/*
 * Loads the network and protection modules on first use. Each entry symbol is first looked up in
 * the process itself; otherwise the named library is opened from the program folder. The entry is
 * then called with kInterfaceVersion. The module pointer and any error text are set once per
 * module type under std::call_once, so every later accessor call only reads them.
 */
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
    // Null when loading failed; error then says why.
    M *module = nullptr;
    QString error;
};

void *entryPoint(const char *entryName, const char *fileName, QString &error)
{
    // Tests and benchmarks link the module; the program has it beside itself. Only
    // that absolute path is tried, never a search path or the working folder.
    if (void *linked = ::dlsym(RTLD_DEFAULT, entryName))
        return linked;
    const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) {
        error = QStringLiteral("The program folder is unknown: %1 not loaded").arg(QLatin1String(fileName));
        return nullptr;
    }
    const QString path = QDir(folder).filePath(QLatin1String(fileName));
    // RTLD_NOW resolves every symbol at load time, so a missing symbol fails here rather than at a
    // later call.
    void *handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        error = QStringLiteral("Cannot load %1: %2").arg(path, QString::fromLocal8Bit(::dlerror()));
        return nullptr;
    }
    if (void *symbol = ::dlsym(handle, entryName))
        return symbol;
    // The library is closed again, since nothing from it is used.
    error = QStringLiteral("%1 has no %2").arg(path, QLatin1String(entryName));
    ::dlclose(handle);
    return nullptr;
}

// The module of that name, loaded on the first call from any thread.
template<typename M>
const Loaded<M> &loaded(const char *entryName, const char *fileName)
{
    static Loaded<M> result;
    static std::once_flag once;
    std::call_once(once, [entryName, fileName] {
        if (void *entry = entryPoint(entryName, fileName, result.error)) {
            // The module returns null for a version other than its own.
            result.module = reinterpret_cast<M *(*)(int)>(entry)(kInterfaceVersion);
            if (!result.module)
                result.error = QStringLiteral("%1 is of another version").arg(QLatin1String(fileName));
        }
        if (!result.module)
            qWarning("%s", qPrintable(result.error));
    });
    return result;
}

} // namespace

Module *module()
{
    return loaded<Module>(kEntryPoint, kFileName).module;
}

QString loadError()
{
    return loaded<Module>(kEntryPoint, kFileName).error;
}

ProtectionModule *protectionModule()
{
    return loaded<ProtectionModule>(kProtectionEntryPoint, kProtectionFileName).module;
}

QString protectionLoadError()
{
    return loaded<ProtectionModule>(kProtectionEntryPoint, kProtectionFileName).error;
}

} // namespace netmodule
