#pragma once

// Key pairs and update files made for the tests; no test uses the maker's key.

#include "updatesignature.h"

#include <QByteArray>

namespace testkeys {

// A fresh Ed25519 private key in PEM form.
QByteArray newPrivateKeyPem();
SigningKey newKey();

// `size` bytes that stand for a client build; different patterns give different builds.
QByteArray program(qsizetype size, int pattern = 1);
// A signed update file of exactly `totalSize` bytes, trailer included.
QByteArray signedFile(const SigningKey &key, qsizetype totalSize, int pattern = 1);

} // namespace testkeys
