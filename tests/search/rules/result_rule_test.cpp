// Result rules: their one-line text read and written back, the texts that are no rule, and which
// links of a page a rule keeps.
#include "search/harvest/harvest.h"
#include "search/harvest_fixture.h"
#include "search/rules/result_rule.h"
#include "search/run/results_only.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vestrel::test {
namespace {

using Kind = ConditionKind;

// One text and what must come of it. In the nested braces of a rule the levels are, from the
// outside in, the rule, its list of alternatives, the conditions of one alternative and a single
// condition. A third value of true in a condition stands for the "!" in front of it.
struct ReadCase {
    std::string text;
    ResultRule rule;
    std::string written; // FormatResultRule of the rule
};

class RuleText : public ::testing::TestWithParam<ReadCase> {};

// The text must parse to the given rule, and the rule must be written in one fixed form. That form
// must parse to an equal rule again, so writing a rule back may change its spelling but not its
// meaning.
TEST_P(RuleText, ReadsAndWritesBack) {
    const ReadCase& c = GetParam();
    const ResultRule rule = ParseResultRule(c.text);
    EXPECT_EQ(rule, c.rule);
    EXPECT_EQ(FormatResultRule(rule), c.written);
    EXPECT_EQ(ParseResultRule(FormatResultRule(rule)), rule);
}

// Writing back lowers the letter case of tags, attributes and the leading "a", keeps that of class
// names and puts one blank between conditions: "A.Title\t.Main" comes back as "a.Title .Main", and
// "A[Data-X]" as "a[data-x]".
INSTANTIATE_TEST_SUITE_P(
    Forms, RuleText,
    ::testing::Values(
        ReadCase{"a.result-header", {{{{Kind::LinkClass, "result-header"}}}}, "a.result-header"},
        ReadCase{
            "a[data-serp-pos]", {{{{Kind::LinkAttribute, "data-serp-pos"}}}}, "a[data-serp-pos]"},
        ReadCase{".b_algo", {{{{Kind::InsideClass, "b_algo"}}}}, ".b_algo"},
        ReadCase{"<h2>", {{{{Kind::InsideTag, "h2"}}}}, "<h2>"},
        ReadCase{".b_algo <h2>",
                 {{{{Kind::InsideClass, "b_algo"}, {Kind::InsideTag, "h2"}}}},
                 ".b_algo <h2>"},
        // Blanks around the parts do not matter; tag, attribute and the "a" in any case.
        ReadCase{"  A.Title\t.Main  |<H3>   A[Data-X] | .x ",
                 {{{{Kind::LinkClass, "Title"}, {Kind::InsideClass, "Main"}},
                   {{Kind::InsideTag, "h3"}, {Kind::LinkAttribute, "data-x"}},
                   {{Kind::InsideClass, "x"}}}},
                 "a.Title .Main | <h3> a[data-x] | .x"},
        // The rest of the word is the name, dots and brackets included.
        ReadCase{"a.w-1.5 .sm:[x]",
                 {{{{Kind::LinkClass, "w-1.5"}, {Kind::InsideClass, "sm:[x]"}}}},
                 "a.w-1.5 .sm:[x]"},
        ReadCase{"<custom-element>", {{{{Kind::InsideTag, "custom-element"}}}}, "<custom-element>"},
        // "a<TAG>": what the link holds.
        ReadCase{
            ".r A<H3> !a<img>",
            {{{{Kind::InsideClass, "r"}, {Kind::HeldTag, "h3"}, {Kind::HeldTag, "img", true}}}},
            ".r a<h3> !a<img>"},
        // "!" in front: the condition must not hold; three conditions to an alternative.
        ReadCase{".result <h2>  !.ad-result",
                 {{{{Kind::InsideClass, "result"},
                    {Kind::InsideTag, "h2"},
                    {Kind::InsideClass, "ad-result", true}}}},
                 ".result <h2> !.ad-result"},
        ReadCase{"!a.ad a[href] | !<aside> !a[data-ad] .r",
                 {{{{Kind::LinkClass, "ad", true}, {Kind::LinkAttribute, "href"}},
                   {{Kind::InsideTag, "aside", true},
                    {Kind::LinkAttribute, "data-ad", true},
                    {Kind::InsideClass, "r"}}}},
                 "!a.ad a[href] | !<aside> !a[data-ad] .r"}));

class NoRule : public ::testing::TestWithParam<std::string> {};

// The parser has to throw for the whole text; a rule made of the parts that could be read would
// keep the wrong links unnoticed.
TEST_P(NoRule, IsASyntaxError) {
    EXPECT_THROW(ParseResultRule(GetParam()), RuleSyntaxError) << GetParam();
}

// Besides malformed names these hold the limits of a rule: "a.x .y <z> .w" has four conditions in
// one alternative and ".a | .b | .c | .d" four alternatives, one too many each. "!a.x !<b> | .y"
// fails although its second alternative is fine, because the first has only negated conditions. A
// blank ends a word, so "<h 2>" is read as two broken conditions and "! .x" has a "!" with nothing
// behind it.
INSTANTIATE_TEST_SUITE_P(Texts, NoRule,
                         ::testing::Values("", "   ", "a.", ".", "<>", "<h 2>", "<2h>", "a[x",
                                           "a[]", "a[x y]", "a[\"x\"]", "x.y", "b_algo", "h2",
                                           "a.x |", "| a.x", "a.x || .y", "a.x .y <z> .w",
                                           ".a | .b | .c | .d", "!.ad", "!a.x !<b> | .y", "!",
                                           "!!.x .y", "! .x", "a<>", "a<h3", "a<2h>", "!a<b>"));

// The messages are compared word for word, so a change of their wording in the parser has to be
// made here too.
TEST(RuleSyntaxError, SaysWhatIsWrong) {
    try {
        ParseResultRule(".a | .b | .c | .d");
        // Reached only when the parser did not throw. FAIL() records the failure and returns from
        // the test, so the cases below are not run then.
        FAIL();
    } catch (const RuleSyntaxError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "A rule has at most three alternatives, separated by \"|\"");
    }
    try {
        // The first condition is valid, so the message has to quote the word that is wrong and not
        // the whole text.
        ParseResultRule("a.x b_algo");
        FAIL();
    } catch (const RuleSyntaxError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The rule condition \"b_algo\" is none of a.CLASS, a[ATTRIBUTE], .CLASS, "
                  "<TAG> and a<TAG>, with or without \"!\" in front");
    }
    try {
        // A valid first alternative does not make up for a second one that has only a negated
        // condition.
        ParseResultRule(".r | !.ad");
        FAIL();
    } catch (const RuleSyntaxError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Each alternative of a rule needs a condition without \"!\", not \"!.ad\"");
    }
}

