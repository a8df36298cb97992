#include "accounts.h"

#include "crypto.h"

bool Caller::hasRight(std::string_view code) const
{
    std::string_view rest = rights;
    while (true) {
        std::size_t comma = rest.find(',');
        if (rest.substr(0, comma) == code)
            return true;
        if (comma == std::string_view::npos)
            return false;
        rest.remove_prefix(comma + 1);
    }
}

namespace accounts {

const char MainRights[] = "0,1,2,3,4,5,6,7,8,99";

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

Caller callerFrom(const Statement &row)
{
    Caller caller;
    caller.user = row.integer(0);
    caller.ledger = row.integer(1);
    caller.login = row.text(2);
    caller.name = row.text(3);
    caller.rights = row.text(4);
    return caller;
}

// Spends the time of a real check, so an unknown name answers as slowly as a wrong password.
void checkNobody(const std::string &passwordMd5)
{
    static const crypto::PasswordHash nobody = crypto::PasswordHash::make("");
    nobody.matches(passwordMd5);
}

} // namespace

const Module &module()
{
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
    static const std::string text = reply::serialise(makeDefaultTree());
    return text;
}

std::int64_t createLedger(Database &db, const std::string &ledgerName, const NewUser &main)
{
    db.run("INSERT INTO ledgers (name, jsonset) VALUES (?, ?)", reply::cleanText(ledgerName),
           defaultJsonset());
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

bool loginExists(Database &db, const std::string &login)
{
    return db.query("SELECT 1 FROM users WHERE login = ?", login).next();
}

std::optional<Caller> checkPassword(Database &db, const std::string &login, const std::string &passwordMd5)
{
    Statement row = db.query("SELECT id, ledger, login, name, rights, salt, iterations, hash"
                             " FROM users WHERE login = ?",
                             login);
    if (!row.next()) {
        checkNobody(passwordMd5);
        return std::nullopt;
    }
    crypto::PasswordHash stored{row.text(5), int(row.integer(6)), row.text(7)};
    if (!stored.matches(passwordMd5))
        return std::nullopt;
    return callerFrom(row);
}

std::string openSession(Database &db, const Caller &caller)
{
    std::string token = crypto::randomHex(32);
    db.run("INSERT INTO sessions (token_hash, user, ledger) VALUES (?, ?, ?)", crypto::sha256Hex(token),
           caller.user, caller.ledger);
    return token;
}

std::optional<Caller> findSession(Database &db, const std::string &token)
{
    Statement row = db.query("SELECT u.id, u.ledger, u.login, u.name, u.rights"
                             " FROM sessions s JOIN users u ON u.id = s.user AND u.ledger = s.ledger"
                             " WHERE s.token_hash = ?",
                             crypto::sha256Hex(token));
    if (!row.next())
        return std::nullopt;
    return callerFrom(row);
}

} // namespace accounts
