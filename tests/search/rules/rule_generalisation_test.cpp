// How well a rule learned from two marked results of one real page keeps the results of the
// engine's other pages (tests/data/serp-dev and tests/data/serp): the goal, 90% precision and
// recall on the pages of the same markup generation, is held for the engines that reach it, and
// the others may not fall below what they reach now. bench/rule_generalisation_bench prints the
// whole table.
#include "search/rules/rule_learner.h"
#include "support/real_pages.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace vestrel::test {
namespace {

struct Floor {
    double Precision;
    double Recall;
};

void ExpectAtLeast(const std::vector<EngineMeasure>& measures,
                   const std::map<std::string, Floor>& floors) {
    for (const EngineMeasure& m : measures) {
        SCOPED_TRACE(m.Engine);
        EXPECT_EQ(m.Refused, 0u);
        EXPECT_EQ(m.KeptNothing, 0u);
        const auto floor = floors.find(m.Engine);
        if (floor == floors.end()) {
            continue;
        }
        EXPECT_GE(m.SameMarkup.Precision(), floor->second.Precision);
        EXPECT_GE(m.SameMarkup.Recall(), floor->second.Recall);
    }
}

ResultRule Learned(const KeptPage& page, const std::vector<std::string>& marked,
                   const std::vector<const KeptPage*>& others) {
    return LearnResultRule(page, marked, others).Rule;
}

constexpr Floor kGoal{0.90, 0.90};

// A run of several phrases: the learner sees the engine's other pages, their results unmarked.
TEST(RuleGeneralisation, WithTheEnginesOtherPages) {
    ExpectAtLeast(MeasureLearner(Learned, true), {{"360", kGoal},
                                                  {"ask", kGoal},
                                                  {"baidu", kGoal},
                                                  {"bing", kGoal},
                                                  {"brave", kGoal},
                                                  {"ecosia", kGoal},
                                                  {"google", kGoal},
                                                  {"yahoo", kGoal},
                                                  {"qwant", kGoal},
                                                  {"all", {0.95, 0.95}}});
}

// Qwant's pages were marked with the Bing ads they show among the results, in the results' own
// markup and with no name that says "ad"; the learner keeps those as the marks do. Counted as no
// results, they cost Qwant precision and take nothing from the other engines, whose marked
// results hold no ad clicks.
TEST(RuleGeneralisation, WithTheEnginesOtherPagesOrganicResultsOnly) {
    ExpectAtLeast(
        MeasureLearner(Learned, true, true),
        {{"qwant", {0.70, 0.90}}, {"bing", kGoal}, {"google", kGoal}, {"all", {0.90, 0.95}}});
}

// A search of one phrase: the page alone.
TEST(RuleGeneralisation, FromThePageAlone) {
    ExpectAtLeast(MeasureLearner(Learned, false), {{"360", kGoal},
                                                   {"ask", kGoal},
                                                   {"baidu", kGoal},
                                                   {"bing", kGoal},
                                                   {"brave", kGoal},
                                                   {"yahoo", {0.85, 0.95}},
                                                   {"ecosia", {0.90, 0.45}},
                                                   {"google", {0.90, 0.50}},
                                                   {"qwant", {0.90, 0.15}},
                                                   {"all", {0.90, 0.80}}});
}

} // namespace
} // namespace vestrel::test
