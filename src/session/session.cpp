#include "session/session.h"

#include "checking/bulk_download.h"
#include "checking/verification.h"
#include "common/errors.h"
#include "common/line_file.h"
#include "common/rows_journal.h"
#include "engines/engine_list.h"
#include "history/history_error.h"
#include "session/completion_signal.h"

#include <algorithm>
#include <ctime>
#include <unordered_set>
#include <utility>

namespace vestrel {
namespace {

// A journal's details for AppendRows: none where its rows have none.
// The list's details keyed by the row's position, as AppendRows takes them; made one row at a
// time.
ResultDetailsStore DetailsByPosition(const ResultList& rows) {
    ResultDetailsStore byPosition;
    for (size_t row = 0; row < rows.Count() && rows.Details().size() > 0; ++row) {
        if (const std::optional<ResultDetails> details = rows.DetailsAt(row)) {
            byPosition.Set(row, *details);
        }
    }
    return byPosition;
}

} // namespace

// paths_ is declared before exclusions_, so the exclusion path is taken from the member already
// filled.
Session::Session(RunPort& port, CompletionKeys& keys, ProgramPaths paths)
    : port_(port), keys_(keys), paths_(std::move(paths)), exclusions_(paths_.ExclusionPath()),
      net_(port) {
    Apply(settings_);
}

void Session::Apply(const RunSettings& settings) {
    settings_ = settings;
    ApplyRunSettings(settings_, net_);
}

std::string Session::RunSearch(const SearchRequest& request) {
    // The phrase file's lines hold none; a typed phrase or the file's name could.
    if (HasLineBreak(request.Keywords) || HasLineBreak(request.PhraseFile)) {
        throw Error(kPhraseLineBreak);
    }
    if (request.MultiMode && !request.PhraseFile.empty()) {
        Search(request, [&] { return ReadLines(request.PhraseFile, kPhraseFileLimit); });
        return {};
    }
    // Also reached in multiple mode when no phrase file is named: the typed keywords are then
    // asked as one phrase.
    Search(request, [&] { return std::vector<std::string>{request.Keywords}; });
    return request.PhraseFile;
}

void Session::RunSearch(const std::vector<std::string>& phrases, const SearchRequest& request) {
    // Checks the whole list before Search empties anything, so one bad phrase leaves the previous
    // results in place.
    for (const std::string& phrase : phrases) {
        if (HasLineBreak(phrase)) {
            throw Error(kPhraseLineBreak);
        }
    }
    Search(request, [&] { return phrases; });
}

// The phrases are read after the rows are emptied: a phrase file that cannot be read leaves an
// empty list.
void Session::Search(const SearchRequest& request,
                     const std::function<std::vector<std::string>()>& phrases) {
    port_.SetBusy(true);
    const std::int64_t started = std::time(nullptr);
    lastRunComplete_ = false;
    historyProblem_.clear();
    recorded_ = {};
    lastRun_ = RunReport();
    lastSaved_ = {};
    lastProgress_.reset();
    if (request.KeepPages) {
        keptPages_.Clear();
    }
    rows_.Clear();
    const std::vector<std::string> list = phrases();
    // A new search replaces the rows a kept journal holds.
    if (request.Journal.Path.empty()) {
        SetJournalAside();
    }
    const RunDescription asked =
        request.Journal.Path.empty() ? RunDescription() : DescribeSearch(request, list);
    std::optional<JournaledRun> held = OpenJournal(request.Journal, asked);
    if (held) {
        // The journal's rows and details are taken over, and the rest let go: none is held
        // twice while the run goes on.
        rows_.AppendRows(std::move(held->Rows.Rows), held->Rows.TakeDetails());
        ForgetRows(*held);
    }
    std::optional<RowsJournal> rowsJournal;
    std::optional<SearchJournal> steps;
    if (journal_) {
        rowsJournal.emplace(rows_, *journal_);
        steps.emplace(*journal_);
    }
    // The journal's engines are this run's, one for one in order, wherever the list has them
    // now: its pages are read, and this run's written, in the journal's own numbers.
    if (held && steps) {
        std::vector<std::size_t> numbers;
        std::vector<std::size_t> fromJournal;
        const std::vector<JournaledEngine>& was = held->Description.Engines;
        for (std::size_t k = 0; k < was.size() && k < asked.Engines.size(); ++k) {
            const std::size_t now = asked.Engines[k].Index;
            numbers.resize(std::max(numbers.size(), now + 1), std::size_t(-1));
            numbers[now] = was[k].Index;
            fromJournal.resize(std::max(fromJournal.size(), was[k].Index + 1), std::size_t(-1));
            fromJournal[was[k].Index] = now;
        }
        for (FinishedPage& page : held->Search.Pages) {
            if (page.Engine < fromJournal.size()) {
                page.Engine = fromJournal[page.Engine];
            }
        }
        steps->NumberEngines(std::move(numbers));
    }

    SearchOptions options;
    options.Whole1 = request.Whole1;
    options.Whole2 = request.Whole2;
    options.Filter.ResultsOnly = settings_.ResultsOnly;
    options.Filter.KeepPages = request.KeepPages ? &keptPages_ : nullptr;
    options.Ticked = request.Ticked;
    options.EnginePause = std::clamp<std::chrono::milliseconds>(
        settings_.EnginePause, std::chrono::seconds(kEnginePauseRange.Low),
        std::chrono::seconds(kEnginePauseRange.High));
    options.CoolDown = settings_.CoolDown;
    options.PhrasesAhead = settings_.PhrasesAhead;
    options.Pages =
        std::clamp(settings_.ResultPages, kResultPagesRange.Low, kResultPagesRange.High);
    std::unique_ptr<RememberedChecks> checks = OpenRememberedChecks();
    {
        SearchRun run({port_, net_, rows_, exclusions_, stop_, paths_, checks.get()},
                      std::move(options), steps ? &*steps : nullptr);
        // The report stands as far as the run got, also when a failure ends it.
        struct Handover {
            Session& session;
            SearchRun& run;
            ~Handover() {
                session.lastProgress_ = run.Progress();
                session.lastRun_ = run.TakeReport();
                session.search_ = nullptr;
            }
        } handover{*this, run};
        search_ = &run;
        run.Run(list, held ? &held->Search : nullptr);
    }
    const bool searched = !stop_.Requested();
    if (journal_ && searched && !(held && held->Searched)) {
        journal_->Add({"searched", {}});
        journal_->Flush();
    }
    bool complete = searched;
    if (request.AutoVerify) {
        RunPass(PassKind::Verify, {}, AllRowIds(rows_), journal_ != nullptr,
                held && held->Pass.Begun ? &held->Pass : nullptr, checks.get());
        complete = complete && !stop_.Requested();
        SignalCompletion(keys_, "Check Complete");
    }
    CloseRememberedChecks(std::move(checks));
    lastRun_.SetSavedChecks(lastSaved_);
    rowsJournal.reset();
    lastRunComplete_ = complete;
    if (journal_) {
        journal_->Sync();
    }
    // The output and the journal hold the rows first; the history is a record beside them.
    if (!historyPath_.empty()) {
        RecordSearch(DescribeSearch(request, list), started, !complete);
    }
    port_.SetBusy(false);
    port_.SetStatusText(EndWords(lastRun_.EndText()));
    SignalCompletion(keys_, "Search Complete");
}

RunDescription Session::DescribeSearch(const SearchRequest& request,
                                       const std::vector<std::string>& phrases) const {
    RunDescription description;
    description.Kind = RunKind::Search;
    description.Phrases = phrases;
    const std::vector<SearchEngine> engines = ReadEngineList(paths_.EngineListPath());
    for (size_t i = 0; i < engines.size(); ++i) {
        if (!request.Ticked || (i < request.Ticked->size() && (*request.Ticked)[i])) {
            description.Engines.push_back({i, engines[i]});
        }
    }
    description.Whole1 = request.Whole1;
    description.Whole2 = request.Whole2;
    description.ResultsOnly = settings_.ResultsOnly;
    description.AutoVerify = request.AutoVerify;
    description.Pages =
        std::clamp(settings_.ResultPages, kResultPagesRange.Low, kResultPagesRange.High);
    description.Keywords = request.Keywords;
    description.PhraseFile = request.PhraseFile;
    description.MultiMode = request.MultiMode;
    return description;
}

std::optional<JournaledRun> Session::OpenJournal(const JournalChoice& choice,
                                                 const RunDescription& description) {
    if (journal_ && choice.Resume && journal_->Path() == choice.Path) {
        journal_.reset(); // let go, to be taken again below
    } else if (!choice.Path.empty()) {
        SetJournalAside();
    }
    journalProblem_.clear();
    if (choice.Path.empty()) {
        return std::nullopt;
    }
    auto file = std::make_unique<JournalFile>(choice.Path);
    // A run that goes on takes the finished rows. A search cut during a page has rows after its
    // last step, checked against a copy of the finished ones: for it both lists cost no more.
    const JournalRowsKept kept =
        description.Kind == RunKind::Search ? JournalRowsKept::Both : JournalRowsKept::Finished;
    std::optional<JournaledRun> held = ReadRunJournal(choice.Path, kept);
    if (held && !choice.Resume) {
        throw CutRunError(choice.Path + " holds a " + RunKindWords(held->Description.Kind) +
                          " that was cut short; go on with it, or remove it to start afresh");
    }
    if (held) {
        const std::string difference = RunDifference(held->Description, description);
        if (!difference.empty()) {
            throw JournalError(choice.Path + " holds another run: " + difference +
                               "; it is left in place");
        }
        file->Truncate(held->FinishedBytes);
    } else {
        BeginRunJournal(*file, description);
    }
    const auto tell = [this](const std::string& problem) {
        journalProblem_ = problem;
        if (journalNotice_) {
            journalNotice_(problem);
        } else {
            port_.SetStatusText(problem);
        }
    };
    // A journal that broke while its run was described is told now; it writes no more, so the
    // notice comes once either way.
    if (file->Broken()) {
        tell(file->Problem());
    } else {
        file->OnProblem(tell);
    }
    journal_ = std::move(file);
    return held;
}

std::string Session::EndWords(std::string text) const {
    if (!journalProblem_.empty()) {
        text += "; " + std::string(kJournalLost);
    }
    if (!historyProblem_.empty()) {
        text += "; " + historyProblem_;
    }
    return text;
}

void Session::TellHistoryProblem(const std::string& problem) {
    if (!historyProblem_.empty()) {
        return;
    }
    historyProblem_ = problem;
    if (historyNotice_) {
        historyNotice_(problem);
    } else {
        port_.SetStatusText(problem);
    }
}

void Session::RecordSearch(const RunDescription& description, std::int64_t started, bool stopped) {
    RunRecord record;
    RunSummary& s = record.Summary;
    s.Started = started;
    s.Ended = std::time(nullptr);
    s.Phrases = description.Phrases;
    for (const JournaledEngine& engine : description.Engines) {
        s.Engines.push_back(
            {engine.Engine.Title, engine.Engine.BeforeTerm, engine.Engine.AfterTerm});
    }
    s.Pages = description.Pages;
    s.ResultsOnly = description.ResultsOnly;
    s.Whole = description.Whole1 || description.Whole2;
    s.AutoVerify = description.AutoVerify;
    s.Outcome = stopped ? kRunStopped : kRunCompleted;
    s.EndText = lastRun_.EndText();
    record.Outcomes = lastRun_.Outcomes();
    // A row the search kept no rank of (a journal's row restored) gets its place in the list.
    record.Rows = RecordedRowsOf(rows_);
    try {
        RunHistory history(historyPath_, historyBusy_);
        recorded_.Run = history.Record(record);
        recorded_.Ids = AllRowIds(rows_);
    } catch (const Error& failure) {
        TellHistoryProblem(kHistoryNotRecorded + std::string(failure.what()));
    }
}

void Session::FindRecordedRows() {
    if (historyPath_.empty() || rows_.Empty()) {
        return;
    }
    // The rows of the run recorded last are still its rows while every row listed is one of
    // them (some may have been deleted); ids are never given again.
    if (recorded_.Run != 0) {
        const std::unordered_set<RowId> ids(recorded_.Ids.begin(), recorded_.Ids.end());
        const std::vector<RowId> listed = AllRowIds(rows_);
        if (std::all_of(listed.begin(), listed.end(),
                        [&ids](RowId id) { return ids.contains(id); })) {
            return;
        }
    }
    recorded_ = {};
    try {
        RunHistory history(historyPath_, historyBusy_);
        if (const auto run = history.FindRunWithRows(rows_.Rows())) {
            recorded_ = {*run, AllRowIds(rows_)};
        }
    } catch (const Error& failure) {
        TellHistoryProblem(kHistoryNotRecorded + std::string(failure.what()));
    }
}

void Session::RecordStatuses() {
    if (historyPath_.empty() || recorded_.Run == 0) {
        return;
    }
    // Handed over row by row, not gathered into a list as long as the rows.
    const auto each = [this](const RunHistory::StatusWriter& write) {
        for (size_t i = 0; i < recorded_.Ids.size(); ++i) {
            if (const auto row = rows_.IndexOf(recorded_.Ids[i])) {
                const ResultRow& r = rows_.At(*row);
                write(std::int64_t(i), r.Status, r.ImageIndex);
            }
        }
    };
    try {
        RunHistory history(historyPath_, historyBusy_);
        history.RecordStatuses(recorded_.Run, each);
    } catch (const Error& failure) {
        TellHistoryProblem(kHistoryNotRecorded + std::string(failure.what()));
    }
}

std::unique_ptr<RememberedChecks> Session::OpenRememberedChecks() {
    const int hours = kRememberChecksRange.Clamp(settings_.RememberCheckHours);
    if (hours == 0 || checksPath_.empty()) {
        return nullptr;
    }
    try {
        return std::make_unique<RememberedChecks>(checksPath_, historyBusy_,
                                                  std::chrono::hours(hours));
    } catch (const Error& failure) {
        TellHistoryProblem(kChecksNotRemembered + std::string(failure.what()));
        return nullptr;
    }
}

void Session::CloseRememberedChecks(std::unique_ptr<RememberedChecks> checks) {
    if (!checks) {
        return;
    }
    checks->Save();
    if (!checks->Problem().empty()) {
        TellHistoryProblem(kChecksNotRemembered + checks->Problem());
    }
    lastSaved_ = checks->Saved();
}

void Session::RunPass(PassKind kind, const std::string& folder, std::vector<RowId> ids,
                      bool journaled, const PassResume* resume, CheckMemory* remembered) {
    std::optional<PassJournal> marks;
    std::optional<RowsJournal> rowsJournal;
    if (journaled && journal_) {
        if (resume == nullptr) {
            std::vector<size_t> named;
            if (!AreAllRowIds(rows_, ids)) {
                for (const RowId id : ids) {
                    if (const auto row = rows_.IndexOf(id)) {
                        named.push_back(*row);
                    }
                }
            }
            journal_->Add(PassRecord(kind, folder, named));
            journal_->Flush();
        } else {
            ids.clear();
            for (const size_t row : resume->RowsLeft(rows_.Count())) {
                ids.push_back(rows_.IdAt(row));
            }
            if (kind == PassKind::GetAll) {
                RemoveUnfinishedDownloads(folder, *resume);
            }
        }
        marks.emplace(*journal_);
        rowsJournal.emplace(rows_, *journal_);
    }
    const PassContext context{port_, net_, rows_, stop_, marks ? &*marks : nullptr, remembered};
    if (kind == PassKind::Verify) {
        vestrel::VerifyRows(context, ids);
    } else {
        vestrel::DownloadRows(context, folder, ids);
    }
}

void Session::Pass(PassKind kind, const std::string& folder, std::vector<RowId> ids,
                   const JournalChoice& choice) {
    lastRunComplete_ = false;
    historyProblem_.clear();
    RunDescription description;
    description.Kind = kind == PassKind::GetAll ? RunKind::GetAll : RunKind::Verify;
    description.Folder = folder;
    const bool journaled = !choice.Path.empty();
    std::optional<JournaledRun> held = OpenJournal(choice, description);
    if (held) {
        const std::vector<ResultRow>& given =
            held->Pass.Begun ? held->RowsBeforePass : held->Rows.Rows;
        if (given != rows_.Rows()) {
            journal_.reset();
            throw JournalError(choice.Path + " holds a " + RunKindWords(description.Kind) +
                               " of other rows: they changed since it was cut; it is left in "
                               "place");
        }
        // A pass changes no details: the rows' own stand where the journal has none.
        ResultDetailsStore details =
            held->Rows.Details.size() == 0 ? DetailsByPosition(rows_) : held->Rows.TakeDetails();
        rows_.Clear();
        rows_.AppendRows(std::move(held->Rows.Rows), std::move(details));
        ForgetRows(*held);
    } else if (journaled) {
        JournalEveryRow(rows_, *journal_);
    }
    net_.Pool().Forget();
    FindRecordedRows();
    lastSaved_ = {};
    std::unique_ptr<RememberedChecks> checks =
        kind == PassKind::Verify ? OpenRememberedChecks() : nullptr;
    RunPass(kind, folder, held ? AllRowIds(rows_) : std::move(ids), journaled,
            held && held->Pass.Begun ? &held->Pass : nullptr, checks.get());
    CloseRememberedChecks(std::move(checks));
    lastRunComplete_ = !stop_.Requested();
    RecordStatuses();
    if (const std::string words = ProxiesSetAsideWords(net_.Pool().SetAsides()); !words.empty()) {
        port_.SetStatusText(words.substr(2));
    }
    if (!journaled) {
        return;
    }
    if (journal_) {
        journal_->Sync();
    }
    if (!journalProblem_.empty()) {
        port_.SetStatusText(kJournalLost);
    }
}

void Session::VerifyRows(const JournalChoice& journal) {
    // The ids of a million rows are held once, by the pass.
    Pass(PassKind::Verify, {}, AllRowIds(rows_), journal);
    SignalCompletion(keys_, "Check Complete");
}

void Session::VerifyRows(const std::vector<RowId>& ids, const JournalChoice& journal) {
    Pass(PassKind::Verify, {}, ids, journal);
    SignalCompletion(keys_, "Check Complete");
}

void Session::DownloadRows(const std::optional<std::string>& folder, const JournalChoice& journal) {
    if (folder) {
        Pass(PassKind::GetAll, *folder, AllRowIds(rows_), journal);
    }
    SignalCompletion(keys_, "Get All Complete");
}

std::string Session::KeptJournal() const {
    return journal_ ? journal_->Path() : std::string();
}

void Session::SetJournalAside() {
    if (journal_) {
        journal_->Remove();
        journal_.reset();
    }
}

void Session::RestoreRows(const std::string& path) {
    if (journal_ && journal_->Path() == path) {
        journal_.reset();
    } else {
        SetJournalAside();
    }
    auto file = std::make_unique<JournalFile>(path);
    std::optional<JournaledRun> held = ReadRunJournal(path, JournalRowsKept::All);
    rows_.Clear();
    if (held) {
        rows_.AppendRows(std::move(held->AllRows.Rows), held->AllRows.TakeDetails());
    }
    journal_ = std::move(file);
}

void Session::GoOnWith(const std::string& path) {
    std::optional<JournaledRun> held = ReadRunJournal(path);
    if (!held) {
        throw JournalError(path + " holds no run to go on with");
    }
    const RunDescription& d = held->Description;
    const JournalChoice choice{path, true};
    if (d.Kind == RunKind::Search) {
        // The run goes on as it was asked, whatever the settings say now.
        RunSettings settings = settings_;
        settings.ResultsOnly = d.ResultsOnly;
        settings.ResultPages = d.Pages;
        Apply(settings);
        SearchRequest request;
        request.Keywords = d.Keywords;
        request.PhraseFile = d.PhraseFile;
        request.MultiMode = d.MultiMode;
        request.Whole1 = d.Whole1;
        request.Whole2 = d.Whole2;
        request.AutoVerify = d.AutoVerify;
        // The journal's engines wherever the list has them now.
        request.Ticked = TicksOf(d.Engines, ReadEngineList(paths_.EngineListPath()));
        request.KeepPages = true;
        request.Journal = choice;
        // The search reads the journal again.
        ForgetRows(*held);
        RunSearch(d.Phrases, request);
        return;
    }
    rows_.Clear();
    if (held->Pass.Begun) {
        // The details before the pass are those after it: a pass changes none.
        const bool same = held->RowsBeforePass.size() == held->Rows.Rows.size();
        rows_.AppendRows(std::move(held->RowsBeforePass),
                         same ? held->Rows.TakeDetails() : ResultDetailsStore());
    } else {
        rows_.AppendRows(std::move(held->Rows.Rows), held->Rows.TakeDetails());
    }
    // The pass reads the journal again.
    ForgetRows(*held);
    if (d.Kind == RunKind::Verify) {
        VerifyRows(choice);
    } else {
        DownloadRows(d.Folder, choice);
    }
}

void Session::RequestStop() {
    // The flag is set before the requests are aborted, so code resuming after an abort already
    // finds Stop requested.
    stop_.Request();
    net_.AbortAll();
}

std::string Session::CurrentEngine() const {
    return search_ != nullptr ? search_->CurrentEngine() : std::string();
}

} // namespace vestrel

namespace vestrel {

std::optional<RunProgress> Session::Progress() const {
    if (search_ == nullptr) {
        return std::nullopt;
    }
    return search_->Progress();
}

} // namespace vestrel
