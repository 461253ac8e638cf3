#include "search/search_run.h"

#include "common/errors.h"
#include "common/search_engine.h"
#include "common/tick_count.h"
#include "engines/engine_list.h"
#include "search/blocked_page.h"
#include "search/harvest.h"
#include "search/link_probes.h"
#include "web/failure_words.h"
#include "web/page_download.h"
#include "web/url_tools.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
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

} // namespace

bool SearchOptions::IsTicked(size_t engine) const {
    return !Ticked || (engine < Ticked->size() && (*Ticked)[engine]);
}

SearchRun::SearchRun(const SearchContext& context, SearchOptions options)
    : context_(context), options_(std::move(options)) {}

bool SearchRun::StopNoticed() {
    context_.Port.SetBusy(!context_.Stop.Requested());
    return context_.Stop.Requested();
}

void SearchRun::Run(const std::vector<std::string>& phrases) {
    context_.Stop.Clear();
    for (const std::string& phrase : phrases) {
        SearchPhrase(phrase);
        if (context_.Stop.Requested()) {
            break;
        }
    }
}

void SearchRun::SearchPhrase(const std::string& phrase) {
    RunPort& port = context_.Port;
    // Lines that give no field are neither engines nor picker entries: the k-th engine read
    // here is the picker's entry k.
    const std::vector<SearchEngine> engines = ReadEngineList(context_.Paths.EngineListPath());
    // Read with the engine list, so that a rule learned between phrases counts at the next.
    const EngineRules rules = options_.Filter.ResultsOnly
                                  ? EngineRules::Read(context_.Paths.EngineListPath())
                                  : EngineRules();
    const int count = static_cast<int>(engines.size());
    const std::string searchText =
        UrlEncode(SearchText(phrase, options_.Whole1, options_.Whole2), true);
    context_.Stop.Clear();
    for (int i = 0; i < count; ++i) {
        const SearchEngine& engine = engines[size_t(i)];
        port.SetProgressMax(count - 1);
        engineBase_ = EngineBase(engine.BeforeTerm);
        currentEngine_ = engine.Title;
        const std::string query = engine.BeforeTerm + searchText + engine.AfterTerm;
        if (options_.IsTicked(size_t(i))) {
            const ResultRule* rule = rules.For(engine.Title);
            if (options_.Filter.ResultsOnly && rule == nullptr) {
                report_.NoteWithoutRule(engine.Title);
            }
            report_.Add(AskEngine(engine, query, phrase, rule));
        }
        port.SetProgressPosition(0);
        port.ProcessMessages();
        if (StopNoticed()) {
            break;
        }
        port.SetProgressPosition(i);
    }
    port.SetProgressPosition(0);
}

EngineOutcome SearchRun::AskEngine(const SearchEngine& engine, const std::string& query,
                                   const std::string& phrase, const ResultRule* rule) {
    RunPort& port = context_.Port;
    EngineOutcome outcome;
    outcome.Engine = engine.Title;
    outcome.Phrase = phrase;
    const std::string cacheFolder = context_.Paths.CacheFolder();
    std::error_code ignored;
    // A missing cache folder would fail every search; creating it costs nothing.
    std::filesystem::create_directories(cacheFolder, ignored);

    const std::string path = NewCachePath(cacheFolder);
    const DownloadResult download = DownloadToFile(context_.Net, port, path, query);
    if (download.WriteFailed) {
        // A page the disk could not take would be harvested as an empty page: no rows, no word.
        throw FileCreateError(path);
    }
    JudgeDownload(outcome, download.Http, context_.Net.Downloads);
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
    ResultsPage page(options_.Filter, rule);
    page.Harvest(cache.Path(), engineBase_, [this, &port] {
        port.ProcessMessages();
        return !context_.Stop.Requested();
    });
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
    port.SetProgressMax(count - 1);
    const size_t rowsBefore = context_.Rows.Count();
    {
        LinkProbes probes(context_, probes_, engineBase_, links);
        for (int n = 0; n < count; ++n) {
            const bool admitted = probes.Admit(size_t(n), engine.Title, phrase);
            if (admitted) {
                port.SetProgressPosition(n);
                port.ProcessMessages();
            }
            // A duplicate leaves the progress alone, but Stop is heard after it too: a page of
            // repeats behind a silent server would otherwise cost one stalled probe per repeat.
            if ((admitted || context_.Stop.Requested()) && StopNoticed()) {
                if (outcome.Verdict == EngineVerdict::Answered && n + 1 < count) {
                    outcome.Verdict = EngineVerdict::Stopped;
                    outcome.Reason = "stopped";
                }
                break;
            }
        }
    }
    page.Keep(engine.Title, phrase, probes_);
    const size_t rowsAfter = context_.Rows.Count();
    outcome.Rows = rowsAfter > rowsBefore ? rowsAfter - rowsBefore : 0;
    return outcome;
}

} // namespace vestrel
