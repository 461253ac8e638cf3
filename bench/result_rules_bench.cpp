// Result rules on the captured result pages: precision and recall of learned rules, of the
// shipped rules and of the default exclusion list, side by side (a table printed first), then
// what context collection and learning cost.
//
// The pages: one capture per engine (tests/data/serp) with the results a person marked on it,
// and for each a crafted second page of the same markup (tests/data/serp/crafted: another phrase,
// other results; made by hand from the capture, not captured). A rule learned from two marked
// results is measured on the rest of its page (those two left out of both counts), and across
// pages: learned on one page, measured on the other.
#include "common/ascii.h"
#include "engines/result_profiles.h"
#include "exclusions/exclusion_filter.h"
#include "search/harvest/harvest.h"
#include "search/paging/next_page_rule.h"
#include "search/rules/result_rule.h"
#include "search/rules/rule_learner.h"
#include "support/serp_pages.h"
#include "web/url_tools.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace vestrel;
using namespace vestrel::test;

namespace {

// Scores ways of choosing result links on a page against the links a person marked, then times
// harvesting, learning and matching. Each way of choosing comes down to one flag per link, in the
// order of the page's link list; the flags and the marked addresses go to Measure, which gives a
// Score. EveryPair repeats that for the rules learned from pairs of marked results and averages
// the scores. PrintTable prints each engine's rows and gathers them in a Summary, whose means
// follow the last engine. The timed functions run after the table and share the captured pages
// through Captured.
const std::string kDataDir = std::string(VESTREL_SOURCE_DIR) + "/data/";

// The form in which addresses are compared here: as admitted, then lower-cased, so two links that
// differ only in the case of ASCII letters count as one address. An address that isn't admitted
// gives an empty key, and a link with an empty key is not counted as kept.
std::string Key(std::string_view address) {
    return AsciiLower(AdmittedAddress(address));
}

// Precision and Recall are fractions from 0 to 1 and become percentages only when printed. Kept is
// a double because the same type also holds means over many pairs, which are seldom whole numbers.
struct Score {
    double Precision = 0;
    double Recall = 0;
    double Kept = 0; // addresses kept
};

// Precision and recall over the page's distinct addresses, `ignored` left out of both.
Score Measure(const KeptPage& page, const std::vector<bool>& keep,
              const std::vector<std::string>& marked, const std::set<std::string>& ignored = {}) {
    // Sets, because a page may link one result several times, and that result must weigh once in
    // both counts.
    std::set<std::string> results;
    for (const std::string& url : marked) {
        if (!ignored.contains(Key(url))) {
            results.insert(Key(url));
        }
    }
    std::set<std::string> kept;
    // The shorter of the two lengths ends the loop, so a link without a flag counts as not kept.
    for (size_t n = 0; n < page.Links.size() && n < keep.size(); ++n) {
        const std::string key = Key(page.Links[n]);
        // The ignored addresses leave the kept side as well as the results side. Left in here, the
        // two links a rule was learned from would count as wrong ones, since they are no longer
        // among the results.
        if (keep[n] && !key.empty() && !ignored.contains(key)) {
            kept.insert(key);
        }
    }
    size_t hits = 0;
    for (const std::string& key : kept) {
        hits += results.contains(key) ? 1 : 0;
    }
    Score score;
    score.Kept = double(kept.size());
    // With 10 addresses kept, 8 results and 6 hits, precision is 6/10 = 0.6 and recall 6/8 = 0.75.
    // Keeping nothing counts as precision 1, so such a rule shows 100% precision and only its
    // recall gives it away; with no results left to find, recall is 1. Both cases also avoid
    // dividing by zero.
    score.Precision = kept.empty() ? 1.0 : double(hits) / double(kept.size());
    score.Recall = results.empty() ? 1.0 : double(hits) / double(results.size());
    return score;
}

// The baseline for the other rows: its precision is the share of marked results among the page's
// distinct addresses, and its recall falls below 1 only when a marked result is not among the
// page's links.
std::vector<bool> Everything(const KeptPage& page) {
    return std::vector<bool>(page.Links.size(), true);
}

std::vector<bool> ByExclusionList(const KeptPage& page) {
    ExclusionFilter filter(kDataDir + "exclude.lst");
    std::vector<bool> keep(page.Links.size());
    for (size_t n = 0; n < keep.size(); ++n) {
        const std::string address = AdmittedAddress(page.Links[n]);
        // An address that isn't admitted is dropped without asking the filter. The filter gets the
        // address in its own case, not the lower-cased key.
        keep[n] = !address.empty() && filter.IsAllowed(address);
    }
    return keep;
}

// Measure pairs flag n with link n, so the page's contexts and its link list must come from the
// same harvest and keep the same order.
std::vector<bool> ByRule(const KeptPage& page, const ResultRule& rule) {
    return PageRule(rule, page.Contexts).MatchAll();
}

// The marked results that the page gives as links, in rank order.
std::vector<std::string> OnPage(const KeptPage& page, const std::vector<std::string>& marked) {
    // The order comes from `marked`, not from the page, and the addresses are returned as they
    // were marked, not as keys. A marked result that is missing here can't be learned from, but
    // Measure still counts it against recall.
    std::set<std::string> present;
    for (size_t n = 0; n < page.Links.size(); ++n) {
        present.insert(Key(page.Links[n]));
    }
    std::vector<std::string> found;
    for (const std::string& url : marked) {
        if (present.contains(Key(url))) {
            found.push_back(url);
        }
    }
    return found;
}

// While pairs are being measured, Mean holds sums; they become means only after the division by
// Count. Worst takes the lowest precision and the lowest recall separately, so the two may come
// from different pairs, and its Kept is not tracked and stays 0.
struct Averaged {
    Score Mean;
    Score Worst;
    size_t Count = 0;
    std::map<std::string, size_t> Rules; // each rule learned, and how often
};

// Learns from every pair of marked results and measures on the rest of the page.
template <typename Learn>
Averaged EveryPair(const KeptPage& page, const std::vector<std::string>& marked, Learn learn) {
    // Takes each unordered pair once: 10 marked results found on the page give 10 * 9 / 2 = 45
    // rules. `learn` gets the page and the two addresses, in marked order, and must return a
    // ResultRule.
    Averaged averaged;
    // Starts at the top of the range, so the first pair's scores replace it through std::min;
    // starting from 0 would leave the worst at 0.
    averaged.Worst = {1, 1, 0};
    const std::vector<std::string> present = OnPage(page, marked);
    for (size_t i = 0; i < present.size(); ++i) {
        for (size_t j = i + 1; j < present.size(); ++j) {
            const ResultRule rule = learn(page, std::vector<std::string>{present[i], present[j]});
            // Counted by the rule's text, so pairs that lead to the same rule add up under one
            // entry.
            ++averaged.Rules[FormatResultRule(rule)];
            const Score score =
                Measure(page, ByRule(page, rule), marked, {Key(present[i]), Key(present[j])});
            averaged.Mean.Precision += score.Precision;
            averaged.Mean.Recall += score.Recall;
            averaged.Mean.Kept += score.Kept;
            averaged.Worst.Precision = std::min(averaged.Worst.Precision, score.Precision);
            averaged.Worst.Recall = std::min(averaged.Worst.Recall, score.Recall);
            ++averaged.Count;
        }
    }
    // With fewer than two marked results on the page there is no pair, and the means stay 0
    // instead of becoming 0/0.
    if (averaged.Count > 0) {
        averaged.Mean.Precision /= double(averaged.Count);
        averaged.Mean.Recall /= double(averaged.Count);
        averaged.Mean.Kept /= double(averaged.Count);
    }
    return averaged;
}

// The simplest learner, for comparison: of the conditions both marked links meet, the one that
// the fewest links of the page meet, as long as at least three do.
ResultRule RarestSharedCondition(const KeptPage& page, const std::vector<std::string>& marked) {
    const LinkContexts& contexts = page.Contexts;
    const StringPool& strings = contexts.Strings();
    // Collects what link n offers as conditions: its own classes and attributes, then the tag and
    // classes of each element around it. The set merges repeats, such as several nested elements
    // of one tag. The contexts hold indexes into the string pool, so the texts are copied out.
    const auto conditionsOf = [&](size_t n) {
        std::set<RuleCondition> conditions;
        const ContextNode& link = contexts.Link(n);
        for (const uint32_t c : contexts.Classes(link)) {
            conditions.insert({ConditionKind::LinkClass, std::string(strings[c])});
        }
        for (const uint32_t a : contexts.Attributes(link)) {
            conditions.insert({ConditionKind::LinkAttribute, std::string(strings[a])});
        }
        // Starts at the parent, so the link's own tag is not a condition, and climbs until there
        // is no parent left.
        for (const ContextNode* node = contexts.Parent(link); node != nullptr;
             node = contexts.Parent(*node)) {
            conditions.insert({ConditionKind::InsideTag, AsciiLower(strings[node->Tag])});
            for (const uint32_t c : contexts.Classes(*node)) {
                conditions.insert({ConditionKind::InsideClass, std::string(strings[c])});
            }
        }
        return conditions;
    };
    // Sets of addresses rather than link counts: a result linked by both its title and its picture
    // counts once towards how common a condition is.
    std::map<RuleCondition, std::set<std::string>> addressesWith;
    std::vector<std::set<RuleCondition>> ofMarked(marked.size());
    for (size_t n = 0; n < page.Links.size(); ++n) {
        const std::string key = Key(page.Links[n]);
        if (key.empty()) {
            continue;
        }
        const std::set<RuleCondition> conditions = conditionsOf(n);
        for (const RuleCondition& condition : conditions) {
            addressesWith[condition].insert(key);
        }
        // One marked address may belong to several links, and the conditions of all of them are
        // joined. A condition can therefore be shared through the title link of one result and the
        // picture link of the other.
        for (size_t m = 0; m < marked.size(); ++m) {
            if (Key(marked[m]) == key) {
                ofMarked[m].insert(conditions.begin(), conditions.end());
            }
        }
    }
    ResultRule rule;
    size_t fewest = SIZE_MAX;
    // A shared condition must be among those of the first marked result, so walking that one set
    // is enough. `marked` must not be empty; EveryPair passes two addresses.
    for (const RuleCondition& condition : ofMarked.front()) {
        const bool shared = std::all_of(ofMarked.begin(), ofMarked.end(),
                                        [&](const auto& own) { return own.contains(condition); });
        const size_t count = addressesWith[condition].size();
        // Two different marked addresses already make a count of 2, so asking for 3 rejects
        // conditions that fit nothing but the examples. With shared conditions of counts 40, 12,
        // 12 and 2, the 2 is refused and the first 12 in set order wins, because an equal count
        // doesn't replace it.
        if (shared && count >= 3 && count < fewest) {
            fewest = count;
            // The rule is a single alternative of a single condition. If no condition qualifies,
            // it stays without alternatives.
            rule.Alternatives = {{condition}};
        }
    }
    return rule;
}

std::vector<std::string> FirstTwo(const KeptPage& page, const std::vector<std::string>& marked) {
    std::vector<std::string> present = OnPage(page, marked);
    // Cut to at most two; the minimum keeps resize from padding a shorter list with empty
    // addresses.
    present.resize(std::min<size_t>(present.size(), 2));
    return present;
}

void PrintRow(const std::string& engine, const std::string& method, const Score& score,
              const std::string& note = "") {
    // The column widths repeat those of the header in PrintTable, so the two must change together.
    std::printf("| %-12s | %-50s | %5.1f | %6.1f%% | %6.1f%% | %s\n", engine.c_str(),
                method.c_str(), score.Kept, 100 * score.Precision, 100 * score.Recall,
                note.c_str());
}

std::string Quoted(const ResultRule& rule) {
    return "\"" + FormatResultRule(rule) + "\"";
}

// Gives the commonest rule as a row's note, for example the one learned from 30 of 45 pairs. On a
// tie the rule first in text order stays, since only a higher count replaces it; without pairs the
// note is an empty rule from 0 of 0.
std::string MostLearned(const Averaged& averaged) {
    std::string best;
    size_t count = 0;
    for (const auto& [rule, n] : averaged.Rules) {
        if (n > count) {
            best = rule;
            count = n;
        }
    }
    return "\"" + best + "\" from " + std::to_string(count) + " of " +
           std::to_string(averaged.Count) + " pairs";
}

// Means over engines, per method.
struct Summary {
    // Keyed by the method's text, so a method must be worded the same for each engine or its
    // scores split into two lines. The means print in the order of that text, not in the order of
    // the rows.
    std::map<std::string, std::vector<Score>> Scores;
    void Add(const std::string& method, const Score& score) { Scores[method].push_back(score); }
    void Print() const {
        std::printf("\nMean over engines:\n| %-66s | %7s | %7s |\n", "links kept by", "prec.",
                    "recall");
        for (const auto& [method, scores] : Scores) {
            double precision = 0;
            double recall = 0;
            for (const Score& score : scores) {
                precision += score.Precision;
                recall += score.Recall;
            }
            // Each row added weighs the same, however many pairs stand behind it. The divisor
            // can't be 0, since a method enters the map together with its first score.
            std::printf("| %-66s | %6.1f%% | %6.1f%% |\n", method.c_str(),
                        100 * precision / double(scores.size()),
                        100 * recall / double(scores.size()));
        }
    }
};

void PrintTable() {
    const std::vector<EngineProfile> shipped = ReadProfiles(kDataDir + "profiles.lst");
    Summary summary;
    std::printf("Precision and recall over each page's distinct link addresses; a result is a link "
                "a person marked.\n'capture': the captured page; 'crafted': the crafted second "
                "page of the same engine (same markup, other phrase; not a capture).\nLearned "
                "from 2: every pair of marked results in turn, measured on the rest of the page "
                "(the pair left out).\n\n");
    std::printf("| %-12s | %-50s | %5s | %7s | %7s | %s\n", "engine", "links kept by", "kept",
                "prec.", "recall", "rule");
    std::printf("|--------------|----------------------------------------------------|-------|"
                "---------|---------|-----\n");
    for (const SerpPage& captured : CapturedPages()) {
        const SerpPage crafted = CraftedPageOf(captured);
        const KeptPage page = Harvested(captured);
        const KeptPage second = Harvested(crafted);
        const std::string& engine = captured.Engine;
        // Prints a row and adds it to the summary in one step, so the means cover exactly the rows
        // shown above them.
        const auto row = [&](const std::string& method, const Score& score,
                             const std::string& note = "") {
            PrintRow(engine, method, score, note);
            summary.Add(method, score);
        };

        row("every link (capture)", Measure(page, Everything(page), captured.Marked));
        row("every link (crafted)", Measure(second, Everything(second), crafted.Marked));
        row("default exclusion list (capture)",
            Measure(page, ByExclusionList(page), captured.Marked));
        row("default exclusion list (crafted)",
            Measure(second, ByExclusionList(second), crafted.Marked));
        // An engine without a shipped rule gets no such rows, so the means for the shipped rule
        // may cover fewer engines than the others.
        const std::string shippedText = RuleTextFor(shipped, engine);
        if (!shippedText.empty()) {
            const ResultRule rule = ParseProfileRules(shippedText).Results;
            row("shipped rule (capture)", Measure(page, ByRule(page, rule), captured.Marked),
                "\"" + shippedText + "\"");
            row("shipped rule (crafted)", Measure(second, ByRule(second, rule), crafted.Marked));
        }

        // Reduces the learner's proposal to its result rule, the form that EveryPair expects.
        const auto learned = [](const KeptPage& p, const std::vector<std::string>& m) {
            return LearnResultRule(p, m).Rule;
        };
        // Passes the crafted page as a further page to learn with; the marked pair and the
        // measuring stay on the captured page. Held by reference, so this must not outlive the
        // current turn of the loop.
        const auto withSecond = [&second](const KeptPage& p, const std::vector<std::string>& m) {
            return LearnResultRule(p, m, {&second}).Rule;
        };
        const Averaged baseline = EveryPair(page, captured.Marked, RarestSharedCondition);
        row("simplest learner from 2, rest of capture (mean)", baseline.Mean,
            MostLearned(baseline));
        const Averaged pairs = EveryPair(page, captured.Marked, learned);
        row("learned from 2, rest of capture (mean)", pairs.Mean, MostLearned(pairs));
        row("learned from 2, rest of capture (worst pair)", pairs.Worst);
        const Averaged pairsSecond = EveryPair(page, captured.Marked, withSecond);
        row("learned from 2 + crafted as other phrase (mean)", pairsSecond.Mean,
            MostLearned(pairsSecond));

        // Across pages: the rule of every pair of one page, measured on the whole other page.
        const auto across = [&](const KeptPage& from, const std::vector<std::string>& marked,
                                const KeptPage& to, const std::vector<std::string>& results) {
            Averaged averaged;
            averaged.Worst = {1, 1, 0};
            const std::vector<std::string> present = OnPage(from, marked);
            for (size_t i = 0; i < present.size(); ++i) {
                for (size_t j = i + 1; j < present.size(); ++j) {
                    const ResultRule rule = LearnResultRule(from, {present[i], present[j]}).Rule;
                    ++averaged.Rules[FormatResultRule(rule)];
                    // Nothing is ignored here: the pair was marked on the other page, so all the
                    // results of this one count.
                    const Score score = Measure(to, ByRule(to, rule), results);
                    averaged.Mean.Precision += score.Precision;
                    averaged.Mean.Recall += score.Recall;
                    averaged.Mean.Kept += score.Kept;
                    averaged.Worst.Precision = std::min(averaged.Worst.Precision, score.Precision);
                    averaged.Worst.Recall = std::min(averaged.Worst.Recall, score.Recall);
                    ++averaged.Count;
                }
            }
            averaged.Mean.Precision /= double(averaged.Count);
            averaged.Mean.Recall /= double(averaged.Count);
            averaged.Mean.Kept /= double(averaged.Count);
            return averaged;
        };
        const Averaged forward = across(page, captured.Marked, second, crafted.Marked);
        row("learned from 2 of capture, on crafted (mean)", forward.Mean, MostLearned(forward));
        const Averaged backward = across(second, crafted.Marked, page, captured.Marked);
        row("learned from 2 of crafted, on capture (mean)", backward.Mean, MostLearned(backward));
        // One rule from the two highest marked results that the page links, with no averaging,
        // which is why its note quotes the rule itself rather than the commonest of many.
        const ResultRule firstTwo = LearnResultRule(page, FirstTwo(page, captured.Marked)).Rule;
        row("learned from ranks 1-2 of capture, on crafted",
            Measure(second, ByRule(second, firstTwo), crafted.Marked), Quoted(firstTwo));
    }
    summary.Print();

    std::printf("\nConstructed pages (tests/data/serp/synthetic: written to exercise one choice "
                "of the learner each, not captures; no evidence of real-world precision):\n");
    std::printf("| %-20s | %-50s | %5s | %7s | %7s | %s\n", "page", "links kept by", "kept",
                "prec.", "recall", "rule");
    const auto constructed = [](const std::string& name, const std::string& phrase) {
        return LoadSerpPage("synthetic/" + name, "Constructed", "https://search.example", phrase);
    };
    // These pages print their rows directly, not through the summary, which is already out by now,
    // so they have no part in the means over engines.
    const SerpPage extras = constructed("item_extras", "owl");
    const SerpPage kinds = constructed("kinds_trending", "owl");
    const KeptPage other = Harvested(constructed("kinds_trending_other", "fox"));
    // Pointers, so that the check further down can tell by identity which page is at hand.
    for (const SerpPage* serp : {&extras, &kinds}) {
        const KeptPage page = Harvested(*serp);
        const auto show = [&](const std::string& method, const Averaged& averaged) {
            std::printf("| %-20s | %-50s | %5.1f | %6.1f%% | %6.1f%% | %s\n", serp->Name.c_str(),
                        method.c_str(), averaged.Mean.Kept, 100 * averaged.Mean.Precision,
                        100 * averaged.Mean.Recall, MostLearned(averaged).c_str());
        };
        show("simplest learner from 2 (mean)",
             EveryPair(page, serp->Marked, RarestSharedCondition));
        show(
            "learned from 2 (mean)",
            EveryPair(page, serp->Marked, [](const KeptPage& p, const std::vector<std::string>& m) {
                return LearnResultRule(p, m).Rule;
            }));
        // The other phrase's page belongs to this page alone, so only here is there something to
        // compare it with.
        if (serp == &kinds) {
            show("learned from 2 + other phrase's page (mean)",
                 EveryPair(page, serp->Marked,
                           [&other](const KeptPage& p, const std::vector<std::string>& m) {
                               return LearnResultRule(p, m, {&other}).Rule;
                           }));
        }
    }

    std::printf("\nMemory of one page's links (bytes):\n| %-24s | %6s | %9s | %9s |\n", "page",
                "links", "link list", "contexts");
    for (const SerpPage& captured : CapturedPages()) {
        const KeptPage page = Harvested(captured);
        std::printf("| %-24s | %6zu | %9zu | %9zu |\n", captured.Name.c_str(), page.Links.size(),
                    page.Links.Bytes(), page.Contexts.Bytes());
    }
    std::printf("\n");
}

// The pages are loaded once, at the first call, and live until the program ends, so the references
// handed out stay valid. `k` is not checked: the registrations below pass 0 to 2, which needs at
// least three captured pages.
const SerpPage& Captured(size_t k) {
    static const std::vector<SerpPage> pages = CapturedPages();
    return pages[k];
}

// The harvest of a captured page with and without contexts: what asking for them costs.
void BM_Harvest(benchmark::State& state) {
    const SerpPage& page = Captured(size_t(state.range(0)));
    const bool withContexts = state.range(1) != 0;
    size_t links = 0;
    for (auto _ : state) {
        // New in each iteration, so building and releasing the contexts and the list is part of
        // the time measured.
        LinkContexts contexts;
        // A null pointer asks for the links alone; that is the sole difference between the two
        // variants.
        const LinkList list = HarvestPage(page.Html, page.Base, withContexts ? &contexts : nullptr);
        links = list.size();
        benchmark::DoNotOptimize(contexts);
    }
    state.SetLabel(page.Name + (withContexts ? " with contexts" : " links only"));
    // Total bytes over all iterations, from which the library reports throughput, so pages of
    // different sizes can be compared.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.Html.size()));
    state.counters["links"] = double(links);
}
// Six runs: each of the three pages first without contexts, then with them.
BENCHMARK(BM_Harvest)->ArgsProduct({{0, 1, 2}, {0, 1}});

// Learning a rule from the first two marked results of a captured page.
void BM_Learn(benchmark::State& state) {
    const SerpPage& captured = Captured(size_t(state.range(0)));
    // Harvesting and choosing the examples happen before the loop, so only the learning is timed.
    const KeptPage page = Harvested(captured);
    const std::vector<std::string> marked = FirstTwo(page, captured.Marked);
    for (auto _ : state) {
        benchmark::DoNotOptimize(LearnResultRule(page, marked));
    }
    state.SetLabel(captured.Name);
}
BENCHMARK(BM_Learn)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Applying the shipped rule to a harvested page.
void BM_ResultLinks(benchmark::State& state) {
    const SerpPage& captured = Captured(size_t(state.range(0)));
    const KeptPage page = Harvested(captured);
    // Reading the profiles and parsing the rule stay outside the timing.
    const ResultRule rule =
        ParseProfileRules(RuleTextFor(ReadProfiles(kDataDir + "profiles.lst"), captured.Engine))
            .Results;
    for (auto _ : state) {
        // Preparing the rule for the page is timed together with the matching, as ByRule does both
        // for each page it is given.
        benchmark::DoNotOptimize(PageRule(rule, page.Contexts).MatchAll());
    }
    state.SetLabel(captured.Name);
}
BENCHMARK(BM_ResultLinks)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Runs before the benchmark library sees the arguments, so the table is printed whichever
    // benchmarks are selected.
    PrintTable();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
