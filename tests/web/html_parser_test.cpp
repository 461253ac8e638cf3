/*
 * Runs small pages through HtmlParser and compares the elements it finds, written as short strings
 * so that a mismatch is easy to read. The SetRaw tests cover single attributes, tags and texts,
 * and the Parse tests cover how lines are cut into those pieces. ParsePage takes a page as one
 * string and hands its elements to a callback; it is compared with Parse on the same page, so a
 * change in Parse has to be made in both. The last tests cover its second callback, which is asked
 * during a long page whether to go on.
 */
#include "common/line_file.h"
#include "web/html_parser.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vestrel {
namespace {

// One element as a short text: a tag as <NAME>[KEY=value]..., a text run as 'Text'.
std::string Describe(const HtmlElement& element) {
    // get_if gives null when the element is not a tag. It is then taken to be a text, and std::get
    // would throw for anything else.
    if (const auto* tag = std::get_if<HtmlTag>(&element)) {
        std::string out = "<" + tag->TagName + ">";
        for (const HtmlParam& param : tag->Params) {
            out += "[" + param.Key + "=" + param.Value + "]";
        }
        return out;
    }
    return "'" + std::get<HtmlText>(element).Text + "'";
}

std::vector<std::string> Describe(const std::vector<HtmlElement>& elements) {
    std::vector<std::string> out;
    for (const HtmlElement& element : elements) {
        out.push_back(Describe(element));
    }
    return out;
}

struct ParseCase {
    std::vector<std::string> lines;
    std::vector<std::string> elements;
};

class ParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, GivesTheElementsInPageOrder) {
    HtmlParser parser;
    // Parse reads SourceLines and adds to Elements, so each case sets the lines first and starts
    // with a new parser.
    parser.SourceLines = GetParam().lines;
    parser.Parse();
    EXPECT_EQ(Describe(parser.Elements), GetParam().elements);
}

// The end of a line counts as a line feed in the text and becomes a blank: "x", "", "y" is
// collected as "x\n\ny\n" and reads 'x y '. A line end alone starts no text, so nothing comes
// between "<a>" and the "b" of the next line. Real blanks do start one, as in the page of three
// blanks.
INSTANTIATE_TEST_SUITE_P(
    Pages, ParseTest,
    testing::Values(ParseCase{{"<a href=x>link</a>"}, {"<A>[HREF=x]", "'link'", "</A>"}},
                    ParseCase{{"Hello", "World"}, {"'Hello World '"}},
                    ParseCase{{"x", "", "y"}, {"'x y '"}}, ParseCase{{"<a>", "b"}, {"<A>", "'b '"}},
                    ParseCase{{"a<b>c"}, {"'a'", "<B>", "'c '"}},
                    ParseCase{{"a &amp; b"}, {"'a & b '"}}, ParseCase{{"&#65", "b"}, {"'Ab '"}},
                    ParseCase{{}, {}}, ParseCase{{""}, {}}, ParseCase{{"", ""}, {}},
                    ParseCase{{"   "}, {"' '"}}));

