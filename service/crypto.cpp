/*
 * Wraps OpenSSL for hex digests, random hex tokens and salted PBKDF2-HMAC-SHA256 password hashes.
 * Bytes leave as lower-case hex through toHex, and fromHex reads back only that form; make() keeps
 * salt, iteration count and hash as hex so matches() can rebuild the same derivation from those
 * stored fields alone.
 */
#include "crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace crypto {

namespace {

constexpr int SaltBytes = 16;
constexpr int HashBytes = 32;
// Stored with each hash, so changing it affects only new hashes; matches() uses the record's own
// count.
constexpr int Iterations = 20000;

std::string toHex(const unsigned char *data, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        hex += digits[data[i] >> 4];
        hex += digits[data[i] & 0x0f];
    }
    return hex;
}

std::vector<unsigned char> fromHex(std::string_view hex)
{
    // Lower-case digits only, as toHex writes them; an odd length or any other character gives an
    // empty vector.
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    std::vector<unsigned char> bytes;
    if (hex.size() % 2 != 0)
        return bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int high = nibble(hex[i]);
        int low = nibble(hex[i + 1]);
        if (high < 0 || low < 0)
            return {};
        bytes.push_back(static_cast<unsigned char>(high << 4 | low));
    }
    return bytes;
}

std::string digestHex(const EVP_MD *md, std::string_view data)
{
    // EVP_MAX_MD_SIZE fits any digest; size receives the real length, 16 bytes for MD5 and 32 for
    // SHA-256.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!EVP_Digest(data.data(), data.size(), digest, &size, md, nullptr))
        throw std::runtime_error("digest failed");
    return toHex(digest, size);
}

std::vector<unsigned char> pbkdf2(std::string_view secret, const std::vector<unsigned char> &salt,
                                  int iterations)
{
    std::vector<unsigned char> out(HashBytes);
    if (!PKCS5_PBKDF2_HMAC(secret.data(), int(secret.size()), salt.data(), int(salt.size()), iterations,
                           EVP_sha256(), int(out.size()), out.data()))
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

} // namespace

std::string md5Hex(std::string_view data)
{
    return digestHex(EVP_md5(), data);
}

std::string sha256Hex(std::string_view data)
{
    return digestHex(EVP_sha256(), data);
}

std::string randomHex(int bytes)
{
    std::vector<unsigned char> buffer(static_cast<std::size_t>(bytes));
    if (RAND_bytes(buffer.data(), bytes) != 1)
        throw std::runtime_error("no random bytes");
    return toHex(buffer.data(), buffer.size());
}

PasswordHash PasswordHash::make(std::string_view secret)
{
    PasswordHash result;
    result.salt = randomHex(SaltBytes);
    result.iterations = Iterations;
    std::vector<unsigned char> hash = pbkdf2(secret, fromHex(result.salt), result.iterations);
    result.hash = toHex(hash.data(), hash.size());
    return result;
}

bool PasswordHash::matches(std::string_view secret) const
{
    std::vector<unsigned char> expected = fromHex(hash);
    // A hash that does not decode to 32 bytes, or a count of zero or less, never matches, and no
    // PBKDF2 work is done for it.
    if (expected.size() != HashBytes || iterations <= 0)
        return false;
    std::vector<unsigned char> actual = pbkdf2(secret, fromHex(salt), iterations);
    // CRYPTO_memcmp takes the same time wherever the bytes differ, so the timing does not reveal
    // how much of the hash matched.
    return CRYPTO_memcmp(actual.data(), expected.data(), expected.size()) == 0;
}

} // namespace crypto
