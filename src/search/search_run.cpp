#include "search/search_run.h"

#include "common/errors.h"
#include "common/line_file.h"
#include "common/program_paths.h"
#include "common/tick_count.h"
#include "engines/engine_list.h"
#include "search/blocked_page.h"
#include "search/harvest.h"
#include "search/link_admission.h"
#include "search/link_probes.h"
#include "web/completion_signal.h"
#include "web/http_client.h"
#include "web/url_tools.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>
#include <vector>

namespace vestrel {

// Relative links of an engine on another port than the default must go back to that port.
std::string EngineBase(const std::string& beforeTerm) {
    const UrlParts parts = ParseUrl(beforeTerm);
    std::string base = UrlScheme(beforeTerm) + "//" + UrlHost(beforeTerm);
    if (!parts.Port.empty()) {
        base += ":" + parts.Port;
    }
    return base;
}

std::string CompletedSearchText(const std::vector<std::string>& enginesWithoutRule,
                                std::string text) {
    if (enginesWithoutRule.empty()) {
        return text;
    }
    text += " (no result rule, every link listed: ";
    for (size_t i = 0; i < enginesWithoutRule.size(); ++i) {
        text += (i == 0 ? "" : ", ") + enginesWithoutRule[i];
    }
    return text + ")";
}

namespace {

std::string SearchText(const std::string& phrase, bool whole1, bool whole2) {
    if (whole1 && !whole2) {
        return "\"" + phrase + "\"";
    }
    return phrase;
}

// A fresh file name in the cache folder, in the tick-count form; a counter keeps two pages of
// the same millisecond apart.
std::string NewCachePath(const std::string& cacheFolder) {
    const std::string stem = AddTrailingBackslash(cacheFolder) + std::to_string(TickCount());
    std::string path = stem + ".html";
    std::error_code ignored;
    for (int k = 1; std::filesystem::exists(path, ignored); ++k) {
        path = stem + "_" + std::to_string(k) + ".html";
    }
    return path;
}

// Deletes the page's cache file when its harvest is over, also when an error ends the run.
class CacheFile {
public:
    explicit CacheFile(std::string path) : path_(std::move(path)) {}
    ~CacheFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    CacheFile(const CacheFile&) = delete;
    CacheFile& operator=(const CacheFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// After a step: the animation shows whether the run goes on; true when it is to end.
bool StopNoticed(Workbench& wb) {
    wb.Port.SetBusy(!wb.StopRequested);
    return wb.StopRequested;
}

// The start of a saved page, where a challenge page shows what it is.
std::string PageStart(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string bytes(kBlockScanBytes, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    return bytes;
}

// How the result page's request ended, before its links are looked at.
void JudgeDownload(EngineOutcome& outcome, const HttpResult& http, const DownloadLimits& limits) {
    outcome.Retries = http.Retries;
    outcome.PageBytes = http.BytesReceived;
    if (http.Failure == HttpFailure::None || http.Failure == HttpFailure::Status) {
        outcome.Status = http.Status;
    }
    if (http.Failure == HttpFailure::None) {
        return;
    }
    outcome.Reason = FailureWords(http, limits);
    if (http.Failure == HttpFailure::Aborted) {
        outcome.Verdict = EngineVerdict::Stopped;
    } else if (http.Failure == HttpFailure::Status &&
               (http.Status == 403 || http.Status == 429 || http.Status == 503)) {
        outcome.Verdict = EngineVerdict::Blocked;
    } else {
        outcome.Verdict = EngineVerdict::Failed;
    }
}

// A download cut by a limit is a failure: its part is not harvested (it may be most of a
// hundred megabytes of something that is no result page).
bool OverALimit(const HttpResult& http) {
    return http.Failure == HttpFailure::TooLarge || http.Failure == HttpFailure::TooSlow;
}

EngineOutcome SearchEngineLine(Workbench& wb, const SearchEngine& engine, const std::string& query,
                               const std::string& phrase, const ResultFilter& filter,
                               const ResultRule* rule) {
    EngineOutcome outcome;
    outcome.Engine = engine.Title;
    outcome.Phrase = phrase;
    const std::string cacheFolder = wb.Paths.CacheFolder();
    std::error_code ignored;
    // A missing cache folder would fail every search; creating it costs nothing.
    std::filesystem::create_directories(cacheFolder, ignored);

    const std::string path = NewCachePath(cacheFolder);
    const DownloadResult download = DownloadToFile(wb, path, query);
    if (download.WriteFailed) {
        // A page the disk could not take would be harvested as an empty page: no rows, no word.
        throw FileCreateError(path);
    }
    JudgeDownload(outcome, download.Http, wb.Downloads);
    if (!download.FileExists) {
        if (outcome.Reason.empty()) {
            outcome.Verdict = EngineVerdict::Failed;
            outcome.Reason = "empty page";
        }
        return outcome;
    }
    const CacheFile cache(path);
    if (OverALimit(download.Http)) {
        return outcome;
    }
    // Under "Results only" the links a rule drops are not listed, so never requested.
    ResultsPage page(filter, rule);
    page.Harvest(wb, cache.Path());
    const LinkList& links = page.Listed();
    const int count = static_cast<int>(links.size());
    outcome.Links = links.size();
    if (outcome.Verdict == EngineVerdict::Answered) {
        if (std::string blocked = BlockedPageReason(PageStart(cache.Path()), phrase);
            !blocked.empty()) {
            outcome.Verdict = EngineVerdict::Blocked;
            outcome.Reason = std::move(blocked);
        } else if (count == 0) {
            outcome.Verdict = EngineVerdict::Failed;
            outcome.Reason = "page with no links";
        }
    }
    wb.Port.SetProgressMax(count - 1);
    const size_t rowsBefore = wb.Results.Count();
    LinkProbes probes(wb, links);
    for (int n = 0; n < count; ++n) {
        const bool admitted = probes.Admit(size_t(n), engine.Title, phrase);
        if (admitted) {
            wb.Port.SetProgressPosition(n);
            wb.Port.ProcessMessages();
        }
        // A duplicate leaves the progress alone, but Stop is heard after it too: a page of
        // repeats behind a silent server would otherwise cost one stalled probe per repeat.
        if ((admitted || wb.StopRequested) && StopNoticed(wb)) {
            if (outcome.Verdict == EngineVerdict::Answered && n + 1 < count) {
                outcome.Verdict = EngineVerdict::Stopped;
                outcome.Reason = "stopped";
            }
            break;
        }
    }
    page.Keep(engine.Title, phrase, wb.ProbeCache);
    const size_t rowsAfter = wb.Results.Count();
    outcome.Rows = rowsAfter > rowsBefore ? rowsAfter - rowsBefore : 0;
    return outcome;
}

// Go's run around the phrases: busy, the rows and the run's probe memory emptied, every phrase
// until Stop, then the verification pass and the completion. The phrases are read after the
// rows are cleared, as Go always did.
void RunSearch(Workbench& wb, const GoInputs& inputs,
               const std::function<std::vector<std::string>()>& phrases) {
    wb.Port.SetBusy(true);
    wb.ProbeCache.clear();
    wb.LastRun.Clear();
    wb.EnginesWithoutRule.clear();
    if (inputs.Filter.KeepPages != nullptr) {
        inputs.Filter.KeepPages->Clear();
    }
    wb.Results.Clear();
    const std::vector<std::string> list = phrases();
    wb.StopRequested = false;
    for (const std::string& phrase : list) {
        SearchPhrase(wb, phrase, inputs);
        if (wb.StopRequested) {
            break;
        }
    }
    if (inputs.AutoVerify && wb.VerifyPass) {
        wb.VerifyPass();
    }
    wb.Port.SetBusy(false);
    wb.Port.SetStatusText(CompletedSearchText(wb.EnginesWithoutRule, wb.LastRun.CompletionText()));
    SignalCompletion(wb.Keys, "Search Complete");
}

} // namespace

std::string btnGoClick(Workbench& wb, const GoInputs& inputs) {
    if (inputs.MultiMode && !inputs.PhraseFile.empty()) {
        RunSearch(wb, inputs, [&] { return ReadLines(inputs.PhraseFile); });
        return {};
    }
    RunSearch(wb, inputs, [&] { return std::vector<std::string>{inputs.Keywords}; });
    return inputs.PhraseFile;
}

void SearchPhrases(Workbench& wb, const std::vector<std::string>& phrases, const GoInputs& inputs) {
    RunSearch(wb, inputs, [&] { return phrases; });
}

bool GoInputs::IsTicked(size_t engine) const {
    return !Ticked || (engine < Ticked->size() && (*Ticked)[engine]);
}

void SearchPhrase(Workbench& wb, const std::string& phrase, const GoInputs& inputs) {
    // Lines that give no field are neither engines nor picker entries: the k-th engine read
    // here is the picker's entry k.
    const std::vector<SearchEngine> engines = ReadEngineList(wb.Paths.EngineListPath());
    // Read with the engine list, so that a rule learned between phrases counts at the next.
    const EngineRules rules =
        inputs.Filter.ResultsOnly ? EngineRules::Read(wb.Paths.EngineListPath()) : EngineRules();
    const int count = static_cast<int>(engines.size());
    const std::string searchText =
        UrlEncode(SearchText(phrase, inputs.Whole1, inputs.Whole2), true);
    wb.StopRequested = false;
    for (int i = 0; i < count; ++i) {
        const SearchEngine& engine = engines[size_t(i)];
        wb.Port.SetProgressMax(count - 1);
        wb.EngineBaseUrl = EngineBase(engine.BeforeTerm);
        wb.CurrentEngine = engine.Title;
        const std::string query = engine.BeforeTerm + searchText + engine.AfterTerm;
        if (inputs.IsTicked(size_t(i))) {
            const ResultRule* rule = rules.For(engine.Title);
            if (inputs.Filter.ResultsOnly && rule == nullptr &&
                std::find(wb.EnginesWithoutRule.begin(), wb.EnginesWithoutRule.end(),
                          engine.Title) == wb.EnginesWithoutRule.end()) {
                wb.EnginesWithoutRule.push_back(engine.Title);
            }
            wb.LastRun.Add(SearchEngineLine(wb, engine, query, phrase, inputs.Filter, rule));
        }
        wb.Port.SetProgressPosition(0);
        wb.Port.ProcessMessages();
        if (StopNoticed(wb)) {
            break;
        }
        wb.Port.SetProgressPosition(i);
    }
    wb.Port.SetProgressPosition(0);
    wb.RedirectRow = -1;
}

void btnStopClick(Workbench& wb) {
    wb.StopRequested = true;
    try {
        wb.get2.Abort();
        wb.Transfers.AbortAll();
    } catch (const std::exception&) {
        // Nothing under way to abort, or the abort failed: the flag alone ends the run.
    }
    wb.RedirectRow = -1;
}

} // namespace vestrel