// An equals sign does not hold its neighbours together: "href = x" is three attributes, the middle
// one with an empty key and value. Double quotes protect blanks; single quotes and tabs have no
// special role, so the tab case is one long tag name. A quote left open keeps the blanks up to the
// end of the tag, and its mark stays in the value. References in values are not decoded here.
INSTANTIATE_TEST_SUITE_P(
    Markup, ParseTest,
    testing::Values(
        // A line break inside a tag separates attributes like a blank; inside a quoted value
        // the lines join with nothing.
        ParseCase{{"<a", "href=x>"}, {"<A>[HREF=x]"}}, ParseCase{{"<a", "", "b>"}, {"<A>[B=]"}},
        ParseCase{{"x<a", "b>y"}, {"'x'", "<A>[B=]", "'y '"}},
        ParseCase{{"<a href=\"/one\"", "class=\"r\">"}, {"<A>[HREF=/one][CLASS=r]"}},
        ParseCase{{"<a class=\"r\"", "href=\"/two\">"}, {"<A>[CLASS=r][HREF=/two]"}},
        ParseCase{{"<a href=\"/o", "n", "e\">"}, {"<A>[HREF=/one]"}},
        ParseCase{{"<a title=\"a", "b c\" x>"}, {"<A>[TITLE=ab c][X=]"}},
        ParseCase{{"<a", "", "  href=x", ">"}, {"<A>[HREF=x]"}},
        ParseCase{{"<a href=\"x y", "z>"}, {"<A>[HREF=\"x yz]"}},
        ParseCase{{"<a x='1", "2'>"}, {"<A>[X='1][2'=]"}}, ParseCase{{"<", "a>"}, {"<>[A=]"}},
        // The quote that closes a value quoted right after its "=" ends the attribute.
        ParseCase{{"<a href=\"x\"target=\"_blank\">"}, {"<A>[HREF=x][TARGET=_blank]"}},
        ParseCase{{"<a x=\"\"y=\"\"z>"}, {"<A>[X=][Y=][Z=]"}},
        ParseCase{{"<a x=a\"b c\"d e>"}, {"<A>[X=a\"b c\"d][E=]"}},
        ParseCase{{"<A HREF=\"Page One.html\">"}, {"<A>[HREF=Page One.html]"}},
        ParseCase{{"<a href = x>"}, {"<A>[HREF=][=][X=]"}},
        ParseCase{{"<a href='x y'>"}, {"<A>[HREF='x][Y'=]"}},
        ParseCase{{"<a href=p?a=1&amp;b=2>"}, {"<A>[HREF=p?a=1&amp;b=2]"}},
        ParseCase{{"<a href=\"\">"}, {"<A>[HREF=]"}}, ParseCase{{"<a href=\">"}, {"<A>[HREF=\"]"}},
        ParseCase{{"<a x=\"1 2\" y=3>"}, {"<A>[X=1 2][Y=3]"}},
        ParseCase{{"<a href=\"x y z>"}, {"<A>[HREF=\"x y z]"}},
        ParseCase{{"<a   href=x   >"}, {"<A>[HREF=x]"}},
        ParseCase{{"<a\thref=x>"}, {"<A\tHREF=X>"}},
        // A ">" inside double quotes still ends the tag; the closing one is then stray.
        ParseCase{{"<a title=\"x>y\">"}, {"<A>[TITLE=\"x]", "<>", "'y\" '"}},
        ParseCase{{"<!-- note -->"}, {"<!-->[NOTE=][--=]"}}));

// A text is reported when a "<" or the end of the page closes it, but a stray ">" is reported at
// once and does not cut the text. That is why "a>b" gives "<>" first and then one text with the
// parts from both sides joined.
INSTANTIATE_TEST_SUITE_P(
    Malformed, ParseTest,
    testing::Values(
        // A "<" inside a tag only disappears.
        ParseCase{{"<a <b>"}, {"<A>[B=]"}}, ParseCase{{"<<a>"}, {"<A>"}},
        // A ">" outside a tag gives an empty tag ahead of the text still collecting.
        ParseCase{{"1 > 0"}, {"<>", "'1 0 '"}}, ParseCase{{">"}, {"<>"}},
        ParseCase{{"a>b", "c"}, {"<>", "'ab c '"}}, ParseCase{{"<a>>"}, {"<A>", "<>"}},
        ParseCase{{"<>"}, {"<>"}},
        // Unclosed at the end of the page: the tag still counts; a lone "<" gives nothing.
        ParseCase{{"text <a href=x"}, {"'text '", "<A>[HREF=x]"}}, ParseCase{{"abc<"}, {"'abc'"}},
        ParseCase{{"<"}, {}}, ParseCase{{"abc", "<"}, {"'abc '"}}));

