// The run history: one SQLite file (WAL, a busy time-out, a schema version) that keeps every
// recorded search with its rows, read back for lists, diffs and ranks over time. Every failure
// is a HistoryError naming the file and why, in the user's words.
#pragma once

#include "common/check_memory.h"
#include "history/run_record.h"
#include "history/sqlite_db.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vestrel {

// How long a write waits for another program's write to end before the history counts as
// locked.
inline constexpr std::chrono::milliseconds kHistoryBusy = std::chrono::seconds(10);

// $XDG_DATA_HOME/Vestrel/history.sqlite; empty when no data folder can be named.
std::string DefaultHistoryPath();

// A row's status as a pass left it, by the row's place in its run.
struct RecordedStatus {
    std::int64_t Position = 0;
    std::string Status;
    int ImageIndex = 0;
};

// One result of a run where `history rank` looks.
struct RankPoint {
    HistoryRunId Run = 0;
    std::int64_t Time = 0; // the run's start
    std::string Engine;
    std::string Phrase;
    std::string Url;
    int Rank = 0;

    bool operator==(const RankPoint&) const = default;
};

// A link check as the history keeps it.
struct KeptCheck {
    CheckKind Kind = CheckKind::Probe;
    std::string Address;
    std::string Final;
    std::int64_t Checked = 0; // seconds since 1970

    bool operator==(const KeptCheck&) const = default;
};

class RunHistory {
public:
    // Opens the file, making it and its folder when missing, and brings its schema up to date.
    explicit RunHistory(std::string path, std::chrono::milliseconds busy = kHistoryBusy);

    const std::string& Path() const { return path_; }

    // Keeps the whole run in one transaction, or nothing of it. Returns its id.
    HistoryRunId Record(const RunRecord& run);
    // A pass's statuses of a recorded run's rows.
    void RecordStatuses(HistoryRunId run, const std::vector<RecordedStatus>& statuses);
    // The same for statuses `each` hands to the writer it is given, one row at a time, all in
    // one transaction: a pass over a million rows builds no list of them.
    using StatusWriter =
        std::function<void(std::int64_t position, std::string_view status, int imageIndex)>;
    void RecordStatuses(HistoryRunId run, const std::function<void(const StatusWriter&)>& each);

    // Every run, oldest first.
    std::vector<RunSummary> ListRuns();
    std::optional<RunSummary> Summary(HistoryRunId run);
    // The run with its rows in list order. Throws HistoryError when there is none.
    RunRecord Load(HistoryRunId run);
    // The newest run whose rows are these (engine, phrase and address, in order).
    std::optional<HistoryRunId> FindRunWithRows(const std::vector<ResultRow>& rows);

    // Removes the runs named; returns how many there were.
    int Delete(const std::vector<HistoryRunId>& runs);
    // Removes every run but the newest `keep`, and every run begun at `before` or earlier (seconds
    // since 1970); returns how many.
    int Prune(std::optional<int> keep, std::optional<std::int64_t> before);

    // Every recorded result at this address, or (a domain) the best-ranked result of each
    // engine and phrase of each run whose host is the domain or under it; oldest run first.
    std::vector<RankPoint> Ranks(const std::string& urlOrDomain, const std::string& phrase = {},
                                 const std::string& engine = {});

    // Where the check of `address` ended, when it was made after `after` (seconds since 1970).
    std::optional<std::string> RecallCheck(CheckKind kind, const std::string& address,
                                           std::int64_t after);
    // Keeps the checks in one transaction, each in place of its address's earlier one, and
    // forgets every check made at `forget` or earlier.
    void KeepChecks(const std::vector<KeptCheck>& checks, std::int64_t forget);

    // "ok", or what SQLite's integrity check found.
    std::string IntegrityCheck();

private:
    template <class Work> auto Guarded(Work&& work) -> decltype(work());
    void DeleteRun(HistoryRunId run);
    RunSummary ReadSummary(SqliteStatement& runs);
    void ReadQuestion(RunSummary& summary);

    std::string path_;
    std::optional<SqliteDatabase> db_;
    // Prepared once: a search recalls a check per link. Finalized before the database closes.
    std::optional<SqliteStatement> recall_;
};

// The run a name stands for, among runs listed oldest first: a number is a run's id;
// "latest" the newest run; "previous" the newest run before it that asked the same phrases of
// the same engines, else the one just before it. Throws Error when there is none.
HistoryRunId ResolveRunName(const std::vector<RunSummary>& runs, const std::string& name);

} // namespace vestrel
