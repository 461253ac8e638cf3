// The real result pages of tests/data/serp-dev and tests/data/serp, each harvested as a search
// keeps it, with the results a person marked on it; and the measure of a result-rule learner on
// them: a rule learned from two marked results of one page, applied to the engine's other pages.
#pragma once

#include "search/harvest/run_pages.h"
#include "search/rules/result_rule.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vestrel::test {

struct RealPage {
    std::string Name;   // the file name without ".html"
    std::string Engine; // as the capture names it: "bing", "brave", "yahoo", "360"...
    std::string Base;   // the engine's address, which relative links join
    int Day = 0;        // the day of the capture, in days since 1970
    KeptPage Page;
    std::vector<std::string> Marked; // in rank order
    // Each marked result's title and snippet as annotated, highlighting tags removed; a snippet
    // the page did not show is nullopt.
    std::vector<std::string> Titles;
    std::vector<std::optional<std::string>> Snippets;
    // The marked results that are links of the page (what a rule can keep), as Key gives them.
    std::set<std::string> Findable;
    // Of them, the advertisements: addresses of an ad network's click ("bing.com/aclick"),
    // which the people who marked Qwant's pages counted among its results.
    std::set<std::string> AdClicks;
};

// How a link and a marked result are compared: the admitted address, in lower case.
std::string Key(const std::string& address);

// Every page of both folders, in name order; each once (serp-dev first).
const std::vector<RealPage>& RealPages();

// Same engine, captured within about a year: the same generation of its markup.
bool SameMarkup(const RealPage& a, const RealPage& b);

// The addresses a rule keeps of a page, as Key gives them.
std::set<std::string> KeptKeys(const ResultRule& rule, const KeptPage& page);

// Counts summed over the cases of a measure.
struct Tally {
    std::size_t Kept = 0;    // addresses kept
    std::size_t Hits = 0;    // of them, marked results
    std::size_t Results = 0; // marked results that were links of the page

    void Add(const std::set<std::string>& kept, const std::set<std::string>& results);
    double Precision() const { return Kept == 0 ? 1.0 : double(Hits) / double(Kept); }
    double Recall() const { return Results == 0 ? 1.0 : double(Hits) / double(Results); }
};

struct EngineMeasure {
    std::string Engine;
    std::size_t Pages = 0;
    std::size_t Learned = 0;     // rules learned (pairs of marked results)
    std::size_t Refused = 0;     // pairs from which no rule was learned
    std::size_t KeptNothing = 0; // rules that keep no link of the page they were learned from
    Tally SameMarkup;            // on the engine's other pages of the same markup generation
    Tally OtherMarkup;           // on its older and newer pages
    Tally OwnPage;               // on the page learned from
};

// A learner: the rule for `page` from the marked addresses, with the engine's other pages (as
// a run of several phrases gives them: without their marked results).
using LearnRule =
    std::function<ResultRule(const KeptPage& page, const std::vector<std::string>& marked,
                             const std::vector<const KeptPage*>& others)>;

// For every page and up to three pairs of its marked results (the first two, the first and the
// last, two in the middle), learns a rule and applies it to every other page of the engine.
// A pair that learns nothing keeps nothing. With `others`, the learner is given the engine's
// other pages. With `organic`, the marked ad clicks are no results: neither learned from nor
// counted. The last entry is every engine together.
std::vector<EngineMeasure> MeasureLearner(const LearnRule& learn, bool others,
                                          bool organic = false);

// How well the titles, snippets and ranks a rule's results get match the annotations.
struct TextTally {
    std::size_t Pages = 0;
    std::size_t OrderedPages = 0; // pages whose found results rank in the annotated order
    std::size_t Results = 0;      // marked results the rule kept
    std::size_t Titles = 0;       // of them, with the annotated title
    std::size_t Snippets = 0;     // of them, with an annotated snippet
    std::size_t GoodSnippets = 0; // of those, with a word F1 of 0.8 or more

    void Add(const TextTally& other);
    double TitleShare() const { return Results == 0 ? 1.0 : double(Titles) / double(Results); }
    double SnippetShare() const {
        return Snippets == 0 ? 1.0 : double(GoodSnippets) / double(Snippets);
    }
    double OrderShare() const { return Pages == 0 ? 1.0 : double(OrderedPages) / double(Pages); }
};

// A text as the annotations are compared: blanks folded, an ellipsis as "...".
std::string ComparableText(const std::string& text);
// The F1 of the words (runs of ASCII letters and digits, and each other character) of two texts.
double WordF1(const std::string& found, const std::string& annotated);

// The texts a rule with its block gives the page's results, measured against the annotations.
// `trace`, when set, gets a line per result that misses.
TextTally MeasureTexts(const RealPage& page, const ResultRule& rule, const ResultBlock* block,
                       std::string* trace = nullptr);

// How well rules learned from two marked results (the first two a rule can keep), with the
// engine's other pages, give titles, snippets and ranks: on the page learned from, on the
// engine's other pages of the same markup generation, and on a page held out (each engine's last
// page by name of those with another of their generation: never learned from, never given to
// the learner).
struct LearnedTexts {
    std::string Engine;
    std::size_t Learned = 0;
    TextTally Own;
    TextTally Others;
    TextTally HeldOut;
    // The same per page, by name: with the rule learned from it, and with the rules learned from
    // the engine's other pages of its markup (a held-out page has only these).
    std::map<std::string, TextTally> OwnByPage;
    std::map<std::string, TextTally> OthersByPage;
};

using LearnRuleAndBlock = std::function<std::pair<ResultRule, std::optional<ResultBlock>>(
    const KeptPage& page, const std::vector<std::string>& marked,
    const std::vector<const KeptPage*>& others)>;

// One entry per engine, then "all".
// `trace`, when set, gets what MeasureTexts traces and each learned rule.
std::vector<LearnedTexts> MeasureLearnedTexts(const LearnRuleAndBlock& learn,
                                              std::string* trace = nullptr);

} // namespace vestrel::test
