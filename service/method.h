#pragma once

// What a module of the service is made of: its tables and its methods.
//
// A module is one handler file that defines a Module value (its CREATE TABLE IF
// NOT EXISTS statements and one Method per spelling the client sends) and one
// line in the module table (modules.cpp). The dispatcher does the rest: form
// decoding, the sign, the method lookup, the caller's identity, one transaction
// per request and the reply envelope.

#include "database.h"
#include "form.h"
#include "reply.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Who sends the request, as found from its token (or from its login name and password).
struct Caller
{
    std::int64_t ledger = 0;
    std::int64_t user = 0;
    std::string login;
    std::string name;
    std::string rights;         // codes separated by ","; "99" is the ledger's main account
    bool templateOwner = false; // the account the service made to own the system print templates

    // Rights are split on "," only: " 1" is not "1".
    bool hasRight(std::string_view code) const;
};

struct ServiceConfig
{
    std::string updateNotes; // empty: no update announced
    std::string updateUrl;   // where the updater downloads the client; empty: no update file
    int updateVersion = 0;   // the login "ver" of the client offered; 0: unknown, offered to every client
};

// What a handler gets. Every query it runs names caller.ledger: one ledger never sees another's rows.
struct Request
{
    const Form &form;
    const Caller &caller; // empty (ledger 0) for methods open to anyone
    Database &db;         // inside the request's transaction
    const ServiceConfig &config;
    // A list too long to hold as a document, written here; it joins the data of a reply that succeeds.
    reply::List list{};

    const std::string &field(std::string_view name) const { return form.value(name); }
};

// The "data" object of the reply: reply::done(...) with the method's members, or reply::failed(...).
// A failed method's writes are rolled back.
using Handler = Json (*)(Request &request);

enum class Access
{
    Open,     // anyone: sign-up, password recovery
    Password, // the login: fields "u" (login name) and "p" (md5hex of the password)
    Token,    // a signed-in caller: field "token"
};

struct Method
{
    const char *name; // module, ".", method, spelled exactly as the client sends it
    Access access;
    Handler handler;
};

// Brings the module's tables of a database made by an older service up to date, after
// every module's schema ran; `version` is the database's schema version before this start
// (0 for a new database, whose tables the schema made up to date already).
using Upgrade = void (*)(Database &db, int version);

struct Module
{
    const char *name;
    std::vector<Sql> schema;
    std::vector<Method> methods;
    Upgrade upgrade = nullptr;
};
