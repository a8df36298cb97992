/*
 * Seals bytes with AES-256-GCM under a 32-byte key that is read from, or created in, a per-user
 * key file, and opens them again. protect and unprotect get the key file from keyFolder, which is
 * a test override or a folder under the user's generic configuration location, and pass it on. The
 * output is Version, a fresh 12-byte nonce, the cipher text and a 16-byte tag. Purpose is fed as
 * additional authenticated data on both sides, so opening fails unless it matches. readKey and
 * makeKey share the file through no-follow opens and a link-or-rename step.
 */
#include "platform/core/dataprotection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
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

// The key, when the file holds one that only this user could have read: a regular file (not a
// link) of the right size, owned by the user, with no group or other rights. Anything else is
// not trusted and is replaced by the next protect.
QByteArray readKey(const QString &keyFile)
{
    // O_NOFOLLOW makes the open fail on a symbolic link. A missing file also gives fd < 0 and so
    // no key.
    const int fd = ::open(QFile::encodeName(keyFile).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat info;
    QByteArray key(KeySize, Qt::Uninitialized);
    // Because of short-circuiting, the read happens only after every check before it has passed. A
    // short read, or a file of any size other than 32 bytes, gives no key.
    const bool fit = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
                     (info.st_mode & 077) == 0 && info.st_size == KeySize &&
                     ::read(fd, key.data(), KeySize) == KeySize;
    ::close(fd);
    return fit ? key : QByteArray();
}

// Writes a new key beside `keyFile` and puts it in place: linked where there is none, so that
// a key another copy made first is kept and used; renamed over one that is not fit.
QByteArray makeKey(const QString &keyFile)
{
    const QString keyFolder = QFileInfo(keyFile).path();
    // mkpath creates only the parent of the key folder. The key folder itself comes from mkdir
    // with 0700 (less the umask). An existing folder keeps its mode, and a failing mkdir is not
    // checked.
    QDir().mkpath(QFileInfo(keyFolder).path());
    ::mkdir(QFile::encodeName(keyFolder).constData(), 0700);
    QByteArray key(KeySize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), KeySize) != 1)
        return {};

    const QByteArray path = QFile::encodeName(keyFile);
    QByteArray draft = path + ".XXXXXX";
    // mkostemp replaces the XXXXXX in draft with a unique name and creates the file with mode
    // 0600, so the key is never readable by others under any name.
    const int fd = ::mkostemp(draft.data(), O_CLOEXEC); // 0600
    if (fd < 0)
        return {};
    // fsync runs before the key gets its name, so a key that can be found under keyFile is already
    // written out.
    const bool written = ::write(fd, key.constData(), KeySize) == KeySize && ::fsync(fd) == 0;
    ::close(fd);
    bool placed = false;
    bool theirs = false;
    if (written) {
        // link never replaces: it fails with EEXIST when some file already holds the name, and
        // that file is then checked below.
        placed = ::link(draft.constData(), path.constData()) == 0;
        theirs = !placed && errno == EEXIST;
        // An existing file that readKey rejects is replaced by rename, which swaps it for the new
        // key in one step.
        if (theirs && readKey(keyFile).isEmpty()) {
            theirs = false;
            placed = ::rename(draft.constData(), path.constData()) == 0;
        }
    }
    ::unlink(draft.constData());
    if (theirs)
        return readKey(keyFile); // another copy made it first
    return placed ? key : QByteArray();
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

auto *bytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}
auto *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

QByteArray protectWithKey(const QByteArray &plain, const QString &keyFile)
{
    // An existing file is used only if readKey accepts it; otherwise a new key is made.
    QByteArray key = readKey(keyFile);
    if (key.isEmpty())
        key = makeKey(keyFile);
    if (key.isEmpty())
        return {};

    QByteArray nonce(NonceSize, Qt::Uninitialized);
    if (RAND_bytes(bytes(nonce), NonceSize) != 1)
        return {};
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // GCM encrypts as a stream: the cipher text is as long as the plain text, and Final adds no
    // bytes.
    QByteArray cipher(plain.size(), Qt::Uninitialized);
    QByteArray tag(TagSize, Qt::Uninitialized);
    int length = 0;
    int finalLength = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &length, bytes(Purpose), int(Purpose.size())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), bytes(cipher), &length, bytes(plain), int(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), bytes(cipher) + length, &finalLength) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, bytes(tag)) != 1)
        return {};
    // For a 10-byte password the result is 3 + 12 + 10 + 16 = 41 bytes, and overhead() is 31.
    return Version + nonce + cipher + tag;
}

qsizetype overhead()
{
    return Version.size() + NonceSize + TagSize;
}

std::optional<QByteArray> unprotectWithKey(const QByteArray &protectedBytes, const QString &keyFile)
{
    // Input shorter than the overhead, or with another version marker, fails before the key file
    // is read. Exactly 31 bytes open to empty plain text.
    if (!isProtected(protectedBytes))
        return std::nullopt;
    const QByteArray key = readKey(keyFile);
    // Unlike protect, no key is made here: without a key file that readKey accepts, nothing opens.
    if (key.isEmpty())
        return std::nullopt;

    const QByteArray nonce = protectedBytes.mid(Version.size(), NonceSize);
    // The cipher text is what lies between the nonce and the tag: size minus the overhead.
    const QByteArray cipher =
        protectedBytes.mid(Version.size() + NonceSize, protectedBytes.size() - overhead());
    // Kept non-const because the SET_TAG control takes a writable pointer.
    QByteArray tag = protectedBytes.right(TagSize);
    QByteArray plain(cipher.size(), Qt::Uninitialized);
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int length = 0;
    int finalLength = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &length, bytes(Purpose), int(Purpose.size())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), bytes(plain), &length, bytes(cipher), int(cipher.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, bytes(tag)) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), bytes(plain) + length, &finalLength) != 1)
        return std::nullopt;
    return plain;
}

// A function-local static keeps the override for the life of the process.
QString &keyFolderOverride()
{
    static QString folder;
    return folder;
}

QString keyFolder()
{
    // An empty override means the real location under the user's configuration folder.
    if (!keyFolderOverride().isEmpty())
        return keyFolderOverride();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("zepo"));
}

} // namespace

bool isProtected(const QByteArray &bytes)
{
    // Checks only the length and the version marker; whether the key fits shows only in unprotect.
    return bytes.size() >= overhead() && bytes.startsWith(Version);
}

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
    return protectWithKey(plain, keyFile());
}

std::optional<QByteArray> unprotect(const QByteArray &protectedBytes)
{
    return unprotectWithKey(protectedBytes, keyFile());
}

} // namespace dataprotection
