#pragma once

// Ledgers, their users and the sign-in sessions: the tables every module relies on.

#include "method.h"

#include <optional>
#include <string>

namespace accounts {

// Rights of a ledger's main account.
extern const char MainRights[];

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
bool loginExists(Database &db, const std::string &login);

// The user whose password this is; nothing for an unknown name or a wrong password.
std::optional<Caller> checkPassword(Database &db, const std::string &login, const std::string &passwordMd5);

// A new random token for the caller.
std::string openSession(Database &db, const Caller &caller);
std::optional<Caller> findSession(Database &db, const std::string &token);

} // namespace accounts
