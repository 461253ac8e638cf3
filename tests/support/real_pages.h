// The real result pages of tests/data/serp-dev and tests/data/serp, each harvested as a search
// keeps it, with the results a person marked on it; and the measure of a result-rule learner on
// them: a rule learned from two marked results of one page, applied to the engine's other pages.
#pragma once

#include "search/harvest/run_pages.h"
#include "search/rules/result_rule.h"

#include <cstddef>
#include <functional>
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

} // namespace vestrel::test
