// The command line's entry points on saved result pages: the links a page yields as a search
// lists them, with and without "Results only"; a rule learned from marked results and saved;
// the rules listed back.
#include "common/ascii.h"
#include "common/errors.h"
#include "common/line_file.h"
#include "search/rules/rule_learner.h"
#include "search/run/page_commands.h"
#include "support/serp_pages.h"
#include "support/temp_dir.h"
#include "web/url_tools.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace vestrel::test {
namespace {

const std::string kDataDir = std::string(VESTREL_SOURCE_DIR) + "/data/";

// Engine links around three results; one repeated in another letter case, one excluded, one
// "A" tag before any link.
const std::string kPage = "<a name=top>top</a>"
                          "<div class=nav><a href=/settings>settings</a></div>"
                          "<ol><li class=r><a href=/r1>one</a></li>"
                          "<li class=r><a href='https://two.example/'>two</a></li>"
                          "<li class=r><a href=https://ads.example/x>ad</a></li></ol>"
                          "<a href=/SETTINGS>again</a><a href=/about>about</a>";

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class PageCommands : public ::testing::Test {
protected:
    void SetUp() override {
        Write(page_, kPage);
        WriteLines(exclusions_, {"ads.example"});
    }

    PageHarvestResult Harvest(bool resultsOnly, const std::string& title = "Eng") const {
        PageHarvestOptions options;
        options.Base = "http://engine.example:8080/search?q=fox";
        options.EngineTitle = title;
        options.ResultsOnly = resultsOnly;
        options.ProfilesPath = profiles_;
        options.ExclusionPath = exclusions_;
        return HarvestPageFile(page_, options);
    }

    TempDir dir_;
    const std::string page_ = dir_.File("page.html");
    const std::string profiles_ = dir_.File("profiles.lst");
    const std::string exclusions_ = dir_.File("exclude.lst");
    const std::vector<std::string> every_ = {
        "http://engine.example:8080/settings", "http://engine.example:8080/r1",
        "https://two.example/", "http://engine.example:8080/about"};
    const std::vector<std::string> results_ = {"http://engine.example:8080/r1",
                                               "https://two.example/"};
};

TEST_F(PageCommands, HarvestListsEachLinkOnceAsASearchWould) {
    WriteLines(profiles_, {"Eng,.r"});
    const PageHarvestResult all = Harvest(false);
    EXPECT_EQ(all.Links, every_);
    EXPECT_FALSE(all.RuleApplied);
}

TEST_F(PageCommands, ResultsOnlyKeepsWhatTheEnginesRuleKeeps) {
    WriteLines(profiles_, {"Other,.nav", "Eng,.r"});
    const PageHarvestResult kept = Harvest(true);
    EXPECT_EQ(kept.Links, results_);
    EXPECT_TRUE(kept.RuleApplied);
    EXPECT_TRUE(kept.RuleProblem.empty());
}

// An engine without a rule, or whose rule cannot be read, lists every link and says so.
TEST_F(PageCommands, ResultsOnlyWithoutARuleListsEveryLink) {
    WriteLines(profiles_, {"Other,.r", "Broken,.r .nav <p> <q>"});
    for (const std::string title : {"Eng", "Broken", ""}) {
        const PageHarvestResult result = Harvest(true, title);
        EXPECT_EQ(result.Links, every_) << title;
        EXPECT_FALSE(result.RuleApplied) << title;
        EXPECT_EQ(result.RuleProblem.empty(), title != "Broken") << title;
    }
}

TEST_F(PageCommands, AMissingPageCannotBeOpened) {
    PageHarvestOptions options;
    EXPECT_THROW(HarvestPageFile(dir_.File("none.html"), options), FileOpenError);
}

// The learned rule is saved as the engine's line, beside the lines already there, and lists
// back; the harvest then keeps the results alone.
TEST_F(PageCommands, LearnSavesTheRuleBesideTheOtherLines) {
    WriteLines(profiles_, {"# kept as written", "Other,a.x", "Eng,<table>"});
    const LearnedProfile learned =
        LearnProfile(page_, "http://engine.example:8080",
                     {"HTTP://engine.example:8080/r1", "https://two.example/"}, "Eng", profiles_);
    EXPECT_EQ(learned.Rule, ".r");
    EXPECT_EQ(learned.Block, ".r");
    EXPECT_TRUE(learned.Unfound.empty());
    EXPECT_EQ(learned.Kept,
              (std::vector<std::string>{"http://engine.example:8080/r1", "https://two.example/",
                                        "https://ads.example/x"}));
    EXPECT_EQ(ReadLines(profiles_),
              (std::vector<std::string>{"# kept as written", "Other,a.x", "Eng,.r ; block .r"}));
    EXPECT_EQ(ListProfiles(profiles_),
              (std::vector<EngineProfile>{{"Other", "a.x"}, {"Eng", ".r ; block .r"}}));
    EXPECT_EQ(Harvest(true).Links, results_);
}

// The harvest tells each listed link's rank, title and, for the rule's results, snippet.
TEST_F(PageCommands, HarvestGivesRanksTitlesAndSnippets) {
    Write(page_, "<div class=nav><a href=/settings>Settings</a></div><ol>"
                 "<li class=r><h3><a href=/r1>One &amp; only</a></h3><p>First</p></li>"
                 "<li class=r><h3><a href=/r2>Two</a></h3><p>Second</p></li>"
                 "<li class=r><h3><a href=/r1>One again</a></h3></li></ol>");
    WriteLines(profiles_, {"Eng,.r ; block .r"});
    const PageHarvestResult kept = Harvest(true);
    ASSERT_EQ(kept.Results.size(), 2u);
    EXPECT_EQ(kept.Results[0].Rank, 1);
    EXPECT_EQ(kept.Results[0].Title, "One & only");
    EXPECT_EQ(kept.Results[0].Snippet, "First");
    EXPECT_EQ(kept.Results[1].Rank, 2);
    EXPECT_EQ(kept.Results[1].Snippet, "Second");
    // Without "Results only" every link counts for the rank.
    const PageHarvestResult all = Harvest(false);
    ASSERT_EQ(all.Results.size(), 3u);
    EXPECT_EQ(all.Results[0].Title, "Settings");
    EXPECT_EQ(all.Results[0].Snippet, "");
    EXPECT_EQ(all.Results[1].Rank, 2);
    EXPECT_EQ(all.Results[1].Snippet, "First");
}

// The engine's other pages help the learner as a run's pages do: what the marked page's
// results share by accident is left out, so the rule keeps the other pages' results.
TEST_F(PageCommands, LearnTakesTheEnginesOtherPages) {
    Write(page_, "<div class=r><a href=/settings>s</a></div>"
                 "<ol><li class='r today'><a href=/1>one</a></li>"
                 "<li class='r today'><a href=/2>two</a></li></ol><a href=/about>about</a>");
    const std::string other = dir_.File("other.html");
    Write(other, "<div class=r><a href=/settings>s</a></div>"
                 "<ol><li class='r'><a href=/3>three</a></li>"
                 "<li class='r'><a href=/4>four</a></li></ol><a href=/about>about</a>");
    // Alone, the page's own accident looks like the best rule.
    EXPECT_NE(LearnProfile(page_, "http://engine.example",
                           {"http://engine.example/1", "http://engine.example/2"}, "Eng", profiles_)
                  .Rule.find("today"),
              std::string::npos);
    const LearnedProfile learned = LearnProfile(
        page_, "http://engine.example", {"http://engine.example/1", "http://engine.example/2"},
        "Eng", profiles_, {}, {other});
    ASSERT_FALSE(learned.Rule.empty()) << learned.RuleProblem;
    EXPECT_EQ(learned.Rule.find("today"), std::string::npos) << learned.Rule;
    EXPECT_THROW(LearnProfile(page_, "http://engine.example",
                              {"http://engine.example/1", "http://engine.example/2"}, "Eng",
                              profiles_, {}, {dir_.File("none.html")}),
                 FileOpenError);
}

TEST_F(PageCommands, NothingMarkedOnThePageSavesNothing) {
    const LearnedProfile learned = LearnProfile(page_, "http://engine.example",
                                                {"https://elsewhere.example/"}, "Eng", profiles_);
    EXPECT_TRUE(learned.Rule.empty());
    EXPECT_EQ(learned.Unfound, std::vector<std::string>{"https://elsewhere.example/"});
    EXPECT_TRUE(ListProfiles(profiles_).empty());
}

// One marked result tells nothing of what results share: the reason comes back and the
// profiles file is left as it was.
TEST_F(PageCommands, OneMarkedResultSavesNothingAndSaysWhy) {
    WriteLines(profiles_, {"Eng,a.x"});
    const LearnedProfile learned = LearnProfile(
        page_, "http://engine.example:8080", {"http://engine.example:8080/r1"}, "Eng", profiles_);
    EXPECT_TRUE(learned.Rule.empty());
    EXPECT_EQ(learned.RuleProblem, kMarkTwo);
    EXPECT_EQ(ReadLines(profiles_), std::vector<std::string>{"Eng,a.x"});
}

TEST_F(PageCommands, LearnNeedsATitleTheFileCanHold) {
    for (const std::string title : {"", "A,B", "A\nB"}) {
        EXPECT_THROW(LearnProfile(page_, "http://engine.example", {"/r1"}, title, profiles_), Error)
            << title;
    }
    EXPECT_TRUE(ListProfiles(profiles_).empty());
}

std::string Key(std::string_view address) {
    return AsciiLower(AdmittedAddress(address));
}

// On each captured page, and on its crafted second page: a rule learned through the entry point
// from two marked results, and the shipped rule, make the harvest keep at least 95% of the
// marked results with other links at most 10% of what it lists.
class RulesThroughTheHarvest : public ::testing::TestWithParam<bool> {};

TEST_P(RulesThroughTheHarvest, KeepTheMarkedResults) {
    const bool learned = GetParam();
    for (const SerpPage& captured : CapturedPages()) {
        for (const SerpPage& serp : {captured, CraftedPageOf(captured)}) {
            TempDir dir;
            const std::string page = dir.File("page.html");
            Write(page, serp.Html);
            std::string profiles = kDataDir + "profiles.lst";
            if (learned) {
                profiles = dir.File("profiles.lst");
                const LearnedProfile rule = LearnProfile(
                    page, serp.Base, {serp.Marked[0], serp.Marked[1]}, serp.Engine, profiles);
                ASSERT_FALSE(rule.Rule.empty()) << serp.Name;
            }
            PageHarvestOptions options;
            options.Base = serp.Base;
            options.EngineTitle = serp.Engine;
            options.ResultsOnly = true;
            options.ProfilesPath = profiles;
            const PageHarvestResult result = HarvestPageFile(page, options);
            ASSERT_TRUE(result.RuleApplied) << serp.Name;

            std::set<std::string> marked;
            for (const std::string& url : serp.Marked) {
                marked.insert(Key(url));
            }
            size_t hits = 0;
            for (const std::string& link : result.Links) {
                hits += marked.contains(AsciiLower(link)) ? 1 : 0;
            }
            const std::string rule = RuleTextFor(ListProfiles(profiles), serp.Engine);
            EXPECT_GE(double(hits), 0.95 * double(marked.size())) << serp.Name << ": " << rule;
            EXPECT_LE(double(result.Links.size() - hits), 0.10 * double(result.Links.size()))
                << serp.Name << ": " << rule;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, RulesThroughTheHarvest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "learned" : "shipped"; });

// The shipped Yahoo rule on every captured Yahoo page, of both markup generations (2021, 2022):
// at least 95% of the marked results kept, and at least 95% of what it keeps marked.
TEST(ShippedRules, YahooKeepsTheMarkedResultsOfEveryPage) {
    struct Capture {
        const char* name;
        const char* base;
        const char* phrase;
    };
    const Capture captures[] = {
        {"yahoo_bill-callahan-american-football_2021", "http://au.search.yahoo.com",
         "Bill Callahan (American football)"},
        {"yahoo_dating-sites_2022", "https://search.yahoo.com", "dating sites"},
        {"yahoo_envious-that-biden_2022", "https://search.yahoo.com", "envious that biden"},
        {"yahoo_games-video-games-developers-and-publish_2021", "https://search.yahoo.com",
         "Games Video Games Developers and Publishers Croteam"},
        {"yahoo_learn-to-focus_2021", "https://search.yahoo.com", "learn to focus"},
        {"yahoo_trans-texas-corridor_2021", "http://au.search.yahoo.com", "trans texas corridor"},
    };
    for (const Capture& capture : captures) {
        const SerpPage serp = LoadSerpPage(std::string("../serp-dev/") + capture.name, "Yahoo",
                                           capture.base, capture.phrase);
        ASSERT_GE(serp.Marked.size(), 5u) << serp.Name;
        TempDir dir;
        const std::string page = dir.File("page.html");
        Write(page, serp.Html);
        PageHarvestOptions options;
        options.Base = serp.Base;
        options.EngineTitle = "Yahoo";
        options.ResultsOnly = true;
        options.ProfilesPath = kDataDir + "profiles.lst";
        const PageHarvestResult result = HarvestPageFile(page, options);
        ASSERT_TRUE(result.RuleApplied) << serp.Name;
        std::set<std::string> marked;
        for (const std::string& url : serp.Marked) {
            marked.insert(Key(url));
        }
        std::set<std::string> kept;
        for (const std::string& link : result.Links) {
            kept.insert(AsciiLower(link));
        }
        size_t hits = 0;
        for (const std::string& link : kept) {
            hits += marked.contains(link) ? 1 : 0;
        }
        EXPECT_GE(double(hits), 0.95 * double(marked.size())) << serp.Name;
        EXPECT_GE(double(hits), 0.95 * double(kept.size())) << serp.Name;
    }
}

} // namespace
} // namespace vestrel::test
