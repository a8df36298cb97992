#pragma once

// Accounts for tests, written straight into a running stand-in's database the way
// the service itself makes them (hashed passwords, rights, ledger settings tree).
//
//   QVERIFY(testaccounts::addLedger(service, "第二账套", "other01", "other123") > 0);
//   QVERIFY(testaccounts::addSubAccount(service, "demo01", "clerk01", "clerk123", "0,1"));
//   QVERIFY(testaccounts::setPassword(service, "sysq5079", "owner-test-1")); // the service's own account

#include <QString>

#include <cstdint>

class ServiceFixture;

namespace testaccounts {

// A ledger with its main account; the ledger's id.
std::int64_t addLedger(const ServiceFixture &service, const QString &ledgerName, const QString &login,
                       const QString &password, const QString &userName = QStringLiteral("账号"));

// A sub-account with these rights in the ledger of `owner`; false when there is no such owner.
bool addSubAccount(const ServiceFixture &service, const QString &owner, const QString &login,
                   const QString &password, const QString &rights,
                   const QString &userName = QStringLiteral("店员"));

struct SignedIn
{
    QString login;
    QString token; // empty when the account could not be made or sign in
};

// A sub-account of `owner` with these rights under a name no other call gives, signed in.
SignedIn freshSubAccount(const ServiceFixture &service, const QString &owner, const QString &rights);

// A new password for an existing account, such as the template owner the service makes;
// false when there is no such login.
bool setPassword(const ServiceFixture &service, const QString &login, const QString &password);

} // namespace testaccounts
