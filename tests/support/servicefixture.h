#pragma once

// ServiceFixture starts build/bin/localservice for a test and talks to it.
//
//   ServiceFixture service;                 // or ServiceFixture service({"--update-notes", "..."});
//   QVERIFY2(service.start(), qPrintable(service.errorString()));
//   QJsonObject reply = service.post({"s=wkuser.login", "ver=17", "u=demo01",
//                                     "p=" + ServiceFixture::md5Hex("demo123"), "t=1"});
//
// start() makes a CA and a server certificate for 127.0.0.1 and localhost in a
// temporary folder (scripts/make-certs.sh), a fresh database with the demo ledger
// (login "demo01", password "demo123") and runs the service on a free loopback
// port; it returns once the service accepts connections. The destructor stops it
// with SIGTERM and removes the folder.
//
// Requests go over real HTTPS that trusts only the test CA. post() signs the
// fields the way the client does (values in key order, md5hex, "sign" last) and
// parses the reply; postBody() sends a body as it is and gives the raw reply.
//
// Test targets that link zepotestsupport are built after localservice.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class ServiceFixture
{
public:
    explicit ServiceFixture(QStringList extraArgs = {});
    ~ServiceFixture();
    ServiceFixture(const ServiceFixture &) = delete;
    ServiceFixture &operator=(const ServiceFixture &) = delete;

    bool start();
    // Stops the service with SIGTERM; true when it ended cleanly with exit code 0.
    bool stop();
    QString errorString() const { return m_error; }

    // "https://127.0.0.1:PORT/"
    QString url() const;
    // The CA that signed the service's certificate (PEM file) and its certificates (PEM).
    QString caFile() const;
    QByteArray caCertificates() const;
    // The service's SQLite database.
    QString dbFile() const;
    // The service's process, 0 when it does not run.
    qint64 processId() const;

    // Signs and posts name=value lines; an empty object when the reply is not a JSON object.
    QJsonObject post(const QStringList &fields) const;
    // Posts a form body unchanged; gives the reply body ("" on a transport failure).
    QByteArray postBody(const QByteArray &body) const;
    // GET of a path such as "/down/notejet.fmy"; `status` gets the HTTP status (0 on a transport failure).
    QByteArray get(const QString &path, int *status = nullptr) const;

    // The signed form body of name=value lines, "sign" last.
    static QByteArray signedBody(const QStringList &fields);
    static QString md5Hex(const QString &text);

private:
    QByteArray send(const QString &path, const QByteArray *body, int *status) const;

    QStringList m_extraArgs;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_url;
    QString m_error;
};
