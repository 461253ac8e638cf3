#include "search/phrase_search.h"

#include "common/errors.h"
#include "common/search_engine.h"
#include "common/tick_count.h"
#include "search/blocked_page.h"
#include "search/harvest.h"
#include "search/link_probes.h"
#include "web/failure_words.h"
#include "web/http_request.h"
#include "web/page_download.h"
#include "web/url_tools.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace vestrel {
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

// How long a pause is slept in one go: Stop is heard after each slice.
constexpr auto kPauseSlice = std::chrono::milliseconds(15);

// After a step: the animation shows whether the run goes on; true when it is to end.
bool StopNoticed(const SearchContext& context) {
    context.Port.SetBusy(!context.Stop.Requested());
    return context.Stop.Requested();
}

class PhraseSearch {
public:
    PhraseSearch(const PhraseRun& run, const std::string& phrase) : run_(run), phrase_(phrase) {}
    ~PhraseSearch() {
        // Requests still under way write into the asks below.
        for (const std::unique_ptr<EngineAsk>& ask : asks_) {
            if (ask && ask->At == Stage::Fetching) {
                run_.Context.Net.Transfers().Drop(ask->Id);
            }
            // A page fetched ahead whose turn never came leaves nothing in the cache.
            if (ask && ask->Download) {
                ask->Download->Discard();
            }
        }
    }
    PhraseSearch(const PhraseSearch&) = delete;
    PhraseSearch& operator=(const PhraseSearch&) = delete;

    void Run(const std::vector<SearchEngine>& engines, const EngineRules& rules);

private:
    enum class Stage { Suspended, Waiting, Fetching, Arrived, Harvested };

    struct EngineAsk {
        const SearchEngine* Engine = nullptr;
        std::string Query;
        std::string Base; // scheme, "//" and host of the engine
        const ResultRule* Rule = nullptr;
        Stage At = Stage::Waiting;
        EngineOutcome Outcome;
        std::string Path;
        std::unique_ptr<PageDownload> Download;
        TransferId Id = 0;
        HttpResult Http;
        std::optional<CacheFile> Cache;
        std::optional<ResultsPage> Page;
        size_t FirstLink = 0;
        size_t LinkCount = 0;
    };

    // Starts the fetches whose engine may be asked now: the one whose turn it is, and those after
    // it while more than one request may be in flight.
    void StartDue(size_t turn);
    void StartFetch(EngineAsk& ask);
    // Harvests the pages that have come, in list order, and hands their links to the probes.
    void HarvestArrived();
    void Harvest(EngineAsk& ask);
    // Waits, pumping, until the page of `turn` is harvested or Stop is pressed.
    void WaitForPage(size_t turn);
    void AdmitLinks(size_t turn);

    const PhraseRun& run_;
    const std::string& phrase_;
    std::vector<std::unique_ptr<EngineAsk>> asks_; // one per engine line; null where not ticked
    std::optional<LinkProbes> probes_;
    size_t harvested_ = 0; // engine lines whose pages are harvested (or have none)
};

void PhraseSearch::StartFetch(EngineAsk& ask) {
    Network& net = run_.Context.Net;
    const std::string cacheFolder = run_.Context.Paths.CacheFolder();
    std::error_code ignored;
    // A missing cache folder would fail every search; creating it costs nothing.
    std::filesystem::create_directories(cacheFolder, ignored);
    ask.Path = NewCachePath(cacheFolder);
    ask.Download = std::make_unique<PageDownload>(run_.Context.Port, ask.Path);
    HttpRequest request = ask.Download->Request(net, ask.Query);
    ask.At = Stage::Fetching;
    EnginePace& pace = run_.Pace;
    ask.Id = net.Transfers().Add(std::move(request), [&ask, &pace](const HttpResult& result) {
        ask.Http = result;
        ask.At = Stage::Arrived;
        pace.Asked(ask.Engine->Title, EnginePace::Clock::now());
    });
}

void PhraseSearch::StartDue(size_t turn) {
    const bool ahead = run_.Context.Net.Limits.MaxInFlight > 1;
    const auto now = EnginePace::Clock::now();
    for (size_t k = turn; k < asks_.size() && (k == turn || ahead); ++k) {
        EngineAsk* ask = asks_[k].get();
        if (ask != nullptr && ask->At == Stage::Waiting && !run_.Context.Stop.Requested() &&
            run_.Pace.DueAt(ask->Engine->Title) <= now) {
            StartFetch(*ask);
        }
    }
}