// Six links, in page order /images, /one, /one-cached, /two, /related and /about. /one and
// /one-cached share a list item but only /one is in its heading, and /related is in a heading
// outside the list, so that class, tag and heading conditions each pick a different set.
const std::string kPage =
    "<html><body>"
    "<nav class=tabs><a href=/images class=tab>images</a></nav>"
    "<ol class=results>"
    "<li class='r first'><h2><a href=/one class=title>1</a></h2>"
    "<a href=/one-cached class=cache><img src=c.png>cached</a></li>"
    "<li class=r><h2><a href=/two class='title Big' data-pos=2>2 <b>x</b></a></h2></li>"
    "</ol>"
    "<aside><h2><a href=/related>related</a></h2></aside>"
    "<footer class=foot><a href=/about>about</a></footer>"
    "</body></html>";

struct MatchCase {
    std::string rule;
    std::vector<std::string> kept; // paths, in page order
};

class RuleOnPage : public ::testing::TestWithParam<MatchCase> {};

// The page is harvested once with its contexts, which tell what is around and inside each link,
// and the rule is then applied to those links. The comparison covers order and number as well, so
// a link kept twice or out of page order fails.
TEST_P(RuleOnPage, KeepsTheLinksItMatches) {
    LinkContexts contexts;
    const LinkList links = HarvestPage(kPage, "http://e.example", &contexts);
    const LinkList kept = ResultLinks(links, contexts, ParseResultRule(GetParam().rule));
    std::vector<std::string> paths;
    for (const std::string& text : Texts(kept)) {
        // The harvest joins the relative addresses to the base given above; cutting off its length
        // leaves the path that the cases name.
        paths.push_back(text.substr(std::string("http://e.example").size()));
    }
    EXPECT_EQ(paths, GetParam().kept) << GetParam().rule;
}

