/*
 * Writes and checks the signature trailer with OpenSSL's Ed25519. SigningKey::sign appends the
 * signature, version and magic to a program. verifiedProgramSize finds the same trailer at a
 * file's end and verifies the signature over the bytes before it with a raw public key. OpenSSL
 * objects are held by unique_ptr with custom deleters, so every early return frees them.
 */
#include "updatesignature.h"

#include <QtEndian>

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

constexpr char magic[] = "ZEPOSIGN";
// The terminating zero is not part of the trailer, so the magic is 8 bytes.
constexpr qsizetype magicSize = sizeof(magic) - 1;
constexpr quint32 formatVersion = 1;

struct MdCtxFree
{
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

struct PkeyFree
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

} // namespace

namespace updatesignature {

bool hasTrailer(const QByteArray &file)
{
    // Only the magic is checked here. Requiring a full trailer's length keeps the later offsets
    // inside the file.
    return file.size() >= trailerSize && file.endsWith(QByteArrayView(magic, magicSize));
}

std::optional<qsizetype> verifiedProgramSize(const QByteArray &file, const QByteArray &publicKey)
{
    if (!hasTrailer(file) || publicKey.size() != publicKeySize)
        return std::nullopt;
    // For a 1000-byte file, the program is bytes 0-923, the signature 924-987, the version 988-991
    // and the magic 992-999.
    const qsizetype programSize = file.size() - trailerSize;
    const char *trailer = file.constData() + programSize;
    if (qFromLittleEndian<quint32>(trailer + signatureSize) != formatVersion)
        return std::nullopt;

    std::unique_ptr<EVP_PKEY, PkeyFree> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(publicKey), size_t(publicKeySize)));
    MdCtx ctx(EVP_MD_CTX_new());
    // Ed25519 signs the message itself, so no digest is named and verification is a single call
    // over the whole program.
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return std::nullopt;
    const bool valid = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(trailer),
                                        size_t(signatureSize), bytes(file), size_t(programSize)) == 1;
    return valid ? std::optional<qsizetype>(programSize) : std::nullopt;
}

QByteArray publicKeyFromBase64(const QByteArray &text)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() == publicKeySize ? decoded.decoded : QByteArray();
}

} // namespace updatesignature

void SigningKey::Free::operator()(evp_pkey_st *key) const
{
    EVP_PKEY_free(key);
}

SigningKey SigningKey::fromPem(const QByteArray &pem)
{
    SigningKey result;
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())),
                                                  &BIO_free);
    if (!bio)
        return result;
    EVP_PKEY *key = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
    // A private key of any other kind is freed and the result stays invalid, as it does for a PEM
    // holding no private key.
    if (key && EVP_PKEY_get_id(key) == EVP_PKEY_ED25519)
        result.m_key.reset(key);
    else
        EVP_PKEY_free(key);
    return result;
}

QByteArray SigningKey::publicKey() const
{
    QByteArray raw(updatesignature::publicKeySize, Qt::Uninitialized);
    size_t size = size_t(raw.size());
    // If the reported length is not the expected 32 bytes, an empty array signals failure.
    if (!m_key ||
        EVP_PKEY_get_raw_public_key(m_key.get(), reinterpret_cast<unsigned char *>(raw.data()), &size) != 1 ||
        size != size_t(raw.size()))
        return {};
    return raw;
}

QByteArray SigningKey::sign(const QByteArray &program) const
{
    MdCtx ctx(EVP_MD_CTX_new());
    if (!m_key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, m_key.get()) != 1)
        return {};
    QByteArray signature(updatesignature::signatureSize, Qt::Uninitialized);
    size_t size = size_t(signature.size());
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &size, bytes(program),
                       size_t(program.size())) != 1 ||
        size != size_t(signature.size()))
        return {};

    char version[4];
    // The version is written little endian to match the reader's qFromLittleEndian.
    qToLittleEndian(formatVersion, version);
    return program + signature + QByteArray(version, sizeof version) + QByteArray(magic, magicSize);
}