TEST(ParseTest, KeepsRawTextsAsCollected) {
    HtmlParser parser;
    parser.SourceLines = {"Hello", "World<a href = \"x y\">", "<b", "c d=\"1", "2\">"};
    parser.Parse();
    ASSERT_EQ(parser.Elements.size(), 3u);
    const auto& text = std::get<HtmlText>(parser.Elements[0]);
    // The line end between the two words is kept in Raw. None follows "World", because the tag
    // opens on the same line.
    EXPECT_EQ(text.Raw, "Hello\nWorld");
    EXPECT_EQ(text.Text, "Hello World");
    const auto& tag = std::get<HtmlTag>(parser.Elements[1]);
    EXPECT_EQ(tag.Raw, "a href = \"x y\"");
    ASSERT_EQ(tag.Params.size(), 3u);
    EXPECT_EQ(tag.Params[0].Raw, "href");
    EXPECT_EQ(tag.Params[1].Raw, "=");
    EXPECT_EQ(tag.Params[2].Raw, "\"x y\"");
    // An attribute without an equals sign is all key, so its quotes stay. The pair of quotes is
    // taken off values, not keys.
    EXPECT_EQ(tag.Params[2].Key, "\"X Y\"");
    // The tag keeps its line breaks; the attribute quoted over two lines does not.
    const auto& broken = std::get<HtmlTag>(parser.Elements[2]);
    EXPECT_EQ(broken.Raw, "b\nc d=\"1\n2\"");
    EXPECT_EQ(broken.TagName, "B");
    ASSERT_EQ(broken.Params.size(), 2u);
    EXPECT_EQ(broken.Params[0].Raw, "c");
    EXPECT_EQ(broken.Params[1].Raw, "d=\"12\"");
    EXPECT_EQ(broken.Params[1].Value, "12");
}

TEST(ParseTest, AppendsToElementsAndStartsEachPageAfresh) {
    HtmlParser parser;
    // The page ends with a "<" still open; the next page must not start inside a tag.
    parser.SourceLines = {"abc <"};
    parser.Parse();
    parser.SourceLines = {"x"};
    parser.Parse();
    // The lone "<" has no content and leaves no tag behind. The first page's text is still there
    // because Parse appends and leaves clearing to the caller.
    EXPECT_EQ(Describe(parser.Elements), (std::vector<std::string>{"'abc '", "'x '"}));

    parser.Elements.clear();
    parser.SourceLines = {"<a href=y>"};
    parser.Parse();
    // The second call finds SourceLines unchanged and gives the same tag again.
    parser.Parse();
    EXPECT_EQ(Describe(parser.Elements), (std::vector<std::string>{"<A>[HREF=y]", "<A>[HREF=y]"}));
}

TEST(ParseTest, CarriesEveryByte) {
    HtmlParser parser;
    // The length 5 is needed because the zero byte would end the literal otherwise. The text comes
    // back with six bytes, the line end having become a blank.
    parser.SourceLines = {std::string("a\0b\xFF\x80", 5), "<\xE9z b\xE9=\xE9\xC0>"};
    parser.Parse();
    ASSERT_EQ(parser.Elements.size(), 2u);
    EXPECT_EQ(std::get<HtmlText>(parser.Elements[0]).Text, std::string("a\0b\xFF\x80 ", 6));
    const auto& tag = std::get<HtmlTag>(parser.Elements[1]);
    EXPECT_EQ(tag.TagName, "\xE9Z"); // only a-z are upper-cased
    ASSERT_EQ(tag.Params.size(), 1u);
    EXPECT_EQ(tag.Params[0].Key, "B\xE9");
    EXPECT_EQ(tag.Params[0].Value, "\xE9\xC0");
}

