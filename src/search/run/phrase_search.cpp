#include "search/run/phrase_search.h"

#include "common/ascii.h"
#include "common/errors.h"
#include "common/search_engine.h"
#include "search/harvest/blocked_page.h"
#include "search/harvest/consent_page.h"
#include "search/harvest/harvest.h"
#include "search/paging/next_link.h"
#include "search/paging/next_page_rule.h"
#include "search/run/link_probes.h"
#include "web/failure_words.h"
#include "web/http_request.h"
#include "web/page_download.h"
#include "web/proxy_pool.h"
#include "web/same_result.h"
#include "web/url_tools.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace vestrel {
namespace {

std::string SearchText(const std::string& phrase, bool whole1, bool whole2) {
    if (whole1 && !whole2) {
        return "\"" + phrase + "\"";
    }
    return phrase;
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
// How the result page's request ended, before its links are looked at.
void JudgeDownload(EngineOutcome& outcome, const HttpResult& http, const DownloadLimits& limits) {
    outcome.Retries = http.Retries;
    outcome.PageBytes = http.BytesReceived;
    outcome.Proxy = http.Proxy;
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

// Where a page address stands for what is fetched: its "#part" is the browser's alone.
std::string PageKey(const std::string& address) {
    return address.substr(0, address.find('#'));
}

// The pages of engine `engine` a cut run finished for this phrase, in order.
std::vector<const FinishedPage*> FinishedOf(const PhraseRun& run, size_t engine) {
    std::vector<const FinishedPage*> pages;
    if (run.Finished != nullptr) {
        for (const FinishedPage& page : *run.Finished) {
            if (page.Engine == engine) {
                pages.push_back(&page);
            }
        }
    }
    return pages;
}

} // namespace

class PhraseSearch::Work {
public:
    Work(PhraseRun run, std::string phrase, std::vector<SearchEngine> engines, EngineRules rules)
        : run_(std::move(run)), phrase_(std::move(phrase)), engines_(std::move(engines)),
          rules_(std::move(rules)) {
        Prepare();
    }
    ~Work() {
        for (const std::unique_ptr<EngineAsk>& ask : asks_) {
            if (ask) {
                DropPagesAfter(*ask, 0);
                if (!ask->Pages.empty()) {
                    Drop(*ask->Pages.front());
                }
            }
        }
    }
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

    void Ahead(const std::vector<const PhraseSearch*>& before);
    bool DoneAsking(const std::string& engine) const;
    void Run();

private:
    enum class Stage { Waiting, Fetching, Arrived, Harvested, Dropped };

    // One result page of one engine.
    struct PageAsk {
        int Number = 1;
        std::string Address;
        Stage At = Stage::Waiting;
        EngineOutcome Outcome;
        std::string Path;
        std::unique_ptr<PageDownload> Download;
        TransferId Id = 0;
        std::string Lane; // the proxy it is asked through (without password); "" for none
        HttpResult Http;
        std::optional<CacheFile> Cache;
        std::optional<ResultsPage> Page;
        bool Appended = false; // its links are with the probes
        size_t FirstLink = 0;
        size_t LinkCount = 0;
        std::vector<std::string> Fresh;  // what it listed first of the engine's pages
        std::vector<std::string> Ranked; // the results it ranked first, for the journal
        bool Sent = false;               // its fetch has been started once
    };

    // The pages of one engine for the phrase, asked one after another.
    struct EngineAsk {
        const SearchEngine* Engine = nullptr;
        std::string Base;  // scheme, "//" and host of the engine
        std::string Query; // the address of its first page
        // Its pages for the phrase were all finished by a cut run.
        bool Done = false;
        const ResultRule* Rule = nullptr;
        const ResultBlock* Block = nullptr;
        const NextPageRule* NextRule = nullptr;
        std::string Cookies; // its line's own, for the browser style
        bool Suspended = false;
        EngineOutcome SuspendedOutcome;
        std::vector<std::unique_ptr<PageAsk>> Pages;
        std::set<std::string> Read;             // the page addresses asked
        std::unordered_set<std::string> Listed; // the addresses its pages listed
        // The rank of each result its pages listed so far, by SameResultKey.
        std::unordered_map<std::string, int> Ranks;
    };

    // The details the listed links of a page begin with: their ranks go on from the engine's
    // earlier pages.
    std::vector<LinkDetails> DetailsOf(EngineAsk& ask, PageAsk& page) const;

    // The engines' asks, every ticked engine with its first page waiting (or where a cut run's
    // pages led); whether an engine is suspended is decided when the phrase's turn comes.
    void Prepare();
    // At the turn: an engine suspended now whose first page was not fetched ahead is not asked.
    void SuspendAtTurn();
    // The rule's note on a first page that kept far fewer links than the engine's usual, told
    // against the report of the pages before it.
    void NoteFewer(EngineAsk& ask, PageAsk& page);
    PageAsk* NewPage(EngineAsk& ask, int number, std::string address);
    // Starts the fetches whose engine may be asked now: the page whose turn it is, and the
    // pages waiting after it while more than one request may be in flight.
    void StartDue(size_t engine, size_t page);
    void StartFetch(EngineAsk& ask, PageAsk& page);
    // Harvests every page that has come, in whatever order, and hands their links to the
    // probes in list order: an engine's pages one after another, then the next engine's.
    void HarvestArrived();
    void Harvest(EngineAsk& ask, PageAsk& page);
    void AppendInOrder();
    // Where a harvested page leads on; empty when the engine's pages end with it.
    std::string NextAddress(EngineAsk& ask, PageAsk& page, NextLinkFinder& finder);
    // Waits, pumping, until the page is harvested and its links are with the probes, or Stop.
    void WaitForPage(size_t engine, size_t page);
    void AdmitLinks(size_t engine, size_t page);
    void Drop(PageAsk& page);
    void DropPagesAfter(EngineAsk& ask, size_t page);

    const PhraseRun run_;
    const std::string phrase_;
    const std::vector<SearchEngine> engines_; // never changed: the asks point into it
    const EngineRules rules_;
    std::vector<std::unique_ptr<EngineAsk>> asks_; // one per engine line; null where not ticked
    std::exception_ptr aheadFailure_;              // what went wrong before the turn
    std::optional<LinkProbes> probes_;
    size_t appendEngine_ = 0; // the engine line and page whose links go to the probes next
    size_t appendPage_ = 0;
};

PhraseSearch::Work::PageAsk* PhraseSearch::Work::NewPage(EngineAsk& ask, int number,
                                                         std::string address) {
    auto page = std::make_unique<PageAsk>();
    page->Number = number;
    page->Address = std::move(address);
    page->Outcome.Engine = ask.Engine->Title;
    page->Outcome.Phrase = phrase_;
    page->Outcome.Page = number;
    ask.Read.insert(PageKey(page->Address));
    ask.Pages.push_back(std::move(page));
    return ask.Pages.back().get();
}

void PhraseSearch::Work::Drop(PageAsk& page) {
    // Requests still under way write into the page.
    if (page.At == Stage::Fetching) {
        run_.Context.Net.Transfers().Drop(page.Id);
    }
    // A page fetched ahead whose turn never came leaves nothing in the cache.
    if (page.Download) {
        page.Download->Discard();
        page.Download.reset();
    }
    page.Cache.reset();
    page.At = Stage::Dropped;
}

void PhraseSearch::Work::DropPagesAfter(EngineAsk& ask, size_t page) {
    for (size_t k = page + 1; k < ask.Pages.size(); ++k) {
        Drop(*ask.Pages[k]);
    }
}

void PhraseSearch::Work::StartFetch(EngineAsk& ask, PageAsk& page) {
    Network& net = run_.Context.Net;
    page.Path = run_.Cache.NewPagePath();
    page.Download = std::make_unique<PageDownload>(run_.Context.Port, page.Path);
    page.Download->KeepLoweredStart(kBlockScanBytes);
    HttpRequest request = page.Download->Request(net, page.Address);
    EnginePace& pace = run_.Pace;
    const std::string& title = ask.Engine->Title;
    const std::optional<std::string> lane = pace.LaneFor(title, EnginePace::Clock::now());
    if (!lane) {
        // Every proxy of the list is set aside: the page fails at once.
        page.Http = HttpResult();
        page.Http.Location = page.Address;
        page.Http.Status = kClientFailureStatus;
        page.Http.Error = kNoProxyLeft;
        page.Http.Failure = HttpFailure::NoProxy;
        page.At = Stage::Arrived;
        return;
    }
    page.Lane = *lane;
    if (request.Style == RequestStyle::Browser) {
        // What the engine sets goes back to it alone, through the proxy it was set for.
        request.Cookies = net.Jar(title + '\n' + page.Lane);
        request.SentCookies = ask.Cookies;
    }
    ProxyPool& pool = net.Pool();
    if (const std::optional<std::size_t> proxy = pool.Find(page.Lane); proxy && !lane->empty()) {
        request.Proxy.Mode = ProxyMode::Manual;
        request.Proxy.Address = pool.Address(*proxy);
    }
    page.At = Stage::Fetching;
    page.Sent = true;
    page.Id = net.Transfers().Add(
        std::move(request), [&page, &pace, &title, &pool](const HttpResult& result) {
            const auto now = EnginePace::Clock::now();
            if (!page.Lane.empty() && IsProxyFailure(result, true)) {
                // The proxy's failure, not the engine's: the page is asked again through
                // another proxy as soon as one may ask, and this one is left out a while.
                if (const std::optional<std::size_t> proxy = pool.Find(page.Lane)) {
                    pool.SetAside(*proxy, FailureWords(result, DownloadLimits()), now);
                }
                page.Download->Discard();
                page.Download.reset();
                page.At = Stage::Waiting;
                return;
            }
            page.Http = result;
            page.At = Stage::Arrived;
            pace.Asked(title, page.Lane, now);
        });
}

void PhraseSearch::Work::StartDue(size_t engine, size_t page) {
    if (run_.Context.Stop.Requested()) {
        return;
    }
    const bool ahead = run_.Context.Net.Limits.MaxInFlight > 1;
    const auto now = EnginePace::Clock::now();
    const auto due = [&](EngineAsk& ask, PageAsk& waiting) {
        if (waiting.At == Stage::Waiting && run_.Pace.DueAt(ask.Engine->Title) <= now) {
            StartFetch(ask, waiting);
        }
    };
    EngineAsk& turn = *asks_[engine];
    if (page < turn.Pages.size()) {
        due(turn, *turn.Pages[page]);
    }
    if (!ahead) {
        return;
    }
    for (size_t k = engine; k < asks_.size(); ++k) {
        EngineAsk* ask = asks_[k].get();
        if (ask != nullptr && !ask->Suspended && !ask->Pages.empty()) {
            due(*ask, *ask->Pages.back());
        }
    }
}

void PhraseSearch::Work::HarvestArrived() {
    for (const std::unique_ptr<EngineAsk>& ask : asks_) {
        if (ask && !ask->Pages.empty() && ask->Pages.back()->At == Stage::Arrived) {
            Harvest(*ask, *ask->Pages.back());
        }
    }
    AppendInOrder();
}

void PhraseSearch::Work::AppendInOrder() {
    while (appendEngine_ < asks_.size()) {
        EngineAsk* ask = asks_[appendEngine_].get();
        if (ask != nullptr && !ask->Suspended && !ask->Done) {
            if (appendPage_ >= ask->Pages.size()) {
                return;
            }
            PageAsk& page = *ask->Pages[appendPage_];
            if (page.At == Stage::Harvested) {
                if (!page.Appended && page.Page && page.Outcome.Verdict != EngineVerdict::Blocked &&
                    page.Outcome.Verdict != EngineVerdict::Consent) {
                    page.FirstLink =
                        probes_->Append(ask->Base, page.Page->Listed(), DetailsOf(*ask, page),
                                        page.Page->ListedAddresses());
                    page.LinkCount = page.Page->Listed().size();
                }
                page.Appended = true;
            } else if (page.At != Stage::Dropped) {
                return;
            }
            // The engine's next page, when one is to be read, comes before the next engine's; a
            // harvested page without one is the engine's last, as only a harvest adds a page.
            if (appendPage_ + 1 < ask->Pages.size()) {
                ++appendPage_;
                continue;
            }
        }
        ++appendEngine_;
        appendPage_ = 0;
    }
}

std::vector<LinkDetails> PhraseSearch::Work::DetailsOf(EngineAsk& ask, PageAsk& page) const {
    const std::vector<std::string>& addresses = page.Page->ListedAddresses();
    // The page's texts go on to the links: nothing reads them after.
    std::vector<ResultText> texts = page.Page->TakeListedTexts();
    std::vector<LinkDetails> details(addresses.size());
    for (size_t n = 0; n < addresses.size(); ++n) {
        if (addresses[n].empty()) {
            continue;
        }
        LinkDetails& link = details[n];
        link.Key = SameResultKey(addresses[n]);
        const int next = static_cast<int>(ask.Ranks.size()) + 1;
        const auto [ranked, fresh] = ask.Ranks.emplace(link.Key, next);
        link.Rank = ranked->second;
        if (fresh && run_.Journal != nullptr) {
            page.Ranked.push_back(ranked->first);
        }
        link.Page = page.Number;
        if (n < texts.size()) {
            link.Title = std::move(texts[n].Title);
            link.Snippet = std::move(texts[n].Snippet);
        }
    }
    return details;
}

std::string PhraseSearch::Work::NextAddress(EngineAsk& ask, PageAsk& page, NextLinkFinder& finder) {
    if (page.Number >= run_.Options.Pages || page.Outcome.Verdict != EngineVerdict::Answered ||
        !page.Page) {
        return {};
    }
    // A page that lists nothing but excluded links and those of the engine's earlier pages
    // brings no new row.
    bool fresh = false;
    for (const std::string& address : page.Page->ListedAddresses()) {
        if (!address.empty() && run_.Context.Exclusions.IsAllowed(address)) {
            std::string key = AsciiLower(address);
            if (ask.Listed.insert(key).second) {
                fresh = true;
                if (run_.Journal != nullptr) {
                    page.Fresh.push_back(std::move(key));
                }
            }
        }
    }
    if (!fresh) {
        return {};
    }
    std::vector<std::string> candidates;
    if (ask.NextRule != nullptr && ask.NextRule->Link.empty()) {
        candidates.push_back(CountedPageAddress(*ask.NextRule, ask.Query, page.Number + 1));
    } else if (ask.NextRule != nullptr) {
        candidates = RuleLinks(page.Page->EveryLink(), page.Page->Contexts(), ask.NextRule->Link);
    }
    std::string next = ChooseNextPage(page.Address, candidates, ask.Read);
    // A link rule that finds nothing here leaves the page's own next link to say.
    if (next.empty() && (ask.NextRule == nullptr || !ask.NextRule->Link.empty())) {
        next = ChooseNextPage(page.Address, finder.Candidates(), ask.Read);
    }
    return next;
}

void PhraseSearch::Work::Harvest(EngineAsk& ask, PageAsk& page) {
    const SearchContext& context = run_.Context;
    EngineOutcome& outcome = page.Outcome;
    page.At = Stage::Harvested;
    DownloadResult download = page.Download->Finish(page.Http.Succeeded());
    page.Download.reset();
    download.Http = page.Http;
    if (download.WriteFailed) {
        // A page the disk could not take would be harvested as an empty page: no rows, no word.
        throw FileCreateError(page.Path);
    }
    JudgeDownload(outcome, download.Http, context.Net.Downloads);
    NextLinkFinder finder(page.Number);
    if (!download.FileExists) {
        if (outcome.Reason.empty()) {
            outcome.Verdict = EngineVerdict::Failed;
            outcome.Reason = "empty page";
        }
    } else {
        page.Cache.emplace(page.Path);
        if (!OverALimit(download.Http)) {
            // Under "Results only" the links a rule drops are not listed, so never requested.
            const bool nextByRule = ask.NextRule != nullptr && !ask.NextRule->Link.empty();
            page.Page.emplace(run_.Options.Filter, ask.Rule, nextByRule, ask.Block);
            page.Page->Harvest(
                page.Cache->Path(), ask.Base,
                [&context] {
                    context.Port.ProcessMessages();
                    return !context.Stop.Requested();
                },
                [&finder](const HtmlElement& element) { finder.Take(element); }, true);
            const LinkList& links = page.Page->Listed();
            outcome.Links = links.size();
            if (outcome.Verdict == EngineVerdict::Answered) {
                if (std::string blocked = BlockedReasonOfLowered(download.LoweredStart, phrase_);
                    !blocked.empty()) {
                    outcome.Verdict = EngineVerdict::Blocked;
                    outcome.Reason = std::move(blocked);
                } else if (IsConsentWall(download.Http.Location, download.LoweredStart,
                                         links.size(), page.Page->Filtering())) {
                    // Never results: the engine waits for a consent its cookie would carry.
                    outcome.Verdict = EngineVerdict::Consent;
                    outcome.Reason = kConsentPage;
                } else if (links.size() == 0) {
                    // Results only never falls back to every link: a rule that kept nothing of
                    // a page with links says so.
                    outcome.Verdict = EngineVerdict::Failed;
                    outcome.Reason = page.Page->Filtering() && page.Page->AllLinks() > 0
                                         ? kRuleKeptNothing
                                         : "page with no links";
                }
            }
        }
    }
    if (outcome.Verdict == EngineVerdict::Blocked) {
        const auto now = EnginePace::Clock::now();
        const auto until = run_.Pace.Blocked(ask.Engine->Title, page.Lane, outcome.Reason, now);
        if (until > now) {
            outcome.SuspendedUntil = WallSeconds(until);
        }
    }
    if (std::string next = NextAddress(ask, page, finder); !next.empty()) {
        NewPage(ask, page.Number + 1, std::move(next));
    }
}

void PhraseSearch::Work::WaitForPage(size_t engine, size_t page) {
    const SearchContext& context = run_.Context;
    TransferSet& transfers = context.Net.Transfers();
    EngineAsk& ask = *asks_[engine];
    for (;;) {
        StartDue(engine, page);
        HarvestArrived();
        if (run_.Pump) {
            run_.Pump();
        }
        const PageAsk& turn = *ask.Pages[page];
        if (turn.At == Stage::Harvested && turn.Appended) {
            return;
        }
        // Stop has aborted a page under way: it ends as "stopped"; a page not yet asked is not.
        if (context.Stop.Requested() && turn.At != Stage::Fetching && turn.At != Stage::Arrived) {
            return;
        }
        if (!transfers.Idle()) {
            transfers.Step();
            continue;
        }
        // Nothing in flight: the engine's pause is running. It passes in slices, so Stop ends it.
        const auto due = run_.Pace.DueAt(ask.Engine->Title);
        const auto left = due - EnginePace::Clock::now();
        std::this_thread::sleep_for(std::clamp<EnginePace::Clock::duration>(
            left, EnginePace::Clock::duration::zero(), kPauseSlice));
        context.Port.ProcessMessages();
    }
}

void PhraseSearch::Work::AdmitLinks(size_t engine, size_t pageNumber) {
    EngineAsk& ask = *asks_[engine];
    PageAsk& page = *ask.Pages[pageNumber];
    const SearchContext& context = run_.Context;
    RunPort& port = context.Port;
    EngineOutcome& outcome = page.Outcome;
    const int count = static_cast<int>(page.LinkCount);
    port.SetProgressMax(count - 1);
    const size_t rowsBefore = context.Rows.Count();
    for (int n = 0; n < count; ++n) {
        const bool admitted =
            probes_->Admit(page.FirstLink + size_t(n), ask.Engine->Title, phrase_);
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
        StartDue(engine, pageNumber);
        HarvestArrived();
        if (run_.Pump) {
            run_.Pump();
        }
    }
    if (page.Page) {
        page.Page->Keep(ask.Engine->Title, phrase_, page.Number, run_.Probes);
    }
    const size_t rowsAfter = context.Rows.Count();
    outcome.Rows = rowsAfter > rowsBefore ? rowsAfter - rowsBefore : 0;
}

void PhraseSearch::Work::Prepare() {
    const SearchOptions& options = run_.Options;
    const std::string searchText =
        UrlEncode(SearchText(phrase_, options.Whole1, options.Whole2), true);
    asks_.resize(engines_.size());
    for (size_t i = 0; i < engines_.size(); ++i) {
        const SearchEngine& engine = engines_[i];
        if (!options.IsTicked(i)) {
            continue;
        }
        auto ask = std::make_unique<EngineAsk>();
        ask->Engine = &engine;
        ask->Base = EngineBase(engine.BeforeTerm);
        ask->Query = engine.BeforeTerm + searchText + engine.AfterTerm;
        ask->Rule = rules_.For(engine.Title);
        ask->Block = rules_.BlockFor(engine.Title);
        ask->NextRule = rules_.NextFor(engine.Title);
        ask->Cookies = rules_.CookiesFor(engine.Title);
        const std::vector<const FinishedPage*> finished = FinishedOf(run_, i);
        if (!finished.empty()) {
            // The cut run's pages stand as read: the engine goes on where the last one led.
            for (const FinishedPage* page : finished) {
                ask->Read.insert(PageKey(page->Address));
                ask->Listed.insert(page->Fresh.begin(), page->Fresh.end());
                for (const std::string& key : page->Ranked) {
                    ask->Ranks.emplace(key, static_cast<int>(ask->Ranks.size()) + 1);
                }
            }
            const FinishedPage& last = *finished.back();
            ask->Done = !last.LeadsOn() || last.Outcome.Page >= options.Pages;
            if (!ask->Done) {
                NewPage(*ask, last.Outcome.Page + 1, last.Next);
            }
        } else {
            NewPage(*ask, 1, ask->Query);
        }
        asks_[i] = std::move(ask);
    }
}

void PhraseSearch::Work::SuspendAtTurn() {
    const auto now = EnginePace::Clock::now();
    for (size_t i = 0; i < asks_.size(); ++i) {
        EngineAsk* ask = asks_[i].get();
        if (ask == nullptr || ask->Done || !FinishedOf(run_, i).empty() || ask->Pages.size() != 1 ||
            ask->Pages.front()->Sent) {
            continue;
        }
        const std::string& title = ask->Engine->Title;
        if (const auto suspension = run_.Pace.SuspendedAt(title, now)) {
            ask->Suspended = true;
            Drop(*ask->Pages.front());
            ask->Pages.clear();
            ask->Read.clear();
            EngineOutcome& outcome = ask->SuspendedOutcome;
            outcome.Engine = title;
            outcome.Phrase = phrase_;
            outcome.Verdict = EngineVerdict::Suspended;
            outcome.Reason = suspension->Reason;
            outcome.SuspendedUntil = WallSeconds(suspension->Until);
        }
    }
}

void PhraseSearch::Work::NoteFewer(EngineAsk& ask, PageAsk& page) {
    if (page.Number == 1 && page.Outcome.Verdict == EngineVerdict::Answered && page.Page &&
        page.Page->Filtering() &&
        FarFewerThanUsual(run_.Report, ask.Engine->Title, page.Outcome.Links)) {
        page.Outcome.RuleNote = kRuleKeptFewer;
    }
}

bool PhraseSearch::Work::DoneAsking(const std::string& engine) const {
    for (const std::unique_ptr<EngineAsk>& ask : asks_) {
        if (ask == nullptr || ask->Engine->Title != engine) {
            continue;
        }
        for (const std::unique_ptr<PageAsk>& page : ask->Pages) {
            if (page->At == Stage::Waiting || page->At == Stage::Fetching ||
                page->At == Stage::Arrived) {
                return false;
            }
        }
    }
    return true;
}

void PhraseSearch::Work::Ahead(const std::vector<const PhraseSearch*>& before) {
    const SearchContext& context = run_.Context;
    if (aheadFailure_ || context.Stop.Requested() || context.Net.Limits.MaxInFlight <= 1) {
        return;
    }
    try {
        const auto now = EnginePace::Clock::now();
        for (const std::unique_ptr<EngineAsk>& ask : asks_) {
            if (ask == nullptr || ask->Pages.empty()) {
                continue;
            }
            PageAsk& last = *ask->Pages.back();
            const std::string& title = ask->Engine->Title;
            if (last.At == Stage::Arrived) {
                Harvest(*ask, last);
                continue;
            }
            // The engine is asked in the order of a run one phrase at a time: the earlier
            // phrases' pages of it first, then its pause; one it suspended is left to the turn.
            if (last.At != Stage::Waiting || run_.Pace.DueAt(title) > now ||
                std::any_of(before.begin(), before.end(),
                            [&title](const PhraseSearch* earlier) {
                                return !earlier->DoneAsking(title);
                            }) ||
                run_.Pace.SuspendedAt(title, now) || !run_.Pace.LaneFor(title, now)) {
                continue;
            }
            StartFetch(*ask, last);
        }
    } catch (...) {
        // Its turn reports it, as a run one phrase at a time would.
        aheadFailure_ = std::current_exception();
    }
}

void PhraseSearch::Work::Run() {
    const SearchContext& context = run_.Context;
    const SearchOptions& options = run_.Options;
    RunPort& port = context.Port;
    if (aheadFailure_) {
        std::rethrow_exception(aheadFailure_);
    }
    SuspendAtTurn();
    context.Net.BeginTransfers();
    // The phrases after this one fetch while a probe is waited for, never these probes.
    probes_.emplace(context, run_.Probes, run_.Journal, run_.Pump);
    if (run_.Finished != nullptr) {
        probes_->TakeOver(run_.FinishedRowsFrom, run_.Seen);
    }
    const auto finish = [this](size_t engine, const EngineOutcome& outcome,
                               const std::string& address, std::string next,
                               std::vector<std::string> fresh, std::vector<std::string> ranked) {
        run_.Report.Add(outcome);
        // A page Stop cut short is asked again by a run that goes on.
        if (run_.Journal != nullptr && outcome.Verdict != EngineVerdict::Stopped) {
            run_.Journal->PageFinished({run_.PhraseIndex, engine, outcome, address, std::move(next),
                                        std::move(fresh), std::move(ranked)});
        }
    };
    const int count = static_cast<int>(engines_.size());
    for (int i = 0; i < count; ++i) {
        EngineAsk* ask = asks_[size_t(i)].get();
        port.SetProgressMax(count - 1);
        if (ask != nullptr && !ask->Done) {
            run_.CurrentEngine = ask->Engine->Title;
            if (options.Filter.ResultsOnly && ask->Rule == nullptr && !ask->Suspended) {
                run_.Report.NoteWithoutRule(ask->Engine->Title);
                if (run_.Journal != nullptr) {
                    run_.Journal->NoteWithoutRule(ask->Engine->Title);
                }
            }
            if (ask->Suspended) {
                finish(size_t(i), ask->SuspendedOutcome, {}, {}, {}, {});
            }
            for (size_t k = 0; !ask->Suspended && k < ask->Pages.size(); ++k) {
                PageAsk& page = *ask->Pages[k];
                WaitForPage(size_t(i), k);
                if (page.At != Stage::Harvested) {
                    break;
                }
                NoteFewer(*ask, page);
                AdmitLinks(size_t(i), k);
                finish(size_t(i), page.Outcome, page.Address,
                       k + 1 < ask->Pages.size() ? ask->Pages[k + 1]->Address : std::string(),
                       std::move(page.Fresh), std::move(page.Ranked));
                // The engine's pages end where one brings no new row, or where Stop came.
                if (page.Outcome.Rows == 0 || context.Stop.Requested()) {
                    DropPagesAfter(*ask, k);
                    break;
                }
            }
            // Pages dropped above no longer hold up the next engine's links.
            AppendInOrder();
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

PhraseSearch::PhraseSearch(PhraseRun run, std::string phrase, std::vector<SearchEngine> engines,
                           EngineRules rules)
    : work_(std::make_unique<Work>(std::move(run), std::move(phrase), std::move(engines),
                                   std::move(rules))) {}

PhraseSearch::~PhraseSearch() = default;

void PhraseSearch::Ahead(const std::vector<const PhraseSearch*>& before) {
    work_->Ahead(before);
}

bool PhraseSearch::DoneAsking(const std::string& engine) const {
    return work_->DoneAsking(engine);
}

void PhraseSearch::Run() {
    work_->Run();
}

void SearchPhrase(const PhraseRun& run, const std::string& phrase,
                  const std::vector<SearchEngine>& engines, const EngineRules& rules) {
    PhraseSearch search(run, phrase, engines, rules);
    search.Run();
}

} // namespace vestrel
