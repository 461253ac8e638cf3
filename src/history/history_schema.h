// The run history's tables, and the steps that bring a history of any earlier version to this
// one (its version is the file's PRAGMA user_version).
#pragma once

namespace vestrel {

class SqliteDatabase;

// The version this build writes.
int HistorySchemaVersion();
// Brings the schema to HistorySchemaVersion() in one transaction: each missing step in order.
// Throws HistoryNewerError for a history of a newer version, SqliteError otherwise.
void MigrateHistory(SqliteDatabase& db);

} // namespace vestrel
