#include "platform/core/singleinstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
const QByteArray Request = "activate\n";
// A request is one short line; a peer that sends more is not one of ours.
constexpr qsizetype MaxPending = 256;

QString userName()
{
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? QDir::homePath() : user;
}

// False when `path` does not fit a socket address.
bool toAddress(const QByteArray &path, sockaddr_un &address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

// Another user's process may reach a socket in a shared folder; only our own user may
// bring the window forward.
bool peerIsThisUser(int fd)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           credentials.uid == ::getuid();
}
} // namespace

struct SingleInstance::Connection
{
    std::unique_ptr<QSocketNotifier> readable;
    QByteArray pending;
};

SingleInstance::SingleInstance(const QString &key, QObject *parent) : QObject(parent)
{
    const QByteArray digest =
        QCryptographicHash::hash((key + QLatin1Char('\n') + userName()).toUtf8(), QCryptographicHash::Sha256);
    m_name = QStringLiteral("zepo-") + QString::fromLatin1(digest.toHex().left(24));
}

SingleInstance::~SingleInstance()
{
    for (auto &[fd, connection] : m_connections) {
        connection->readable.reset();
        ::close(fd);
    }
    if (m_listenFd >= 0) {
        delete m_listening;
        ::close(m_listenFd);
        ::unlink(m_socketPath.constData());
    }
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

bool SingleInstance::claim()
{
    const QString folder = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")
                               ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
                               : QDir::tempPath();
    const QByteArray base = QFile::encodeName(QDir(folder).filePath(m_name));
    // An advisory lock, which the system drops when the copy ends, even by a crash.
    const QByteArray lockPath = base + ".lock";
    // A lock file that cannot be made does not keep the user from working.
    m_lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd >= 0 && ::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
        notifyFirstCopy(base + ".socket");
        return false;
    }
    // Without a socket a later copy cannot wake this one, but this one still works.
    listen(base + ".socket");
    return true;
}

bool SingleInstance::listen(const QByteArray &path)
{
    sockaddr_un address;
    if (!toAddress(path, address))
        return false;
    // The lock is ours, so a socket of that name is left over from a crashed copy.
    ::unlink(path.constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return false;
    }
    m_listenFd = fd;
    m_socketPath = path;
    m_listening = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_listening, &QSocketNotifier::activated, this, &SingleInstance::acceptConnections);
    return true;
}

bool SingleInstance::notifyFirstCopy(const QByteArray &path) const
{
    sockaddr_un address;
    if (!toAddress(path, address))
        return false;
    // The first copy may still be starting: it takes the lock before it listens.
    const QDeadlineTimer deadline(3000);
    while (!deadline.hasExpired()) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
            const bool sent =
                ::send(fd, Request.constData(), size_t(Request.size()), MSG_NOSIGNAL) == Request.size();
            ::close(fd);
            return sent;
        }
        ::close(fd);
        QThread::msleep(100);
    }
    return false;
}

void SingleInstance::acceptConnections()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        if (!peerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(connection->readable.get(), &QSocketNotifier::activated, this,
                [this, fd] { readConnection(fd); });
        m_connections.emplace(fd, std::move(connection));
    }
}

void SingleInstance::readConnection(int fd)
{
    const auto found = m_connections.find(fd);
    if (found == m_connections.end())
        return;
    Connection &connection = *found->second;
    char buffer[256];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        connection.pending.append(buffer, got);
    for (qsizetype end; (end = connection.pending.indexOf('\n')) >= 0;) {
        const bool activate = connection.pending.left(end + 1) == Request;
        connection.pending.remove(0, end + 1);
        if (activate)
            emit activationRequested();
    }
    const bool ended = got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR);
    if (ended || connection.pending.size() > MaxPending) {
        // The notifier's own signal is being handled: let it go once that has returned.
        QSocketNotifier *notifier = found->second->readable.release();
        notifier->setEnabled(false);
        notifier->deleteLater();
        m_connections.erase(found);
        ::close(fd);
    }
}
