/*
 * Stores ledgers, their users, the sign-in sessions and the one account that owns the system
 * templates, all in the database passed to each function. Passwords arrive as the client's md5
 * text and are kept only as a crypto::PasswordHash (salt, iterations, hash); session tokens are
 * kept only as their SHA-256. Sign-in goes through checkPassword, then openSession hands out a
 * token, and findSession turns that token back into a Caller on later requests. Login names are
 * compared without regard to ASCII letter case, both in the queries and in loginReserved.
 */
#include "accounts.h"

#include "crypto.h"

#include <algorithm>
#include <string_view>

// Rights are a comma-separated list, and the code must equal a whole item: with rights "1,2,99",
// code "99" matches but "9" does not.
bool Caller::hasRight(std::string_view code) const
{
    std::string_view rest = rights;
    while (true) {
        std::size_t comma = rest.find(',');
        // When no comma is left, substr(0, npos) takes the whole rest, so the last item is checked
        // before the loop gives up.
        if (rest.substr(0, comma) == code)
            return true;
        if (comma == std::string_view::npos)
            return false;
        rest.remove_prefix(comma + 1);
    }
}

namespace accounts {

const char MainRights[] = "0,1,2,3,4,5,6,7,8,99";
const char TemplateOwner[] = "sysq5079";

namespace {

Json field(const char *title)
{
    return Json{{"title", title}, {"visible", true}};
}

Json makeDefaultTree()
{
    Json tree = Json::object();
    tree["mainset"] = Json{
        {"num_dj", 2}, {"num_sl", 2}, {"num_je", 2}, {"sys_djformat", "#0.00"}, {"sys_slformat", "#0.00"}};
    tree["spbase"] = Json{{"b_spother1", field("自定义1")},
                          {"b_spother2", field("自定义2")},
                          {"b_spother3", field("自定义3")},
                          {"b_spno", field("货号")}};
    // The same field set is copied into both the ruku and chuku sections.
    Json documentFields{
        {"fother1", field("自定义1")}, {"fother2", field("自定义2")}, {"fother3", field("自定义3")}};
    tree["ruku"] = documentFields;
    tree["chuku"] = documentFields;
    tree["money"] = Json{{"mother1", field("自定义1")},
                         {"mother2", field("自定义2")},
                         {"mother3", field("自定义3")},
                         {"mother4", field("自定义4")}};
    return tree;
}

const char TemplateOwnerLedger[] = "系统模板账套";
const char TemplateOwnerName[] = "模板管理员";
const char TemplateOwnerRole[] = "templates"; // as the sign-in queries spell it

// Columns 0 to 5 of the sign-in and session queries.
Caller callerFrom(const Statement &row)
{
    Caller caller;
    caller.user = row.integer(0);
    caller.ledger = row.integer(1);
    caller.login = row.text(2);
    caller.name = row.text(3);
    caller.rights = row.text(4);
    caller.templateOwner = row.integer(5) != 0;
    return caller;
}

// Folds only A to Z, like SQLite's NOCASE, so bytes of non-ASCII characters compare as they are.
char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Spends the time of a real check, so an unknown name answers as slowly as a wrong password.
void checkNobody(const std::string &passwordMd5)
{
    // Built once on first use; the result of matches is thrown away, since only the time it takes
    // counts.
    static const crypto::PasswordHash nobody = crypto::PasswordHash::make("");
    nobody.matches(passwordMd5);
}

} // namespace

const Module &module()
{
    // The ON DELETE CASCADE references mean that removing a ledger removes its users and sessions,
    // and removing a user removes its sessions and its system_accounts row.
    static const Module accounts{
        "accounts",
        {
            R"(CREATE TABLE IF NOT EXISTS ledgers (
                   id INTEGER PRIMARY KEY,
                   name TEXT NOT NULL,
                   jsonset TEXT NOT NULL))",
            R"(CREATE TABLE IF NOT EXISTS users (
                   id INTEGER PRIMARY KEY,
                   ledger INTEGER NOT NULL REFERENCES ledgers(id) ON DELETE CASCADE,
                   login TEXT NOT NULL UNIQUE,
                   name TEXT NOT NULL,
                   salt TEXT NOT NULL,
                   iterations INTEGER NOT NULL,
                   hash TEXT NOT NULL,
                   rights TEXT NOT NULL,
                   is_main INTEGER NOT NULL DEFAULT 0))",
            R"(CREATE INDEX IF NOT EXISTS users_ledger ON users(ledger))",
            // Names are unique whatever their case; the service checks that itself, since a
            // database from before may hold two names that differ by case only.
            R"(CREATE INDEX IF NOT EXISTS users_login_nocase ON users(login COLLATE NOCASE))",
            // The accounts the service made for itself, by what they are for.
            R"(CREATE TABLE IF NOT EXISTS system_accounts (
                   role TEXT PRIMARY KEY,
                   user INTEGER NOT NULL UNIQUE REFERENCES users(id) ON DELETE CASCADE))",
            // Tokens are kept as their SHA-256 only.
            R"(CREATE TABLE IF NOT EXISTS sessions (
                   token_hash TEXT PRIMARY KEY,
                   user INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                   ledger INTEGER NOT NULL REFERENCES ledgers(id) ON DELETE CASCADE,
                   created TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP))",
            R"(CREATE INDEX IF NOT EXISTS sessions_user ON sessions(user))",
        },
        {},
    };
    return accounts;
}

const std::string &defaultJsonset()
{
    // Serialised once and reused for every new ledger.
    static const std::string text = reply::serialise(makeDefaultTree());
    return text;
}

