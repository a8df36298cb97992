#pragma once

// Digests, random tokens and the password hash, all from OpenSSL.

#include <string>
#include <string_view>

namespace crypto {

// 32 lower-case hexadecimal digits.
std::string md5Hex(std::string_view data);
std::string sha256Hex(std::string_view data);

// `bytes` random bytes from the system's generator, as lower-case hex.
std::string randomHex(int bytes);

// Salted PBKDF2-HMAC-SHA256. The service never sees a plain password: what it
// hashes is the md5hex the client sends.
struct PasswordHash
{
    std::string salt; // hex
    int iterations = 0;
    std::string hash; // hex

    static PasswordHash make(std::string_view secret);
    bool matches(std::string_view secret) const;
};

} // namespace crypto
