/*
 * Keeps runs, their rows and remembered link checks in an SQLite file. The constructor opens and
 * migrates the file, and the public methods then work on that one connection through Guarded,
 * which turns database failures into HistoryError. Writers make all their changes in one
 * transaction and commit last. A run is one line in runs, and its phrases, engines, outcomes and
 * rows refer to it by id and keep their order in a position column. ResolveRunName works apart
 * from the database, on a list such as ListRuns returns.
 */
#include "history/run_history.h"

#include "common/ascii.h"
#include "common/data_folder.h"
#include "common/program_paths.h"
#include "history/history_error.h"
#include "history/history_schema.h"
#include "web/url_tools.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <sqlite3.h>
#include <system_error>
#include <thread>

namespace vestrel {
namespace {

std::string WhyWords(const SqliteError& failure) {
    switch (failure.Code()) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "it is locked by another program";
    case SQLITE_FULL:
        return "the disk is full";
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return "it cannot be written";
    case SQLITE_CANTOPEN:
        return "it cannot be opened";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return "it is damaged (it is left as it is; move it away to start a new history)";
    case SQLITE_IOERR:
        return "it cannot be read or written";
    // Other codes keep the database error's own words.
    default:
        return failure.what();
    }
}

// The host a row's address names, in small letters: what a domain is looked up by.
std::string HostOf(const std::string& url) {
    return AsciiLower(UrlHost(url));
}

// A LIKE pattern that matches the text itself only: "\" escapes "%", "_" and itself.
std::string LikeLiteral(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        // "a_b" becomes "a\_b"; unescaped, the underscore would match any single character. The
        // query must name the backslash in its ESCAPE clause, as Ranks does.
        if (c == '%' || c == '_' || c == '\\') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

} // namespace

std::string DefaultHistoryPath() {
    const std::string folder = UserDataFolder();
    return folder.empty() ? std::string() : AddTrailingBackslash(folder) + "history.sqlite";
}

// Runs the work and rethrows the two database-side errors with the file's path in front. A
// HistoryError thrown inside is neither of them and passes through unchanged, so guarded methods
// can call each other without the path being added twice.
template <class Work> auto RunHistory::Guarded(Work&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const SqliteError& failure) {
        throw HistoryError(path_, WhyWords(failure));
    } catch (const HistoryNewerError& newer) {
        throw HistoryError(path_, newer.what());
    }
}

