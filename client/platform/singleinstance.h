#pragma once

// One copy of the client per user. The first copy holds a lock on a file and
// listens on a local socket, both named from the instance key and the user; a
// later copy finds the lock taken, asks the first copy over the socket to come
// forward, and ends without creating anything. The lock goes with the process that
// held it, so a crashed copy leaves nothing behind that stops the next one.

#include <QObject>
#include <QString>

class QLocalServer;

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
    // A later copy was started: restore the window and bring it to the front.
    void activationRequested();

private:
    bool notifyFirstCopy();
    void readRequests();

    QString m_name;
    int m_lockFd = -1;
    QLocalServer *m_server = nullptr;
};