std::int64_t createLedger(Database &db, const std::string &ledgerName, const NewUser &main)
{
    db.run("INSERT INTO ledgers (name, jsonset) VALUES (?, ?)", reply::cleanText(ledgerName),
           defaultJsonset());
    // Read before addUser, which inserts a row of its own and would change lastInsertId.
    std::int64_t ledger = db.lastInsertId();
    addUser(db, ledger, main);
    return ledger;
}

std::int64_t addUser(Database &db, std::int64_t ledger, const NewUser &user)
{
    crypto::PasswordHash password = crypto::PasswordHash::make(user.passwordMd5);
    db.run("INSERT INTO users (ledger, login, name, salt, iterations, hash, rights, is_main)"
           " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
           ledger, reply::cleanText(user.login), reply::cleanText(user.name), password.salt,
           password.iterations, password.hash, reply::cleanText(user.rights), user.isMain);
    return db.lastInsertId();
}

void setPassword(Database &db, std::int64_t user, const std::string &passwordMd5)
{
    const crypto::PasswordHash hash = crypto::PasswordHash::make(passwordMd5);
    db.run("UPDATE users SET salt = ?, iterations = ?, hash = ? WHERE id = ?", hash.salt, hash.iterations,
           hash.hash, user);
}

bool loginExists(Database &db, const std::string &login)
{
    return db.query("SELECT 1 FROM users WHERE login = ? COLLATE NOCASE", login).next();
}

bool loginReserved(const std::string &login)
{
    const std::string_view reserved = TemplateOwner;
    // Comparing the sizes first keeps std::equal from reading past the end of the reserved name.
    return login.size() == reserved.size() &&
           std::equal(login.begin(), login.end(), reserved.begin(),
                      [](char a, char b) { return lowerAscii(a) == lowerAscii(b); });
}

bool ensureTemplateOwner(Database &db, const std::optional<std::string> &passwordMd5)
{
    // The owner is found by its role, not by its name, so an ordinary account that merely holds
    // the name is never mistaken for it.
    Statement made = db.query("SELECT user FROM system_accounts WHERE role = ?", TemplateOwnerRole);
    if (made.next()) {
        if (passwordMd5)
            setPassword(db, made.integer(0), *passwordMd5);
        return true;
    }
    // The name is taken by an account that is not in system_accounts; no second account is made
    // beside it.
    if (loginExists(db, TemplateOwner))
        return false;
    // The new ledger's id is read straight away by the addUser call below.
    db.run("INSERT INTO ledgers (name, jsonset) VALUES (?, ?)", TemplateOwnerLedger, defaultJsonset());
    // Without a password of its own nobody can sign in as the owner.
    const std::int64_t user =
        addUser(db, db.lastInsertId(),
                {TemplateOwner, TemplateOwnerName,
                 passwordMd5.value_or(crypto::md5Hex(crypto::randomHex(32))), MainRights, true});
    // Recording the role is what makes later calls take the branch above instead of creating a
    // second owner.
    db.run("INSERT INTO system_accounts (role, user) VALUES (?, ?)", TemplateOwnerRole, user);
    return true;
}

std::optional<Caller> checkPassword(Database &db, const std::string &login, const std::string &passwordMd5)
{
    // Among names that differ only by case, "u.login = ?" is 1 for the exact spelling, so it sorts
    // first, then the lowest id wins: with "Demo01" (id 3) and "demo01" (id 7), typing "demo01"
    // gives id 7 and "DEMO01" gives id 3.
    Statement row =
        db.query("SELECT u.id, u.ledger, u.login, u.name, u.rights,"
                 " EXISTS (SELECT 1 FROM system_accounts a WHERE a.user = u.id AND a.role = 'templates'),"
                 " u.salt, u.iterations, u.hash"
                 " FROM users u WHERE u.login = ? COLLATE NOCASE"
                 " ORDER BY u.login = ? DESC, u.id LIMIT 1",
                 login, login);
    if (!row.next()) {
        checkNobody(passwordMd5);
        return std::nullopt;
    }
    // Columns 6 to 8 are read only for the check; callerFrom uses columns 0 to 5.
    crypto::PasswordHash stored{row.text(6), int(row.integer(7)), row.text(8)};
    if (!stored.matches(passwordMd5))
        return std::nullopt;
    return callerFrom(row);
}

std::string openSession(Database &db, const Caller &caller)
{
    // The caller receives the plain token and the table keeps only its hash, so this return value
    // is the only copy of the token.
    std::string token = crypto::randomHex(32);
    db.run("INSERT INTO sessions (token_hash, user, ledger) VALUES (?, ?, ?)", crypto::sha256Hex(token),
           caller.user, caller.ledger);
    return token;
}

std::optional<Caller> findSession(Database &db, const std::string &token)
{
    // The join also requires the session's ledger to match the user's ledger, so a session stops
    // being found if the two differ.
    Statement row =
        db.query("SELECT u.id, u.ledger, u.login, u.name, u.rights,"
                 " EXISTS (SELECT 1 FROM system_accounts a WHERE a.user = u.id AND a.role = 'templates')"
                 " FROM sessions s JOIN users u ON u.id = s.user AND u.ledger = s.ledger"
                 " WHERE s.token_hash = ?",
                 crypto::sha256Hex(token));
    if (!row.next())
        return std::nullopt;
    return callerFrom(row);
}

void endSessions(Database &db, std::int64_t user, const std::string &keepToken)
{
    // With no token to keep, the hash compared against is empty, which no stored SHA-256 hex
    // equals, so every session of the user is deleted.
    const std::string keep = keepToken.empty() ? std::string() : crypto::sha256Hex(keepToken);
    db.run("DELETE FROM sessions WHERE user = ? AND token_hash <> ?", user, keep);
}

} // namespace accounts