RunHistory::RunHistory(std::string path, std::chrono::milliseconds busy) : path_(std::move(path)) {
    Guarded([&] {
        const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
        std::error_code failed;
        if (!folder.empty()) {
            // A failure here is not thrown: if the folder is really missing, opening the file
            // below fails and is reported instead.
            std::filesystem::create_directories(folder, failed);
        }
        // Programs that make a new history at the same moment race to switch it to WAL, and
        // SQLite answers the loser at once, without its busy wait: it tries again meanwhile.
        const auto giveUp = std::chrono::steady_clock::now() + busy;
        for (;;) {
            try {
                db_.emplace(path_, busy);
                // WAL: readers never wait for a writer, and a writer cut off leaves the file
                // whole.
                db_->Execute("PRAGMA journal_mode = WAL");
                // In WAL mode this level syncs at checkpoints rather than at each commit: a power
                // cut may lose the last commits but does not corrupt the file.
                db_->Execute("PRAGMA synchronous = NORMAL");
                MigrateHistory(*db_);
                return;
            } catch (const SqliteError& failure) {
                db_.reset();
                const bool busyNow =
                    failure.Code() == SQLITE_BUSY || failure.Code() == SQLITE_LOCKED;
                // The deadline is looked at only after a failure, so even a wait of zero gets one
                // try. Failures other than a lock are not retried, since waiting would not cure
                // them.
                if (!busyNow || std::chrono::steady_clock::now() >= giveUp) {
                    throw;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    });
}

HistoryRunId RunHistory::Record(const RunRecord& run) {
    return Guarded([&] {
        SqliteTransaction transaction(*db_);
        const RunSummary& s = run.Summary;
        // RowsKey works on plain result rows, so these are copied out of the recorded ones.
        // FindRunWithRows computes the same key from its own rows, and the two must agree for a
        // run to be found again.
        std::vector<ResultRow> plain;
        plain.reserve(run.Rows.size());
        for (const RecordedRow& row : run.Rows) {
            plain.push_back(row.Row);
        }
        db_->Prepare(
               "INSERT INTO runs (started, ended, pages, results_only, whole, auto_verify, "
               "outcome, end_text, row_count, rows_key) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .Bind(1, s.Started)
            .Bind(2, s.Ended)
            .Bind(3, s.Pages)
            .Bind(4, int(s.ResultsOnly))
            .Bind(5, int(s.Whole))
            .Bind(6, int(s.AutoVerify))
            .Bind(7, s.Outcome)
            .Bind(8, s.EndText)
            .Bind(9, std::int64_t(run.Rows.size()))
            .Bind(10, RowsKey(plain))
            .Run();
        // The id column is an INTEGER PRIMARY KEY and so is SQLite's rowid: the number of the
        // insert just made is the run's id. The inserts below all carry it.
        const HistoryRunId id = db_->LastInsertId();

        SqliteStatement phrase =
            db_->Prepare("INSERT INTO run_phrases (run, position, phrase) VALUES (?, ?, ?)");
        // The index in the vector, from 0, becomes the position, and readers sort by it to get the
        // order back.
        for (size_t i = 0; i < s.Phrases.size(); ++i) {
            phrase.Bind(1, id).Bind(2, std::int64_t(i)).Bind(3, s.Phrases[i]).Run();
        }
        SqliteStatement engine = db_->Prepare("INSERT INTO run_engines (run, position, title, "
                                              "before_term, after_term) VALUES (?, ?, ?, ?, ?)");
        for (size_t i = 0; i < s.Engines.size(); ++i) {
            const RecordedEngine& e = s.Engines[i];
            engine.Bind(1, id)
                .Bind(2, std::int64_t(i))
                .Bind(3, e.Title)
                .Bind(4, e.BeforeTerm)
                .Bind(5, e.AfterTerm)
                .Run();
        }
        SqliteStatement outcome = db_->Prepare(
            "INSERT INTO outcomes (run, position, engine, phrase, page, verdict, http_status, "
            "bytes, links, rows, reason, retries, suspended_until, rule_note) VALUES (?, ?, ?, ?, "
            "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // The verdict is stored as its enumerator's number, which Load casts back, so renumbering
        // the enumerators would change the meaning of runs already recorded.
        for (size_t i = 0; i < run.Outcomes.size(); ++i) {
            const EngineOutcome& o = run.Outcomes[i];
            outcome.Bind(1, id)
                .Bind(2, std::int64_t(i))
                .Bind(3, o.Engine)
                .Bind(4, o.Phrase)
                .Bind(5, o.Page)
                .Bind(6, int(o.Verdict))
                .Bind(7, o.Status)
                .Bind(8, std::int64_t(o.PageBytes))
                .Bind(9, std::int64_t(o.Links))
                .Bind(10, std::int64_t(o.Rows))
                .Bind(11, o.Reason)
                .Bind(12, o.Retries)
                .Bind(13, o.SuspendedUntil)
                .Bind(14, o.RuleNote)
                .Run();
        }
        // The host is worked out here and stored in small letters, because Ranks compares domains
        // with this column and not with the address. Rank and page are the two columns that may be
        // NULL.
        SqliteStatement row = db_->Prepare(
            "INSERT INTO rows (run, position, engine, phrase, url, host, status, image, rank, "
            "page, title, snippet, found_by) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (size_t i = 0; i < run.Rows.size(); ++i) {
            const RecordedRow& r = run.Rows[i];
            row.Bind(1, id)
                .Bind(2, std::int64_t(i))
                .Bind(3, r.Row.Caption.Text())
                .Bind(4, r.Row.Phrase.Text())
                .Bind(5, r.Row.Url)
                .Bind(6, HostOf(r.Row.Url))
                .Bind(7, r.Row.Status.Text())
                .Bind(8, r.Row.ImageIndex)
                .Bind(9, r.Rank)
                .Bind(10, r.Page)
                .Bind(11, r.Title)
                .Bind(12, r.Snippet)
                .Bind(13, r.FoundBy)
                .Run();
        }
        transaction.Commit();
        return id;
    });
}

// Hands the list to the overload below as a callback, so both ways of giving statuses share one
// transaction and one statement.
void RunHistory::RecordStatuses(HistoryRunId run, const std::vector<RecordedStatus>& statuses) {
    RecordStatuses(run, [&statuses](const StatusWriter& write) {
        for (const RecordedStatus& s : statuses) {
            write(s.Position, s.Status, s.ImageIndex);
        }
    });
}

void RunHistory::RecordStatuses(HistoryRunId run,
                                const std::function<void(const StatusWriter&)>& each) {
    Guarded([&] {
        SqliteTransaction transaction(*db_);
        SqliteStatement update =
            db_->Prepare("UPDATE rows SET status = ?, image = ? WHERE run = ? AND position = ?");
        // The writer uses the local statement and is valid only while `each` runs. Positions are
        // those Record gave, from 0; one that the run does not have matches no row and changes
        // nothing.
        each([&](std::int64_t position, std::string_view status, int imageIndex) {
            update.Bind(1, status).Bind(2, imageIndex).Bind(3, run).Bind(4, position).Run();
        });
        transaction.Commit();
    });
}

std::optional<std::string> RunHistory::RecallCheck(CheckKind kind, const std::string& address,
                                                   std::int64_t after) {
    return Guarded([&]() -> std::optional<std::string> {
        // Prepared at the first recall and kept for later ones, as a pass may ask once for each
        // link.
        if (!recall_) {
            recall_.emplace(db_->Prepare(
                "SELECT final FROM checks WHERE kind = ? AND address = ? AND checked > ?"));
        }
        SqliteStatement& recall = *recall_;
        // SQLite refuses to bind to a statement that is still in progress, which an earlier recall
        // cut short by an error could have left behind.
        recall.Reset();
        recall.Bind(1, int(kind)).Bind(2, address).Bind(3, after);
        std::optional<std::string> final;
        if (recall.Step()) {
            final = recall.Text(0);
        }
        // Ends the read at once. Left open after its one row, the statement would hold its read
        // snapshot until the next recall and keep WAL checkpoints from completing.
        recall.Reset();
        return final;
    });
}

void RunHistory::KeepChecks(const std::vector<KeptCheck>& checks, std::int64_t forget) {
    Guarded([&] {
        SqliteTransaction transaction(*db_);
        // With `forget` at 1000, a check made at 1000 is deleted and one made at 1001 stays. The
        // loop below applies the same limit to the new checks, so none is stored that the next
        // call would delete.
        db_->Prepare("DELETE FROM checks WHERE checked <= ?").Bind(1, forget).Run();
        // The table's key is kind and address, so a newer check takes the place of the one
        // remembered for the same pair.
        SqliteStatement keep = db_->Prepare(
            "INSERT OR REPLACE INTO checks (kind, address, final, checked) VALUES (?, ?, ?, ?)");
        for (const KeptCheck& check : checks) {
            if (check.Checked > forget) {
                keep.Bind(1, int(check.Kind))
                    .Bind(2, check.Address)
                    .Bind(3, check.Final)
                    .Bind(4, check.Checked)
                    .Run();
            }
        }
        transaction.Commit();
    });
}

// Reads the current line of a query built on kSummaryColumns; the numbers are the places of the
// columns there, so both have to change together. Phrases and engines stay empty for the caller to
// fill.
RunSummary RunHistory::ReadSummary(SqliteStatement& runs) {
    RunSummary s;
    s.Id = runs.Int(0);
    s.Started = runs.Int(1);
    s.Ended = runs.Int(2);
    s.Pages = int(runs.Int(3));
    s.ResultsOnly = runs.Int(4) != 0;
    s.Whole = runs.Int(5) != 0;
    s.AutoVerify = runs.Int(6) != 0;
    s.Outcome = runs.Text(7);
    s.EndText = runs.Text(8);
    s.RowCount = runs.Int(9);
    return s;
}

// Adds the phrases and engines of a single run, found by the id already in the summary. ListRuns
// does not use it, as that would cost two queries for each run.
void RunHistory::ReadQuestion(RunSummary& s) {
    SqliteStatement phrases =
        db_->Prepare("SELECT phrase FROM run_phrases WHERE run = ? ORDER BY position");
    phrases.Bind(1, s.Id);
    while (phrases.Step()) {
        s.Phrases.push_back(phrases.Text(0));
    }
    SqliteStatement engines = db_->Prepare(
        "SELECT title, before_term, after_term FROM run_engines WHERE run = ? ORDER BY position");
    engines.Bind(1, s.Id);
    while (engines.Step()) {
        s.Engines.push_back({engines.Text(0), engines.Text(1), engines.Text(2)});
    }
}

namespace {
// The trailing space matters: callers append "WHERE" or "ORDER BY" directly.
constexpr const char* kSummaryColumns =
    "SELECT id, started, ended, pages, results_only, whole, auto_verify, outcome, end_text, "
    "row_count FROM runs ";
}

std::vector<RunSummary> RunHistory::ListRuns() {
    return Guarded([&] {
        std::vector<RunSummary> list;
        // One read transaction: a run recorded meanwhile is either whole in the list or not in it.
        SqliteStatement begin = db_->Prepare("BEGIN");
        begin.Run();
        // Commits when the scope is left, also by an exception, so the connection is never left
        // inside a transaction that would make the next BEGIN fail. It is declared before the
        // SELECT statements and therefore destroyed after them, when their reads have ended.
        struct End {
            SqliteDatabase& db;
            ~End() { sqlite3_exec(db.Handle(), "COMMIT", nullptr, nullptr, nullptr); }
        } end{*db_};
        // Oldest first: ResolveRunName takes the last entry as the latest run.
        SqliteStatement runs = db_->Prepare(std::string(kSummaryColumns) + "ORDER BY id");
        while (runs.Step()) {
            list.push_back(ReadSummary(runs));
        }
        // Each run's phrases and engines, read in two passes over their tables.
        std::map<HistoryRunId, RunSummary*> byId;
        // The pointers stay good because the list no longer grows from here on.
        for (RunSummary& s : list) {
            byId[s.Id] = &s;
        }
        SqliteStatement phrases =
            db_->Prepare("SELECT run, phrase FROM run_phrases ORDER BY run, position");
        while (phrases.Step()) {
            if (const auto it = byId.find(phrases.Int(0)); it != byId.end()) {
                it->second->Phrases.push_back(phrases.Text(1));
            }
        }
        SqliteStatement engines = db_->Prepare(
            "SELECT run, title, before_term, after_term FROM run_engines ORDER BY run, position");
        while (engines.Step()) {
            if (const auto it = byId.find(engines.Int(0)); it != byId.end()) {
                it->second->Engines.push_back({engines.Text(1), engines.Text(2), engines.Text(3)});
            }
        }
        return list;
    });
}

// Begins no transaction itself, because Load calls it inside its own and SQLite does not nest
// BEGIN.
std::optional<RunSummary> RunHistory::Summary(HistoryRunId run) {
    return Guarded([&]() -> std::optional<RunSummary> {
        SqliteStatement runs = db_->Prepare(std::string(kSummaryColumns) + "WHERE id = ?");
        runs.Bind(1, run);
        if (!runs.Step()) {
            return std::nullopt;
        }
        RunSummary s = ReadSummary(runs);
        ReadQuestion(s);
        return s;
    });
}

RunRecord RunHistory::Load(HistoryRunId run) {
    return Guarded([&] {
        // The summary, outcomes and rows are read from one snapshot, so a run that another program
        // deletes or updates meanwhile is not loaded half changed.
        SqliteStatement begin = db_->Prepare("BEGIN");
        begin.Run();
        struct End {
            SqliteDatabase& db;
            ~End() { sqlite3_exec(db.Handle(), "COMMIT", nullptr, nullptr, nullptr); }
        } end{*db_};
        RunRecord record;
        std::optional<RunSummary> summary = Summary(run);
        if (!summary) {
            // Already a HistoryError, so Guarded lets it through as it is.
            throw HistoryError(path_, "no run " + std::to_string(run));
        }
        record.Summary = std::move(*summary);
        SqliteStatement outcomes = db_->Prepare(
            "SELECT engine, phrase, page, verdict, http_status, bytes, links, rows, reason, "
            "retries, suspended_until, rule_note FROM outcomes WHERE run = ? ORDER BY position");
        outcomes.Bind(1, run);
        while (outcomes.Step()) {
            EngineOutcome o;
            o.Engine = outcomes.Text(0);
            o.Phrase = outcomes.Text(1);
            o.Page = int(outcomes.Int(2));
            o.Verdict = static_cast<EngineVerdict>(outcomes.Int(3));
            o.Status = int(outcomes.Int(4));
            o.PageBytes = std::uint64_t(outcomes.Int(5));
            o.Links = size_t(outcomes.Int(6));
            o.Rows = size_t(outcomes.Int(7));
            o.Reason = outcomes.Text(8);
            o.Retries = int(outcomes.Int(9));
            o.SuspendedUntil = outcomes.Int(10);
            o.RuleNote = outcomes.Text(11);
            record.Outcomes.push_back(std::move(o));
        }
        SqliteStatement rows =
            db_->Prepare("SELECT engine, phrase, url, status, image, rank, page, title, snippet, "
                         "found_by FROM rows WHERE run = ? ORDER BY position");
        rows.Bind(1, run);
        // Record stored the number of rows with the run, so the vector can get its room before
        // reading.
        record.Rows.reserve(size_t(record.Summary.RowCount));
        while (rows.Step()) {
            RecordedRow r;
            r.Row = {rows.Text(0), rows.Text(1), rows.Text(2), rows.Text(3), int(rows.Int(4))};
            r.Rank = rows.OptionalInt(5);
            r.Page = rows.OptionalInt(6);
            r.Title = rows.Text(7);
            r.Snippet = rows.Text(8);
            r.FoundBy = rows.Text(9);
            record.Rows.push_back(std::move(r));
        }
        return record;
    });
}

// Finds the newest run with exactly these rows in this order. The stored key narrows the runs down
// through its index, then each candidate's rows are compared by engine, phrase and address;
// status, title and rank play no part.
std::optional<HistoryRunId> RunHistory::FindRunWithRows(const std::vector<ResultRow>& rows) {
    return Guarded([&]() -> std::optional<HistoryRunId> {
        SqliteStatement runs =
            db_->Prepare("SELECT id FROM runs WHERE rows_key = ? ORDER BY id DESC");
        runs.Bind(1, RowsKey(rows));
        std::vector<HistoryRunId> candidates;
        while (runs.Step()) {
            candidates.push_back(runs.Int(0));
        }
        // The key is a hash: the rows themselves decide.
        SqliteStatement read =
            db_->Prepare("SELECT engine, phrase, url FROM rows WHERE run = ? ORDER BY position");
        for (const HistoryRunId id : candidates) {
            read.Bind(1, id);
            size_t i = 0;
            bool same = true;
            while (read.Step()) {
                // The index is tested first, so a run with more rows than the list ends the
                // comparison instead of reading past the list.
                if (i >= rows.size() || read.Text(0) != rows[i].Caption ||
                    read.Text(1) != rows[i].Phrase || read.Text(2) != rows[i].Url) {
                    same = false;
                    break;
                }
                ++i;
            }
            // The comparison may have stopped halfway, and the statement has to be reset before
            // the next candidate's id is bound.
            read.Reset();
            // The count catches a run that is shorter than the list: 3 matching rows against 4
            // given leave i at 3.
            if (same && i == rows.size()) {
                return id;
            }
        }
        return std::nullopt;
    });
}

// The tables declare no foreign keys, so nothing is deleted along with a run and each table has to
// be named here; a new table with a run column needs its own line. Callers hold the transaction
// and the guard, so a run does not go in part.
void RunHistory::DeleteRun(HistoryRunId run) {
    for (const char* table :
         {"DELETE FROM rows WHERE run = ?", "DELETE FROM outcomes WHERE run = ?",
          "DELETE FROM run_engines WHERE run = ?", "DELETE FROM run_phrases WHERE run = ?",
          "DELETE FROM runs WHERE id = ?"}) {
        db_->Prepare(table).Bind(1, run).Run();
    }
}

int RunHistory::Delete(const std::vector<HistoryRunId>& runs) {
    return Guarded([&] {
        SqliteTransaction transaction(*db_);
        int removed = 0;
        SqliteStatement exists = db_->Prepare("SELECT 1 FROM runs WHERE id = ?");
        for (const HistoryRunId run : runs) {
            exists.Bind(1, run);
            // Only runs that exist are counted. An id listed twice counts once, since its run is
            // gone by the second look.
            const bool there = exists.Step();
            exists.Reset();
            if (there) {
                DeleteRun(run);
                ++removed;
            }
        }
        transaction.Commit();
        return removed;
    });
}

int RunHistory::Prune(std::optional<int> keep, std::optional<std::int64_t> before) {
    return Guarded([&] {
        SqliteTransaction transaction(*db_);
        // The ids are collected first and deleted afterwards, so the deletes do not change the
        // table while the SELECT is still walking through it.
        std::vector<HistoryRunId> doomed;
        SqliteStatement runs = db_->Prepare("SELECT id, started FROM runs ORDER BY id DESC");
        int seen = 0;
        while (runs.Step()) {
            ++seen;
            // Runs come newest first. With `keep` at 2 and runs 9, 7 and 4, run 4 is the third
            // seen and goes; 0 removes them all. Either limit alone dooms a run, and with neither
            // set nothing is removed.
            const bool surplus = keep && seen > *keep;
            // A run started exactly at `before` goes too.
            const bool old = before && runs.Int(1) <= *before;
            if (surplus || old) {
                doomed.push_back(runs.Int(0));
            }
        }
        for (const HistoryRunId run : doomed) {
            DeleteRun(run);
        }
        transaction.Commit();
        return int(doomed.size());
    });
}

std::vector<RankPoint> RunHistory::Ranks(const std::string& urlOrDomain, const std::string& phrase,
                                         const std::string& engine) {
    return Guarded([&] {
        // Text that starts with a URL scheme is matched as an exact address, anything else as a
        // domain together with its subdomains.
        const bool domain = !StartsWithUrlScheme(urlOrDomain);
        const std::string host = AsciiLower(urlOrDomain);
        // One fixed text per case; every value the user gave goes in as a parameter.
        std::string sql = "SELECT rows.run, runs.started, rows.engine, rows.phrase, rows.url, "
                          "rows.rank FROM rows JOIN runs ON runs.id = rows.run WHERE ";
        sql += domain ? "(rows.host = ?1 OR rows.host LIKE ?2 ESCAPE '\\')" : "rows.url = ?1";
        sql += " AND rows.rank IS NOT NULL AND (?3 = '' OR rows.phrase = ?3) AND (?4 = '' OR "
               "rows.engine = ?4) ORDER BY rows.run, rows.position";
        SqliteStatement select = db_->Prepare(sql);
        // The parameters are numbered, so phrase and engine are 3 and 4 in both forms of the
        // query, although the address form has no second one.
        select.Bind(1, domain ? host : urlOrDomain).Bind(3, phrase).Bind(4, engine);
        if (domain) {
            select.Bind(2, "%." + LikeLiteral(host));
        }
        std::vector<RankPoint> points;
        // A domain: per run, engine and phrase, its best-ranked result only.
        std::map<std::tuple<HistoryRunId, std::string, std::string>, size_t> best;
        while (select.Step()) {
            RankPoint point{select.Int(0),  select.Int(1),  select.Text(2),
                            select.Text(3), select.Text(4), int(select.Int(5))};
            if (!domain) {
                points.push_back(std::move(point));
                continue;
            }
            const auto key = std::make_tuple(point.Run, point.Engine, point.Phrase);
            if (const auto it = best.find(key); it == best.end()) {
                // Holds an index and not a pointer, because the vector moves its points as it
                // grows.
                best[key] = points.size();
                points.push_back(std::move(point));
            } else if (point.Rank < points[it->second].Rank) {
                points[it->second] = std::move(point);
            }
        }
        return points;
    });
}

// Returns SQLite's findings joined by "; ", which is the single word "ok" for a sound file.
std::string RunHistory::IntegrityCheck() {
    return Guarded([&] {
        SqliteStatement check = db_->Prepare("PRAGMA integrity_check");
        std::string words;
        while (check.Step()) {
            words += (words.empty() ? "" : "; ") + check.Text(0);
        }
        return words;
    });
}

// Expects the runs oldest first, as ListRuns gives them. The names "latest" and "previous" go by
// place in that list; any other name must be the number of a run in it.
HistoryRunId ResolveRunName(const std::vector<RunSummary>& runs, const std::string& name) {
    const auto none = [&name](const std::string& why) {
        return Error("no run \"" + name + "\": " + why);
    };
    if (name == "latest" || name == "previous") {
        if (runs.empty()) {
            throw none("the history holds no run");
        }
        const RunSummary& latest = runs.back();
        if (name == "latest") {
            return latest.Id;
        }
        if (runs.size() < 2) {
            throw none("the history holds only one run");
        }
        // Starts at the run before the latest and goes back to the nearest one that asked the same
        // question. If runs 3 and 5 share a question and 4 does not, "previous" is 3; if none
        // shares it, the run just before the latest is taken, here 4.
        for (auto it = runs.rbegin() + 1; it != runs.rend(); ++it) {
            if (it->SameQuestion(latest)) {
                return it->Id;
            }
        }
        return runs[runs.size() - 2].Id;
    }
    HistoryRunId id = 0;
    // Eighteen digits always fit in 64 bits, so the conversion below cannot overflow. Signs and
    // blanks are refused, while leading zeros pass: "007" is run 7.
    if (name.empty() || name.size() > 18 ||
        !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        throw none("not a run's number, \"latest\" or \"previous\"");
    }
    id = std::stoll(name);
    for (const RunSummary& run : runs) {
        if (run.Id == id) {
            return id;
        }
    }
    throw none("the history holds no run of that number");
}

} // namespace vestrel
