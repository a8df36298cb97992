/*
 * Makes Ed25519 private keys with OpenSSL and deterministic blocks of pseudo-random bytes, which
 * signedFile joins into signed update files of an exact total size.
 */
#include "testkeys.h"

#include <QRandomGenerator>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace testkeys {

QByteArray newPrivateKeyPem()
{
    // The unique_ptr deleters free the key and the BIO on every return path, including the early
    // empty return.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"),
                                                            &EVP_PKEY_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!key || !bio ||
        PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return {};
    char *data = nullptr;
    // The data pointer points into memory owned by the BIO; the QByteArray copies it before the
    // BIO is freed.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, qsizetype(size));
}

SigningKey newKey()
{
    return SigningKey::fromPem(newPrivateKeyPem());
}

QByteArray program(qsizetype size, int pattern)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Seeded with the pattern, so the same size and pattern always give the same bytes.
    QRandomGenerator generator{quint32(pattern)};
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

QByteArray signedFile(const SigningKey &key, qsizetype totalSize, int pattern)
{
    // The body is shorter by trailerSize so the signed result is exactly totalSize: 60000 total
    // gives a program of 60000 minus trailerSize bytes.
    return key.sign(program(totalSize - updatesignature::trailerSize, pattern));
}

} // namespace testkeys
