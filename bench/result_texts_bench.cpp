// A result's details on the real pages of tests/data/serp-dev (and the held-out tests/data/serp):
// how many titles match the annotation, how many snippets reach a word F1 of 0.8, and on how many
// pages the ranks keep the annotated order, by the shipped rules and by rules learned from two
// marked results with the engine's other pages; printed once. Then what the details cost the
// harvest: each page harvested as a search did before (its links, and under "Results only" their
// contexts and the rule, and each listed link's address), and as it does now with each listed
// link's title, snippet and rank, side by side. The goal: the harvest with details costs at
// most 1.2 times the one without.
#include "common/line_file.h"
#include "common/result_list.h"
#include "documents/details_file.h"
#include "documents/saved_search.h"
#include "engines/result_profiles.h"
#include "search/harvest/harvest.h"
#include "search/paging/next_page_rule.h"
#include "search/rules/result_texts.h"
#include "search/rules/rule_learner.h"
#include "support/real_pages.h"
#include "web/same_result.h"
#include "web/url_tools.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

using namespace vestrel;
using namespace vestrel::test;

namespace {

const std::map<std::string, std::string> kShippedEngines = {
    {"bing", "Bing"}, {"brave", "Brave Search"}, {"yahoo", "Yahoo"}, {"zhwikipedia", "Wikipedia"}};

ProfileRules ShippedRules(const std::string& engine) {
    static const std::vector<EngineProfile> profiles =
        ReadProfiles(std::string(VESTREL_SOURCE_DIR) + "/data/profiles.lst");
    return ParseProfileRules(RuleTextFor(profiles, kShippedEngines.at(engine)));
}

void PrintRow(const std::string& what, const TextTally& t, int width = 28) {
    if (t.Pages == 0) {
        std::printf("%-*s %8s\n", width, what.c_str(), "-");
        return;
    }
    std::printf("%-*s %8zu %8.1f%% %8.1f%% %8.1f%% %6zu\n", width, what.c_str(), t.Results,
                100 * t.TitleShare(), 100 * t.SnippetShare(), 100 * t.OrderShare(), t.Pages);
}

void PrintTables() {
    std::printf("\n%-28s %8s %9s %9s %9s %6s\n", "shipped rule, pages", "results", "titles",
                "snippets", "order", "pages");
    std::map<std::string, TextTally> dev, held;
    for (const RealPage& page : RealPages()) {
        if (!kShippedEngines.contains(page.Engine)) {
            continue;
        }
        const ProfileRules rules = ShippedRules(page.Engine);
        const TextTally tally =
            MeasureTexts(page, rules.Results, rules.Block ? &*rules.Block : nullptr);
        // The pages of tests/data/serp were not looked at while the rules were written.
        const bool heldOut = page.Name == "bing_dan-robitzski_2022" ||
                             page.Name == "brave_copyq_2022" || page.Engine == "zhwikipedia";
        (heldOut ? held : dev)[kShippedEngines.at(page.Engine)].Add(tally);
    }
    for (const auto& [page, engine] : kShippedEngines) {
        if (page != "zhwikipedia") {
            PrintRow(engine + ", serp-dev", dev[engine]);
        }
        PrintRow(engine + ", held out", held[engine]);
    }
    std::printf("\n%-28s %8s %9s %9s %9s %6s\n", "learned rule, pages", "results", "titles",
                "snippets", "order", "pages");
    const std::vector<LearnedTexts> learned =
        MeasureLearnedTexts([](const KeptPage& page, const std::vector<std::string>& marked,
                               const std::vector<const KeptPage*>& others) {
            const ProposedRule proposed = LearnResultRule(page, marked, others);
            return std::pair{proposed.Rule, proposed.Block};
        });
    for (const LearnedTexts& m : learned) {
        PrintRow(m.Engine + ", own page", m.Own);
        PrintRow(m.Engine + ", same generation", m.Others);
        PrintRow(m.Engine + ", held out", m.HeldOut);
    }
    // Where an engine misses, the page that does: each page with the rule learned from it and
    // with those learned from its engine's other pages of the same markup.
    std::printf("\n%-56s %8s %9s %9s %9s %6s\n", "learned rule, per page", "results", "titles",
                "snippets", "order", "rules");
    for (const LearnedTexts& m : learned) {
        if (m.Engine == "all") {
            continue;
        }
        for (const RealPage& page : RealPages()) {
            if (page.Engine != m.Engine) {
                continue;
            }
            const auto own = m.OwnByPage.find(page.Name);
            const auto others = m.OthersByPage.find(page.Name);
            PrintRow(page.Name + ", own", own == m.OwnByPage.end() ? TextTally() : own->second, 56);
            PrintRow(page.Name + ", others'",
                     others == m.OthersByPage.end() ? TextTally() : others->second, 56);
        }
    }
    std::fflush(stdout);
}

struct PageBytes {
    std::string Bytes;
    std::string Base;
    const ResultRule* Rule = nullptr;
    const ResultBlock* Block = nullptr;
};

const std::vector<PageBytes>& Pages() {
    static const std::vector<PageBytes> pages = [] {
        static std::map<std::string, ProfileRules> rules;
        std::vector<PageBytes> all;
        for (const RealPage& page : RealPages()) {
            PageBytes bytes;
            const std::string folder = std::filesystem::exists(std::string(VESTREL_TEST_DATA_DIR) +
                                                               "/serp-dev/" + page.Name + ".html")
                                           ? "/serp-dev/"
                                           : "/serp/";
            bytes.Bytes =
                ReadFileBytes(std::string(VESTREL_TEST_DATA_DIR) + folder + page.Name + ".html");
            bytes.Base = page.Base;
            if (kShippedEngines.contains(page.Engine)) {
                const auto [at, added] = rules.emplace(page.Engine, ShippedRules(page.Engine));
                bytes.Rule = &at->second.Results;
                bytes.Block = at->second.Block ? &*at->second.Block : nullptr;
            }
            all.push_back(std::move(bytes));
        }
        return all;
    }();
    return pages;
}

// 0: every link, no rule; 1: an engine with a rule, not "Results only"; 2: "Results only".
enum Mode { kEveryLink = 0, kRuleNotFiltering = 1, kResultsOnly = 2 };

// The harvest of one page as a search did it before the details and as it does now.
std::size_t HarvestOnce(const PageBytes& page, Mode mode, bool details) {
    const bool rule = mode != kEveryLink && page.Rule != nullptr;
    const bool filtering = rule && mode == kResultsOnly;
    // Before, only "Results only" gathered the links' contexts; the details need them for a
    // rule's blocks.
    const bool contexts = filtering || (details && rule);
    LinkContexts gathered;
    const LinkList links =
        HarvestPage(page.Bytes, page.Base, contexts ? &gathered : nullptr, details);
    std::vector<bool> keep;
    if (rule && (filtering || details)) {
        keep = PageRule(*page.Rule, gathered).MatchAll();
        keep.resize(links.size());
    }
    const LinkList listed = filtering ? links.Selected(keep) : links;
    // Each listed link's address, read once: a search needs it with or without the details (to
    // admit the link, to tell a next page), the details only its rank's key.
    std::vector<std::string> addresses;
    addresses.reserve(listed.size());
    for (std::size_t n = 0; n < listed.size(); ++n) {
        addresses.push_back(AdmittedAddress(listed[n]));
    }
    std::size_t work = listed.size();
    if (details) {
        // Under "Results only" the texts of the links the rule drops are not read.
        const std::vector<ResultText> texts = ReadResultTexts(
            links, contexts ? &gathered : nullptr, keep, page.Block, filtering ? &keep : nullptr);
        std::unordered_map<std::string, int> ranks;
        std::size_t m = 0;
        for (std::size_t n = 0; n < links.size(); ++n) {
            if (filtering && !keep[n]) {
                continue;
            }
            if (const std::string& address = addresses[m++]; !address.empty()) {
                ranks.emplace(SameResultKey(address), int(ranks.size()) + 1);
            }
            work += texts[n].Title.size() + texts[n].Snippet.size();
        }
        work += ranks.size();
    }
    return work;
}

void BM_Harvest(benchmark::State& state) {
    static bool printed = false;
    if (!printed) {
        PrintTables();
        printed = true;
    }
    const auto mode = static_cast<Mode>(state.range(0));
    const bool details = state.range(1) != 0;
    std::size_t bytes = 0;
    // With a rule, the pages of the engines that have one.
    std::vector<const PageBytes*> pages;
    for (const PageBytes& page : Pages()) {
        if (mode == kEveryLink || page.Rule != nullptr) {
            pages.push_back(&page);
            bytes += page.Bytes.size();
        }
    }
    for (auto _ : state) {
        for (const PageBytes* page : pages) {
            benchmark::DoNotOptimize(HarvestOnce(*page, mode, details));
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
    state.counters["pages"] = double(pages.size());
}
// Side by side: {mode, 0} is the harvest before the details, {mode, 1} with them.
BENCHMARK(BM_Harvest)
    ->ArgNames({"mode", "details"})
    ->Args({kEveryLink, 0})
    ->Args({kEveryLink, 1})
    ->Args({kRuleNotFiltering, 0})
    ->Args({kRuleNotFiltering, 1})
    ->Args({kResultsOnly, 0})
    ->Args({kResultsOnly, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// A saved search of 100,000 rows, with or without its details file: what opening it costs the
// core (reading both files and taking the rows into the list). The window's share is measured
// by the window's own benchmarks.
constexpr std::size_t kOpenRows = 100000;

const std::string& SavedSearchPath() {
    static const std::string path = [] {
        const std::string folder =
            (std::filesystem::temp_directory_path() / "vestrel_result_texts_bench").string();
        std::filesystem::create_directories(folder);
        const std::string file = folder + "/rows.vsrk";
        SearchDocument document;
        document.Keywords = "heat pump";
        RowDetails details;
        for (std::size_t k = 0; k < kOpenRows; ++k) {
            const std::string n = std::to_string(k);
            document.Rows.push_back({k % 2 ? "Bing" : "Yahoo", "heat pump noise " + n,
                                     "https://www.example" + n + ".com/articles/heat-pumps/" + n,
                                     kStatusPending, kImagePending});
            details.push_back(ResultDetails{
                int(k % 50) + 1,
                int(k % 50) / 10 + 1,
                "Heat pump noise: what is normal and what is not " + n,
                "Jan 5, 2022 · A heat pump makes some noise when it runs; a rattle, a hum or a "
                "loud click can each tell of a fault. Here is what each sound means " +
                    n,
                {{"Bing", int(k % 50) + 1}, {"Yahoo", int(k % 30) + 2}}});
        }
        WriteSearchFile(file, document);
        WriteDetailsFile(file + ".with", document.Rows, details);
        std::filesystem::rename(DetailsFilePath(file + ".with"), DetailsFilePath(file));
        return file;
    }();
    return path;
}

void BM_OpenSavedSearch(benchmark::State& state) {
    const bool details = state.range(0) != 0;
    const std::string& path = SavedSearchPath();
    std::size_t detailBytes = 0;
    for (auto _ : state) {
        SearchFileReading reading = ReadSearchFile(path);
        const RowDetails read =
            details ? ReadDetailsFile(path, reading.Document.Rows) : RowDetails();
        ResultList list;
        list.AppendRows(std::move(reading.Document.Rows), &read);
        detailBytes = list.Details().Bytes();
        benchmark::DoNotOptimize(list.Count());
    }
    state.counters["details_MB"] = double(detailBytes) / 1e6;
}
BENCHMARK(BM_OpenSavedSearch)->ArgNames({"details"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
