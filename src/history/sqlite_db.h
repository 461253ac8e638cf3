// A thin RAII layer over SQLite: a database handle, prepared statements with bound parameters,
// and a transaction that rolls back unless committed. No SQL text is ever built from a value.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace vestrel {

// A failure of SQLite, with its primary result code (SQLITE_BUSY, SQLITE_FULL, ...).
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int Code() const { return code_; }

private:
    int code_;
};

class SqliteStatement;

class SqliteDatabase {
public:
    // Opens (or creates) the file; a lock held by another writer is waited for up to `busy`.
    // Throws SqliteError.
    SqliteDatabase(const std::string& path, std::chrono::milliseconds busy);

    // Runs SQL text that takes no values (the schema, pragmas, BEGIN/COMMIT).
    void Execute(const char* sql);
    SqliteStatement Prepare(std::string_view sql);
    std::int64_t LastInsertId() const;
    int Changes() const;
    sqlite3* Handle() const { return db_.get(); }

private:
    struct Close {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Close> db_;
};

// A prepared statement: parameters bound by position (1 for the first "?"), then stepped.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, std::string_view sql);

    SqliteStatement& Bind(int index, std::int64_t value);
    SqliteStatement& Bind(int index, int value) { return Bind(index, std::int64_t(value)); }
    SqliteStatement& Bind(int index, std::string_view text);
    SqliteStatement& Bind(int index, const std::string& text) {
        return Bind(index, std::string_view(text));
    }
    SqliteStatement& Bind(int index, const char* text) {
        return Bind(index, std::string_view(text));
    }
    SqliteStatement& Bind(int index, const std::optional<int>& value);
    SqliteStatement& BindNull(int index);

    // True while a row is there to read; false when the statement is done. Throws SqliteError.
    bool Step();
    // Steps a statement that returns no rows.
    void Run();
    // Clears the bindings and makes the statement ready to run again.
    void Reset();

    std::int64_t Int(int column) const;
    std::optional<int> OptionalInt(int column) const;
    std::string Text(int column) const;

private:
    struct Finalize {
        void operator()(sqlite3_stmt* statement) const;
    };
    sqlite3* db_;
    std::unique_ptr<sqlite3_stmt, Finalize> statement_;
};

// BEGIN IMMEDIATE: the write lock is taken at once (waited for through the busy time-out), so
// two writers never deadlock half-way. Rolled back unless Commit was called.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDatabase& db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    void Commit();

private:
    SqliteDatabase& db_;
    bool done_ = false;
};

} // namespace vestrel
