// What both front ends share for their whole life: the rows, the exclusion list, the lists'
// paths, the current file, the network and the last run's report; the runs are made here, one
// at a time, and "search, then verify" is composed here.
#pragma once

#include "common/completion_keys.h"
#include "common/program_paths.h"
#include "common/result_list.h"
#include "common/run_port.h"
#include "common/stop_flag.h"
#include "exclusions/exclusion_filter.h"
#include "history/remembered_checks.h"
#include "history/run_history.h"
#include "search/harvest/run_pages.h"
#include "search/run/run_report.h"
#include "search/run/search_run.h"
#include "session/run_journal.h"
#include "session/run_settings.h"
#include "web/network.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vestrel {

// Where a run keeps its journal, and whether it goes on with the run the journal holds.
struct JournalChoice {
    std::string Path; // empty: no journal
    // Go on with the run the journal holds (its finished steps kept, not done again); a
    // journal without a run starts one. Without it, a journal that holds a run is refused.
    bool Resume = false;
};

// What a search is asked with: the Search page's inputs.
struct SearchRequest {
    std::string Keywords;    // txtKeywords
    std::string PhraseFile;  // feFilename
    bool MultiMode = false;  // chkMulti: the phrases are the lines of PhraseFile
    bool Whole1 = false;     // chkWhole1
    bool Whole2 = false;     // chkWhole2
    bool AutoVerify = false; // chkAutoV: every row is verified after the search
    // Which engines are asked: entry i for the engine list's i-th engine; none: every engine.
    std::optional<std::vector<bool>> Ticked;
    // Keep the search's pages for "Learn results".
    bool KeepPages = false;
    JournalChoice Journal;
};

class Session {
public:
    Session(RunPort& port, CompletionKeys& keys, ProgramPaths paths);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const ProgramPaths& Paths() const { return paths_; }
    ResultList& Rows() { return rows_; }
    const ResultList& Rows() const { return rows_; }
    Network& Net() { return net_; }
    const Network& Net() const { return net_; }
    // The saved search last saved or opened; empty when none.
    const std::string& CurrentSearchFile() const { return currentSearchFile_; }
    void SetCurrentSearchFile(std::string path) { currentSearchFile_ = std::move(path); }

    // The settings the next run takes.
    void Apply(const RunSettings& settings);
    const RunSettings& Settings() const { return settings_; }

    // The search: busy, the rows emptied, the phrases read (the typed phrase, or the lines of
    // the phrase file in multiple mode), every phrase until Stop, then the verification pass
    // when asked for, the end status and the completion signal. Returns the phrase file field's
    // new text (emptied after a multiple-file run). Keywords or a phrase file name holding a
    // line break are refused (Error, kPhraseLineBreak) before anything changes.
    std::string RunSearch(const SearchRequest& request);
    // The same for phrases given as a list (the command line's).
    void RunSearch(const std::vector<std::string>& phrases, const SearchRequest& request);
    // Verifies every row listed now, or the rows named, then gives the completion signal.
    // Going on with a journal, the rows are the journal's and only those it did not mark are
    // verified; they must be the rows listed now.
    void VerifyRows(const JournalChoice& journal = {});
    void VerifyRows(const std::vector<RowId>& ids, const JournalChoice& journal = {});
    // Get All into the folder the user chose; nullopt (a cancelled dialog) only signals.
    void DownloadRows(const std::optional<std::string>& folder, const JournalChoice& journal = {});

    // The journal of the last run: it stays (synced) after the run, whatever ended it, until
    // the front end no longer needs it (the rows were written, saved or set aside, or the run
    // ended as it should). Empty when none is kept.
    std::string KeptJournal() const;
    // The kept journal is no longer needed: it is removed.
    void SetJournalAside();
    // Whether the last run ended as it should, neither cut by Stop nor by a failure.
    bool LastRunComplete() const { return lastRunComplete_; }
    // Lists every row a cut run's journal holds, and keeps the journal until SetJournalAside.
    // Throws JournalError, JournalBusyError.
    void RestoreRows(const std::string& journal);
    // Goes on with the run a cut run's journal holds, with its own phrases, engines and options.
    void GoOnWith(const std::string& journal);
    // Told once when the journal of a run cannot be written ("cannot write the journal ...");
    // the run goes on without it.
    void SetJournalNotice(std::function<void(const std::string&)> notice) {
        journalNotice_ = std::move(notice);
    }
    // The run history every search that ends is recorded in, and whose recorded rows a pass
    // marks; empty: none (runs are not remembered).
    void SetHistory(std::string path, std::chrono::milliseconds busy = kHistoryBusy) {
        historyPath_ = std::move(path);
        historyBusy_ = busy;
    }
    const std::string& HistoryPath() const { return historyPath_; }
    // The history link checks are remembered in under "Remember link checks" (whether runs are
    // recorded or not); empty: none is remembered.
    void SetCheckHistory(std::string path) { checksPath_ = std::move(path); }
    // The requests the last search or verification did not send, as it remembered their
    // answers.
    const SavedChecks& LastSavedChecks() const { return lastSaved_; }
    // Told once a run when the history cannot be used ("cannot record the run in the history
    // ..."); the run and its rows go on as ever. Without it the status line is told.
    void SetHistoryNotice(std::function<void(const std::string&)> notice) {
        historyNotice_ = std::move(notice);
    }
    // The run the rows listed now were recorded as; 0 when none.
    HistoryRunId RecordedRun() const { return recorded_.Run; }
    // Stop: the run under way ends after its step, every request in flight at once.
    void RequestStop();
    bool StopRequested() const { return stop_.Requested(); }

