/*
 * Wraps a SQLite connection, its prepared statements and a write transaction in owning objects
 * that hand back SQLite's own result codes. A Statement is prepared on an open Database, given its
 * binds, stepped, read while a row is current, and Reset before it is bound and run again. Prepare
 * and bind errors are stored in the statement and come out of Step, so a chain of binds needs one
 * check. A Transaction refers to its Database, which must outlive it.
 */
#include "Platform/Jet/Sqlite.h"

#include <sqlite3.h>

#include <utility>

namespace sqlite {

Database::~Database()
{
    Close();
}

Database::Database(Database&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept
{
    if (this != &other) {
        Close();
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

int Database::Open(const std::string& path, int flags)
{
    // sqlite3_open_v2 overwrites db_, so a connection still held would leak without this.
    Close();
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    // A failed open still gives a handle unless memory ran out. With extended codes on, callers
    // mask a result with 0xFF to get the primary code.
    if (db_ != nullptr)
        sqlite3_extended_result_codes(db_, 1);
    return rc;
}

void Database::Close()
{
    // The v2 close waits for statements not yet finalized, so a Statement may be destroyed after
    // its Database.
    if (db_ != nullptr)
        sqlite3_close_v2(std::exchange(db_, nullptr));
}

int Database::Execute(const char* sql)
{
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
}

std::string Database::ErrorMessage() const
{
    return db_ != nullptr ? std::string(sqlite3_errmsg(db_)) : std::string("out of memory");
}

int64_t Database::Changes() const
{
    return sqlite3_changes64(db_);
}

Statement::Statement(const Database& db, const std::string& sql, bool persistent)
{
    prepareResult_ = sqlite3_prepare_v3(db.Handle(), sql.c_str(), static_cast<int>(sql.size()),
                                        persistent ? SQLITE_PREPARE_PERSISTENT : 0, &stmt_, nullptr);
    if (prepareResult_ != SQLITE_OK && stmt_ != nullptr)
        sqlite3_finalize(std::exchange(stmt_, nullptr));
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), prepareResult_(other.prepareResult_), bindResult_(other.bindResult_)
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = std::exchange(other.stmt_, nullptr);
        prepareResult_ = other.prepareResult_;
        bindResult_ = other.bindResult_;
    }
    return *this;
}

namespace {
// Later results never replace the first error, so the cause survives a chain of binds.
void keepFirst(int& result, int rc)
{
    if (result == SQLITE_OK)
        result = rc;
}
} // namespace

Statement& Statement::Bind(int index, int64_t value)
{
    keepFirst(bindResult_, sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

Statement& Statement::Bind(int index, double value)
{
    keepFirst(bindResult_, sqlite3_bind_double(stmt_, index, value));
    return *this;
}

Statement& Statement::Bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the view may point into a
    // temporary.
    keepFirst(bindResult_, sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Statement& Statement::BindNull(int index)
{
    keepFirst(bindResult_, sqlite3_bind_null(stmt_, index));
    return *this;
}

int Statement::Step()
{
    // A successful prepare without a statement, as from an empty text, a default object or a
    // moved-from one, gives SQLITE_MISUSE.
    if (stmt_ == nullptr)
        return prepareResult_ != SQLITE_OK ? prepareResult_ : SQLITE_MISUSE;
    if (bindResult_ != SQLITE_OK)
        return bindResult_;
    return sqlite3_step(stmt_);
}

void Statement::Reset()
{
    if (stmt_ == nullptr)
        return;
    // sqlite3_reset repeats the last step's error, so its result is ignored. It keeps the binds,
    // hence the separate clearing: a parameter not bound again is NULL, not the previous run's
    // value.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    bindResult_ = SQLITE_OK;
}

bool Statement::IsNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

int64_t Statement::Int64(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

double Statement::Double(int column) const
{
    return sqlite3_column_double(stmt_, column);
}

std::string Statement::Text(int column) const
{
    // The text is fetched before its length, because fetching may convert the value and change its
    // byte count.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (text == nullptr)
        return {};
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

// IMMEDIATE takes the write lock at once, so a busy file shows in Result() and not at the first
// write.
Transaction::Transaction(Database& db) : db_(db), beginResult_(db.Execute("BEGIN IMMEDIATE")), open_(beginResult_ == SQLITE_OK) {}

Transaction::~Transaction()
{
    if (open_)
        db_.Execute("ROLLBACK");
}

int Transaction::Commit()
{
    if (!open_)
        return beginResult_ != SQLITE_OK ? beginResult_ : SQLITE_MISUSE;
    const int rc = db_.Execute("COMMIT");
    // A failed COMMIT leaves the transaction open; the destructor rolls it back.
    if (rc == SQLITE_OK)
        open_ = false;
    return rc;
}

} // namespace sqlite
