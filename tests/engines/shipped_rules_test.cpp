// The rules shipped in data/profiles.lst: each reads, belongs to a default engine, and on
// that engine's captured page (and its crafted second page) keeps the marked results and
// hardly anything else; the next-page rules find each capture's own next link.
#include "common/ascii.h"
#include "common/line_file.h"
#include "engines/engine_list.h"
#include "engines/result_profiles.h"
#include "search/paging/next_link.h"
#include "search/paging/next_page_rule.h"
#include "search/rules/result_rule.h"
#include "support/real_pages.h"
#include "support/serp_pages.h"
#include "web/url_tools.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

namespace vestrel::test {
namespace {

// The trailing slash is part of the value, since the tests append bare file names to it.
const std::string kDataDir = std::string(VESTREL_SOURCE_DIR) + "/data/";

// Titles must agree to the letter, because RuleTextFor picks a profile by exact comparison: a rule
// filed under a title no engine has would never be used for one.
TEST(ShippedRules, EachReadsAndNamesADefaultEngine) {
    const std::vector<EngineProfile> profiles = ReadProfiles(kDataDir + "profiles.lst");
    // ReadProfiles gives an empty list for a missing file, and the loop below would then pass
    // without checking anything.
    ASSERT_FALSE(profiles.empty());
    const std::vector<std::string> engines = LoadEngineList(kDataDir + "Vestrel.lst");
    for (const EngineProfile& profile : profiles) {
        EXPECT_NE(std::find(engines.begin(), engines.end(), profile.Title), engines.end())
            << profile.Title;
        // An exception here counts against this profile only and the loop goes on, so one run
        // names every rule that does not parse.
        EXPECT_NO_THROW(ParseProfileRules(profile.Rule)) << profile.Rule;
    }
}

// Every page of the shared fixtures has its engine's rule shipped.
class ShippedRuleOnPage : public ::testing::TestWithParam<bool> {};

// Harvests the links of each page, matches the engine's result rule against their contexts and
// compares the keys of the kept links with the keys of the marked addresses. The parameter picks
// the page: false for the captured one, true for the page crafted from it.
TEST_P(ShippedRuleOnPage, KeepsTheMarkedResultsAndLittleElse) {
    const std::vector<EngineProfile> profiles = ReadProfiles(kDataDir + "profiles.lst");
    for (const SerpPage& captured : CapturedPages()) {
        const SerpPage page = GetParam() ? CraftedPageOf(captured) : captured;
        const std::string text = RuleTextFor(profiles, page.Engine);
        // RuleTextFor answers an unknown title with an empty text, so this is where an engine
        // without a shipped rule shows up.
        ASSERT_FALSE(text.empty()) << page.Engine;
        const KeptPage harvested = Harvested(page);
        // keep[n] is the verdict on harvested.Links[n], so contexts and links must come from the
        // same harvest. The parsed rules are a temporary that ends with this statement, which is
        // why MatchAll runs within it.
        const std::vector<bool> keep =
            PageRule(ParseProfileRules(text).Results, harvested.Contexts).MatchAll();

        // Keys go into sets, so an address that occurs several times on the page counts once and
        // the shares below are taken over distinct results.
        std::set<std::string> marked;
        for (const std::string& url : page.Marked) {
            marked.insert(Key(url));
        }
        std::set<std::string> kept;
        for (size_t n = 0; n < harvested.Links.size(); ++n) {
            if (keep[n]) {
                kept.insert(Key(std::string(harvested.Links[n])));
            }
        }
        const size_t hits =
            size_t(std::count_if(marked.begin(), marked.end(),
                                 [&kept](const std::string& m) { return kept.contains(m); }));
        // With fewer than 20 marked results a single miss fails: 18 of 19 is below 18.05, while 19
        // of 20 just passes.
        EXPECT_GE(double(hits), 0.95 * double(marked.size())) << page.Name << ": " << text;
        // The subtraction cannot wrap, as hits counts members of kept. One stray among ten kept
        // links passes, two fail. A rule that keeps nothing passes here, and it is the check above
        // that catches it.
        EXPECT_LE(double(kept.size() - hits), 0.10 * double(kept.size()))
            << page.Name << ": " << text;
    }
}

// The returned words become the last part of the test names, so they must differ and hold no
// blanks or dashes.
INSTANTIATE_TEST_SUITE_P(Pages, ShippedRuleOnPage, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "crafted" : "captured"; });

// Every real page of a default engine in the fixtures (tests/data/serp-dev and tests/data/serp):
// its engine's shipped rule keeps at least 95% of the marked results and little else.
TEST(ShippedRules, EveryRealPageOfADefaultEngineKeepsItsResults) {
    const std::vector<EngineProfile> profiles = ReadProfiles(kDataDir + "profiles.lst");
    // Maps the engine names used by the fixtures to the titles used in profiles.lst. Pages of
    // engines not listed here are skipped by the loop.
    const std::map<std::string, std::string> engines = {{"bing", "Bing"},
                                                        {"brave", "Brave Search"},
                                                        {"yahoo", "Yahoo"},
                                                        {"zhwikipedia", "Wikipedia"}};
    // Counts the pages judged for each title, for the comparison after the loop.
    std::map<std::string, size_t> pages;
    for (const RealPage& page : RealPages()) {
        const auto engine = engines.find(page.Engine);
        if (engine == engines.end()) {
            continue;
        }
        ++pages[engine->second];
        const ResultRule rule = ParseProfileRules(RuleTextFor(profiles, engine->second)).Results;
        // A fresh tally for each page keeps a page with poor results from being evened out by good
        // ones.
        Tally tally;
        tally.Add(KeptKeys(rule, page.Page), page.Findable);
        EXPECT_GE(tally.Precision(), 0.95) << page.Name;
        EXPECT_GE(tally.Recall(), 0.95) << page.Name;
        // Every marked result is a link of the page: a rule could keep it.
        std::set<std::string> marked;
        for (const std::string& url : page.Marked) {
            marked.insert(Key(url));
        }
        // Recall above is measured against Findable, so a marked address missing from it would
        // otherwise drop out of the figure unnoticed.
        EXPECT_EQ(marked, page.Findable) << page.Name;
    }
    // The exact counts show that the loop judged all 21 expected pages. They must be changed
    // together with the fixtures: a page added or lost for one of these engines fails here.
    EXPECT_EQ(pages, (std::map<std::string, size_t>{
                         {"Bing", 7}, {"Brave Search", 7}, {"Wikipedia", 1}, {"Yahoo", 6}}));
}

// The shipped next-page rules on every captured page of their engines: the first link each keeps
// is the page's own link to its next page.
struct NextCapture {
    // The title as profiles.lst writes it, since the rule is looked up by it.
    const char* engine;
    const char* file; // under tests/data/serp
    const char* page; // the address it answered
    const char* next; // its next link as written, entities read
};

class ShippedNextRule : public ::testing::TestWithParam<NextCapture> {};

// Harvests the capture as if it had come from c.page, keeps the links that the next-page rule
// matches and checks that the first of them leads to the expected address.
TEST_P(ShippedNextRule, LeadsToTheCapturesNextPage) {
    const NextCapture& c = GetParam();
    const std::vector<EngineProfile> profiles = ReadProfiles(kDataDir + "profiles.lst");
    const ProfileRules rules = ParseProfileRules(RuleTextFor(profiles, c.engine));
    // Next is optional and is dereferenced below, so a profile without a next-page part has to
    // stop the test here.
    ASSERT_TRUE(rules.Next.has_value()) << c.engine;
    LinkContexts contexts;
    // The call fills contexts alongside the links it returns, and RuleLinks needs the two as a
    // pair. File names are appended to the serp folder, so captures from its sibling start with
    // "../serp-dev/".
    const LinkList links =
        HarvestPage(ReadFileBytes(std::string(VESTREL_TEST_DATA_DIR) + "/serp/" + c.file),
                    EngineBase(c.page), &contexts);
    const std::vector<std::string> kept = RuleLinks(links, contexts, rules.Next->Link);
    // Calling front() on an empty vector is undefined, hence the fatal check.
    ASSERT_FALSE(kept.empty()) << c.file;
    // Only the first kept link is offered, so a correct link further down cannot rescue the rule.
    // The expected link may be relative, like "/search?q=...", and is therefore resolved against
    // the page's address before the comparison.
    EXPECT_EQ(ChooseNextPage(c.page, {kept.front()}, {c.page}),
              ResolveAddress(c.page, AdmittedAddress(c.next)));
}

// No name function is given, so GoogleTest numbers the cases from 0 in this order, and a case
// inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Captures, ShippedNextRule,
    ::testing::Values(
        NextCapture{"Bing", "bing_dan-robitzski_2022.html",
                    "https://www.bing.com/search?q=Dan+Robitzski",
                    "/search?q=Dan+Robitzski&first=11&FORM=PORE"},
        NextCapture{"Bing", "../serp-dev/bing_blockbench-github_2022.html",
                    "https://www.bing.com/search?q=blockbench+github",
                    "/search?q=blockbench+github&first=11&FORM=PORE"},
        NextCapture{"Bing", "../serp-dev/bing_eero-pro-mesh-wifi-system_2022.html",
                    "https://www.bing.com/search?q=eero",
                    "/search?q=eero+pro+mesh+wifi+system&first=11&FORM=PORE"},
        NextCapture{"Wikipedia", "zhwikipedia_prob_2018.html",
                    "https://zh.wikipedia.org/w/index.php?search=prob",
                    "/w/index.php?title=Special:%E6%90%9C%E7%B4%A2&limit=20&offset=20&profile="
                    "default&search=prob"},
        NextCapture{"Yahoo", "../serp-dev/yahoo_bill-callahan-american-football_2021.html",
                    "https://au.search.yahoo.com/search?p=Bill",
                    "https://au.search.yahoo.com/search;_ylt=AwrgEa6nxI9hE8AA6F0L5gt.;_ylu="
                    "Y29sbwNncTEEcG9zAzEEdnRpZANTQTEwMzNfMQRzZWMDcGFnaW5hdGlvbg--?p=Bill+Callahan+"
                    "%28American+football%29&d=%7B%22dn%22%3A%22yk%22%2C%22ykid%22%3A%22d9b7247f-"
                    "1d93-4148-a7cc-d7447903c37a%22+%7D&ei=UTF-8&fr=fp-tts&fr2=p%3As%2Cv%3Aw%2Cm%"
                    "3Akg-pasf%2Cct%3AGetPersonInfo&b=10&pz=9&xargs=0"},
        NextCapture{"Yahoo", "../serp-dev/yahoo_dating-sites_2022.html",
                    "https://search.yahoo.com/search?p=dating",
                    "https://search.yahoo.com/search?p=dating+sites&ei=UTF-8&fr=sfp&fr2=p%3As%"
                    "2Cv%3Asfp%2Cm%3Aovncp&b=8&pz=7&bct=0&pstart=9"},
        NextCapture{"Yahoo", "../serp-dev/yahoo_envious-that-biden_2022.html",
                    "https://search.yahoo.com/search?p=envious",
                    "https://search.yahoo.com/search?p=envious+that+biden&ei=UTF-8&btf=d&fr=sfp&"
                    "fr2=time&age=1d&b=8&pz=7&bct=0&xargs=0"},
        NextCapture{"Yahoo", "../serp-dev/yahoo_games-video-games-developers-and-publish_2021.html",
                    "https://search.yahoo.com/search?p=Games",
                    "https://search.yahoo.com/search?p=Games+Video+Games+Developers+and+"
                    "Publishers+Croteam&b=11&pz=10&bct=0&pstart=2"},
        NextCapture{"Yahoo", "../serp-dev/yahoo_learn-to-focus_2021.html",
                    "https://search.yahoo.com/search?p=learn",
                    "https://search.yahoo.com/search;_ylt=A0geKepAy4VgTLMA8ghXNyoA;_ylu="
                    "Y29sbwNiZjEEcG9zAzEEdnRpZAMEc2VjA3BhZ2luYXRpb24-?p=learn+to+focus&fr2=sb-top&"
                    "b=11&pz=10&bct=0&pstart=3"},
        NextCapture{"Yahoo", "../serp-dev/yahoo_trans-texas-corridor_2021.html",
                    "https://au.search.yahoo.com/search?p=trans",
                    "https://au.search.yahoo.com/search;_ylt=Awr4xK8scihg6RYAkB0L5gt.;_ylu="
                    "Y29sbwNncTEEcG9zAzEEdnRpZANDMTYzNl8xBHNlYwNwYWdpbmF0aW9u?p=trans+texas+"
                    "corridor&fr=ush-groups&b=11&pz=10&pstart=2"}));

} // namespace
} // namespace vestrel::test