// Conditions of one alternative must all hold, while one matching alternative is enough. "<h2>
// .results | .foot" keeps /one and /two by the first, which /related fails for being outside the
// list, and /about by the second. "<h2> !.r !<aside>" starts from /one, /two and /related; "!.r"
// drops the first two and "!<aside>" the last, so nothing is left.
INSTANTIATE_TEST_SUITE_P(
    Conditions, RuleOnPage,
    ::testing::Values(
        MatchCase{"a.title", {"/one", "/two"}},
        // Class names are compared with their letter case; tag names without.
        MatchCase{"a.Big", {"/two"}}, MatchCase{"a.big", {}},
        MatchCase{"<H2>", {"/one", "/two", "/related"}}, MatchCase{"a[data-pos]", {"/two"}},
        MatchCase{"a[DATA-POS]", {"/two"}}, MatchCase{".r", {"/one", "/one-cached", "/two"}},
        MatchCase{".first", {"/one", "/one-cached"}},
        // "Inside" is about the elements around the link, not the link itself.
        MatchCase{".title", {}}, MatchCase{"<a>", {}}, MatchCase{".r <h2>", {"/one", "/two"}},
        MatchCase{"<h2> .results | .foot", {"/one", "/two", "/about"}},
        MatchCase{"a.tab | a.cache | <aside>", {"/images", "/one-cached", "/related"}},
        // A name the page does not hold keeps nothing, in whichever alternative.
        MatchCase{".nowhere", {}}, MatchCase{".nowhere | a.title", {"/one", "/two"}},
        MatchCase{"<body>", {"/images", "/one", "/one-cached", "/two", "/related", "/about"}},
        // A negated condition drops what it would keep; one the page does not hold drops nothing.
        MatchCase{".r !a.cache", {"/one", "/two"}}, MatchCase{"<h2> !<aside>", {"/one", "/two"}},
        MatchCase{".r !.first", {"/two"}}, MatchCase{"a.title !a[data-pos]", {"/one"}},
        MatchCase{".r !.nowhere", {"/one", "/one-cached", "/two"}},
        MatchCase{"<h2> !.r !<aside>", {}},
        // What the link holds, not what is around it.
        MatchCase{"a<img>", {"/one-cached"}}, MatchCase{".r !a<img>", {"/one", "/two"}},
        MatchCase{"a<B>", {"/two"}}, MatchCase{"a<h2>", {}}));

// A rule that cannot be read must not stop the others from being used: the engine is treated as
// one without a rule, and the reason is kept for it.
TEST(EngineRules, UnreadableRulesAreNoRules) {
    // Pairs of engine name and rule text. "r" is none of the condition forms, and of the two texts
    // for "Twice" the later one counts.
    const EngineRules rules({{"Good", ".r"}, {"Bad", "r"}, {"Twice", ".old"}, {"Twice", "a.new"}});
    ASSERT_NE(rules.For("Good"), nullptr);
    EXPECT_EQ(FormatResultRule(*rules.For("Good")), ".r");
    // For() gives null both for an unreadable rule and for an unknown engine; only ProblemOf()
    // tells them apart, being empty for the unknown one.
    EXPECT_EQ(rules.For("Bad"), nullptr);
    EXPECT_FALSE(rules.ProblemOf("Bad").empty());
    EXPECT_EQ(FormatResultRule(*rules.For("Twice")), "a.new");
    EXPECT_EQ(rules.For("None"), nullptr);
    EXPECT_TRUE(rules.ProblemOf("None").empty());
    // The names come back in the order they were asked for, with the unreadable rule listed beside
    // the missing one.
    EXPECT_EQ(EnginesWithoutRule(rules, {"Good", "Bad", "None", "Twice"}),
              (std::vector<std::string>{"Bad", "None"}));
}

} // namespace
} // namespace vestrel::test
