#include "session/session.h"

#include "checking/bulk_download.h"
#include "checking/verification.h"
#include "common/errors.h"
#include "common/line_file.h"
#include "session/completion_signal.h"

#include <algorithm>
#include <utility>

namespace vestrel {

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
    Search(request, [&] { return std::vector<std::string>{request.Keywords}; });
    return request.PhraseFile;
}

void Session::RunSearch(const std::vector<std::string>& phrases, const SearchRequest& request) {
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
    lastRun_ = RunReport();
    lastProgress_.reset();
    if (request.KeepPages) {
        keptPages_.Clear();
    }
    rows_.Clear();
    const std::vector<std::string> list = phrases();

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
    options.Pages =
        std::clamp(settings_.ResultPages, kResultPagesRange.Low, kResultPagesRange.High);
    {
        SearchRun run({port_, net_, rows_, exclusions_, stop_, paths_}, std::move(options));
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
        run.Run(list);
    }
    if (request.AutoVerify) {
        VerifyRows();
    }
    port_.SetBusy(false);
    port_.SetStatusText(lastRun_.EndText());
    SignalCompletion(keys_, "Search Complete");
}

void Session::VerifyRows() {
    VerifyRows(AllRowIds(rows_));
}

void Session::VerifyRows(const std::vector<RowId>& ids) {
    vestrel::VerifyRows({port_, net_, rows_, stop_}, ids);
    SignalCompletion(keys_, "Check Complete");
}

void Session::DownloadRows(const std::optional<std::string>& folder) {
    if (folder) {
        vestrel::DownloadRows({port_, net_, rows_, stop_}, *folder);
    }
    SignalCompletion(keys_, "Get All Complete");
}

void Session::RequestStop() {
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
