// Finding an engine's next result page: the rules written for it, the page's own next link, and
// which addresses may be read next.
#include "common/line_file.h"
#include "search/paging/next_link.h"
#include "search/paging/next_page_learner.h"
#include "search/paging/next_page_rule.h"
#include "web/html_parser.h"
#include "web/url_tools.h"

#include <gtest/gtest.h>

namespace vestrel::test {
namespace {

// Checks how the address of the next result page is found: by a rule that was written or learned,
// or by the links a page itself offers. HTML snippets and captured pages go through NextLinkFinder
// or HarvestPage, and the addresses that come out go to ChooseNextPage together with those already
// read. The tables pair a case struct and a parameterised fixture with one test body. No test
// changes anything another one reads, so their order does not matter. The directory ends in a
// slash, so file names are appended as they are, and "../serp-dev/" in a name reaches the sibling
// directory.
const std::string kSerpDir = std::string(VESTREL_TEST_DATA_DIR) + "/serp/";

// The parser hands over each element as it meets it, so the candidates are asked for only once the
// whole page is parsed. The page argument is the number of the page being read, which decides the
// numbered link: with links 1, 2 and 3, page 1 leads to "2" and page 2 leads to "3".
std::vector<std::string> CandidatesOf(const std::string& html, int page = 1) {
    NextLinkFinder finder(page);
    HtmlParser parser;
    parser.ParsePage(html, [&finder](HtmlElement&& element) { finder.Take(element); });
    return finder.Candidates();
}

// Candidates come best first, so the front one is what a search would try first. An empty string
// stands for no candidate, which is how the tables write that result too.
std::string FirstCandidate(const std::string& html, int page = 1) {
    const std::vector<std::string> found = CandidatesOf(html, page);
    return found.empty() ? std::string() : found.front();
}

// The formatted text is the tidied form, not a copy of the input: "?b=001+10" comes back as
// "?b=1+10", and runs of spaces shrink to one.
struct RuleCase {
    const char* text;
    const char* formatted; // null: refused
};

class NextPageRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(NextPageRuleTest, ReadsOrRefuses) {
    const RuleCase& c = GetParam();
    // A refused text has to return here, because comparing a std::string with a null pointer
    // further down is undefined.
    if (c.formatted == nullptr) {
        EXPECT_THROW(ParseNextPageRule(c.text), RuleSyntaxError) << c.text;
        return;
    }
    const NextPageRule rule = ParseNextPageRule(c.text);
    EXPECT_EQ(FormatNextPageRule(rule), c.formatted);
    // What is written out must read back as the same rule. The rules are compared and not the
    // texts, since an untidy input differs from its own formatted text.
    EXPECT_EQ(ParseNextPageRule(FormatNextPageRule(rule)), rule);
}

// A counted rule is "?name=start+step". A start of 0 is taken but a step of 0 is not, as it would
// give each page the same address. Both numbers are required, so "?first" and "?first=1" are
// refused, and the name may hold brackets but no space.
INSTANTIATE_TEST_SUITE_P(
    Texts, NextPageRuleTest,
    ::testing::Values(RuleCase{"a.sb_pagN", "a.sb_pagN"},
                      RuleCase{"  .pagination   a.next ", ".pagination a.next"},
                      RuleCase{"?first=1+10", "?first=1+10"}, RuleCase{"?b=001+10", "?b=1+10"},
                      RuleCase{"?offset=0+1", "?offset=0+1"},
                      RuleCase{"?page[n]=2+1", "?page[n]=2+1"},
                      // Counted parameters that are not one, or that pass what an address takes.
                      RuleCase{"?first", nullptr}, RuleCase{"?first=1", nullptr},
                      RuleCase{"?=1+10", nullptr}, RuleCase{"?first=a+10", nullptr},
                      RuleCase{"?first=1+-10", nullptr}, RuleCase{"?fi rst=1+10", nullptr},
                      RuleCase{"?first=1+0", nullptr}, RuleCase{"?first=1+200000", nullptr},
                      RuleCase{"?first=1234567890+1", nullptr}, RuleCase{"next", nullptr},
                      RuleCase{"", nullptr}));

TEST(NextPageRule, ACountedParameterLongerThanAnAddressTakesIsRefusedSayingWhy) {
    try {
        // One letter more than the 64 a parameter name may have.
        ParseNextPageRule("?" + std::string(65, 'p') + "=1+10");
        // FAIL records the failure and returns from the test. It throws nothing, so the handler
        // below does not see it, and the second check is not reached.
        FAIL() << "a 65-character parameter was taken";
    } catch (const RuleSyntaxError& problem) {
        EXPECT_NE(std::string(problem.what()).find("longer than 64 characters"), std::string::npos)
            << problem.what();
    }
    try {
        // The step is judged by where it leads: page 10 would ask for 1 + 9 * 200000 = 1800001,
        // and the message names that number and that page.
        ParseNextPageRule("?first=1+200000");
        FAIL() << "a count past the limit was taken";
    } catch (const RuleSyntaxError& problem) {
        EXPECT_NE(std::string(problem.what()).find("first=1800001 on page 10"), std::string::npos)
            << problem.what();
    }
}

// The value is start + (page - 1) * step, so "1+10" gives 11 on page 2 and 21 on page 3.
TEST(NextPageRule, ACountedParameterIsSetOnTheQueryAddress) {
    const NextPageRule rule = ParseNextPageRule("?first=1+10");
    // The address has no "first" yet, so it is added at the end, and the "+" inside the query
    // stays as it is.
    EXPECT_EQ(CountedPageAddress(rule, "http://h/search?q=red+fox", 2),
              "http://h/search?q=red+fox&first=11");
    // A parameter already there gets its new value in place, with the ones around it keeping their
    // order.
    EXPECT_EQ(CountedPageAddress(rule, "http://h/search?q=fox&first=1&x=2", 3),
              "http://h/search?q=fox&first=21&x=2");
    // Counting from 0 in steps of 30 gives 30 on page 2. The parameter belongs to the query, so it
    // goes in before "#top".
    EXPECT_EQ(CountedPageAddress(ParseNextPageRule("?s=0+30"), "http://h/html/?q=fox#top", 2),
              "http://h/html/?q=fox&s=30#top");
}

// A null next marks the whole text as refused, and the results of such a row are not looked at.
struct ProfileCase {
    const char* text;
    const char* results; // as formatted; "" for none
    const char* next;    // as formatted; "" for none; null: the text is refused
};

class ProfileRulesTest : public ::testing::TestWithParam<ProfileCase> {};

// Checks each part on its own, then writes the rules out and reads them again.
TEST_P(ProfileRulesTest, SplitsTheResultRuleFromTheNextPageRule) {
    const ProfileCase& c = GetParam();
    if (c.next == nullptr) {
        EXPECT_THROW(ParseProfileRules(c.text), RuleSyntaxError) << c.text;
        return;
    }
    const ProfileRules rules = ParseProfileRules(c.text);
    // An empty result rule is a valid state, as in "; next ?s=0+30", and is turned into "" here
    // without asking the formatter.
    EXPECT_EQ(rules.Results.empty() ? std::string() : FormatResultRule(rules.Results), c.results);
    EXPECT_EQ(rules.Next ? FormatNextPageRule(*rules.Next) : std::string(), c.next);
    // The second reading is compared part by part, because the written text may be spaced
    // differently from the input, as with ";next" and " ; next ".
    const ProfileRules again = ParseProfileRules(FormatProfileRules(rules));
    EXPECT_EQ(again.Results, rules.Results);
    EXPECT_EQ(again.Next, rules.Next);
}

// Spaces around the semicolon are optional, but the word "next" must stand apart from its rule, so
// "nexta.y" is refused. The last row has a good next part and is refused for its result rule: a
// bad half spoils the whole line.
INSTANTIATE_TEST_SUITE_P(
    Texts, ProfileRulesTest,
    ::testing::Values(
        ProfileCase{".b_algo <h2>", ".b_algo <h2>", ""},
        ProfileCase{".b_algo <h2> ; next a.sb_pagN", ".b_algo <h2>", "a.sb_pagN"},
        ProfileCase{".algo <h3>;next ?b=1+10", ".algo <h3>", "?b=1+10"},
        ProfileCase{"; next ?s=0+30", "", "?s=0+30"}, ProfileCase{"a.x ; nxt a.y", "", nullptr},
        ProfileCase{"a.x ; next", "", nullptr}, ProfileCase{"a.x ; nexta.y", "", nullptr},
        ProfileCase{"a.x ; next ?b", "", nullptr}, ProfileCase{"b.x ; next a.y", "", nullptr}));

// The result block is a part of its own, before or after the next-page rule; a line without one
// reads as before.
struct BlockCase {
    const char* text;
    const char* block; // as formatted; "" for none; null: the text is refused
    // As formatted, "" for none. It is not read when the block is null.
    const char* next;
};

class ProfileBlockTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(ProfileBlockTest, ReadsTheResultBlock) {
    const BlockCase& c = GetParam();
    // In this table the block marks the refusal, so the empty next of those rows states no
    // expectation.
    if (c.block == nullptr) {
        EXPECT_THROW(ParseProfileRules(c.text), RuleSyntaxError) << c.text;
        return;
    }
    const ProfileRules rules = ParseProfileRules(c.text);
    EXPECT_EQ(rules.Block ? FormatResultBlock(*rules.Block) : std::string(), c.block) << c.text;
    EXPECT_EQ(rules.Next ? FormatNextPageRule(*rules.Next) : std::string(), c.next) << c.text;
    // All three parts are compared, so a part that the formatter dropped, or wrote where the
    // parser does not take it, would show up here.
    const ProfileRules again = ParseProfileRules(FormatProfileRules(rules));
    EXPECT_EQ(again.Block, rules.Block);
    EXPECT_EQ(again.Next, rules.Next);
    EXPECT_EQ(again.Results, rules.Results);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ProfileBlockTest,
    ::testing::Values(
        BlockCase{".b_algo <h2> ; next a.sb_pagN", "", "a.sb_pagN"},
        BlockCase{".b_algo <h2> ; block .b_algo", ".b_algo", ""},
        BlockCase{".b_algo <h2> ; block .b_algo ; next a.sb_pagN", ".b_algo", "a.sb_pagN"},
        BlockCase{"a.x;next a.y;block <LI>", "<li>", "a.y"}, BlockCase{"; block .r", ".r", ""},
        BlockCase{"a.x ; block", nullptr, ""}, BlockCase{"a.x ; block a.r", nullptr, ""},
        BlockCase{"a.x ; block !.r", nullptr, ""}, BlockCase{"a.x ; block .r <li>", nullptr, ""},
        BlockCase{"a.x ; block .r ; block .s", nullptr, ""},
        BlockCase{"a.x ; blocks .r", nullptr, ""}));

// These functions take the profile text and give back a new text with one part set. The part that
// was not named must survive the change.
TEST(ProfileRules, ReplacingOnePartKeepsTheOther) {
    EXPECT_EQ(WithResultRule(".old ; next a.more", ParseResultRule("a.new")),
              "a.new ; next a.more");
    EXPECT_EQ(WithNextPageRule(".b_algo <h2>", ParseNextPageRule("?first=1+10")),
              ".b_algo <h2> ; next ?first=1+10");
    // With no result rule the text still opens with a semicolon. Without it, "next a.next" would
    // stand where the result rule is read.
    EXPECT_EQ(WithNextPageRule("", ParseNextPageRule("a.next")), "; next a.next");
}

struct FinderCase {
    // Becomes the end of the test's name, so it must be unique in the table and made of letters
    // and digits, as GoogleTest demands.
    const char* name;
    const char* html;
    // The number of the page being read, not of the one looked for. It matters for links that show
    // only a number.
    int page;
    const char* first; // the best candidate; "" for none
};

class NextLinkFinderTest : public ::testing::TestWithParam<FinderCase> {};

TEST_P(NextLinkFinderTest, FindsTheLinkToTheNextPage) {
    const FinderCase& c = GetParam();
    EXPECT_EQ(FirstCandidate(c.html, c.page), c.first) << c.html;
}

// The kinds of link rank as rel, then text, then class or id, then page number, whatever their
// order on the page. A form turns into a GET address as a browser would build it: "NextForm"
// leaves out the nameless button and the unticked checkbox, and "NextButton" drops "old=1" from
// the action. There "2&amp;3" is first read as "2&3" and then escaped to "2%263". Text must say
// "next page" and little else, so "Next steps for your garden" does not count.
INSTANTIATE_TEST_SUITE_P(
    Pages, NextLinkFinderTest,
    ::testing::Values(
        FinderCase{"RelNext", R"(<a href="/r">x</a><a rel="next" href="/p2">2</a>)", 1, "/p2"},
        FinderCase{"RelAmongOthers", R"(<a rel="nofollow next" href="/p2">go</a>)", 1, "/p2"},
        FinderCase{"LinkElement", R"(<head><link rel=next href="/p2"></head><a href=/x>x</a>)", 1,
                   "/p2"},
        FinderCase{"Text", R"(<a href="/r">Result</a><a href="/p2"><span>Next</span></a>)", 1,
                   "/p2"},
        FinderCase{"TextWithArrow", R"(<a href="/p2">Next &gt;</a>)", 1, "/p2"},
        FinderCase{"AriaLabel", R"(<a href="/p2" aria-label="Next page"><svg></svg></a>)", 1,
                   "/p2"},
        FinderCase{"Title", R"(<a href="/p2" title="Next page">2</a>)", 1, "/p2"},
        FinderCase{"German", R"(<a href="/p2">Nächste</a>)", 1, "/p2"},
        FinderCase{"French", R"(<a href="/p2">Suivant</a>)", 1, "/p2"},
        FinderCase{"Spanish", R"(<a href="/p2" aria-label="Página siguiente">x</a>)", 1, "/p2"},
        FinderCase{"Italian", R"(<a href="/p2">Successiva</a>)", 1, "/p2"},
        FinderCase{"Portuguese", R"(<a href="/p2">Próxima</a>)", 1, "/p2"},
        FinderCase{"Dutch", R"(<a href="/p2">Volgende</a>)", 1, "/p2"},
        FinderCase{"Russian", R"(<a href="/p2">Следующая</a>)", 1, "/p2"},
        FinderCase{"Chinese", R"(<a href="/p2">下一页&gt;</a>)", 1, "/p2"},
        FinderCase{"Japanese", R"(<a href="/p2">次へ</a>)", 1, "/p2"},
        FinderCase{"Korean", R"(<a href="/p2">다음</a>)", 1, "/p2"},
        FinderCase{"Guillemet", R"(<a href="/p2">»</a>)", 1, "/p2"},
        FinderCase{"Chevron", R"(<a href="/p2"> › </a>)", 1, "/p2"},
        FinderCase{"ClassNamesNext", R"(<a class="pagination-next" href="/p2"><b></b></a>)", 1,
                   "/p2"},
        FinderCase{"IdNamesNext", R"(<a id="pnnext" href="/p2"><b></b></a>)", 1, "/p2"},
        FinderCase{"PageNumber", R"(<a href="/p1">1</a><a href="/p2">2</a><a href="/p3">3</a>)", 1,
                   "/p2"},
        FinderCase{"PageNumberOnPageTwo",
                   R"(<a href="/p1">1</a><a href="/p2">2</a><a href="/p3">3</a>)", 2, "/p3"},
        // Better kinds win over earlier links of weaker kinds.
        FinderCase{"RelBeatsText", R"(<a href="/t">Next</a><link rel="next" href="/rel">)", 1,
                   "/rel"},
        FinderCase{"TextBeatsClass", R"(<a class="next" href="/c">x</a><a href="/t">Next</a>)", 1,
                   "/t"},
        FinderCase{"ClassBeatsNumber", R"(<a href="/n">2</a><a class="nextlink" href="/c">x</a>)",
                   1, "/c"},
        // A form whose button says "next" (DuckDuckGo's pages lead on so), asked by GET with
        // its fields; a form of other buttons leads nowhere.
        FinderCase{"NextForm",
                   R"(<form action="/html/" method="post"><input type="submit" value="Next">)"
                   R"(<input type="hidden" name="q" value="red fox">)"
                   R"(<input type="hidden" name="s" value="30"><input name="kl" value="wt-wt">)"
                   R"(<input type="checkbox" name="x" value="1"></form>)",
                   1, "/html/?q=red+fox&s=30&kl=wt-wt"},
        FinderCase{"NextButton",
                   R"(<form action="/s?old=1"><input type=hidden name=p value="2&amp;3">)"
                   R"(<button type=submit><span>Next page</span></button></form>)",
                   1, "/s?p=2%263"},
        FinderCase{"PreviousAndNextForms",
                   R"(<form action="/h"><input type=submit value="Previous">)"
                   R"(<input type=hidden name=s value=0></form>)"
                   R"(<form action="/h"><input type=submit value="Next">)"
                   R"(<input type=hidden name=s value=60></form>)",
                   2, "/h?s=60"},
        FinderCase{"SearchForm",
                   R"(<form action="/search"><input name=q value=fox>)"
                   R"(<input type=submit value="Search"><button>Go</button></form>)",
                   1, ""},
        // Not a next page.
        FinderCase{"Previous", R"(<a href="/p0">Previous</a><a href="/p0">&laquo;</a>)", 1, ""},
        FinderCase{"NextInLongerText", R"(<a href="/r">Next steps for your garden</a>)", 1, ""},
        FinderCase{"WithoutAddress", R"(<a>Next</a><a href="#">Next</a>)", 1, ""},
        FinderCase{"NoNextAtAll", R"(<a href="/r1">Fox</a><a href="/r2">Dog</a>)", 1, ""}),
    [](const ::testing::TestParamInfo<FinderCase>& info) { return std::string(info.param.name); });

// If "&amp;" stayed as written, the server would be sent a parameter called "amp;first" and would
// not see "first". The address comes back relative, since the finder is not told where the page
// came from.
TEST(NextLinkFinder, ReadsTheEntitiesOfAnAddress) {
    EXPECT_EQ(FirstCandidate(R"(<a href="/search?q=a&amp;first=11">Next</a>)"),
              "/search?q=a&first=11");
}

// The real pages' own next links, as the captures hold them.
struct RealCase {
    // Relative to kSerpDir, extension included.
    const char* file;
    const char* page; // the address the page answered, for relative links
    // The whole address, as it stands after resolving the link against the page.
    const char* next;
};

class RealNextLinkTest : public ::testing::TestWithParam<RealCase> {};

// Runs the two halves together: the finder collects candidates from the stored bytes as from a
// first page, and ChooseNextPage resolves them and takes one.
TEST_P(RealNextLinkTest, TheCapturedPageLeadsToItsNextPage) {
    const RealCase& c = GetParam();
    const std::vector<std::string> found = CandidatesOf(ReadFileBytes(kSerpDir + c.file));
    // The page's own address is passed as already read, so a link back to it cannot be the answer.
    EXPECT_EQ(ChooseNextPage(c.page, found, {c.page}), c.next);
}

// The page address serves to resolve links and to compare hosts, so its query need not be the one
// the capture was made with: the Yahoo page is given "dating" while its link asks for
// "dating+sites".
INSTANTIATE_TEST_SUITE_P(
    Captures, RealNextLinkTest,
    ::testing::Values(
        RealCase{"bing_dan-robitzski_2022.html", "https://www.bing.com/search?q=Dan+Robitzski",
                 "https://www.bing.com/search?q=Dan+Robitzski&first=11&FORM=PORE"},
        RealCase{"brave_copyq_2022.html", "https://search.brave.com/search?q=CopyQ",
                 "https://search.brave.com/search?q=CopyQ&offset=1&spellcheck=0"},
        RealCase{"zhwikipedia_prob_2018.html", "https://zh.wikipedia.org/w/index.php?search=prob",
                 "https://zh.wikipedia.org/w/"
                 "index.php?title=Special:搜索&limit=20&offset=20&profile=default&search=prob"},
        RealCase{"../serp-dev/ecosia_foot-to-centimeter_2021.html",
                 "https://www.ecosia.org/search?q=foot+to+centimeter",
                 "https://www.ecosia.org/search?p=1&q=foot+to+centimeter"},
        RealCase{"../serp-dev/yahoo_dating-sites_2022.html",
                 "https://search.yahoo.com/search?p=dating",
                 "https://search.yahoo.com/search?p=dating+sites&ei=UTF-8&fr=sfp&fr2=p%3As%2Cv%"
                 "3Asfp%2Cm%3Aovncp&b=8&pz=7&bct=0&pstart=9"}));

// HarvestPage returns the links and fills the contexts through the pointer. The two belong
// together and must come from the same harvest, as both learning a rule and applying it take them
// as a pair.
KeptPage PageOf(const std::string& file, const std::string& base) {
    KeptPage page;
    page.Links = HarvestPage(ReadFileBytes(kSerpDir + file), base, &page.Contexts);
    return page;
}

// A next-page rule learned from one captured page finds the next page of another capture of the
// same engine.
struct LearnCase {
    const char* engine;
    // Only scheme and host. Both captures of the engine are harvested against it, which makes
    // their links absolute.
    const char* base;
    const char* learnFrom;
    const char* next; // the learned page's next link, as its row shows it
    const char* applyTo;
    const char* applyAddress; // the address the other page answered
    // The next address of the second page, with that page's own search words in it.
    const char* expected;
};

class LearnNextPageTest : public ::testing::TestWithParam<LearnCase> {};

// Learns a rule from a page and the link marked on it, then filters the links of another page by
// that rule and lets ChooseNextPage pick from what is left. The searches differ, so a rule that
// merely remembered the address would find nothing.
TEST_P(LearnNextPageTest, TheRuleLearnedOnOnePageFindsTheNextPageOfAnother) {
    const LearnCase& c = GetParam();
    const LearnedNextRule learned = LearnNextPageRule(PageOf(c.learnFrom, c.base), c.next);
    // An empty rule means nothing was learned. The checks below would then fail without saying
    // why, so the test stops here with the reason.
    ASSERT_FALSE(learned.Rule.empty()) << learned.Problem;
    const KeptPage other = PageOf(c.applyTo, c.base);
    EXPECT_EQ(ChooseNextPage(c.applyAddress, RuleLinks(other.Links, other.Contexts, learned.Rule),
                             {c.applyAddress}),
              c.expected)
        << FormatResultRule(learned.Rule);
    // On its own page it keeps the marked link first.
    const KeptPage own = PageOf(c.learnFrom, c.base);
    const std::vector<std::string> kept = RuleLinks(own.Links, own.Contexts, learned.Rule);
    // Must stop the test and not just record a failure, because front() on an empty vector is
    // undefined.
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.front(), c.next);
}

INSTANTIATE_TEST_SUITE_P(
    Captures, LearnNextPageTest,
    ::testing::Values(
        LearnCase{"Bing", "https://www.bing.com", "bing_dan-robitzski_2022.html",
                  "https://www.bing.com/search?q=Dan+Robitzski&first=11&FORM=PORE",
                  "../serp-dev/bing_blockbench-github_2022.html",
                  "https://www.bing.com/search?q=blockbench+github",
                  "https://www.bing.com/search?q=blockbench+github&first=11&FORM=PORE"},
        LearnCase{"Brave", "https://search.brave.com", "brave_copyq_2022.html",
                  "https://search.brave.com/search?q=CopyQ&offset=1&spellcheck=0",
                  "../serp-dev/brave_chomikuj_2022.html",
                  "https://search.brave.com/search?q=chomikuj",
                  "https://search.brave.com/search?q=chomikuj&offset=1&spellcheck=0"},
        LearnCase{"Ecosia", "https://www.ecosia.org",
                  "../serp-dev/ecosia_foot-to-centimeter_2021.html",
                  "https://www.ecosia.org/search?p=1&q=foot+to+centimeter",
                  "../serp-dev/ecosia_google-image-scraper_2020.html",
                  "https://www.ecosia.org/search?q=google+image+scraper",
                  "https://www.ecosia.org/search?p=1&q=google+image+scraper"},
        LearnCase{"Yahoo", "https://search.yahoo.com", "../serp-dev/yahoo_dating-sites_2022.html",
                  "https://search.yahoo.com/search?p=dating+sites&ei=UTF-8&fr=sfp&fr2=p%3As%2Cv%"
                  "3Asfp%2Cm%3Aovncp&b=8&pz=7&bct=0&pstart=9",
                  "../serp-dev/yahoo_envious-that-biden_2022.html",
                  "https://search.yahoo.com/search?p=envious",
                  "https://search.yahoo.com/search?p=envious+that+biden&ei=UTF-8&btf=d&fr=sfp&"
                  "fr2=time&age=1d&b=8&pz=7&bct=0&xargs=0"}),
    [](const ::testing::TestParamInfo<LearnCase>& info) { return std::string(info.param.engine); });

TEST(LearnNextPage, ThePagersNextLinkIsPreferredToThePagerAroundIt) {
    // The number 2 and "Next" lead to the same page; on page 2 the pager also holds "1" and
    // "Previous", so only the "Next" link's own class finds the next page there too.
    KeptPage page;
    // The "2" and the "Next" link share both their address and the surrounding "pager" block. The
    // class "fwd" is the one thing that sets the second apart.
    page.Links = HarvestPage(R"(<a href="/r1">r</a><div class="pager"><a href="/s?p=2">2</a>)"
                             R"(<a class="fwd" href="/s?p=2">Next</a></div>)",
                             "http://e", &page.Contexts);
    const LearnedNextRule learned = LearnNextPageRule(page, "http://e/s?p=2");
    EXPECT_EQ(FormatResultRule(learned.Rule), "a.fwd") << learned.Problem;
}

// Two different failures: an address the page does not hold, and one it holds but cannot single
// out. Both give an empty rule, and the message tells them apart.
TEST(LearnNextPage, ALinkNotOnThePageOrNotToldApartLearnsNothingAndSaysWhy) {
    KeptPage page;
    // Two bare links with no class, id or block around them, so nothing but their address and text
    // differs.
    page.Links =
        HarvestPage(R"(<a href="/r1">1</a><a href="/r2">2</a>)", "http://e", &page.Contexts);
    const LearnedNextRule absent = LearnNextPageRule(page, "http://e/elsewhere");
    EXPECT_TRUE(absent.Rule.empty());
    EXPECT_NE(absent.Problem.find("is no link of the page"), std::string::npos) << absent.Problem;
    // This link is on the page, but any rule that keeps "/r2" would keep "/r1" as well.
    const LearnedNextRule alike = LearnNextPageRule(page, "http://e/r2");
    EXPECT_TRUE(alike.Rule.empty());
    EXPECT_NE(alike.Problem.find("apart"), std::string::npos) << alike.Problem;
}

struct ChoiceCase {
    const char* name;
    // In order of preference: the first one that may be read wins.
    std::vector<std::string> candidates;
    const char* chosen;
};

class ChooseNextPageTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseNextPageTest, OnlyAnUnreadPageOfTheSameHostIsNext) {
    const ChoiceCase& c = GetParam();
    const std::string page = "http://127.0.0.1:8080/search?q=fox";
    // Holds the page itself as well as its second page, as a run would have it after reading both.
    const std::set<std::string> read = {page, "http://127.0.0.1:8080/search?q=fox&p=2"};
    EXPECT_EQ(ChooseNextPage(page, c.candidates, read), c.chosen);
}

// The port counts as part of the host, so 9090 is refused from a page on 8080. A "#top" does not
// make a read page new, since the fragment is not sent to the server. The scheme is matched
// without regard to letter case, yet the chosen address keeps the letters it was written with. A
// candidate that is refused does not end the choice: "OtherHostThenOwn" goes on to the second.
INSTANTIATE_TEST_SUITE_P(
    Candidates, ChooseNextPageTest,
    ::testing::Values(
        ChoiceCase{"Relative", {"?q=fox&p=3"}, "http://127.0.0.1:8080/search?q=fox&p=3"},
        ChoiceCase{"OtherHostThenOwn",
                   {"http://127.0.0.2:8080/search?p=3", "/search?q=fox&p=3"},
                   "http://127.0.0.1:8080/search?q=fox&p=3"},
        ChoiceCase{"OtherPort", {"http://127.0.0.1:9090/search?p=3"}, ""},
        ChoiceCase{"NotHttp", {"javascript:next()", "mailto:a@b", "ftp://127.0.0.1:8080/x"}, ""},
        ChoiceCase{"ReadBefore", {"/search?q=fox", "/search?q=fox&p=2"}, ""},
        ChoiceCase{"ReadBeforeWithAPart", {"/search?q=fox&p=2#top"}, ""},
        ChoiceCase{"HostLetterCase",
                   {"HTTP://127.0.0.1:8080/search?q=fox&p=4"},
                   "HTTP://127.0.0.1:8080/search?q=fox&p=4"}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

struct ResolveCase {
    const char* page;
    const char* link;
    const char* resolved;
};

class ResolveAddressTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveAddressTest, ResolvesAsABrowserDoes) {
    const ResolveCase& c = GetParam();
    EXPECT_EQ(ResolveAddress(c.page, c.link), c.resolved);
}

INSTANTIATE_TEST_SUITE_P(
    Links, ResolveAddressTest,
    ::testing::Values(ResolveCase{"http://h/a/b?q=1", "https://x/y", "https://x/y"},
                      ResolveCase{"https://h/a/b?q=1", "//x/y", "https://x/y"},
                      ResolveCase{"http://h:81/a/b?q=1", "/c?d=2", "http://h:81/c?d=2"},
                      ResolveCase{"http://h/a/b?q=1", "?q=2", "http://h/a/b?q=2"},
                      ResolveCase{"http://h/a/b?q=1#x", "#y", "http://h/a/b?q=1#y"},
                      ResolveCase{"http://h/a/b?q=1", "c?p=2", "http://h/a/c?p=2"},
                      ResolveCase{"http://h?q=1", "c", "http://h/c"},
                      ResolveCase{"http://h/a/?q=/x/y", "c", "http://h/a/c"}));

struct ParameterCase {
    const char* address;
    const char* name;
    const char* value;
    const char* result;
};

class WithQueryParameterTest : public ::testing::TestWithParam<ParameterCase> {};

TEST_P(WithQueryParameterTest, SetsOrAddsTheParameter) {
    const ParameterCase& c = GetParam();
    EXPECT_EQ(WithQueryParameter(c.address, c.name, c.value), c.result);
}

// A lone "?" gets no "&" after it, and "p" without a value is given one instead of being added
// twice. Names are compared whole, so "pp=1" is left alone and "p=2" is added. A fragment stays
// last.
INSTANTIATE_TEST_SUITE_P(
    Addresses, WithQueryParameterTest,
    ::testing::Values(ParameterCase{"http://h/s", "p", "2", "http://h/s?p=2"},
                      ParameterCase{"http://h/s?", "p", "2", "http://h/s?p=2"},
                      ParameterCase{"http://h/s?q=a", "p", "2", "http://h/s?q=a&p=2"},
                      ParameterCase{"http://h/s?p=1&q=a", "p", "2", "http://h/s?p=2&q=a"},
                      ParameterCase{"http://h/s?q=a&p", "p", "2", "http://h/s?q=a&p=2"},
                      ParameterCase{"http://h/s?pp=1", "p", "2", "http://h/s?pp=1&p=2"},
                      ParameterCase{"http://h/s?q=a#f", "p", "2", "http://h/s?q=a&p=2#f"}));

} // namespace
} // namespace vestrel::test
