#include "search/run/search_run.h"

#include "engines/engine_list.h"
#include "engines/result_profiles.h"
#include "search/run/phrase_search.h"
#include "web/kept_cookies.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>

namespace vestrel {

SearchRun::SearchRun(const SearchContext& context, SearchOptions options, SearchJournal* journal)
    : context_(context), options_(std::move(options)), journal_(journal),
      pace_(options_.EnginePause, options_.CoolDown), cache_(context_.Paths.CacheFolder()) {
    // Through a list of proxies each engine is paced per proxy not set aside.
    pace_.SetLanes(
        [&net = context_.Net](EnginePace::Clock::time_point now) { return net.Lanes(now); });
}

SearchRun::~SearchRun() = default;

void SearchRun::Run(const std::vector<std::string>& phrases, const SearchResume* resume) {
    context_.Stop.Clear();
    started_ = std::chrono::steady_clock::now();
    phrases_ = phrases.size();
    phrasesDone_ = 0;
    // The run's pages go with the run, also when an error ends it.
    struct CloseCache {
        RunCache& Cache;
        ~CloseCache() { Cache.Close(); }
    } closeCache{cache_};
    // Phrases made ahead drop their pages before the cache closes, however the run ends.
    struct DropAhead {
        std::deque<AheadPhrase>& Ahead;
        ~DropAhead() { Ahead.clear(); }
    } dropAhead{ahead_};
    context_.Net.Pool().Forget();
    context_.Net.ForgetCookies();
    LoadKeptCookies(context_.Net);
    // The cookies the engines set are kept however the run ends.
    struct KeepCookies {
        Network& Net;
        ~KeepCookies() { SaveKeptCookies(Net); }
    } keepCookies{context_.Net};
    std::vector<FinishedPage> finished;
    if (resume != nullptr) {
        TakeOver(phrases, *resume);
        for (const FinishedPage& page : resume->Pages) {
            if (page.Phrase == phrasesDone_) {
                finished.push_back(page);
            }
        }
    }
    const size_t goOnAt = phrasesDone_;
    for (size_t index = goOnAt; index < phrases.size(); ++index) {
        AskPhrase(phrases, index, index == goOnAt ? &finished : nullptr);
        report_.SetProxiesSetAside(context_.Net.Pool().SetAsides());
        if (context_.Stop.Requested()) {
            break;
        }
        if (journal_ != nullptr) {
            journal_->PhraseFinished(index);
        }
        ++phrasesDone_;
    }
}

void SearchRun::TakeOver(const std::vector<std::string>& phrases, const SearchResume& resume) {
    phrasesDone_ = std::min(resume.PhrasesDone, phrases.size());
    resumedRowsFrom_ = resume.PhraseRowsFrom;
    resumedSeen_ = resume.Seen;
    for (const std::string& engine : resume.WithoutRule) {
        report_.NoteWithoutRule(engine);
    }
    for (const FinishedPage& page : resume.Pages) {
        if (page.Phrase >= phrases.size()) {
            continue;
        }
        EngineOutcome outcome = page.Outcome;
        outcome.Phrase = phrases[page.Phrase];
        if (outcome.Verdict == EngineVerdict::Blocked) {
            pace_.RestoreBlock(outcome.Engine, outcome.Reason,
                               SteadyMoment(outcome.SuspendedUntil));
        }
        report_.Add(std::move(outcome));
    }
}

namespace {

// The file's bytes, or a mark that it could not be read.
std::string BytesOrMissing(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::string(1, '\0');
    }
    return "+" + std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

std::string SearchRun::ListsAsRead() const {
    const std::string list = context_.Paths.EngineListPath();
    std::string bytes = BytesOrMissing(list);
    return std::to_string(bytes.size()) + ":" + bytes + BytesOrMissing(ProfilesPath(list));
}

std::unique_ptr<PhraseSearch> SearchRun::MakePhrase(const std::vector<std::string>& phrases,
                                                    std::size_t index,
                                                    const std::vector<FinishedPage>* finished) {
    // Lines that give no field are neither engines nor picker entries: the k-th engine read
    // here is the picker's entry k.
    std::vector<SearchEngine> engines = ReadEngineList(context_.Paths.EngineListPath());
    // Read with the engine list, so that a rule learned between phrases counts at the next;
    // the next-page rules count whenever more than one page is read.
    EngineRules rules = options_.Filter.ResultsOnly || options_.Pages > 1 ||
                                context_.Net.Style == RequestStyle::Browser
                            ? EngineRules::Read(context_.Paths.EngineListPath())
                            : EngineRules();
    return std::make_unique<PhraseSearch>(
        PhraseRun{context_, options_, probes_, pace_, report_, currentEngine_, cache_, index,
                  journal_, finished, resumedRowsFrom_, &resumedSeen_, [this] { PumpAhead(); }},
        phrases[index], std::move(engines), std::move(rules));
}

void SearchRun::AskPhrase(const std::vector<std::string>& phrases, std::size_t index,
                          const std::vector<FinishedPage>* finished) {
    std::unique_ptr<PhraseSearch> search;
    if (!ahead_.empty() && ahead_.front().Index == index) {
        AheadPhrase made = std::move(ahead_.front());
        ahead_.pop_front();
        if (made.Lists == ListsAsRead()) {
            search = std::move(made.Search);
        } else {
            // The phrases after it were made from the same lists, or older ones.
            ahead_.clear();
        }
    }
    if (!search) {
        search = MakePhrase(phrases, index, finished);
    }
    context_.Stop.Clear();
    current_ = search.get();
    struct NoCurrent {
        PhraseSearch*& Current;
        ~NoCurrent() { Current = nullptr; }
    } noCurrent{current_};
    FillAhead(phrases, index);
    search->Run();
}

void SearchRun::FillAhead(const std::vector<std::string>& phrases, std::size_t index) {
    if (context_.Net.Limits.MaxInFlight <= 1) {
        return;
    }
    while (ahead_.size() < size_t(std::max(options_.PhrasesAhead, 0))) {
        const std::size_t next = index + 1 + ahead_.size();
        if (next >= phrases.size()) {
            return;
        }
        AheadPhrase made;
        made.Index = next;
        try {
            made.Lists = ListsAsRead();
            made.Search = MakePhrase(phrases, next, nullptr);
        } catch (...) {
            // Its turn reads the lists again and reports what fails.
            return;
        }
        ahead_.push_back(std::move(made));
    }
}

void SearchRun::PumpAhead() {
    if (current_ == nullptr) {
        return;
    }
    std::vector<const PhraseSearch*> before{current_};
    for (const AheadPhrase& next : ahead_) {
        next.Search->Ahead(before);
        before.push_back(next.Search.get());
    }
}

RunProgress SearchRun::Progress() const {
    RunProgress progress;
    progress.PhrasesDone = phrasesDone_;
    progress.Phrases = phrases_;
    progress.Rows = context_.Rows.Count();
    const auto now = std::chrono::steady_clock::now();
    progress.Suspended = pace_.SuspendedCount(now);
    progress.Gone = now - started_;
    return progress;
}

namespace {

// "0:42", "1:02:03".
std::string ClockWords(std::chrono::steady_clock::duration span) {
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(span).count();
    const long long h = seconds / 3600;
    const long long m = seconds / 60 % 60;
    const long long s = seconds % 60;
    char text[32];
    if (h > 0) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", h, m, s);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", m, s);
    }
    return text;
}

} // namespace

std::string ProgressWords(const RunProgress& progress) {
    std::string words =
        std::to_string(progress.PhrasesDone) + "/" + std::to_string(progress.Phrases) +
        (progress.Phrases == 1 ? " phrase, " : " phrases, ") + CountWords(progress.Rows, "row");
    if (progress.Suspended > 0) {
        words += ", " + std::to_string(progress.Suspended) + " suspended";
    }
    words += ", " + ClockWords(progress.Gone) + " gone";
    if (progress.PhrasesDone > 0 && progress.PhrasesDone < progress.Phrases) {
        const auto left =
            progress.Gone / progress.PhrasesDone * (progress.Phrases - progress.PhrasesDone);
        words += ", ~" + ClockWords(left) + " left";
    }
    return words;
}

} // namespace vestrel