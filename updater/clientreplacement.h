#pragma once

// Puts a downloaded client in place of the installed one. The download is first written whole
// to a file in the client's folder; only when it passes the checks does it take the client's name,
// in one rename, so the old client stays as it was, byte for byte, whatever goes wrong before.

#include <QByteArray>
#include <QString>

namespace clientreplacement {

// Anything smaller is an error page or a cut transfer, not a client.
inline constexpr qint64 minimumDownloadSize = 60000;
// A client is a few megabytes; anything near this is not one, and it is checked in memory.
inline constexpr qint64 maximumDownloadSize = 64 * 1024 * 1024;

enum class Result
{
    Replaced, // the new client is in place and executable
    Refused,  // too small, too large or not signed by the trusted key; nothing replaced
    Failed,   // the file system would not let the new client take the old one's place
};

// Checks the download at `downloadPath` against `publicKey`; when it passes, strips the
// signature trailer, makes it executable and renames it over `clientPath`.
// A download that is not put in place is removed.
Result replaceClient(const QString &downloadPath, const QString &clientPath, const QByteArray &publicKey);

} // namespace clientreplacement
