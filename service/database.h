#pragma once

// A thin layer over SQLite. Statements take their SQL only as string literals
// (see Sql) and every value as a bound parameter, so a request value can never
// become part of the SQL text.

#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class DatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// SQL text that can only be made from a string literal: building SQL from
// runtime text does not compile.
class Sql
{
public:
    template <std::size_t N> constexpr Sql(const char (&text)[N]) : m_text(text) {}
    constexpr const char *text() const { return m_text; }

private:
    const char *m_text;
};

class Statement
{
public:
    Statement(sqlite3 *db, Sql sql);
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    Statement &operator=(Statement &&) = delete;

    // Parameters are numbered from 1, as in SQLite.
    void bind(int index, std::string_view value);
    void bind(int index, const char *value) { bind(index, std::string_view(value)); }
    void bind(int index, const std::string &value) { bind(index, std::string_view(value)); }
    void bind(int index, std::int64_t value);
    void bind(int index, int value) { bind(index, std::int64_t(value)); }
    void bind(int index, bool value) { bind(index, std::int64_t(value ? 1 : 0)); }
    // Binds the parameters in order, from 1.
    template <typename... Args> void bindAll(const Args &...args)
    {
        [[maybe_unused]] int index = 0;
        (bind(++index, args), ...);
    }

    // Ready to run again, for new parameters: one prepared statement for many rows.
    void reset();

    // Steps to the next row; false when there is none.
    bool next();

    std::string text(int column) const;
    // The column's text without a copy; valid until the statement steps or resets.
    std::string_view textView(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;
    bool isNull(int column) const;

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

class Database
{
public:
    // Opens (and creates) the file in WAL mode with foreign keys on.
    explicit Database(const std::string &path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // A statement with its parameters bound in order.
    template <typename... Args> Statement query(Sql sql, const Args &...args)
    {
        Statement statement(m_db, sql);
        statement.bindAll(args...);
        return statement;
    }

    // Runs a statement that returns no rows; gives the number of changed rows.
    template <typename... Args> int run(Sql sql, const Args &...args)
    {
        query(sql, args...).next();
        return changes();
    }

    // Runs SQL without parameters (schema, pragmas); may hold several statements.
    void exec(Sql sql);

    // Whether `table` has `column`: for the upgrades of tables made by an older service.
    bool hasColumn(std::string_view table, std::string_view column);

    std::int64_t lastInsertId() const;
    int changes() const;

    // SQLite's own checkpoint at the commit that fills the write-ahead log, on (default) or
    // off for a connection whose log another one checkpoints.
    void setAutomaticCheckpoints(bool on);
    // Copies what it can of the write-ahead log into the database without waiting for
    // readers or writers; a checkpoint already running elsewhere is left to finish. True
    // when the whole log has been copied.
    bool checkpoint();

private:
    sqlite3 *m_db = nullptr;
};

// The writes of one request: BEGIN IMMEDIATE at construction, ROLLBACK at
// destruction unless commit() ran.
class Transaction
{
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    Database &m_db;
    bool m_done = false;
};

// One connection per concurrent request; connections are opened on demand and reused.
class ConnectionPool
{
public:
    // `automaticCheckpoints` off when another connection checkpoints the file (Checkpointer).
    explicit ConnectionPool(std::string path, bool automaticCheckpoints = true);

    class Lease
    {
    public:
        Lease(ConnectionPool &pool, std::unique_ptr<Database> db);
        ~Lease();
        Lease(Lease &&) = default;
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;

        Database &operator*() const { return *m_db; }
        Database *operator->() const { return m_db.get(); }

    private:
        ConnectionPool *m_pool;
        std::unique_ptr<Database> m_db;
    };

    Lease acquire();
    const std::string &path() const { return m_path; }

private:
    void release(std::unique_ptr<Database> db);

    std::string m_path;
    bool m_automaticCheckpoints;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Database>> m_idle;
};