TEST(ParseTest, HandlesLongRunsOnOneLine) {
    const std::size_t n = 1 << 20;
    HtmlParser parser;
    parser.SourceLines = {std::string(n, ' ') + "&amp;" + std::string(n, '&') + "<" +
                          std::string(n, '<') + "a" + std::string(n, ' ') + std::string(n, '"') +
                          " b>" + std::string(n, '>')};
    parser.Parse();
    // One text, one tag, and an empty tag for each of the n stray ">" marks. The run of "<" gives
    // nothing, as it falls inside the tag.
    ASSERT_EQ(parser.Elements.size(), 2 + n);
    EXPECT_EQ(std::get<HtmlText>(parser.Elements[0]).Text, " &" + std::string(n, '&'));
    const auto& tag = std::get<HtmlTag>(parser.Elements[1]);
    EXPECT_EQ(tag.TagName, "A");
    ASSERT_EQ(tag.Params.size(), 2u);
    // The number of quotes is a power of two and so even, which leaves quoting closed at the blank
    // before "b". With an odd number that blank would belong to the first attribute and there
    // would be one attribute, not two.
    EXPECT_EQ(tag.Params[0].Key, std::string(n, '"'));
    EXPECT_EQ(tag.Params[1].Key, "B");
}

struct ParamCase {
    std::string raw;
    std::string key;
    std::string value;
};

class ParamSetRawTest : public testing::TestWithParam<ParamCase> {};

TEST_P(ParamSetRawTest, SplitsAtTheFirstEquals) {
    HtmlParam param;
    // A value left from earlier use must go when the new text has no equals sign, as in "checked".
    param.Value = "stale";
    param.SetRaw(GetParam().raw);
    EXPECT_EQ(param.Raw, GetParam().raw);
    EXPECT_EQ(param.Key, GetParam().key);
    EXPECT_EQ(param.Value, GetParam().value);
}

// One pair of double quotes is taken off a value that starts and ends with one, and this needs two
// separate marks: a value of one mark stays, three leave one, four leave two. Nothing is trimmed,
// so " k = v " gives the key " K " and the value " v ".
INSTANTIATE_TEST_SUITE_P(
    Cases, ParamSetRawTest,
    testing::Values(ParamCase{"href=x", "HREF", "x"}, ParamCase{"HREF", "HREF", ""},
                    ParamCase{"checked", "CHECKED", ""}, ParamCase{"=", "", ""},
                    ParamCase{"=x", "", "x"}, ParamCase{"a=", "A", ""},
                    ParamCase{"a=b=c", "A", "b=c"}, ParamCase{"x=\"\"", "X", ""},
                    ParamCase{"x=\"", "X", "\""}, ParamCase{"x=\"a\"", "X", "a"},
                    ParamCase{"x=\"\"\"", "X", "\""}, ParamCase{"x=\"\"\"\"", "X", "\"\""},
                    ParamCase{"x=\"a", "X", "\"a"}, ParamCase{"x=a\"", "X", "a\""},
                    ParamCase{"x='a'", "X", "'a'"}, ParamCase{"x=\" a b \"", "X", " a b "},
                    ParamCase{"\"a b\"=c", "\"A B\"", "c"}, ParamCase{" k = v ", " K ", " v "},
                    ParamCase{"x=&amp;", "X", "&amp;"},
                    ParamCase{"Data-\xE9z=\xE9", "DATA-\xE9Z", "\xE9"}));

struct TagCase {
    std::string raw;
    std::string tagName;
    std::vector<std::string> params; // the Raw of each attribute
};

class TagSetRawTest : public testing::TestWithParam<TagCase> {};

TEST_P(TagSetRawTest, NamesTheTagAndSplitsItsAttributes) {
    HtmlTag tag;
    // The tag is filled once before the real text, so attributes left over from "x=1 y=2" would
    // show in the result.
    tag.SetRaw("old x=1 y=2");
    tag.SetRaw(GetParam().raw);
    EXPECT_EQ(tag.Raw, GetParam().raw);
    EXPECT_EQ(tag.TagName, GetParam().tagName);
    std::vector<std::string> params;
    for (const HtmlParam& param : tag.Params) {
        params.push_back(param.Raw);
    }
    EXPECT_EQ(params, GetParam().params);
}

