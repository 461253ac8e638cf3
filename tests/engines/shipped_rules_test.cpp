// The result rules shipped in data/profiles.lst: each reads, belongs to a default engine, and on
// that engine's captured page (and its crafted second page) keeps the marked results and
// hardly anything else.
#include "common/ascii.h"
#include "engines/engine_list.h"
#include "engines/result_profiles.h"
#include "search/result_rule.h"
#include "support/serp_pages.h"
#include "web/url_tools.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace vestrel::test {
namespace {

const std::string kDataDir = std::string(VESTREL_SOURCE_DIR) + "/data/";

// Marked and harvested addresses must both go through this, so that a difference in ASCII case
// alone does not count as a miss.
std::string Key(std::string_view address) {
    return AsciiLower(AdmittedAddress(address));
}

// Titles are compared exactly, so a profile whose title differs from the engine's only in case
// fails here.
TEST(ShippedRules, EachReadsAndNamesADefaultEngine) {
    const std::vector<EngineProfile> profiles = ReadProfiles(kDataDir + "profiles.lst");
    ASSERT_FALSE(profiles.empty());
    const std::vector<std::string> engines = LoadEngineList(kDataDir + "Vestrel.lst");
    for (const EngineProfile& profile : profiles) {
        EXPECT_NE(std::find(engines.begin(), engines.end(), profile.Title), engines.end())
            << profile.Title;
        EXPECT_NO_THROW(ParseResultRule(profile.Rule)) << profile.Rule;
    }
}

// Every page of the shared fixtures has its engine's rule shipped.
class ShippedRuleOnPage : public ::testing::TestWithParam<bool> {};

TEST_P(ShippedRuleOnPage, KeepsTheMarkedResultsAndLittleElse) {
    const std::vector<EngineProfile> profiles = ReadProfiles(kDataDir + "profiles.lst");
    for (const SerpPage& captured : CapturedPages()) {
        const SerpPage page = GetParam() ? CraftedPageOf(captured) : captured;
        const std::string text = RuleTextFor(profiles, page.Engine);
        ASSERT_FALSE(text.empty()) << page.Engine;
        // Links, Contexts and the flags from MatchAll run in parallel: keep[n] decides about
        // Links[n].
        const KeptPage harvested = Harvested(page);
        const std::vector<bool> keep =
            PageRule(ParseResultRule(text), harvested.Contexts).MatchAll();

        // Sets, so that a result linked several times on one page counts once on either side.
        std::set<std::string> marked;
        for (const std::string& url : page.Marked) {
            marked.insert(Key(url));
        }
        std::set<std::string> kept;
        for (size_t n = 0; n < harvested.Links.size(); ++n) {
            if (keep[n]) {
                kept.insert(Key(harvested.Links[n]));
            }
        }
        const size_t hits =
            size_t(std::count_if(marked.begin(), marked.end(),
                                 [&kept](const std::string& m) { return kept.contains(m); }));
        // With 10 marked results the bound is 9.5, so all ten must be kept; with 20 kept addresses
        // at most 2 may be unmarked. Hits are a subset of kept, so the unsigned subtraction cannot
        // wrap.
        EXPECT_GE(double(hits), 0.95 * double(marked.size())) << page.Name << ": " << text;
        EXPECT_LE(double(kept.size() - hits), 0.10 * double(kept.size()))
            << page.Name << ": " << text;
    }
}

// The parameter chooses the page: false takes the captured one, true the crafted page made from
// it.
INSTANTIATE_TEST_SUITE_P(Pages, ShippedRuleOnPage, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "crafted" : "captured"; });

} // namespace
} // namespace vestrel::test