void PhraseSearch::HarvestArrived() {
    while (harvested_ < asks_.size()) {
        EngineAsk* ask = asks_[harvested_].get();
        if (ask != nullptr && ask->At != Stage::Suspended) {
            if (ask->At != Stage::Arrived) {
                return;
            }
            Harvest(*ask);
        }
        ++harvested_;
    }
}

void PhraseSearch::Harvest(EngineAsk& ask) {
    const SearchContext& context = run_.Context;
    EngineOutcome& outcome = ask.Outcome;
    ask.At = Stage::Harvested;
    DownloadResult download = ask.Download->Finish(ask.Http.Succeeded());
    ask.Download.reset();
    download.Http = ask.Http;
    if (download.WriteFailed) {
        // A page the disk could not take would be harvested as an empty page: no rows, no word.
        throw FileCreateError(ask.Path);
    }
    JudgeDownload(outcome, download.Http, context.Net.Downloads);
    if (!download.FileExists) {
        if (outcome.Reason.empty()) {
            outcome.Verdict = EngineVerdict::Failed;
            outcome.Reason = "empty page";
        }
    } else {
        ask.Cache.emplace(ask.Path);
        if (!OverALimit(download.Http)) {
            // Under "Results only" the links a rule drops are not listed, so never requested.
            ask.Page.emplace(run_.Options.Filter, ask.Rule);
            ask.Page->Harvest(ask.Cache->Path(), ask.Base, [&context] {
                context.Port.ProcessMessages();
                return !context.Stop.Requested();
            });
            const LinkList& links = ask.Page->Listed();
            outcome.Links = links.size();
            if (outcome.Verdict == EngineVerdict::Answered) {
                if (std::string blocked = BlockedPageReason(PageStart(ask.Cache->Path()), phrase_);
                    !blocked.empty()) {
                    outcome.Verdict = EngineVerdict::Blocked;
                    outcome.Reason = std::move(blocked);
                } else if (links.size() == 0) {
                    // Results only never falls back to every link: a rule that kept nothing of
                    // a page with links says so.
                    outcome.Verdict = EngineVerdict::Failed;
                    outcome.Reason = ask.Page->Filtering() && ask.Page->AllLinks() > 0
                                         ? kRuleKeptNothing
                                         : "page with no links";
                } else if (ask.Page->Filtering() &&
                           FarFewerThanUsual(run_.Report, ask.Engine->Title, links.size())) {
                    outcome.RuleNote = kRuleKeptFewer;
                }
            }
            // A blocked page's links are the challenge's own, not results.
            if (outcome.Verdict != EngineVerdict::Blocked) {
                ask.FirstLink = probes_->Append(ask.Base, links);
                ask.LinkCount = links.size();
            }
        }
    }
    if (outcome.Verdict == EngineVerdict::Blocked) {
        const auto now = EnginePace::Clock::now();
        run_.Pace.Blocked(ask.Engine->Title, outcome.Reason, now);
        if (const auto suspension = run_.Pace.SuspendedAt(ask.Engine->Title, now)) {
            outcome.SuspendedUntil = WallSeconds(suspension->Until);
        }
    }
}

void PhraseSearch::WaitForPage(size_t turn) {
    const SearchContext& context = run_.Context;
    TransferSet& transfers = context.Net.Transfers();
    for (;;) {
        StartDue(turn);
        HarvestArrived();
        if (harvested_ > turn) {
            return;
        }
        // Stop has aborted a page under way: it ends as "stopped"; a page not yet asked is not.
        if (context.Stop.Requested() && asks_[turn]->At != Stage::Fetching) {
            return;
        }
        if (!transfers.Idle()) {
            transfers.Step();
            continue;
        }
        // Nothing in flight: the engine's pause is running. It passes in slices, so Stop ends it.
        const auto due = run_.Pace.DueAt(asks_[turn]->Engine->Title);
        const auto left = due - EnginePace::Clock::now();
        std::this_thread::sleep_for(std::clamp<EnginePace::Clock::duration>(
            left, EnginePace::Clock::duration::zero(), kPauseSlice));
        context.Port.ProcessMessages();
    }
}

