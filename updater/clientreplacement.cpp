#include "clientreplacement.h"

#include "updatesignature.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An open file descriptor, closed on every road out.
class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int get() const { return m_fd; }
    // Closes now, reporting the deferred write errors that close() may bring.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

int openFile(const QString &path, int flags)
{
    // O_NOFOLLOW: a link planted under the download's name must not be what is checked and installed.
    return ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_CLOEXEC);
}

bool readAll(int fd, QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

// Makes a rename inside the folder survive a power cut.
void syncFolder(const QString &folder)
{
    Fd dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.isOpen())
        ::fsync(dir.get());
}

} // namespace

namespace clientreplacement {
namespace {

Result checkAndRename(const QString &downloadPath, const QString &clientPath, const QByteArray &publicKey)
{
    Fd file(openFile(downloadPath, O_RDWR));
    struct stat info;
    if (!file.isOpen() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return Result::Failed;
    // The size first: the signature is checked over the whole file in memory.
    if (info.st_size < minimumDownloadSize || info.st_size > maximumDownloadSize)
        return Result::Refused;
    QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
    if (!readAll(file.get(), bytes))
        return Result::Failed;
    const auto programSize = updatesignature::verifiedProgramSize(bytes, publicKey);
    if (!programSize)
        return Result::Refused;

    // The installed client is exactly the build that was signed.
    if (::ftruncate(file.get(), off_t(*programSize)) != 0 || ::fchmod(file.get(), 0755) != 0 ||
        ::fsync(file.get()) != 0 || !file.close())
        return Result::Failed;
    if (::rename(QFile::encodeName(downloadPath).constData(), QFile::encodeName(clientPath).constData()) != 0)
        return Result::Failed;
    syncFolder(QFileInfo(clientPath).absolutePath());
    return Result::Replaced;
}

} // namespace

Result replaceClient(const QString &downloadPath, const QString &clientPath, const QByteArray &publicKey)
{
    const Result result = checkAndRename(downloadPath, clientPath, publicKey);
    if (result != Result::Replaced)
        ::unlink(QFile::encodeName(downloadPath).constData());
    return result;
}

} // namespace clientreplacement
