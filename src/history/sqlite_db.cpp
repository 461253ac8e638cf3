/*
 * Wraps SQLite's C calls so that handles free themselves and failures to open, prepare, bind or
 * step become SqliteError. A database prepares statements on its connection; a statement is bound,
 * stepped, read column by column and reset before its next use. A transaction sends BEGIN, COMMIT
 * and ROLLBACK over that same connection, so it covers whatever statements run there meanwhile.
 */
#include "history/sqlite_db.h"

#include <sqlite3.h>

namespace vestrel {
namespace {

[[noreturn]] void Fail(sqlite3* db, int code) {
    const char* message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    // The low byte of an extended code is its primary code: 517 & 0xff is 5, SQLITE_BUSY.
    throw SqliteError(code & 0xff, message != nullptr ? message : sqlite3_errstr(code));
}

void Check(sqlite3* db, int code) {
    if (code != SQLITE_OK) {
        Fail(db, code);
    }
}

} // namespace

void SqliteDatabase::Close::operator()(sqlite3* db) const {
    // With statements still open, close_v2 puts off the real close until the last one is
    // finalized.
    sqlite3_close_v2(db);
}

SqliteDatabase::SqliteDatabase(const std::string& path, std::chrono::milliseconds busy) {
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(path.c_str(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                           SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE,
                                       nullptr);
    // SQLite usually hands back a handle even when opening fails, so it is owned before the check;
    // Fail reads its message before unwinding closes it.
    db_.reset(db);
    if (opened != SQLITE_OK) {
        Fail(db, opened);
    }
    Check(db, sqlite3_busy_timeout(db, int(busy.count())));
}

void SqliteDatabase::Execute(const char* sql) {
    Check(db_.get(), sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr));
}

SqliteStatement SqliteDatabase::Prepare(std::string_view sql) {
    return SqliteStatement(db_.get(), sql);
}

std::int64_t SqliteDatabase::LastInsertId() const {
    return sqlite3_last_insert_rowid(db_.get());
}

int SqliteDatabase::Changes() const {
    return sqlite3_changes(db_.get());
}

void SqliteStatement::Finalize::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
    sqlite3_stmt* statement = nullptr;
    const int prepared = sqlite3_prepare_v3(db, sql.data(), int(sql.size()),
                                            SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    statement_.reset(statement);
    Check(db, prepared);
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
    Check(db_, sqlite3_bind_int64(statement_.get(), index, value));
    return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may go away before the
// statement is stepped.
SqliteStatement& SqliteStatement::Bind(int index, std::string_view text) {
    // Bytes as they are: a text is any 8-bit string, never re-encoded.
    Check(db_, sqlite3_bind_text64(statement_.get(), index, text.data(), text.size(),
                                   SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, const std::optional<int>& value) {
    return value ? Bind(index, *value) : BindNull(index);
}

SqliteStatement& SqliteStatement::BindNull(int index) {
    Check(db_, sqlite3_bind_null(statement_.get(), index));
    return *this;
}

bool SqliteStatement::Step() {
    const int stepped = sqlite3_step(statement_.get());
    if (stepped == SQLITE_ROW) {
        return true;
    }
    if (stepped == SQLITE_DONE) {
        return false;
    }
    Fail(db_, stepped);
}

void SqliteStatement::Run() {
    while (Step()) {
    }
    Reset();
}

void SqliteStatement::Reset() {
    sqlite3_reset(statement_.get());
    // sqlite3_reset alone keeps the old bindings; clearing them makes a parameter not bound again
    // NULL.
    sqlite3_clear_bindings(statement_.get());
}

std::int64_t SqliteStatement::Int(int column) const {
    return sqlite3_column_int64(statement_.get(), column);
}

std::optional<int> SqliteStatement::OptionalInt(int column) const {
    // sqlite3_column_int64 reads NULL as 0, so the type is asked first.
    if (sqlite3_column_type(statement_.get(), column) == SQLITE_NULL) {
        return std::nullopt;
    }
    return int(sqlite3_column_int64(statement_.get(), column));
}

std::string SqliteStatement::Text(int column) const {
    // The blob is fetched before its size, the order SQLite advises. NULL and zero-length values
    // both give an empty string.
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_.get(), column));
    const int size = sqlite3_column_bytes(statement_.get(), column);
    return bytes != nullptr ? std::string(bytes, size_t(size)) : std::string();
}

SqliteTransaction::SqliteTransaction(SqliteDatabase& db) : db_(db) {
    // If this throws, the destructor does not run, so no ROLLBACK is sent for a transaction that
    // never began.
    db_.Execute("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction() {
    if (!done_) {
        // Called directly because Execute could throw out of a destructor; the result is ignored,
        // as SQLite may already have rolled back by itself.
        sqlite3_exec(db_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void SqliteTransaction::Commit() {
    db_.Execute("COMMIT");
    // Set only after COMMIT succeeds, so a failed one is still rolled back.
    done_ = true;
}

} // namespace vestrel