void PhraseSearch::AdmitLinks(size_t turn) {
    EngineAsk& ask = *asks_[turn];
    const SearchContext& context = run_.Context;
    RunPort& port = context.Port;
    EngineOutcome& outcome = ask.Outcome;
    const int count = static_cast<int>(ask.LinkCount);
    port.SetProgressMax(count - 1);
    const size_t rowsBefore = context.Rows.Count();
    for (int n = 0; n < count; ++n) {
        const bool admitted = probes_->Admit(ask.FirstLink + size_t(n), ask.Engine->Title, phrase_);
        if (admitted) {
            port.SetProgressPosition(n);
            port.ProcessMessages();
        }
        // A duplicate leaves the progress alone, but Stop is heard after it too: a page of
        // repeats behind a silent server would otherwise cost one stalled probe per repeat.
        if ((admitted || context.Stop.Requested()) && StopNoticed(run_.Context)) {
            if (outcome.Verdict == EngineVerdict::Answered && n + 1 < count) {
                outcome.Verdict = EngineVerdict::Stopped;
                outcome.Reason = "stopped";
            }
            break;
        }
        StartDue(turn);
        HarvestArrived();
    }
    if (ask.Page) {
        ask.Page->Keep(ask.Engine->Title, phrase_, run_.Probes);
    }
    const size_t rowsAfter = context.Rows.Count();
    outcome.Rows = rowsAfter > rowsBefore ? rowsAfter - rowsBefore : 0;
}

void PhraseSearch::Run(const std::vector<SearchEngine>& engines, const EngineRules& rules) {
    const SearchContext& context = run_.Context;
    const SearchOptions& options = run_.Options;
    RunPort& port = context.Port;
    const std::string searchText =
        UrlEncode(SearchText(phrase_, options.Whole1, options.Whole2), true);
    const auto now = EnginePace::Clock::now();
    asks_.resize(engines.size());
    for (size_t i = 0; i < engines.size(); ++i) {
        const SearchEngine& engine = engines[i];
        if (!options.IsTicked(i)) {
            continue;
        }
        auto ask = std::make_unique<EngineAsk>();
        ask->Engine = &engine;
        ask->Query = engine.BeforeTerm + searchText + engine.AfterTerm;
        ask->Base = EngineBase(engine.BeforeTerm);
        ask->Rule = rules.For(engine.Title);
        ask->Outcome.Engine = engine.Title;
        ask->Outcome.Phrase = phrase_;
        if (const auto suspension = run_.Pace.SuspendedAt(engine.Title, now)) {
            ask->At = Stage::Suspended;
            ask->Outcome.Verdict = EngineVerdict::Suspended;
            ask->Outcome.Reason = suspension->Reason;
            ask->Outcome.SuspendedUntil = WallSeconds(suspension->Until);
        }
        asks_[i] = std::move(ask);
    }
    context.Net.BeginTransfers();
    probes_.emplace(context, run_.Probes);
    const int count = static_cast<int>(engines.size());
    for (int i = 0; i < count; ++i) {
        EngineAsk* ask = asks_[size_t(i)].get();
        port.SetProgressMax(count - 1);
        if (ask != nullptr) {
            run_.CurrentEngine = ask->Engine->Title;
            if (options.Filter.ResultsOnly && ask->Rule == nullptr && ask->At != Stage::Suspended) {
                run_.Report.NoteWithoutRule(ask->Engine->Title);
            }
            if (ask->At != Stage::Suspended) {
                WaitForPage(size_t(i));
                if (ask->At == Stage::Harvested) {
                    AdmitLinks(size_t(i));
                }
            }
            if (ask->At == Stage::Harvested || ask->At == Stage::Suspended) {
                run_.Report.Add(ask->Outcome);
            }
        }
        port.SetProgressPosition(0);
        port.ProcessMessages();
        if (StopNoticed(run_.Context)) {
            break;
        }
        port.SetProgressPosition(i);
    }
    port.SetProgressPosition(0);
}

} // namespace

void SearchPhrase(const PhraseRun& run, const std::string& phrase,
                  const std::vector<SearchEngine>& engines, const EngineRules& rules) {
    PhraseSearch search(run, phrase);
    search.Run(engines, rules);
}

} // namespace vestrel
