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
#include "search/run_pages.h"
#include "search/run_report.h"
#include "search/search_run.h"
#include "session/run_settings.h"
#include "web/network.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vestrel {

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
    void VerifyRows();
    void VerifyRows(const std::vector<RowId>& ids);
    // Get All into the folder the user chose; nullopt (a cancelled dialog) only signals.
    void DownloadRows(const std::optional<std::string>& folder);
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
};

} // namespace vestrel
