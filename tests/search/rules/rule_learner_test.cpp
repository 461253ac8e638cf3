// Learning result rules from marked links: on the captured pages and their crafted second pages
// from every pair of marked results, and on small constructed pages that each need one of the
// learner's choices (two conditions, alternatives, the engine's other pages).
#include "common/ascii.h"
#include "search/rules/rule_learner.h"
#include "support/serp_pages.h"
#include "web/url_tools.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace vestrel::test {
namespace {

const std::string kSearchBase = "https://search.example";

std::string Key(std::string_view address) {
    return AsciiLower(AdmittedAddress(address));
}

// The distinct addresses of the entries the proposal keeps.
std::set<std::string> KeptAddresses(const KeptPage& page, const ProposedRule& proposal) {
    std::set<std::string> kept;
    for (const size_t n : proposal.Kept) {
        kept.insert(Key(page.Links[n]));
    }
    return kept;
}

std::set<std::string> Keys(const std::vector<std::string>& urls) {
    std::set<std::string> keys;
    for (const std::string& url : urls) {
        keys.insert(Key(url));
    }
    return keys;
}

SerpPage Constructed(const std::string& name, const std::string& phrase) {
    return LoadSerpPage("synthetic/" + name, "Constructed", kSearchBase, phrase);
}

// On each page, the rule learned from any two marked results keeps at least 95% of the marked
// results, and other links make at most 10% of what it keeps.
void ExpectEveryPairLearnsThePage(const SerpPage& serp) {
    const KeptPage page = Harvested(serp);
    const std::set<std::string> marked = Keys(serp.Marked);
    for (size_t i = 0; i < serp.Marked.size(); ++i) {
        for (size_t j = i + 1; j < serp.Marked.size(); ++j) {
            const ProposedRule proposal = LearnResultRule(page, {serp.Marked[i], serp.Marked[j]});
            SCOPED_TRACE(serp.Name + ", marked " + std::to_string(i + 1) + " and " +
                         std::to_string(j + 1) + ": " + FormatResultRule(proposal.Rule));
            ASSERT_TRUE(proposal.Unfound.empty());
            const std::set<std::string> kept = KeptAddresses(page, proposal);
            size_t hits = 0;
            for (const std::string& key : kept) {
                hits += marked.contains(key) ? 1 : 0;
            }
            EXPECT_GE(double(hits), 0.95 * double(marked.size()));
            EXPECT_LE(double(kept.size() - hits), 0.10 * double(kept.size()));
        }
    }
}

TEST(RuleLearner, LearnsEachCapturedPageFromAnyTwoMarkedResults) {
    for (const SerpPage& serp : CapturedPages()) {
        ExpectEveryPairLearnsThePage(serp);
    }
}

TEST(RuleLearner, LearnsEachCraftedPageFromAnyTwoMarkedResults) {
    for (const SerpPage& serp : CapturedPages()) {
        ExpectEveryPairLearnsThePage(CraftedPageOf(serp));
    }
}

// The rule learned on one page of an engine keeps the results of its other page.
TEST(RuleLearner, TheRuleOfOnePageHoldsOnTheOther) {
    for (const SerpPage& serp : CapturedPages()) {
        const SerpPage crafted = CraftedPageOf(serp);
        const ProposedRule proposal =
            LearnResultRule(Harvested(serp), {serp.Marked[0], serp.Marked[1]});
        const KeptPage second = Harvested(crafted);
        const std::vector<bool> keep = PageRule(proposal.Rule, second.Contexts).MatchAll();
        std::set<std::string> kept;
        for (size_t n = 0; n < keep.size(); ++n) {
            if (keep[n]) {
                kept.insert(Key(second.Links[n]));
            }
        }
        EXPECT_EQ(kept, Keys(crafted.Marked))
            << serp.Name << ": " << FormatResultRule(proposal.Rule);
    }
}

// Title links and "more from this site" links share each result; a heading link stands beside
// them: one condition keeps too much either way, two keep the titles alone.
TEST(RuleLearner, CombinesTwoConditionsWhereOneKeepsTooMuch) {
    const SerpPage serp = Constructed("item_extras", "owl");
    const KeptPage page = Harvested(serp);
    const ProposedRule proposal = LearnResultRule(page, {serp.Marked[0], serp.Marked[1]});
    ASSERT_EQ(proposal.Rule.Alternatives.size(), 1u) << FormatResultRule(proposal.Rule);
    EXPECT_EQ(proposal.Rule.Alternatives[0].size(), 2u) << FormatResultRule(proposal.Rule);
    EXPECT_EQ(KeptAddresses(page, proposal), Keys(serp.Marked)) << FormatResultRule(proposal.Rule);
}

// Web and video results have a class each and one in common with the engine's trending links,
// which its page for another phrase shows again: marked a web and a video result, the learner
// keeps both kinds through two alternatives and leaves the engine's links out.
TEST(RuleLearner, LeavesOutLinksOfTheEnginesOtherPages) {
    const SerpPage serp = Constructed("kinds_trending", "owl");
    const KeptPage page = Harvested(serp);
    const KeptPage other = Harvested(Constructed("kinds_trending_other", "fox"));
    const std::vector<std::string> marked = {serp.Marked[0], serp.Marked[4]}; // web, video
    const ProposedRule proposal = LearnResultRule(page, marked, {&other});
    EXPECT_EQ(proposal.Rule.Alternatives.size(), 2u) << FormatResultRule(proposal.Rule);
    EXPECT_EQ(KeptAddresses(page, proposal), Keys(serp.Marked)) << FormatResultRule(proposal.Rule);
}

// Rows show a link where its redirects ended, in whatever letter case; a marked address that no
// link of the page gives is told back and the rest are learned from.
TEST(RuleLearner, FindsMarkedRowsByTheirFinalAddress) {
    KeptPage page;
    page.Links = HarvestPage("<a href=/settings>settings</a>"
                             "<p class=hit><a href=/go?1>one</a></p>"
                             "<p class=hit><a href=/go?2>two</a></p>"
                             "<p class=hit><a href=/go?3>three</a></p>"
                             "<p><a href=/about>about</a></p>",
                             kSearchBase, &page.Contexts);
    page.Finals = {{1, "https://one.example/"}, {2, "https://two.example/"}};
    const ProposedRule proposal = LearnResultRule(
        page, {"HTTPS://ONE.example/", kSearchBase + "/go?2", "https://nowhere.example/"});
    EXPECT_EQ(proposal.Unfound, std::vector<std::string>{"https://nowhere.example/"});
    EXPECT_EQ(FormatResultRule(proposal.Rule), ".hit");
    EXPECT_EQ(proposal.Kept, (std::vector<size_t>{1, 2, 3}));
}

TEST(RuleLearner, NothingMarkedOnThePageProposesNothing) {
    const KeptPage page = Harvested(CapturedPages().front());
    const ProposedRule proposal = LearnResultRule(page, {"https://elsewhere.example/"});
    EXPECT_TRUE(proposal.Rule.empty());
    EXPECT_TRUE(proposal.Kept.empty());
    EXPECT_EQ(proposal.Unfound, std::vector<std::string>{"https://elsewhere.example/"});
}

// Marked rows that do not make a rule say why, and no rule comes of them.
TEST(RuleLearner, SaysWhyNothingWasLearned) {
    KeptPage page;
    page.Links = HarvestPage("<div class=results>"
                             "<div class=hit><h3><a href=/one>one</a></h3></div>"
                             "<div class=hit><h3><a href=/two>two</a></h3></div></div>"
                             "<footer><a href=/about>about</a></footer>",
                             kSearchBase, &page.Contexts);
    struct Case {
        std::vector<std::string> marked;
        const char* problem;
    };
    const std::vector<Case> cases = {
        {{"https://elsewhere.example/", "https://other.example/"}, kNothingMarkedOnPage},
        {{kSearchBase + "/one"}, kMarkTwo},
        // The same row twice is one row.
        {{kSearchBase + "/one", kSearchBase + "/ONE"}, kMarkTwo},
        {{kSearchBase + "/one", "https://elsewhere.example/"}, kMarkTwo},
        {{kSearchBase + "/one", kSearchBase + "/about"}, kNothingShared},
    };
    for (const Case& c : cases) {
        const ProposedRule proposal = LearnResultRule(page, c.marked);
        EXPECT_TRUE(proposal.Rule.empty()) << c.problem;
        EXPECT_TRUE(proposal.Kept.empty()) << c.problem;
        EXPECT_EQ(proposal.Problem, c.problem);
    }
    const ProposedRule two = LearnResultRule(page, {kSearchBase + "/one", kSearchBase + "/two"});
    EXPECT_TRUE(two.Problem.empty());
    EXPECT_EQ(KeptAddresses(page, two), Keys({kSearchBase + "/one", kSearchBase + "/two"}));
}

// Each result holds its title and a "cached" link and an engine's ads look like results: two
// titles marked, the rule keeps the titles, neither the cached links nor the ads.
TEST(RuleLearner, KeepsTheTitlesOfResultsNotTheirOtherLinksNorAds) {
    std::string html = "<ol class=results>";
    std::vector<std::string> titles;
    for (int k = 1; k <= 6; ++k) {
        const std::string n = std::to_string(k);
        const bool ad = k == 1 || k == 4;
        html += std::string("<li class='result") + (ad ? " ad-result" : "") + "'><h3><a href=/r" +
                n + ">title " + n + "</a></h3><div class=meta><a href=/cache" + n +
                ">cached</a></div></li>";
        if (!ad) {
            titles.push_back(kSearchBase + "/r" + n);
        }
    }
    KeptPage page;
    page.Links = HarvestPage(html + "</ol>", kSearchBase, &page.Contexts);
    const ProposedRule proposal = LearnResultRule(page, {titles[0], titles[1]});
    EXPECT_EQ(KeptAddresses(page, proposal), Keys(titles)) << FormatResultRule(proposal.Rule);
    EXPECT_NE(FormatResultRule(proposal.Rule).find("!.ad-result"), std::string::npos)
        << FormatResultRule(proposal.Rule);
}

// Each result block holds its title and a picture link of the same markup but for one class,
// or for what the link holds: the rule keeps the titles alone.
TEST(RuleLearner, KeepsTheTitleOfEachBlockNotTheLinkBesideIt) {
    struct Case {
        const char* name;
        std::string title; // the element around the title link, with its opening tag's text
        std::string other; // the same for the picture link
    };
    for (const Case& c : {Case{"one class more", "<div class='t w'>", "<div class=w>"},
                          Case{"the same classes", "<div class=w>", "<div class=w>"}}) {
        SCOPED_TRACE(c.name);
        std::string html = "<div id=results>";
        std::vector<std::string> titles;
        for (int k = 1; k <= 6; ++k) {
            const std::string n = std::to_string(k);
            html += "<div class=blk>" + c.title + "<a href=/r" + n + "><h3>title " + n +
                    "</h3><span>site</span></a></div>" + c.other + "<a href=/p" + n +
                    "><img src=p.png></a></div></div>";
            titles.push_back(kSearchBase + "/r" + n);
        }
        KeptPage page;
        page.Links = HarvestPage(html + "</div>", kSearchBase, &page.Contexts);
        const ProposedRule proposal = LearnResultRule(page, {titles[0], titles[3]});
        EXPECT_EQ(KeptAddresses(page, proposal), Keys(titles)) << FormatResultRule(proposal.Rule);
    }
}

// This page shows no ad; the engine's page for another phrase shows two in its results' markup:
// the rule learned with that page leaves them out there too.
TEST(RuleLearner, LeavesOutTheAdsOfTheEnginesOtherPages) {
    const auto page = [](const std::string& phrase, int ads) {
        std::string html = "<ol class=results>";
        for (int k = 1; k <= 5; ++k) {
            const std::string n = phrase + std::to_string(k);
            html += std::string("<li class='result") + (k <= ads ? " ad-result" : "") +
                    "'><h3><a href=/" + n + ">" + n + "</a></h3></li>";
        }
        KeptPage kept;
        kept.Links = HarvestPage(html + "</ol>", kSearchBase, &kept.Contexts);
        return kept;
    };
    const KeptPage owl = page("owl", 0);
    const KeptPage fox = page("fox", 2);
    const ProposedRule proposal =
        LearnResultRule(owl, {kSearchBase + "/owl1", kSearchBase + "/owl2"}, {&fox});
    const std::string rule = FormatResultRule(proposal.Rule);
    EXPECT_NE(rule.find("!.ad-result"), std::string::npos) << rule << proposal.Problem;
    EXPECT_EQ(proposal.Kept.size(), 5u) << rule;
    const std::vector<bool> onFox = PageRule(proposal.Rule, fox.Contexts).MatchAll();
    EXPECT_EQ(std::count(onFox.begin(), onFox.end(), true), 3) << rule;
}

// Here the results' titles are of class "t"; on the engine's page for another phrase only its
// ads are: that name does not hold there, the results' block does.
TEST(RuleLearner, ANameOnlyTheOtherPagesAdsHaveDoesNotHoldThere) {
    const auto page = [](const std::string& phrase, bool adsNamedT) {
        std::string html = "<ol class=results>";
        for (int k = 1; k <= 5; ++k) {
            const std::string n = phrase + std::to_string(k);
            html += std::string("<li class=r><h3><a ") + (adsNamedT ? "" : "class=t ") + "href=/" +
                    n + ">" + n + "</a></h3></li>";
            if (adsNamedT) {
                html += "<li class='r ad-result'><h3><a class=t href=/ad" + n + ">ad</a></h3></li>";
            }
        }
        KeptPage kept;
        kept.Links = HarvestPage(html + "</ol><div class=side><a class=t href=/more>more</a>" +
                                     "<a href=/help>help</a></div>",
                                 kSearchBase, &kept.Contexts);
        return kept;
    };
    const KeptPage owl = page("owl", false);
    const KeptPage fox = page("fox", true);
    const ProposedRule proposal =
        LearnResultRule(owl, {kSearchBase + "/owl1", kSearchBase + "/owl2"}, {&fox});
    const std::string rule = FormatResultRule(proposal.Rule);
    EXPECT_EQ(proposal.Kept.size(), 5u) << rule;
    std::set<std::string> onFox;
    const std::vector<bool> keeps = PageRule(proposal.Rule, fox.Contexts).MatchAll();
    for (std::size_t n = 0; n < keeps.size(); ++n) {
        if (keeps[n]) {
            onFox.insert(Key(fox.Links[n]));
        }
    }
    EXPECT_EQ(onFox, Keys({kSearchBase + "/fox1", kSearchBase + "/fox2", kSearchBase + "/fox3",
                           kSearchBase + "/fox4", kSearchBase + "/fox5"}))
        << rule;
}

// The engine lists ads among its results in their markup, a few boxes deeper and with no name
// that says "ad": the marks decide, and either kind marked keeps both. A bare <a> title is every
// link's element: then the deeper links are the engine's own and stay out.
TEST(RuleLearner, ListedAdsInTheResultsMarkupAreKeptAsTheMarksAre) {
    struct Case {
        const char* name;
        const char* title; // the title link's opening tag, up to its address
        bool markAds;
        bool keepsAds;
    };
    for (const Case& c : {Case{"results marked", "<a class='title link' href=", false, true},
                          Case{"ads marked", "<a class='title link' href=", true, true},
                          Case{"a bare title", "<a href=", false, false}}) {
        SCOPED_TRACE(c.name);
        const auto block = [&c](const std::string& address) {
            return std::string("<div class=res><div class=head>") + c.title + address +
                   "><span>title</span></a></div><a class=crumb href=" + address +
                   ">site</a></div>";
        };
        std::string html = "<section class=web>";
        std::vector<std::string> ads;
        std::vector<std::string> results;
        for (int k = 1; k <= 4; ++k) {
            const std::string address = "/ad" + std::to_string(k);
            ads.push_back(kSearchBase + address);
            html += "<div class=ext><div class=box><div class=partner><div>" + block(address) +
                    "</div></div></div></div>";
            if (k == 2) {
                for (int r = 1; r <= 6; ++r) {
                    const std::string result = "/r" + std::to_string(r);
                    results.push_back(kSearchBase + result);
                    html += "<div class=box>" + block(result) + "</div>";
                }
            }
        }
        html += "</section><div class=side><a class=link href=/help>help</a>"
                "<a href=/about>about</a><a class=link href=/settings>settings</a></div>";
        KeptPage page;
        page.Links = HarvestPage(html, kSearchBase, &page.Contexts);
        const std::vector<std::string>& marked = c.markAds ? ads : results;
        const ProposedRule proposal = LearnResultRule(page, {marked[0], marked[3]});
        std::vector<std::string> expected = results;
        if (c.keepsAds) {
            expected.insert(expected.end(), ads.begin(), ads.end());
        }
        EXPECT_EQ(KeptAddresses(page, proposal), Keys(expected))
            << FormatResultRule(proposal.Rule) << proposal.Problem;
    }
}

// What the proposal says it keeps is what its rule keeps, and its text reads back to it.
TEST(RuleLearner, TheProposalIsItsRule) {
    for (const SerpPage& serp : CapturedPages()) {
        const KeptPage page = Harvested(serp);
        const ProposedRule proposal = LearnResultRule(page, {serp.Marked[2], serp.Marked[5]});
        EXPECT_EQ(ParseResultRule(FormatResultRule(proposal.Rule)), proposal.Rule);
        const std::vector<bool> keep = PageRule(proposal.Rule, page.Contexts).MatchAll();
        std::vector<size_t> kept;
        for (size_t n = 0; n < keep.size(); ++n) {
            if (keep[n]) {
                kept.push_back(n);
            }
        }
        EXPECT_EQ(proposal.Kept, kept);
    }
}

TEST(LearnFromRun, UsesTheEnginesOtherPagesOfTheRun) {
    RunPages pages;
    KeptPage owl = Harvested(Constructed("kinds_trending", "owl"));
    KeptPage fox = Harvested(Constructed("kinds_trending_other", "fox"));
    KeptPage elsewhere = Harvested(Constructed("item_extras", "fox"));
    elsewhere.Engine = "Another";
    pages.Keep(std::move(owl));
    pages.Keep(std::move(fox));
    pages.Keep(std::move(elsewhere));
    const SerpPage serp = Constructed("kinds_trending", "owl");
    const ProposedRule proposal =
        LearnFromRun(pages, "Constructed", "owl", {serp.Marked[0], serp.Marked[4]});
    EXPECT_EQ(KeptAddresses(*pages.Find("Constructed", "owl"), proposal), Keys(serp.Marked))
        << FormatResultRule(proposal.Rule);

    const ProposedRule missing = LearnFromRun(pages, "Constructed", "cat", {serp.Marked[0]});
    EXPECT_TRUE(missing.Rule.empty());
    EXPECT_EQ(missing.Unfound, std::vector<std::string>{serp.Marked[0]});
}

TEST(RunPages, KeepsOnePagePerEngineAndPhraseWithinItsBudget) {
    const KeptPage sample = Harvested(CapturedPages().front());
    const auto page = [&sample](const std::string& engine, const std::string& phrase) {
        KeptPage copy = sample;
        copy.Engine = engine;
        copy.Phrase = phrase;
        return copy;
    };
    RunPages pages(3 * sample.Bytes());
    pages.Keep(page("A", "one"));
    pages.Keep(page("B", "one"));
    pages.Keep(page("A", "one")); // replaces the first
    EXPECT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages.OthersOf(*pages.Find("A", "one")).size(), 0u);
    pages.Keep(page("A", "two"));
    pages.Keep(page("A", "three")); // past the budget: the oldest, B's, goes
    EXPECT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages.Find("B", "one"), nullptr);
    EXPECT_EQ(pages.OthersOf(*pages.Find("A", "two")).size(), 2u);
    EXPECT_LE(pages.Bytes(), 3 * sample.Bytes());
    pages.Clear();
    EXPECT_EQ(pages.size(), 0u);
    EXPECT_EQ(pages.Bytes(), 0u);
}

} // namespace
} // namespace vestrel::test