// The name runs to the first blank or line feed. With a blank in front it is empty, and "a"
// becomes an attribute. Runs of blanks give no empty attributes. A quote ends an attribute when it
// closes a value quoted from its start; in the case x=a"b c"d the quotes merely keep the blank.
INSTANTIATE_TEST_SUITE_P(
    Cases, TagSetRawTest,
    testing::Values(TagCase{"", "", {}}, TagCase{" ", "", {}}, TagCase{"a", "A", {}},
                    TagCase{"/a", "/A", {}}, TagCase{"a  b   c ", "A", {"b", "c"}},
                    TagCase{" a", "", {"a"}}, TagCase{"!-- note --", "!--", {"note", "--"}},
                    TagCase{"a x=\"1 2\" y", "A", {"x=\"1 2\"", "y"}},
                    TagCase{"a x=\"1 2 y", "A", {"x=\"1 2 y"}},
                    // A value's closing quote ends its attribute, blank or not.
                    TagCase{"a x=\"1\"\"2 3\" z", "A", {"x=\"1\"", "\"2 3\"", "z"}},
                    TagCase{
                        "a href=\"x\"target=\"_blank\"", "A", {"href=\"x\"", "target=\"_blank\""}},
                    TagCase{"a x=\"\"\"", "A", {"x=\"\"", "\""}},
                    TagCase{"a \"k\"=\"v\"w", "A", {"\"k\"=\"v\"", "w"}},
                    TagCase{"a x=a\"b c\"d", "A", {"x=a\"b c\"d"}},
                    // Line breaks: like blanks outside quotes, dropped inside them.
                    TagCase{"a\nhref=x", "A", {"href=x"}}, TagCase{"a\n\n b\nc", "A", {"b", "c"}},
                    TagCase{"a x=\"1\n2\" y", "A", {"x=\"12\"", "y"}},
                    TagCase{"a x=\"1\n2", "A", {"x=\"12"}}, TagCase{"a\tb\nc", "A\tB", {"c"}},
                    TagCase{"\na", "", {"a"}}, TagCase{"a x='1 2'", "A", {"x='1", "2'"}},
                    TagCase{"a\tb c", "A\tB", {"c"}}, TagCase{"a b\tc", "A", {"b\tc"}},
                    TagCase{"img src=a.gif alt=\"\"", "IMG", {"src=a.gif", "alt=\"\""}}));

struct TextCase {
    std::string raw;
    std::string text;
};

class TextSetRawTest : public testing::TestWithParam<TextCase> {};

TEST_P(TextSetRawTest, CollapsesBlanksThenDecodes) {
    HtmlText text;
    text.SetRaw(GetParam().raw);
    EXPECT_EQ(text.Raw, GetParam().raw);
    EXPECT_EQ(text.Text, GetParam().text);
}

// Line feeds join the runs of blanks that are collapsed, tabs do not. In "&#65  \n b" the run
// first shrinks to one blank, and decoding then uses that blank up as the end of the number: "Ab".
// In the other order a blank would remain and the result would be "A b".
INSTANTIATE_TEST_SUITE_P(
    Cases, TextSetRawTest,
    testing::Values(TextCase{"Fish &amp; Chips", "Fish & Chips"},
                    TextCase{"&copy; 2009", "\xA9 2009"}, TextCase{"&#9;", " "},
                    TextCase{"&AMP;", "&AMP;"}, TextCase{"&apos;", "&apos;"},
                    TextCase{"&euro;", "&euro;"}, TextCase{"Hello\nWorld\n", "Hello World "},
                    TextCase{"x\n\ny\n", "x y "}, TextCase{"  a  ", " a "},
                    TextCase{"a \n b", "a b"}, TextCase{"\n", " "}, TextCase{"a\t\tb", "a\t\tb"},
                    TextCase{"a \t b", "a \t b"},
                    // Decoding comes after collapsing, so decoded blanks stay side by side.
                    TextCase{"a&nbsp;&nbsp;b", "a  b"}, TextCase{"a &#32; b", "a   b"},
                    // A line feed becomes the blank that ends a numeric entity.
                    TextCase{"&#65\nb", "Ab"}, TextCase{"&#65  \n b", "Ab"}, TextCase{"", ""},
                    TextCase{std::string("\0 \0", 3), std::string("\0 \0", 3)}));

