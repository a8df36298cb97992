#pragma once

// Ledgers, their users and the sign-in sessions: the tables every module relies on.

#include "method.h"

#include <optional>
#include <string>

namespace accounts {

// Rights of a ledger's main account.
extern const char MainRights[];

// Login name of the account that owns the system print templates (the client's product
// setting "templateowner"). The service makes that account itself, in a ledger of its
// own; nobody signs up or is given this name, in any letter case.
extern const char TemplateOwner[];

const Module &module();

// The settings tree a new ledger starts with: all five sections.
const std::string &defaultJsonset();

struct NewUser
{
    std::string login;
    std::string name;
    std::string passwordMd5; // md5hex of the password, as the client sends it
    std::string rights;
    bool isMain = false;
};

// A ledger with its main account; gives the ledger id.
std::int64_t createLedger(Database &db, const std::string &ledgerName, const NewUser &main);
std::int64_t addUser(Database &db, std::int64_t ledger, const NewUser &user);
void setPassword(Database &db, std::int64_t user, const std::string &passwordMd5);

// Login names are one name whatever their letter case ("Demo01" is "demo01").
bool loginExists(Database &db, const std::string &login);
// A name no sign-up or sub-account may take.
bool loginReserved(const std::string &login);

// Makes the template owner's ledger and account once per database and, with a password,
// sets its password. False when an ordinary account holds the name (a database from
// before the name was reserved): then no account owns the system templates.
bool ensureTemplateOwner(Database &db, const std::optional<std::string> &passwordMd5);

// The user whose password this is; nothing for an unknown name or a wrong password.
// Where old names differ only by case, the one spelled as typed answers, else the oldest.
std::optional<Caller> checkPassword(Database &db, const std::string &login, const std::string &passwordMd5);

// A new random token for the caller.
std::string openSession(Database &db, const Caller &caller);
std::optional<Caller> findSession(Database &db, const std::string &token);
// Ends the user's sessions, all but the one of `keepToken` when it is given.
void endSessions(Database &db, std::int64_t user, const std::string &keepToken = std::string());

} // namespace accounts
