// The harvest of a saved page: which links it yields, and how they are made absolute.
#include "harvest_fixture.h"
#include "search/harvest.h"
#include "search/link_admission.h"

#include <gtest/gtest.h>

namespace vestrel::test {
namespace {

class ExtractLinksTest : public ::testing::Test, public WorkbenchFixture {
protected:
    std::vector<std::string> Harvest(const std::string& page, const std::string& base) {
        wb->EngineBaseUrl = base;
        return ExtractLinks(*wb, WriteFile("page.html", page));
    }
};

struct JoinCase {
    std::string href; // the attribute as written in the page
    std::string base; // EngineBaseUrl
    // The one entry expected, including the apostrophes that are kept around it.
    std::string entry;
};

// One page per table: every value is the only link of its own page.
TEST_F(ExtractLinksTest, JoinsEachKindOfValue) {
    const JoinCase cases[] = {
        // Absolute values stay as they are, whatever their scheme.
        {R"(href="http://a.y/p")", "http://h.x", "http://a.y/p"},
        {R"(href="HTTP://A.Y/")", "http://h.x", "HTTP://A.Y/"},
        {R"(href="https://a.y/p")", "http://h.x", "https://a.y/p"},
        {R"(href="mailto:x@a.y")", "http://h.x", "mailto:x@a.y"},
        {R"(href="svn+ssh-1.x:thing")", "http://h.x", "svn+ssh-1.x:thing"},
        // Protocol-relative: the engine's scheme in front.
        {R"(href="//a.y/p")", "http://h.x", "http://a.y/p"},
        {R"(href="//a.y/p")", "https://h.x", "https://a.y/p"},
        // Root-relative: the engine's base once, whatever its scheme.
        {R"(href="/d/p.html")", "http://h.x", "http://h.x/d/p.html"},
        {R"(href="/d/p.html")", "https://h.x", "https://h.x/d/p.html"},
        {R"(href="/d")", "http://127.0.0.1:8080", "http://127.0.0.1:8080/d"},
        // Anything else: base and "/".
        {R"(href="d/p.html")", "http://h.x", "http://h.x/d/p.html"},
        {R"(href="#top")", "http://h.x", "http://h.x/#top"},
        {R"(href="go.php?u=http://a.y")", "http://h.x", "http://h.x/go.php?u=http://a.y"},
        {R"(href="1a:b")", "http://h.x", "http://h.x/1a:b"},
        {R"(href="a b:c")", "http://h.x", "http://h.x/a b:c"},
        {R"(href=":x")", "http://h.x", "http://h.x/:x"},
        // Apostrophes around the value are set aside to classify it and kept around the result.
        {R"(href='https://a.y/p')", "http://h.x", "'https://a.y/p'"},
        {R"(href="%27http://a.y/p%27")", "http://h.x", "%27http://a.y/p%27"},
        {R"(href='/d/p.html')", "http://h.x", "'http://h.x/d/p.html'"},
        {R"(href='//a.y/p')", "https://h.x", "'https://a.y/p'"},
        {R"(href='d')", "http://h.x", "'http://h.x/d'"},
        {R"(href="%27/d")", "http://h.x", "%27http://h.x/d"},
        {R"(href="/d'")", "http://h.x", "http://h.x/d'"},
        {R"(href="/d/it's")", "http://h.x", "http://h.x/d/it's"},
        {R"(href="''https://a.y/")", "http://h.x", "'http://h.x/'https://a.y/"},
        // Character references are decoded before joining.
        {R"(href="/url?q=https://a.y/&amp;sa=U")", "http://h.x",
         "http://h.x/url?q=https://a.y/&sa=U"},
        {R"(href="https://a.y/?a=1&amp;b=2&lt;3")", "http://h.x", "https://a.y/?a=1&b=2<3"},
        {R"(href="&#104;ttps://a.y/")", "http://h.x", "https://a.y/"},
        {R"(href="&#39;/d&#39;")", "http://h.x", "'http://h.x/d'"},
        {R"(href="/a&nbsp;b")", "http://h.x", "http://h.x/a b"},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.href + " on " + c.base);
        EXPECT_EQ(Harvest("<p><a " + c.href + " class=r>t</a></p>", c.base),
                  std::vector<std::string>{c.entry});
    }
}

struct PageCase {
    const char* what;
    std::string page;
    // In page order. An empty string here is an entry of its own, unlike an empty list, which
    // means that the page yields nothing.
    std::vector<std::string> entries;
};

TEST_F(ExtractLinksTest, OneEntryPerATag) {
    const PageCase cases[] = {
        {"no A tags", "<html><p>text</p><link href=/x></html>", {}},
        {"an empty page", "", {}},
        {"closing tags and other A-names do not count",
         "<a href=/1>x</a><abbr href=/2><area href=/3><A HREF=/4>",
         {"http://h.x/1", "http://h.x/4"}},
        {"a first tag without HREF gives an empty entry, a later one repeats",
         "<a name=top><a><a href=/1><a id=2><a class=x><a href=/3>",
         {"", "", "http://h.x/1", "http://h.x/1", "http://h.x/1", "http://h.x/3"}},
        {"an empty HREF adds nothing and the page goes on",
         "<a href=/1><a href=/2><a href=\"\"><a href=/4><a href=''>",
         {"http://h.x/1", "http://h.x/2", "http://h.x/4", "'http://h.x/'"}},
        {"after an empty HREF a tag without one repeats the last link",
         "<a href=/1><a href=\"\"><a title=t>",
         {"http://h.x/1", "http://h.x/1"}},
        {"an empty HREF first: later bare tags are still empty",
         "<a href=\"\"><a><a href=/2>",
         {"", "http://h.x/2"}},
        {"the key matches in any case, a longer key does not",
         "<a HrEf=/1><a hrefx=/2><a data-href=/3><a xhref=/4>",
         {"http://h.x/1", "http://h.x/1", "http://h.x/1", "http://h.x/1"}},
        {"two HREFs give one entry, from the last",
         "<a href=/1 href=/2><a>",
         {"http://h.x/2", "http://h.x/2"}},
        {"links on several lines, in page order",
         "<ul>\r\n<li><a href=\"https://a.y/1\">one</a>\n<li><a href=/2\n>two</a>\r<li><a "
         "href=//b.z/3>",
         {"https://a.y/1", "http://h.x/2", "http://b.z/3"}},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Harvest(c.page, "http://h.x"), c.entries);
    }
}

TEST_F(ExtractLinksTest, EachPageReplacesTheLastOnesElements) {
    // The result is dropped on purpose: this harvest just leaves two links behind for the next one
    // to replace.
    Harvest("<a href=/1><a href=/2>", "http://h.x");
    EXPECT_EQ(Harvest("<a href=/3>", "http://h.x"), std::vector<std::string>{"http://h.x/3"});
}

TEST_F(ExtractLinksTest, MissingPageIsAnError) {
    wb->EngineBaseUrl = "http://h.x";
    EXPECT_THROW(ExtractLinks(*wb, dir.File("none.html")), FileOpenError);
}

struct SafeNameCase {
    std::string path;
    std::string safe;
};

TEST(SafeFileNameTest, RemovesForbiddenCharactersFromTheNameOnly) {
    // The name is what follows the last "/", and the folders before it stay as they are:
    // "/a?b:c/d?e" becomes "/a?b:c/de". Backslash and colon do not separate, they are removed. A
    // name made up of forbidden characters leaves the bare folder, "/out/". The literals with \x1f
    // and \x1e are split because a following b or c would be read as another hex digit.
    const SafeNameCase cases[] = {
        {"/out/a?b*c.html", "/out/abc.html"},
        {"x\\y.html", "xy.html"},
        {"C:x.html", "Cx.html"},
        {"/my docs/r%20 e.html", "/my docs/r20 e.html"},
        {"/out/?*:<>|\"", "/out/"},
        {"/a?b:c/d?e", "/a?b:c/de"},
        {"plain.name", "plain.name"},
        {"", ""},
        {"/", "/"},
        {"/out/;=@[]^_` .09AZaz", "/out/;=@[]^_` .09AZaz"},
        {"/out/a\x1f"
         "b\x1e"
         "c",
         "/out/ab\x1e"
         "c"},
        {"/out/\xe4\x80\x7f{}~!#$%&'()+,-x", "/out/x"},
    };
    for (const SafeNameCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(SafeFileName(c.path), c.safe);
    }
}

// 153 forbidden codes; "/" among them is the separator here and never inside a name part.
TEST(SafeFileNameTest, RemovesExactly152CodesBesidesTheSeparator) {
    int removed = 0;
    // Zero is left to the last check of this test, as it is kept rather than removed.
    for (int code = 1; code < 256; ++code) {
        // Counting it would change nothing, since "/" alone comes back as "/", but as a separator
        // it says nothing about names.
        if (code == '/') {
            continue;
        }
        const std::string name(1, static_cast<char>(code));
        // The name is a single character, so an empty result means that this very code was
        // removed.
        if (SafeFileName(name).empty()) {
            ++removed;
        }
    }
    // Of the 254 codes tried, 102 stay. An exact count fails both when a code is added to the
    // forbidden ones and when one is dropped.
    EXPECT_EQ(removed, 152);
    // The length is given because a plain literal would end at the zero byte and test just "a".
    EXPECT_EQ(SafeFileName(std::string("a\0b", 3)), std::string("a\0b", 3));
}

// What a harvested entry becomes once admitted: decoded, one apostrophe off each end.
TEST_F(ExtractLinksTest, QuotedEntriesAreAdmittedWithoutTheirQuotes) {
    WriteFile("exclude.lst", "");
    const std::vector<std::string> entries =
        Harvest("<a href='https://a.y/p'><a href=%27http://a.y/q%27><a href='/d/p.html'>"
                "<a href=\"http://h.x/'/d'\">",
                "http://127.0.0.1:1");
    for (size_t n = 0; n < entries.size(); ++n) {
        AdmitLink(*wb, entries[n], n, "E", "p");
    }
    std::vector<std::string> urls;
    for (const ResultRow& row : wb->Results.Rows()) {
        urls.push_back(row.Url);
    }
    EXPECT_EQ(urls, (std::vector<std::string>{"https://a.y/p", "http://a.y/q",
                                              "http://127.0.0.1:1/d/p.html", "http://h.x/'/d"}));
}

} // namespace
} // namespace vestrel::test