// --- ParsePage ---------------------------------------------------------------------------------

// Every field of an element, raw texts included.
std::string DescribeFully(const HtmlElement& element) {
    if (const auto* tag = std::get_if<HtmlTag>(&element)) {
        std::string out = "<" + tag->TagName + "|" + tag->Raw + ">";
        for (const HtmlParam& param : tag->Params) {
            out += "[" + param.Raw + "|" + param.Key + "=" + param.Value + "]";
        }
        return out;
    }
    const auto& text = std::get<HtmlText>(element);
    return "'" + text.Raw + "|" + text.Text + "'";
}

std::vector<std::string> Streamed(HtmlParser& parser, std::string_view page,
                                  const HtmlParser::KeepGoing& keepGoing = {}) {
    std::vector<std::string> out;
    // The callback receives each element as a temporary and turns it into a string on the spot.
    // Without keepGoing the page is expected to run to its end.
    parser.ParsePage(
        page, [&out](HtmlElement&& element) { out.push_back(DescribeFully(element)); }, keepGoing);
    return out;
}

class ParsePageTest : public testing::TestWithParam<std::string> {};

// SplitLines decides what ends a line for the expected side, and ParsePage has to find the same
// ends in the unsplit string. Two parsers are used so that nothing carries over between them.
TEST_P(ParsePageTest, GivesWhatParseGivesForThePagesLines) {
    HtmlParser lines;
    lines.SourceLines = SplitLines(GetParam());
    lines.Parse();
    std::vector<std::string> expected;
    for (const HtmlElement& element : lines.Elements) {
        expected.push_back(DescribeFully(element));
    }
    HtmlParser streaming;
    EXPECT_EQ(Streamed(streaming, GetParam()), expected);
}

// The pages combine carriage returns and line feeds with the places where they can fall: alone,
// doubled, between attributes, inside a quoted value, and at the end of the page or not there at
// all.
INSTANTIATE_TEST_SUITE_P(Pages, ParsePageTest,
                         testing::Values("", "\n", "\r\n", "\r\r", "\n\r", "a", "a\n", "a\r\nb",
                                         "a\rb\n", "a\n\nb", "x\r\n\r\ny\r\n", "<a\r\nhref=x>",
                                         "<a href=\"/o\r\nne\">t</a>\r\n",
                                         "<a\rhref=\"x\"\nclass=r>", "x\n\n<\n", "text\n<a",
                                         "<a href=x>\r", "abc\n<", "<\n\n", "1 > 0\n", "&#65\nb",
                                         "Hello\nWorld<a href = \"x y\">\n<b\nc>"));

TEST(ParsePageTest, GivesWhatParseGivesForRealPages) {
    // Whole saved pages go through the same comparison; the trace names the page when one differs.
    for (const char* name :
         {"bing_dan-robitzski_2022", "brave_copyq_2022", "zhwikipedia_prob_2018"}) {
        SCOPED_TRACE(name);
        const std::string page =
            ReadFileBytes(std::string(VESTREL_TEST_DATA_DIR) + "/serp/" + name + ".html");
        HtmlParser lines;
        lines.SourceLines = SplitLines(page);
        lines.Parse();
        std::vector<std::string> expected;
        for (const HtmlElement& element : lines.Elements) {
            expected.push_back(DescribeFully(element));
        }
        HtmlParser streaming;
        EXPECT_EQ(Streamed(streaming, page), expected);
    }
}