    // What each engine did in the last search (as it stands, during one).
    const RunReport& LastRun() const { return search_ != nullptr ? search_->Report() : lastRun_; }
    // The engine pages of the last search that kept them, for "Learn results".
    const RunPages& KeptPages() const { return keptPages_; }
    // The engine the search under way is asking; empty between searches.
    std::string CurrentEngine() const;
    // How far the search under way has come; nothing while none runs.
    std::optional<RunProgress> Progress() const;
    // Where the last search ended; nothing before any.
    const std::optional<RunProgress>& LastProgress() const { return lastProgress_; }

private:
    void Search(const SearchRequest& request,
                const std::function<std::vector<std::string>()>& phrases);
    // Opens the run's journal: afresh with its description, or going on with the run it holds
    // (which must be the same run). Returns that run when there is one to go on with.
    std::optional<JournaledRun> OpenJournal(const JournalChoice& choice,
                                            const RunDescription& description);
    // One pass over the rows, in the journal when one is open.
    void RunPass(PassKind kind, const std::string& folder, std::vector<RowId> ids, bool journaled,
                 const PassResume* resume, CheckMemory* remembered);
    // The checks remembered for the run about to begin; none when the setting is 0, or the
    // history cannot be used (told).
    std::unique_ptr<RememberedChecks> OpenRememberedChecks();
    // Keeps what the run found for later runs, and counts what it saved.
    void CloseRememberedChecks(std::unique_ptr<RememberedChecks> checks);
    // A pass of its own (not after a search): its journal holds the rows it was given.
    void Pass(PassKind kind, const std::string& folder, std::vector<RowId> ids,
              const JournalChoice& choice);
    std::string EndWords(std::string text) const;
    // Records the search that just ended with the rows listed now; a history that cannot be
    // used is told, and the rows stay as they are.
    void RecordSearch(const RunDescription& description, std::int64_t started, bool stopped);
    // Before a pass: the recorded run these rows are, found by their rows when none is known.
    void FindRecordedRows();
    // After it: the statuses of the recorded rows still listed.
    void RecordStatuses();
    void TellHistoryProblem(const std::string& problem);
    RunDescription DescribeSearch(const SearchRequest& request,
                                  const std::vector<std::string>& phrases) const;

    RunPort& port_;
    CompletionKeys& keys_;
    const ProgramPaths paths_;
    ResultList rows_;
    ExclusionFilter exclusions_;
    Network net_;
    StopFlag stop_;
    RunSettings settings_;
    std::string currentSearchFile_;
    RunReport lastRun_;
    RunPages keptPages_;
    const SearchRun* search_ = nullptr; // the search under way
    std::optional<RunProgress> lastProgress_;
    // The journal of the run under way, or the one kept after it.
    std::unique_ptr<JournalFile> journal_;
    std::function<void(const std::string&)> journalNotice_;
    std::string journalProblem_; // the journal of the run under way could not be written
    bool lastRunComplete_ = false;
    std::string historyPath_;
    std::chrono::milliseconds historyBusy_ = kHistoryBusy;
    std::function<void(const std::string&)> historyNotice_;
    std::string historyProblem_; // the history could not be used by the run under way
    std::string checksPath_;
    SavedChecks lastSaved_;
    // The recorded run of the rows: row i of the run is the row of Ids[i] while it is listed.
    struct RecordedRows {
        HistoryRunId Run = 0;
        std::vector<RowId> Ids;
    } recorded_;
};

} // namespace vestrel
