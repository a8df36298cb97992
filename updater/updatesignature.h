#pragma once

// The maker's signature on an update file. A signed file is the client program followed by a
// trailer, so that one download brings both:
//
//   program bytes | Ed25519 signature (64) | format version (4, little endian) | "ZEPOSIGN"
//
// The signature covers the program bytes exactly, so `openssl pkeyutl -verify -rawin` can check
// one as well. Only a key the updater is told to trust can make a file it accepts.

#include <QByteArray>

#include <memory>
#include <optional>

struct evp_pkey_st;

namespace updatesignature {

inline constexpr qsizetype publicKeySize = 32;
inline constexpr qsizetype signatureSize = 64;
inline constexpr qsizetype trailerSize = signatureSize + 4 + 8;

// True when the file ends in a signature trailer (trusted or not).
bool hasTrailer(const QByteArray &file);

// The length of the signed program when the file's trailer is valid for `publicKey`
// (32 raw Ed25519 bytes); nothing otherwise.
std::optional<qsizetype> verifiedProgramSize(const QByteArray &file, const QByteArray &publicKey);

// A trusted key from its product.ini form (Base64 of the 32 raw bytes); empty when malformed.
QByteArray publicKeyFromBase64(const QByteArray &text);

} // namespace updatesignature

// The maker's private key, held only by the signing tool and the tests.
class SigningKey
{
public:
    // An Ed25519 private key in PEM form (as `openssl genpkey -algorithm ed25519` writes it).
    static SigningKey fromPem(const QByteArray &pem);

    bool isValid() const { return m_key != nullptr; }
    // The 32 raw bytes of the matching public key.
    QByteArray publicKey() const;
    // The program followed by its signature trailer; empty when signing failed.
    QByteArray sign(const QByteArray &program) const;

private:
    struct Free
    {
        void operator()(evp_pkey_st *key) const;
    };
    std::unique_ptr<evp_pkey_st, Free> m_key;
};
