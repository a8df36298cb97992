#pragma once

// The surroundings of the master-data form tests: the stand-in service with the
// demo ledger and a sub-account in it, the client fixture pointed at the service,
// and a session signed in as either account.

#include "clientfixture.h"
#include "servicefixture.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

class MasterdataFixture
{
public:
    // The demo ledger's main account and a sub-account ("0,1") of the same ledger.
    static const QString Demo;
    static const QString DemoPassword;
    static const QString Clerk;
    static const QString ClerkPassword;

    bool start();
    QString errorString() const { return m_error; }

    // Signs the session in: token, login and display name, rights, settings tree.
    bool login(const QString &user, const QString &password);
    // Posts name=value lines with the session's token and a time stamp.
    QJsonObject post(const QStringList &fields) const;

    // Waits until every request has delivered its reply.
    static bool waitForRequests(int msecs = 15000);

    // Grabs `form`; saves it as NAME.png in the folder $ZEPO_SHOTS when that is set.
    static bool shoot(QWidget *form, const char *name);

    ServiceFixture &service() { return *m_service; }

private:
    std::unique_ptr<ServiceFixture> m_service;
    std::unique_ptr<ClientFixture> m_client;
    QString m_error;
};
