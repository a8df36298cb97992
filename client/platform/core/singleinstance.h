#pragma once

// One copy of the client per user. The first copy holds a lock on a file and
// listens on a local socket beside it, both named from the instance key and the
// user; a later copy finds the lock taken, asks the first copy over the socket to
// come forward, and ends without creating anything. The lock goes with the process
// that held it, so a crashed copy leaves nothing behind that stops the next one.
//
// The socket is a plain Unix-domain socket watched by the event loop: the client
// needs no other part of QtNetwork at start-up, and loading it costs milliseconds.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <map>
#include <memory>

class QSocketNotifier;

class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this is the first copy (it now holds the lock and listens). False
    // when another copy runs: it has been asked to come forward.
    bool claim();

    // The socket name made from the key and the user: safe characters only.
    QString serverName() const { return m_name; }

signals:
    // A later copy of the same user was started: restore the window and bring it to the front.
    void activationRequested();

private:
    struct Connection;

    bool listen(const QByteArray &path);
    bool notifyFirstCopy(const QByteArray &path) const;
    void acceptConnections();
    void readConnection(int fd);

    QString m_name;
    int m_lockFd = -1;
    int m_listenFd = -1;
    QByteArray m_socketPath;
    QSocketNotifier *m_listening = nullptr;
    std::map<int, std::unique_ptr<Connection>> m_connections;
};
