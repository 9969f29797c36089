#pragma once
// A small typed layer on the SQLite C library: an owned connection, prepared
// statements with typed binds and reads, and a write transaction that rolls back
// unless committed. Values only ever reach SQLite through binds; statement texts
// are the store's own constants.
#include "Platform/Jet/JetApi.h"

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite {

class JET_API Database {
public:
    Database() = default;
    ~Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // SQLITE_OK or the error; the connection is kept open either way so that
    // ErrorMessage can tell why, and closed by Close or the destructor.
    int Open(const std::string& path, int flags);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }

    // Runs constant statement text (pragmas, schema); never text made from values.
    int Execute(const char* sql);
    std::string ErrorMessage() const;
    int64_t Changes() const;
    sqlite3* Handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

class JET_API Statement {
public:
    Statement() = default;
    // Prepares the text; Result() tells whether it compiled.
    Statement(const Database& db, const std::string& sql, bool persistent = false);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int Result() const { return prepareResult_; }
    bool Valid() const { return stmt_ != nullptr; }

    // Parameters count from 1, as SQLite's do. Texts are copied by SQLite.
    Statement& Bind(int index, int64_t value);
    Statement& Bind(int index, double value);
    Statement& Bind(int index, std::string_view text);
    Statement& BindNull(int index);
    // The first bind error since the last Reset (SQLITE_OK when none).
    int BindResult() const { return bindResult_; }

    // SQLITE_ROW, SQLITE_DONE or the error.
    int Step();
    // Ready to run again with new binds.
    void Reset();

    // Columns count from 0. A NULL reads as 0, 0.0 or the empty text.
    bool IsNull(int column) const;
    int64_t Int64(int column) const;
    double Double(int column) const;
    std::string Text(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
    int prepareResult_ = 0;
    int bindResult_ = 0;
};

// BEGIN IMMEDIATE on construction; rolled back when destroyed uncommitted.
class JET_API Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    int Result() const { return beginResult_; }
    int Commit();

private:
    Database& db_;
    int beginResult_;
    bool open_;
};

} // namespace sqlite
