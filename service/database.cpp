/*
 * Wraps SQLite's C API: a Database owns one connection and a Statement one prepared statement, and
 * any failing call becomes a DatabaseError with SQLite's message. Transaction brackets a
 * connection's writes; ConnectionPool opens connections on demand and lends each through a Lease
 * whose destructor puts it back on the idle list for the next acquire().
 */
#include "database.h"

#include <sqlite3.h>

namespace {

[[noreturn]] void fail(sqlite3 *db, const char *what)
{
    // A null handle means the open failed for lack of memory, so there is no connection to ask for
    // a message.
    throw DatabaseError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// Long enough for a request to wait out another request's transaction.
constexpr int BusyTimeoutMs = 10000;

} // namespace

Statement::Statement(sqlite3 *db, Sql sql) : m_db(db)
{
    if (sqlite3_prepare_v2(m_db, sql.text(), -1, &m_stmt, nullptr) != SQLITE_OK)
        fail(m_db, "prepare");
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

// The moved-from statement keeps a null handle, which sqlite3_finalize accepts, so only one
// destructor finalizes.
Statement::Statement(Statement &&other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt)
{
    other.m_stmt = nullptr;
}

void Statement::bind(int index, std::string_view value)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a bound view may end before the statement
    // steps.
    if (sqlite3_bind_text64(m_stmt, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
        SQLITE_OK)
        fail(m_db, "bind");
}

void Statement::bind(int index, std::int64_t value)
{
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        fail(m_db, "bind");
}

bool Statement::next()
{
    switch (sqlite3_step(m_stmt)) {
    case SQLITE_ROW:
        return true;
    case SQLITE_DONE:
        return false;
    default:
        // Any other result code, SQLITE_BUSY after the busy timeout among them, throws.
        fail(m_db, "step");
    }
}

void Statement::reset()
{
    // Reset keeps the compiled statement; clearing the bindings sets every parameter to NULL, so a
    // row never inherits the previous row's values.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

std::string Statement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    // A NULL column gives an empty string; the length is read after the text pointer, so it counts
    // the bytes of that text conversion.
    return data ? std::string(data, std::size_t(sqlite3_column_bytes(m_stmt, column))) : std::string();
}

std::string_view Statement::textView(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return data ? std::string_view(data, std::size_t(sqlite3_column_bytes(m_stmt, column)))
                : std::string_view();
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

Database::Database(const std::string &path)
{
    // NOMUTEX drops SQLite's per-connection locking: each connection is used by one thread at a
    // time, the one holding its lease.
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        std::string message = "open " + path + ": " + (m_db ? sqlite3_errmsg(m_db) : "out of memory");
        // SQLite may hand back a handle even when opening fails; the message is taken from it
        // before it is closed.
        sqlite3_close(m_db);
        throw DatabaseError(message);
    }
    sqlite3_busy_timeout(m_db, BusyTimeoutMs);
    exec("PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL;");
    // A document line touches a page of the products and of their index: with the default
    // 2 MiB a save of 1,000 lines on a large ledger spills its pages and rereads them.
    exec("PRAGMA cache_size = -32768;");
}

Database::~Database()
{
    sqlite3_close(m_db);
}

void Database::exec(Sql sql)
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql.text(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        throw DatabaseError("exec: " + message);
    }
}

bool Database::hasColumn(std::string_view table, std::string_view column)
{
    return query("SELECT 1 FROM pragma_table_info(?) WHERE name = ?", table, column).next();
}

std::int64_t Database::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int Database::changes() const
{
    return sqlite3_changes(m_db);
}

void Database::setAutomaticCheckpoints(bool on)
{
    // 1000 pages is SQLite's default.
    sqlite3_wal_autocheckpoint(m_db, on ? 1000 : 0);
}

bool Database::checkpoint()
{
    int logged = 0;
    int copied = 0;
    const int result = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, &copied);
    // SQLITE_BUSY means another checkpoint holds the log: no error, just no progress this time.
    if (result == SQLITE_BUSY)
        return false;
    if (result != SQLITE_OK)
        fail(m_db, "checkpoint");
    // Fewer frames copied than logged means a reader still needs older ones; the rest waits for a
    // later call.
    return copied == logged;
}

Transaction::Transaction(Database &db) : m_db(db)
{
    // IMMEDIATE takes the write lock at once, so two requests cannot both read and then fail to
    // upgrade to writing; a wait for it goes through the busy timeout.
    m_db.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    try {
        m_db.exec("ROLLBACK");
    } catch (const DatabaseError &) {
        // The transaction is gone already (SQLite rolls back on some errors itself).
    }
}

void Transaction::commit()
{
    m_db.exec("COMMIT");
    m_done = true;
}

ConnectionPool::ConnectionPool(std::string path, bool automaticCheckpoints)
    : m_path(std::move(path)), m_automaticCheckpoints(automaticCheckpoints)
{}

ConnectionPool::Lease::Lease(ConnectionPool &pool, std::unique_ptr<Database> db)
    : m_pool(&pool), m_db(std::move(db))
{}

ConnectionPool::Lease::~Lease()
{
    if (m_db)
        m_pool->release(std::move(m_db));
}

ConnectionPool::Lease ConnectionPool::acquire()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_idle.empty()) {
            std::unique_ptr<Database> db = std::move(m_idle.back());
            m_idle.pop_back();
            return Lease(*this, std::move(db));
        }
    }
    // Opened outside the mutex, so a slow open does not hold up other acquires or releases.
    auto db = std::make_unique<Database>(m_path);
    db->setAutomaticCheckpoints(m_automaticCheckpoints);
    return Lease(*this, std::move(db));
}

void ConnectionPool::release(std::unique_ptr<Database> db)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_idle.push_back(std::move(db));
}
