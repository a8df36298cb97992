#pragma once

// The per-user protection of the remembered login password, in place of the
// Windows data protection: AES-256-GCM (OpenSSL) with a random key of the user,
// kept in a file that only the user can read (0600) in the user's configuration
// folder, never next to the program. A key file that others could read, or that is
// not a key, is replaced by a new one. The protected bytes carry a version tag,
// the nonce, the cipher text and the authentication tag; any change to them, or
// another user's key, makes them unreadable.

#include <QByteArray>
#include <QString>

#include <optional>

namespace dataprotection {

// `plain` protected with the user's key (made on first use); empty when no key
// could be read or made, so that nothing is ever stored in the clear.
QByteArray protect(const QByteArray &plain);

// The plain bytes, or nothing when the bytes were not protected with this user's key.
std::optional<QByteArray> unprotect(const QByteArray &protectedBytes);

// True when the bytes have the form that protect() gives, whatever key made them.
bool isProtected(const QByteArray &bytes);

// The user's key file.
QString keyFile();

// Tests keep their key in a folder of their own.
void setKeyFolderForTesting(const QString &folder);

} // namespace dataprotection
