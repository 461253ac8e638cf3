#include "history/history_schema.h"

#include "history/history_error.h"
#include "history/sqlite_db.h"

#include <array>

namespace vestrel {
namespace {

// Step i brings version i to version i + 1. A step once shipped is never changed: a new one
// is added after it.
constexpr std::array kSteps = {
    R"sql(
CREATE TABLE runs (
    id INTEGER PRIMARY KEY,
    started INTEGER NOT NULL,
    ended INTEGER NOT NULL,
    pages INTEGER NOT NULL,
    results_only INTEGER NOT NULL,
    whole INTEGER NOT NULL,
    auto_verify INTEGER NOT NULL,
    outcome TEXT NOT NULL,
    end_text TEXT NOT NULL,
    row_count INTEGER NOT NULL,
    rows_key TEXT NOT NULL
);
CREATE INDEX runs_by_rows_key ON runs (rows_key);
CREATE TABLE run_phrases (
    run INTEGER NOT NULL,
    position INTEGER NOT NULL,
    phrase TEXT NOT NULL,
    PRIMARY KEY (run, position)
) WITHOUT ROWID;
CREATE TABLE run_engines (
    run INTEGER NOT NULL,
    position INTEGER NOT NULL,
    title TEXT NOT NULL,
    before_term TEXT NOT NULL,
    after_term TEXT NOT NULL,
    PRIMARY KEY (run, position)
) WITHOUT ROWID;
CREATE TABLE outcomes (
    run INTEGER NOT NULL,
    position INTEGER NOT NULL,
    engine TEXT NOT NULL,
    phrase TEXT NOT NULL,
    page INTEGER NOT NULL,
    verdict INTEGER NOT NULL,
    http_status INTEGER NOT NULL,
    bytes INTEGER NOT NULL,
    links INTEGER NOT NULL,
    rows INTEGER NOT NULL,
    reason TEXT NOT NULL,
    retries INTEGER NOT NULL,
    suspended_until INTEGER NOT NULL,
    rule_note TEXT NOT NULL,
    PRIMARY KEY (run, position)
) WITHOUT ROWID;
CREATE TABLE rows (
    run INTEGER NOT NULL,
    position INTEGER NOT NULL,
    engine TEXT NOT NULL,
    phrase TEXT NOT NULL,
    url TEXT NOT NULL,
    host TEXT NOT NULL,
    status TEXT NOT NULL,
    image INTEGER NOT NULL,
    rank INTEGER,
    page INTEGER,
    title TEXT NOT NULL,
    snippet TEXT NOT NULL,
    found_by TEXT NOT NULL,
    PRIMARY KEY (run, position)
) WITHOUT ROWID;
CREATE INDEX rows_by_url ON rows (url);
CREATE INDEX rows_by_host ON rows (host);
)sql",
    // Link checks remembered between runs: where an address's probe or verification ended.
    R"sql(
CREATE TABLE checks (
    kind INTEGER NOT NULL,
    address TEXT NOT NULL,
    final TEXT NOT NULL,
    checked INTEGER NOT NULL,
    PRIMARY KEY (kind, address)
) WITHOUT ROWID;
CREATE INDEX checks_by_time ON checks (checked);
)sql",
};

int UserVersion(SqliteDatabase& db) {
    SqliteStatement version = db.Prepare("PRAGMA user_version");
    return version.Step() ? int(version.Int(0)) : 0;
}

} // namespace

int HistorySchemaVersion() {
    return int(kSteps.size());
}

void MigrateHistory(SqliteDatabase& db) {
    if (UserVersion(db) == HistorySchemaVersion()) {
        return;
    }
    SqliteTransaction transaction(db);
    // Read again under the write lock: another program may have migrated it meanwhile.
    const int version = UserVersion(db);
    if (version > HistorySchemaVersion()) {
        throw HistoryNewerError(version);
    }
    for (int step = version; step < HistorySchemaVersion(); ++step) {
        db.Execute(kSteps[size_t(step)]);
    }
    // The pragma takes no parameter; the number is this build's own constant.
    db.Execute(("PRAGMA user_version = " + std::to_string(HistorySchemaVersion())).c_str());
    transaction.Commit();
}

} // namespace vestrel
