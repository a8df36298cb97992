#include "dataprotection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <openssl/rand.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace dataprotection {
namespace {

constexpr int KeySize = 32;
constexpr int NonceSize = 12;
constexpr int TagSize = 16;
const QByteArray Version = QByteArrayLiteral("ZP1");
// Binds the bytes to their use: a blob made for something else does not open here.
const QByteArray Purpose = QByteArrayLiteral("zeponotejet login password");

// libcrypto is opened when a password is first protected or opened: linked to the
// program, its several megabytes would be loaded and relocated at every start,
// before the login dialog shows.
#define ZEPO_CRYPTO_FUNCTIONS(F)                                                                             \
    F(RAND_bytes)                                                                                            \
    F(EVP_CIPHER_CTX_new)                                                                                    \
    F(EVP_CIPHER_CTX_free)                                                                                   \
    F(EVP_CIPHER_CTX_ctrl)                                                                                   \
    F(EVP_aes_256_gcm)                                                                                       \
    F(EVP_EncryptInit_ex)                                                                                    \
    F(EVP_EncryptUpdate)                                                                                     \
    F(EVP_EncryptFinal_ex)                                                                                   \
    F(EVP_DecryptInit_ex)                                                                                    \
    F(EVP_DecryptUpdate)                                                                                     \
    F(EVP_DecryptFinal_ex)

struct Crypto
{
#define ZEPO_CRYPTO_MEMBER(name) decltype(&::name) name = nullptr;
    ZEPO_CRYPTO_FUNCTIONS(ZEPO_CRYPTO_MEMBER)
#undef ZEPO_CRYPTO_MEMBER
};

// The functions, or null when the library or one of them is missing.
const Crypto *crypto()
{
    static const std::optional<Crypto> loaded = []() -> std::optional<Crypto> {
        void *library = ::dlopen("libcrypto.so." QT_STRINGIFY(OPENSSL_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return std::nullopt;
        Crypto functions;
        bool complete = true;
#define ZEPO_CRYPTO_RESOLVE(name)                                                                            \
    functions.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name));                           \
    complete = complete && functions.name;
        ZEPO_CRYPTO_FUNCTIONS(ZEPO_CRYPTO_RESOLVE)
#undef ZEPO_CRYPTO_RESOLVE
        return complete ? std::optional<Crypto>(functions) : std::nullopt;
    }();
    return loaded ? &*loaded : nullptr;
}

QString &keyFolderOverride()
{
    static QString folder;
    return folder;
}

QString keyFolder()
{
    if (!keyFolderOverride().isEmpty())
        return keyFolderOverride();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("zepo"));
}

QByteArray readKey()
{
    QFile file(keyFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray key = file.read(KeySize + 1);
    return key.size() == KeySize ? key : QByteArray();
}

QByteArray makeKey(const Crypto &c)
{
    QDir().mkpath(QFileInfo(keyFolder()).path());
    ::mkdir(QFile::encodeName(keyFolder()).constData(), 0700);
    QByteArray key(KeySize, Qt::Uninitialized);
    if (c.RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), KeySize) != 1)
        return {};
    const QByteArray path = QFile::encodeName(keyFile());
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return readKey(); // another copy made it first
    const bool written = ::write(fd, key.constData(), KeySize) == KeySize && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        ::unlink(path.constData());
        return {};
    }
    return key;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&::EVP_CIPHER_CTX_free)>;

auto *bytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}
auto *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

} // namespace

QString keyFile()
{
    return QDir(keyFolder()).filePath(QStringLiteral("login.key"));
}

void setKeyFolderForTesting(const QString &folder)
{
    keyFolderOverride() = folder;
}

QByteArray protect(const QByteArray &plain)
{
    const Crypto *loaded = crypto();
    if (!loaded)
        return {};
    const Crypto &c = *loaded;
    QByteArray key = readKey();
    if (key.isEmpty())
        key = makeKey(c);
    if (key.isEmpty())
        return {};

    QByteArray nonce(NonceSize, Qt::Uninitialized);
    if (c.RAND_bytes(bytes(nonce), NonceSize) != 1)
        return {};
    CipherContext ctx(c.EVP_CIPHER_CTX_new(), c.EVP_CIPHER_CTX_free);
    QByteArray cipher(plain.size(), Qt::Uninitialized);
    QByteArray tag(TagSize, Qt::Uninitialized);
    int length = 0;
    int finalLength = 0;
    if (!ctx || c.EVP_EncryptInit_ex(ctx.get(), c.EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        c.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) != 1 ||
        c.EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1 ||
        c.EVP_EncryptUpdate(ctx.get(), nullptr, &length, bytes(Purpose), int(Purpose.size())) != 1 ||
        c.EVP_EncryptUpdate(ctx.get(), bytes(cipher), &length, bytes(plain), int(plain.size())) != 1 ||
        c.EVP_EncryptFinal_ex(ctx.get(), bytes(cipher) + length, &finalLength) != 1 ||
        c.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, bytes(tag)) != 1)
        return {};
    return Version + nonce + cipher + tag;
}

std::optional<QByteArray> unprotect(const QByteArray &protectedBytes)
{
    const qsizetype overhead = Version.size() + NonceSize + TagSize;
    if (protectedBytes.size() < overhead || !protectedBytes.startsWith(Version))
        return std::nullopt;
    const QByteArray key = readKey();
    const Crypto *loaded = crypto();
    if (key.isEmpty() || !loaded)
        return std::nullopt;
    const Crypto &c = *loaded;

    const QByteArray nonce = protectedBytes.mid(Version.size(), NonceSize);
    const QByteArray cipher =
        protectedBytes.mid(Version.size() + NonceSize, protectedBytes.size() - overhead);
    QByteArray tag = protectedBytes.right(TagSize);
    QByteArray plain(cipher.size(), Qt::Uninitialized);
    CipherContext ctx(c.EVP_CIPHER_CTX_new(), c.EVP_CIPHER_CTX_free);
    int length = 0;
    int finalLength = 0;
    if (!ctx || c.EVP_DecryptInit_ex(ctx.get(), c.EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        c.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) != 1 ||
        c.EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1 ||
        c.EVP_DecryptUpdate(ctx.get(), nullptr, &length, bytes(Purpose), int(Purpose.size())) != 1 ||
        c.EVP_DecryptUpdate(ctx.get(), bytes(plain), &length, bytes(cipher), int(cipher.size())) != 1 ||
        c.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, bytes(tag)) != 1 ||
        c.EVP_DecryptFinal_ex(ctx.get(), bytes(plain) + length, &finalLength) != 1)
        return std::nullopt;
    return plain;
}

} // namespace dataprotection
