// A result's details on the real pages of tests/data/serp-dev (and the held-out tests/data/serp):
// how many titles match the annotation, how many snippets reach a word F1 of 0.8, and on how many
// pages the ranks keep the annotated order, by the shipped rules and by rules learned from two
// marked results with the engine's other pages; printed once. Then what the details cost the
// harvest: each page read from its file and harvested as a search harvests it (see HarvestOnce),
// without the details and with them, side by side. The goal: the harvest with details costs at
// most 1.2 times the one without.
#include "common/line_file.h"
#include "common/result_list.h"
#include "documents/details_file.h"
#include "documents/saved_search.h"
#include "engines/result_profiles.h"
#include "search/harvest/harvest.h"
#include "search/paging/next_link.h"
#include "search/paging/next_page_rule.h"
#include "search/rules/result_texts.h"
#include "search/rules/rule_learner.h"
#include "search/run/results_only.h"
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

// One page as a search reads it: saved to a file, with its engine's rules.
struct PageFile {
    std::string Path;
    std::string Base;
    std::size_t Bytes = 0;
    const ProfileRules* Rules = nullptr; // null for an engine without a rule
};

const std::vector<PageFile>& Pages() {
    static const std::vector<PageFile> pages = [] {
        static std::map<std::string, ProfileRules> rules;
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / "vestrel_result_texts_bench_pages";
        std::filesystem::create_directories(folder);
        std::vector<PageFile> all;
        for (const RealPage& page : RealPages()) {
            const std::string from = std::string(VESTREL_TEST_DATA_DIR) +
                                     (std::filesystem::exists(std::string(VESTREL_TEST_DATA_DIR) +
                                                              "/serp-dev/" + page.Name + ".html")
                                          ? "/serp-dev/"
                                          : "/serp/") +
                                     page.Name + ".html";
            PageFile file;
            file.Path = (folder / (page.Name + ".html")).string();
            std::filesystem::copy_file(from, file.Path,
                                       std::filesystem::copy_options::overwrite_existing);
            file.Base = page.Base;
            file.Bytes = std::filesystem::file_size(file.Path);
            if (kShippedEngines.contains(page.Engine)) {
                file.Rules = &rules.emplace(page.Engine, ShippedRules(page.Engine)).first->second;
            }
            all.push_back(std::move(file));
        }
        return all;
    }();
    return pages;
}

// How a search reads a page: 0, an engine without a rule; 1, an engine with its rule, not
// "Results only"; 2, "Results only"; 3, as 1 in the window, which keeps every page for "Learn
// results".
enum Mode { kEveryLink = 0, kRuleNotFiltering = 1, kResultsOnly = 2, kWindow = 3 };

// One page harvested as a search harvests it, before the details (`details` false: its links, the
// links' contexts where "Results only", learning or the next-page rule need them, each listed
// link's address and the next page's candidates) and with them (also each listed link's title,
// snippet and rank).
std::size_t HarvestOnce(const PageFile& page, Mode mode, bool details) {
    const ProfileRules* rules = mode == kEveryLink ? nullptr : page.Rules;
    RunPages kept;
    ResultFilter filter;
    filter.ResultsOnly = mode == kResultsOnly;
    filter.KeepPages = mode == kWindow ? &kept : nullptr;
    const NextPageRule* next = rules != nullptr && rules->Next ? &*rules->Next : nullptr;
    const bool nextByRule = next != nullptr && !next->Link.empty();
    ResultsPage harvested(filter, rules != nullptr ? &rules->Results : nullptr, nextByRule,
                          rules != nullptr && rules->Block ? &*rules->Block : nullptr);
    NextLinkFinder finder(1);
    harvested.Harvest(
        page.Path, page.Base, [] { return true; },
        [&finder](const HtmlElement& element) { finder.Take(element); }, details);
    const std::vector<std::string> candidates =
        nextByRule ? RuleLinks(harvested.EveryLink(), harvested.Contexts(), next->Link)
                   : finder.Candidates();
    std::size_t work = harvested.Listed().size() + candidates.size();
    if (details) {
        // Each listed link's rank, as the search counts it.
        std::unordered_map<std::string, int> ranks;
        for (const std::string& address : harvested.ListedAddresses()) {
            if (!address.empty()) {
                ranks.emplace(SameResultKey(address), int(ranks.size()) + 1);
            }
        }
        for (const ResultText& text : harvested.ListedTexts()) {
            work += text.Title.size() + text.Snippet.size();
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
    std::vector<const PageFile*> pages;
    for (const PageFile& page : Pages()) {
        if (mode == kEveryLink || page.Rules != nullptr) {
            pages.push_back(&page);
            bytes += page.Bytes;
        }
    }
    for (auto _ : state) {
        for (const PageFile* page : pages) {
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
    ->Args({kWindow, 0})
    ->Args({kWindow, 1})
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
