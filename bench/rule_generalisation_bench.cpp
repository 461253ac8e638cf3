// How well a result rule learned on one real page keeps the results of the engine's other pages:
// for every page of tests/data/serp-dev and tests/data/serp, rules learned from two of its marked
// results (the first two, the first and the last, two in the middle) are applied to every other
// page of the engine. Printed per engine: precision and recall on the pages of the same markup
// generation (captured within about a year), on older and newer ones, and on the page itself.
// The goal: 90% precision and recall per engine on the same generation. The tables are printed
// twice: as the pages were marked, and with the ad clicks that Qwant's pages were marked with
// counted as no results.
#include "search/rules/rule_learner.h"
#include "support/real_pages.h"

#include <benchmark/benchmark.h>
#include <cstdio>

using namespace vestrel;
using namespace vestrel::test;

namespace {

ResultRule Learned(const KeptPage& page, const std::vector<std::string>& marked,
                   const std::vector<const KeptPage*>& others) {
    return LearnResultRule(page, marked, others).Rule;
}

void PrintTable(bool others, bool organic) {
    std::printf("\n%s%s\n",
                others ? "Learned with the engine's other pages (a run of several phrases)"
                       : "Learned from the page alone (a search of one phrase)",
                organic ? ", the marked ad clicks counted as no results:" : ":");
    std::printf("%-12s %5s %7s %7s | %-15s | %-15s | %-15s\n", "engine", "pages", "learned",
                "refused", "same generation", "other", "own page");
    std::printf("%-12s %5s %7s %7s | %7s %7s | %7s %7s | %7s %7s\n", "", "", "", "", "prec",
                "recall", "prec", "recall", "prec", "recall");
    for (const EngineMeasure& m : MeasureLearner(Learned, others, organic)) {
        const auto cell = [](const Tally& t, char* out) {
            if (t.Results == 0 && t.Kept == 0) {
                std::snprintf(out, 32, "%7s %7s", "-", "-");
            } else {
                std::snprintf(out, 32, "%6.1f%% %6.1f%%", 100 * t.Precision(), 100 * t.Recall());
            }
        };
        char same[32], other[32], own[32];
        cell(m.SameMarkup, same);
        cell(m.OtherMarkup, other);
        cell(m.OwnPage, own);
        std::printf("%-12s %5zu %7zu %7zu | %s | %s | %s\n", m.Engine.c_str(), m.Pages, m.Learned,
                    m.Refused, same, other, own);
    }
    std::fflush(stdout);
}

void BM_LearnOnEveryRealPage(benchmark::State& state) {
    static bool printed = false;
    if (!printed) {
        PrintTable(false, false);
        PrintTable(true, false);
        PrintTable(false, true);
        PrintTable(true, true);
        printed = true;
    }
    const std::vector<RealPage>& pages = RealPages();
    for (auto _ : state) {
        for (const RealPage& page : pages) {
            if (page.Marked.size() >= 2) {
                benchmark::DoNotOptimize(
                    LearnResultRule(page.Page, {page.Marked[0], page.Marked[1]}));
            }
        }
    }
    state.counters["pages"] = double(pages.size());
}
BENCHMARK(BM_LearnOnEveryRealPage)->Unit(benchmark::kMillisecond);

} // namespace
