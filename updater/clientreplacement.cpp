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

int openFile(const QString &path, int flags, mode_t mode = 0)
{
    // O_NOFOLLOW: a link planted under the download's name must not redirect the write.
    return ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

bool readAll(int fd, QByteArray &bytes)
{
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    bytes.resize(qsizetype(info.st_size));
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

bool saveDownload(const QString &path, const QByteArray &bytes)
{
    Fd file(openFile(path, O_WRONLY | O_CREAT | O_TRUNC, 0644));
    return file.isOpen() && writeAll(file.get(), bytes.constData(), bytes.size()) &&
           ::fsync(file.get()) == 0 && file.close();
}

Result replaceClient(const QString &downloadPath, const QString &clientPath, const QByteArray &publicKey)
{
    Fd file(openFile(downloadPath, O_RDWR));
    QByteArray bytes;
    if (!file.isOpen() || !readAll(file.get(), bytes))
        return Result::Failed;
    if (bytes.size() < minimumDownloadSize)
        return Result::Refused;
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

} // namespace clientreplacement
