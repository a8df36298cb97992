/*
 * Writes test accounts straight into the running service's SQLite database, using the service's
 * own accounts and crypto helpers so the rows match what the service makes itself. Each function
 * opens its own Database on the fixture's dbFile() and works inside a Transaction; commit() is
 * reached only when every step succeeded. freshSubAccount builds on addSubAccount and then signs
 * in over HTTPS through the fixture's post().
 */
#include "testaccounts.h"

#include "accounts.h"
#include "crypto.h"
#include "database.h"
#include "servicefixture.h"

#include <QJsonObject>

namespace testaccounts {

// The password is stored as the md5 hex of the plain text, the same form post() sends in the "p"
// field at sign-in, and the account gets MainRights.
std::int64_t addLedger(const ServiceFixture &service, const QString &ledgerName, const QString &login,
                       const QString &password, const QString &userName)
{
    Database db(service.dbFile().toStdString());
    Transaction transaction(db);
    const std::int64_t ledger =
        accounts::createLedger(db, ledgerName.toStdString(),
                               {login.toStdString(), userName.toStdString(),
                                crypto::md5Hex(password.toStdString()), accounts::MainRights, true});
    transaction.commit();
    return ledger;
}

bool addSubAccount(const ServiceFixture &service, const QString &owner, const QString &login,
                   const QString &password, const QString &rights, const QString &userName)
{
    Database db(service.dbFile().toStdString());
    Transaction transaction(db);
    // The new user joins the ledger of the owner's row; with no row for that login, false is
    // returned before anything is written.
    Statement ledger = db.query("SELECT ledger FROM users WHERE login = ?", owner.toStdString());
    if (!ledger.next())
        return false;
    accounts::addUser(db, ledger.integer(0),
                      {login.toStdString(), userName.toStdString(), crypto::md5Hex(password.toStdString()),
                       rights.toStdString(), false});
    transaction.commit();
    return true;
}

SignedIn freshSubAccount(const ServiceFixture &service, const QString &owner, const QString &rights)
{
    // One counter for every call in the process, so each login is new: the twelfth call gives
    // "fresh0012", padded to four digits with '0'.
    static int made = 0;
    const QString login = QStringLiteral("fresh%1").arg(++made, 4, 10, QLatin1Char('0'));
    const QString password = QStringLiteral("fresh-secret");
    if (!addSubAccount(service, owner, login, password, rights))
        return {login, QString()};
    // The token comes from data.token of the sign-in reply; it stays empty when the reply holds no
    // such field or is not a JSON object.
    const QJsonObject reply = service.post(
        {"s=wkuser.login", "ver=17", "u=" + login, "p=" + ServiceFixture::md5Hex(password), "t=1700000000"});
    return {login, reply.value("data").toObject().value("token").toString()};
}

bool setPassword(const ServiceFixture &service, const QString &login, const QString &password)
{
    Database db(service.dbFile().toStdString());
    Transaction transaction(db);
    // Looks the account up by login; false when absent, with nothing changed.
    Statement user = db.query("SELECT id FROM users WHERE login = ?", login.toStdString());
    if (!user.next())
        return false;
    accounts::setPassword(db, user.integer(0), crypto::md5Hex(password.toStdString()));
    transaction.commit();
    return true;
}

} // namespace testaccounts
