/*
 * Routes every message to one process-wide sink kept in a function-local static, and falls back to
 * stderr as UTF-8.
 */
#include "platform/core/usermessage.h"

#include <QDir>

#include <cstdio>

namespace usermessage {
namespace {
Sink &currentSink()
{
    static Sink sink;
    return sink;
}
} // namespace

void show(const QString &text)
{
    // An empty std::function tests false, so setting an empty sink sends messages to stderr again.
    if (const Sink &sink = currentSink())
        sink(text);
    else
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

Sink setSink(Sink sink)
{
    Sink old = std::move(currentSink());
    currentSink() = std::move(sink);
    return old;
}

QString fileExists(const QString &path)
{
    return QStringLiteral("文件已存在，不能覆盖：%1").arg(QDir::toNativeSeparators(path));
}

} // namespace usermessage
