// What the harvest keeps of each link's surroundings: the element stack over the tokenizer's tags
// on well-formed and malformed markup, and the link list itself left as it was.
#include "search/harvest/element_stack.h"
#include "search/harvest/harvest.h"
#include "search/harvest/link_context.h"
#include "search/harvest_fixture.h"
#include "support/case_name.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vestrel::test {
namespace {

const std::string kBase = "http://engine.example";

struct ContextCase {
    const char* name;
    std::string page;
    // The context of the page's last link: the link, then the elements around it.
    std::string context;
};

class LastLinkContext : public ::testing::TestWithParam<ContextCase> {};

TEST_P(LastLinkContext, IsTheElementsOpenAroundIt) {
    LinkContexts contexts;
    const LinkList links = HarvestPage(GetParam().page, kBase, &contexts);
    ASSERT_FALSE(links.empty());
    ASSERT_EQ(contexts.size(), links.size());
    EXPECT_EQ(contexts.Describe(contexts.size() - 1), GetParam().context);
}

INSTANTIATE_TEST_SUITE_P(
    Markup, LastLinkContext,
    ::testing::Values(
        ContextCase{"nested", "<div class=a><ul><li class=x><a href=/1>1</a></li></ul></div>",
                    "a[href] in li.x < ul < div.a"},
        ContextCase{"attributes of the link",
                    "<a href=/x data-pos=1 class=\"t u\" id=i title='two words'>x</a>",
                    "a#i.t.u[href][data-pos][class][id][title]"},
        ContextCase{"tags upper-cased by the page", "<DIV CLASS=Up><A HREF=/x>x</A></DIV>",
                    "a[href] in div.Up"},
        ContextCase{"an unclosed element ends with its parent",
                    "<section class=p><div class=u>text</section><a href=/x>x</a>", "a[href]"},
        ContextCase{"an unclosed div inside an item",
                    "<ol><li class=r><div class=u>one</li><li class=r><a href=/x>x</a></li></ol>",
                    "a[href] in li.r < ol"},
        ContextCase{"a stray end tag closes nothing",
                    "<ul class=l><li>one</li></li></div><a href=/x>x</a></ul>", "a[href] in ul.l"},
        ContextCase{"a link inside a link closes the first",
                    "<div class=d><a href=/1 class=first>one<span class=s><a href=/2 "
                    "class=second>two</a></span></a></div>",
                    "a.second[href][class] in div.d"},
        ContextCase{"void elements are never pushed",
                    "<p class=p><img src=x.png><br><input name=q><a href=/x>x</a>",
                    "a[href] in p.p"},
        ContextCase{"a self-closed element holds nothing",
                    "<div class=outer><div class=s /><a href=/x>x</a></div>",
                    "a[href] in div.outer"},
        ContextCase{"script text is no markup",
                    "<div class=d><script>if (a<b && c>d) document.write('<div class=fake>');"
                    "</script><a href=/x>x</a></div>",
                    "a[href] in div.d"},
        // A "<" in a script starts a "tag" that runs to the next ">", the script's own end.
        ContextCase{"a script whose text swallows its end tag",
                    "<div class=d><script>if(0<e){f()}</script></div><a href=/x>x</a>", "a[href]"},
        ContextCase{"a script's end in capitals after a stray \"<\"",
                    "<div class=d><p class=p><SCRIPT>a=b<c;</SCRIPT ></p><a href=/x>x</a></div>",
                    "a[href] in div.d"},
        ContextCase{"style text is no markup",
                    "<div class=d><style>p>a{color:red}</style><a href=/x>x</a></div>",
                    "a[href] in div.d"},
        ContextCase{"a list item ends the one before",
                    "<ul class=l><li class=one>1<li class=two><a href=/x>x</a></ul>",
                    "a[href] in li.two < ul.l"},
        ContextCase{"an item of a nested list stays inside its item",
                    "<ul><li class=outer><ul><li class=inner><a href=/x>x</a></ul></ul>",
                    "a[href] in li.inner < ul < li.outer < ul"},
        ContextCase{"table cells and rows end the one before",
                    "<table><tr class=r1><td class=c1>x<td class=c2>y<tr class=r2><td "
                    "class=c3><a href=/x>x</a></table>",
                    "a[href] in td.c3 < tr.r2 < table"},
        ContextCase{"a block ends an open paragraph",
                    "<p class=para>text<div class=blk><a href=/x>x</a></div>",
                    "a[href] in div.blk"},
        ContextCase{"single-quoted class names with a blank",
                    "<div class='a b'><a href=/x>x</a></div>", "a[href] in div.a.b"},
        ContextCase{"blank runs and repeats in a class value",
                    "<div class=\"  x  x\ty \"><a href=/x>x</a></div>", "a[href] in div.x.y"},
        ContextCase{"an element id", "<div id=main class=c><a href=/x>x</a></div>",
                    "a[href] in div#main.c"},
        ContextCase{"a tag over several lines",
                    "<div\n  class=\"snippet fdb\"\n  data-pos=\"0\"\n><a href=/x\nclass=t>x</a>",
                    "a.t[href][class] in div.snippet.fdb"},
        // What the link holds: each start tag inside it once, pictures and headings alike.
        ContextCase{"the elements a link holds",
                    "<div class=r><a href=/x><h3 class=t>title <b>x</b></h3><img src=i.png>"
                    "<div>site</div><b>y</b></a></div>",
                    "a[href]<h3><b><img><div> in div.r"},
        ContextCase{"a link closed by its parent's end holds nothing after it",
                    "<div class=r><div class=s><a href=/1>one</div><h3>heading</h3>"
                    "<a href=/x>x<span>s</span></a></div>",
                    "a[href]<span> in div.r"},
        ContextCase{"an end tag is held by no link",
                    "<div class=r><a href=/x>x</h3></span></a></div>", "a[href] in div.r"},
        ContextCase{"comments and declarations open nothing",
                    "<!DOCTYPE html><!-- <div class=c> --><div class=d><a href=/x>x</a>",
                    "a[href] in div.d"}),
    NamedByCase());

// Each entry keeps its own link's context, also for "A" tags that repeat the link before them.
TEST(LinkContexts, OnePerEntryInPageOrder) {
    const std::string page = "<nav class=n><a href=/home>home</a></nav>"
                             "<ol class=r><li><a href=/one>1</a><a>again</a></li></ol>"
                             "<footer><a class=f href=/about>about</a></footer>";
    LinkContexts contexts;
    const LinkList links = HarvestPage(page, kBase, &contexts);
    EXPECT_EQ(Texts(links), (std::vector<std::string>{kBase + "/home", kBase + "/one",
                                                      kBase + "/one", kBase + "/about"}));
    ASSERT_EQ(contexts.size(), 4u);
    EXPECT_EQ(contexts.Describe(0), "a[href] in nav.n");
    EXPECT_EQ(contexts.Describe(1), "a[href] in li < ol.r");
    EXPECT_EQ(contexts.Describe(2), "a in li < ol.r");
    EXPECT_EQ(contexts.Describe(3), "a.f[class][href] in footer");
    // The list around two links is one element, kept once.
    EXPECT_EQ(contexts.Parent(contexts.Link(1)), contexts.Parent(contexts.Link(2)));
}

// Every entry of one link holds what the link holds; a link holds a bounded number of tags.
TEST(LinkContexts, HeldTagsArePerLinkAndBounded) {
    std::string many;
    for (int k = 0; k < 40; ++k) {
        many += "<x" + std::to_string(k) + "></x" + std::to_string(k) + ">";
    }
    const std::string page = "<a href=/one><h3>1</h3></a><a><em>again</em></a>"
                             "<a href=/many>" +
                             many + "</a><a href=/none>none</a>";
    LinkContexts contexts;
    const LinkList links = HarvestPage(page, kBase, &contexts);
    ASSERT_EQ(contexts.size(), 4u);
    const auto held = [&contexts](std::size_t n) {
        std::vector<std::string> tags;
        for (const uint32_t tag : contexts.Held(n)) {
            tags.emplace_back(contexts.Strings()[tag]);
        }
        return tags;
    };
    EXPECT_EQ(held(0), std::vector<std::string>{"H3"});
    EXPECT_EQ(held(1), std::vector<std::string>{"EM"});
    EXPECT_EQ(held(2).size(), LinkContexts::kMaxHeldTags);
    EXPECT_EQ(held(2).front(), "X0");
    EXPECT_TRUE(held(3).empty());
    const LinkContexts copy = contexts;
    EXPECT_EQ(copy.Describe(0), "a[href]<h3>");
}

// Elements deeper than the stack holds are counted, not kept: their end tags close nothing
// around them, and a link inside them has the elements the stack holds around it.
// What a person reads on each link, as "Learn results" shows it beside the address.
TEST(LinkContexts, KeepWhatEachLinkSays) {
    const std::string longText(300, 'x');
    const std::string page = "<a href=/a>Red <b>fox</b> &amp; owl</a> after"
                             "<a href=/b><img src=p.png></a>"
                             "<a href=/c>  spaced\n out  </a>"
                             "<a href=/d>one<a href=/e>two</a>"
                             "<a href=/f>" +
                             longText +
                             "</a>"
                             "<a href=/g>" +
                             std::string(159, 'y') +
                             "\xc3\xa9</a>"
                             "<a href=/h>code <script>var a = '<b>no</b>';</script>kept</a>";
    LinkContexts contexts;
    const LinkList links = HarvestPage(page, kBase, &contexts);
    ASSERT_EQ(contexts.size(), links.size());
    const std::vector<std::string> expected = {"Red fox & owl",
                                               "",
                                               "spaced out",
                                               "one",
                                               "two",
                                               std::string(160, 'x') + "...",
                                               std::string(159, 'y') + "...",
                                               "code kept"};
    ASSERT_EQ(contexts.size(), expected.size());
    for (size_t n = 0; n < expected.size(); ++n) {
        EXPECT_EQ(contexts.Text(n), expected[n]) << n;
    }
}

TEST(LinkContexts, DeepNestingIsBoundedAndClosesBack) {
    const size_t deep = ElementStack::kMaxDepth + 60;
    std::string page = "<div class=outer>";
    for (size_t k = 0; k < deep; ++k) {
        page += "<div class=d" + std::to_string(k) + ">";
    }
    page += "<a href=/deep>deep</a>";
    for (size_t k = 0; k < deep; ++k) {
        page += "</div>";
    }
    page += "<a href=/after>after</a></div><a href=/outside>outside</a>";
    LinkContexts contexts;
    const LinkList links = HarvestPage(page, kBase, &contexts);
    ASSERT_EQ(contexts.size(), 3u);

    size_t around = 0;
    for (const ContextNode* node = contexts.Parent(contexts.Link(0)); node != nullptr;
         node = contexts.Parent(*node)) {
        ++around;
    }
    EXPECT_EQ(around, ElementStack::kMaxDepth);
    EXPECT_EQ(contexts.Describe(1), "a[href] in div.outer");
    EXPECT_EQ(contexts.Describe(2), "a[href]");
}

// Asking for contexts changes no entry of the link list, on every page of the cases above and
// on the captured result pages.
TEST(LinkContexts, LeaveTheLinkListAsItWas) {
    std::vector<std::string> pages;
    for (const ContextCase& c : {ContextCase{"", "<a href=/1>1</a><a>2</a><a href=''>3</a>", ""},
                                 ContextCase{"", "<a href=x><a href=/y><div><a href=z>", ""}}) {
        pages.push_back(c.page);
    }
    for (const char* name :
         {"bing_dan-robitzski_2022", "brave_copyq_2022", "zhwikipedia_prob_2018"}) {
        pages.push_back(
            ReadFileBytes(std::string(VESTREL_TEST_DATA_DIR) + "/serp/" + name + ".html"));
    }
    for (const std::string& page : pages) {
        LinkContexts contexts;
        const LinkList with = HarvestPage(page, kBase, &contexts);
        const LinkList without = HarvestPage(page, kBase);
        EXPECT_EQ(Texts(with), Texts(without));
        EXPECT_EQ(contexts.size(), with.size());
    }
}

// A copied page keeps its own strings: the contexts read the same after the original is gone.
TEST(LinkContexts, SurviveBeingCopied) {
    LinkContexts copy;
    {
        LinkContexts contexts;
        HarvestPage("<div class=kept><a class=own href=/x>x</a></div>", kBase, &contexts);
        copy = contexts;
    }
    EXPECT_EQ(copy.Describe(0), "a.own[class][href] in div.kept");
    EXPECT_NE(copy.Strings().Find("kept"), kNoString);
}

TEST(AttributeValue, FirstOfItsKeyWithQuotesRemoved) {
    const auto tag = [](const std::string& raw) {
        HtmlTag t;
        t.SetRaw(raw);
        return t;
    };
    EXPECT_EQ(AttributeValue(tag("div class=a class=b"), "CLASS"), "a");
    EXPECT_EQ(AttributeValue(tag("div class='x y z' id=q"), "CLASS"), "x y z");
    EXPECT_EQ(AttributeValue(tag("div class='open"), "CLASS"), "open");
    EXPECT_EQ(AttributeValue(tag("div class=\"q r\""), "CLASS"), "q r");
    EXPECT_EQ(AttributeValue(tag("div"), "CLASS"), "");
}

} // namespace
} // namespace vestrel::test
