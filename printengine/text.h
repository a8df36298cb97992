#pragma once

#include <QString>

namespace zeposkin {

// The library is unloaded after every call. The characters of a QStringLiteral stay in the
// library's read-only data, and Qt keeps some strings beyond the objects we hand them to (the
// font cache keeps font family names, for one): those would point into unmapped memory. So
// every text of this library is built on the heap with "..."_text, and QStringLiteral is not
// used here.
inline QString operator""_text(const char *utf8, size_t size)
{
    return QString::fromUtf8(utf8, qsizetype(size));
}

} // namespace zeposkin
