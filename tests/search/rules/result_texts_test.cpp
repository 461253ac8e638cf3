// Titles, snippets and ranks of the results on the real pages (tests/data/serp-dev, and the
// held-out tests/data/serp): by the shipped rules of their engines and by rules learned from two
// marked results with the engine's other pages; and the reading of texts on small pages.
// bench/result_texts_bench prints the figures.
#include "engines/result_profiles.h"
#include "search/harvest/harvest.h"
#include "search/paging/next_page_rule.h"
#include "search/rules/result_texts.h"
#include "search/rules/rule_learner.h"
#include "support/real_pages.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <set>
#include <string>

namespace vestrel::test {
namespace {

// Taken from the source tree, so the test reads the profiles that are shipped and not a copy made
// for testing.
const std::string kDataDir = std::string(VESTREL_SOURCE_DIR) + "/data/";

// From the engine key of a captured page to the name its profile has in profiles.lst. A page whose
// key is not listed here is passed over by the test of the shipped rules.
const std::map<std::string, std::string> kShippedEngines = {
    {"bing", "Bing"}, {"brave", "Brave Search"}, {"yahoo", "Yahoo"}, {"zhwikipedia", "Wikipedia"}};

// Each page is measured with the rule and block from its engine's profile, and the counts are
// added up by engine before being judged. One weak page can therefore be made up for by the
// engine's others in titles and snippets, but not in order.
TEST(ResultTexts, ShippedRulesOnTheRealPages) {
    const std::vector<EngineProfile> profiles = ReadProfiles(kDataDir + "profiles.lst");
    std::map<std::string, TextTally> tallies;
    std::string trace;
    for (const RealPage& page : RealPages()) {
        const auto engine = kShippedEngines.find(page.Engine);
        if (engine == kShippedEngines.end()) {
            continue;
        }
        // The profile text may hold a block behind the rule. Without one a null pointer is passed
        // on, and the texts are then read without a named block.
        const ProfileRules rules = ParseProfileRules(RuleTextFor(profiles, engine->second));
        tallies[engine->second].Add(
            MeasureTexts(page, rules.Results, rules.Block ? &*rules.Block : nullptr, &trace));
    }
    // The trace is collected in any case but printed only on request, as it covers all the
    // measured pages; setting the variable to any value, even an empty one, is enough.
    if (std::getenv("VESTREL_TRACE_TEXTS") != nullptr) {
        std::cout << trace;
    }
    // The figures are printed before they are checked, so the log shows them for engines that pass
    // as well.
    for (const auto& [engine, tally] : tallies) {
        SCOPED_TRACE(engine);
        std::cout << engine << ": titles " << tally.TitleShare() << ", snippets "
                  << tally.SnippetShare() << ", order " << tally.OrderShare() << " ("
                  << tally.Results << " results)\n";
        EXPECT_GE(tally.TitleShare(), 0.95);
        EXPECT_GE(tally.SnippetShare(), 0.90);
        // Order has no tolerance: every page of the engine must have its results ranked as
        // expected, while a small share of titles and snippets may differ.
        EXPECT_EQ(tally.OrderedPages, tally.Pages);
    }
}

// Here no shipped rule is used. The measuring code calls the function given to it to learn a rule
// and a block, and returns three tallies for each entry: the page learned from, the other pages
// and the held-out ones.
TEST(ResultTexts, LearnedRulesOnTheRealPages) {
    std::string trace;
    // The learner is passed in as a function, so the measuring code depends only on the rule and
    // block it returns and not on how they were found.
    const std::vector<LearnedTexts> measures = MeasureLearnedTexts(
        [](const KeptPage& page, const std::vector<std::string>& marked,
           const std::vector<const KeptPage*>& others) {
            // The marked results are the examples to learn from, and the engine's other pages go
            // in with them, so the proposal can take into account more than the one page.
            const ProposedRule proposed = LearnResultRule(page, marked, others);
            return std::pair{proposed.Rule, proposed.Block};
        },
        std::getenv("VESTREL_TRACE_TEXTS") != nullptr ? &trace : nullptr);
    std::cout << trace;
    for (const LearnedTexts& m : measures) {
        // Only the first pair spells out its type; the list takes its element type from it and the
        // other braces are converted to the same. Pointers to the tallies avoid copying them.
        for (const auto& [what, tally] :
             {std::pair{"own", &m.Own}, {"others", &m.Others}, {"held out", &m.HeldOut}}) {
            std::cout << m.Engine << " " << what << ": titles " << tally->TitleShare()
                      << ", snippets " << tally->SnippetShare() << ", order " << tally->OrderShare()
                      << " (" << tally->Results << " results, " << tally->Pages << " pages)\n";
            SCOPED_TRACE(m.Engine + " " + what);
            // The same limits as for the shipped rules, applied to each of the three tallies, so a
            // rule that fits its own page but not the held-out ones fails.
            EXPECT_GE(tally->TitleShare(), 0.95);
            EXPECT_GE(tally->SnippetShare(), 0.90);
            EXPECT_EQ(tally->OrderedPages, tally->Pages);
        }
    }
    // With no measures the loop above checks nothing and would pass silently. This also has to
    // come before back(), which needs at least one element.
    ASSERT_FALSE(measures.empty());
    // Good shares over a handful of results would prove little, so the last entry must rest on
    // more than 300 held-out results.
    EXPECT_GT(measures.back().HeldOut.Results, 300u);
}

// The texts of small pages: what a title and a snippet keep and leave out.
struct TextCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must not occur twice in the list.
    const char* name;
    const char* page;
    const char* rule;  // the profile text: rule and block
    const char* title; // of the first kept link
    const char* snippet;
};

class ResultTextsOnPages : public ::testing::TestWithParam<TextCase> {};

// The same path as on a real page: harvest the links with their contexts, split the profile text
// into rule and block, mark the links the rule matches and read the texts for the marked ones.
TEST_P(ResultTextsOnPages, ReadsTitleAndSnippet) {
    const TextCase& c = GetParam();
    LinkContexts contexts;
    const LinkList links = HarvestPage(c.page, "http://e.com", &contexts);
    const ProfileRules rules = ParseProfileRules(c.rule);
    std::vector<bool> keep = PageRule(rules.Results, contexts).MatchAll();
    // The marks must run in step with the links. Should there be fewer marks than links, the added
    // ones are false, so such links count as not kept.
    keep.resize(links.size());
    const std::vector<ResultText> texts =
        ReadResultTexts(links, &contexts, keep, rules.Block ? &*rules.Block : nullptr);
    // Stops the test when the rule keeps no link; the index computed next would otherwise lie past
    // the end of the texts.
    const auto first = std::find(keep.begin(), keep.end(), true);
    ASSERT_NE(first, keep.end());
    // The texts are indexed by link and not by kept link, so the position of the first mark is
    // also that of its text.
    const ResultText& text = texts[std::size_t(first - keep.begin())];
    EXPECT_EQ(text.Title, c.title);
    EXPECT_EQ(text.Snippet, c.snippet);
}

// Most pages hold a second result, which shows where the first one ends. In the case without a
// block, the list item is the largest element around /1 that does not also hold /2, so the
// paragraph beside the link's own element still counts as its snippet. In the case of other links,
// the text of /cache is dropped, while "and more" stays because that link leads to /1 as well. A
// heading gives the title only if it does not link elsewhere: with a heading linked to /more, the
// title falls back to the kept link's own text, "e.com/1".
INSTANTIATE_TEST_SUITE_P(
    Cases, ResultTextsOnPages,
    ::testing::Values(
        TextCase{"words_split_by_tags_stay_whole",
                 "<div class=r><a href=/1><b>Git</b>Hub &amp; co&#8230;</a><p>A <em>b</em>c&nbsp;d"
                 "</p></div><div class=r><a href=/2>x</a></div>",
                 ".r", "GitHub & co\xE2\x80\xA6", "A bc d"},
        TextCase{"blocks_break_words",
                 "<div class=r><a href=/1>T</a><div>one</div><div>two</div></div>"
                 "<div class=r><a href=/2>x</a></div>",
                 ".r", "T", "one two"},
        TextCase{"a_heading_inside_the_link_is_the_title",
                 "<div class=r><a href=/1><h3>The title</h3><cite>e.com</cite></a>Text</div>"
                 "<div class=r><a href=/2>x</a></div>",
                 "a<h3>", "The title", "Text"},
        TextCase{"an_address_shown_is_left_out",
                 "<li><h3><a href=/1><span>www.e.com<span> \xE2\x80\xBA wiki</span></span>Title"
                 "</a></h3><span>e.com \xE2\x80\xBA a</span><p>Snippet</p></li>"
                 "<li><h3><a href=/2>x</a></h3></li>",
                 "<h3> ; block <li>", "Title", "Snippet"},
        TextCase{"a_title_that_is_an_address_stays",
                 "<li><a href=/1>e.com</a> Snippet</li><li><a href=/2>x</a></li>", "<li>", "e.com",
                 "Snippet"},
        TextCase{"other_links_are_no_part_of_the_snippet",
                 "<li><a href=/1>Title</a> Snippet <a href=/cache>Cached</a>"
                 "<a href=/1>and more</a></li><li><a href=/2>x</a></li>",
                 "<li> !a.x ; block <li>", "Title", "Snippet and more"},
        TextCase{"the_block_may_leave_elements_out",
                 "<ul><li class=r><a href=/1>Title</a><div class=s>Snippet</div>"
                 "<div class=data>4 KB</div></li><li class=r><a href=/2>x</a></li></ul>",
                 ".r ; block .r !.data", "Title", "Snippet"},
        TextCase{"without_a_block_the_largest_element_of_the_result_alone",
                 "<ol><li><div><a href=/1>Title</a></div><p>Snippet</p></li>"
                 "<li><div><a href=/2>x</a></div></li></ol>",
                 "<div>", "Title", "Snippet"},
        TextCase{"a_kept_picture_takes_its_result_title",
                 "<li class=r><a href=/1 class=p><img src=x.png></a><h3><a href=/1>Title</a></h3>"
                 "Snippet</li><li class=r><a href=/2 class=p><img src=y.png></a></li>",
                 "a.p", "Title", "Snippet"},
        // Baidu writes its title link's address as href = "...", which names no address the
        // harvest reads: the link is no entry, the heading still the title.
        TextCase{"a_heading_whose_link_is_no_entry_is_the_title",
                 "<div class=r><h3><a href = \"/1\">Title</a></h3><p>Snippet</p>"
                 "<div class=u><a href=/1 class=u>e.com/1</a><a class=tool><i></i></a></div></div>"
                 "<div class=r><h3><a href = \"/2\">x</a></h3><a href=/2 class=u>e.com/2</a></div>",
                 ".u ; block .r", "Title", "Snippet"},
        TextCase{"a_heading_of_a_link_to_elsewhere_is_no_title",
                 "<div class=r><h3><a href=/more>More</a></h3><p>Snippet</p>"
                 "<a href=/1 class=u>e.com/1</a></div><div class=r><a href=/2 class=u>x</a></div>",
                 "a.u ; block .r", "e.com/1", "Snippet"}),
    [](const auto& info) { return std::string(info.param.name); });

// What a learned block leaves out: the short lines of data its blocks fill with the same words,
// not the snippets, however many words the snippets of one phrase share.
struct LeftOutCase {
    const char* name;
    const char* data[3]; // each result's line
    const char* block;   // as learned
    // Last and with a default, so that only the case that needs another class has to name one.
    const char* dataClass = "data";
};

class BlockLeftOut : public ::testing::TestWithParam<LeftOutCase> {};

// Builds three results that differ only in their address, snippet and data line, then learns a
// block from them. The fixed snippets have hardly a word in common, so whether something is left
// out depends on the data lines of the case.
TEST_P(BlockLeftOut, IsLearnedFromTheBlocks) {
    const LeftOutCase& c = GetParam();
    std::string page = "<ol>";
    for (int k = 0; k < 3; ++k) {
        // Every result has the same structure, with the snippet in class "s" and the line under
        // test in the class of the case. A learned exclusion can thus be told by its class name.
        page += "<li class=g><h3><a href=/" + std::to_string(k) + ">T</a></h3><div class=s>" +
                std::string(k == 0   ? "Red foxes live on every continent but one"
                            : k == 1 ? "The fennec is a small fox of the Sahara"
                                     : "Arctic foxes turn white in the winter") +
                "</div><div class=\"" + c.dataClass + "\">" + c.data[k] + "</div></li>";
    }
    page += "</ol>";
    LinkContexts contexts;
    const LinkList links = HarvestPage(page, "http://e.com", &contexts);
    // The heading links are the only links of the page, so marking them all makes each one a
    // result.
    const std::optional<ResultBlock> block =
        LearnResultBlock(links, contexts, std::vector<bool>(links.size(), true));
    // The block is read through the optional on the next line, so a missing one has to end the
    // test here.
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(FormatResultBlock(*block), c.block);
}

// The size and date lines repeat "KB" and "words" in all three results and are otherwise mostly
// numbers, which gives ".g !.data". The coach snippets share even more words, yet they are long
// sentences and stay. "Cached page", "Similar foxes" and "Translate this" are short but have no
// word in common, so they stay too. In the last case the line has class "g" like its list item,
// and the block remains ".g" without an exclusion.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockLeftOut,
    ::testing::Values(
        LeftOutCase{"a_size_and_date_line",
                    {"4 KB (534 words) - 10:31, 2 March 2018",
                     "12 KB (1,204 words) - 08:02, 9 May 2017",
                     "3 KB (95 words) - 22:40, 30 March 2018"},
                    ".g !.data"},
        LeftOutCase{"an_empty_line_changes_nothing", {"", "", ""}, ".g"},
        LeftOutCase{"snippets_of_one_phrase_share_words_and_stay",
                    {"Bill Callahan is an American football coach, the offensive line coach of the "
                     "Cleveland Browns of the National Football League since 2020",
                     "Bill Callahan, American football coach: the offensive line coach of the "
                     "Washington Redskins of the National Football League until 2019",
                     "Bill Callahan was an American football coach, head coach of the Oakland "
                     "Raiders of the National Football League from 2002"},
                    ".g"},
        LeftOutCase{
            "lines_that_differ_stay", {"Cached page", "Similar foxes", "Translate this"}, ".g"},
        // Leaving out a class of the block itself would leave out the whole snippet.
        LeftOutCase{
            "never_the_blocks_own_class",
            {"4 KB (534 words) - 2018", "12 KB (1,204 words) - 2017", "3 KB (95 words) - 2018"},
            ".g",
            "g"}),
    [](const auto& info) { return std::string(info.param.name); });

// The learner names the element its results' blocks share, and only one that is theirs.
TEST(ResultTexts, TheBlockIsLearned) {
    // Of the list items' classes only "g" is on all three; "x" and "y" are on one each. Class "t"
    // is shared as well, but its element holds just the link and not the text beside it, and the
    // list around them holds all the results at once. That leaves ".g" as the block.
    const std::string page = "<ol><li class='g x'><div class=t><a href=/1>A</a></div>one</li>"
                             "<li class='g y'><div class=t><a href=/2>B</a></div>two</li>"
                             "<li class=g><div class=t><a href=/3>C</a></div>three</li></ol>";
    LinkContexts contexts;
    const LinkList links = HarvestPage(page, "http://e.com", &contexts);
    // The marks need one entry for each link, here three, all of them results.
    const std::optional<ResultBlock> block =
        LearnResultBlock(links, contexts, std::vector<bool>(links.size(), true));
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(FormatResultBlock(*block), ".g");
    // One result alone has no block to learn from.
    EXPECT_EQ(LearnResultBlock(links, contexts, {true, false, false}), std::nullopt);
}

} // namespace
} // namespace vestrel::test