TEST(ParsePageTest, LeavesSourceLinesAndElementsAlone) {
    HtmlParser parser;
    parser.SourceLines = {"<b>"};
    parser.Parse();
    // The page has no line end, yet the text's Raw is "t\n": a last line without one is treated as
    // if it had one. The results go to the callback, so the tag from the earlier Parse stays the
    // one entry in Elements.
    EXPECT_EQ(Streamed(parser, "<a href=x>t"),
              (std::vector<std::string>{"<A|a href=x>[href=x|HREF=x]", "'t\n|t '"}));
    EXPECT_EQ(parser.SourceLines, std::vector<std::string>{"<b>"});
    EXPECT_EQ(Describe(parser.Elements), std::vector<std::string>{"<B>"});
}

struct PumpCase {
    const char* what;
    std::string page;
    int asks; // how often the caller is asked whether to go on
};

class ParsePagePumpTest : public testing::TestWithParam<PumpCase> {};

// The caller hears from a long parse after every kPumpBytes of the page, inside a line too.
TEST_P(ParsePagePumpTest, AsksTheCallerAfterEveryPumpInterval) {
    HtmlParser parser;
    int asks = 0;
    size_t elements = 0;
    // The result is true for a page read to its end, which needs the second callback to agree at
    // each question.
    const bool whole = parser.ParsePage(
        GetParam().page, [&elements](HtmlElement&&) { ++elements; },
        [&asks] {
            ++asks;
            return true;
        });
    EXPECT_TRUE(whole);
    EXPECT_EQ(asks, GetParam().asks);
}

constexpr size_t kPump = HtmlParser::kPumpBytes;

// The question comes after a full interval if more of the page follows. A page of 3 * kPump + 1
// bytes asks after one, two and three intervals; one of exactly kPump bytes is finished at that
// point and asks nothing. The one-tag page has its three questions inside a single tag, so they do
// not wait for an element.
INSTANTIATE_TEST_SUITE_P(
    Pages, ParsePagePumpTest,
    testing::Values(PumpCase{"one line of text", std::string(3 * kPump + 1, 'x'), 3},
                    PumpCase{"one tag", "<a" + std::string(3 * kPump, ' ') + ">", 3},
                    PumpCase{"empty lines", std::string(3 * kPump + 1, '\n'), 3},
                    PumpCase{"just below one interval", std::string(kPump - 1, '<'), 0},
                    PumpCase{"exactly one interval", std::string(kPump, '<'), 0}),
    [](const auto& info) {
        // Test names may hold letters, digits and underscores, so the blanks of the description
        // are replaced.
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(ParsePageTest, EndsWhereTheCallerSaysStop) {
    std::string page;
    // Three intervals of short tags leave plenty of page behind the first question. The number in
    // each address lets the loop below notice a lost, repeated or misplaced tag.
    for (int n = 0; page.size() < 3 * kPump; ++n) {
        page += "<a href=/" + std::to_string(n) + ">\n";
    }
    HtmlParser parser;
    int asks = 0;
    std::vector<std::string> seen;
    const bool whole = parser.ParsePage(
        page, [&seen](HtmlElement&& element) { seen.push_back(Describe(element)); },
        [&asks] {
            ++asks;
            return false;
        });
    EXPECT_FALSE(whole);
    // The first false ends the parse, and the question is not put again.
    EXPECT_EQ(asks, 1);
    // The tags closed within the first interval, in order, and none behind it.
    EXPECT_EQ(seen.size(), size_t(std::count(page.begin(), page.begin() + kPump, '>')));
    for (size_t n = 0; n < seen.size(); ++n) {
        EXPECT_EQ(seen[n], "<A>[HREF=/" + std::to_string(n) + "]");
    }
    // The next page starts afresh, not inside the tag the stop cut off.
    EXPECT_EQ(Streamed(parser, "x"), std::vector<std::string>{"'x\n|x '"});
}

} // namespace
} // namespace vestrel
